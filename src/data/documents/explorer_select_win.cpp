// Windows Explorer opened on a file's folder with the file selected. Plain
// Win32 and standard C++ so that it can be checked with a cross compiler on
// any machine.

#include "data/documents/explorer_select.h"

#include <windows.h>

#include <string>
#include <vector>

namespace velora::platform {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    }
    return out;
}

std::string lastError(const char* step) {
    return std::string(step) + " failed with error " + std::to_string(GetLastError());
}

}  // namespace

std::string selectInExplorer(const std::string& utf8Path) {
    std::wstring path = wide(utf8Path);
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    // A path never holds a quotation mark on Windows, so quoting the one
    // argument keeps blanks and every other character inside it.
    if (path.empty() || path.find(L'"') != std::wstring::npos) {
        return "not a file path";
    }
    std::wstring command = L"explorer.exe \"/select," + path + L"\"";
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return lastError("CreateProcessW");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return std::string();
}

}  // namespace velora::platform
