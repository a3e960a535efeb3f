// The line extras modal by keyboard: free units settling an open commitment
// (and the warning when they are more than it has left), a promise that waits
// for its representative, Enter and Escape; PNGs at desktop and phone widths.

#include "features/purchasing/presentation/line_extras_modal.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace velora {
namespace {

using testing::insertRow;

// Drives the modal with real key events over a seeded database. open() shows the modal for line()
// and passes a callback that records how it closed, so a test works by keys, waits on m_closed and
// then reads m_result. Widgets are found by object name through part(), which looks under
// m_window, so open() has to run first.
class LineExtrasModalTest : public testing::ScreenFixture {
protected:
    LineExtrasModalTest() : ScreenFixture(QStringLiteral("purchasing")) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        // P1 is also the product that line() carries, which ties the line being edited to the
        // commitment of 5 pieces owed by r1.
        sql({insertRow("products", {{"id", "P1"}, {"name", "Amoxil 500 mg"}}),
             insertRow("reps", {{"id", "r1"}, {"name", "حسن الربيعي"}, {"company", "Pharma Co"}}),
             insertRow("rep_bonus_commitments", {{"id", "c1"},
                                                 {"rep_id", "r1"},
                                                 {"kind", "goods"},
                                                 {"product_id", "P1"},
                                                 {"promised_qty", "5"},
                                                 {"promised_on", "2026-03-01"}})});
    }
    PurchaseDraftLine line() const {
        PurchaseDraftLine l;
        l.productId = QStringLiteral("P1");
        l.productName = QStringLiteral("Amoxil 500 mg");
        l.batchNumber = QStringLiteral("AB12");
        l.qty = 10;
        l.unitCostIqd = 12000;
        return l;
    }
    // A visible route is not enough to start on: the representative chips may come later, so the
    // second wait holds until they exist.
    void open(int width, int height) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        m_route = showLineExtras(w->centralWidget(), *m_container, line(),
                                 [this](std::optional<PurchaseDraftLine> r) {
                                     // A cancel hands over nullopt, which is also the initial
                                     // value of m_result, so m_closed is what tells a cancel from
                                     // a modal still open.
                                     m_closed = true;
                                     m_result = std::move(r);
                                 });
        settleUntil([&] { return m_route && m_route->isVisible(); });
        settleUntil([&] { return part<QWidget>("lineExtrasRep") != nullptr; });
        settle();
    }
    // Gives null when no widget has the name. edit() and doneEnabled() use the result at once, so
    // the name must exist by then.
    template <class W>
    W* part(const char* name) {
        return m_window->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* edit(const char* name) { return part<ModalTextField>(name)->edit(); }
    // Empties the field first, so that 5 typed after 8 reads 5 and not 85.
    void typeIn(const char* name, const QString& text) {
        edit(name)->clear();
        testing::typeInto(edit(name), text);
        settle();
    }
    // Tab goes to whatever widget has focus at that moment, as for a person at the keyboard. The
    // limit of 40 presses turns an unreachable target into a failed assertion instead of an
    // endless loop.
    void tabTo(QWidget* target) {
        for (int i = 0; i < 40 && !target->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus());
    }
    bool doneEnabled() { return part<PosModalButton>("lineExtrasDone")->isEnabledButton(); }

    QPointer<OverlayRoute> m_route;
    bool m_closed = false;
    std::optional<PurchaseDraftLine> m_result;
};

TEST_F(LineExtrasModalTest, FreeUnitsSettleAnOpenCommitmentByKeyboard) {
    open(1280, 860);
    EXPECT_TRUE(edit("lineExtrasFree")->hasFocus());
    auto* card = part<QWidget>("lineExtrasSettleCard");
    EXPECT_FALSE(card->isVisible());
    typeIn("lineExtrasFree", QStringLiteral("8"));
    settleUntil([&] { return card->isVisible(); });
    ASSERT_TRUE(card->isVisible());

    auto* toggle = part<ModalChipsBase>("lineExtrasSettleToggle");
    // Space on the first chip turns settling on. The 8 free units are then weighed against the 5
    // promised, 3 too many, so the warning shows and Done goes off.
    tabTo(toggle->chips().first());
    QTest::keyClick(toggle->chips().first(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(part<TextBlock>("lineExtrasOverSettle")->isVisible());
    EXPECT_FALSE(doneEnabled());
    snapshot(QStringLiteral("line-extras-over-settled.png"));

    // The settle choice survives the new quantity: 5 − 5 leaves 0, the warning goes and Done comes
    // back.
    typeIn("lineExtrasFree", QStringLiteral("5"));
    EXPECT_FALSE(part<TextBlock>("lineExtrasOverSettle")->isVisible());
    EXPECT_EQ(part<TextBlock>("lineExtrasSettleRemain")->text(),
              QStringLiteral("سيبقى بذمته 0 قطعة"));
    EXPECT_TRUE(doneEnabled());
    snapshot(QStringLiteral("line-extras-desktop.png"));
    // Return inside the field finishes the modal with the edited line, without a press on Done.
    QTest::keyClick(edit("lineExtrasFree"), Qt::Key_Return);
    settleUntil([&] { return m_closed; });
    ASSERT_TRUE(m_result);
    EXPECT_EQ(m_result->bonusQty, 5);
    EXPECT_EQ(m_result->settlesCommitmentId, QStringLiteral("c1"));
}

TEST_F(LineExtrasModalTest, APromiseWaitsForItsRepresentativeAndEscapeCancels) {
    open(390, 844);
    auto* header = part<PosModalButton>("lineExtrasPromiseGroup");
    tabTo(header);
    QTest::keyClick(header, Qt::Key_Space);
    settle();
    typeIn("lineExtrasPromised", QStringLiteral("3"));
    EXPECT_TRUE(part<QWidget>("lineExtrasRep")->isVisible());
    EXPECT_FALSE(doneEnabled());
    auto* reps = part<ModalChipsBase>("lineExtrasRep");
    // Chip 0 is the prompt to choose, so the single seeded representative is chip 1.
    ASSERT_EQ(reps->chips().size(), 2);
    tabTo(reps->chips().at(1));
    QTest::keyClick(reps->chips().at(1), Qt::Key_Space);
    settle();
    EXPECT_TRUE(doneEnabled());
    snapshot(QStringLiteral("line-extras-phone.png"));
    // Done is enabled by now, so the empty result comes from Escape and not from an incomplete
    // promise.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleUntil([&] { return m_closed; });
    EXPECT_EQ(m_result, std::nullopt);
}

}  // namespace
}  // namespace velora
