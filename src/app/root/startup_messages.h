#pragma once

#include "core/database/database_index.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace velora::startup {

// The developer command that builds and runs the program with its build-time
// settings read from "env.json" at the repository root: scripts/run
// configures the build afresh on every run, so a new or changed env.json is
// read each time.
inline constexpr const char* kRunCommand = "scripts/run";

// The message of the start-up error screen when build-time backend settings
// are missing; `missing` as Env::missingSettings gives them.
QString configurationMessage(const QStringList& missing);

// The message when the local database does not open: `path` on a line of its
// own, the error's text last.
QString databaseMessage(const QString& path, const QString& errorText);

// The path the database message names: `folder` joined with the index's
// default file, or with "dispentra.db" when the index names none; the bare
// "dispentra.db" when there is no folder.
QString databasePathFor(const std::optional<QString>& folder,
                        const std::optional<DatabaseIndex>& index);

// The database message for a failed open, as start-up shows it: the path
// worked out from the application-support folder and its index as read (never
// adopted or written), and the error's own text.
QString databaseFailureMessage(const std::exception_ptr& error);

// The message when the database key cannot be had: the key file's path in
// `folder` on a line of its own, what went wrong (a link that points at no
// file, or a key file that cannot be read or unsealed), what to do, and the
// error's text last.
QString keyFileMessage(const QString& folder, const QString& errorText);

// The key-file message for a failed key, as start-up shows it: the key file
// of the application-support folder.
QString keyFileFailureMessage(const std::exception_ptr& error);

// The text of an error as a user is shown it: what() for a standard
// exception, a general Arabic text otherwise.
QString errorText(const std::exception_ptr& error);

}  // namespace velora::startup
