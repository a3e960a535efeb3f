#pragma once

#include <QByteArray>
#include <QString>

namespace velora::security {

// Creates `path` with `bytes` as its whole content, readable and writable by
// the owner only (0600), flushed to disk. The content goes to a temporary file
// in the same folder that is then renamed into place, and the rename refuses an
// existing `path` (a dangling symbolic link included, so the file never lands
// where a link points): it is never replaced and never holds half a file. The
// folder must exist. Throws FileSystemError; the temporary file is removed on
// failure.
void writeNewPrivateFile(const QString& path, const QByteArray& bytes);

}  // namespace velora::security
