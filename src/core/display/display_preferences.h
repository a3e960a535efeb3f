#pragma once

#include <QString>
#include <QVariant>

#include <array>

namespace velora {

// Per-device display preferences as stored in `device_state`. Whatever is
// stored reads as a valid value: a missing or unreadable row is the default.

inline constexpr int kDefaultDisplayScale = 100;
inline constexpr std::array<int, 3> kDisplayScales{100, 110, 125};

// An integer as it is, a text trimmed and parsed as an integer; kept when it
// is 100, 110 or 125, otherwise 100.
int normaliseDisplayScale(const QVariant& stored);

enum class SellMode { full, simple };

// The text a mode is stored under ("full", "simple") and its Arabic label.
QString storedText(SellMode mode);
QString label(SellMode mode);

// A trimmed text equal to a mode's stored text is that mode; anything else is
// SellMode::full.
SellMode normaliseSellMode(const QVariant& stored);

// A boolean as it is, an integer when not zero, a trimmed text when it is
// exactly "1" or "true"; anything else is false.
bool normaliseShowTenderPad(const QVariant& stored);

}  // namespace velora
