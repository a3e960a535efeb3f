#pragma once

#include "core/database/connection_pool.h"
#include "domain/parties/party_enums.h"
#include "domain/parties/party_summaries.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// Customers and suppliers with their balances and history, over the party
// ledger (party_ledger: signed, append-only rows per party in the order
// occurred_at, id; positive raises what the party owes or is owed). Each list
// is one statement; the saves are one synchronised transaction each.
//
// The saves store what they are given (trimming and required fields are the
// forms' work). They refuse an update of a party that is no longer there
// (PartyFailure::partyGone), and a new supplier's opening balance that cannot
// be dated: no business date yet is PartyFailure::businessDateNotLoaded
// before any write, a sealed one SaleFailure::dayClosed.
class PartyRepository {
public:
    PartyRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Active customers by name, with debt, owing-since (first in, first out,
    // voided voucher pairs left out), sales figures and the overdue threshold.
    std::shared_ptr<db::WatchedQuery<QList<CustomerSummary>>> watchCustomers() const;
    // The statement behind watchCustomers, for its benchmark and its plan.
    static const char* const kCustomersSql;
    // Active suppliers by name, with balance and posted purchase count.
    std::shared_ptr<db::WatchedQuery<QList<SupplierSummary>>> watchSuppliers() const;

    // Up to 50 posted invoices of the party, newest first.
    QCoro::Task<QList<PartyInvoice>> invoices(PartyKind kind, QString partyId) const;
    // Every ledger row of the party in ledger order, with running balances.
    QCoro::Task<QList<StatementEntry>> statement(PartyKind kind, QString partyId) const;

    // Inserts a new customer (no id) or updates one; yields the id. The acting
    // profile must hold manageParties.
    QCoro::Task<QString> saveCustomer(QString actorId, std::optional<QString> address,
                                      std::optional<std::int64_t> creditLimitIqd,
                                      std::optional<QString> id, CustomerKind kind, QString name,
                                      QString pharmacyId, std::optional<QString> phone) const;
    // Inserts a new supplier (no id), with its opening balance as a ledger row
    // when above 0, or updates one (the opening balance is never touched
    // again); yields the id. The acting profile must hold manageParties and is
    // the opening row's creator.
    QCoro::Task<QString> saveSupplier(QString actorId, std::optional<QString> address,
                                      std::optional<QString> businessDate,
                                      std::optional<QString> city,
                                      std::optional<QString> contactPerson,
                                      std::optional<QString> id, QString name,
                                      std::int64_t openingBalanceIqd, std::int64_t paymentTermsDays,
                                      QString pharmacyId, std::optional<QString> phone,
                                      SupplierRating rating) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
