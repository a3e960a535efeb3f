/*
 * Signs a payload file with an Ed25519 key and writes the result as a small JSON envelope. run()
 * parses the options, refuses a key inside the source tree, then reads and decodes the key, reads
 * the payload, signs it and writes the output, in that order. The helpers report failure by
 * throwing, and run() turns that into a message and exit code 1.
 */
#include "release_sign.h"

#include "core/config/env.h"

#include <sodium.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <string>

namespace velora::releasesign {

namespace {

std::string base64(const QByteArray& bytes) {
    // The length includes the terminating zero: a 64-byte signature needs 89 bytes here and ends
    // as 88 characters.
    const auto size = sodium_base64_encoded_len(static_cast<size_t>(bytes.size()),
                                                sodium_base64_VARIANT_ORIGINAL);
    std::string text(size, '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<size_t>(bytes.size()), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

// `what` names the file's role in the error text, so the user can tell a bad key path from a bad
// payload path.
QByteArray readWhole(const QString& path, const char* what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(std::string("cannot read the ") + what + " " + path.toStdString() +
                                 ": " + file.errorString().toStdString());
    }
    return file.readAll();
}

}  // namespace

// The context is signed but not written to the envelope, so whoever checks the signature has to
// supply the same context bytes in front of the decoded payload.
QByteArray signEnvelope(const QByteArray& payload, const QByteArray& secretKey,
                        const QByteArray& context) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    // crypto_sign_detached takes no key length and reads 64 bytes regardless, so a shorter key has
    // to be stopped here.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        throw std::runtime_error("the signing key is not 64 bytes");
    }
    const QByteArray message = context + payload;
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    envelope["payload"] = base64(payload);
    envelope["signature"] = base64(signature);
    return QByteArray::fromStdString(envelope.dump(2) + "\n");
}

QByteArray secretKeyFromHex(const QByteArray& text) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    // Key files often end in a newline, which would otherwise stop the hex decoder early and fail
    // the end check below.
    const QByteArray hex = text.trimmed();
    QByteArray bytes(crypto_sign_SECRETKEYBYTES, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_hex2bin succeeds even when it stops at a foreign character, so
    // `end` must also reach the end of the text. More than 64 bytes or an odd number of digits
    // fails in the call itself. Empty text passes here and is rejected by the length check further
    // down.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()),
                       static_cast<size_t>(bytes.size()), hex.constData(),
                       static_cast<size_t>(hex.size()), nullptr, &length, &end) != 0 ||
        end != hex.constData() + hex.size()) {
        throw std::runtime_error("the key file does not hold a key in hex");
    }
    // 64 hex digits decode to a 32-byte seed, which is expanded into the full key; 128 digits are
    // the full key already. The public key buffer is only there because the call demands it, as
    // libsodium also stores the public key in the second half of the secret key.
    if (length == crypto_sign_SEEDBYTES) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_seed_keypair(publicKey, reinterpret_cast<unsigned char*>(secret.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.constData()));
        // The seed alone is enough to rebuild the key, so it is wiped; sodium_memzero is not
        // optimised away as a plain memset could be.
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
        return secret;
    }
    if (length != crypto_sign_SECRETKEYBYTES) {
        throw std::runtime_error("the key file holds neither a 32-byte seed nor a 64-byte key");
    }
    return bytes;
}

bool isInside(const QString& path, const QString& tree) {
    const QFileInfo fileInfo(path);
    // A file that does not exist yet is judged by its folder.
    QString resolved = fileInfo.canonicalFilePath();
    // canonicalFilePath() is empty for a missing file. Resolving the folder still follows links in
    // it; if the folder is missing too, only the cleaned absolute path is left to compare.
    if (resolved.isEmpty()) {
        const QString folder = QFileInfo(fileInfo.absolutePath()).canonicalFilePath();
        resolved = folder.isEmpty() ? QDir::cleanPath(fileInfo.absoluteFilePath())
                                    : QDir(folder).filePath(fileInfo.fileName());
    }
    QString root = QFileInfo(tree).canonicalFilePath();
    if (root.isEmpty()) {
        root = QDir::cleanPath(QFileInfo(tree).absoluteFilePath());
    }
    // The added slash keeps sibling folders apart: /src/app-keys/k starts with /src/app but not
    // with /src/app/. The tree itself counts as inside.
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

// Returns 2 for wrong usage or a refused key location, 1 when reading, signing or writing fails,
// and 0 on success.
int run(const QStringList& arguments, QTextStream& err, const QString& sourceTree) {
    QString keyPath;
    QString payloadPath;
    QString outPath;
    QByteArray context = Env::updateContext();
    // Options come in pairs, and the inner ++i consumes the value. A lone last argument is
    // reported as missing its value before its name is looked at, and a repeated option keeps its
    // last value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            err << "missing value after " << name << "\n";
            return 2;
        }
        const QString value = arguments[++i];
        if (name == QStringLiteral("--key")) {
            keyPath = value;
        } else if (name == QStringLiteral("--payload")) {
            payloadPath = value;
        } else if (name == QStringLiteral("--out")) {
            outPath = value;
        } else if (name == QStringLiteral("--context")) {
            // An empty value is accepted here and replaces the default context with none, whereas
            // empty paths are refused below.
            context = value.toUtf8();
        } else {
            err << "unknown option " << name << "\n";
            return 2;
        }
    }
    if (keyPath.isEmpty() || payloadPath.isEmpty() || outPath.isEmpty()) {
        err << "usage: velora-release-sign --key FILE --payload FILE --out FILE [--context TEXT]\n";
        return 2;
    }
    const QString tree = sourceTree.isEmpty() ? QString::fromUtf8(VELORA_SOURCE_DIR) : sourceTree;
    // Checked before the key file is opened, so a refused key is never read.
    if (isInside(keyPath, tree)) {
        err << "refused: the private key must live outside the source tree (" << tree << ")\n";
        return 2;
    }
    try {
        QByteArray keyText = readWhole(keyPath, "key file");
        QByteArray secretKey = secretKeyFromHex(keyText);
        sodium_memzero(keyText.data(), static_cast<size_t>(keyText.size()));
        const QByteArray payload = readWhole(payloadPath, "payload");
        const QByteArray envelope = signEnvelope(payload, secretKey, context);
        sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
        QFile out(outPath);
        // The output is opened only after signing has succeeded, so a bad key or payload leaves an
        // existing file untouched. The flush pushes buffered bytes out while a failure, such as a
        // full disk, can still be reported.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(envelope) != envelope.size() || !out.flush()) {
            err << "cannot write " << outPath << ": " << out.errorString() << "\n";
            return 1;
        }
        out.close();
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace velora::releasesign
