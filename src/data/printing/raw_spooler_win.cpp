// The Windows print spooler for raw jobs, in its wide-character form. Plain
// Win32 and standard C++ so that it can be checked with a cross compiler on
// any machine.

#include "data/printing/raw_spooler.h"

#include <windows.h>

#include <winspool.h>

#include <cstring>
#include <memory>

namespace velora::spooler {

namespace {

// The spooler rejects a name that is no valid printer name with this code;
// trying again cannot help.
constexpr DWORD kInvalidPrinterName = 1801;

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    // The call without an output buffer only measures. The length is passed explicitly, so no
    // terminator is counted: the two UTF-8 bytes of "é" give n = 1.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    }
    return out;
}

std::string narrow(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') {
        return std::string();
    }
    // With -1 as the length the count includes the closing null: "AB" gives 3. Hence n <= 1 means
    // no text, and the resize below cuts the result back to 2.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return std::string();
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

// Scratch native memory, freed when the call ends.
class HeapBuffer {
public:
    // A size of zero allocates nothing; data() is then null and the destructor has nothing to
    // free.
    explicit HeapBuffer(std::size_t size)
        : m_data(size == 0 ? nullptr : HeapAlloc(GetProcessHeap(), 0, size)) {}
    ~HeapBuffer() {
        if (m_data != nullptr) {
            HeapFree(GetProcessHeap(), 0, m_data);
        }
    }
    // Copying is ruled out because two owners would free the same block twice.
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    void* data() const { return m_data; }

private:
    void* m_data;
};

Outcome failed(std::string message, bool retryable) {
    Outcome out;
    out.ok = false;
    out.message = std::move(message);
    out.retryable = retryable;
    return out;
}

class WindowsSpooler final : public RawSpooler {
public:
    std::vector<std::string> queues() override {
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0;
        DWORD returned = 0;
        // This call has no buffer to fill, so its result is ignored; it is made for the byte count
        // it leaves in `needed`.
        EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
        if (needed == 0) {
            return {};
        }
        // The buffer holds the records and also the name strings they point to, so the names are
        // converted to UTF-8 while it is still alive.
        std::vector<BYTE> buffer(needed);
        if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
            return {};
        }
        std::vector<std::string> out;
        const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i) {
            out.push_back(narrow(info[i].pPrinterName));
        }
        return out;
    }

    Outcome sendRaw(const std::string& printerName, const std::string& jobName,
                    const std::vector<unsigned char>& bytes) override {
        // The Win32 calls take non-const pointers to these texts, so they are kept in local
        // strings that live until the job is done.
        std::wstring name = wide(printerName);
        std::wstring document = wide(jobName);
        std::wstring dataType = L"RAW";

        HANDLE printer = nullptr;
        if (!OpenPrinterW(name.data(), &printer, nullptr)) {
            // The error code is read before anything else runs, since a later system call may
            // overwrite it.
            const DWORD code = GetLastError();
            return failed(openFailedMessage(printerName, code), code != kInvalidPrinterName);
        }

        DOC_INFO_1W info;
        info.pDocName = document.data();
        // No output file: the job goes to the printer itself.
        info.pOutputFile = nullptr;
        info.pDatatype = dataType.data();
        if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
            const DWORD code = GetLastError();
            ClosePrinter(printer);
            return failed(jobRefusedMessage(printerName, code), true);
        }

        // From here on a failure has to undo what was opened in reverse order: the page, then the
        // document, then the printer handle.
        if (!StartPagePrinter(printer)) {
            const DWORD code = GetLastError();
            EndDocPrinter(printer);
            ClosePrinter(printer);
            return failed(pageFailedMessage(code), true);
        }

        const DWORD total = static_cast<DWORD>(bytes.size());
        HeapBuffer native(bytes.size());
        if (total > 0 && native.data() != nullptr) {
            std::memcpy(native.data(), bytes.data(), bytes.size());
        }
        DWORD written = 0;
        const BOOL wrote = WritePrinter(printer, native.data(), total, &written);
        // Saved before the closing calls below, which can set an error of their own.
        const DWORD writeError = wrote ? 0 : GetLastError();
        // A write that succeeds but takes fewer bytes is a failure too: 600 of 1000 gives the
        // short-write message, which has counts in place of an error code.
        if (!wrote || written < total) {
            EndPagePrinter(printer);
            EndDocPrinter(printer);
            ClosePrinter(printer);
            if (!wrote) {
                return failed(writeFailedMessage(writeError), true);
            }
            return failed(shortWriteMessage(written, total), true);
        }

        EndPagePrinter(printer);
        EndDocPrinter(printer);
        ClosePrinter(printer);
        return Outcome{};
    }
};

}  // namespace

RawSpooler& systemSpooler() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together.
    static WindowsSpooler spooler;
    return spooler;
}

}  // namespace velora::spooler
