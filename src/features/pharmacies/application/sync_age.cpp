/*
 * Turns the time of a pharmacy's last sync into a day count, then into a text with a tone, and
 * builds the picker's tiles from these. The caller passes now, so one list is measured against a
 * single moment.
 */
#include "features/pharmacies/application/sync_age.h"
#include "domain/common/counted.h"

#include <algorithm>

namespace velora::pharmacies {

std::optional<qint64> daysStale(const std::optional<QDateTime>& lastSync, const QDateTime& now) {
    if (!lastSync || !lastSync->isValid()) {
        return std::nullopt;
    }
    const qint64 micros = (now.toMSecsSinceEpoch() - lastSync->toMSecsSinceEpoch()) * 1000;
    // Division drops the fraction, so 47 hours give 1; a negative result is raised to 0.
    return std::max<qint64>(0, micros / 86'400'000'000LL);
}

SyncAge syncAge(const std::optional<QDateTime>& lastSync, const QDateTime& now) {
    const std::optional<qint64> days = daysStale(lastSync, now);
    if (!days) {
        return {QStringLiteral("لم تتم أي مزامنة من هذا الجهاز"), Tone::muted};
    }
    if (*days == 0) {
        return {QStringLiteral("آخر اتصال اليوم"), Tone::muted};
    }
    if (*days == 1) {
        return {QStringLiteral("آخر اتصال أمس"), Tone::muted};
    }
    const QString text = QStringLiteral("آخر اتصال قبل ") + daysAr(*days);
    // Day 10 is still muted, 11 to 13 warn, and 14 onwards is danger.
    const Tone tone = *days >= 14 ? Tone::danger : *days >= 11 ? Tone::warn : Tone::muted;
    return {text, tone};
}

std::vector<PharmacyTile> tilesOf(const std::vector<KnownDatabase>& entries,
                                  const std::optional<QString>& openId, const QDateTime& now) {
    std::vector<PharmacyTile> tiles;
    tiles.reserve(entries.size());
    for (const KnownDatabase& entry : entries) {
        // With no openId the comparison is false for each entry, so no tile is marked open.
        tiles.push_back(PharmacyTile{
            .pharmacyId = entry.pharmacyId(),
            .name = entry.name().value_or(QStringLiteral("صيدلية لم تكتمل مزامنتها بعد")),
            .age = syncAge(entry.lastSyncAt(), now),
            .open = openId == entry.pharmacyId()});
    }
    return tiles;
}

}  // namespace velora::pharmacies
