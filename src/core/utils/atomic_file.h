#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace velora {

enum class ExistingFile {
    Replace,  // the new content takes the place of the old in one step
    Keep,     // an existing path (a dangling symbolic link included) is refused
};

// Writes `bytes` as the whole content of `path` so that the path holds either
// its old content or the complete new one, never a part: the bytes go to a
// temporary file in the same folder (created with `permissions` from its first
// byte, never through a symbolic link), every write is checked, the file is
// synced to disk and closed, and only then renamed into place; the folder is
// synced after the rename. On any failure the temporary file is removed, the
// path is left as it was, and FileSystemError is thrown.
void writeFileAtomically(const QString& path, const QByteArray& bytes,
                         ExistingFile existing = ExistingFile::Replace,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                                QFileDevice::WriteOwner |
                                                                QFileDevice::ReadGroup |
                                                                QFileDevice::ReadOther);

}  // namespace velora
