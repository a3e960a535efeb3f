#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace velora {

// Argon2id costs of one stored PIN hash.
struct PinCost {
    std::int64_t m = 0;  // memory, KiB
    std::int64_t t = 0;  // iterations
    std::int64_t p = 0;  // parallelism

    bool operator==(const PinCost&) const = default;
    // "m=19456,t=2,p=1"
    QString text() const;
};

enum class PinWeakness { tooShort, tooLong, notDigits, guessable };

// The value's name ("tooShort"), used as a detail text by the account actions.
QString pinWeaknessName(PinWeakness weakness);

// PIN hashes as they travel in profiles.pin_hash to the backend and to the
// pharmacy's other terminals:
//   "argon2id$v=19$m=19456,t=2,p=1$" + salt (16 bytes) + "$" + hash (32 bytes)
// with salt and hash in URL-safe Base64 without padding (96 characters at the
// current cost). This is not libsodium's own crypto_pwhash_str form, so the
// text is built and read here and only the raw derivation is libsodium's.
class PinHash {
public:
    static const PinCost currentCost;  // m=19456, t=2, p=1

    // The stored text of a PIN with a fresh salt at the current cost. The
    // derivation runs on a worker thread; a failure of the random source or of
    // the derivation reaches the caller.
    static QCoro::Task<QString> hash(QString pin);

    // Whether the PIN matches the stored text. None, an empty or unreadable
    // text, and a readable one at costs this library cannot compute (another
    // parallelism, costs out of range) all give false.
    static QCoro::Task<bool> verify(QString pin, std::optional<QString> stored);

    // Whether the stored text should be rewritten at the current cost: an
    // unreadable text yes, none or empty no (there is nothing to rewrite).
    static bool needsRehash(const std::optional<QString>& stored);

    // Why a new PIN is refused, or none when it is acceptable.
    static std::optional<PinWeakness> weakness(const QString& pin);
};

}  // namespace velora

template <>
struct std::hash<velora::PinCost> {
    std::size_t operator()(const velora::PinCost& c) const noexcept {
        std::size_t h = std::hash<std::int64_t>{}(c.m);
        h = h * 31 + std::hash<std::int64_t>{}(c.t);
        return h * 31 + std::hash<std::int64_t>{}(c.p);
    }
};
