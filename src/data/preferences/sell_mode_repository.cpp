/*
 * Saves the sell mode as text and watches the same row, turning it back into a SellMode. The SQL
 * and row mapper are borrowed from DisplayScaleRepository, whose query takes the key as a
 * parameter; changing either there affects this setting too.
 */
#include "data/preferences/sell_mode_repository.h"

#include "core/database/device_state.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

QCoro::Task<> SellModeRepository::save(SellMode mode) const {
    const QString stored = storedText(mode);
    auto writeRow = [stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored, *clock);
    };
    return m_db->write(std::move(writeRow));
}

std::shared_ptr<db::WatchedQuery<SellMode>> SellModeRepository::watch() const {
    return m_db->watchOne<QVariant>(DisplayScaleRepository::kSql, {kKey},
                                    &DisplayScaleRepository::storedValue,
                                    [](const std::optional<QVariant>& stored) {
                                        // Only a missing row stops here; a NULL value arrives as
                                        // an invalid QVariant and is left to normaliseSellMode.
                                        if (!stored) {
                                            return SellMode::full;
                                        }
                                        return normaliseSellMode(*stored);
                                    });
}

}  // namespace velora
