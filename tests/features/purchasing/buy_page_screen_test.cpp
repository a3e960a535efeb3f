// The wide buy screen on screen: a delivery of three products entered and
// posted with the keyboard alone (a scan, then quantity, cost and expiry,
// Enter back to the bar, F9 to post), read back from the stock and the
// supplier's balance; a past purchase cloned onto the form; a code waiting to
// be linked, linked from the picker; the line cards below 740 px; PNGs at
// the usual widths and at 125 %.

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/shortage_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/purchasing/application/buy_page_view.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/purchasing/presentation/buy_page.h"
#include "features/purchasing/presentation/line_extras_chip.h"
#include "features/purchasing/presentation/purchase_add_bar.h"
#include "features/purchasing/presentation/purchase_line_box.h"
#include "features/purchasing/presentation/purchase_line_editor.h"
#include "features/purchasing/presentation/purchase_table_row.h"
#include "features/scanner/application/scan_router.h"
#include "kit/catalogue/picker_row.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/platform/system_sound.h"
#include "kit/text/text_block.h"
#include "purchasing_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace velora {
namespace {

using testing::insertRow;

// Swallows the sounds the page asks for, so a test run makes no noise.
class BuyPageSilence : public SystemSound {
public:
    void play(SystemSoundKind) override {}
};

// Works the page through keys, clicks and scans, then checks the outcome in two places: the form's
// state in the container and the rows in the database.
class BuyPageScreenTest : public testing::ScreenFixture {
protected:
    BuyPageScreenTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    std::vector<ProviderOverride> overrides() override {
        return {noCloudIdentity(), systemSoundProvider.overrideWithValue(
                                       std::shared_ptr<SystemSound>(new BuyPageSilence))};
    }

    void SetUp() override {
        ScreenFixture::SetUp();
        // The packs hold 20, 30 and 10 units, and the tests count on them: 5 boxes of P1 must add
        // 100 pieces to the stock. Each product has one barcode, and the scans below use these
        // codes.
        sql(testing::purchasingGround(
            {"INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
             "units_per_strip, default_price_iqd, reorder_point_units, is_active, created_at, "
             "updated_at) VALUES "
             "('P1', 'ph', 'Amoxil 500', 'tablet', 20, 10, 6000, 0, 1, 'x', 'x'), "
             "('P2', 'ph', 'Brufen 400', 'tablet', 30, 10, 3000, 0, 1, 'x', 'x'), "
             "('P3', 'ph', 'Zinnat 250', 'tablet', 10, 10, 9000, 10, 1, 'x', 'x')",
             insertRow("product_barcodes", {{"id", "bc1"},
                                            {"product_id", "P1"},
                                            {"barcode", "6291041500213"},
                                            {"units_per_scan", "1"}}),
             insertRow("product_barcodes", {{"id", "bc2"},
                                            {"product_id", "P2"},
                                            {"barcode", "6291041500220"},
                                            {"units_per_scan", "1"}}),
             insertRow("product_barcodes", {{"id", "bc3"},
                                            {"product_id", "P3"},
                                            {"barcode", "6291041500237"},
                                            {"units_per_scan", "1"}})}));
        keep(postingGateProvider);
        keep(grantedPermissionsProvider);
        keep(currentProfileProvider);
        keep(catalogueProvider);
        keep(shortagesProvider);
        keep(suppliersProvider);
        // Selected here because the tests put the page straight into a window, without going
        // through the navigation.
        m_container->read(activeDestinationProvider).select(Destination::buy);
        // Waits for everything the page needs at once: the right to receive stock, an open posting
        // gate, the three products and the suppliers. A test that started earlier could see a page
        // that may not post yet.
        settleUntil([&] {
            // Held in a local so that the pointer taken from it on the next line stays valid while
            // it is used.
            const auto itemsValue = m_container->read(catalogueProvider);
            const auto* items = itemsValue.valueOrNull();
            const auto suppliers = m_container->read(suppliersProvider);
            return m_container->read(canProvider(Permission::receiveStock)) &&
                   std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   items && items->size() == 3 && suppliers.valueOrNull();
        });
    }

    // The form belongs to the container, not to the page. Its lines therefore survive another
    // open(), which the width test uses to show the same lines at several sizes.
    PurchaseForm& form() { return m_container->read(purchaseFormProvider); }

    // Builds the page inside the layout scope, the scope inside the scaler, and the scaler as the
    // window's central widget. The percent is the display scale. It returns once the page's head
    // is visible.
    BuyPage* open(int width = 1366, int height = 860, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        BuyPageLinks links;
        // Counts the requests instead of opening a supplier form, so a test can check that the
        // button was wired to the link.
        links.newSupplier = [this](QWidget*, ProviderContainer&) { ++m_newSupplier; };
        auto* page = new BuyPage(*m_container, links);
        scope->setChild(page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        settleUntil([&] { return shown<QWidget>("buyHero") != nullptr; });
        settle();
        return page;
    }
    template <class W>
    W* shown(const char* name) {
        // Lets a wait or a check run before any window exists, and then answers null.
        if (!m_window)
            return nullptr;
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    template <class W>
    QList<W*> allShown(const char* name) {
        // Unlike shown(), this needs an open window. Hidden widgets are left out, so the size of
        // the list is the number on screen.
        QList<W*> out;
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisible())
                out << w;
        return out;
    }
    QString focusName() {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Falls back to the window when nothing has the focus, so a shortcut key still has
        // somewhere to go.
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : m_window.get(), k, mods);
        settle();
    }
    // Has no such fallback: a field must hold the focus before this is called.
    void type(const QString& text) {
        testing::typeInto(QApplication::focusWidget(), text);
        settle();
    }
    // Hands the code to the scan router directly and waits for it to be dealt with, so no field
    // needs the focus. What follows from it on screen may still need a settleUntil.
    void scan(const char* code) {
        (void)testing::await(
            m_container->read(scanRouterProvider).handle(QString::fromLatin1(code)));
        settle();
    }
    // Empty when no message is up. Tests wait for it to be filled, so an older message has to be
    // cleared first.
    QString snackText() {
        FloatingMessage* m = FloatingMessenger::of(m_window.get())->current();
        return m ? m->options().text : QString();
    }
    // Adds up the movements in single units, not boxes, and gives 0 for a product that never
    // moved.
    std::int64_t pieces(const char* product) {
        return count("SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements WHERE product_id = ?",
                     {QString::fromLatin1(product)});
    }
    void click(QWidget* w) {
        // Ends only this helper when the widget is missing; the failure is recorded and the
        // calling test goes on.
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }

    int m_newSupplier = 0;
};

// Each round goes from a scan to the line's boxes and back to the add bar, which is what allows
// the next scan to follow without the mouse. The supplier is chosen and the purchase posted by
// keys as well, and the result is read from the stock, the supplier's balance and the ledger.
TEST_F(BuyPageScreenTest, ADeliveryOfThreeProductsIsEnteredAndPostedByKeys) {
    open(1366);
    ASSERT_TRUE(shown<QWidget>("buyLinesEmpty"));
    snapshot(QStringLiteral("buy_page_empty.png"));

    struct Delivery {
        const char* code;
        const char* qty;
        const char* cost;
        const char* expiry;
    };
    // The expiry is typed both as month and two-digit year and as month and full year: 0627 and
    // 062027 must both become 1 June 2027.
    const Delivery deliveries[] = {{"6291041500213", "5", "12000", "0627"},
                                   {"6291041500220", "3", "9000", "062027"},
                                   {"6291041500237", "12", "7500", "1126"}};
    int n = 0;
    for (const Delivery& d : deliveries) {
        SCOPED_TRACE(d.code);
        scan(d.code);
        ++n;
        // Both conditions matter: the line must exist and its quantity must hold the focus, or the
        // digits typed next would land in another field.
        settleUntil([&] {
            return form().state().lines.size() == n && focusName() == QStringLiteral("lineQtyEdit");
        });
        // The quantity's whole text is selected: the first digit replaces it.
        type(QString::fromLatin1(d.qty));
        key(Qt::Key_Tab);  // no loose box outside opening stock
        EXPECT_EQ(focusName(), QStringLiteral("lineCostEdit"));
        type(QString::fromLatin1(d.cost));
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(), QStringLiteral("lineExpiryEdit"));
        type(QString::fromLatin1(d.expiry));
        if (n == 1) {
            // Tab and Shift+Tab walk the boxes in reading order.
            key(Qt::Key_Tab);
            EXPECT_EQ(focusName(), QStringLiteral("lineBatchEdit"));
            key(Qt::Key_Tab);
            EXPECT_EQ(focusName(), QStringLiteral("linePriceEdit"));
            // Three steps back from the price pass the batch and the expiry and end on the cost.
            // The Tab after them returns to the expiry, so Enter is pressed from the same box in
            // each round.
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(focusName(), QStringLiteral("lineCostEdit"));
            key(Qt::Key_Tab);
            snapshot(QStringLiteral("buy_page_typing.png"));
        }
        // Enter in the expiry box closes the line and gives the focus back to the add bar.
        key(Qt::Key_Return);
        EXPECT_EQ(focusName(), QStringLiteral("purchaseAddBarEdit"));
    }
    // A copy, not a reference: posting empties the form, and these lines are still needed to work
    // out the expected stock.
    const QList<PurchaseDraftLine> lines = form().state().lines;
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].qty, 5);
    EXPECT_EQ(lines[0].unitCostIqd, 12000);
    // The month is stored as its first day.
    EXPECT_EQ(lines[0].expiryDate, QDate(2027, 6, 1));
    EXPECT_EQ(lines[1].expiryDate, QDate(2027, 6, 1));
    EXPECT_EQ(lines[2].qty, 12);
    EXPECT_EQ(lines[2].expiryDate, QDate(2026, 11, 1));
    EXPECT_EQ(shown<TextBlock>("buyLinesTitle")->text(), QStringLiteral("المواد (3)"));
    EXPECT_TRUE(allShown<PurchaseTableRow>("purchaseTableRow").size() == 3);

    // The supplier by keys, as the head fields offer it.
    auto* bar = shown<HoverButton>("supplierBar");
    ASSERT_TRUE(bar);
    bar->setFocus(Qt::TabFocusReason);
    // Space opens the supplier menu on the focused bar, the letter typed next narrows it, and
    // Enter takes the row that has the focus.
    key(Qt::Key_Space);
    settleUntil([&] { return shown<QWidget>("supplierMenuRow") != nullptr; });
    type(QStringLiteral("م"));
    // Enter is sent only once a row has the focus; sent earlier it would go to some other widget.
    settleUntil([&] {
        auto* row = shown<QWidget>("supplierMenuRow");
        return row && row->hasFocus();
    });
    key(Qt::Key_Return);
    settleUntil([&] { return form().state().supplierId == QStringLiteral("s1"); });
    testing::drainEvents(5);
    // Widgets queued with deleteLater are removed by hand, so that the closed menu is gone before
    // the picture is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    snapshot(QStringLiteral("buy_page_1366.png"));

    // Read before F9, because the form is empty once the purchase is posted.
    std::int64_t total = form().state().totalIqd();
    QHash<QString, std::int64_t> ordered;
    // Turns each line into single units, the measure the stock movements use: 5 boxes of 20 are
    // 100 for P1. Adding up by product would also cover one that stood on two lines.
    for (const PurchaseDraftLine& l : lines)
        ordered[l.productId] += l.qty * l.unitFactor();
    ASSERT_GT(total, 0);
    // F9 posts from wherever the focus is.
    shown<QLineEdit>("purchaseAddBarEdit")->setFocus();
    key(Qt::Key_F9);
    // Waits for the invoice row and for the message, as the checks after it look at both the
    // database and the page.
    settleUntil(
        [&] { return count("SELECT count(*) FROM invoices") == 1 && !snackText().isEmpty(); });
    EXPECT_TRUE(form().state().lines.isEmpty());
    settle();
    EXPECT_TRUE(shown<QWidget>("buyLinesEmpty"));
    for (const char* product : {"P1", "P2", "P3"})
        EXPECT_EQ(pieces(product), ordered.value(QString::fromLatin1(product))) << product;
    EXPECT_EQ(pieces("P1"), 5 * 20);
    // The supplier's balance reaches the provider some time after the post, so it is waited for.
    // It must equal the whole total, as nothing was paid in this test.
    settleUntil([&] {
        const auto sValue = m_container->read(suppliersProvider);
        const auto* s = sValue.valueOrNull();
        return s && s->size() == 1 && s->first().balanceIqd == total;
    });
    // Checks the ledger rows themselves, so the balance shown and the entries behind it have to
    // agree.
    EXPECT_EQ(count("SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger WHERE party_id = 's1'"),
              total);
}

// The scan leaves the focus in the new line's quantity, and F4 acts from there without a line
// being selected first.
TEST_F(BuyPageScreenTest, F4OpensTheExtrasOfTheLineBeingTyped) {
    open(1280);
    scan("6291041500213");
    settleUntil([&] { return focusName() == QStringLiteral("lineQtyEdit"); });
    key(Qt::Key_F4);
    settleUntil([&] { return shown<QWidget>("lineExtrasModal") != nullptr; });
    snapshot(QStringLiteral("buy_page_extras.png"));
    key(Qt::Key_Escape);
    settleUntil([&] { return shown<QWidget>("lineExtrasModal") == nullptr; });
    // Escape changed nothing, so the chip still shows its plain caption and no bonus or discount.
    EXPECT_EQ(shown<LineExtrasChip>("lineExtrasChip")->text(), QStringLiteral("مجاناً وخصم المادة"));
}

TEST_F(BuyPageScreenTest, APastPurchaseIsClonedOntoTheForm) {
    // Inserted before the page opens. Quantities are stored in single units with the size of the
    // box beside them: 40 units at a factor of 20 are 2 boxes, and 30 at 30 are 1.
    sql({insertRow("invoices", {{"id", "inv1"},
                                {"doc_type", "purchase"},
                                {"status", "posted"},
                                {"doc_no", "PO-T1-000007"},
                                {"supplier_id", "s1"},
                                {"total_iqd", "60000"},
                                {"occurred_at", "2026-03-09T08:00:00Z"}}),
         insertRow("invoice_items", {{"id", "ii1"},
                                     {"invoice_id", "inv1"},
                                     {"line_no", "1"},
                                     {"product_id", "P1"},
                                     {"qty_base_units", "40"},
                                     {"unit_price_iqd", "12000"},
                                     {"unit_factor", "20"}}),
         insertRow("invoice_items", {{"id", "ii2"},
                                     {"invoice_id", "inv1"},
                                     {"line_no", "2"},
                                     {"product_id", "P2"},
                                     {"qty_base_units", "30"},
                                     {"unit_price_iqd", "9000"},
                                     {"unit_factor", "30"}})});
    open(1366);
    // Opens the list of past purchases, takes its first visible row and waits for a message. It
    // does not clear an earlier message, so the caller has to.
    auto clone = [&] {
        click(shown<QWidget>("buyPastLists"));
        settleUntil([&] { return shown<QWidget>("pastListRow") != nullptr; });
        click(shown<QWidget>("pastListRow"));
        settleUntil([&] { return !snackText().isEmpty(); });
    };
    clone();
    ASSERT_EQ(form().state().lines.size(), 2);
    EXPECT_EQ(form().state().supplierId, QStringLiteral("s1"));
    EXPECT_EQ(form().state().lines[0].qty, 2);  // two boxes of 20
    EXPECT_EQ(form().state().lines[0].unitCostIqd, 12000);
    // The message gives the purchase's number and the count of lines copied, and says that batch
    // numbers and expiry dates are to be read from the new boxes.
    EXPECT_EQ(snackText(), QStringLiteral("استُنسخت PO-T1-000007 — 2 بنداً. أرقام الدفعة "
                                          "والصلاحيات تُقرأ من العلب الجديدة."));
    snapshot(QStringLiteral("buy_page_cloned.png"));
    // Without this the second clone would find the first message still up, and its wait would end
    // at once.
    FloatingMessenger::of(m_window.get())->clear();
    clone();
    // Products already on the form are not added a second time, and the message says so.
    EXPECT_EQ(form().state().lines.size(), 2);
    EXPECT_EQ(snackText(), QStringLiteral("كل بنود PO-T1-000007 موجودة في القائمة الحالية"));
}

// The code passes through three stages: it waits in the pending link, it is offered for the
// product picked, and it is saved only after the confirmation, which also adds the line.
TEST_F(BuyPageScreenTest, AWaitingCodeIsLinkedToTheProductPicked) {
    open(1366);
    scan("NEW-77");
    // No product has this code, so the scan adds no line and the code is held until a product is
    // picked.
    settleUntil([&] { return m_container->read(pendingBarcodeLinkProvider).state().has_value(); });
    auto* edit = shown<QLineEdit>("purchaseAddBarEdit");
    edit->setFocus();
    // The search ignores case: these three small letters must find Brufen 400.
    type(QStringLiteral("bru"));
    settleUntil([&] { return shown<PickerRow>("purchaseAddBarRow") != nullptr; });
    click(shown<PickerRow>("purchaseAddBarRow"));
    settleUntil([&] { return shown<QWidget>("posConfirmOk") != nullptr; });
    snapshot(QStringLiteral("buy_page_link.png"));
    // Nothing is added before the link is confirmed, and the search stays.
    EXPECT_TRUE(form().state().lines.isEmpty());
    EXPECT_EQ(edit->text(), QStringLiteral("bru"));
    click(shown<QWidget>("posConfirmOk"));
    settleUntil([&] { return form().state().lines.size() == 1; });
    // One confirmation does both jobs: the product is on the form, and the row counted below ties
    // the code to it.
    EXPECT_EQ(form().state().lines[0].productId, QStringLiteral("P2"));
    EXPECT_EQ(count("SELECT count(*) FROM product_barcodes WHERE barcode = 'NEW-77' AND "
                    "product_id = 'P2'"),
              1);
}

TEST_F(BuyPageScreenTest, TheHeaderAndTheLayoutFollowTheWidth) {
    // The limit is exclusive: at 900 the past lists button is still hidden, and at 901 it is
    // there.
    open(900);
    EXPECT_FALSE(shown<QWidget>("buyPastLists"));  // only above 900
    ASSERT_TRUE(shown<QWidget>("buyNewSupplier"));
    click(shown<QWidget>("buyNewSupplier"));
    EXPECT_EQ(m_newSupplier, 1);
    open(901);
    EXPECT_TRUE(shown<QWidget>("buyPastLists"));

    // One item is filled in and then reused for the second product, so the strip size and price
    // set here carry over to it.
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil 500");
    item.unitsPerPack = 20;
    item.unitsPerStrip = 10;
    item.defaultPriceIqd = 6000;
    // The second number of UnitCost matches the pack's units in both calls, so each cost is for a
    // whole box. The second product is added without a batch or an expiry.
    form().addProduct(item, UnitCost{12000, 20}, QStringLiteral("AB12"), QDate(2027, 3, 1));
    item.id = QStringLiteral("P2");
    item.name = QStringLiteral("Brufen 400 film-coated tablets for pain and fever");
    item.unitsPerPack = 30;
    form().addProduct(item, UnitCost{9000, 30});
    auto lines = form().state().lines;
    PurchaseLineChanges extras;
    extras.bonusQty = 1;
    extras.suggestedPriceIqd = 16000;
    // The line is replaced by its index with a copy in which only the bonus and the suggested
    // price are set; its other fields come from the line as it was.
    form().updateLine(0, lines[0].copyWith(extras));
    // Narrower lines cards edit each line in a card: three fields a row above
    // a 462 px grid, two from it down.
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{700, 3}, Case{641, 3}, Case{560, 3}, Case{540, 2}}) {
        SCOPED_TRACE(c.width);
        // Opens a new page on the same form, so the two lines added above appear without being
        // entered again.
        open(c.width, 900);
        settleUntil([&] { return allShown<PurchaseLineEditor>("purchaseLineEditor").size() == 2; });
        EXPECT_FALSE(shown<QWidget>("purchaseTableHeader"));
        // Safe to use at once only because the wait above has seen two editors; looking at the
        // first is enough, as both share the width.
        auto* card = shown<PurchaseLineEditor>("purchaseLineEditor");
        // On failure the grid's real width is printed, to be held against the 462 px limit.
        EXPECT_EQ(card->gridColumns(), c.columns)
            << card->findChild<QWidget*>(QStringLiteral("lineEditorGrid"))->width();
        snapshot(QStringLiteral("buy_page_cards_%1.png").arg(c.width));
    }
}

// One add bar moves between three states: in its slot while the slot is in view, reduced to a tab
// when scrolled away, and floating after enough scrolling back up.
TEST_F(BuyPageScreenTest, TheAddBarFloatsOnceScrolledBackUpTo) {
    BuyPage* host = open(1000, 600);
    // The host holds the page that fits the width; the cast gives null if it is not the desktop
    // one, and the check stops the test there.
    auto* page = qobject_cast<BuyDesktopPage*>(host->current());
    ASSERT_TRUE(page);
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil 500");
    item.unitsPerPack = 20;
    item.unitsPerStrip = 10;
    form().addProduct(item, UnitCost{12000, 20}, QStringLiteral("AB12"), QDate(2027, 3, 1));
    settle();
    shown<QWidget>("buyHero")->setFocus();
    QScrollBar* bar = page->pageScroll()->verticalScrollBar();
    // The page must be long enough to put the slot out of view and to leave room for going back up
    // by 25 without reaching it.
    ASSERT_GT(bar->maximum(), 200);
    EXPECT_EQ(page->barMode(), BuyDesktopPage::BarMode::inline_);
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(page->barMode(), BuyDesktopPage::BarMode::tab);
    EXPECT_TRUE(shown<QWidget>("buyBarTab"));
    snapshot(QStringLiteral("buy_page_bar_tab.png"));
    // Back up by 24 in all keeps the tab; one more floats the bar.
    bar->setValue(bar->value() - 20);
    bar->setValue(bar->value() - 4);
    settle();
    EXPECT_EQ(page->barMode(), BuyDesktopPage::BarMode::tab);
    bar->setValue(bar->value() - 1);
    settle();
    EXPECT_EQ(page->barMode(), BuyDesktopPage::BarMode::floating);
    EXPECT_FALSE(shown<QWidget>("buyBarTab"));
    // While it floats, the bar's parent is the page, so it stays put as the content scrolls; back
    // in line, its parent is the slot again.
    EXPECT_EQ(page->addBar()->parentWidget(), page);
    snapshot(QStringLiteral("buy_page_bar_floating.png"));
    // Its place seen again, the bar is back in it.
    bar->setValue(0);
    settle();
    EXPECT_EQ(page->barMode(), BuyDesktopPage::BarMode::inline_);
    EXPECT_EQ(page->addBar()->parentWidget(), shown<QWidget>("buyAddBarSlot"));
}

// The window's width in pixels and the display scale in percent for one picture.
struct BuyPictureCase {
    int width;
    int percent;
};

// Takes everything from the screen fixture and adds only the parameter, so each picture starts
// from the same seeded data.
class BuyPagePictures : public BuyPageScreenTest,
                        public ::testing::WithParamInterface<BuyPictureCase> {};

TEST_P(BuyPagePictures, FilledAtEachWidth) {
    const BuyPictureCase c = GetParam();
    open(c.width, 768, c.percent);
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil 500");
    item.unitsPerPack = 20;
    item.unitsPerStrip = 10;
    item.defaultPriceIqd = 6000;
    form().addProduct(item, UnitCost{12000, 20}, QStringLiteral("AB12"), QDate(2027, 3, 1));
    item.id = QStringLiteral("P3");
    item.name = QStringLiteral("Zinnat 250");
    item.unitsPerPack = 10;
    item.defaultPriceIqd = 9000;
    form().addProduct(item, UnitCost{7500, 10});
    auto lines = form().state().lines;
    PurchaseLineChanges raised;
    // The raised price and the bonus give the first line more to show than the second, so both a
    // full and a plain line are in the picture.
    raised.suggestedPriceIqd = 16000;
    raised.bonusQty = 1;
    form().updateLine(0, lines[0].copyWith(raised));
    // Set on the form directly, without the supplier menu, as only the filled page matters here.
    form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("مذخر الرافدين")});
    settle();
    // Asks the page's own rule with the lines card's real width, so the test follows the layout
    // without a list of widths. The two checks below then make sure that just one kind of line is
    // on screen.
    const bool table = buy_page_view::tableLayout(shown<QWidget>("buyLinesCard")->width() - 24);
    EXPECT_EQ(allShown<PurchaseTableRow>("purchaseTableRow").size(), table ? 2 : 0);
    EXPECT_EQ(allShown<PurchaseLineEditor>("purchaseLineEditor").size(), table ? 0 : 2);
    // Every text of a line is whole: a narrow column wraps it instead.
    QList<QWidget*> lineParts;
    // Only one of the two loops finds anything, depending on the layout, and the text check below
    // serves both.
    for (auto* row : allShown<PurchaseTableRow>("purchaseTableRow"))
        lineParts << row;
    for (auto* card : allShown<PurchaseLineEditor>("purchaseLineEditor"))
        lineParts << card;
    for (QWidget* line : lineParts)
        for (TextBlock* text : line->findChildren<TextBlock*>()) {
            // Hidden texts are passed over, as they are not part of what the user reads at this
            // width.
            if (text->isVisible()) {
                EXPECT_FALSE(text->isElided()) << text->text().toStdString();
            }
        }
    // Both numbers go into the file name, because 1366 appears at 100 and at 125 percent and one
    // picture would overwrite the other.
    snapshot(QStringLiteral("buy_page_%1_%2.png").arg(c.width).arg(c.percent));
}

INSTANTIATE_TEST_SUITE_P(Widths, BuyPagePictures,
                         ::testing::Values(BuyPictureCase{1366, 100}, BuyPictureCase{1280, 100},
                                           BuyPictureCase{900, 100}, BuyPictureCase{390, 100},
                                           BuyPictureCase{1366, 125}),
                         [](const auto& info) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, so a case reads as w1366_125, with the scale telling
                             // the two 1366 cases apart.
                             return "w" + std::to_string(info.param.width) + "_" +
                                    std::to_string(info.param.percent);
                         });

}  // namespace
}  // namespace velora
