#pragma once

#include "core/database/known_database.h"
#include "kit/theme/tone.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velora::pharmacies {

// Whole days between the last sync and now (24-hour periods, the fraction
// dropped); none without a last sync. A last sync in the future (a clock set
// back) counts as today.
std::optional<qint64> daysStale(const std::optional<QDateTime>& lastSync, const QDateTime& now);

struct SyncAge {
    QString text;
    Tone tone = Tone::muted;
    bool operator==(const SyncAge&) const = default;
};

// What a pharmacy tile says under the name.
SyncAge syncAge(const std::optional<QDateTime>& lastSync, const QDateTime& now);

// One tile of the pharmacy picker.
struct PharmacyTile {
    QString pharmacyId;
    QString name;  // "صيدلية لم تكتمل مزامنتها بعد" before the first sync named it
    SyncAge age;
    bool open = false;  // the database open now
    bool operator==(const PharmacyTile&) const = default;
};

// The picker's tiles: one per known database, in the index's order.
std::vector<PharmacyTile> tilesOf(const std::vector<KnownDatabase>& entries,
                                  const std::optional<QString>& openId, const QDateTime& now);

}  // namespace velora::pharmacies
