#pragma once

#include "core/database/connection_pool.h"
#include "domain/catalogue/generic_aliases.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace velora {

class Clock;

// An alias that cannot be added; the message is shown as it stands.
class GenericAliasFailure : public std::runtime_error {
public:
    explicit GenericAliasFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Search aliases of generic names. Generic names are matched by
// GenericAliases::keyOf and aliases by aliasKey, in SQL through the
// application's own folds, so that every spelling C++ folds together finds
// the same rows.
class GenericAliasRepository {
public:
    GenericAliasRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The generic names of active products with their aliases.
    std::shared_ptr<db::WatchedQuery<QList<GenericAliases>>> watchGenerics() const;
    // True when added; false when the generic name has an alias of that key.
    QCoro::Task<bool> addAlias(QString actorId, QString alias, QString genericName,
                               QString pharmacyId) const;
    // Removes every alias of the generic name with the alias's key.
    QCoro::Task<> removeAlias(QString actorId, QString alias, QString genericName) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
