/*
 * Writes and reads vouchers as pairs of ledger rows: a cash entry whose id is the voucher's id,
 * and a party entry pointing back at it. Each write builds a body that runs on the connection it
 * is given and hands it to the guarded write together with the right it needs. Edits and voids
 * first load the voucher through the same SQL that feeds the lists, so they judge it by what a
 * list would show. Lists, search and single lookup differ only in how they pick ids; one shared
 * tail adds names, balance, corrections and void. Nothing here updates or deletes a row: changes
 * are new ledger rows or edit log rows, and the listing works out the current state from them.
 */
#include "data/parties/voucher_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "core/utils/ready_task.h"
#include "data/documents/document_edit_fields.h"
#include "data/documents/document_edit_log.h"
#include "data/documents/document_void.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"
#include "domain/parties/party_failure.h"
#include "domain/parties/party_summaries.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QTimeZone>

#include <string>
#include <vector>

namespace velora {

namespace {

const Logger& vouchersLog() {
    static const Logger logger(QStringLiteral("vouchers"));
    return logger;
}

// The vouchers to list, newest first: cash entries of the two voucher types
// that are not themselves reversals. Each form selects ids into "picked".
constexpr const char* kVoucherPickedListSql =
    "picked AS (SELECT v.id FROM cash_ledger v"
    " WHERE v.entry_type IN ('customer_payment_in', 'supplier_payment_out')"
    " AND v.reverses_entry_id IS NULL AND (?1 IS NULL OR v.entry_type = ?1)"
    " ORDER BY v.occurred_at DESC, v.id DESC LIMIT ?2)";
// The search matches the number or the party's name; the pattern comes
// escaped (see voucherSearchPattern).
constexpr const char* kVoucherPickedSearchSql =
    "picked AS (SELECT v.id FROM cash_ledger v"
    " LEFT JOIN customers c ON v.party_kind = 'customer' AND c.id = v.party_id"
    " LEFT JOIN suppliers s ON v.party_kind = 'supplier' AND s.id = v.party_id"
    " WHERE v.entry_type IN ('customer_payment_in', 'supplier_payment_out')"
    " AND v.reverses_entry_id IS NULL AND (?1 IS NULL OR v.entry_type = ?1)"
    " AND (v.memo LIKE ?2 ESCAPE '\\' OR"
    " (CASE v.party_kind WHEN 'customer' THEN c.name WHEN 'supplier' THEN s.name END)"
    " LIKE ?2 ESCAPE '\\')"
    " ORDER BY v.occurred_at DESC, v.id DESC LIMIT ?3)";
// The id of a reversal, or of a cash entry of another type, finds nothing here, so edit and
// voidVoucher treat it as gone.
constexpr const char* kVoucherPickedOneSql =
    "picked AS (SELECT v.id FROM cash_ledger v WHERE v.id = ?1"
    " AND v.entry_type IN ('customer_payment_in', 'supplier_payment_out')"
    " AND v.reverses_entry_id IS NULL)";

// What every listing joins to the picked vouchers: the party entry, the
// names, the reversal, the latest correction of each field and the balance
// after. The party entry is found through the party's index.
constexpr const char* kVoucherListingTailSql =
    ", rev AS (SELECT reverses_entry_id AS id FROM cash_ledger"
    "  WHERE reverses_entry_id IN (SELECT id FROM picked) GROUP BY reverses_entry_id)"
    ", edits AS MATERIALIZED (SELECT doc_id, field, new_value, occurred_at, edited_by,"
    "  ROW_NUMBER() OVER (PARTITION BY doc_id, field ORDER BY occurred_at DESC, id DESC) AS rn"
    "  FROM document_edits WHERE doc_id IN (SELECT id FROM picked)"
    "  AND field IN ('note', 'ext_no', 'void')) "
    "SELECT v.id, v.memo, v.entry_type, v.party_id, v.amount_iqd, v.occurred_at,"
    " v.business_date,"
    " (CASE v.party_kind WHEN 'customer' THEN c.name WHEN 'supplier' THEN s.name END)"
    "   AS party_name,"
    " u.full_name AS user_name, pe.memo AS party_memo,"
    " (CASE WHEN pe.id IS NULL THEN 0 ELSE (SELECT COALESCE(SUM(b.amount_iqd), 0)"
    "   FROM party_ledger b WHERE b.party_kind = pe.party_kind AND b.party_id = pe.party_id"
    "   AND (b.occurred_at < pe.occurred_at"
    "   OR (b.occurred_at = pe.occurred_at AND b.id <= pe.id))) END) AS balance_after_iqd,"
    " rev.id IS NOT NULL AS voided,"
    " ve.occurred_at AS void_at, ve.new_value AS void_why, vu.full_name AS void_by,"
    " ne.doc_id IS NOT NULL AS note_edited, ne.new_value AS note_value,"
    " xe.new_value AS ext_no "
    "FROM picked JOIN cash_ledger v ON v.id = picked.id"
    " LEFT JOIN party_ledger pe ON pe.party_kind = v.party_kind AND pe.party_id = v.party_id"
    "   AND pe.cash_entry_id = v.id"
    " LEFT JOIN customers c ON v.party_kind = 'customer' AND c.id = v.party_id"
    " LEFT JOIN suppliers s ON v.party_kind = 'supplier' AND s.id = v.party_id"
    " LEFT JOIN profiles u ON u.id = v.created_by"
    " LEFT JOIN rev ON rev.id = v.id"
    " LEFT JOIN edits ve ON ve.doc_id = v.id AND ve.field = 'void' AND ve.rn = 1"
    " LEFT JOIN profiles vu ON vu.id = ve.edited_by"
    " LEFT JOIN edits ne ON ne.doc_id = v.id AND ne.field = 'note' AND ne.rn = 1"
    " LEFT JOIN edits xe ON xe.doc_id = v.id AND xe.field = 'ext_no' AND xe.rn = 1 "
    "ORDER BY v.occurred_at DESC, v.id DESC";

// The tail opens with a comma and continues the WITH list, so it must follow a "picked" clause
// directly. The text is built once and returned by reference to the static.
const std::string& voucherListSql() {
    static const std::string sql =
        std::string("WITH ") + kVoucherPickedListSql + kVoucherListingTailSql;
    return sql;
}
const std::string& voucherSearchSql() {
    static const std::string sql =
        std::string("WITH ") + kVoucherPickedSearchSql + kVoucherListingTailSql;
    return sql;
}
const std::string& voucherOneSql() {
    static const std::string sql =
        std::string("WITH ") + kVoucherPickedOneSql + kVoucherListingTailSql;
    return sql;
}

// Payments are stored negative, hence the minus on money_out. A reversal keeps the entry type of
// its voucher with the opposite sign: a payment of 5000 is -5000, its void +5000, and money_out is
// back at 0. COALESCE turns the NULL sum of no matching rows into 0.
constexpr const char* kVoucherTotalsSql =
    "SELECT COALESCE(SUM(CASE WHEN entry_type = 'customer_payment_in' THEN amount_iqd END), 0)"
    " AS money_in,"
    " -COALESCE(SUM(CASE WHEN entry_type = 'supplier_payment_out' THEN amount_iqd END), 0)"
    " AS money_out "
    "FROM cash_ledger WHERE entry_type IN ('customer_payment_in', 'supplier_payment_out')";

// The last placeholder is reverses_entry_id: NULL for a posting, the voided voucher's id for a
// reversal. The values are bound by position, so the two callers must keep to this column order.
constexpr const char* kVoucherCashInsertSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, party_kind, party_id, reverses_doc_id, occurred_at, business_date, "
    "created_at, created_by, memo, expense_category_id, reverses_entry_id) "
    "VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?, NULL, ?, ?, ?, ?, ?, NULL, ?)";
// cash_entry_id is the link the listing joins on. Each cash entry gets one party entry, and a
// second one would list the voucher twice.
constexpr const char* kVoucherPartyInsertSql =
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, cash_entry_id, shift_id, occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, ?, NULL, NULL, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kVoucherPartyBalanceSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_kind = ? AND party_id = ?";

// Missing and unreadable text both give none, and the caller picks the fallback.
std::optional<QDateTime> voucherLocalTime(const std::optional<QString>& text) {
    const auto at = text ? parseInstant(*text) : std::nullopt;
    if (!at)
        return std::nullopt;
    return at->toLocalTime();
}

Voucher listedVoucherOf(const db::Row& row) {
    Voucher v;
    v.id = row.get<QString>("id");
    v.docNo = row.get<std::optional<QString>>("memo").value_or(QString());
    v.direction = voucher_direction::fromEntryType(row.get<std::optional<QString>>("entry_type"));
    v.partyId = row.get<std::optional<QString>>("party_id").value_or(QString());
    v.partyName = row.get<std::optional<QString>>("party_name").value_or(QString());
    // The sign only says which way the drawer moved, and the direction already tells that: -5000
    // on a payment is listed as 5000.
    const std::int64_t amount = row.get<std::optional<std::int64_t>>("amount_iqd").value_or(0);
    v.amountIqd = amount < 0 ? -amount : amount;
    // An unreadable time must not lose the row, so it is listed at the epoch.
    v.occurredAt = voucherLocalTime(row.get<std::optional<QString>>("occurred_at"))
                       .value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()).toLocalTime());
    v.businessDate = row.get<std::optional<QString>>("business_date").value_or(QString());
    // The sum runs over the party's entries in time order, ties broken by id, up to this voucher's
    // own. With 20000 before it and a voucher of 5000 it is 15000, and later entries do not alter
    // it. Without a party entry it is 0.
    v.balanceAfterIqd = row.get<std::optional<std::int64_t>>("balance_after_iqd").value_or(0);
    v.userName = row.get<std::optional<QString>>("user_name");
    // The flag tells "corrected to nothing" from "never corrected". Testing note_value for NULL
    // instead would bring the original memo back after a note was cleared.
    v.note = row.get<bool>("note_edited") ? row.get<std::optional<QString>>("note_value")
                                          : row.get<std::optional<QString>>("party_memo");
    v.extNo = row.get<std::optional<QString>>("ext_no");
    // The reversing cash entry decides whether a voucher is void; the log row only adds the
    // details.
    if (row.get<bool>("voided"))
        v.voided = document_void::read(row);
    return v;
}

QList<Voucher> voucherListOf(std::vector<Voucher> rows) {
    return QList<Voucher>(std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
}

VoucherTotals voucherTotalsOf(const db::Row& row) {
    return VoucherTotals{row.get<std::int64_t>("money_in"), row.get<std::int64_t>("money_out")};
}

// A NULL argument makes "?1 IS NULL" true in the SQL, which switches the direction filter off.
db::SqlValue voucherDirectionArg(const std::optional<VoucherDirection>& direction) {
    if (!direction)
        return db::SqlValue(nullptr);
    return db::SqlValue(voucher_direction::entryType(*direction));
}

// The text as a LIKE pattern that matches it anywhere, its own "%", "_" and
// "\" taken literally.
QString voucherSearchPattern(const QString& text) {
    // The two extra characters are the outer "%" signs; escapes may still make the text grow. For
    // example 5%_a becomes %5\%\_a%.
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

// Takes the caller's connection, so a write body sees the voucher as it stands within its own
// write.
std::optional<Voucher> loadListedVoucher(db::Connection& c, const QString& id) {
    return c.queryOne(voucherOneSql(), {id}, &listedVoucherOf);
}

// Blank input becomes none, the same form in which an absent note or number is read back, so edit
// can compare the two directly.
std::optional<QString> voucherTrimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

}  // namespace

QCoro::Task<PostedVoucher> VoucherRepository::postPayment(std::int64_t amountIqd,
                                                          PostingContext context, QString note,
                                                          QString partyId, PartyKind partyKind,
                                                          QString voucherId) const {
    // Taken once, so the cash entry and the party entry carry the same instant.
    const QString now = canonicalInstantText(m_clock->now());
    const VoucherDirection direction = voucher_direction::forParty(partyKind);
    // Copying the pointer to a local keeps `this` out of the lambda below, which is handed on to
    // the guarded write. The clock itself must still outlive that write.
    const Clock* clock = m_clock;
    auto body = [=](db::Connection& c) -> PostedVoucher {
        // The signs below are derived from a positive amount; a negative one would turn a receipt
        // into money out.
        if (amountIqd < 1)
            throw SaleFailure::imbalance(QStringLiteral("مبلغ الوصل يجب أن يكون أكبر من صفر"));
        const char* partySql = partyKind == PartyKind::supplier
                                   ? "SELECT 1 FROM suppliers WHERE id = ?"
                                   : "SELECT 1 FROM customers WHERE id = ?";
        // The party is checked before a number is drawn, so a refused posting does not reach the
        // numbering. The party failure's message travels in a SaleFailure, the type postings
        // refuse with.
        if (!c.queryOne<bool>(partySql, {partyId}))
            throw SaleFailure::imbalance(PartyFailure::partyGone().message());
        // Receipts and payments are numbered in separate series, under the terminal's code.
        const QString number =
            db::DocNumbering(context.terminalCode, *clock)
                .next(c, direction == VoucherDirection::payment ? db::DocSeries::paymentVoucher
                                                                : db::DocSeries::receiptVoucher);
        const QString kindText = party_kind::wire(partyKind);
        // Only the cash side depends on the direction. A receipt of 5000 is +5000 in cash and a
        // payment of 5000 is -5000, while the party entry is -5000 in both cases: either way the
        // party's balance falls by what was settled.
        const std::int64_t cashAmount =
            direction == VoucherDirection::payment ? -amountIqd : amountIqd;
        c.exec(kVoucherCashInsertSql,
               {voucherId, context.pharmacyId, context.shiftId, context.terminalId,
                voucher_direction::entryType(direction), cashAmount, kindText, partyId, now,
                context.businessDate, now, context.actorId, number, db::SqlValue(nullptr)});
        // The cash entry's memo is taken by the number, so the note is kept in the party entry's
        // memo.
        c.exec(kVoucherPartyInsertSql, {newId(), context.pharmacyId, kindText, partyId, -amountIqd,
                                        voucherId, context.shiftId, now, context.businessDate, now,
                                        context.actorId, voucherTrimmedOrNone(note)});
        // Read after the insert, so the logged balance includes this voucher. It is used for the
        // log line alone.
        const std::int64_t balance =
            c.queryOne<std::int64_t>(kVoucherPartyBalanceSql, {kindText, partyId}).value_or(0);
        vouchersLog().info(QStringLiteral("Voucher ") + number + QStringLiteral(": ") +
                           voucher_direction::label(direction) + QLatin1Char(' ') +
                           QString::number(amountIqd) + QStringLiteral(" for ") + partyId +
                           QStringLiteral(", balance now ") + QString::number(balance));
        return PostedVoucher{voucherId};
    };
    // Makes a repeated submit of the same form harmless to the books: the id is the cash entry's
    // key, so finding it means the voucher was posted before. None means the id is new and the
    // posting can go ahead.
    auto replay = [voucherId](db::Connection& c) -> std::optional<PostedVoucher> {
        if (!c.queryOne<bool>("SELECT 1 FROM cash_ledger WHERE id = ?", {voucherId}))
            return std::nullopt;
        vouchersLog().info(QStringLiteral("Voucher ") + voucherId +
                           QStringLiteral(" is already posted; no-op"));
        return PostedVoucher{voucherId};
    };
    // Money out of the drawer is the parties manager's; taking a customer's
    // money in is the till's.
    const Permission right =
        direction == VoucherDirection::payment ? Permission::manageParties : Permission::sell;
    return gate::guardedWrite(*m_database,
                              gate::WriteGuard::posting(context, right, gate::saleRefusals()),
                              std::move(replay), std::move(body));
}

QCoro::Task<int> VoucherRepository::edit(PostingContext context, QString externalNo, QString note,
                                         QString voucherId) const {
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) -> int {
        // Loaded inside the body, so the new texts are compared with the latest corrections and
        // not with what the form showed when it was opened.
        const std::optional<Voucher> voucher = loadListedVoucher(c, voucherId);
        if (!voucher)
            throw VoucherFailure::gone();
        if (voucher->voided)
            throw VoucherFailure::voidedNoEdit();
        int written = 0;
        // On a receipt the external number is ignored without an error, and only the note can
        // count towards the result.
        if (voucher->direction == VoucherDirection::payment) {
            const std::optional<QString> ext = voucherTrimmedOrNone(externalNo);
            // Both sides are trimmed or none, so " A-12 " against a stored "A-12" writes nothing.
            // Clearing the field differs from "A-12" and logs none as the new value.
            if (ext != voucher->extNo) {
                logDocumentEdit(c, now, context, voucherId, voucher->docNo, document_fields::extNo,
                                voucher->extNo, ext);
                ++written;
            }
        }
        const std::optional<QString> newNote = voucherTrimmedOrNone(note);
        // The old value is the note as listed: the latest correction, or the party entry's memo
        // when there is none. Saving an unchanged form therefore returns 0 and leaves the log
        // alone.
        if (newNote != voucher->note) {
            logDocumentEdit(c, now, context, voucherId, voucher->docNo, document_fields::note,
                            voucher->note, newNote);
            ++written;
        }
        return written;
    };
    // An edit adds no ledger rows, so it is guarded by the actor's right alone, without the
    // posting guard that postPayment and voidVoucher use.
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::right(context.actorId, Permission::manageParties, gate::saleRefusals()),
        std::move(body));
}

QCoro::Task<> VoucherRepository::voidVoucher(PostingContext context, QString voucherId,
                                             QString reason) const {
    // Trimmed before it is measured, so "ab " counts as 2 and is refused. The refusal comes back
    // as a failed task before any write is started.
    const QString why = reason.trimmed();
    if (why.size() < 3)
        return failedTask<>(VoucherFailure::needsReason());
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) {
        const std::optional<Voucher> voucher = loadListedVoucher(c, voucherId);
        if (!voucher)
            throw VoucherFailure::gone();
        // A second void would add another reversing pair and move cash and balance twice.
        if (voucher->voided)
            throw VoucherFailure::alreadyVoided();
        // Voucher holds the amount without its sign, so the stored row is read again for the exact
        // figure to negate.
        struct Entry {
            QString entryType;
            std::int64_t amountIqd;
            std::optional<QString> partyKind;
        };
        // Used below without an empty check, because loadListedVoucher has just found this same
        // row on this connection.
        const auto entry = c.queryOne(
            "SELECT entry_type, amount_iqd, party_kind FROM cash_ledger WHERE id = ?", {voucherId},
            [](const db::Row& row) {
                return Entry{row.get<QString>("entry_type"), row.get<std::int64_t>("amount_iqd"),
                             row.get<std::optional<QString>>("party_kind")};
            });
        // A cash entry stored without a party kind falls back to the kind that belongs to the
        // voucher's direction.
        const QString kindText = entry->partyKind.value_or(
            party_kind::wire(voucher_direction::partyKind(voucher->direction)));
        const QString reversalId = newId();
        // The reversal repeats the entry type, so the totals cancel out, and carries the same
        // number. Its last value, the voucher's id, both marks the original as voided and keeps
        // the reversal itself out of the lists.
        c.exec(kVoucherCashInsertSql,
               {reversalId, context.pharmacyId, context.shiftId, context.terminalId,
                entry->entryType, -entry->amountIqd, kindText, voucher->partyId, now,
                context.businessDate, now, context.actorId, voucher->docNo, voucherId});
        // Posting wrote minus the amount in either direction, so plus the amount restores the
        // balance in either direction. The row is linked to the reversal's cash entry; linked to
        // the original it would match the listing's join a second time.
        c.exec(kVoucherPartyInsertSql,
               {newId(), context.pharmacyId, kindText, voucher->partyId, voucher->amountIqd,
                reversalId, context.shiftId, now, context.businessDate, now, context.actorId,
                party_ledger::voidMemo(voucher->docNo)});
        // The ledger rows say nothing of why, so the reason is kept in the edit log alone, next to
        // the actor and the time.
        logDocumentEdit(c, now, context, voucherId, voucher->docNo, document_fields::voidStamp,
                        document_fields::activeValue(), DocumentVoid::logValue(why));
        vouchersLog().info(QStringLiteral("Voucher ") + voucher->docNo +
                           QStringLiteral(" voided: ") + QString::number(voucher->amountIqd) +
                           QStringLiteral(" back on ") + voucher->partyId);
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::voidVoucher, gate::saleRefusals()),
        std::move(body));
}

std::shared_ptr<db::WatchedQuery<QList<Voucher>>> VoucherRepository::watchVouchers(
    std::optional<VoucherDirection> direction, int limit) const {
    // The values follow the SQL's numbering: ?1 is the direction and ?2 the limit.
    return m_database->watchAll<Voucher>(voucherListSql(),
                                         {voucherDirectionArg(direction), std::int64_t{limit}},
                                         &listedVoucherOf, &voucherListOf);
}

// The text is used as given. An empty one becomes "%%", which matches every voucher that has a
// number, so voucherSearchProvider trims the text and answers empty input itself.
std::shared_ptr<db::WatchedQuery<QList<Voucher>>> VoucherRepository::searchVouchers(
    const QString& text, std::optional<VoucherDirection> direction, int limit) const {
    return m_database->watchAll<Voucher>(
        voucherSearchSql(),
        {voucherDirectionArg(direction), voucherSearchPattern(text), std::int64_t{limit}},
        &listedVoucherOf, &voucherListOf);
}

// A sum without grouping yields one row even over an empty table, so the zero totals here are only
// a fallback for no row at all.
std::shared_ptr<db::WatchedQuery<VoucherTotals>> VoucherRepository::watchTotals() const {
    return m_database->watchOne<VoucherTotals>(
        kVoucherTotalsSql, {}, &voucherTotalsOf,
        [](std::optional<VoucherTotals> totals) { return totals.value_or(VoucherTotals{}); });
}

}  // namespace velora
