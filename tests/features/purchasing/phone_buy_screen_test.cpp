// The buy screen on a phone: a delivery of two products, the first in two
// batches, the second reached through an unknown code linked from its sheet,
// posted from the finish sheet and read back from the database; a person who
// may not create products is offered only the link (and the product editor
// refuses the creation); PNGs of each sheet at 390 and 360 px and at 125 %.

#include "features/purchasing/presentation/phone_buy_screen.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/catalogue/product_editor_repository.h"
#include "data/inventory/shortage_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/purchasing/application/phone_buy_view.h"
#include "features/purchasing/application/purchase_action.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/scanner/application/scan_router.h"
#include "kit/catalogue/picker_row.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "purchasing_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

namespace velora {
namespace {

using testing::await;

// A code no product carries, with a right check digit.
constexpr const char* kPhoneUnknownCode = "6291041500992";

// Runs the phone screen against a seeded database and the app's own providers, so a test can act
// on the widgets and then check the form state and the stored rows. SetUp() waits until
// permission, posting context and catalogue are ready; open() then builds the screen. Sheets open
// and close over time, so the helpers look for visible widgets and the tests wait on a condition
// after an action that opens or closes one. form() is the same draft the screen shows, and a test
// may fill it directly.
class PhoneBuyScreenTest : public testing::ScreenFixture {
protected:
    PhoneBuyScreenTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ScreenFixture::SetUp();
        // Profile c1 may receive stock and manage parties but not products; one test switches to
        // it. Amoxil has 20 pieces to a pack and Brufen 30, which the stock checks multiply by.
        sql(testing::purchasingGround(
            {"INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
             "updated_at) VALUES ('c1', 'ph', 'علي', 'pharmacist', 1, 'x', 'x')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp3', 'ph', 'pharmacist', 'receive_stock', 1, 'x'), "
             "('rp4', 'ph', 'pharmacist', 'manage_products', 0, 'x'), "
             "('rp5', 'ph', 'pharmacist', 'manage_parties', 1, 'x')",
             "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
             "units_per_strip, default_price_iqd, reorder_point_units, is_active, created_at, "
             "updated_at) VALUES "
             "('P1', 'ph', 'Amoxil', 'tablet', 20, 10, 6000, 0, 1, 'x', 'x'), "
             "('P2', 'ph', 'Brufen', 'tablet', 30, 10, 3000, 0, 1, 'x', 'x')"}));
        keep(postingGateProvider);
        keep(grantedPermissionsProvider);
        keep(currentProfileProvider);
        keep(pharmacyProvider);
        keep(catalogueProvider);
        keep(shortagesProvider);
        m_container->read(activeDestinationProvider).select(Destination::buy);
        settleUntil([&] {
            // Held in a local of its own, because items points into it and must not outlive it.
            const auto itemsValue = m_container->read(catalogueProvider);
            const auto* items = itemsValue.valueOrNull();
            // All of these arrive in their own time. A screen opened sooner could find no right to
            // receive, no posting context or an empty catalogue, and a test would fail for its
            // timing.
            return m_container->read(canProvider(Permission::receiveStock)) &&
                   std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   items && items->size() == 2;
        });
    }
    void TearDown() override {
        // The scale is shared by the whole process. A test that stops while shoot() has it at 125
        // would otherwise hand that scale on to the next test.
        DisplayScale::setPercent(100);
        ScreenFixture::TearDown();
    }

    PurchaseForm& form() { return m_container->read(purchaseFormProvider); }
    int m_supplierForms = 0;

    PhoneBuyScreen* open(int width = 390, int height = 800) {
        auto* w = window(width, height);
        auto* scope = new PosLayoutScope;
        PhoneBuyScreenOptions options;
        // The supplier form is replaced by a counter, so pressing the button opens nothing and the
        // test sees how often it was asked for.
        options.openSupplierForm = [this](QWidget*) { ++m_supplierForms; };
        auto* screen = new PhoneBuyScreen(*m_container, options);
        scope->setChild(screen);
        w->setCentralWidget(scope);
        settle();
        return screen;
    }
    // The first visible widget of that name, or null when none is visible. A sheet on its way out
    // can still own a widget with the same name as one in the new sheet, so findChild alone could
    // return a hidden one. Null also covers a widget that was never built, so an absence check
    // passes for both.
    template <class W = QWidget>
    W* shown(const char* name) {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // A name may belong to the modal field that wraps the editor or to a bare line edit. The
    // wrapper is tried first, and the result is null when neither is visible.
    QLineEdit* edit(const char* name) {
        if (auto* field = shown<ModalTextField>(name))
            return field->edit();
        return shown<QLineEdit>(name);
    }
    // The assertion leaves just this helper: after a missing widget the test is marked failed but
    // carries on with its next step.
    void click(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // The old text is selected and removed with a real key, so the field sees an edit by the user.
    // That also makes an empty text useful: nothing is typed after the Backspace, and the field
    // ends up cleared.
    void type(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        ASSERT_TRUE(e) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        testing::typeInto(e, text);
        settle();
    }
    void enter(const char* name) {
        QLineEdit* e = edit(name);
        ASSERT_TRUE(e) << name;
        QTest::keyClick(e, Qt::Key_Return);
        settle();
    }
    // A route that is still closing is not counted, so the number means sheets the user can still
    // work with, even while an old one is leaving the screen.
    int openRoutes() {
        int open = 0;
        for (OverlayRoute* r : m_window->findChildren<OverlayRoute*>())
            if (!r->isClosing())
                ++open;
        return open;
    }
    bool routeOpen() { return openRoutes() > 0; }
    // Waiting for the routes to close is not enough, since Qt deletes an object passed to
    // deleteLater in a later event. Sending the deferred deletes here clears the old sheets away,
    // so that later lookups by name do not meet their widgets.
    void routesGone() {
        settleUntil([&] { return !routeOpen(); });
        testing::drainEvents(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    // One sheet of each kind's look, at 390, 360 and at 125 %.
    void shoot(const QString& name) {
        // The pictures are taken in a fixed order that ends at 390 px and 100 %, whatever width
        // the screen was opened at. The scale is a plain setting, so refreshAll() has to follow
        // each change of it before the layout settles.
        snapshot(name + QStringLiteral("-390.png"));
        m_window->resize(360, m_window->height());
        settle();
        snapshot(name + QStringLiteral("-360.png"));
        DisplayScale::setPercent(125);
        DisplayScaler::refreshAll();
        m_window->resize(390, m_window->height());
        settle();
        snapshot(name + QStringLiteral("-390-125.png"));
        DisplayScale::setPercent(100);
        DisplayScaler::refreshAll();
        settle();
    }
};

TEST_F(PhoneBuyScreenTest, ADeliveryInTwoBatchesAndALinkedCodeIsPostedFromTheFinishSheet) {
    PhoneBuyScreen* screen = open();
    snapshot(QStringLiteral("phone_buy_empty-390.png"));
    click(shown("phoneBuyNewSupplier"));
    EXPECT_EQ(m_supplierForms, 1);
    // The counter in open() supplies no supplier, so the choice is put on the form directly.
    form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("مذخر الرافدين")});
    type("supplierDocNo", QStringLiteral("A-19"));
    // Going on folds the head card into its short form; the supplier and document number stay in
    // the draft and are read back from the invoice at the end.
    click(shown("phoneBuyProceed"));
    ASSERT_TRUE(shown("phoneBuyHeadFolded"));
    EXPECT_FALSE(shown("phoneBuyHeadCard"));

    // Search, Enter: the first match opens its sheet; nothing is on the form yet.
    type("phoneBuySearch", QStringLiteral("amo"));
    // Enter takes the first match, so a result has to be on screen before the key is sent.
    settleUntil([&] { return shown<PickerRow>("phoneBuyResult") != nullptr; });
    enter("phoneBuySearch");
    settleUntil([&] { return edit("phoneEntryQty") != nullptr; });
    EXPECT_TRUE(form().state().lines.isEmpty());
    EXPECT_EQ(edit("phoneEntryQty")->text(), QStringLiteral("1"));
    type("phoneEntryQty", QStringLiteral("5"));
    type("phoneEntryCost", QStringLiteral("4000"));
    // The field puts in the slash itself: 0627 becomes 06/27. The batch number below is turned to
    // capitals in the same way, ab1 to AB1, and is stored like that.
    type("phoneEntryExpiry", QStringLiteral("0627"));
    EXPECT_EQ(edit("phoneEntryExpiry")->text(), QStringLiteral("06/27"));
    type("phoneEntryBatch", QStringLiteral("ab1"));
    EXPECT_EQ(edit("phoneEntryBatch")->text(), QStringLiteral("AB1"));
    shoot(QStringLiteral("phone_entry_sheet"));
    // Enter in the batch field saves the sheet, and not before this does the line reach the form.
    // The saved product is then lit in the list and the search has focus again, ready for the next
    // item.
    enter("phoneEntryBatch");
    routesGone();
    ASSERT_EQ(form().state().lines.size(), 1);
    EXPECT_EQ(screen->litProductId(), QStringLiteral("P1"));
    EXPECT_TRUE(edit("phoneBuySearch")->hasFocus());
    // The highlight stays full for 560 ms, then fades evenly to none at 1400.
    auto* fade = screen->findChild<QVariantAnimation*>(QStringLiteral("phoneBuyLitFade"));
    ASSERT_TRUE(fade);
    // The fade runs over 840 ms, from 560 to 1400, so its midpoint is 560 + 420 = 980, where half
    // the strength is left.
    for (const auto& [ms, strength] :
         {std::pair{0, 1.0}, std::pair{560, 1.0}, std::pair{980, 0.5}, std::pair{1400, 0.0}}) {
        SCOPED_TRACE(ms);
        // Moves the animation to the wanted moment directly, so the test needs no real waiting and
        // does not depend on timing.
        fade->setCurrentTime(ms);
        EXPECT_NEAR(fade->currentValue().toReal(), strength, 1e-6);
    }

    // The line again, and another batch of it: a new sheet with no quantity.
    click(shown<HoverButton>("phoneBuyLine"));
    settleUntil([&] { return shown("phoneEntryAnotherBatch") != nullptr; });
    click(shown("phoneEntryAnotherBatch"));
    // The sheet being left has a quantity field of the same name holding 5. An empty field and a
    // single open route together show that the new sheet has taken its place.
    settleUntil([&] {
        QLineEdit* qty = edit("phoneEntryQty");
        return qty && qty->text().isEmpty() && openRoutes() == 1;
    });
    ASSERT_EQ(form().state().lines.size(), 1);
    // The sheet cannot be saved without a quantity, so asking for another batch and leaving it
    // adds no line.
    EXPECT_FALSE(shown<PosModalButton>("phoneEntrySave")->isEnabledButton());
    // No cost is typed for this batch. It comes over from the first one, which is why the total
    // further down counts these 3 packs at 4,000 as well.
    type("phoneEntryQty", QStringLiteral("3"));
    // A full year with the slash already typed is accepted as well as the four digits used before.
    type("phoneEntryExpiry", QStringLiteral("03/2028"));
    type("phoneEntryBatch", QStringLiteral("AB2"));
    click(shown("phoneEntrySave"));
    routesGone();
    ASSERT_EQ(form().state().lines.size(), 2);

    // An unknown code: the sheet opens instead of the banner; linking it to
    // Brufen puts Brufen on the form and opens its entry sheet.
    QPointer<ScanRouter> router(&m_container->read(scanRouterProvider));
    // The code goes straight to the router, as if a scanner had read it, so no scanner or camera
    // is needed.
    await(router->handle(QString::fromLatin1(kPhoneUnknownCode)));
    settleUntil([&] { return shown("phoneUnknownLink") != nullptr; });
    // This person may create products, so creating is offered and the note about the missing right
    // is not.
    EXPECT_TRUE(shown("phoneUnknownCreate"));
    EXPECT_FALSE(shown("phoneUnknownRight"));
    shoot(QStringLiteral("phone_unknown_sheet"));
    click(shown("phoneUnknownLink"));
    settleUntil([&] { return edit("phoneUnknownSearch") != nullptr; });
    EXPECT_TRUE(shown("phoneUnknownTyping"));
    type("phoneUnknownSearch", QStringLiteral("bru"));
    settleUntil([&] { return shown("phoneUnknownMatch") != nullptr; });
    shoot(QStringLiteral("phone_unknown_linking"));
    // Enter picks the first match, which does two things in turn: the product goes on the form as
    // the third line, and then its entry sheet opens. The two waits below follow that order.
    enter("phoneUnknownSearch");
    settleUntil([&] { return form().state().lines.size() == 3; });
    settleUntil([&] { return edit("phoneEntryQty") != nullptr; });
    EXPECT_EQ(count("SELECT count(*) FROM product_barcodes WHERE product_id = 'P2' AND barcode = ?",
                    {QString::fromLatin1(kPhoneUnknownCode)}),
              1);
    // The linked line is on the form already, so these values fill it in and do not add a fourth;
    // the invoice ends with 3 items.
    type("phoneEntryQty", QStringLiteral("2"));
    type("phoneEntryCost", QStringLiteral("2500"));
    type("phoneEntryExpiry", QStringLiteral("1227"));
    enter("phoneEntryBatch");
    routesGone();
    snapshot(QStringLiteral("phone_buy_lines-390.png"));

    // The finish sheet posts it.
    const std::int64_t total = form().state().totalIqd();
    EXPECT_EQ(total, 5 * 4000 + 3 * 4000 + 2 * 2500);
    click(shown("phoneBuyMain"));
    settleUntil([&] { return shown<PosModalButton>("phoneFinishConfirm") != nullptr; });
    EXPECT_TRUE(shown<PosModalButton>("phoneFinishConfirm")->isEnabledButton());
    EXPECT_TRUE(shown("phoneFinishSettle"));
    shoot(QStringLiteral("phone_finish_sheet"));
    click(shown("phoneFinishConfirm"));
    // Posting finishes after the click has returned, so the test watches for the invoice row
    // before it looks at the emptied form.
    settleUntil([&] { return count("SELECT count(*) FROM invoices") == 1; });
    routesGone();
    EXPECT_TRUE(form().state().lines.isEmpty());
    // The next draft opens the head card again.
    settleUntil([&] { return shown("phoneBuyHeadCard") != nullptr; });

    // count() gives back the first value of the query, so it serves for sums and amounts as well
    // as for row counts.
    EXPECT_EQ(count("SELECT total_iqd FROM invoices WHERE doc_type = 'purchase' AND "
                    "supplier_id = 's1' AND supplier_doc_no = 'A-19'"),
              total);
    // Three lines give three items but two batches of Amoxil: the same product with another batch
    // number is kept apart and not merged.
    EXPECT_EQ(count("SELECT count(*) FROM invoice_items"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE product_id = 'P1'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM batches WHERE product_id = 'P1' AND batch_number IN "
                    "('AB1', 'AB2')"),
              2);
    // Quantities are entered in packs and stock moves in pieces: 8 packs × 20 = 160 for Amoxil,
    // and below 2 packs × 30 = 60 for Brufen.
    EXPECT_EQ(count("SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements WHERE product_id = "
                    "'P1'"),
              (5 + 3) * 20);
    EXPECT_EQ(count("SELECT COALESCE(SUM(qty_delta), 0) FROM stock_movements WHERE product_id = "
                    "'P2'"),
              2 * 30);
}

// The search stays pinned at the top while the lines scroll under it; the
// supplier's balance is said once; the entry sheet tints what it still
// needs (no expiry yet) and what changed (a new sale price) in the warning's
// look, and a month that cannot be in the error's.
TEST_F(PhoneBuyScreenTest, ThePinnedSearchTheBalanceOnceAndTheEntryBoxesLooks) {
    // The balance comes from the party ledger: this one entry makes the 25,000 that the screen has
    // to show for s1.
    sql({testing::insertRow(
        "party_ledger",
        {{"party_kind", "supplier"}, {"party_id", "s1"}, {"amount_iqd", "25000"}})});
    for (int i = 0; i < 14; ++i) {
        PurchaseDraftLine line;
        line.productId = i % 2 ? QStringLiteral("P2") : QStringLiteral("P1");
        line.productName = i % 2 ? QStringLiteral("Brufen") : QStringLiteral("Amoxil");
        line.qty = i + 1;
        line.unitCostIqd = 1000;
        line.batchNumber = QStringLiteral("L%1").arg(i);
        form().addLine(line);
    }
    PhoneBuyScreen* screen = open(390, 700);
    form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("مذخر الرافدين")});
    // The balance is loaded after the supplier is set, so the wait is on its text and not merely
    // on the line being there.
    settleUntil([&] {
        auto* line = shown<TextBlock>("phoneBuyBalanceLine");
        return line && line->text().contains(QStringLiteral("25,000"));
    });
    EXPECT_EQ(shown("supplierBalance"), nullptr) << "the balance is said once, on its own line";
    snapshot(QStringLiteral("phone_buy_balance_once-390.png"));

    auto* scroll = m_window->findChild<QScrollArea*>(QStringLiteral("phoneBuyScroll"));
    ASSERT_TRUE(scroll);
    QWidget* block = shown("phoneBuySearchBlock");
    ASSERT_TRUE(block);
    // Measured in the viewport, so an ordinary widget would move up with the scrolling. It must
    // start below the top, or finding it at 0 afterwards would prove nothing.
    const int restingAt = block->mapTo(scroll->viewport(), QPoint()).y();
    EXPECT_GT(restingAt, 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(block->mapTo(scroll->viewport(), QPoint()).y(), 0) << "pinned at the top";
    EXPECT_TRUE(block->property("pinned").toBool());
    EXPECT_TRUE(block->isVisible());
    snapshot(QStringLiteral("phone_buy_pinned_search-390.png"));
    scroll->verticalScrollBar()->setValue(0);
    settle();
    // Scrolled back, the block returns to its own place in the page, so the pinning leaves no
    // offset behind.
    EXPECT_EQ(block->mapTo(scroll->viewport(), QPoint()).y(), restingAt);

    screen->openLine(0);
    settleUntil([&] { return edit("phoneEntryQty") != nullptr; });
    // Both pointers are used until the end of the test, which works because this one sheet stays
    // open throughout.
    auto* expiry = shown<ModalTextField>("phoneEntryExpiry");
    auto* price = shown<ModalTextField>("phoneEntryPrice");
    ASSERT_TRUE(expiry && price);
    // Needed: the warning's frame on its tint; changed: the frame on the
    // plain fill.
    EXPECT_TRUE(expiry->isWarning()) << "no expiry yet: needed";
    EXPECT_FALSE(expiry->isChanged());
    EXPECT_FALSE(price->isWarning());
    EXPECT_FALSE(price->isChanged());
    // Taken while the price is unchanged, to compare with once it has changed: the changed look
    // alters the frame and leaves this fill as it was.
    const QColor plainFill = price->boxBackground();
    EXPECT_EQ(expiry->boxBorder(), Roles::warn.base);
    EXPECT_EQ(expiry->boxBackground(), Roles::warn.soft);
    // Amoxil sells at 6,000, so 7,000 counts as a change. The field is marked as changed and not
    // as needing something.
    type("phoneEntryPrice", QStringLiteral("7000"));
    EXPECT_TRUE(price->isChanged()) << "a sale price other than the current one";
    EXPECT_FALSE(price->isWarning());
    // The field gives up focus before its colours are read, so that a look tied to focus cannot
    // mix in.
    price->edit()->clearFocus();
    settle();
    EXPECT_EQ(price->boxBorder(), Roles::warn.base);
    EXPECT_EQ(price->boxBackground(), plainFill);
    // There is no month 13. The error takes the place of the warning, so the field is never in
    // both states here; a valid date clears both, and emptying the field brings the warning back.
    type("phoneEntryExpiry", QStringLiteral("13/27"));
    EXPECT_TRUE(expiry->isError());
    EXPECT_FALSE(expiry->isWarning());
    type("phoneEntryExpiry", QStringLiteral("0627"));
    EXPECT_FALSE(expiry->isError());
    EXPECT_FALSE(expiry->isWarning());
    type("phoneEntryExpiry", QString());
    EXPECT_TRUE(expiry->isWarning());
    snapshot(QStringLiteral("phone_entry_looks-390.png"));
}

TEST_F(PhoneBuyScreenTest, WithoutTheRightToCreateProductsOnlyLinkingIsOffered) {
    // The signed-in profile is read from this row, so changing it hands the device to c1. The
    // rights follow a little later. The wait checks both sides, receiving still allowed and
    // managing products gone, so the screen does not open with the earlier person's rights.
    sql({"UPDATE device_state SET value = 'c1' WHERE id = 'profile_id'"});
    settleUntil([&] {
        return m_container->read(canProvider(Permission::receiveStock)) &&
               !m_container->read(canProvider(Permission::manageProducts));
    });
    open(360);
    // The missing right also takes away the screen's own way to add an unlisted product, not just
    // the one in the unknown-code sheet.
    EXPECT_FALSE(shown("phoneBuyUnlisted"));
    QPointer<ScanRouter> router(&m_container->read(scanRouterProvider));
    await(router->handle(QString::fromLatin1(kPhoneUnknownCode)));
    settleUntil([&] { return shown("phoneUnknownLink") != nullptr; });
    EXPECT_FALSE(shown("phoneUnknownCreate"));
    // A note about the right stands where the create button would be, so the person can see why it
    // is absent.
    ASSERT_TRUE(shown("phoneUnknownRight"));
    snapshot(QStringLiteral("phone_unknown_no_right-360.png"));
    click(shown("phoneUnknownLink"));
    type("phoneUnknownSearch", QStringLiteral("zzz"));
    settleUntil([&] { return shown("phoneUnknownNone") != nullptr; });
    // An empty search is another place where a new product could be offered, so it has to respect
    // the right too.
    EXPECT_FALSE(shown("phoneUnknownAddNew"));
    // Enter with no match does nothing; closing cancels the waiting code.
    enter("phoneUnknownSearch");
    EXPECT_TRUE(routeOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    routesGone();
    // The scanned code waits in a provider outside the sheet. If closing left it there, it could
    // still be linked to a product chosen later for another reason.
    EXPECT_FALSE(m_container->read(pendingBarcodeLinkProvider).state().has_value());

    // Linking is this person's right (it is checked where the link is
    // written); creating is not, and the product editor refuses it.
    await(router->handle(QString::fromLatin1(kPhoneUnknownCode)));
    settleUntil([&] { return shown("phoneUnknownLink") != nullptr; });
    click(shown("phoneUnknownLink"));
    type("phoneUnknownSearch", QStringLiteral("amo"));
    settleUntil([&] { return shown("phoneUnknownMatch") != nullptr; });
    // The match is clicked here, while the delivery test takes it with Enter, so both ways of
    // linking are covered.
    click(shown("phoneUnknownMatch"));
    settleUntil([&] {
        return count("SELECT count(*) FROM product_barcodes WHERE product_id = 'P1'") == 1;
    });
    // As a scan would, the link opens the product's entry sheet.
    settleUntil([&] { return edit("phoneEntryQty") != nullptr && openRoutes() == 1; });
    QTest::keyClick(edit("phoneEntryQty"), Qt::Key_Escape);
    routesGone();

    // std::get throws if the gate holds something other than a context. The actor is checked next,
    // because a refusal would say nothing about c1's rights if the draft were created in another
    // person's name.
    PostingContext context = std::get<PostingContext>(m_container->read(postingGateProvider));
    ASSERT_EQ(context.actorId, QStringLiteral("c1"));
    ProductDraft draft;
    draft.name = QStringLiteral("Zyrtec 10mg");
    draft.stripPriceIqd = 1000;
    ProductEditorRepository repo(m_container->read(databaseProvider), Clock::system());
    try {
        // Calls the repository directly, past the hidden buttons, to show that the refusal does
        // not depend on the screen. await() passes the failure on as an exception, so the line
        // after it is reached when the creation went through.
        await(repo.create(context, draft));
        ADD_FAILURE() << "a product was created without the right";
    } catch (const ProductEditorFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("لا تملك صلاحية إدارة المواد"));
    }
    // The message alone would not show that the refusal came before the write, so the table is
    // checked as well.
    EXPECT_EQ(count("SELECT count(*) FROM products WHERE name = 'Zyrtec 10mg'"), 0);
}

TEST_F(PhoneBuyScreenTest, TheFoldedTotalBarIsRememberedAndOffersNoPosting) {
    open();
    // With no lines on the form there is nothing to post, so the main button starts disabled.
    EXPECT_FALSE(shown<PosModalButton>("phoneBuyMain")->isEnabledButton());
    click(shown("phoneBuyFoldBar"));
    ASSERT_TRUE(shown("phoneBuyBarFolded"));
    EXPECT_FALSE(shown("phoneBuyMain"));
    // The choice is stored on the device as buy_bar_min = '1'. The second screen is opened after
    // the row is there, since it would otherwise read the old state and come up unfolded.
    settleUntil([&] {
        return count(
                   "SELECT count(*) FROM device_state WHERE id = 'buy_bar_min' AND value = '1'") ==
               1;
    });
    // A new screen reads it back.
    open();
    settleUntil([&] { return shown("phoneBuyBarFolded") != nullptr; });
    // A press on the folded bar opens it again and brings the main button back.
    click(shown("phoneBuyBarFolded"));
    ASSERT_TRUE(shown("phoneBuyMain"));
}

}  // namespace
}  // namespace velora
