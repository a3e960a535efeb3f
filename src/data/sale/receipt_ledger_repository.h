#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "domain/sale/receipt_row.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// The live queries of the receipts ledger over every posted document: the
// list of a range, the search, one document by id, the days with documents
// and the totals strip. Reads only.
//
// Every row carries, besides what the ledger shows, what its posted returns
// took back (money, the account part and pieces), so that "fully returned"
// is decided from pieces and the unpaid rest leaves out what returns took
// off the customer's account. The correlated sub-selects each go through an
// index (invoice_items by invoice, invoices by parent, invoices by supplier
// paper); the supplier paper's parts are counted only for documents that
// have a supplier and a supplier document number.
class ReceiptLedgerRepository {
public:
    static constexpr int kDefaultLimit = 200;

    explicit ReceiptLedgerRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Newest first (same instant: the higher number first); with both ends
    // of a range only its business dates.
    std::shared_ptr<db::WatchedQuery<std::vector<ReceiptRow>>> watchLedger(
        std::optional<QString> from, std::optional<QString> to, int limit = kDefaultLimit) const;
    // `text` trimmed: the document number, the supplier document number or
    // the party name contains it (LIKE, so Latin letters in any case). An
    // empty text is no search (the caller gives an empty list).
    std::shared_ptr<db::WatchedQuery<std::vector<ReceiptRow>>> watchSearch(
        QString text, int limit = kDefaultLimit) const;
    std::shared_ptr<db::WatchedQuery<std::optional<ReceiptRow>>> watchById(QString id) const;
    // `today` is a business date; the days reach 89 days back from it.
    std::shared_ptr<db::WatchedQuery<ReceiptDays>> watchDays(QString today) const;
    std::shared_ptr<db::WatchedQuery<ReceiptTotals>> watchTotals(QString businessDate) const;

    // The same statements on a connection the caller holds (tests, benches).
    static std::vector<ReceiptRow> ledger(db::Connection& c, const std::optional<QString>& from,
                                          const std::optional<QString>& to,
                                          int limit = kDefaultLimit);
    static std::vector<ReceiptRow> search(db::Connection& c, const QString& text,
                                          int limit = kDefaultLimit);
    static ReceiptTotals totals(db::Connection& c, const QString& businessDate);
    static ReceiptDays days(db::Connection& c, const QString& today);

    // The statements as run, for query-plan checks.
    static const std::string& ledgerSql(bool withRange);
    static const std::string& searchSql();
    static const std::string& byIdSql();
    static const std::string& totalsSql();
    static const std::string& daysSql();

    static ReceiptRow rowOf(const db::Row& row);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
