#include "core/auth/pin_hash.h"

#include "core/utils/off_thread.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QStringList>

#include <qcoro/qcorofuture.h>
#include <sodium.h>

#include <stdexcept>

namespace velora {

const PinCost PinHash::currentCost{19456, 2, 1};

QString PinCost::text() const {
    return QStringLiteral("m=%1,t=%2,p=%3").arg(m).arg(t).arg(p);
}

QString pinWeaknessName(PinWeakness weakness) {
    switch (weakness) {
        case PinWeakness::tooShort:
            return QStringLiteral("tooShort");
        case PinWeakness::tooLong:
            return QStringLiteral("tooLong");
        case PinWeakness::notDigits:
            return QStringLiteral("notDigits");
        case PinWeakness::guessable:
            return QStringLiteral("guessable");
    }
    return {};
}

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

struct Parsed {
    PinCost cost;
    QByteArray salt;
    QByteArray hash;
};

void ensureSodium() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// URL-safe Base64 with the "=" padding removed; decoding restores it.
struct RawUrlBase64 {
    static QString encode(const QByteArray& bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    static std::optional<QByteArray> decode(const QString& text) {
        QByteArray padded = text.toLatin1();
        if (QString::fromLatin1(padded) != text)
            return std::nullopt;
        while (padded.size() % 4 != 0)
            padded.append('=');
        auto result = QByteArray::fromBase64Encoding(
            padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return std::nullopt;
        return *result;
    }
};

std::optional<Parsed> parse(const QString& stored) {
    const QStringList fields = stored.split(QLatin1Char('$'));
    if (fields.size() != 5 || fields[0] != QLatin1String("argon2id"))
        return std::nullopt;
    // fields[1], the version, is written always and read never.
    QHash<QString, std::int64_t> pairs;
    for (const QString& piece : fields[2].split(QLatin1Char(','))) {
        const QStringList kv = piece.split(QLatin1Char('='));
        if (kv.size() != 2)
            return std::nullopt;
        bool ok = false;
        const std::int64_t value = kv[1].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        pairs.insert(kv[0], value);  // a later pair replaces an earlier one
    }
    for (const char* key : {"m", "t", "p"}) {
        if (!pairs.contains(QLatin1String(key)))
            return std::nullopt;
    }
    auto salt = RawUrlBase64::decode(fields[3]);
    auto hash = RawUrlBase64::decode(fields[4]);
    if (!salt || !hash)
        return std::nullopt;
    return Parsed{{pairs.value(QStringLiteral("m")), pairs.value(QStringLiteral("t")),
                   pairs.value(QStringLiteral("p"))},
                  *salt,
                  *hash};
}

// Stored texts arrive with synced profiles rows: costs above these caps are
// never derived, so one hostile or corrupt row cannot make every till's unlock
// run out of memory or spin for hours. Both lie far above the current cost.
constexpr std::int64_t kMaxMemoryKiB = 256 * 1024;
constexpr std::int64_t kMaxIterations = 10;

// libsodium's Argon2id runs with one lane only and within fixed bounds; a
// stored text outside them, or above the caps, can never be verified here.
bool computable(const PinCost& cost, const QByteArray& salt) {
    if (cost.p != 1)
        return false;
    if (cost.m > kMaxMemoryKiB || cost.t > kMaxIterations)
        return false;
    if (salt.size() != static_cast<qsizetype>(crypto_pwhash_argon2id_SALTBYTES))
        return false;
    if (cost.t < static_cast<std::int64_t>(crypto_pwhash_argon2id_OPSLIMIT_MIN) ||
        static_cast<std::uint64_t>(cost.t) > crypto_pwhash_argon2id_OPSLIMIT_MAX) {
        return false;
    }
    if (cost.m <= 0 ||
        static_cast<std::uint64_t>(cost.m) > crypto_pwhash_argon2id_MEMLIMIT_MAX / 1024)
        return false;
    return static_cast<std::uint64_t>(cost.m) * 1024 >= crypto_pwhash_argon2id_MEMLIMIT_MIN;
}

// Argon2id v1.3, 32 bytes, the PIN's UTF-8 bytes as the password, no secret
// and no associated data.
QByteArray derive(const QString& pin, const QByteArray& salt, const PinCost& cost) {
    ensureSodium();
    const QByteArray password = pin.toUtf8();
    QByteArray out(static_cast<qsizetype>(kHashBytes), '\0');
    const int rc =
        crypto_pwhash(reinterpret_cast<unsigned char*>(out.data()), kHashBytes,
                      password.constData(), static_cast<unsigned long long>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()),
                      static_cast<unsigned long long>(cost.t),
                      static_cast<std::size_t>(cost.m) * 1024, crypto_pwhash_ALG_ARGON2ID13);
    if (rc != 0)
        throw std::runtime_error("Argon2id derivation failed (out of memory?)");
    return out;
}

QByteArray randomSalt() {
    ensureSodium();
    QByteArray salt(static_cast<qsizetype>(kSaltBytes), '\0');
    randombytes_buf(salt.data(), kSaltBytes);
    return salt;
}

// Different lengths give false at once; equal lengths are compared over the
// whole length without an early exit.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

}  // namespace

QCoro::Task<QString> PinHash::hash(QString pin) {
    const QByteArray salt = randomSalt();
    // The future is a named local: GCC 12 destroys temporaries of a co_await
    // full-expression twice.
    QFuture<QByteArray> future =
        onWorker<QByteArray>([pin, salt] { return derive(pin, salt, currentCost); });
    const QByteArray derived = co_await future;
    const QStringList fields{QStringLiteral("argon2id"), QStringLiteral("v=19"), currentCost.text(),
                             RawUrlBase64::encode(salt), RawUrlBase64::encode(derived)};
    co_return fields.join(QLatin1Char('$'));
}

QCoro::Task<bool> PinHash::verify(QString pin, std::optional<QString> stored) {
    if (!stored || stored->isEmpty())
        co_return false;
    const auto parsed = parse(*stored);
    if (!parsed || !computable(parsed->cost, parsed->salt))
        co_return false;
    // A hash of another length can never match the 32 bytes derived here.
    if (parsed->hash.size() != static_cast<qsizetype>(kHashBytes))
        co_return false;
    const Parsed p = *parsed;
    QFuture<QByteArray> future =
        onWorker<QByteArray>([pin, p] { return derive(pin, p.salt, p.cost); });
    const QByteArray derived = co_await future;
    co_return constantTimeEquals(derived, p.hash);
}

bool PinHash::needsRehash(const std::optional<QString>& stored) {
    if (!stored || stored->isEmpty())
        return false;
    const auto parsed = parse(*stored);
    if (!parsed)
        return true;
    return parsed->cost != currentCost;
}

std::optional<PinWeakness> PinHash::weakness(const QString& pin) {
    if (pin.size() < 4)
        return PinWeakness::tooShort;
    if (pin.size() > 6)
        return PinWeakness::tooLong;
    for (QChar c : pin) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return PinWeakness::notDigits;
    }
    bool same = true, up = true, down = true;
    for (qsizetype i = 1; i < pin.size(); ++i) {
        const int d = pin[i].unicode() - pin[i - 1].unicode();
        same = same && d == 0;
        up = up && d == 1;
        down = down && d == -1;
    }
    if (same || up || down)
        return PinWeakness::guessable;
    return std::nullopt;
}

}  // namespace velora
