#pragma once

#include "core/database/connection_pool.h"
#include "domain/parties/rep.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

class Clock;

// The pharmacy's representatives (table reps). Texts are stored trimmed, a
// blank optional text as NULL; nothing else is validated (the form does).
// An update of a representative that is no longer there is refused with
// PartyFailure::repGone.
class RepRepository {
public:
    RepRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Active ones first, each group by name.
    std::shared_ptr<db::WatchedQuery<QList<Rep>>> watchAll() const;
    // The active ones by name.
    std::shared_ptr<db::WatchedQuery<QList<Rep>>> watchActive() const;

    // Yields the new id. The acting profile must hold manageParties, as for
    // update.
    QCoro::Task<QString> create(QString actorId, std::optional<QString> company,
                                std::optional<QString> defaultSupplierId, bool active, QString name,
                                std::optional<QString> notes, QString pharmacyId,
                                std::optional<QString> phone) const;
    // Rewrites every editable column; `clearDefaultSupplier` stores NULL
    // whatever id is given.
    QCoro::Task<> update(QString actorId, QString repId, QString name,
                         std::optional<QString> company, std::optional<QString> phone,
                         std::optional<QString> defaultSupplierId, bool clearDefaultSupplier,
                         std::optional<QString> notes, bool active) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
