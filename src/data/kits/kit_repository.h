#pragma once

#include "core/database/connection_pool.h"
#include "domain/catalogue/kit.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velora {

// A kit write refused because the person may not manage kits; the message is
// shown as it stands.
class KitFailure : public std::runtime_error {
public:
    explicit KitFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    // "حسابك لا يملك صلاحية «إدارة المجموعات»."
    static KitFailure notAllowed();

private:
    QString m_message;
};
class Clock;

// Kits and their lines in the local tables kits and kit_items. Both are
// synchronised: every write runs in one synchronised transaction, which first
// asks whether the acting person holds manageKits (KitFailure::notAllowed
// without it, nothing written).
class KitRepository {
public:
    KitRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // All kits, active and paused, oldest first, each with its lines in order.
    std::shared_ptr<db::WatchedQuery<QList<Kit>>> watchKits() const;

    // Writes the kit and reconciles its lines (merged first: see
    // mergeKitLines) and yields its id. Only what changed is written: a kept
    // line keeps its row, an unchanged line is not touched. The name and note
    // are stored as given.
    QCoro::Task<QString> save(std::optional<QString> kitId, QString name,
                              std::optional<QString> note, bool isActive, QList<KitLineInput> lines,
                              QString pharmacyId, QString actorId) const;

    // The kit's lines, then the kit.
    QCoro::Task<> remove(QString kitId, QString actorId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
