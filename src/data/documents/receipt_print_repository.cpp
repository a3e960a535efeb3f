#include "data/documents/receipt_print_repository.h"

#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/printing/argument_error.h"
#include "domain/common/bidi_text.h"
#include "domain/sale/batch_number.h"

namespace velora {

namespace {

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

const char* const kItemsSql =
    "SELECT product_id, product_name_snapshot, qty_base_units, unit_price_iqd, discount_iqd, "
    "line_total_iqd, batch_number_snapshot, expiry_date_snapshot, unit_factor, "
    "unit_name_snapshot FROM invoice_items WHERE invoice_id = ? ORDER BY line_no";

const char* const kTendersSql =
    "SELECT kind, amount_iqd FROM invoice_tenders WHERE invoice_id = ? ORDER BY created_at";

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
                                                                 {"voucher", "قسيمة"}};
    for (const auto& [k, label] : labels) {
        if (*kind == QLatin1String(k)) {
            return QString::fromUtf8(label);
        }
    }
    return *kind;
}

// One stored item as a receipt line, with its product.
struct Slice {
    ReceiptLine line;
    std::optional<QString> productId;
};

QList<ReceiptLine> mergeSlices(const std::vector<Slice>& slices, bool isReturn) {
    QList<ReceiptLine> lines;
    std::optional<QString> previousProduct;
    for (const Slice& s : slices) {
        const ReceiptLine& in = s.line;
        ReceiptLine* last = lines.isEmpty() ? nullptr : &lines.last();
        const bool merge = !isReturn && last && s.productId && s.productId == previousProduct &&
                           in.unitFactor && in.unitFactor == last->unitFactor &&
                           in.unitName == last->unitName && in.unitPriceIqd == last->unitPriceIqd;
        previousProduct = s.productId;
        if (!merge) {
            lines.append(in);
            continue;
        }
        last->quantity += in.quantity;
        last->lineTotalIqd += in.lineTotalIqd;
        last->discountIqd += in.discountIqd;
        QStringList batches;
        if (last->batchNumber) {
            batches.append(displayBatchNumber(*last->batchNumber));
        }
        if (in.batchNumber) {
            const QString shown = displayBatchNumber(*in.batchNumber);
            if (batches.isEmpty() || shown != batches.first()) {
                batches.append(shown);
            }
        }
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
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<ReceiptData> readReceipt(db::Connection& c, const QString& id, bool isReprint) {
    db::Statement head = c.prepare(kInvoiceSql);
    head.bind(1, id);
    if (!head.step()) {
        return std::nullopt;
    }
    ReceiptData d;
    d.docNo = head.columnTextOrNull("doc_no").value_or(QString());
    d.docType = head.columnTextOrNull("doc_type").value_or(QStringLiteral("sale"));
    const QString occurred = head.columnTextOrNull("occurred_at").value_or(QString());
    const auto at = parseInstant(occurred);
    if (!at) {
        throw ArgumentError(QStringLiteral("occurred_at"),
                            QStringLiteral("not an ISO-8601 instant: ") + occurred);
    }
    d.occurredAt = *at;
    d.subtotalIqd = head.columnIntOrNull("subtotal_iqd").value_or(0);
    d.discountIqd = head.columnIntOrNull("discount_iqd").value_or(0);
    d.roundingIqd = head.columnIntOrNull("rounding_iqd").value_or(0);
    d.totalIqd = magnitude(head.columnIntOrNull("total_iqd").value_or(0));
    d.paidIqd = magnitude(head.columnIntOrNull("paid_iqd").value_or(0));
    d.note = head.columnTextOrNull("note");
    d.partyName = head.columnTextOrNull("party_name");
    d.cashierName = head.columnText("cashier_name");
    d.terminalCode = head.columnText("terminal_code");
    if (!head.isNull("parent_invoice_id")) {
        d.parentDocNo = head.columnTextOrNull("parent_doc_no");
    }
    d.pharmacyName = head.columnTextOrNull("ph_name").value_or(QString());
    d.pharmacyAddress = head.columnTextOrNull("address");
    d.pharmacyPhone = head.columnTextOrNull("phone");
    d.licenseNo = head.columnTextOrNull("license_no");
    d.isReprint = isReprint;

    std::vector<Slice> slices;
    db::Statement items = c.prepare(kItemsSql);
    items.bind(1, id);
    while (items.step()) {
        Slice s;
        s.productId = items.columnTextOrNull(0);
        s.line.productName = items.columnTextOrNull(1).value_or(QString());
        s.line.quantity = magnitude(items.columnIntOrNull(2).value_or(0));
        s.line.unitPriceIqd = items.columnIntOrNull(3).value_or(0);
        s.line.discountIqd = items.columnIntOrNull(4).value_or(0);
        s.line.lineTotalIqd = magnitude(items.columnIntOrNull(5).value_or(0));
        s.line.batchNumber = items.columnTextOrNull(6);
        s.line.expiryDate = printRepositoryDateOf(items.columnTextOrNull(7));
        s.line.unitFactor = items.columnIntOrNull(8);
        s.line.unitName = items.columnTextOrNull(9);
        slices.push_back(std::move(s));
    }
    d.lines = mergeSlices(slices, d.isReturn());

    db::Statement tenders = c.prepare(kTendersSql);
    tenders.bind(1, id);
    while (tenders.step()) {
        d.tenders.append(ReceiptTender{tenderLabel(tenders.columnTextOrNull(0)),
                                       magnitude(tenders.columnIntOrNull(1).value_or(0))});
    }
    return d;
}

std::optional<VoucherData> readVoucher(db::Connection& c, const QString& id, const Clock& clock) {
    db::Statement row = c.prepare(kVoucherSql);
    row.bind(1, id);
    if (!row.step()) {
        return std::nullopt;
    }
    VoucherData v;
    v.amountIqd = magnitude(row.columnIntOrNull("amount_iqd").value_or(0));
    v.isReceipt = row.columnText("entry_type") == QLatin1String("customer_payment_in");
    v.docNo = row.columnTextOrNull("memo").value_or(QString());
    v.partyName = row.columnText("party_name");
    v.cashierName = row.columnText("cashier_name");
    v.terminalCode = row.columnText("terminal_code");
    v.pharmacyName = row.columnTextOrNull("ph_name").value_or(QString());
    v.pharmacyAddress = row.columnTextOrNull("address");
    v.pharmacyPhone = row.columnTextOrNull("phone");
    v.licenseNo = row.columnTextOrNull("license_no");
    const auto at = parseInstant(row.columnTextOrNull("occurred_at").value_or(QString()));
    v.occurredAt = at ? at->toLocalTime() : clock.now();

    const auto balance = c.queryValue(kPrintRepositoryBalanceSql, {id});
    const std::int64_t after = balance && std::holds_alternative<std::int64_t>(*balance)
                                   ? std::get<std::int64_t>(*balance)
                                   : 0;
    v.balanceAfterIqd = after;
    v.balanceBeforeIqd = after + v.amountIqd;
    return v;
}

}  // namespace

ReceiptPrintRepository::ReceiptPrintRepository(std::shared_ptr<db::ConnectionPool> database,
                                               const Clock* clock)
    : m_database(std::move(database)), m_clock(clock ? clock : &Clock::system()) {}

QCoro::Task<std::optional<ReceiptData>> ReceiptPrintRepository::load(QString invoiceId,
                                                                     bool isReprint) const {
    auto body = [invoiceId, isReprint](db::Connection& c) {
        return readReceipt(c, invoiceId, isReprint);
    };
    auto task = m_database->read(std::move(body));
    std::optional<ReceiptData> data = co_await std::move(task);
    co_return data;
}

QCoro::Task<std::optional<VoucherData>> ReceiptPrintRepository::loadVoucher(
    QString cashEntryId) const {
    const Clock* clock = m_clock;
    auto body = [cashEntryId, clock](db::Connection& c) {
        return readVoucher(c, cashEntryId, *clock);
    };
    auto task = m_database->read(std::move(body));
    std::optional<VoucherData> data = co_await std::move(task);
    co_return data;
}

}  // namespace velora
