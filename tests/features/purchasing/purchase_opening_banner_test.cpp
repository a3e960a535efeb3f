// The opening-stock banner on screen, by keyboard: the saved progress with its
// last save, the warning that holds finishing while a line waits, and the way
// back to an ordinary purchase; PNGs at desktop and phone widths.

#include "features/purchasing/presentation/purchase_opening_banner.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

namespace velora {
namespace {

using testing::insertRow;

// Shows the opening-stock banner in a real window and works it with Tab, Space and Escape. SetUp
// stores an opening that is under way, with one saved movement, and switches the form to opening
// mode; open then builds the banner from the same container, so the form and the banner share
// their state. A test puts its lines on the form, calls open, and only then looks up widgets by
// object name, since they are searched for inside that window.
class PurchaseOpeningBannerTest : public testing::ScreenFixture {
protected:
    PurchaseOpeningBannerTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    // The base comes first because the rows and the form both need what it sets up. The rows are
    // stored before a banner exists, so it finds them when it is built.
    void SetUp() override {
        ScreenFixture::SetUp();
        sql({std::string("INSERT INTO device_state (id, value, updated_at) VALUES "
                         "('opening_in_progress', '1', '2026-03-10T06:00:00Z')"),
             insertRow("stock_movements", {{"id", "m1"},
                                           {"product_id", "P1"},
                                           {"movement_type", "opening"},
                                           {"qty_delta", "40"},
                                           {"unit_cost_iqd", "250"},
                                           {"occurred_at", "2026-03-10T06:05:00Z"}})});
        form().setOpening(true);
    }
    PurchaseForm& form() { return m_container->read(purchaseFormProvider); }
    void open(int width) {
        auto* w = window(width, 620);
        auto* host = new QWidget;
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(new PurchaseOpeningBanner(*m_container));
        // The stretch takes the spare height, so the banner keeps its own height at the top of the
        // window.
        column->addStretch(1);
        w->setCentralWidget(host);
        // The panel may not be there at first, so the wait checks for null before asking whether
        // it is visible.
        settleUntil([&] {
            auto* panel = part<QWidget>("openingProgressPanel");
            return panel && panel->isVisible() && part<QWidget>("openingBannerFinish")->isVisible();
        });
        settle();
    }
    template <class W>
    W* part(const char* name) {
        return m_window->findChild<W*>(QString::fromLatin1(name));
    }
    // Focus starts at the central widget when nothing has it. The target must be reachable within
    // 20 Tab presses; the limit ends the loop if focus never gets there.
    void tabTo(QWidget* target) {
        if (!QApplication::focusWidget())
            m_window->centralWidget()->setFocus();
        for (int i = 0; i < 20 && !target->hasFocus(); ++i)
            QTest::keyClick(
                QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus());
    }
};

TEST_F(PurchaseOpeningBannerTest, ShowsTheProgressAndHoldsFinishingWhileALineWaits) {
    CatalogueItem item;
    item.id = QStringLiteral("P2");
    item.name = QStringLiteral("Panadol");
    // P2 is only on the form, not saved. The progress text still starts with 1, for the stored P1
    // movement, and this waiting line is what holds finishing.
    form().addProduct(item, UnitCost{500, 1});
    open(900);
    EXPECT_TRUE(
        part<TextBlock>("openingProgressText")->text().startsWith(QStringLiteral("1 مادة")));
    EXPECT_TRUE(part<TextBlock>("openingLastSave")->text().startsWith(QStringLiteral("آخر حفظ: ")));
    snapshot(QStringLiteral("opening_banner_desktop.png"));

    tabTo(part<QWidget>("openingBannerFinish"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Finishing must be answered by an overlay, not carried out. Escape closes it, and opening
    // mode has to be still on afterwards.
    settleUntil([&] { return m_window->findChild<OverlayRoute*>() != nullptr; });
    settle();
    snapshot(QStringLiteral("opening_banner_unsaved_lines.png"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(form().state().opening);  // nothing finished

    // Going back is allowed with the same line waiting: the mode ends, but the line stays on the
    // form.
    tabTo(part<QWidget>("openingBannerBack"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUntil([&] { return !form().state().opening; });
    EXPECT_EQ(form().state().lines.size(), 1);
}

TEST_F(PurchaseOpeningBannerTest, FitsThePhoneHeadCard) {
    // The margins of 16 on each side leave the banner 358 px of the 390.
    open(390);
    snapshot(QStringLiteral("opening_banner_phone.png"));
    EXPECT_TRUE(part<QWidget>("openingBannerBack")->isVisible());
}

}  // namespace
}  // namespace velora
