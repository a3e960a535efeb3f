/*
 * Turns loosely typed stored values into valid display settings. Each normalise function looks at
 * the variant's type first, then at its content, and falls back to a fixed default instead of
 * reporting an error.
 */
#include "core/display/display_preferences.h"

#include <algorithm>
#include <optional>

namespace velora {

namespace {

// Bool and floating-point types are not included, so a stored 110.0 is not taken as a scale.
bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

}  // namespace

int normaliseDisplayScale(const QVariant& stored) {
    std::optional<long long> value;
    if (isIntegerType(stored)) {
        value = stored.toLongLong();
    } else if (stored.typeId() == QMetaType::QString) {
        bool ok = false;
        const long long parsed = stored.toString().trimmed().toLongLong(&ok);
        if (ok) {
            value = parsed;
        }
    }
    // Compared as long long before the cast, so a huge number cannot wrap into a valid scale. "
    // 110 " gives 110, while "115" and "110%" give 100.
    if (value &&
        std::find(kDisplayScales.begin(), kDisplayScales.end(), *value) != kDisplayScales.end()) {
        return static_cast<int>(*value);
    }
    return kDefaultDisplayScale;
}

QString storedText(SellMode mode) {
    return mode == SellMode::simple ? QStringLiteral("simple") : QStringLiteral("full");
}

QString label(SellMode mode) {
    return mode == SellMode::simple ? QStringLiteral("مبسّطة") : QStringLiteral("كاملة");
}

SellMode normaliseSellMode(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString) {
        return SellMode::full;
    }
    const QString text = stored.toString().trimmed();
    for (SellMode mode : {SellMode::full, SellMode::simple}) {
        // Matches against storedText, so writing and reading share one spelling. Case counts:
        // "Simple" reads as full.
        if (text == storedText(mode)) {
            return mode;
        }
    }
    return SellMode::full;
}

bool normaliseShowTenderPad(const QVariant& stored) {
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    if (isIntegerType(stored)) {
        return stored.toLongLong() != 0;
    }
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        // Narrower than the integer rule above: the integer 2 is true, the text "2" is false.
        return text == QLatin1String("1") || text == QLatin1String("true");
    }
    return false;
}

}  // namespace velora
