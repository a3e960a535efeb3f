/*
 * Hands out a folder's database key: a key file that exists is read, unsealed and decoded,
 * otherwise a random key is generated, sealed and written. Each failure on the reading path
 * throws, so a key file that is present but unusable does not fall through to generating a new
 * key.
 */
#include "core/security/dpapi_key_store.h"

#include "core/security/private_file.h"
#include "core/utils/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sodium.h>

namespace velora::security {

DpapiKeyStore::DpapiKeyStore(std::shared_ptr<KeyProtector> protector)
    : m_protector(std::move(protector)) {}

QString DpapiKeyStore::keyFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("db.key"));
}

QString DpapiKeyStore::generateKey() {
    // A repeated call returns 1, not an error, so only a negative result stops here.
    if (sodium_init() < 0) {
        throw StateError(QStringLiteral("libsodium could not be initialised"));
    }
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    // 16 bytes encode to 24 characters, the two trailing "=" included, which is kKeyLength.
    const QByteArray key = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw)
                               .toBase64(QByteArray::Base64UrlEncoding);
    sodium_memzero(raw, sizeof raw);
    return QString::fromLatin1(key);
}

QString DpapiKeyStore::obtain(const QString& folder) const {
    const QString path = keyFile(folder);
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileSystemError(QStringLiteral("Cannot read %1: %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        const QByteArray sealed = file.readAll();
        // readAll has no failure result of its own; without this check a partial read would go on
        // to unprotect.
        if (file.error() != QFileDevice::NoError) {
            throw FileSystemError(QStringLiteral("Cannot read %1: %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        QByteArray plain = m_protector->unprotect(sealed);
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString key = utf8(plain);
        // Wiped before the check below, so the throwing path clears these bytes too.
        sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
        if (utf8.hasError()) {
            throw StateError(QStringLiteral("The key file %1 does not hold UTF-8 text")
                                 .arg(QDir::toNativeSeparators(path)));
        }
        return key;
    }

    const QString key = generateKey();
    const QByteArray sealed = m_protector->protect(key.toUtf8());
    writeNewPrivateFile(path, sealed);
    return key;
}

}  // namespace velora::security
