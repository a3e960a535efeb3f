// The receipts page's rules: which rows it lists for a search and filters,
// which document it shows, the filter copy, the row's derived figures.

#include "domain/sale/receipt_filters.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks which receipts the page lists and which one it shows. Rows built here go with a set of
// filters, made by copyWith, into receipt_ledger::visible, and the ids that come back are compared
// in order. From such a list, a selected id and a row found elsewhere, receipt_ledger::shown then
// picks one document. The remaining tests pin how a filter copy keeps or clears its parts, the
// cutoff day, and the label and unpaid amount of a row.
ReceiptRow receiptFiltersRow(const char* id, const char* type, const char* method, const char* day,
                             const char* docNo = "INV-T1-000001") {
    ReceiptRow r;
    r.id = QString::fromLatin1(id);
    r.docType = QString::fromLatin1(type);
    r.paymentMethod = QString::fromLatin1(method);
    r.businessDate = QString::fromLatin1(day);
    r.docNo = QString::fromLatin1(docNo);
    return r;
}

QStringList receiptFiltersIds(const std::vector<ReceiptRow>& rows) {
    QStringList ids;
    for (const ReceiptRow& r : rows)
        ids << r.id;
    return ids;
}

// The rows kept stay in ledger order. A mixed payment is listed under credit, as part of it is on
// account, and is left out under cash.
TEST(ReceiptLedgerVisible, KindMethodRangeAndSearch) {
    const std::vector<ReceiptRow> ledger = {
        receiptFiltersRow("s-cash", "sale", "cash", "2026-03-10", "INV-T1-000003"),
        receiptFiltersRow("s-mixed", "sale", "mixed", "2026-03-09", "INV-T1-000002"),
        receiptFiltersRow("s-credit", "sale", "credit", "2026-03-08", "INV-T1-000001"),
        receiptFiltersRow("ret", "sale_return", "cash", "2026-03-10", "RET-T1-000001"),
        receiptFiltersRow("pur", "purchase", "credit", "2026-03-10", "PUR-T1-000001"),
        receiptFiltersRow("pret", "purchase_return", "cash", "2026-03-07", "PRT-T1-000001"),
    };
    // Starts from empty filters, so a case tests just the change it is given.
    const auto with = [](ReceiptFilters::Change change) {
        return ReceiptFilters{}.copyWith(change);
    };
    ReceiptFilters::Change credit;
    credit.method = ReceiptMethod::credit;
    ReceiptFilters::Change cash;
    cash.method = ReceiptMethod::cash;
    ReceiptFilters::Change returns;
    returns.kind = ReceiptKind::returns;
    ReceiptFilters::Change sales;
    sales.kind = ReceiptKind::sale;
    ReceiptFilters::Change range;
    // Both ends are included: 9 and 10 March stay, 8 March drops out.
    range.from = "2026-03-09";
    range.to = "2026-03-10";
    ReceiptFilters::Change inv;
    // Trimmed and compared without regard to case, this matches the INV numbers but not RET, PUR
    // or PRT.
    inv.search = " inv ";
    ReceiptFilters::Change blanks;
    blanks.search = "   ";

    const struct {
        const char* what;
        ReceiptFilters filters;
        // Empty while the search result is awaited, when the ledger itself is searched. Once set
        // it takes the ledger's place, which is how "old", a row outside the ledger, gets listed;
        // the range still applies to it and drops it when set.
        std::optional<std::vector<ReceiptRow>> searched;
        QStringList ids;
    } cases[] = {
        {"nothing set", {}, std::nullopt, {"s-cash", "s-mixed", "s-credit", "ret", "pur", "pret"}},
        {"credit keeps mixed", with(credit), std::nullopt, {"s-mixed", "s-credit", "pur"}},
        {"cash keeps only cash", with(cash), std::nullopt, {"s-cash", "ret", "pret"}},
        {"returns of both sides", with(returns), std::nullopt, {"ret", "pret"}},
        {"sales", with(sales), std::nullopt, {"s-cash", "s-mixed", "s-credit"}},
        {"a range", with(range), std::nullopt, {"s-cash", "s-mixed", "ret", "pur"}},
        {"blanks are no search",
         with(blanks),
         std::nullopt,
         {"s-cash", "s-mixed", "s-credit", "ret", "pur", "pret"}},
        {"while the search waits, lower-cased in memory",
         with(inv),
         std::nullopt,
         {"s-cash", "s-mixed", "s-credit"}},
        {"the search's result, narrowed to the range",
         with(inv).copyWith(range),
         std::vector<ReceiptRow>{
             receiptFiltersRow("old", "sale", "cash", "2025-01-01", "INV-T1-000000"),
             receiptFiltersRow("s-cash", "sale", "cash", "2026-03-10", "INV-T1-000003")},
         {"s-cash"}},
        {"the search's result without a range",
         with(inv),
         std::vector<ReceiptRow>{
             receiptFiltersRow("old", "sale", "cash", "2025-01-01", "INV-T1-000000")},
         {"old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(receiptFiltersIds(receipt_ledger::visible(ledger, c.searched, c.filters)), c.ids);
    }
}

TEST(ReceiptLedgerShown, ASelectionHiddenByAFilterStaysShown) {
    const std::vector<ReceiptRow> visible = {receiptFiltersRow("a", "sale", "cash", "d"),
                                             receiptFiltersRow("b", "sale", "cash", "d")};
    const ReceiptRow hidden = receiptFiltersRow("h", "purchase", "credit", "d");
    EXPECT_EQ(receipt_ledger::shown(visible, QString("b"), std::nullopt)->id, "b");
    EXPECT_EQ(receipt_ledger::shown(visible, QString("h"), hidden)->id, "h");
    // There is no fallback to the first row here: a selection that cannot be found shows nothing
    // rather than a different document.
    EXPECT_EQ(receipt_ledger::shown(visible, QString("h"), std::nullopt), std::nullopt)
        << "selected but neither visible nor found";
    // With nothing selected the first visible row is shown, even when a found row is passed.
    EXPECT_EQ(receipt_ledger::shown(visible, std::nullopt, hidden)->id, "a");
    EXPECT_EQ(receipt_ledger::shown({}, std::nullopt, std::nullopt), std::nullopt);
}

TEST(ReceiptFilters, CopyClearsReplacesAndKeeps) {
    ReceiptFilters::Change set;
    set.kind = ReceiptKind::purchase;
    set.method = ReceiptMethod::cash;
    set.from = "2026-03-01";
    set.to = "2026-03-05";
    set.search = "x";
    const ReceiptFilters full = ReceiptFilters{}.copyWith(set);
    EXPECT_EQ(full.range, (ReceiptRange{"2026-03-01", "2026-03-05"}));
    ReceiptFilters::Change end;
    // With just the end given, the start is taken from the range already set.
    end.to = "2026-03-09";
    EXPECT_EQ(full.copyWith(end).range, (ReceiptRange{"2026-03-01", "2026-03-09"}));
    EXPECT_EQ(full.copyWith({}), full);
    ReceiptFilters::Change clear;
    clear.clearKind = clear.clearMethod = clear.clearRange = true;
    clear.kind = ReceiptKind::sale;  // a clear flag wins
    const ReceiptFilters cleared = full.copyWith(clear);
    EXPECT_FALSE(cleared.kind);
    EXPECT_FALSE(cleared.method);
    EXPECT_FALSE(cleared.range);
    // The clear flags for kind, method and range leave the search alone.
    EXPECT_EQ(cleared.search, "x");
}

// 89 days back plus the day itself make a span of 90 days. The second date crosses a leap
// February: 29 + 29 + 31 = 89.
TEST(ReceiptLedgerDays, TheCutoffIs89DaysBack) {
    EXPECT_EQ(receipt_ledger::daysCutoff(QDate(2026, 3, 10)), "2025-12-11");
    EXPECT_EQ(receipt_ledger::daysCutoff(QDate(2024, 3, 29)), "2023-12-31");
}

// The wording depends on the document type as well as the method, so a cash sale return reads
// differently from a cash purchase. A method outside the known ones falls back to the cash label.
TEST(ReceiptRow, MethodLabelsAndUnpaidRest) {
    const struct {
        const char* type;
        const char* method;
        const char* label;
    } cases[] = {
        {"sale_return", "cash", "نقد من الصندوق"},
        {"sale_return", "mixed", "نقد وعلى الحساب"},
        {"purchase_return", "credit", "على الحساب"},
        {"sale", "credit", "آجل"},
        {"sale", "mixed", "مختلط"},
        {"purchase", "cash", "نقد"},
        {"sale", "other", "نقد"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(receiptFiltersRow("x", c.type, c.method, "d").methodAr(), c.label)
            << c.type << " " << c.method;
    // What is still owed is the total less what was paid and what was returned to the account:
    // 10,000 - 4,000 - 2,500 = 3,500. With 9,000 returned the sum would be -3,000, and it is held
    // at 0.
    ReceiptRow sale = receiptFiltersRow("s", "sale", "mixed", "d");
    sale.totalIqd = 10000;
    sale.paidIqd = 4000;
    sale.returnedToAccountIqd = 2500;
    EXPECT_EQ(sale.unpaidIqd(), 3500);
    sale.returnedToAccountIqd = 9000;
    EXPECT_EQ(sale.unpaidIqd(), 0);
}

}  // namespace
}  // namespace velora
