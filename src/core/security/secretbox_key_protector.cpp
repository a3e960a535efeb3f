#include "core/security/secretbox_key_protector.h"

#include "core/security/app_entropy.h"
#include "core/security/dpapi.h"
#include "core/utils/errors.h"

#include <QFile>

#include <sodium.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velora {

namespace {

// The errors DPAPI itself reports for a refused protect and for bytes it
// cannot unseal; the stand-in reports the same, so logs and the start-up
// screen read the same on both platforms.
constexpr unsigned long kErrorInvalidData = 13;
constexpr unsigned long kErrorOutOfMemory = 14;

void ensureSodium() {
    if (sodium_init() < 0) {
        throw StateError(QStringLiteral("libsodium could not be initialised"));
    }
}

void appendField(QByteArray& out, const QByteArray& field) {
    // Length-prefixed, so that ("ab", "c") and ("a", "bc") never derive alike.
    const quint32 n = static_cast<quint32>(field.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.append(static_cast<char>((n >> shift) & 0xff));
    }
    out.append(field);
}

}  // namespace

SecretboxKeyProtector::SecretboxKeyProtector(QByteArray machineId, QString userId) {
    ensureSodium();
    QByteArray material("velora.key-protector.v1");
    appendField(material, machineId.trimmed());
    appendField(material, userId.toUtf8());
    appendField(material, QByteArray(kApplicationEntropy, sizeof(kApplicationEntropy) - 1));
    m_key.resize(crypto_secretbox_KEYBYTES);
    crypto_generichash(reinterpret_cast<unsigned char*>(m_key.data()),
                       static_cast<size_t>(m_key.size()),
                       reinterpret_cast<const unsigned char*>(material.constData()),
                       static_cast<unsigned long long>(material.size()), nullptr, 0);
    sodium_memzero(material.data(), static_cast<size_t>(material.size()));
}

SecretboxKeyProtector SecretboxKeyProtector::forThisMachine() {
    QByteArray machineId;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            machineId = file.readAll().trimmed();
            if (!machineId.isEmpty()) {
                break;
            }
        }
    }
    if (machineId.isEmpty()) {
        throw StateError(QStringLiteral("No machine id to bind the key file to"));
    }
#ifdef _WIN32
    const QString user = qEnvironmentVariable("USERNAME");
#else
    const QString user = QString::number(static_cast<qulonglong>(geteuid()));
#endif
    return SecretboxKeyProtector(machineId, user);
}

QByteArray SecretboxKeyProtector::protect(QByteArray plain) const {
    QByteArray out(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) +
                       plain.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.constData()),
                              static_cast<unsigned long long>(plain.size()), nonce,
                              reinterpret_cast<const unsigned char*>(m_key.constData())) != 0) {
        throw StateError(dpapi::failureMessage("CryptProtectData", kErrorOutOfMemory));
    }
    return out;
}

QByteArray SecretboxKeyProtector::unprotect(QByteArray sealed) const {
    constexpr auto overhead =
        static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (sealed.size() < overhead) {
        throw StateError(dpapi::failureMessage("CryptUnprotectData", kErrorInvalidData));
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char*>(m_key.constData())) != 0) {
        throw StateError(dpapi::failureMessage("CryptUnprotectData", kErrorInvalidData));
    }
    return plain;
}

}  // namespace velora
