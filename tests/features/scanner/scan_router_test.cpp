/*
 * Sends codes through the router and checks both the returned outcome and its traces: the
 * destination, the bill, the delivery list, the stock screens' channel, the sounds and the barcode
 * rows. Most cases await a scan at once; those about waiting keep the pending result, let events
 * run, change the catalogue or the bill, and only then await it. The till is closed until a test
 * opens it, and the screen shown before a scan decides much of where the code goes.
 */
#include "core/scanner/scan_capture_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "domain/common/bidi_text.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/receipts/application/receipt_ledger_filters.h"
#include "features/scanner/application/scan_notice.h"
#include "scan_fixture.h"
#include "support/print_to.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace velora {

// Prints the variant's index and the code only, so two outcomes that differ just in a message, a
// product name or a date look alike in a failure. It sits in velora because the test library finds
// it through the namespace of the outcome types.
void PrintTo(const ScanOutcome& outcome, std::ostream* os) {
    *os << "outcome #" << outcome.index() << " code "
        << scan_outcome::codeOf(outcome).toStdString();
}

namespace {

using scan_test::ScanFixture;
using scan_test::scanItem;
using scan_test::scanTestItems;
using D = Destination;

class ScanRouterTest : public ScanFixture {};

// Where a code lands, by destination, with the till open.
TEST_F(ScanRouterTest, RoutesEachCodeByDestination) {
    open();
    // The screen shown before the scan, the code, the expected outcome and the screen expected
    // afterwards.
    struct Case {
        D showing;
        const char* code;
        ScanOutcome outcome;
        D after;
    };
    // Expected for 6291041500214. The first twelve digits, weighted 1 and 3 in turn, give 18 + 3 x
    // 13 = 57, so the last digit must be 3 to reach 60. The code ending in 3 is valid and the one
    // ending in 4 is not.
    const QString badDigit =
        QStringLiteral("رقم التحقق في الباركود غير صحيح — قراءة أو كتابة خاطئة");
    // The third case shows that spaces around a code are cut before it is matched and reported.
    // The last is a GS1 string: 17 with 270531 is the expiry, 31 May 2027, and 11 with 260101 is a
    // production date. It names neither product nor batch, hence the nullopt.
    const std::vector<Case> cases = {
        {D::sell, "INV-T1-000123", ScanOpenedReceipt{"INV-T1-000123"}, D::receipts},
        {D::materials, "INV-T1-000123", ScanOpenedReceipt{"INV-T1-000123"}, D::receipts},
        {D::buy, " INV-T1-000123 ", ScanOpenedReceipt{"INV-T1-000123"}, D::receipts},
        // Lower case is a product code; so is a number nobody posted.
        {D::customers, "inv-t1-000123", ScanUnknown{"inv-t1-000123"}, D::sell},
        {D::receipts, "INV-T1-000999", ScanUnknown{"INV-T1-000999"}, D::sell},
        {D::customers, "6291041500213", ScanAdded{"6291041500213"}, D::sell},
        {D::materials, "6291041500213", ScanSentToScreen{"6291041500213"}, D::materials},
        {D::receipts, "AMB-1", ScanAmbiguous{"AMB-1", {"Amox", "Bruf"}}, D::sell},
        {D::sell, "AMB-2", ScanAmbiguous{"AMB-2", {}}, D::sell},
        {D::sell, "COLD-1", ScanUnstocked{"COLD-1"}, D::sell},
        {D::sell, "6291041500214", ScanUnreadable{"6291041500214", badDigit}, D::sell},
        {D::sell, "1727053111260101",
         ScanDetailsUnmatched{"1727053111260101", std::nullopt, QDate(2027, 5, 31)}, D::sell},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The cases share one container, so the screen is set anew each time; an earlier case may
        // have moved it.
        show(c.showing);
        // Both searches are filled before each scan, so that a search the router clears can be
        // told from one that was empty anyway.
        m_container->read(receiptLedgerFiltersProvider).setSearch(QStringLiteral("old"));
        m_container->read(productSearchProvider).set(QStringLiteral("typed"));
        const ScanOutcome outcome = scan(c.code);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(last(), std::optional<ScanOutcome>(c.outcome));
        EXPECT_EQ(showing(), c.after);
        if (std::holds_alternative<ScanOpenedReceipt>(outcome)) {
            // The receipt is selected by its row id, inv1, found from the printed number, and the
            // old ledger search is gone.
            EXPECT_EQ(m_container->read(selectedReceiptProvider).state(), QStringLiteral("inv1"));
            EXPECT_EQ(m_container->read(receiptLedgerFiltersProvider).state().search, QString());
        }
        // Only these three outcomes empty the product search. The comparison works both ways:
        // after the others, ScanUnstocked among them, the typed words must still be there.
        const bool clears = std::holds_alternative<ScanUnknown>(outcome) ||
                            std::holds_alternative<ScanUnreadable>(outcome) ||
                            std::holds_alternative<ScanAmbiguous>(outcome);
        EXPECT_EQ(m_container->read(productSearchProvider).state().isEmpty(), clears);
    }
    // Only the one added product reached the bill; nothing waits for a link
    // away from the buy screen.
    ASSERT_EQ(cart().state().lines.size(), 1u);
    EXPECT_EQ(cart().state().lines.front().productId, QStringLiteral("p1"));
    EXPECT_EQ(pending(), std::nullopt);
}

TEST_F(ScanRouterTest, SoundsFollowTheOutcomeAndAnEmptyScanIsSilent) {
    open();
    // White space is cut to nothing, which gives an unknown outcome with an empty code. It is not
    // recorded as the last scan either.
    EXPECT_EQ(scan("  \t "), ScanOutcome{ScanUnknown{}});
    EXPECT_EQ(last(), std::nullopt);
    EXPECT_TRUE(m_sounds->played.empty());
    scan("6291041500213");
    scan("NOPE-77");
    // Turned on only now, so the first two scans take the normal path and the bill keeps its one
    // line.
    m_container->read(scanCaptureProvider).set(true);
    // Captured: recorded with a click, added nowhere.
    EXPECT_EQ(scan(" 4006381333931 "), ScanOutcome{ScanObserved{"4006381333931"}});
    EXPECT_EQ(m_sounds->played,
              (std::vector<SystemSoundKind>{SystemSoundKind::click, SystemSoundKind::alert,
                                            SystemSoundKind::click}));
    EXPECT_EQ(cart().state().lines.size(), 1u);
}

TEST_F(ScanRouterTest, AClosedTillBlocksTheBillButNotTheDelivery) {
    // Blocked before the catalogue is consulted: p3 is not even stocked here.
    show(D::sell);
    // With the till open the same code gives ScanUnstocked, so ScanBlocked here shows that the
    // gate is asked first.
    EXPECT_EQ(scan("COLD-1"), ScanOutcome{ScanBlocked{"COLD-1"}});
    EXPECT_EQ(scan("6291041500213"), ScanOutcome{ScanBlocked{"6291041500213"}});
    EXPECT_TRUE(cart().state().lines.isEmpty());
    show(D::buy);
    const auto counted = scan("6291041500213");
    ASSERT_TRUE(std::holds_alternative<ScanAddedToList>(counted));
    EXPECT_EQ(std::get<ScanAddedToList>(counted).item.id, QStringLiteral("p1"));
    // A second scan of the same product raises the quantity of its line to 2; it does not add
    // another line.
    scan("6291041500213");
    const auto& lines = m_container->read(purchaseFormProvider).state().lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().productId, QStringLiteral("p1"));
    EXPECT_EQ(lines.front().qty, 2);
}

TEST_F(ScanRouterTest, PiecesPerScanReachTheBill) {
    open();
    scan("4006381333931");  // six pieces of a 3 x 10 box
    ASSERT_EQ(cart().state().lines.size(), 1u);
    const CartLine& line = cart().state().lines.front();
    // Quantity times unit factor gives pieces, so the check holds whichever unit the line is
    // counted in.
    EXPECT_EQ(line.qty * line.unitFactor(), 6);
}

// What a stock screen receives: the query, the batch code and the products
// of each code, one event per scan.
TEST_F(ScanRouterTest, StockScreensReceiveEachScanAsAnEvent) {
    // One number is stored in two forms, with 12 digits for p2 and with a leading zero for p1, so
    // a lookup by GTIN has to find both.
    sql({ScanFixture::barcode("00000123", "p3"), ScanFixture::barcode("AB-12", "p4"),
         ScanFixture::barcode("614141123452", "p2"), ScanFixture::barcode("0614141123452", "p1")});
    show(D::stocktake);
    struct Case {
        const char* code;
        const char* query;
        std::optional<QString> batchCode;
        // An empty list means the code was looked up and no product has it; nullopt means nothing
        // was looked up.
        std::optional<QStringList> productIds;
    };
    // 000123 finds p3 because, filled up to eight digits, it is the stored 00000123, while the
    // query drops the zeros. 0000 stays whole, since dropping its zeros would leave nothing to
    // search by. The GS1 case reads 01 with the 14-digit GTIN, then 10 with batch L7. In the next
    // one 17 takes 260200 and 10 takes LOT77.
    const std::vector<Case> cases = {
        // Digits only: searched without leading zeros, every GTIN form looked up.
        {"000123", "123", std::nullopt, QStringList{"p3"}},
        {"0000", "0000", std::nullopt, QStringList{}},
        {"AB-12", "AB-12", std::nullopt, QStringList{"p4"}},
        // GS1 with a GTIN: the GTIN without zeros, its batch, its products.
        {"0100614141123452"
         "10L7",
         "614141123452", QString("L7"), QStringList{"p1", "p2"}},
        // GS1 with a batch and an expiry only: the batch twice, nothing looked up.
        {"1726020010LOT77", "LOT77", QString("LOT77"), std::nullopt},
        {"NOPE-77", "NOPE-77", std::nullopt, QStringList{}},
    };
    auto& events = m_container->read(inventoryScanProvider);
    std::int64_t seq = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(scan(c.code), ScanOutcome{ScanSentToScreen{c.code}});
        ASSERT_TRUE(events.state());
        EXPECT_EQ(events.state()->query, QString::fromUtf8(c.query));
        EXPECT_EQ(events.state()->batchCode, c.batchCode);
        EXPECT_EQ(events.state()->productIds, c.productIds);
        // The first event has seq 1 and each scan that reaches the channel adds one, so after the
        // six cases it is 6.
        EXPECT_EQ(events.state()->seq, ++seq);
    }
    // A GS1 string with only an expiry carries nothing to search by.
    const ScanOutcome unmatched =
        ScanDetailsUnmatched{"1727053111260101", std::nullopt, QDate(2027, 5, 31)};
    EXPECT_EQ(scan("1727053111260101"), unmatched);
    // No event was sent: seq is still 6, and the channel keeps its last event.
    EXPECT_EQ(events.state()->seq, seq);
    // The same code twice is two events, and a screen hears both.
    int heard = 0;
    auto subscription = m_container->listen(inventoryScanProvider, [&heard](auto&) { ++heard; });
    scan("AB-12");
    scan("AB-12");
    EXPECT_EQ(heard, 2);
    // The two scans differ only in seq, 7 and 8.
    EXPECT_EQ(events.state()->seq, seq + 2);
    EXPECT_EQ(m_sounds->played.back(), SystemSoundKind::click);
    EXPECT_TRUE(cart().state().lines.isEmpty());
}

TEST_F(ScanRouterTest, AReceiptNumberOnAStockScreenOpensTheReceipt) {
    show(D::expiry);
    EXPECT_EQ(scan("INV-T1-000123"), ScanOutcome{ScanOpenedReceipt{"INV-T1-000123"}});
    EXPECT_EQ(showing(), D::receipts);
    // The number is matched as a receipt before the stock screen gets its turn, so the channel
    // stays empty. No open till is needed.
    EXPECT_FALSE(m_container->read(inventoryScanProvider).state());
}

// A dialog that holds the scans takes them on any screen; once released the
// same code goes to the bill again.
TEST_F(ScanRouterTest, AHoldSendsScansToTheChannelUntilReleased) {
    open();
    show(D::receipts);
    auto& holds = m_container->read(inventoryScanHoldsProvider);
    // From here the hold, not the screen shown, decides where product codes go.
    holds.hold();
    EXPECT_EQ(scan("6291041500213"), ScanOutcome{ScanSentToScreen{"6291041500213"}});
    EXPECT_EQ(m_container->read(inventoryScanProvider).state()->productIds, QStringList{"p1"});
    EXPECT_EQ(showing(), D::receipts);
    EXPECT_TRUE(cart().state().lines.isEmpty());
    // A receipt number still opens its receipt.
    EXPECT_EQ(scan("INV-T1-000123"), ScanOutcome{ScanOpenedReceipt{"INV-T1-000123"}});
    holds.release();
    EXPECT_EQ(scan("6291041500213"), ScanOutcome{ScanAdded{"6291041500213"}});
    EXPECT_EQ(showing(), D::sell);
    EXPECT_EQ(cart().state().lines.size(), 1u);
}

// The launcher leaves the destination as it was: a scan there still goes to
// the stock screen last chosen, which nobody is listening on.
TEST_F(ScanRouterTest, OnTheLauncherAfterAStockScreenScansStillGoToTheChannel) {
    // Open, so that the empty bill below comes from the routing and not from a closed till.
    open();
    show(D::movement);
    m_container->read(atHomeProvider).enterLauncher();
    EXPECT_EQ(scan("6291041500213"), ScanOutcome{ScanSentToScreen{"6291041500213"}});
    EXPECT_EQ(m_sounds->played, std::vector<SystemSoundKind>{SystemSoundKind::click});
    EXPECT_TRUE(cart().state().lines.isEmpty());
}

TEST_F(ScanRouterTest, AnUnknownCodeOnTheBuyScreenWaitsAndLinks) {
    show(D::buy);
    // The literal is split after \x1d because a hex escape takes in every hex digit that follows,
    // and would swallow the next field. The separator itself ends the batch, which has no fixed
    // length; without it LOT9 would run on into the GTIN.
    EXPECT_EQ(scan("17270531"
                   "10LOT9"
                   "\x1d"
                   "0109501101530003"),
              ScanOutcome{ScanUnknown{"17270531"
                                      "10LOT9"
                                      "\x1d"
                                      "0109501101530003"}});
    // Only the GTIN waits to be linked, not the whole GS1 string.
    EXPECT_EQ(pending(), QStringLiteral("09501101530003"));
    const auto linked = testing::await(router().linkPendingTo(scanItem("p2", "Bruf")));
    ASSERT_TRUE(linked);
    EXPECT_TRUE(std::holds_alternative<ScanAddedToList>(*linked));
    EXPECT_EQ(pending(), std::nullopt);
    const auto& lines = m_container->read(purchaseFormProvider).state().lines;
    ASSERT_EQ(lines.size(), 1u);
    // The batch came with the scan and not with the link, so it has to be kept while the code
    // waits.
    EXPECT_EQ(lines.front().batchNumber, QStringLiteral("LOT9"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = '09501101530003' AND "
                    "product_id = 'p2'"),
              1);
    // Nothing waits now: a link is none and changes nothing.
    EXPECT_EQ(testing::await(router().linkPendingTo(scanItem("p1", "Amox"))), std::nullopt);
}

TEST_F(ScanRouterTest, LinkRefusalsClearTheWaitingCodeAndWriteNothing) {
    show(D::buy);
    struct Case {
        const char* code;
        const char* actor;
        ScanOutcome outcome;
    };
    const QString refused = QStringLiteral("لا تملك صلاحية إدارة المواد");
    // The first code already belongs to Amox, so linking it to Bruf is refused with the owner's
    // name. The second is free, but the cashier may not manage products.
    const std::vector<Case> cases = {
        {"6291041500213", "m1", ScanLinkRefused{"6291041500213", "Amox"}},
        {"NEW-77", "c1", ScanLinkNotPermitted{"NEW-77", refused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        m_actor = QString::fromLatin1(c.actor);
        // The new container makes the profile provider run again with the changed actor. The
        // database stays, but the catalogue has to be set again.
        makeContainer();
        catalogue().set(CatalogueList{scanTestItems()});
        show(D::buy);
        const auto rows = count("SELECT COUNT(*) FROM product_barcodes");
        // Set directly, since a scan of 6291041500213 on this screen would find Amox and leave
        // nothing waiting.
        m_container->read(pendingBarcodeLinkProvider).set(QString::fromLatin1(c.code));
        const auto outcome = testing::await(router().linkPendingTo(scanItem("p2", "Bruf")));
        EXPECT_EQ(outcome, std::optional<ScanOutcome>(c.outcome));
        EXPECT_EQ(pending(), std::nullopt);
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes"), rows);
        EXPECT_TRUE(m_container->read(purchaseFormProvider).state().lines.empty());
    }
    // The refused link left the barcode with its first owner.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = '6291041500213' AND "
                    "product_id = 'p1'"),
              1);
}

TEST_F(ScanRouterTest, ALinkAwayFromTheBuyScreenAddsOneUnitUnlessTheTillIsClosed) {
    show(D::sell);
    m_container->read(pendingBarcodeLinkProvider).set(QStringLiteral("NEW-1"));
    EXPECT_EQ(testing::await(router().linkPendingTo(scanItem("p1", "Amox"))),
              std::optional<ScanOutcome>(ScanBlocked{"NEW-1"}));
    EXPECT_TRUE(m_sounds->played.empty());  // blocked after a link: no sound
    // The closed till stops only the adding: the link made before it is kept.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = 'NEW-1'"), 1);
    open();
    m_container->read(pendingBarcodeLinkProvider).set(QStringLiteral("NEW-2"));
    EXPECT_EQ(testing::await(router().linkPendingTo(scanItem("p1", "Amox"))),
              std::optional<ScanOutcome>(ScanAdded{"NEW-2"}));
    // Only NEW-2 added a line; the blocked NEW-1 is not caught up on when the till opens.
    EXPECT_EQ(cart().state().lines.size(), 1u);
}

TEST_F(ScanRouterTest, AProductStillLoadingIsFoundWhenItArrives) {
    open();
    catalogue().set(std::nullopt);  // first load still running
    auto scanning = router().handle(QStringLiteral("COLD-1"));
    // Lets the scan run as far as it can without a catalogue. Had the list been loaded without
    // Cold, the answer would have been ScanUnstocked.
    testing::drainEvents(120);
    catalogue().set(CatalogueList{scanItem("p3", "Cold")});
    EXPECT_EQ(testing::await(std::move(scanning)), ScanOutcome{ScanAdded{"COLD-1"}});
}

// A scan that waits for the catalogue still lands in the bill that was
// active when it arrived, and scans finish in the order they came.
TEST_F(ScanRouterTest, AScanLandsInTheBillItArrivedIn) {
    open();
    catalogue().set(std::nullopt);
    const QString first = cart().state().id;
    auto waiting = router().handle(QStringLiteral("6291041500213"));
    // NOPE-1 has no product to wait for, yet it must not overtake the first scan.
    auto second = router().handle(QStringLiteral("NOPE-1"));
    testing::drainEvents(80);
    bills().openNew();
    ASSERT_NE(cart().state().id, first);
    catalogue().set(CatalogueList{scanTestItems()});
    EXPECT_EQ(testing::await(std::move(waiting)), ScanOutcome{ScanAdded{"6291041500213"}});
    EXPECT_EQ(testing::await(std::move(second)), ScanOutcome{ScanUnknown{"NOPE-1"}});
    // Awaiting the results in turn would not prove their order; the last recorded outcome does.
    EXPECT_EQ(last(), std::optional<ScanOutcome>(ScanUnknown{"NOPE-1"}));
    EXPECT_TRUE(cart().state().lines.isEmpty());
    // The line went into the bill active when handle() was called, although another was active
    // when the catalogue came back.
    const CartState parked = bills().billOf(first);
    ASSERT_EQ(parked.lines.size(), 1u);
    EXPECT_EQ(parked.lines.front().productId, QStringLiteral("p1"));
}

TEST_F(ScanRouterTest, AScanDuringAPostingGoesIntoTheFreshBill) {
    open();
    const QString posted = cart().state().id;
    // While the freeze lasts a scan still reports that it was added, but the bill being posted
    // must not change, so its lines stay empty.
    auto freeze = cart().freeze();
    EXPECT_EQ(scan("6291041500213"), ScanOutcome{ScanAdded{"6291041500213"}});
    EXPECT_TRUE(cart().state().lines.isEmpty());
    // The bill is reset as posted while the freeze is still held, and only then is the freeze let
    // go. After both steps the scanned line shows in a bill with a new id.
    ASSERT_TRUE(freeze->resetPosted(posted));
    freeze.reset();
    EXPECT_NE(cart().state().id, posted);
    ASSERT_EQ(cart().state().lines.size(), 1u);
}

TEST_F(ScanRouterTest, APendingCodeWaitsForItsNewProduct) {
    show(D::buy);
    scan("NEW-5");
    ASSERT_EQ(pending(), QStringLiteral("NEW-5"));
    // The catalogue does not hold p9 yet, so the link has to wait for a list that does, much as a
    // scan waits for a product still loading.
    auto linking = router().linkPendingToId(QStringLiteral("p9"));
    testing::drainEvents(120);
    catalogue().set(CatalogueList{scanItem("p1", "Amox"), scanItem("p9", "Nine")});
    const auto outcome = testing::await(std::move(linking));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<ScanAddedToList>(*outcome));
    // Cancelling once the link is done is allowed and leaves no code waiting.
    router().cancelPendingLink();
    EXPECT_EQ(pending(), std::nullopt);
}

}  // namespace
}  // namespace velora
