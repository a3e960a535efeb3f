#include "domain/common/new_id.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace velora {

namespace {
using Bytes = std::array<unsigned char, 16>;

QString canonical(const Bytes& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += QLatin1Char('-');
        }
        text += QLatin1Char(kHex[bytes[i] >> 4]);
        text += QLatin1Char(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

// The 12 bits after the version nibble hold a counter that starts at a random
// value below 2048 in each new millisecond and counts up within it, so ids of
// one millisecond still sort in order. When it runs out, the timestamp moves on
// by one millisecond; it never moves back, even when the wall clock does.
struct V7State {
    std::mutex mutex;
    std::int64_t lastMs = -1;
    std::uint32_t counter = 0;
};

V7State& v7State() {
    static V7State state;
    return state;
}
}  // namespace

QString newId() {
    QRandomGenerator* random = QRandomGenerator::system();
    std::int64_t ms = 0;
    std::uint32_t counter = 0;
    {
        V7State& state = v7State();
        std::lock_guard lock(state.mutex);
        const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
        if (wall > state.lastMs) {
            state.lastMs = wall;
            state.counter = random->bounded(2048U);
        } else if (++state.counter > 0x0fff) {
            ++state.lastMs;
            state.counter = random->bounded(2048U);
        }
        ms = state.lastMs;
        counter = state.counter;
    }
    Bytes bytes{};
    for (int i = 0; i < 6; ++i) {
        bytes[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((static_cast<std::uint64_t>(ms) >> (40 - 8 * i)) & 0xff);
    }
    bytes[6] = static_cast<unsigned char>(0x70 | ((counter >> 8) & 0x0f));
    bytes[7] = static_cast<unsigned char>(counter & 0xff);
    const std::uint64_t tail = random->generate64();
    for (int i = 8; i < 16; ++i) {
        bytes[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((tail >> (8 * (15 - i))) & 0xff);
    }
    bytes[8] = static_cast<unsigned char>(0x80 | (bytes[8] & 0x3f));
    return canonical(bytes);
}

QString uuidV5(const QUuid& namespaceId, const QString& name) {
    return QUuid::createUuidV5(namespaceId, name.toUtf8()).toString(QUuid::WithoutBraces);
}

QString uuidV5(const QString& namespaceId, const QString& name) {
    const QUuid parsed = QUuid::fromString(namespaceId);
    if (parsed.isNull() &&
        namespaceId.trimmed() != QStringLiteral("00000000-0000-0000-0000-000000000000")) {
        throw std::invalid_argument("uuidV5: unreadable namespace");
    }
    return uuidV5(parsed, name);
}

}  // namespace velora
