/*
 * Provides the settings repository over the current database and clock, and a live yes or no on
 * whether a shift is open, counted straight from the shifts table.
 */
#include "data/pharmacy/pharmacy_settings_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

const Provider<std::shared_ptr<PharmacySettingsRepository>> pharmacySettingsRepositoryProvider{
    QStringLiteral("pharmacySettingsRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<PharmacySettingsRepository>(ref.watch(databaseProvider),
                                                            *ref.watch(clockProvider));
    }};

const StreamProvider<bool> anyShiftOpenProvider{
    QStringLiteral("anyShiftOpenProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)
            ->watchOne<std::int64_t>(
                "SELECT COUNT(*) AS n FROM shifts WHERE status = 'open'", {},
                [](const db::Row& row) {
                    // COUNT without GROUP BY returns a row even when nothing matches, so no open
                    // shift arrives as n = 0. The fallbacks read a missing value the same way.
                    return row.get<std::optional<std::int64_t>>("n").value_or(0);
                },
                [](std::optional<std::int64_t> n) { return n.value_or(0) > 0; });
    })};

}  // namespace velora
