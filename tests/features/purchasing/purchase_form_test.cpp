// The purchase form's operations: scans counted and batches adopted, carton
// codes within their window, the merge a carton code makes (refused when the
// scanned line carries extras), opening mode, shortages, and the lock a
// posting holds while scans wait.

#include "features/purchasing/application/purchase_form.h"
#include "core/utils/clock.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Drives a PurchaseForm directly, with no window or database, and reads each result back from the
// form's state. The fixture gives every test its own form and a clock that moves only when told,
// so the time limits are exact. Scans go in through addProduct, carton codes through
// applyCartonDetails, which acts on the line the form remembers from the last scan, and edits
// through updateLine, which replaces a whole line. The item built here holds 2 strips of 10 by
// default, so a box is 20 pieces.
CatalogueItem formItem(const char* id, std::int64_t stripsPerBox = 2,
                       std::int64_t piecesPerStrip = 10) {
    CatalogueItem item;
    item.id = QString::fromLatin1(id);
    item.name = QStringLiteral("Name ") + item.id;
    item.dosageForm = DosageForm::tablet;
    item.unitsPerStrip = piecesPerStrip;
    item.unitsPerPack = stripsPerBox * piecesPerStrip;
    return item;
}

// The clock is declared before the form because members are built in order and the form is
// constructed from it. Every scan costs 1,000 for one piece, which makes a default box 20,000.
class PurchaseFormTest : public ::testing::Test {
protected:
    TestClock m_clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    PurchaseForm m_form{m_clock};

    const QList<PurchaseDraftLine>& lines() const { return m_form.state().lines; }
    void scan(const char* product, std::optional<QString> batch = std::nullopt,
              std::optional<QDate> expiry = std::nullopt) {
        m_form.addProduct(formItem(product), UnitCost{1000, 1}, batch, expiry);
    }
};

TEST_F(PurchaseFormTest, ScansCountOnTheirLineOrAdoptABatch) {
    scan("P1");
    scan("P1");
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].qty, 2);
    EXPECT_EQ(lines()[0].unitCostIqd, 20000);  // a box of 2 × 10 at 1,000 a piece

    // A scan with a batch first looks for a line of the product without one. It counts there too,
    // so the quantity goes from 2 to 3 while the batch and expiry are filled in.
    scan("P1", QStringLiteral("B7"), QDate(2027, 8, 1));
    ASSERT_EQ(lines().size(), 1);  // the batch-less line took the batch
    EXPECT_EQ(lines()[0].qty, 3);
    EXPECT_EQ(lines()[0].batchNumber, QStringLiteral("B7"));
    EXPECT_EQ(lines()[0].expiryDate, QDate(2027, 8, 1));
    EXPECT_TRUE(lines()[0].scanned);

    // The only P1 line now holds B7, so another batch can neither count on it nor be adopted by
    // it.
    scan("P1", QStringLiteral("C8"));
    EXPECT_EQ(lines().size(), 2);
    scan("P1");  // no batch-less line left: a new one
    EXPECT_EQ(lines().size(), 3);
}

TEST_F(PurchaseFormTest, ACartonCodeAppliesWithinThreeMinutes) {
    struct Case {
        std::int64_t afterMs;
        bool applies;
    };
    // The limit is inclusive: at 180 seconds the code still applies, one second later it does not.
    for (const Case k : {Case{180 * 1000, true}, Case{181 * 1000, false}}) {
        m_form.reset();
        scan("P1");
        // The clock is never set back between cases; only the time since the fresh scan counts.
        m_clock.advance(k.afterMs);
        // The lot is typed with spaces and in small letters to show that it is trimmed and
        // capitalised before it reaches the line.
        const auto name = m_form.applyCartonDetails(QStringLiteral(" x1 "), QStringLiteral("CODE"),
                                                    QDate(2027, 2, 1));
        EXPECT_EQ(name.has_value(), k.applies) << k.afterMs;
        // The carton's lot in capitals, as a typed one.
        EXPECT_EQ(lines()[0].batchNumber, k.applies ? QStringLiteral("X1") : QString());
    }
}

TEST_F(PurchaseFormTest, OneCodePerRememberedLineAndNoneAfterItIsRemoved) {
    scan("P1");
    EXPECT_TRUE(m_form.applyCartonDetails(QStringLiteral("A"), QStringLiteral("c1"), std::nullopt));
    // The remembered line has already taken c1, so a different code is refused even though the
    // time has not run out.
    EXPECT_FALSE(
        m_form.applyCartonDetails(QStringLiteral("B"), QStringLiteral("c2"), std::nullopt));
    // Reading the same code again is accepted, so a carton read twice is no error.
    EXPECT_TRUE(m_form.applyCartonDetails(QStringLiteral("A"), QStringLiteral("c1"), std::nullopt));
    // A new scan moves the memory to the P2 line, which has had no code yet; c2, refused a moment
    // ago, now applies.
    scan("P2");
    EXPECT_TRUE(m_form.applyCartonDetails(QStringLiteral("B"), QStringLiteral("c2"), std::nullopt));
    m_form.removeLine(1);
    EXPECT_EQ(m_form.cartonLine(), std::nullopt);
    EXPECT_FALSE(
        m_form.applyCartonDetails(QStringLiteral("B"), QStringLiteral("c2"), std::nullopt));
}

TEST_F(PurchaseFormTest, ACartonOfAKnownBatchMergesIntoItsLine) {
    scan("P1", QStringLiteral("K1"));
    scan("P2");
    scan("P1");  // a third line, batch-less: adopts? no, P1 has only K1, so a new line
    ASSERT_EQ(lines().size(), 3);
    const auto name =
        m_form.applyCartonDetails(QStringLiteral("K1"), QStringLiteral("code"), std::nullopt);
    EXPECT_EQ(name, QStringLiteral("Name P1"));
    ASSERT_EQ(lines().size(), 2);
    EXPECT_EQ(lines()[0].qty, 2);
    EXPECT_EQ(m_form.cartonLine(), 0);
}

// The merge keeps only the scanned line's quantity: with extras on it, the
// code is refused and both lines stay as they were.
TEST_F(PurchaseFormTest, AMergeNeverDropsTheScannedLinesExtras) {
    struct Case {
        const char* name;
        std::function<void(PurchaseDraftLine&)> extra;
    };
    const std::vector<Case> cases{
        {"free units", [](PurchaseDraftLine& l) { l.bonusQty = 2; }},
        {"discount", [](PurchaseDraftLine& l) { l.discountIqd = 500; }},
        {"new price", [](PurchaseDraftLine& l) { l.suggestedPriceIqd = 9000; }},
        {"promise",
         [](PurchaseDraftLine& l) {
             l.promisedBonusQty = 3;
             l.repId = QStringLiteral("r1");
         }},
    };
    for (const Case& k : cases) {
        m_form.reset();
        scan("P1", QStringLiteral("K1"));
        m_form.addLine(purchase_form::deliveryLine(formItem("P1"), std::nullopt, std::nullopt,
                                                   std::nullopt, QDate(2026, 5, 4)));
        PurchaseDraftLine scanned = lines()[1];
        k.extra(scanned);
        m_form.updateLine(1, scanned);
        // This must be a copy: lines() returns a reference, which would be compared with itself
        // below. Whole lines are compared, so a half-made merge would show as well.
        const QList<PurchaseDraftLine> before = lines();
        EXPECT_EQ(
            m_form.applyCartonDetails(QStringLiteral("K1"), QStringLiteral("code"), std::nullopt),
            std::nullopt)
            << k.name;
        EXPECT_EQ(lines(), before) << k.name;
    }
}

TEST_F(PurchaseFormTest, PaidFollowsTheTotalForCashAndIsClamped) {
    scan("P1");
    m_form.setSettlement(PurchaseSettlement::cash);
    EXPECT_EQ(m_form.state().paidIqd, 20000);
    scan("P1");
    // The line is written back unchanged; with cash, paid then equals the new total of 2 × 20,000.
    m_form.updateLine(0, lines()[0]);
    EXPECT_EQ(m_form.state().paidIqd, 40000);
    m_form.setSettlement(PurchaseSettlement::credit);
    EXPECT_EQ(m_form.state().paidIqd, 0);
    // On credit the paid amount is free between 0 and the total, so 99,999,999 is held to 40,000
    // and -5 to 0.
    m_form.setPaid(99999999);
    EXPECT_EQ(m_form.state().paidIqd, 40000);
    m_form.setPaid(-5);
    EXPECT_EQ(m_form.state().paidIqd, 0);
    m_form.setSupplierDiscountPercent(140);
    EXPECT_EQ(m_form.state().supplierDiscountPercent, 100);
}

TEST_F(PurchaseFormTest, OpeningModeKeepsLinesAndTheDraftButNotTheSupplier) {
    scan("P1");
    m_form.setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("Alpha")});
    m_form.setSupplierDoc(QStringLiteral("A-77"), QDate(2026, 5, 1));
    m_form.setSettlement(PurchaseSettlement::cash);
    const QString draftId = m_form.state().draftId;
    m_form.setOpening(true);
    PurchaseDraftLine withLoose = lines()[0];
    // Loose pieces are given between the two switches; after the return to an ordinary purchase
    // the line reads 0 again.
    withLoose.loosePieces = 4;
    m_form.updateLine(0, withLoose);
    m_form.setOpening(false);
    const PurchaseFormState& s = m_form.state();
    EXPECT_EQ(s.draftId, draftId);
    EXPECT_FALSE(s.opening);
    ASSERT_EQ(s.lines.size(), 1);
    EXPECT_EQ(s.lines[0].loosePieces, 0);
    // The supplier, its document and the cash settlement do not survive the round trip. Settlement
    // is back on credit, so nothing counts as paid.
    EXPECT_EQ(s.supplierId, std::nullopt);
    EXPECT_EQ(s.supplierDocNo, std::nullopt);
    EXPECT_EQ(s.settlement, PurchaseSettlement::credit);
    EXPECT_EQ(s.paidIqd, 0);
}

TEST_F(PurchaseFormTest, ShortagesAddWholePacksOfProductsNotOnTheForm) {
    scan("P1");
    const PackConfig twoByTen(DosageForm::tablet, 2, 10);
    // P1 is already on the form, so its entry is skipped and the line keeps what was scanned.
    m_form.addShortages({
        {QStringLiteral("P1"), QStringLiteral("again"), twoByTen, 40, {100, 1}, 0, {}, 0},
        {QStringLiteral("P2"), QStringLiteral("Two"), twoByTen, 25, {100, 1}, 700, 7000, 3},
        {QStringLiteral("P3"), QStringLiteral("Three"), std::nullopt, 0, {450, 1}, 0, {}, 0},
    });
    ASSERT_EQ(lines().size(), 3);
    EXPECT_EQ(lines()[1].productId, QStringLiteral("P2"));
    EXPECT_EQ(lines()[1].level, PackLevel::box);
    // 25 pieces in boxes of 20 round up to 2 boxes, and a piece cost of 100 makes 2,000 a box.
    EXPECT_EQ(lines()[1].qty, 2);
    EXPECT_EQ(lines()[1].unitCostIqd, 2000);
    EXPECT_EQ(lines()[1].currentBoxPriceIqd, 7000);
    // The expiry is only a proposal, the first of the month one year after the clock's date, so it
    // is not marked as entered.
    EXPECT_EQ(lines()[1].expiryDate, QDate(2027, 5, 1));
    EXPECT_FALSE(lines()[1].expiryEntered);
    // Without a pack and with a count of 0 the line still gets a quantity of 1, and the cost is
    // taken as it is.
    EXPECT_EQ(lines()[2].qty, 1);
    EXPECT_EQ(lines()[2].unitCostIqd, 450);
}

// While a posting runs, scans wait; once the form is reset and unlocked they
// go onto the new draft.
TEST_F(PurchaseFormTest, ScansDuringAPostingGoOntoTheNextDraft) {
    scan("P1");
    const QString posted = m_form.state().draftId;
    m_form.lock();
    // P1 is on the form, yet the count is turned away because of the lock.
    EXPECT_FALSE(m_form.countOneMore(QStringLiteral("P1")));
    scan("P2");
    // An edit is dropped, not kept for later: had the empty line been taken, the product below
    // would no longer be P1.
    m_form.updateLine(0, PurchaseDraftLine{});
    EXPECT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].productId, QStringLiteral("P1"));
    // The reset comes while the form is still locked, so the waiting P2 scan meets an empty draft
    // and not the posted lines.
    m_form.reset();
    m_form.unlock();
    EXPECT_NE(m_form.state().draftId, posted);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].productId, QStringLiteral("P2"));
}

}  // namespace
}  // namespace velora
