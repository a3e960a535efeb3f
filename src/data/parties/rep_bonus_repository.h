#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "domain/purchasing/purchase_plan.h"
#include "domain/session/posting_gate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velora {

class Clock;

// The representatives' bonus commitments: goods or cash promised on a
// delivery and what has been booked against them (rep_bonus_entries). The
// purchase posting records its promises and the free goods that settle open
// commitments through the two writers below, inside its own synchronised
// transaction, so a refusal rolls the whole purchase back. Refusals are
// SaleFailure::imbalance with an Arabic text.
class RepBonusRepository {
public:
    RepBonusRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // One commitment per promise (cash when it carries 1 dinar or more, else
    // goods), promised on the context's business date. A cash bonus handed
    // over with the delivery is booked at once as a cash_in entry, after a
    // drawer row when it goes into the drawer. Refuses nothing.
    static void writePromises(db::Connection& transaction, const PostingContext& context,
                              const QDateTime& at, const QList<PlannedBonusPromise>& promises,
                              const QString& purchaseInvoiceId,
                              const std::optional<QString>& supplierId);

    // One goods_in entry per settlement against its commitment, which must
    // exist, be open and have the pieces left; each is read inside the
    // transaction, so a second line against one commitment sees the first.
    static void writeSettlements(db::Connection& transaction, const PostingContext& context,
                                 const QString& purchaseInvoiceId, const QDateTime& at,
                                 const QList<PlannedBonusSettlement>& settlements);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
