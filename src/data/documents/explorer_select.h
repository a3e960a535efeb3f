#pragma once

// Plain C++ so that the Windows side builds without Qt.

#include <string>

namespace velora::platform {

// Runs Windows Explorer with the one argument "/select," + the file's path
// (UTF-8) and waits for it to end. Empty once Explorer ran, else the reason it
// could not be started.
std::string selectInExplorer(const std::string& utf8Path);

}  // namespace velora::platform
