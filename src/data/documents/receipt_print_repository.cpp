/*
 * Reads a posted invoice or a cash voucher and fills the record its printed form is made from.
 * Each public call wraps its work in a function that the pool's read runs with a connection. An
 * invoice takes three queries, for head, items and tenders; a voucher takes two, for its row and
 * the party's balance. When the first finds no row the result is none and the others are skipped.
 * Row mappers turn columns into fields and give most NULLs a default.
 */
#include "data/documents/receipt_print_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/printing/argument_error.h"
#include "domain/common/bidi_text.h"
#include "domain/sale/batch_number.h"

namespace velora {

namespace {

// The LEFT JOINs keep the invoice even when a customer, profile, terminal or pharmacy row is
// absent; inner joins would then return no receipt at all. The party name prefers the snapshot
// stored with the invoice, so a later rename does not alter it, then the customer, then the
// supplier.
const char* const kInvoiceSql =
    "SELECT i.doc_no, i.doc_type, i.occurred_at, i.subtotal_iqd, i.discount_iqd, "
    "i.rounding_iqd, i.total_iqd, i.paid_iqd, i.note, "
    "COALESCE(i.customer_name_snapshot, c.name, s.name) AS party_name, "
    "COALESCE(p.full_name, '') AS cashier_name, COALESCE(t.code, '') AS terminal_code, "
    "parent.doc_no AS parent_doc_no, i.parent_invoice_id, "
    "ph.name AS ph_name, ph.address, ph.phone, ph.license_no "
    "FROM invoices i "
    "LEFT JOIN customers c ON c.id = i.customer_id "
    "LEFT JOIN suppliers s ON s.id = i.supplier_id "
    "LEFT JOIN profiles p ON p.id = i.created_by "
    "LEFT JOIN terminals t ON t.id = i.terminal_id "
    "LEFT JOIN invoices parent ON parent.id = i.parent_invoice_id "
    "LEFT JOIN pharmacies ph ON ph.id = i.pharmacy_id "
    "WHERE i.id = ? AND i.status = 'posted'";

// The order matters beyond printing: mergeSlices compares neighbours only, so line_no decides
// which items can be joined. Name, batch, expiry and unit name come from the item's own snapshots,
// not from the product as it is now.
const char* const kItemsSql =
    "SELECT product_id, product_name_snapshot, qty_base_units, unit_price_iqd, discount_iqd, "
    "line_total_iqd, batch_number_snapshot, expiry_date_snapshot, unit_factor, "
    "unit_name_snapshot FROM invoice_items WHERE invoice_id = ? ORDER BY line_no";

const char* const kTendersSql =
    "SELECT kind, amount_iqd FROM invoice_tenders WHERE invoice_id = ? ORDER BY created_at";

// A party_id does not tell which table it belongs to, so each join also tests party_kind and the
// CASE picks the matching name. The id of a cash entry of another type finds no row.
const char* const kVoucherSql =
    "SELECT cl.id, cl.entry_type, cl.amount_iqd, cl.memo, cl.occurred_at, "
    "COALESCE(CASE cl.party_kind WHEN 'customer' THEN c.name WHEN 'supplier' THEN s.name END, "
    "'') AS party_name, "
    "COALESCE(p.full_name, '') AS cashier_name, COALESCE(t.code, '') AS terminal_code, "
    "ph.name AS ph_name, ph.address, ph.phone, ph.license_no "
    "FROM cash_ledger cl "
    "LEFT JOIN customers c ON cl.party_kind = 'customer' AND c.id = cl.party_id "
    "LEFT JOIN suppliers s ON cl.party_kind = 'supplier' AND s.id = cl.party_id "
    "LEFT JOIN profiles p ON p.id = cl.created_by "
    "LEFT JOIN terminals t ON t.id = cl.terminal_id "
    "LEFT JOIN pharmacies ph ON ph.id = cl.pharmacy_id "
    "WHERE cl.id = ? AND cl.entry_type IN ('customer_payment_in', 'supplier_payment_out')";

// The party's balance at the voucher: its ledger rows up to and including
// the one written with the voucher (same instant: by id).
const char* const kPrintRepositoryBalanceSql =
    "WITH ref AS (SELECT id, party_kind, party_id, occurred_at FROM party_ledger "
    "WHERE cash_entry_id = ? ORDER BY occurred_at, id LIMIT 1) "
    "SELECT COALESCE(SUM(pl.amount_iqd), 0) FROM ref JOIN party_ledger pl "
    "ON pl.party_kind = ref.party_kind AND pl.party_id = ref.party_id "
    "AND (pl.occurred_at < ref.occurred_at "
    "OR (pl.occurred_at = ref.occurred_at AND pl.id <= ref.id))";

// Drops the sign, so -7500 becomes 7500. The lowest 64-bit value has no positive counterpart and
// must not be passed.
std::int64_t magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}

QString tenderLabel(const std::optional<QString>& kind) {
    if (!kind) {
        return {};
    }
    static const std::pair<const char*, const char*> labels[] = {{"cash", "نقداً"},
                                                                 {"card", "بطاقة"},
                                                                 {"transfer", "حوالة"},
                                                                 {"credit", "آجل"},
                                                                 {"voucher", "قسيمة"},
                                                                 {"credit_note", "إشعار دائن"},
                                                                 {"on_account", "على الحساب"}};
    for (const auto& [k, label] : labels) {
        if (*kind == QLatin1String(k)) {
            return QString::fromUtf8(label);
        }
    }
    // A kind that is not in the table is shown as stored, so its tender still prints with a label.
    return *kind;
}

// One stored item as a receipt line, with its product.
struct Slice {
    ReceiptLine line;
    std::optional<QString> productId;
};

// Adds a slice to the line before it when product, unit factor, unit name and unit price all
// agree, else starts a new line. Items A, A, B give two lines but A, B, A give three, since only
// the last line is looked at. Returns are not merged, so each item keeps its own batch and expiry.
QList<ReceiptLine> mergeSlices(const std::vector<Slice>& slices, bool isReturn) {
    QList<ReceiptLine> lines;
    std::optional<QString> previousProduct;
    for (const Slice& s : slices) {
        const ReceiptLine& in = s.line;
        // Fetched again on each pass, because append may move the list's elements.
        ReceiptLine* last = lines.isEmpty() ? nullptr : &lines.last();
        // Product and unit factor must both be present: two items that lack either stay apart even
        // when the rest is equal.
        const bool merge = !isReturn && last && s.productId && s.productId == previousProduct &&
                           in.unitFactor && in.unitFactor == last->unitFactor &&
                           in.unitName == last->unitName && in.unitPriceIqd == last->unitPriceIqd;
        // Must come after the comparison above, or each item would be compared with itself. The
        // product is remembered here because a ReceiptLine does not hold it.
        previousProduct = s.productId;
        if (!merge) {
            lines.append(in);
            continue;
        }
        // The unit price is the same and stays, while the amounts add up: 10 pieces for 6,000 and
        // 20 for 12,000 become 30 for 18,000. The expiry date remains that of the first item.
        last->quantity += in.quantity;
        last->lineTotalIqd += in.lineTotalIqd;
        last->discountIqd += in.discountIqd;
        QStringList batches;
        if (last->batchNumber) {
            batches.append(displayBatchNumber(*last->batchNumber));
        }
        if (in.batchNumber) {
            const QString shown = displayBatchNumber(*in.batchNumber);
            // A number equal to what the line already shows is not repeated.
            if (batches.isEmpty() || shown != batches.first()) {
                batches.append(shown);
            }
        }
        // Stays none when neither side has a batch, because ReceiptDoc prints a batch row for any
        // value that is present, even an empty one.
        last->batchNumber =
            batches.isEmpty() ? std::nullopt : std::optional<QString>(joinIsolated(batches));
    }
    return lines;
}

std::optional<QDate> printRepositoryDateOf(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QDate d = QDate::fromString(*text, Qt::ISODate);
    // Text that is not a date counts as no date, so a damaged expiry does not stop the receipt.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The receipt's head row, without its lines and tenders.
ReceiptData receiptHeadOf(const db::Row& head) {
    ReceiptData d;
    d.docNo = head.get<std::optional<QString>>("doc_no").value_or(QString());
    d.docType = head.get<std::optional<QString>>("doc_type").value_or(QStringLiteral("sale"));
    const QString occurred = head.get<std::optional<QString>>("occurred_at").value_or(QString());
    const auto at = parseInstant(occurred);
    // An unreadable time stops the load with an exception, whereas a voucher falls back to the
    // clock.
    if (!at) {
        throw ArgumentError(QStringLiteral("occurred_at"),
                            QStringLiteral("not an ISO-8601 instant: ") + occurred);
    }
    d.occurredAt = *at;
    const auto amount = [&head](const char* name) {
        return head.get<std::optional<std::int64_t>>(name).value_or(0);
    };
    d.subtotalIqd = amount("subtotal_iqd");
    d.discountIqd = amount("discount_iqd");
    d.roundingIqd = amount("rounding_iqd");
    // Total and paid lose their sign, so a return stored with negative amounts prints positive
    // ones, and the receipt's remaining amount compares like with like. Rounding keeps its sign
    // because the receipt prints it.
    d.totalIqd = magnitude(amount("total_iqd"));
    d.paidIqd = magnitude(amount("paid_iqd"));
    d.note = head.get<std::optional<QString>>("note");
    d.partyName = head.get<std::optional<QString>>("party_name");
    d.cashierName = head.get<std::optional<QString>>("cashier_name").value_or(QString());
    d.terminalCode = head.get<std::optional<QString>>("terminal_code").value_or(QString());
    if (!head.isNull("parent_invoice_id")) {
        d.parentDocNo = head.get<std::optional<QString>>("parent_doc_no");
    }
    d.pharmacyName = head.get<std::optional<QString>>("ph_name").value_or(QString());
    d.pharmacyAddress = head.get<std::optional<QString>>("address");
    d.pharmacyPhone = head.get<std::optional<QString>>("phone");
    d.licenseNo = head.get<std::optional<QString>>("license_no");
    return d;
}

Slice receiptSliceOf(const db::Row& row) {
    Slice s;
    s.productId = row.get<std::optional<QString>>("product_id");
    s.line.productName =
        row.get<std::optional<QString>>("product_name_snapshot").value_or(QString());
    // This keeps the rule that a line's quantity is not negative. The line total is treated the
    // same way, while price and discount are taken as stored.
    s.line.quantity = magnitude(row.get<std::optional<std::int64_t>>("qty_base_units").value_or(0));
    s.line.unitPriceIqd = row.get<std::optional<std::int64_t>>("unit_price_iqd").value_or(0);
    s.line.discountIqd = row.get<std::optional<std::int64_t>>("discount_iqd").value_or(0);
    s.line.lineTotalIqd =
        magnitude(row.get<std::optional<std::int64_t>>("line_total_iqd").value_or(0));
    s.line.batchNumber = row.get<std::optional<QString>>("batch_number_snapshot");
    s.line.expiryDate =
        printRepositoryDateOf(row.get<std::optional<QString>>("expiry_date_snapshot"));
    s.line.unitFactor = row.get<std::optional<std::int64_t>>("unit_factor");
    s.line.unitName = row.get<std::optional<QString>>("unit_name_snapshot");
    return s;
}

ReceiptTender receiptTenderOf(const db::Row& row) {
    return ReceiptTender{tenderLabel(row.get<std::optional<QString>>("kind")),
                         magnitude(row.get<std::optional<std::int64_t>>("amount_iqd").value_or(0))};
}

std::optional<ReceiptData> readReceipt(db::Connection& c, const QString& id, bool isReprint) {
    std::optional<ReceiptData> head = c.queryOne(kInvoiceSql, {id}, &receiptHeadOf);
    if (!head) {
        return std::nullopt;
    }
    // Refers to the value inside head, so filling d fills what is returned.
    ReceiptData& d = *head;
    d.isReprint = isReprint;
    const std::vector<Slice> slices = c.queryAll(kItemsSql, {id}, &receiptSliceOf);
    // Needs the head to be read first, since isReturn looks at its docType and decides whether
    // items may be merged.
    d.lines = mergeSlices(slices, d.isReturn());
    for (ReceiptTender& tender : c.queryAll(kTendersSql, {id}, &receiptTenderOf)) {
        d.tenders.append(std::move(tender));
    }
    return head;
}

// The voucher's row; its time is none when the stored one does not read.
std::pair<VoucherData, std::optional<QDateTime>> voucherOf(const db::Row& row) {
    VoucherData v;
    v.amountIqd = magnitude(row.get<std::optional<std::int64_t>>("amount_iqd").value_or(0));
    // The query lets only two entry types through, so false here means supplier_payment_out.
    v.isReceipt =
        row.get<std::optional<QString>>("entry_type") == QStringLiteral("customer_payment_in");
    // The voucher's document number is kept in the memo column.
    v.docNo = row.get<std::optional<QString>>("memo").value_or(QString());
    v.partyName = row.get<std::optional<QString>>("party_name").value_or(QString());
    v.cashierName = row.get<std::optional<QString>>("cashier_name").value_or(QString());
    v.terminalCode = row.get<std::optional<QString>>("terminal_code").value_or(QString());
    v.pharmacyName = row.get<std::optional<QString>>("ph_name").value_or(QString());
    v.pharmacyAddress = row.get<std::optional<QString>>("address");
    v.pharmacyPhone = row.get<std::optional<QString>>("phone");
    v.licenseNo = row.get<std::optional<QString>>("license_no");
    // The time travels beside the record because this mapper has no clock; readVoucher chooses the
    // fallback.
    return {v, parseInstant(row.get<std::optional<QString>>("occurred_at").value_or(QString()))};
}

std::optional<VoucherData> readVoucher(db::Connection& c, const QString& id, const Clock& clock) {
    const auto found = c.queryOne(kVoucherSql, {id}, &voucherOf);
    if (!found) {
        return std::nullopt;
    }
    VoucherData v = found->first;
    const auto& at = found->second;
    v.occurredAt = at ? at->toLocalTime() : clock.now();

    const auto balance = c.queryValue(kPrintRepositoryBalanceSql, {id});
    // Anything but an integer counts as 0. A voucher without a party ledger row also gives 0,
    // through the COALESCE in the query.
    const std::int64_t after = balance && std::holds_alternative<std::int64_t>(*balance)
                                   ? std::get<std::int64_t>(*balance)
                                   : 0;
    v.balanceAfterIqd = after;
    // The balance after already includes this payment, so adding the amount back gives the one
    // before: 40,000 after a payment of 10,000 means 50,000 before.
    v.balanceBeforeIqd = after + v.amountIqd;
    return v;
}

}  // namespace

// Keeps only the address of the clock, which must therefore outlive the repository and any voucher
// load still running.
ReceiptPrintRepository::ReceiptPrintRepository(std::shared_ptr<db::ConnectionPool> database,
                                               const Clock& clock)
    : m_database(std::move(database)), m_clock(&clock) {}

QCoro::Task<std::optional<ReceiptData>> ReceiptPrintRepository::load(QString invoiceId,
                                                                     bool isReprint) const {
    // The id is captured by value because the work may run after this call has returned its task,
    // when the parameter no longer exists.
    auto body = [invoiceId, isReprint](db::Connection& c) {
        return readReceipt(c, invoiceId, isReprint);
    };
    return m_database->read(std::move(body));
}

QCoro::Task<std::optional<VoucherData>> ReceiptPrintRepository::loadVoucher(
    QString cashEntryId) const {
    // Copying the pointer spares the function from capturing this, so its body does not touch the
    // repository.
    const Clock* clock = m_clock;
    auto body = [cashEntryId, clock](db::Connection& c) {
        return readVoucher(c, cashEntryId, *clock);
    };
    return m_database->read(std::move(body));
}

}  // namespace velora
