/*
 * Stores a secret by sealing it and atomically replacing the file, and reads it back by unsealing
 * the whole content. The protector is borrowed for the call, and write failures are reported as
 * KeyProtectionFailure.
 */
#include "core/security/sealed_file.h"

#include "core/utils/atomic_file.h"
#include "core/utils/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velora::security {

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

void SealedFile::write(const QString& path, const QByteArray& plain, KeyProtector& protector) {
    // Sealing comes first, so a failure here leaves the disk and the old file untouched.
    const QByteArray sealed = protector.protect(plain);
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        writeFileAtomically(path, sealed, ExistingFile::Replace, kOwnerOnly);
    } catch (const FileSystemError& error) {
        throw KeyProtectionFailure(QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                                   QString::fromUtf8(error.what()));
    }
}

std::optional<QByteArray> SealedFile::read(const QString& path, KeyProtector& protector) {
    QFile file(path);
    // Only absence gives nullopt. An empty file still goes to unprotect.
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw KeyProtectionFailure(QStringLiteral("cannot read ") + path + QStringLiteral(": ") +
                                   file.errorString());
    }
    return protector.unprotect(file.readAll());
}

void SealedFile::remove(const QString& path) {
    QFile::remove(path);
}

}  // namespace velora::security
