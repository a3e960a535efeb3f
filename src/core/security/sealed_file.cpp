#include "core/security/sealed_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velora::security {

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

void SealedFile::write(const QString& path, const QByteArray& plain, KeyProtector& protector) {
    const QByteArray sealed = protector.protect(plain);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw KeyProtectionFailure(QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                                   file.errorString());
    }
    // The temporary file gets the owner-only mode before any byte is in it.
    file.setPermissions(kOwnerOnly);
    file.write(sealed);
    if (!file.commit()) {
        throw KeyProtectionFailure(QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                                   file.errorString());
    }
    QFile::setPermissions(path, kOwnerOnly);
}

std::optional<QByteArray> SealedFile::read(const QString& path, KeyProtector& protector) {
    QFile file(path);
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
