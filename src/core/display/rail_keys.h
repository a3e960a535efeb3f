#pragma once

#include "domain/navigation/destination.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace velora {

// Rail lists as stored in `device_state` ("rail_keys", "rail_keys_m"): a
// compact JSON array of destination names. Every list handed out is in normal
// form: each destination once, holding sell, buy and lists, at most 11.

inline constexpr int kMaxRailKeys = 11;

using RailList = QList<Destination>;

// A non-empty text holding a JSON array of names, read in order; unknown
// names, other elements and repeats are skipped; the fixed three are appended
// when missing. Anything else, an empty result or more than 11 entries gives
// the default rail.
RailList normaliseRailKeys(const QVariant& stored);

// The list in normal form: repeats dropped (the first keeps its place); an
// empty list is the default rail; sell, buy and lists appended in that order
// when missing; more than 11 entries is the default rail.
RailList sanitizeRailKeys(const RailList& list);

// The normal form of the list as the compact JSON array that is stored.
QString encodeRailKeys(const RailList& list);

}  // namespace velora
