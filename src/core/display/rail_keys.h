#pragma once

#include <QStringList>
#include <QVariant>

namespace velora {

// Rail lists as stored in `device_state` ("rail_keys"): a JSON array of
// destination names. Until the shell's destination type exists a rail list is
// the list of those names; every list handed out is in normal form: known
// names only, each once, holding "sell", "buy" and "lists", at most 11.

inline constexpr int kMaxRailKeys = 11;

// Every destination name, in the destinations' fixed order.
const QStringList& destinationNames();

// The destinations of the default rail, in order: sell, buy, customers,
// materials, movement, receipts, damaged, lists.
const QStringList& defaultRailKeys();

// A non-empty text holding a JSON array of names, read in order; unknown
// names, other elements and repeats are skipped; the fixed three are appended
// when missing. Anything else, an empty result or more than 11 entries gives
// the default rail.
QStringList normaliseRailKeys(const QVariant& stored);

}  // namespace velora
