#pragma once

#include "kit/theme/tone.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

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

}  // namespace velora::pharmacies
