#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A call made in a state that does not allow it (no database open yet, a key
// file that this user cannot unseal, no database to choose). Its text is meant
// for the log and for the start-up error screen, never parsed.
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit StateError(const std::string& message) : std::runtime_error(message) {}
};

// A file or folder that could not be read, written or created. The text names
// the path and the operating system's reason.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace velora
