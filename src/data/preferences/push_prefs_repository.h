#pragma once

#include "core/database/connection_pool.h"
#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "core/utils/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velora {

// The owner's notification preferences on this device.
struct PushPrefs {
    bool enabled = false;
    bool showFigures = true;

    // "push_enabled" is on only for "1"; "push_show_figures" is off only for "0".
    static PushPrefs fromStored(const std::optional<QString>& enabled,
                                const std::optional<QString>& showFigures);
    bool operator==(const PushPrefs&) const = default;
};

// The "push_enabled" and "push_show_figures" rows of device_state (per device,
// never synchronised). Errors of the database reach the caller.
class PushPrefsRepository {
public:
    static inline const QString kEnabled = QStringLiteral("push_enabled");
    static inline const QString kShowFigures = QStringLiteral("push_show_figures");

    PushPrefsRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // Stores "1" or "0" under `key` with the current time.
    QCoro::Task<> save(QString key, bool on) const;
    std::shared_ptr<db::WatchedQuery<PushPrefs>> watch() const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

extern const Provider<PushPrefsRepository> pushPrefsRepositoryProvider;
extern const StreamProvider<PushPrefs> pushPrefsProvider;

}  // namespace velora
