/*
 * Stores two on/off settings as separate rows and presents them as one PushPrefs value. Each save
 * touches one row, while the watched query reads both and hands them to fromStored, which holds
 * the defaults. The providers at the end build the repository from the current database and clock
 * and stream the combined value.
 */
#include "data/preferences/push_prefs_repository.h"

#include "core/database/device_state.h"
#include "core/database/row.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"

namespace velora {

namespace {

// The id travels with the value so that watch can tell the two rows apart.
std::pair<QString, std::optional<QString>> pushPrefsRowOf(const db::Row& row) {
    return {row.get<QString>("id"), row.get<std::optional<QString>>("value")};
}

}  // namespace

// An empty optional equals no string, so a missing row or NULL gives false for enabled and true
// for showFigures, matching the struct's own defaults. The text "yes" in both rows gives the same
// pair, while "0" in both gives false and false.
PushPrefs PushPrefs::fromStored(const std::optional<QString>& enabled,
                                const std::optional<QString>& showFigures) {
    return {enabled == QStringLiteral("1"), showFigures != QStringLiteral("0")};
}

QCoro::Task<> PushPrefsRepository::save(QString key, bool on) const {
    const QString stored = on ? QStringLiteral("1") : QStringLiteral("0");
    auto writeRow = [key, stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, key, stored, *clock);
    };
    return m_db->write(std::move(writeRow));
}

std::shared_ptr<db::WatchedQuery<PushPrefs>> PushPrefsRepository::watch() const {
    using StoredRow = std::pair<QString, std::optional<QString>>;
    // One query covers both keys, so a change to either row yields a complete PushPrefs.
    return m_db->watchAll<StoredRow>("SELECT id, value FROM device_state WHERE id IN (?, ?)",
                                     {kEnabled, kShowFigures}, &pushPrefsRowOf,
                                     [](const std::vector<StoredRow>& rows) {
                                         // The query sets no order and may return both rows, one
                                         // or none; values are matched by id, and a key without a
                                         // row stays empty.
                                         std::optional<QString> enabled;
                                         std::optional<QString> figures;
                                         for (const auto& [id, value] : rows) {
                                             if (id == kEnabled)
                                                 enabled = value;
                                             else if (id == kShowFigures)
                                                 figures = value;
                                         }
                                         return PushPrefs::fromStored(enabled, figures);
                                     });
}

const Provider<PushPrefsRepository> pushPrefsRepositoryProvider{
    QStringLiteral("pushPrefsRepositoryProvider"), [](Ref& ref) {
        return PushPrefsRepository(ref.watch(databaseProvider), *ref.watch(clockProvider));
    }};

const StreamProvider<PushPrefs> pushPrefsProvider{
    QStringLiteral("pushPrefsProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(pushPrefsRepositoryProvider).watch(); })};

}  // namespace velora
