#pragma once

#include <QByteArray>
#include <QString>

namespace velora {

enum class ExistingFile { Keep, Replace };

// Writes `bytes` as the whole content of `path`, readable and writable by the
// owner only (0600), flushed to disk. The content goes to a temporary file in
// the same folder first and is then renamed into place, so `path` never holds
// half a file. With ExistingFile::Keep an existing `path` is never touched and
// the call fails instead. Throws FileSystemError; the temporary file is removed
// on failure.
void writePrivateFile(const QString& path, const QByteArray& bytes, ExistingFile existing);

}  // namespace velora
