// The scan banner with its link prompt, the scan and dispense toasts and the
// pack-level switch on screen, and the notice and placement rules behind them.

#include "core/session/permission_providers.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/scanner/application/scan_notice.h"
#include "features/scanner/presentation/scan_banner.h"
#include "features/sell/presentation/dispense_toast.h"
#include "features/sell/presentation/scan_toast.h"
#include "features/sell/presentation/toast_pill_p.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/controls/kit_motion.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "scan_fixture.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velora {
namespace {

using scan_test::scanItem;
using scan_test::scanTestItems;

// Runs one outcome per row through scanNoticeFor and compares icon, title and detail. The four
// outcomes where the scan was taken up, such as ScanAdded, must give no notice. Arabic titles are
// plain UTF-8 literals, turned into QString at the comparison.
TEST(ScanNotice, EachOutcomeSaysWhatBecameOfTheScan) {
    struct Case {
        ScanOutcome outcome;
        std::optional<PosIcon> icon;  // none: no notice
        const char* title;
        QString detail;
    };
    // Product names, codes and dates stand inside Arabic sentences, so the expected text wraps
    // them with the same isolate call the notice is held to. A bare AMB-1 in the expected string
    // would not match.
    const QString code = isolate(QStringLiteral("AMB-1"));
    // Two outcomes depend on their contents, not just their type. ScanAmbiguous with two names
    // lists both and asks for a choice, while with an empty list it says that nothing was added.
    // ScanDetailsUnmatched without a batch mentions the expiry alone, and 31 May 2027 is shown as
    // 05/2027.
    const std::vector<Case> cases = {
        {ScanAdded{"X"}, std::nullopt, "", {}},
        {ScanSentToScreen{"X"}, std::nullopt, "", {}},
        {ScanOpenedReceipt{"X"}, std::nullopt, "", {}},
        {ScanObserved{"X"}, std::nullopt, "", {}},
        {ScanBlocked{"X"}, PosIcon::alert, "لا يمكن البيع حالياً", "افتح جلسة صندوق قبل المسح"},
        {ScanDetailsUnmatched{"X", std::nullopt, QDate(2027, 5, 31)}, PosIcon::warn,
         "الرمز يحمل دفعة وصلاحية بلا مادة",
         QStringLiteral("الصلاحية ") + isolate(QStringLiteral("05/2027")) +
             QStringLiteral(" — أضف المادة أولاً ثم امسح الرمز مرة أخرى")},
        {ScanDetailsApplied{"X", "Amox", QStringLiteral("L7"), QDate(2027, 1, 1)}, PosIcon::barcode,
         "قُرئت الدفعة والصلاحية من العلبة",
         QStringLiteral("«") + isolate(QStringLiteral("Amox")) + QStringLiteral("» — الدفعة ") +
             isolate(QStringLiteral("L7")) + QStringLiteral(" · الصلاحية ") +
             isolate(QStringLiteral("01/2027"))},
        {ScanAmbiguous{"AMB-1", {"Amox", "Bruf"}}, PosIcon::warn, "الباركود مسجّل على أكثر من مادة",
         code + QStringLiteral(" يشير إلى «") + isolate(QStringLiteral("Amox")) +
             QStringLiteral("» و«") + isolate(QStringLiteral("Bruf")) +
             QStringLiteral("» — اختر المادة الصحيحة من القائمة")},
        {ScanAmbiguous{"AMB-1", {}}, PosIcon::warn, "الباركود مسجّل على أكثر من مادة",
         code + QStringLiteral(" يشير إلى أكثر من مادة — لم تُضف أي مادة")},
        {ScanUnstocked{"AMB-1"}, PosIcon::warn, "المنتج غير متاح في هذا المخزن",
         QStringLiteral("الباركود ") + code + QStringLiteral(" مرتبط بمنتج لا يُصرف من هذه النقطة")},
        {ScanLinkRefused{"AMB-1", "Amox"}, PosIcon::warn, "الباركود مسجّل على مادة أخرى",
         code + QStringLiteral(" مسجّل على «") + isolate(QStringLiteral("Amox")) +
             QStringLiteral("» — لم يتم الربط")},
        {ScanUnknown{"X"}, PosIcon::barcode, "باركود غير معروف",
         QStringLiteral("حاول كتابة اسم المادة إذا لم يظهرها الباركود.")},
    };
    for (const auto& c : cases) {
        // The trace gives the variant index, which is the alternative's place in ScanOutcome and
        // not the row number. The two ScanAmbiguous rows therefore report the same index.
        SCOPED_TRACE(c.outcome.index());
        const auto notice = scanNoticeFor(c.outcome);
        // This must be an ASSERT: past it, a present notice means a present icon, so reading
        // *c.icon below is valid. Rows without a notice leave the loop at the next check.
        ASSERT_EQ(notice.has_value(), c.icon.has_value());
        if (!notice)
            continue;
        EXPECT_EQ(notice->icon, *c.icon);
        EXPECT_EQ(notice->title, QString::fromUtf8(c.title));
        EXPECT_EQ(notice->detail, c.detail);
    }
    EXPECT_EQ(scan_notice::cartonDetail(QStringLiteral(""), std::nullopt), QString());
}

TEST(UnitSwitchRules, OptionsDetailsAndPlacement) {
    // The second and third arguments are strips per box and pieces per strip, as the detail checks
    // show: a box of this pack reads as 3 strips and a strip as 10 pieces.
    const PackConfig box(DosageForm::tablet, 3, 10);
    const PackConfig single(DosageForm::tablet, 1, 1);
    // One strip per box makes box and strip the same quantity, so allowing both levels still
    // leaves a single option. A pack of 1 by 1 likewise gives fewer than two options, even with
    // the three levels allowed.
    const PackConfig stripOfPieces(DosageForm::tablet, 1, 10);
    const QSet<PackLevel> all{PackLevel::box, PackLevel::strip, PackLevel::piece};
    // The allowed levels come in as a QSet, which has no order of its own. The result must still
    // run from the largest unit to the smallest.
    EXPECT_EQ(unit_switch::options(box, all),
              (QList<PackLevel>{PackLevel::box, PackLevel::strip, PackLevel::piece}));
    EXPECT_TRUE(unit_switch::options(single, all).size() < 2);
    EXPECT_EQ(unit_switch::options(stripOfPieces, {PackLevel::box, PackLevel::strip}).size(), 1);
    EXPECT_EQ(unit_switch::detail(box, PackLevel::box),
              QStringLiteral("3 ") + box.nameOf(PackLevel::strip));
    EXPECT_EQ(unit_switch::detail(box, PackLevel::strip),
              QStringLiteral("10 ") + box.nameOf(PackLevel::piece));
    // A piece holds no smaller unit, so there is nothing to count and the detail is empty.
    EXPECT_EQ(unit_switch::detail(box, PackLevel::piece), QString());

    // One placement: the button's rectangle and the screen height go in, the side and the menu's
    // rectangle come out. The menu is at least 64 wide and takes the button's width when that is
    // larger. In these rows its right edge meets the button's: a button from 500 to 540 gives a
    // menu at 540 - 64 = 476.
    struct Case {
        QRect button;
        int screenHeight;
        bool above;
        QRect menu;
    };
    // Three options: 27 × 3 + 8 = 89 high.
    const std::vector<Case> cases = {
        {QRect(500, 700, 40, 24), 800, true, QRect(476, 606, 64, 89)},   // room above, none below
        {QRect(500, 300, 80, 24), 800, false, QRect(500, 329, 80, 89)},  // room both ways
        {QRect(500, 50, 40, 24), 800, false, QRect(476, 79, 64, 89)},    // no room above
        {QRect(500, 60, 40, 24), 150, false, QRect(476, 89, 64, 89)},    // neither: below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button.y());
        const auto at = unit_switch::place(c.button, 3, c.screenHeight, true);
        EXPECT_EQ(at.above, c.above);
        EXPECT_EQ(at.menu, c.menu);
    }
}

// Fixture for the widget tests: a container whose user may sell and manage products, the scan test
// catalogue, and one window at a time. Tests build their widgets into that window, drive them
// through scans, keys and clicks, and move time with m_clock instead of waiting.
class ScanScreensTest : public scan_test::ScanFixture {
protected:
    void SetUp() override {
        // Motion is a process-wide switch, set before any widget exists and put back at the end of
        // TearDown, so other tests in the same run are not left with instant motion.
        kit_motion::setInstant(true);
        ScanFixture::SetUp();
        makeContainer(
            {grantedPermissionsProvider.overrideWith([](Ref&, Emitter<PermissionSet> out) {
                out(PermissionSet{Permission::sell, Permission::manageProducts});
            })});
        catalogue().set(CatalogueList{scanTestItems()});
        keep(canProvider(Permission::manageProducts));
        // The permission arrives through an emitter, so it may not be there on the first read. The
        // tests start once it reads true; otherwise a widget could be built for a user who may not
        // yet manage products.
        settleUntil([&] { return m_container->read(canProvider(Permission::manageProducts)); });
    }
    // Order matters. The window goes first, because its widgets were built on *m_container and
    // must not outlive what the base fixture tears down. The product form opener is global and may
    // hold references to a finished test's locals, so it is emptied as well.
    void TearDown() override {
        m_window.reset();
        product_form_seam::setNewProductOpener({});
        ScanFixture::TearDown();
        kit_motion::setInstant(false);
    }

    // Replaces the current window. The old one is destroyed together with its children, so
    // pointers from an earlier width are dead after this call. The column is installed as the
    // window's layout, which is why callers may cast w->layout() back to QVBoxLayout.
    QWidget* window(int w, int h) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(w, h);
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(16, 16, 16, 16);
        m_window->show();
        return m_window.get();
    }
    template <class W>
    W* part(const char* name) {
        // Looks in the current window only and gives null when no child has that object name and
        // type. The tests use the null to show that a prompt is gone.
        return m_window->findChild<W*>(QString::fromLatin1(name));
    }
    void snapshot(const char* file) {
        testing::saveScreen(m_window.get(), QStringLiteral("scanner"), QString::fromLatin1(file));
    }

    std::unique_ptr<QWidget> m_window;
};

// Runs the same scans at a desktop and a phone width against one container. Time comes from
// m_clock: the second refusal is scanned at 2 s, still stands at 4 s and is gone at 5 s. A notice
// still timed from the first refusal would have ended at 3 s.
TEST_F(ScanScreensTest, TheBannerShowsRefusalsForThreeSecondsAndNothingForAScanThatLands) {
    open();
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        QWidget* w = window(width, 240);
        auto* banner = new ScanBanner(*m_container, false, w);
        w->layout()->addWidget(banner);
        // The stretch takes the spare height, so the banner stays at the top at its own size
        // instead of filling the window.
        static_cast<QVBoxLayout*>(w->layout())->addStretch();
        scan("6291041500213");
        testing::settleScreen(w);
        EXPECT_FALSE(banner->isVisible());  // a scan that lands shows no notice
        scan("AMB-1");
        m_clock.advance(2000);
        scan("COLD-1");  // a second refusal replaces the first, for a full 3 s
        testing::settleScreen(w);
        ASSERT_TRUE(banner->isVisible());
        ASSERT_TRUE(part<TextBlock>("scanBannerTitle"));
        EXPECT_EQ(part<TextBlock>("scanBannerTitle")->text(),
                  QStringLiteral("المنتج غير متاح في هذا المخزن"));
        snapshot(width > 900 ? "banner-desktop.png" : "banner-phone.png");
        m_clock.advance(2000);
        // Two seconds into the second notice, four after the first. A value here shows that the
        // second refusal got its own three seconds.
        EXPECT_TRUE(last().has_value());
        m_clock.advance(1000);
        testing::settleScreen(w);
        EXPECT_EQ(last(), std::nullopt);
        EXPECT_FALSE(banner->isVisible());
    }
    // The container outlives both windows, so the code that lands was scanned twice. The two scans
    // share one cart line, and the refused codes added none.
    EXPECT_EQ(cart().state().lines.size(), 1u);
}

// Follows an unknown code on the buying screen from prompt to product form, stored barcode and
// purchase line. The stub opener stands in for the form and answers at once, so the test covers
// what happens around the form and not the form itself.
TEST_F(ScanScreensTest, AnUnknownCodeIsLinkedToANewProductFromThePromptByKeyboard) {
    show(Destination::buy);
    int opened = 0;
    product_form_seam::setNewProductOpener(
        [&](QWidget*, ProviderContainer&, const QString& barcode,
            std::function<void(std::optional<ProductFormResult>)> done) {
            ++opened;
            EXPECT_EQ(barcode, QStringLiteral("NEW-CODE-9"));
            // The catalogue gains p9 before done is called, as it would after a real save, so the
            // new product can be found by the time the link and the purchase line are made.
            catalogue().set(CatalogueList{scanItem("p1", "Amox"), scanItem("p9", "Nine")});
            done(ProductFormResult{0, true, QStringLiteral("p9"), QStringLiteral("Nine")});
        });
    // The code is scanned once per width, yet one link is expected at the end. After the loop the
    // phone window is the live one, and the keyboard steps below act on it.
    for (const int width : {1280, 390}) {
        QWidget* w = window(width, 200);
        w->layout()->addWidget(new ScanBanner(*m_container, true, w));
        static_cast<QVBoxLayout*>(w->layout())->addStretch();
        scan("NEW-CODE-9");
        testing::settleScreen(w);
        ASSERT_TRUE(part<QWidget>("scanLinkPrompt"));
        snapshot(width > 900 ? "link-prompt-desktop.png" : "link-prompt-phone.png");
    }
    // Tab to the new-product button and press Enter.
    QWidget* create = part<QWidget>("scanLinkNew");
    ASSERT_TRUE(create);
    m_window->activateWindow();
    // Sends Tab to whatever holds the focus, or to the window while nothing does. The limit of six
    // keeps a button that cannot be reached from looping forever; the ASSERT after the loop then
    // reports it.
    for (int i = 0; i < 6 && !create->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_Tab);
    ASSERT_TRUE(create->hasFocus());
    QTest::keyClick(create, Qt::Key_Return);
    // Linking goes on after the key press returns, so the checks wait until the pending code is
    // cleared. Reading the database straight after Enter could come too early.
    settleUntil([&] { return !pending().has_value(); });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = 'NEW-CODE-9' AND "
                    "product_id = 'p9'"),
              1);
    // Linking also puts the product on the purchase form, as one line, although the code was
    // scanned twice.
    const auto& lines = m_container->read(purchaseFormProvider).state().lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().productId, QStringLiteral("p9"));
    testing::settleScreen(m_window.get());
    EXPECT_FALSE(part<QWidget>("scanLinkPrompt"));
}

TEST_F(ScanScreensTest, ConfirmingALinkFromThePickerByKeyboard) {
    show(Destination::buy);
    QWidget* w = window(1280, 720);
    scan("NEW-CODE-3");
    // The task is started here but not awaited: it cannot finish until the dialog is answered, and
    // the answer is the key press further down. Awaiting it at this point would block the test on
    // its own next step.
    auto linking = confirmAndLinkPending(w, *m_container, scanItem("p2", "Bruf"));
    testing::settleScreen(w);
    QWidget* ok = w->findChild<QWidget*>(QStringLiteral("posConfirmOk"));
    ASSERT_TRUE(ok);
    snapshot("link-confirm.png");
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Return);
    // Awaited once the dialog has been confirmed. The result is optional, so it is checked before
    // it is read.
    const auto outcome = testing::await(std::move(linking));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<ScanAddedToList>(*outcome));
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_barcodes WHERE barcode = 'NEW-CODE-3'"), 1);
}

TEST_F(ScanScreensTest, ToastsShowTheirNoticeAndLetPressesThroughWhenHidden) {
    open();
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        QWidget* w = window(width, 480);
        int pressed = 0;
        // The button stands in for the screen under the toasts. It is made before them, so they
        // lie above it in the stacking order, and it is placed by hand because it is outside the
        // layout.
        auto* below = new HoverButton([&pressed] { ++pressed; }, w);
        below->setGeometry(0, 0, width, 160);
        below->show();
        auto* scanToast = new ScanToast(*m_container, w);
        auto* dispense = new DispenseToast(*m_container, w);
        testing::settleScreen(w);
        // Where the hidden pills lie, a press reaches the screen below.
        const QPoint top(width / 2, 50);
        // childAt is the real check here: it names the widget a press at that point would meet.
        // QTest::mouseClick delivers to the widget it is given, whatever lies above it.
        EXPECT_EQ(w->childAt(top), below);
        QTest::mouseClick(below, Qt::LeftButton, {}, top);
        EXPECT_EQ(pressed, 1);

        scan("6291041500213");  // lands: no toast
        testing::settleScreen(w);
        EXPECT_FALSE(scanToast->pill()->isShown());
        scan("NOPE-1");
        // One prescription item and one controlled item go into the cart to raise the dispense
        // notice, right after an unknown code has raised the scan toast. Both pills are then up
        // together.
        CatalogueItem rx = scanItem("p7", "Augmentin 1g");
        rx.requiresPrescription = true;
        CatalogueItem controlled = scanItem("p8", "Tramadol");
        controlled.isControlled = true;
        cart().addItem(rx);
        cart().addItem(controlled);
        testing::settleScreen(w);
        ASSERT_TRUE(scanToast->pill()->isShown());
        ASSERT_TRUE(dispense->pill()->isShown());
        // Both at once: the scan toast stands under the dispense toast, clear
        // of it (the pills, without the room of their shadows).
        const auto pillOf = [](QWidget* pill) {
            const int pad = dpi(14);
            return pill->geometry().adjusted(pad, pad, -pad, -pad);
        };
        EXPECT_FALSE(pillOf(scanToast->pill()).intersects(pillOf(dispense->pill())));
        EXPECT_GT(pillOf(scanToast->pill()).top(), pillOf(dispense->pill()).bottom());
        EXPECT_EQ(dispense->pill()->findChild<TextBlock*>(QStringLiteral("toastTitle"))->text(),
                  m_container->read(lastDispenseNoticeProvider).state()->title());
        snapshot(width > 900 ? "toasts-desktop.png" : "toasts-phone.png");
        EXPECT_NE(w->childAt(top), below);

        // A tap hides the scan toast at once and clears the last scan.
        QTest::mouseClick(scanToast->pill(), Qt::LeftButton);
        testing::settleScreen(w);
        EXPECT_FALSE(scanToast->pill()->isShown());
        EXPECT_EQ(last(), std::nullopt);
        // The scan toast was dismissed by the tap, so this step covers the dispense toast ending
        // by time. Its provider state must be cleared too, not just the pill hidden.
        m_clock.advance(DispenseToast::kShowMs);
        testing::settleScreen(w);
        EXPECT_FALSE(dispense->pill()->isVisible());
        EXPECT_EQ(m_container->read(lastDispenseNoticeProvider).state(), std::nullopt);
        EXPECT_EQ(w->childAt(top), below);
        // The container is shared by both widths, so the cart is emptied for the next pass to
        // start without these two items.
        cart().clear();
    }
}

TEST_F(ScanScreensTest, TheUnitSwitchOpensItsMenuAndChangesTheLevel) {
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        QWidget* w = window(width, 400);
        std::vector<PackLevel> changed;
        UnitSwitch::Options options;
        options.pack = PackConfig(DosageForm::tablet, 3, 10);
        options.level = PackLevel::strip;
        options.onChanged = [&changed](PackLevel level) { changed.push_back(level); };
        options.large = width <= 900;
        auto* unit = new UnitSwitch(options, w);
        auto* row = new QHBoxLayout;
        row->addWidget(unit);
        row->addStretch();
        // The stretch goes in before the row and pushes it to the bottom edge, which leaves the
        // room above that the upward menu needs.
        static_cast<QVBoxLayout*>(w->layout())->addStretch();
        static_cast<QVBoxLayout*>(w->layout())->addLayout(row);
        testing::settleScreen(w);
        // Near the bottom with room above: the menu opens upward.
        QTest::keyClick(unit, Qt::Key_Space);
        testing::settleScreen(w);
        ASSERT_TRUE(unit->isMenuOpen());
        // Both positions are mapped to the window, since the menu and the switch need not share a
        // parent and their own coordinates could not be compared.
        EXPECT_LT(unit->menu()->mapTo(w, QPoint(0, 0)).y(), unit->mapTo(w, QPoint(0, 0)).y());
        EXPECT_EQ(unit->menu()->height(), 27 * 3 + 8);
        snapshot(width > 900 ? "unit-menu-desktop.png" : "unit-menu-phone.png");
        // The current level closes the menu and calls nothing.
        QTest::mouseClick(unit->menu(), Qt::LeftButton, {}, QPoint(20, 4 + 26 + 13));
        EXPECT_FALSE(unit->isMenuOpen());
        EXPECT_TRUE(changed.empty());
        QTest::keyClick(unit, Qt::Key_Space);
        // The third row, piece, at y = 4 + 52 + 13 = 69. The list then holds exactly one entry,
        // which also confirms that the earlier click on strip reported nothing.
        QTest::mouseClick(unit->menu(), Qt::LeftButton, {}, QPoint(20, 4 + 2 * 26 + 13));
        EXPECT_FALSE(unit->isMenuOpen());
        EXPECT_EQ(changed, std::vector<PackLevel>{PackLevel::piece});
        // A tap outside closes it.
        QTest::keyClick(unit, Qt::Key_Space);
        QWidget* layer = w->findChild<QWidget*>(QStringLiteral("unitSwitchLayer"));
        ASSERT_TRUE(layer);
        // The layer takes presses outside the menu. The point (5, 5) is in its top left corner,
        // away from the menu near the bottom.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(unit->isMenuOpen());
    }
}

}  // namespace
}  // namespace velora
