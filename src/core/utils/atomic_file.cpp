#include "core/utils/atomic_file.h"

#include "core/utils/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velora {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

#ifndef _WIN32
mode_t modeOf(QFileDevice::Permissions p) {
    mode_t mode = 0;
    if (p & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (p & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (p & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (p & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    return mode;
}

// Writes everything or fails: a short write (a full disk, a file size limit)
// is retried until the system refuses with an error.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

void syncFolder(const QString& folder) {
    // Makes the rename itself durable; a failure here loses nothing that the
    // caller could act on.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Moves `temp` to `path` without replacing anything there, also not a
// dangling symbolic link (which a check for existence would not see).
bool moveWithoutReplacing(const QByteArray& temp, const QByteArray& path) {
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link refuses an
    // existing name just the same.
    if (::link(temp.constData(), path.constData()) != 0)
        return false;
    ::unlink(temp.constData());
    return true;
}
#endif

}  // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, ExistingFile existing,
                         QFileDevice::Permissions permissions) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QString temp = QStringLiteral("%1/.%2.%3.tmp")
                             .arg(folder, target.fileName(),
                                  QString::number(QRandomGenerator::system()->generate64(), 16));
#ifdef _WIN32
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                   permissions)) {
        throw FileSystemError(
            QStringLiteral("Cannot create %1: %2").arg(native(temp), file.errorString()));
    }
    const bool written =
        file.write(bytes) == bytes.size() && file.flush() && _commit(file.handle()) == 0;
    const QString writeError = file.errorString();
    file.close();
    if (!written) {
        QFile::remove(temp);
        throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(native(path), writeError));
    }
    const std::wstring from = temp.toStdWString();
    const std::wstring to = path.toStdWString();
    const DWORD flags = MOVEFILE_WRITE_THROUGH |
                        (existing == ExistingFile::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(from.c_str(), to.c_str(), flags)) {
        const QString moveError = QStringLiteral("error %1").arg(GetLastError());
        QFile::remove(temp);
        throw FileSystemError(
            QStringLiteral("Cannot move %1 into place: %2").arg(native(path), moveError));
    }
#else
    const QByteArray tempName = QFile::encodeName(temp);
    const QByteArray pathName = QFile::encodeName(path);
    // O_EXCL never follows a symbolic link at the name; the mode holds from
    // the first byte (the umask may only narrow it).
    const int fd =
        ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               modeOf(permissions));
    if (fd < 0) {
        throw FileSystemError(
            QStringLiteral("Cannot create %1: %2").arg(native(temp), lastError()));
    }
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    QString writeError = written ? QString() : lastError();
    if (::close(fd) != 0 && written) {
        written = false;
        writeError = lastError();
    }
    if (!written) {
        ::unlink(tempName.constData());
        throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(native(path), writeError));
    }
    const bool moved = existing == ExistingFile::Replace
                           ? ::rename(tempName.constData(), pathName.constData()) == 0
                           : moveWithoutReplacing(tempName, pathName);
    if (!moved) {
        const QString moveError = lastError();
        ::unlink(tempName.constData());
        throw FileSystemError(
            QStringLiteral("Cannot move %1 into place: %2").arg(native(path), moveError));
    }
    syncFolder(folder);
#endif
}

}  // namespace velora
