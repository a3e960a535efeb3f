/*
 * Saves a yes/no setting as text and watches its row as a bool. Reading reuses the keyed query and
 * row mapper of DisplayScaleRepository, so a change to either there also reaches this flag.
 */
#include "data/preferences/tender_pad_repository.h"

#include "core/database/device_state.h"
#include "core/display/display_preferences.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

QCoro::Task<> TenderPadRepository::save(bool show) const {
    const QString stored = show ? QStringLiteral("1") : QStringLiteral("0");
    // The lambda carries its own copy of the text, so it does not depend on the locals of save.
    auto writeRow = [stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored, *clock);
    };
    return m_db->write(std::move(writeRow));
}

std::shared_ptr<db::WatchedQuery<bool>> TenderPadRepository::watch() const {
    return m_db->watchOne<QVariant>(DisplayScaleRepository::kSql, {kKey},
                                    &DisplayScaleRepository::storedValue,
                                    [](const std::optional<QVariant>& stored) {
                                        // No row means the pad was never saved and reads as off; a
                                        // stored value, NULL included, is judged by
                                        // normaliseShowTenderPad.
                                        if (!stored) {
                                            return false;
                                        }
                                        return normaliseShowTenderPad(*stored);
                                    });
}

}  // namespace velora
