#include "core/security/private_file.h"

#include "core/utils/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velora::security {

namespace {

bool syncToDisk(QFile& file) {
    if (!file.flush()) {
        return false;
    }
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void syncFolder([[maybe_unused]] const QString& folder) {
#ifndef _WIN32
    // Makes the rename itself durable; a failure here loses nothing that the
    // caller could act on.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

}  // namespace

void writeNewPrivateFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QString temp = QStringLiteral("%1/.%2.%3.tmp")
                             .arg(folder, target.fileName(),
                                  QString::number(QRandomGenerator::system()->generate64(), 16));

    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw FileSystemError(QStringLiteral("Cannot create %1: %2")
                                  .arg(QDir::toNativeSeparators(temp), file.errorString()));
    }
    const bool written = file.write(bytes) == bytes.size() && syncToDisk(file);
    const QString writeError = file.errorString();
    file.close();
    if (!written) {
        QFile::remove(temp);
        throw FileSystemError(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), writeError));
    }

    // QFile::rename refuses an existing target (atomically where the platform
    // can), so an existing file is never replaced.
    QFile mover(temp);
    if (!mover.rename(path)) {
        const QString moveError = mover.errorString();
        QFile::remove(temp);
        throw FileSystemError(QStringLiteral("Cannot move %1 into place: %2")
                                  .arg(QDir::toNativeSeparators(path), moveError));
    }
    syncFolder(folder);
}
}  // namespace velora::security
