/*
 * Derives what a reviewer needs from the stored JSON operations of a refused transaction: its
 * kind, document number, amount, products, and the rows it writes or depends on. The accessors
 * read text fields and payloads through two tolerant helpers, which turn a missing or wrongly
 * typed field into an empty result, so a damaged record leaves gaps instead of raising an
 * exception. The document accessors all rest on the one operation that documentOp() chooses, so
 * its ranking decides what they report. The free functions at the end prepare the list for
 * diagnosis, drop repeated blocks and name tables in Arabic.
 */
#include "core/sync/quarantined_transaction.h"

#include <QSet>

#include <array>
#include <utility>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace quarantined_kind {
// There is no default label, so a compiler with switch warnings can point at a new kind that lacks
// a name. The return after the switch is reached only by a value outside the enum.
QString name(QuarantinedKind kind) {
    switch (kind) {
        case QuarantinedKind::sale:
            return QStringLiteral("sale");
        case QuarantinedKind::saleReturn:
            return QStringLiteral("saleReturn");
        case QuarantinedKind::purchase:
            return QStringLiteral("purchase");
        case QuarantinedKind::purchaseReturn:
            return QStringLiteral("purchaseReturn");
        case QuarantinedKind::receiptVoucher:
            return QStringLiteral("receiptVoucher");
        case QuarantinedKind::paymentVoucher:
            return QStringLiteral("paymentVoucher");
        case QuarantinedKind::cashEntry:
            return QStringLiteral("cashEntry");
        case QuarantinedKind::shift:
            return QStringLiteral("shift");
        case QuarantinedKind::dayClosure:
            return QStringLiteral("dayClosure");
        case QuarantinedKind::waste:
            return QStringLiteral("waste");
        case QuarantinedKind::stocktake:
            return QStringLiteral("stocktake");
        case QuarantinedKind::stockMovement:
            return QStringLiteral("stockMovement");
        case QuarantinedKind::other:
            return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

QString label(QuarantinedKind kind) {
    switch (kind) {
        case QuarantinedKind::sale:
            return QStringLiteral("فاتورة بيع");
        case QuarantinedKind::saleReturn:
            return QStringLiteral("مردود بيع");
        case QuarantinedKind::purchase:
            return QStringLiteral("قائمة شراء");
        case QuarantinedKind::purchaseReturn:
            return QStringLiteral("مردود شراء");
        case QuarantinedKind::receiptVoucher:
            return QStringLiteral("وصل قبض");
        case QuarantinedKind::paymentVoucher:
            return QStringLiteral("وصل دفع");
        case QuarantinedKind::cashEntry:
            return QStringLiteral("حركة صندوق");
        case QuarantinedKind::shift:
            return QStringLiteral("جلسة نقدية");
        case QuarantinedKind::dayClosure:
            return QStringLiteral("إغلاق يوم");
        case QuarantinedKind::waste:
            return QStringLiteral("سجل تالف");
        case QuarantinedKind::stocktake:
            return QStringLiteral("جرد");
        case QuarantinedKind::stockMovement:
            return QStringLiteral("حركة مخزون");
        case QuarantinedKind::other:
            return QStringLiteral("عملية");
    }
    return QStringLiteral("عملية");
}
}  // namespace quarantined_kind

namespace {
// An absent key, a JSON null and a value of another type all give none, which compares unequal to
// every literal. An empty string is still returned as text; documentText() is where blanks are
// dropped.
std::optional<QString> heldTextOf(const json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// Returns a reference, so the payload is not copied and is valid only while `op` lives unchanged.
// Without an object payload it refers to a shared null value, on which find() yields end(), so a
// caller can search it without a check of its own.
const json& heldPayloadOf(const json& op) {
    static const json none;
    const auto it = op.find("payload");
    return it != op.end() && it->is_object() ? *it : none;
}
}  // namespace

// The outer loop runs over the tables, so their order outranks that of the operations: with a
// cash_ledger insert stored before an invoices insert, the invoice is chosen. The result points
// into `ops` and dangles once that list is changed or destroyed.
const json* QuarantinedTransaction::documentOp() const {
    static const std::array<const char*, 6> documentTables = {
        "invoices", "day_closures", "shifts", "cash_ledger", "waste_records", "stock_counts"};
    for (const char* table : documentTables) {
        for (const json& o : ops) {
            // An operation with no readable op differs from "delete" and therefore qualifies.
            if (heldTextOf(o, "table") == QLatin1String(table) &&
                heldTextOf(o, "op") != QLatin1String("delete")) {
                return &o;
            }
        }
    }
    // Reached when no document table has a write, for example when the list holds only stock
    // movements. The first operation then stands in, even if it is a delete.
    return ops.empty() ? nullptr : &ops.front();
}

std::optional<QString> QuarantinedTransaction::documentText(const char* key) const {
    const json* doc = documentOp();
    if (!doc) {
        return std::nullopt;
    }
    const auto text = heldTextOf(heldPayloadOf(*doc), key);
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text->trimmed();
}

// A blank doc_no counts as absent, so the lookup moves on: a doc_no of two spaces and a shift_no
// of " 12 " give "12".
std::optional<QString> QuarantinedTransaction::docNo() const {
    if (auto no = documentText("doc_no")) {
        return no;
    }
    return documentText("shift_no");
}

std::optional<std::int64_t> QuarantinedTransaction::amountIqd() const {
    const json* doc = documentOp();
    if (!doc) {
        return std::nullopt;
    }
    const json& payload = heldPayloadOf(*doc);
    if (!payload.is_object()) {
        return std::nullopt;
    }
    // Only a missing or null total_iqd gives way to amount_iqd. With an amount_iqd of 5000, a null
    // total gives 5000, but a total of 0 or one stored as a fraction ends the search and gives
    // none.
    auto it = payload.find("total_iqd");
    if (it == payload.end() || it->is_null()) {
        it = payload.find("amount_iqd");
    }
    if (it == payload.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    const auto amount = it->get<std::int64_t>();
    return amount != 0 ? std::optional<std::int64_t>(amount) : std::nullopt;
}

// targetTable is consulted only when the operation list is empty. documentText() then has nothing
// to read, so invoices comes out as `sale` and cash_ledger as `cashEntry`, the same results as for
// an unknown doc_type or entry_type.
QuarantinedKind QuarantinedTransaction::kind() const {
    const json* doc = documentOp();
    const std::optional<QString> table = doc ? heldTextOf(*doc, "table") : targetTable;
    if (table == QLatin1String("invoices")) {
        const auto type = documentText("doc_type");
        if (type == QLatin1String("sale_return")) {
            return QuarantinedKind::saleReturn;
        }
        if (type == QLatin1String("purchase")) {
            return QuarantinedKind::purchase;
        }
        if (type == QLatin1String("purchase_return")) {
            return QuarantinedKind::purchaseReturn;
        }
        return QuarantinedKind::sale;
    }
    if (table == QLatin1String("cash_ledger")) {
        const auto entry = documentText("entry_type");
        if (entry == QLatin1String("customer_payment_in")) {
            return QuarantinedKind::receiptVoucher;
        }
        if (entry == QLatin1String("supplier_payment_out")) {
            return QuarantinedKind::paymentVoucher;
        }
        return QuarantinedKind::cashEntry;
    }
    if (table == QLatin1String("shifts")) {
        return QuarantinedKind::shift;
    }
    if (table == QLatin1String("day_closures")) {
        return QuarantinedKind::dayClosure;
    }
    if (table == QLatin1String("waste_records")) {
        return QuarantinedKind::waste;
    }
    if (table == QLatin1String("stock_counts")) {
        return QuarantinedKind::stocktake;
    }
    // documentOp() does not rank stock_movements, so this is reached only when it is the table of
    // the fallback operation or the targetTable of an empty list.
    if (table == QLatin1String("stock_movements")) {
        return QuarantinedKind::stockMovement;
    }
    return QuarantinedKind::other;
}

QuarantineDiagnosis QuarantinedTransaction::diagnosis() const {
    return diagnoseQuarantine(message, diagnosedOpsOf(ops), sqlstate);
}

std::optional<QString> QuarantinedTransaction::refusedAreaAr() const {
    return tableNameAr(refusedTable);
}

QStringList QuarantinedTransaction::productIds() const {
    QStringList ids;
    QSet<QString> seen;
    for (const json& o : ops) {
        const auto id = heldTextOf(heldPayloadOf(o), "product_id");
        // Trimming serves only the blank test. Ids are compared and returned as stored, so two
        // spellings that differ in spaces count as two products.
        if (id && !id->trimmed().isEmpty() && !seen.contains(*id)) {
            seen.insert(*id);
            ids.push_back(*id);
        }
    }
    return ids;
}

// A row written by two operations appears twice, since nothing here removes duplicates.
QStringList QuarantinedTransaction::createdIds() const {
    QStringList ids;
    for (const json& o : ops) {
        const auto pk = heldTextOf(o, "pk");
        if (pk && heldTextOf(o, "op") != QLatin1String("delete")) {
            ids.push_back(*pk);
        }
    }
    return ids;
}

QStringList QuarantinedTransaction::referencedIds() const {
    // Collected from the whole list before any payload is read, so the order of operations does
    // not matter: an item stored ahead of its invoice still finds that invoice among the
    // transaction's own rows.
    const QStringList created = createdIds();
    const QSet<QString> own(created.begin(), created.end());
    QStringList ids;
    for (const json& o : ops) {
        const json& payload = heldPayloadOf(o);
        if (!payload.is_object()) {
            continue;
        }
        for (const auto& [column, value] : payload.items()) {
            // The length test has to come before compare(): for a short name such as "id", size()
            // - 3 would wrap round and compare() would throw. For "shift_id" the comparison starts
            // at index 5 and matches "_id".
            if (!value.is_string() || column == "pharmacy_id" || column.size() < 3 ||
                column.compare(column.size() - 3, 3, "_id") != 0) {
                continue;
            }
            const QString id = QString::fromStdString(value.get<std::string>());
            // Payloads of deletes are scanned too, and an id used by several rows is listed once
            // for each use.
            if (!own.contains(id)) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

std::vector<DiagnosedOp> diagnosedOpsOf(const json& ops) {
    std::vector<DiagnosedOp> out;
    if (!ops.is_array()) {
        return out;
    }
    out.reserve(ops.size());
    for (const json& o : ops) {
        // One entry is made per stored operation, in the same order. A missing table or op becomes
        // an empty string, while a missing shift_id stays none.
        out.push_back({heldTextOf(o, "table").value_or(QString()),
                       heldTextOf(o, "op").value_or(QString()),
                       heldTextOf(heldPayloadOf(o), "shift_id")});
    }
    return out;
}

// Finds the shortest block that makes up the whole list when repeated. For A B A B A B, a length
// of 1 fails at the second operation and 2 fits, so A B is kept; A B A has a remainder and is
// returned as it is.
json collapseRepeatedOps(const json& ops) {
    const std::size_t n = ops.is_array() ? ops.size() : 0;
    if (n < 2) {
        return ops;
    }
    std::vector<std::string> keys;
    keys.reserve(n);
    for (const json& o : ops) {
        const auto part = [&o](const char* key) {
            const auto it = o.is_object() ? o.find(key) : o.end();
            return it != o.end() ? *it : json();
        };
        // ordered_json keeps the stored key order in dump(), so payloads with the same fields in a
        // different order count as different. A field that is missing compares equal to one stored
        // as null.
        keys.push_back(
            json::array({part("table"), part("op"), part("pk"), part("payload")}).dump());
    }
    // A block must occur at least twice, so its length stops at n / 2, and it must divide n
    // without a remainder.
    for (std::size_t p = 1; p <= n / 2; ++p) {
        if (n % p != 0) {
            continue;
        }
        bool repeats = true;
        for (std::size_t j = p; j < n && repeats; ++j) {
            // Compares with the counterpart in the first block: for p = 2, index 5 is checked
            // against index 1.
            repeats = keys[j] == keys[j % p];
        }
        if (repeats) {
            // The first block is the one kept, so its seq values are the ones that survive.
            return json(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(p));
        }
    }
    return ops;
}

std::optional<QString> tableNameAr(const std::optional<QString>& table) {
    if (!table) {
        return std::nullopt;
    }
    // The size is written out and has to grow with each added pair, or the list does not compile.
    // Related tables share a name, so the Arabic text cannot be mapped back to a table.
    static const std::array<std::pair<const char*, const char*>, 26> names = {{
        {"invoices", "الفواتير"},
        {"invoice_items", "الفواتير"},
        {"invoice_tenders", "الفواتير"},
        {"stock_movements", "حركة المخزون"},
        {"stock_counts", "الجرد"},
        {"stock_count_lines", "الجرد"},
        {"stock_transfers", "النقل بين المخازن"},
        {"stock_snapshots", "أرصدة المخزون"},
        {"waste_records", "التالف"},
        {"batches", "الدفعات"},
        {"products", "المواد"},
        {"product_barcodes", "المواد"},
        {"categories", "التصنيفات"},
        {"dosage_forms", "الأشكال الدوائية"},
        {"warehouses", "المخازن"},
        {"customers", "العملاء"},
        {"suppliers", "المذاخر"},
        {"cash_ledger", "حركة الصندوق"},
        {"party_ledger", "حسابات العملاء والمذاخر"},
        {"shifts", "الجلسات النقدية"},
        {"day_closures", "إغلاق اليوم"},
        {"expense_categories", "أبواب المصاريف"},
        {"document_overrides", "موافقات المسؤول"},
        {"terminals", "نقاط البيع"},
        {"profiles", "المستخدمون"},
        {"pharmacies", "إعدادات الصيدلية"},
    }};
    for (const auto& [name, label] : names) {
        if (*table == QLatin1String(name)) {
            // The Arabic literals need UTF-8 decoding; QLatin1String suits only the ASCII table
            // names.
            return QString::fromUtf8(label);
        }
    }
    return std::nullopt;
}

}  // namespace velora::sync
