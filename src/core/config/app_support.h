#pragma once

#include <QString>

#include <optional>

namespace velora::appsupport {

// The application-support folder: the key file, the database index, the
// database files and the log file all live in it. It is the platform's
// per-user application data location (QStandardPaths::AppDataLocation) unless
// a folder was set with overrideFolder (tests, the screen test of start-up).
QString folder();

// Replaces the folder for the rest of the process; nullopt goes back to the
// platform's location.
void overrideFolder(std::optional<QString> folder);

// The folder, created with any missing parents. Throws FileSystemError.
QString ensureFolder();

}  // namespace velora::appsupport
