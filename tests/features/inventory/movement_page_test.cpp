// The movement page and its invoice dialog on screen: pictures at each width
// and at 125 %, scans that select or narrow the list, the empty catalogue,
// the keyboard path into an invoice, and the dialog's wording, its return
// button (live with the receipt and the right) and the return sheet over it.

#include "features/inventory/presentation/movement_page.h"

#include "core/session/permission_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/movement_providers.h"
#include "features/inventory/presentation/movement_invoice_dialog.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/receipts/presentation/return_sheet.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/pos_modal.h"
#include "kit/nav/page_search_field.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_table.h"
#include "kit/page/page_tabs.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QLineEdit>
#include <QListView>

namespace velora {
namespace {

// A product of 20 units per pack and 10 per strip, whatever its form. Its stock is given here on
// its own and is not worked out from the ledger.
CatalogueItem movementProduct(const char* id, const char* name, std::int64_t onHand,
                              DosageForm form = DosageForm::tablet) {
    CatalogueItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromUtf8(name);
    i.qtyOnHand = onHand;
    i.dosageForm = form;
    i.unitsPerPack = 20;
    i.unitsPerStrip = 10;
    return i;
}

// qty is signed, negative for stock going out. The balance is passed in, not computed, so a caller
// who changes one quantity has to correct the balances of the later movements too.
ProductMovement movementRow(int n, const char* at, std::int64_t qty, const char* type,
                            std::int64_t balance) {
    ProductMovement m;
    // Padded to three digits, so 9 becomes m009.
    m.id = QStringLiteral("m%1").arg(n, 3, 10, QLatin1Char('0'));
    m.movementType = QString::fromLatin1(type);
    m.qtyDelta = qty;
    // The Z at the end of the text makes the time UTC.
    m.occurredAt = QDateTime::fromString(QString::fromLatin1(at), Qt::ISODateWithMs);
    m.balanceAfter = balance;
    m.warehouseName = QStringLiteral("المخزن الرئيسي");
    return m;
}

// Amoxil's history, newest first: sales, a customer return, a transfer, a
// purchase in its second of three parts and the opening.
ProductLedger amoxilLedger() {
    // Read from the bottom up, the balances form an unbroken chain: 140, less 15 is 125, the count
    // leaves 125, plus 200 is 325, less 5 is 320, less 40 is 280, less 35 is 245, plus 5 is 250,
    // less 20 is 230. The last one equals the stock of p1 in catalogue() and its net in start().
    ProductLedger l;
    ProductMovement sale = movementRow(9, "2025-11-12T10:15:00.000Z", -20, "sale_out", 230);
    sale.invoiceId = QStringLiteral("inv-sale");
    sale.docNo = QStringLiteral("INV-T1-000031");
    sale.partyName = QStringLiteral("أحمد كريم");
    ProductMovement back = movementRow(8, "2025-11-11T09:00:00.000Z", 5, "sale_return_in", 250);
    back.invoiceId = QStringLiteral("inv-back");
    back.docNo = QStringLiteral("RET-T1-000004");
    ProductMovement sale2 = movementRow(7, "2025-11-10T12:30:00.000Z", -35, "sale_out", 245);
    // start() overrides the documents of inv-sale, inv-back and inv-pur but not those of inv-sale2
    // and inv-sale3; a test that opens either has to add its own.
    sale2.invoiceId = QStringLiteral("inv-sale2");
    sale2.docNo = QStringLiteral("INV-T1-000027");
    // No invoice id, so Enter on this row must open nothing; the keyboard test uses it for that.
    ProductMovement out = movementRow(6, "2025-11-06T08:00:00.000Z", -40, "transfer_out", 280);
    ProductMovement waste = movementRow(5, "2025-11-05T14:00:00.000Z", -5, "damage_out", 320);
    ProductMovement purchase = movementRow(4, "2025-11-04T07:45:00.000Z", 200, "purchase_in", 325);
    purchase.invoiceId = QStringLiteral("inv-pur");
    purchase.docNo = QStringLiteral("PUR-T1-000012");
    purchase.partyName = QStringLiteral("مذخر الرافدين");
    // The supplier's own number, kept apart from docNo, which is the number given to the purchase
    // here.
    purchase.supplierDocNo = QStringLiteral("RF-2291");
    purchase.supplierDocPart = 2;
    purchase.supplierDocParts = 3;
    // A change of zero leaves the balance at 125 and adds to neither total, even though its type
    // is an outgoing one.
    ProductMovement count = movementRow(3, "2025-11-02T09:00:00.000Z", 0, "adjustment_out", 125);
    ProductMovement sale3 = movementRow(2, "2025-10-28T11:00:00.000Z", -15, "sale_out", 125);
    sale3.invoiceId = QStringLiteral("inv-sale3");
    sale3.docNo = QStringLiteral("INV-T1-000009");
    ProductMovement opening = movementRow(1, "2025-10-20T06:00:00.000Z", 140, "opening", 140);
    // The order matters beyond the picture: the keyboard test expects the sale at row 0 and the
    // transfer at row 3.
    l.rows = {sale, back, sale2, out, waste, purchase, count, sale3, opening};
    // In is 140 + 200 + 5 = 345, out is 15 + 5 + 40 + 35 + 20 = 115, and the difference is the
    // final balance of 230.
    l.totalRows = 9;
    l.totalIn = 345;
    l.totalOut = 115;
    return l;
}

// Builds the same two lines for every kind of document, so that the dialogs differ just by type,
// number, party and discount. An empty party stands for a document without a name on it.
ReceiptData invoiceData(const char* type, const char* docNo, std::optional<QString> party,
                        std::int64_t discount) {
    ReceiptData d;
    d.docType = QString::fromLatin1(type);
    d.docNo = QString::fromLatin1(docNo);
    d.partyName = std::move(party);
    d.occurredAt = QDateTime(QDate(2025, 11, 12), QTime(10, 15), Qt::UTC);
    ReceiptLine box;
    box.productName = QStringLiteral("Amoxil 500 كبسول");
    // The quantity is in base units: 20 at 10 per box are 2 boxes, and 2 × 4,500 gives the line
    // total of 9,000.
    box.quantity = 20;
    box.unitFactor = 10;
    box.unitName = QStringLiteral("علبة");
    box.unitPriceIqd = 4500;
    box.lineTotalIqd = 9000;
    ReceiptLine loose;
    loose.productName = QStringLiteral("بنادول إكسترا — شريط مفتوح بعدد غير كامل من الحبات");
    // No unit name or factor is set, so the price applies to the single unit: 7 × 250 = 1,750.
    // With the boxes that makes the subtotal of 10,750.
    loose.quantity = 7;
    loose.unitPriceIqd = 250;
    loose.lineTotalIqd = 1750;
    d.lines = {box, loose};
    d.subtotalIqd = 10750;
    d.discountIqd = discount;
    d.totalIqd = 10750 - discount;
    return d;
}

// Products, ledgers and documents are fixed by overrides, while the receipts rows are real
// database rows, so a test can add to them with sql() and watch the open dialog follow. start()
// comes before openPage(), and openPage() before the helpers that read the page.
class MovementPageTest : public testing::ScreenFixture {
protected:
    MovementPageTest() : ScreenFixture(QStringLiteral("inventory")) {}

    bool makesContainerAtSetUp() override { return false; }

    // Supplied through this hook, which is why the list in start() does not name it.
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The order counts: the first product is the one shown on entry, and filtered lists keep this
    // order. p3 has no stock.
    static CatalogueList catalogue() {
        return QList<CatalogueItem>{
            movementProduct("p1", "Amoxil 500 كبسول", 230, DosageForm::capsule),
            movementProduct("p2", "بنادول إكسترا", 48), movementProduct("p3", "Augmentin 1g", 0),
            movementProduct("p4", "شراب السعال للأطفال", 12, DosageForm::bottle)};
    }

    // Leaving items out gives the four products of catalogue(), whereas an empty list is taken as
    // given and shows the empty page. The rows written at the end match invoiceData(): 10,750 less
    // 500 is 10,250, and 20 + 7 is 27 units.
    void start(bool mayReturn = true, std::optional<CatalogueList> items = std::nullopt) {
        // Covers a positive, a zero and a negative net; p4 has no entry at all.
        QMap<QString, MovementListEntry> net;
        net.insert(QStringLiteral("p1"), {230});
        net.insert(QStringLiteral("p2"), {0});
        net.insert(QStringLiteral("p3"), {-6});
        // Ledgers and documents are overridden one id at a time, so a new product or invoice needs
        // an entry of its own. inv-void answers with no receipt, which is how the test gets a
        // document that cannot be loaded.
        makeContainer({
            catalogueProvider.overrideWithValue(items.value_or(catalogue())),
            movementNetByProductProvider.overrideWithValue(net),
            productLedgerProvider(QStringLiteral("p1")).overrideWithValue(amoxilLedger()),
            productLedgerProvider(QStringLiteral("p2")).overrideWithValue(ProductLedger::empty()),
            productLedgerProvider(QStringLiteral("p3")).overrideWithValue(ProductLedger::empty()),
            productLedgerProvider(QStringLiteral("p4")).overrideWithValue(ProductLedger::empty()),
            movementInvoiceProvider(QStringLiteral("inv-pur"))
                .overrideWithValue(
                    invoiceData("purchase", "PUR-T1-000012", QStringLiteral("مذخر الرافدين"), 0)),
            movementInvoiceProvider(QStringLiteral("inv-sale"))
                .overrideWithValue(
                    invoiceData("sale", "INV-T1-000031", QStringLiteral("أحمد كريم"), 500)),
            movementInvoiceProvider(QStringLiteral("inv-back"))
                .overrideWithValue(invoiceData("sale_return", "RET-T1-000004", std::nullopt, 0)),
            movementInvoiceProvider(QStringLiteral("inv-void"))
                .overrideWithValue(std::optional<ReceiptData>()),
            canProvider(Permission::returnSale).overrideWithValue(mayReturn),
        });
        // The receipts rows behind the sale and the customer return, live.
        sql({testing::insertRow("invoices", {{"id", "inv-sale"},
                                             {"doc_type", "sale"},
                                             {"doc_no", "INV-T1-000031"},
                                             {"status", "posted"},
                                             {"total_iqd", "10250"}}),
             testing::insertRow("invoice_items", {{"id", "it1"},
                                                  {"invoice_id", "inv-sale"},
                                                  {"line_no", "1"},
                                                  {"qty_base_units", "27"}}),
             testing::insertRow("invoices", {{"id", "inv-back"},
                                             {"doc_type", "sale_return"},
                                             {"doc_no", "RET-T1-000004"},
                                             {"status", "posted"}})});
    }

    // Reuses the window but builds a new page on each call; the window owns the page and discards
    // the one before, so widgets found earlier must not be kept.
    void openPage(int width, int height) {
        if (!m_window)
            window(width, height);
        else
            m_window->resize(width, height);
        auto* scope = new PosLayoutScope;
        m_page = new MovementPage(*m_container);
        scope->setChild(m_page);
        m_window->setCentralWidget(scope);
        settle();
    }

    QString searchText() { return part<PageSearchField>("movementSearch")->edit()->text(); }

    // Reads the ids from the holder's state, not from the list widget, in the order they are
    // listed.
    QStringList listedIds() {
        QStringList out;
        for (const MovementListItem& i : m_page->holder().state().list)
            out << i.id;
        return out;
    }

    QString textOf(const char* name) {
        auto* block = part<TextBlock>(name);
        return block ? block->text() : QStringLiteral("<none>");
    }

    // Opens the dialog directly, without going through a ledger row, so it also works for
    // inv-void, which no row refers to.
    OverlayRoute* openInvoice(const char* id) {
        OverlayRoute* route =
            showMovementInvoiceModal(m_page, *m_container, QString::fromLatin1(id));
        settle();
        return route;
    }

    // The number of overlays open over the window: 0 with the page alone, 2 with the return sheet
    // over the dialog.
    int routes() { return static_cast<int>(OverlayHost::of(m_window.get())->routes().size()); }

    MovementPage* m_page = nullptr;
};

// Four sizes in two granularities give eight pictures; the loops put the names together, as in
// movement-1366-125-week.png.
TEST_F(MovementPageTest, PicturesAtEachWidthInBothGranularities) {
    start();
    struct Size {
        int width;
        int height;
        int scale;
        const char* name;
    };
    const Size sizes[] = {{1366, 768, 100, "1366"},
                          {1280, 800, 100, "1280"},
                          {900, 800, 100, "900"},
                          {1366, 768, 125, "1366-125"}};
    for (const Size& s : sizes) {
        // Set before the page is built, so that its layout starts at this scale.
        DisplayScale::setPercent(s.scale);
        openPage(s.width, s.height);
        for (const auto g : {ChartGranularity::day, ChartGranularity::week}) {
            SCOPED_TRACE(s.name);
            m_page->holder().setGranularity(g);
            settle();
            snapshot(QStringLiteral("movement-%1-%2.png")
                         .arg(QString::fromLatin1(s.name), g == ChartGranularity::day
                                                               ? QStringLiteral("day")
                                                               : QStringLiteral("week")));
        }
        m_page->holder().setGranularity(ChartGranularity::day);
    }
    // The scale is shared by the whole test program, so it is put back for the tests that follow.
    DisplayScale::setPercent(100);

    // The first product shows before anything is chosen.
    const MovementView& v = m_page->holder().state();
    // The detail is optional, and the next line reads through it.
    ASSERT_TRUE(v.detail);
    EXPECT_EQ(v.detail->productId, QStringLiteral("p1"));
    EXPECT_EQ(textOf("movementProductName"), QStringLiteral("Amoxil 500 كبسول"));
}

TEST_F(MovementPageTest, PhoneListFloatsWhileSearchingAndChoosingClosesIt) {
    start();
    openPage(800, 900);
    ASSERT_TRUE(m_page->isPhone());
    EXPECT_FALSE(m_page->floatingShown());
    auto* search = part<PageSearchField>("movementSearch");
    search->edit()->setFocus(Qt::OtherFocusReason);
    // The letter occurs in several Arabic product names, so the list keeps at least two rows to
    // choose from.
    testing::typeInto(search->edit(), QStringLiteral("ب"));
    settle();
    EXPECT_TRUE(m_page->floatingShown());
    snapshot(QStringLiteral("movement-phone-search.png"));

    // Down and Enter in the search choose from the floating list.
    const QStringList listed = listedIds();
    // The ids were copied before the keys go in, because choosing clears the search and brings the
    // full list back. The first Down marks row 0 and the second row 1, hence listed[1] at the end.
    ASSERT_GE(listed.size(), 2);
    QTest::keyClick(search->edit(), Qt::Key_Down);
    QTest::keyClick(search->edit(), Qt::Key_Down);
    QTest::keyClick(search->edit(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(m_page->floatingShown());
    EXPECT_TRUE(searchText().isEmpty());
    EXPECT_EQ(m_page->holder().state().shownId, listed[1]);
}

TEST_F(MovementPageTest, ScansSelectNarrowOrFindNothing) {
    start();
    openPage(1280, 800);
    InventoryScan& scans = m_container->read(inventoryScanProvider);

    // One product of the catalogue: selected, the search cleared.
    testing::typeInto(part<PageSearchField>("movementSearch")->edit(), QStringLiteral("aug"));
    settle();
    // The text typed above gives the scan something to clear. A single product id selects that
    // product, and with the search empty all four are listed again.
    scans.set(QStringLiteral("6221000"), std::nullopt, QStringList{QStringLiteral("p3")});
    settle();
    EXPECT_EQ(m_page->holder().state().shownId, QStringLiteral("p3"));
    EXPECT_TRUE(searchText().isEmpty());
    EXPECT_EQ(listedIds().size(), 4);

    // A shared barcode lists exactly its products, the code in the search.
    scans.set(QStringLiteral("6221001"), std::nullopt,
              QStringList{QStringLiteral("p4"), QStringLiteral("p2")});
    settle();
    // The scan named p4 first, but the result keeps the catalogue's order.
    EXPECT_EQ(listedIds(), (QStringList{"p2", "p4"}));
    EXPECT_EQ(searchText(), QStringLiteral("6221001"));

    // An unknown code: nothing listed, the code kept; typing brings the
    // ordinary search back.
    scans.set(QStringLiteral("999"), std::nullopt, QStringList{});
    settle();
    // The scan matched no product, and this empty match still narrows the list to nothing; it is
    // not the same as having no scan.
    EXPECT_TRUE(listedIds().isEmpty());
    EXPECT_EQ(searchText(), QStringLiteral("999"));
    auto* none = part<PageEmpty>("movementListEmpty");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isVisible());
    snapshot(QStringLiteral("movement-scan-unknown.png"));
    auto* edit = part<PageSearchField>("movementSearch")->edit();
    edit->setFocus();
    // Selects the scanned 999, so that the typed letter replaces it and is not added to it.
    edit->selectAll();
    testing::typeInto(edit, QStringLiteral("a"));
    settle();
    // Typing drops the scan's match, and the text decides again: "a" finds Amoxil and Augmentin,
    // whatever their capitals.
    EXPECT_FALSE(m_page->holder().input().scanMatch);
    EXPECT_EQ(listedIds(), (QStringList{"p1", "p3"}));
}

TEST_F(MovementPageTest, AnEmptyCatalogueShowsOnlyTheHeroAndItsBlock) {
    // An empty list passed in is not the same as none passed: it replaces the default catalogue.
    start(true, CatalogueList{});
    openPage(1280, 800);
    auto* empty = part<PageEmpty>("movementEmpty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(part<QWidget>("movementHero")->isVisible());
    // The main area is still there but hidden, so it can be found and asked.
    EXPECT_FALSE(part<QWidget>("movementMain")->isVisible());
    snapshot(QStringLiteral("movement-empty.png"));
}

TEST_F(MovementPageTest, KeyboardFromTheSearchToAnInvoice) {
    start();
    openPage(1366, 768);
    auto* edit = part<PageSearchField>("movementSearch")->edit();
    ASSERT_TRUE(edit->hasFocus()) << "the search has the focus on entry";

    // Down into the list, arrows through it, Enter selects.
    QTest::keyClick(edit, Qt::Key_Down);
    auto* list = part<QListView>("movementList");
    ASSERT_TRUE(list->hasFocus());
    // Entering the list marked its first row, p1, so two more steps reach p3, and two steps up
    // lead back to p1.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_EQ(m_page->holder().state().shownId, QStringLiteral("p3"));
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_EQ(m_page->holder().state().shownId, QStringLiteral("p1"));

    // Tab on to the ledger; Enter on a transfer opens nothing, on the sale
    // its invoice.
    auto* rows = part<PageTableView>("movementRows");
    // How many stops lie in between is left open, so Tab goes to whichever widget has the focus.
    // The limit of 12 makes a ledger that cannot be reached fail at the assert below, not loop for
    // ever.
    for (int i = 0; i < 12 && !rows->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(rows->hasFocus());
    // Row 3 is the transfer, which has no invoice id.
    rows->setCurrentIndex(rows->model()->index(3, 0));
    QTest::keyClick(rows, Qt::Key_Return);
    settle();
    EXPECT_EQ(routes(), 0);
    // Row 0 is the sale, inv-sale; the dialog takes its title from that document's number.
    rows->setCurrentIndex(rows->model()->index(0, 0));
    QTest::keyClick(rows, Qt::Key_Return);
    settle();
    ASSERT_EQ(routes(), 1);
    auto* modal = part<PosModal>("movementInvoiceModal");
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->title(), QStringLiteral("INV-T1-000031"));
}

TEST_F(MovementPageTest, PurchaseAndCustomerReturnOfferNoReturn) {
    start();
    openPage(1366, 768);
    openInvoice("inv-pur");
    EXPECT_EQ(textOf("movementInvoicePartyLabel"), QStringLiteral("اسم المذخر"));
    EXPECT_EQ(textOf("movementInvoiceParty"), QStringLiteral("مذخر الرافدين"));
    // Not found at all, rather than hidden. The discount line is missing as well because this
    // document's discount is 0.
    EXPECT_FALSE(part<QWidget>("movementInvoiceReturn"));
    EXPECT_FALSE(part<QWidget>("movementInvoiceDiscount"));
    snapshot(QStringLiteral("movement-invoice-purchase.png"));
    // Closed first, so that the checks below cannot find the blocks of this dialog instead of the
    // next one's.
    OverlayHost::of(m_window.get())->top()->dismiss();
    settle();

    openInvoice("inv-back");
    EXPECT_EQ(textOf("movementInvoicePartyLabel"), QStringLiteral("اسم الزبون"));
    EXPECT_EQ(textOf("movementInvoiceParty"), QStringLiteral("—"));
    // This invoice has a posted row and the right is granted, so it is the document's type that
    // keeps the button away.
    EXPECT_FALSE(part<QWidget>("movementInvoiceReturn"));
}

TEST_F(MovementPageTest, WithoutTheRightNoReturn) {
    start(/*mayReturn=*/false);
    openPage(1366, 768);
    openInvoice("inv-sale");
    // The discount line shows that the document has loaded, so the missing button is not just one
    // that has yet to appear.
    ASSERT_TRUE(part<QWidget>("movementInvoiceDiscount"));
    EXPECT_FALSE(part<QWidget>("movementInvoiceReturn"));
}

TEST_F(MovementPageTest, ASaleReturnedWhileOpenLosesItsButtonAndTheSheetOpensOverTheDialog) {
    start();
    // Set through a free function that outlives the page, so the test has to clear it again at its
    // end.
    setReturnSheetOpener([](QWidget* context, ProviderContainer& c, const ReceiptRow& receipt) {
        showReturnSheet(context, c, receipt);
    });
    openPage(1366, 768);
    openInvoice("inv-sale");
    // The button depends on the live receipts row, which can arrive after the document itself, so
    // one settle may not be enough.
    settleUntil([&] { return part<QWidget>("movementInvoiceReturn") != nullptr; });
    // The amount uses a true minus sign and sits between directional isolate marks, which keep the
    // sign on the left of the digits inside right-to-left text.
    EXPECT_EQ(textOf("movementInvoiceDiscountValue"), QStringLiteral("\u2066\u2212500\u2069"));
    snapshot(QStringLiteral("movement-invoice-wide.png"));

    // The return sheet lies over the dialog, which stays open.
    QTest::keyClick(part<QWidget>("movementInvoiceReturn"), Qt::Key_Space);
    settle();
    EXPECT_EQ(routes(), 2);
    EXPECT_TRUE(part<QWidget>("returnSheet"));
    EXPECT_TRUE(part<PosModal>("movementInvoiceModal"));
    // The sheet is on top, so it closes and the dialog stays.
    OverlayHost::of(m_window.get())->top()->dismiss();
    settle();
    EXPECT_EQ(routes(), 1);

    // Fully returned elsewhere: the button goes.
    sql({testing::insertRow("invoices", {{"id", "ret-1"},
                                         {"doc_type", "sale_return"},
                                         {"status", "posted"},
                                         {"parent_invoice_id", "inv-sale"}}),
         testing::insertRow("invoice_items", {{"id", "rt1"},
                                              {"invoice_id", "ret-1"},
                                              {"line_no", "1"},
                                              {"qty_base_units", "27"}})});
    // The new return names inv-sale as its parent and takes back all 27 units sold, which leaves
    // nothing to return. The dialog has to notice this by itself, as nothing reopens it.
    settleUntil([&] { return part<QWidget>("movementInvoiceReturn") == nullptr; });
    EXPECT_FALSE(part<QWidget>("movementInvoiceReturn"));
    setReturnSheetOpener({});
}

TEST_F(MovementPageTest, AnInvoiceThatCannotBeLoadedAndTheNarrowDialog) {
    start();
    openPage(1366, 768);
    openInvoice("inv-void");
    EXPECT_EQ(textOf("movementInvoiceFailed"), QStringLiteral("تعذّر تحميل تفاصيل الفاتورة"));
    // Without a document there is no number to show, so the title falls back to a general one.
    EXPECT_EQ(part<PosModal>("movementInvoiceModal")->title(), QStringLiteral("تفاصيل الفاتورة"));
    OverlayHost::of(m_window.get())->top()->dismiss();
    settle();

    // Resizes the window under the same page; the dialog opened next is laid out for the narrow
    // width.
    m_window->resize(600, 900);
    settle();
    openInvoice("inv-sale");
    // The narrow layout leaves out the heading row over the lines.
    EXPECT_FALSE(part<QWidget>("movementInvoiceLineHead"));
    snapshot(QStringLiteral("movement-invoice-narrow.png"));
}

}  // namespace
}  // namespace velora
