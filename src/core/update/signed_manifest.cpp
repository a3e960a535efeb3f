/*
 * Checks the signature of a downloaded manifest and only then reads what it says. verifyNow goes
 * through a fixed order: the key, the envelope, the signature, the payload; each step works on
 * what the one before has established. A refused key, envelope, signature or payload surfaces as
 * ManifestRejected with its reason, while a libsodium that cannot start is a plain runtime_error.
 * The bytes that were verified are the same bytes that are parsed, with no conversion between the
 * two.
 */
#include "core/update/signed_manifest.h"

#include "core/config/env.h"

#include <sodium.h>

#include <QStringDecoder>

#include <string>

namespace velora {

namespace {

using json = nlohmann::ordered_json;

void ensureSodium() {
    // The static runs sodium_init once, even with several threads arriving together. A failure is
    // remembered, so later calls throw again without another try. The function returns 1 when the
    // library was already set up, which is why the test is not for 0.
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

[[noreturn]] void malformedEnvelope(const QString& error) {
    throw ManifestRejected(QStringLiteral("malformed envelope: ") + error);
}

// Standard Base64 with padding; nothing is skipped and nothing may follow.
QByteArray decodeBase64(const std::string& text, const char* member) {
    // Room for the largest result, rounded up: 88 characters give 88 / 4 * 3 + 3 = 69 bytes,
    // enough for the 64 of a signature. The surplus is cut off below.
    QByteArray bytes(static_cast<qsizetype>(text.size() / 4 * 3 + 3), '\0');
    size_t length = 0;
    const char* end = nullptr;
    const int status = sodium_base642bin(
        reinterpret_cast<unsigned char*>(bytes.data()), static_cast<size_t>(bytes.size()),
        text.data(), text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL);
    // With an end pointer given, the decoder stops at the first character it cannot use and may
    // still return 0. Comparing the end with the text's end is what refuses trailing characters.
    if (status != 0 || end != text.data() + text.size()) {
        malformedEnvelope(QStringLiteral("\"") + QString::fromLatin1(member) +
                          QStringLiteral("\" is not valid Base64"));
    }
    bytes.resize(static_cast<qsizetype>(length));
    return bytes;
}

std::string envelopeText(const json& envelope, const char* member) {
    const auto it = envelope.find(member);
    if (it == envelope.end()) {
        malformedEnvelope(QStringLiteral("\"") + QString::fromLatin1(member) +
                          QStringLiteral("\" is missing"));
    }
    if (!it->is_string()) {
        malformedEnvelope(QStringLiteral("\"") + QString::fromLatin1(member) +
                          QStringLiteral("\" is not text"));
    }
    return it->get<std::string>();
}

}  // namespace

// what() carries the prefix, reason() the bare reason.
ManifestRejected::ManifestRejected(const QString& reason)
    : std::runtime_error((QStringLiteral("ManifestRejected: ") + reason).toStdString()),
      m_reason(reason) {}

ManifestKey ManifestKey::fromBuild() {
    return {Env::updatePublicKey(), Env::updateContext()};
}

ReleaseManifest SignedManifest::verifyNow(const QByteArray& text, const ManifestKey& key) {
    ensureSodium();

    // 1. The key: 64 hex digits, either case, and nothing else.
    const QByteArray keyHex = key.publicKeyHex.toLatin1();
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    size_t keyLength = 0;
    const char* keyEnd = nullptr;
    // The length is tested on the QString, before hex2bin writes into the fixed array. The decoder
    // stops at the first character that is not a hex digit, so the decoded length and the end
    // pointer are checked as well.
    if (key.publicKeyHex.size() != 2 * crypto_sign_PUBLICKEYBYTES ||
        sodium_hex2bin(publicKey, sizeof publicKey, keyHex.constData(),
                       static_cast<size_t>(keyHex.size()), nullptr, &keyLength, &keyEnd) != 0 ||
        keyLength != crypto_sign_PUBLICKEYBYTES || keyEnd != keyHex.constData() + keyHex.size()) {
        throw ManifestRejected(QStringLiteral("no usable update public key"));
    }

    // 2. The envelope, only taken apart.
    json envelope;
    try {
        envelope = json::parse(text.constData(), text.constData() + text.size());
    } catch (const json::exception& error) {
        malformedEnvelope(QString::fromUtf8(error.what()));
    }
    if (!envelope.is_object()) {
        malformedEnvelope(QStringLiteral("not an object"));
    }
    const std::string payloadText = envelopeText(envelope, "payload");
    const std::string signatureText = envelopeText(envelope, "signature");
    const QByteArray payload = decodeBase64(payloadText, "payload");
    const QByteArray signature = decodeBase64(signatureText, "signature");
    // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
    // array must not reach it.
    if (signature.size() != crypto_sign_BYTES) {
        malformedEnvelope(QStringLiteral("\"signature\" is ") + QString::number(signature.size()) +
                          QStringLiteral(" bytes, not ") + QString::number(crypto_sign_BYTES));
    }

    // 3. The signature over the context and the payload bytes as decoded.
    const QByteArray message = key.context + payload;
    // The context is part of the signed message: a signature made over the same payload with a
    // different context of equal length does not match. Zero is the only result that means valid.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(message.constData()),
                                    static_cast<unsigned long long>(message.size()),
                                    publicKey) != 0) {
        throw ManifestRejected(QStringLiteral("bad signature"));
    }

    // 4. Only now is the payload read.
    try {
        // hasError tells about bytes already decoded, so decode must run first. Its text is
        // dropped, because the parser below reads the payload bytes themselves.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = strict.decode(payload);
        if (strict.hasError()) {
            throw ManifestFormatError(QStringLiteral("payload is not valid UTF-8"));
        }
        (void)decoded;
        json object;
        try {
            object = json::parse(payload.constData(), payload.constData() + payload.size());
        } catch (const json::exception& error) {
            // Changed to the format error so that the handler below gives bad JSON and a bad
            // manifest shape the same kind of refusal.
            throw ManifestFormatError(QString::fromUtf8(error.what()));
        }
        if (!object.is_object()) {
            throw ManifestFormatError(QStringLiteral("payload is not an object"));
        }
        return ReleaseManifest::fromJson(object);
    } catch (const ManifestFormatError& error) {
        throw ManifestRejected(QStringLiteral("signed but unreadable: ") +
                               QString::fromUtf8(error.what()));
    }
}

// Both parameters are taken by value and so live in the coroutine's frame. Nothing is awaited
// here: the check runs on the thread that runs the coroutine.
QCoro::Task<ReleaseManifest> SignedManifest::verify(QString text, ManifestKey key) {
    // The text came from the network as UTF-8 and goes back to its bytes.
    const QByteArray bytes = text.toUtf8();
    co_return verifyNow(bytes, key);
}

}  // namespace velora
