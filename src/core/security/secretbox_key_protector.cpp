/*
 * Seals bytes with libsodium under a key that is derived afresh for each call and never stored.
 * The machine id, user id and entropy go through one hash, so changing one of them makes older
 * blobs unreadable. protect writes magic, nonce and box in that order, and unprotect checks and
 * splits the same layout.
 */
#include "core/security/secretbox_key_protector.h"

#include <QFile>

#include <sodium.h>
#include <unistd.h>

namespace velora::security {

namespace {
const QByteArray kKeyProtectorMagic = QByteArrayLiteral("VKP1");
const QByteArray kContext = QByteArrayLiteral("velora.key-protector.v1");

// Wipes the derived key when it goes out of scope.
struct Wiped {
    // Keep this the only holder of the bytes: data() detaches a shared QByteArray, so another copy
    // would survive the wipe.
    QByteArray bytes;
    ~Wiped() {
        if (!bytes.isEmpty()) {
            sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
        }
    }
};

QByteArray readMachineId(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw KeyProtectionFailure(QStringLiteral("machine id is not readable: ") + path);
    }
    // Trimming keeps a trailing newline from changing the key.
    const QByteArray id = file.readAll().trimmed();
    // An empty id would give the same machine part on different machines, so it is refused.
    if (id.isEmpty()) {
        throw KeyProtectionFailure(QStringLiteral("machine id is empty: ") + path);
    }
    return id;
}
}  // namespace

SecretboxKeyProtector::SecretboxKeyProtector() : SecretboxKeyProtector(Options{}) {}

SecretboxKeyProtector::SecretboxKeyProtector(Options options) : m_options(std::move(options)) {
    // sodium_init returns 0 the first time and 1 when already initialised; only a negative value
    // is a failure.
    if (sodium_init() < 0) {
        throw KeyProtectionFailure(QStringLiteral("libsodium could not be initialised"));
    }
}

QString SecretboxKeyProtector::defaultEntropy() {
    return QStringLiteral("Velora-POS::key-protection::v1!");
}

QByteArray SecretboxKeyProtector::deriveKey() const {
    const QByteArray machine = readMachineId(m_options.machineIdPath);
    const unsigned uid = m_options.userId.value_or(static_cast<unsigned>(::getuid()));
    // Length-prefixed parts, so that no two inputs run together into one.
    QByteArray input;
    for (const QByteArray& part : {kContext, machine, QByteArray::number(uid)}) {
        // User id 1000 adds "4:1000". The order and format are part of the key, so changing either
        // locks out existing blobs.
        input += QByteArray::number(part.size()) + ':' + part;
    }
    const QByteArray entropy = m_options.entropy.toUtf8();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    // The entropy is the hash key, cut at the 64 bytes the function accepts; the default of 31
    // bytes is used whole.
    crypto_generichash(
        reinterpret_cast<unsigned char*>(key.data()), crypto_secretbox_KEYBYTES,
        reinterpret_cast<const unsigned char*>(input.constData()),
        static_cast<unsigned long long>(input.size()),
        reinterpret_cast<const unsigned char*>(entropy.constData()),
        std::min<size_t>(static_cast<size_t>(entropy.size()), crypto_generichash_KEYBYTES_MAX));
    return key;
}

QByteArray SecretboxKeyProtector::protect(const QByteArray& plain) {
    Wiped key{deriveKey()};
    QByteArray out = kKeyProtectorMagic;
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    // A fresh nonce per call is essential, since reusing one under the same key breaks secretbox.
    // It also makes equal inputs seal to different blobs.
    randombytes_buf(nonce.data(), static_cast<size_t>(nonce.size()));
    out += nonce;
    QByteArray box(plain.size() + static_cast<int>(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()),
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.bytes.constData()));
    out += box;
    return out;
}

QByteArray SecretboxKeyProtector::unprotect(const QByteArray& sealed) {
    const int header = kKeyProtectorMagic.size() + static_cast<int>(crypto_secretbox_NONCEBYTES);
    // The header is 4 + 24 = 28 bytes and the authentication tag 16, so the shortest valid blob is
    // 44 bytes and holds an empty secret. This check also keeps the size subtraction below from
    // going negative.
    if (!sealed.startsWith(kKeyProtectorMagic) ||
        sealed.size() < header + int(crypto_secretbox_MACBYTES)) {
        throw KeyProtectionFailure(QStringLiteral("sealed data has an unknown format"));
    }
    Wiped key{deriveKey()};
    const QByteArray nonce = sealed.mid(kKeyProtectorMagic.size(), crypto_secretbox_NONCEBYTES);
    const QByteArray box = sealed.mid(header);
    QByteArray plain(box.size() - static_cast<int>(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // The tag is verified before decryption, so a wrong key or a changed byte ends in the
    // exception and no plaintext is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   reinterpret_cast<const unsigned char*>(box.constData()),
                                   static_cast<unsigned long long>(box.size()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()),
                                   reinterpret_cast<const unsigned char*>(key.bytes.constData())) !=
        0) {
        throw KeyProtectionFailure(
            QStringLiteral("sealed data does not open for this user on this machine"));
    }
    return plain;
}

}  // namespace velora::security
