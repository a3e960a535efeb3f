// The cash move dialog over a till with an open shift.

#include "features/shifts/presentation/cash_move_modal.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/tokens.h"
#include "shift_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace velora {
namespace {

class CashMoveModalTest : public testing::ShiftFixture {
protected:
    void SetUp() override {
        ShiftFixture::SetUp();
        seedTill();
        // The drawer holds 100,000 from here on, and the expected sums in the tests start from it.
        openShift(100000);
    }
    void showModal(int width = 1280, int height = 800) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        m_route = showCashMoveModal(w->centralWidget(), *m_container);
        settleUntil([&] { return m_route->isVisible(); }, 2000);
        // The dialog can be visible before the drawer's balance has arrived. Waiting for the
        // untouched 100,000 keeps a test from typing against a balance that is still missing.
        settleUntil([&] { return afterText() == QStringLiteral("100,000"); });
    }
    ModalTextField* amount() { return part<ModalTextField>("cashMoveAmount"); }
    PosModalButton* book() { return part<PosModalButton>("cashMoveBook"); }
    // Strips the invisible direction isolates (U+2066, U+2068, U+2069) that wrap the number, so it
    // compares as plain text. It gives an empty string while the line does not exist, which lets
    // `showModal` poll it.
    QString afterText() {
        auto* after = part<TextBlock>("cashMoveAfter");
        return after
                   ? after->text().remove(QChar(0x2066)).remove(QChar(0x2068)).remove(QChar(0x2069))
                   : QString();
    }
    // Clears first, so the new digits replace the old amount and are not added to it.
    void setAmount(const QString& text) {
        amount()->edit()->clear();
        type(amount()->edit(), text);
    }
    void tabTo(QWidget* target) {
        for (int i = 0; i < 20 && !target->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Fatal only within this helper: on a failure it returns, and the calling test goes on.
        ASSERT_TRUE(target->hasFocus());
    }

    // The window as it is drawn at rest, cut to `w`.
    QImage drawn(QWidget* w) {
        settle();
        // Grabs the whole window and cuts the part out, so that whatever lies behind a transparent
        // widget is in the picture. The cut uses widget coordinates, which match the pixels at a
        // device pixel ratio of 1.
        const QImage whole = m_window->grab().toImage();
        return whole.copy(QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size()));
    }
    // The runs of inked columns of `image` from left to right, each with
    // the height of its ink.
    static std::vector<int> inkHeights(const QImage& image) {
        std::vector<int> heights;
        int top = -1;
        int bottom = -1;
        // Runs one column past the image. That column counts as empty, so a run touching the right
        // edge is closed and recorded like the others.
        for (int x = 0; x <= image.width(); ++x) {
            int colTop = -1;
            int colBottom = -1;
            for (int y = 0; x < image.width() && y < image.height(); ++y) {
                // A pixel is ink when its grey value is below 200, so light backgrounds and faint
                // edges do not count.
                if (qGray(image.pixel(x, y)) < 200) {
                    colTop = colTop < 0 ? y : colTop;
                    colBottom = y;
                }
            }
            // An inked column widens the current run's top and bottom; the first empty one after
            // it ends the run. Ink on rows 5 to 6, a gap, then ink on rows 0 to 11 gives {2, 12}.
            if (colTop >= 0) {
                top = top < 0 ? colTop : std::min(top, colTop);
                bottom = std::max(bottom, colBottom);
            } else if (top >= 0) {
                heights.push_back(bottom - top + 1);
                top = -1;
                bottom = -1;
            }
        }
        return heights;
    }

    // Turns null by itself once the route is deleted, so the tests can wait for the dialog to be
    // gone.
    QPointer<OverlayRoute> m_route;
};

TEST_F(CashMoveModalTest, TheDrawerLineAndTheButtonFollowTheAmount) {
    showModal();
    part<HoverButton>("cashMoveOut")->activate();
    // A preset supplies the reason, so in the cases below the amount alone decides whether the
    // button is enabled.
    part<ModalChipsBase>("cashMovePresets")->chips()[0]->activate();
    struct Case {
        const char* typed;
        const char* after;
        bool error;
        bool enabled;
    };
    // Taking out exactly the 100,000 is allowed and leaves 0. One more gives -1, an error and a
    // disabled button. Zero is no error, yet there is nothing to book, so the button is disabled
    // as well.
    const std::vector<Case> cases = {
        {"100000", "0", false, true},
        {"100001", "-1", true, false},
        {"0", "100,000", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        setAmount(QString::fromLatin1(c.typed));
        EXPECT_EQ(afterText(), QString::fromLatin1(c.after));
        EXPECT_EQ(amount()->isError(), c.error);
        EXPECT_EQ(part("cashMoveAmountError")->isVisible(), c.error);
        EXPECT_EQ(book()->isEnabledButton(), c.enabled);
    }
    // The last case left the amount at 0, so the overdrawn state is set again for the picture and
    // the ink check.
    setAmount(QStringLiteral("100001"));
    snapshot(m_window.get(), QStringLiteral("cash-move-overdrawn-desktop.png"));
    // "-1" as drawn: the flat minus first from the left, then the digit.
    const std::vector<int> ink = inkHeights(drawn(part("cashMoveAfter")));
    // Exactly two runs, minus and digit. The minus must be less than a third of the digit's
    // height, which would fail if the right-to-left layout put it on the other side.
    ASSERT_EQ(ink.size(), 2u);
    EXPECT_LT(ink[0] * 3, ink[1]) << "the minus stands before the digit";

    // Into the drawer: no limit, and the chosen preset is cleared while the
    // free reason comes back with its text.
    part<HoverButton>("cashMoveIn")->activate();
    setAmount(QStringLiteral("500000"));
    // 100,000 in the drawer and 500,000 more.
    EXPECT_EQ(afterText(), QStringLiteral("600,000"));
    EXPECT_FALSE(book()->isEnabledButton()) << "the preset was cleared";
    auto* reason = part<ModalTextArea>("cashMoveReason");
    ASSERT_TRUE(reason->isVisible());
    // Blanks alone do not count as a reason.
    reason->setText(QStringLiteral("   "));
    EXPECT_FALSE(book()->isEnabledButton());
    reason->setText(QStringLiteral("إيداع"));
    EXPECT_TRUE(book()->isEnabledButton());
}

TEST_F(CashMoveModalTest, BookingByKeyboardWritesOneRowAndCloses) {
    showModal(420, 820);
    ASSERT_TRUE(amount()->edit()->hasFocus()) << "the amount takes the focus";
    type(amount()->edit(), QStringLiteral("25000"));
    auto* firstChip = part<ModalChipsBase>("cashMovePresets")->chips()[0];
    tabTo(firstChip);
    QTest::keyClick(firstChip, Qt::Key_Space);
    EXPECT_FALSE(part<ModalTextArea>("cashMoveReason")->isVisible());
    snapshot(m_window.get(), QStringLiteral("cash-move-phone.png"));
    tabTo(book());
    QTest::keyClick(book(), Qt::Key_Space);
    // The route may already be deleted or still be on its way out; either means that the dialog
    // has closed.
    settleUntil([&] { return !m_route || m_route->isClosing(); });
    EXPECT_TRUE(!m_route || m_route->isClosing());
    // The memo is the text of the chosen preset, although the reason field was never shown.
    EXPECT_EQ(value("SELECT memo FROM cash_ledger WHERE entry_type = 'cash_pickup'"),
              db::SqlValue(QStringLiteral("فكة من الخزنة")));
    // The query returns the amount itself, not a number of rows: 25000, stored as a positive value
    // although the money leaves the drawer.
    EXPECT_EQ(count("SELECT amount_iqd FROM cash_ledger WHERE entry_type = 'cash_pickup'"), 25000);
}

TEST_F(CashMoveModalTest, TheBodyLiesOnTheWhiteCardAtEveryWidth) {
    const QSize sizes[] = {{1280, 800}, {420, 820}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        showModal(size.width(), size.height());
        QWidget* body = part("posModalBodyContent");
        ASSERT_NE(body, nullptr);
        // The body's padding, where no part draws, shows the white card.
        const QImage inside = drawn(body);
        EXPECT_EQ(QColor(inside.pixel(4, 4)), QColor(T::white));
        EXPECT_EQ(QColor(inside.pixel(inside.width() - 5, 60)), QColor(T::white));
        m_route->dismiss();
        // The old dialog has to be gone before the next round, or `part` could find its widgets in
        // place of the new ones.
        settleUntil([&] { return !m_route; });
    }
}

TEST_F(CashMoveModalTest, ARefusalKeepsTheDialogWithWhatWasTyped) {
    showModal();
    setAmount(QStringLiteral("1000"));
    part<ModalChipsBase>("cashMovePresets")->chips()[1]->activate();
    // The day is sealed while the dialog is open.
    sql(
        {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "created_at) VALUES ('d1', 'ph', '2026-03-10', 'x', 'u1', 'x')"});
    // Waits until the app itself has noticed the seal, so the booking below meets a closed day for
    // certain.
    settleUntil([&] { return gateIs<DayClosed>(); });
    // A sealed day does not disable the button; the refusal comes only when the booking is tried.
    ASSERT_TRUE(book()->isEnabledButton());
    book()->activate();
    settleUntil([&] { return part("cashMoveError") != nullptr; });
    ASSERT_NE(part("cashMoveError"), nullptr);
    // What was typed is still there, shown grouped, and no row was written, so the person can try
    // again.
    EXPECT_EQ(amount()->text(), QStringLiteral("1,000"));
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE entry_type = 'cash_pickup'"), 0);
    EXPECT_TRUE(book()->isEnabledButton());
    snapshot(m_window.get(), QStringLiteral("cash-move-refused.png"));

    // A handed-over shift disables the booking. A drawer is not handed over on
    // a sealed day, so the day is reopened first.
    sql({"UPDATE day_closures SET reopened_at = 'x', reopened_by = 'own' WHERE id = 'd1'"});
    settleUntil([&] { return !gateIs<DayClosed>(); });
    auto close = action().close(std::nullopt, std::nullopt);
    testing::await(std::move(close));
    // The close is through, but the dialog learns of it a little later, so the button is polled
    // until it turns off.
    settleUntil([&] { return !book()->isEnabledButton(); });
    EXPECT_FALSE(book()->isEnabledButton());
}

}  // namespace
}  // namespace velora
