// The receipts page's view: the stat cards, the table's amounts and rests,
// the slip's facts, lines and actions by document and by right, and the
// shown document through filters and selection.

#include "features/receipts/application/receipts_page_view.h"
#include "domain/sale/batch_number.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A sale that is paid in full, with 3 pieces sold and nothing returned. The tests change just the
// fields they are about.
ReceiptRow pageRow(const QString& id, const QString& type = "sale", std::int64_t total = 10000,
                   std::int64_t paid = 10000) {
    ReceiptRow r;
    r.id = id;
    r.docNo = "INV-T1-" + id;
    r.docType = type;
    r.partyName = "عميل عابر";
    r.occurredAt = QDateTime(QDate(2026, 3, 10), QTime(9, 5));
    r.totalIqd = total;
    r.paidIqd = paid;
    r.itemCount = 1;
    r.soldPieces = 3;
    r.businessDate = "2026-03-10";
    return r;
}

// Grants reprinting and returning, but not the receiving of stock, and selects nothing, so the
// page shows the first visible row. The lines count as read, although there are none.
ReceiptsPageSources pageSources(std::vector<ReceiptRow> ledger) {
    ReceiptsPageSources s;
    s.ledger = std::move(ledger);
    s.today = "2026-03-10";
    s.mayReprint = true;
    s.mayReturn = true;
    s.linesLoading = false;
    return s;
}

// Gives null if the slip has no fact with that label, which is how a test shows that one is left
// out. The pointer leads into the slip's own list, so the view must outlive it.
const ReceiptFact* pageFact(const ReceiptSlipView& slip, const QString& label) {
    for (const ReceiptFact& f : slip.facts)
        if (f.label == label)
            return &f;
    return nullptr;
}

TEST(ReceiptsPageView, RestsAndThePaidBarByPayment) {
    // Of 10,000 the customer paid 4,000 and owes 6,000. The return puts 2,500 on the account, so
    // 3,500 is left, and the bar shows (10,000 - 3,500) / 10,000 = 0.65.
    ReceiptRow owedAfterReturn = pageRow("d", "sale", 10000, 4000);
    owedAfterReturn.customerId = "c1";
    owedAfterReturn.returnedIqd = 2500;
    owedAfterReturn.returnedToAccountIqd = 2500;
    owedAfterReturn.returnedPieces = 1;
    // Row b is paid 12,000 on 10,000: the rest must stop at 0 and the bar at full, not run to
    // -2,000 and 1.2. Row c is paid nothing, which gives an empty bar and the whole total as the
    // rest.
    const struct {
        ReceiptRow row;
        QString amountLine;
        QString rest;
        Tone restTone;
        double bar;
    } cases[] = {
        {pageRow("a"), "", "0", Tone::ok, 1.0},
        {pageRow("b", "sale", 10000, 12000), "", "0", Tone::ok, 1.0},
        {pageRow("c", "sale", 10000, 0), "متبقٍ 10,000", "10,000", Tone::warn, 0.0},
        // The account part of a return comes off what is still owed.
        {owedAfterReturn, "متبقٍ 3,500", "3,500", Tone::warn, 0.65},
    };
    for (const auto& c : cases) {
        const ReceiptsPageView v = receipts_page_view::of(pageSources({c.row}));
        ASSERT_EQ(v.rows.size(), 1u);
        EXPECT_EQ(v.rows[0].amountLine, c.amountLine) << c.row.id.toStdString();
        ASSERT_TRUE(v.slip);
        const ReceiptFact* rest = pageFact(*v.slip, "المتبقي");
        ASSERT_TRUE(rest);
        EXPECT_EQ(rest->value, c.rest);
        EXPECT_EQ(rest->tone, c.restTone);
        // A missing share becomes -1, so it can't pass for the empty bar of 0.0.
        EXPECT_DOUBLE_EQ(v.slip->paidShare.value_or(-1), c.bar);
    }
}

TEST(ReceiptsPageView, AReturnToTheAccountShowsNoPaidLinesNorActionsOfASale) {
    // Of the 8,000 returned, 2,000 was paid out and the remainder went to the account. The slip
    // therefore names both ways of refunding, and the facts of a sale, paid amount and bar, do not
    // apply.
    ReceiptRow ret = pageRow("r", "sale_return", 8000, 2000);
    ret.paymentMethod = "mixed";
    const ReceiptsPageView v = receipts_page_view::of(pageSources({ret}));
    EXPECT_EQ(v.rows[0].amountLine, "على الحساب");
    EXPECT_TRUE(v.rows[0].amountOrange);
    ASSERT_TRUE(v.slip);
    EXPECT_EQ(pageFact(*v.slip, "طريقة الإرجاع")->value, "نقد وعلى الحساب");
    EXPECT_FALSE(pageFact(*v.slip, "المدفوع"));
    EXPECT_FALSE(v.slip->paidShare);
    EXPECT_FALSE(v.slip->returnShown);
    EXPECT_FALSE(v.slip->purchaseButtonsShown);
    // Both rights are granted here, so the missing buttons come from the kind of document and need
    // no note.
    EXPECT_TRUE(v.slip->rightsNote.isEmpty());
}

TEST(ReceiptsPageView, ReturnsOfASaleAndTheRightsDecideTheActions) {
    ReceiptRow partly = pageRow("p");
    partly.returnedIqd = 3000;
    partly.returnedPieces = 1;
    // Returned in full means the whole 10,000 and all 3 pieces that pageRow sold.
    ReceiptRow fully = pageRow("f");
    fully.returnedIqd = 10000;
    fully.returnedPieces = 3;
    // The note names just those rights whose absence takes something away. With reprinting refused
    // it names that alone; with both refused it names both. In the last case the right to return
    // is missing too, but the sale is fully returned and had no return to offer, so the note stays
    // empty.
    const struct {
        ReceiptRow row;
        bool reprint;
        bool returns;
        bool returnShown;
        QString returnedNote;
        QString fullyNote;
        QString rights;
    } cases[] = {
        {partly, true, true, true, "أُرجع منها 3,000", "", ""},
        {fully, true, true, false, "أُرجعت هذه الفاتورة بالكامل", "تم إرجاع كامل هذه الفاتورة", ""},
        {partly, false, true, true, "أُرجع منها 3,000", "",
         "إعادة الطباعة غير متاح لحسابك — يفعّله صاحب الصيدلية من الصلاحيات."},
        {partly, false, false, false, "أُرجع منها 3,000", "",
         "إعادة الطباعة والإرجاع غير متاح لحسابك — يفعّله صاحب الصيدلية من الصلاحيات."},
        {fully, true, false, false, "أُرجعت هذه الفاتورة بالكامل", "تم إرجاع كامل هذه الفاتورة", ""},
    };
    for (const auto& c : cases) {
        ReceiptsPageSources s = pageSources({c.row});
        s.mayReprint = c.reprint;
        s.mayReturn = c.returns;
        // The slip is copied out of a view that ends with this statement; a reference into it
        // would dangle.
        const ReceiptSlipView slip = *receipts_page_view::of(s).slip;
        EXPECT_EQ(slip.printShown, c.reprint);
        EXPECT_EQ(slip.pdfShown, c.reprint);
        EXPECT_EQ(slip.returnShown, c.returnShown);
        EXPECT_EQ(slip.returnedNote, c.returnedNote);
        EXPECT_EQ(slip.fullyReturnedNote, c.fullyNote);
        EXPECT_EQ(slip.rightsNote, c.rights);
    }
    // The buttons of a purchase depend on the right to receive stock, which pageSources leaves
    // out. The right to return is refused as well, to show that it has no say here.
    ReceiptsPageSources purchase = pageSources({pageRow("b", "purchase")});
    purchase.mayReturn = false;
    EXPECT_FALSE(receipts_page_view::of(purchase).slip->purchaseButtonsShown);
    EXPECT_TRUE(receipts_page_view::of(purchase).slip->rightsNote.isEmpty())
        << "a purchase never names the return";
    purchase.mayReceiveStock = true;
    EXPECT_TRUE(receipts_page_view::of(purchase).slip->purchaseButtonsShown);
}

TEST(ReceiptsPageView, TheSlipShowsTwelveLinesAndCountsTheRest) {
    // The two counts lie on either side of the limit: 12 lines fit and leave no note, while the
    // 13th is cut off and counted as 1 more.
    for (const int count : {12, 13}) {
        ReceiptsPageSources s = pageSources({pageRow("a")});
        for (int i = 0; i < count; ++i) {
            ReturnableLine l;
            l.invoiceItemId = QString::number(i);
            l.productNameSnapshot = "مادة";
            l.batchNumberSnapshot = i == 0 ? kUnknownBatchPrefix + "b1" : QStringLiteral("L-7");
            l.expiryDateSnapshot = QDate(2027, 6, 30);
            l.soldQty = 3;
            l.returnedQty = i == 1 ? 2 : 0;
            s.lines.push_back(l);
        }
        const ReceiptSlipView slip = *receipts_page_view::of(s).slip;
        EXPECT_EQ(slip.lines.size(), 12u);
        EXPECT_EQ(slip.moreLines, count == 13 ? "و1 مادة أخرى على هذه الفاتورة" : "");
        EXPECT_EQ(slip.lines[0].batch, "غير معروف · 06/2027");
        EXPECT_EQ(slip.lines[1].returned, "أُرجع 2");
        // These lines carry no unit level, so the count of pieces stands alone before the sign.
        EXPECT_EQ(slip.lines[1].sold, "3 ×");
    }
}

TEST(ReceiptsPageView, ALineSoldByALevelShowsThatLevelAsTheReceiptDoes) {
    ReceiptsPageSources s = pageSources({pageRow("a")});
    // Quantities are kept in pieces while the price is for one box of 20. So 40 pieces read as 2
    // boxes at 6,000, and the 20 returned as 1 box.
    ReturnableLine boxes;
    boxes.productNameSnapshot = "Amoxil";
    boxes.soldQty = 40;
    boxes.returnedQty = 20;
    boxes.unitPriceIqd = 6000;
    boxes.unitFactor = 20;
    boxes.unitNameSnapshot = QStringLiteral("علبة");
    // The same line with 5 pieces returned: 5 does not divide by 20, so the pieces are shown as
    // they are and not rounded to a box.
    ReturnableLine loose = boxes;
    loose.returnedQty = 5;
    s.lines = {boxes, loose};
    const ReceiptSlipView slip = *receipts_page_view::of(s).slip;
    EXPECT_EQ(slip.lines[0].sold, "2 علبة × 6,000");
    EXPECT_EQ(slip.lines[0].returned, "أُرجع 1 علبة");
    EXPECT_EQ(slip.lines[1].returned, "أُرجع 5") << "pieces that are not a whole box";
}

TEST(ReceiptsPageView, ASelectionHiddenByAFilterStaysShown) {
    ReceiptRow sale = pageRow("s");
    ReceiptRow purchase = pageRow("b", "purchase");
    ReceiptsPageSources s = pageSources({sale, purchase});
    // The filter leaves the purchase as the one visible row, although the sale stands before it in
    // the ledger.
    s.filters.kind = ReceiptKind::purchase;
    EXPECT_EQ(receipts_page_view::of(s).shown->id, "b") << "nothing selected: the first visible";
    s.selectedId = "s";
    // The selected document is also handed over on its own, as found by its id, so that the slip
    // does not depend on the filtered rows.
    s.selectedById = sale;
    ReceiptsPageView v = receipts_page_view::of(s);
    EXPECT_EQ(v.shown->id, "s");
    EXPECT_EQ(v.rows.size(), 1u);
    // The visible row is the purchase, so it must not be marked merely because something is
    // selected and shown beside it.
    EXPECT_FALSE(v.rows[0].selected);
    // On a phone the slip takes its own screen, and a selection opens it even if the filter hides
    // that row.
    s.phone = true;
    EXPECT_TRUE(receipts_page_view::of(s).detailOpen);

    // Now no row is left. The title tells a filter without matches from a ledger that is empty
    // altogether, and the selected sale is still shown.
    s.filters.kind = ReceiptKind::returns;
    v = receipts_page_view::of(s);
    EXPECT_EQ(v.emptyTitle, "لا توجد فواتير مطابقة");
    EXPECT_EQ(v.shown->id, "s");
    EXPECT_EQ(receipts_page_view::of(pageSources({})).emptyTitle, "لا توجد فواتير بعد");
}

TEST(ReceiptsPageView, TheStatCardsWarnOfUnpaidSales) {
    ReceiptsPageSources s = pageSources({});
    // Sets 4,000 as unpaid, which alone decides the tone of the third card: it warns here and
    // turns plain once the amount is 0 below.
    s.totals = ReceiptTotals{3, 25000, 4000, 1};
    const ReceiptsPageView v = receipts_page_view::of(s);
    ASSERT_EQ(v.stats.size(), 4u);
    EXPECT_EQ(v.stats[1].value, "25,000");
    EXPECT_EQ(v.stats[2].tone, Tone::warn);
    s.totals.unpaid = 0;
    EXPECT_EQ(receipts_page_view::of(s).stats[2].tone, Tone::plain);
    // No days were given to the view, so it works out the earliest day from today by itself. It
    // has to agree with the day the provider gives later, or the calendar's limit would jump.
    EXPECT_EQ(v.daysMin, "2025-12-11") << "89 days back while the days are pending";
}

}  // namespace
}  // namespace velora
