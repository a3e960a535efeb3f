// The day summary on screen: its three layouts, paging by the keys and the
// progress bar, the closing card's print offer and the states without data.

#include "features/shifts/presentation/day_summary_screen.h"

#include "features/navigation/presentation/screen_registry.h"
#include "features/printing/presentation/print_button.h"

#include "kit/text/text_block.h"
#include "kit/theme/tokens.h"
#include "shift_fixture.h"
#include "support/rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <map>
#include <tuple>

namespace velora {
namespace {

// Drives the real screen in a test window. A test seeds the till, seals the day and calls open;
// then key, drag or a click on a named part pages, and shown tells which card is current. Widgets
// are found by object name, so renaming one in the screen breaks these tests at run time, not at
// compile time.
class DaySummaryScreenTest : public testing::ShiftFixture {
protected:
    void SetUp() override {
        ShiftFixture::SetUp();
        // As the root links it.
        setPrintActionButtonFactory([](ProviderContainer& c, const QString& label,
                                       std::function<QCoro::Task<PrintResult>()> print) {
            return new PrintButton(c, label, std::move(print), true);
        });
    }
    void TearDown() override {
        // The factory is set through a free function and is not held by the fixture, so an empty
        // one is put back here lest it reach the next test.
        setPrintActionButtonFactory({});
        ShiftFixture::TearDown();
    }
    // Writes a sealed day straight into the tables instead of closing it through the app. The
    // closure's totals and the lone invoice are separate inputs: net sales are 1,250,000 - 35,000
    // = 1,215,000, while the 250,000 sale at 10:20 supplies the busiest hour. Tests below spell
    // out these figures, so a change here must be carried there.
    void sealDay() {
        sql({testing::insertRow("day_closures", {{"business_date", "2026-03-09"},
                                                 {"closed_at", "2026-03-09T19:40:00.000Z"},
                                                 {"closed_by", "u1"},
                                                 {"total_sales_iqd", "1250000"},
                                                 {"total_returns_iqd", "35000"},
                                                 {"cogs_iqd", "800000"},
                                                 {"invoice_count", "84"},
                                                 {"return_count", "2"},
                                                 {"counted_cash_iqd", "498000"},
                                                 {"expected_cash_iqd", "500000"},
                                                 {"closing_float_iqd", "25000"}}),
             testing::insertRow("invoices", {{"id", "s1"},
                                             {"doc_type", "sale"},
                                             {"status", "posted"},
                                             {"total_iqd", "250000"},
                                             {"business_date", "2026-03-09"},
                                             {"occurred_at", "2026-03-09T10:20:00.000Z"}}),
             testing::insertRow("invoice_items", {{"invoice_id", "s1"},
                                                  {"product_id", "p1"},
                                                  {"product_name_snapshot", "باراسيتامول 500"},
                                                  {"qty_base_units", "24"}}),
             // Sold out, below its reorder point: an item before tomorrow.
             testing::insertRow(
                 "products",
                 {{"id", "p1"}, {"name", "باراسيتامول 500"}, {"reorder_point_units", "10"}})});
    }
    // Presses on `on` at `from`, moves to `to` with the button held, and
    // lets go there.
    void drag(QWidget* on, QPoint from, QPoint to) {
        QTest::mousePress(on, Qt::LeftButton, {}, from);
        // For a move, Qt's button argument is NoButton and the held button goes into the buttons
        // argument. Without LeftButton there, this would be a plain hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), on->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns once the move has been handled, so the release cannot overtake it. The
        // whole distance is covered in this one step.
        QApplication::sendEvent(on, &move);
        QTest::mouseRelease(on, Qt::LeftButton, {}, to);
        settle();
    }
    // How far a chart has grown: 1 standing, 0 drawn as nothing.
    qreal grown(const char* name) {
        // The value is read as a Qt property, so the test needs no chart type. A missing chart
        // gives -1, which matches neither 0 nor 1, so the caller's comparison fails too. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value.
        auto* bars = part<QWidget>(name);
        EXPECT_TRUE(bars) << name;
        return bars ? bars->property("grown").toReal() : -1;
    }
    QWidget* open(int width, int height, const char* date = "2026-03-09") {
        window(width, height);
        QWidget* s = showDaySummary(m_window.get(), *m_container, QString::fromLatin1(date));
        // The data arrives asynchronously, so wait for one of two outcomes: the first card exists,
        // or a visible message says something other than the loading ellipsis. Days without a
        // summary end on the second, and without it their tests would wait for a card that does
        // not come.
        settleUntil([this] {
            auto* message = part<QLabel>("daySummaryMessage");
            return part<QWidget>("daySummaryCard0") ||
                   (message && message->isVisible() && message->text() != QStringLiteral("…"));
        });
        settle();
        return s;
    }
    void key(int k) {
        // Like real typing, the key goes to the focused widget, with the screen itself as the
        // fallback when nothing has focus. Sending it straight to the screen would bypass an open
        // sheet that holds the focus.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : part<QWidget>("daySummary"),
            static_cast<Qt::Key>(k));
        settle();
    }
    // The card whose page stands in the panel.
    int shown() {
        // The bound is the number of cards, 0 to 7; a ninth card would never be found here.
        for (int i = 0; i < 8; ++i) {
            auto* card = part<QWidget>(QStringLiteral("daySummaryCard%1").arg(i).toLatin1());
            // The current card lies exactly at its parent's origin. During a slide no card may be
            // there and the result is -1, so ask only after the paging has settled, as key and
            // drag do before they return.
            if (card && card->geometry().topLeft() == QPoint(0, 0))
                return i;
        }
        return -1;
    }
};

// The rightmost inked column of a label, in the window's coordinates.
int inkRight(QWidget* label, QWidget* window) {
    // The image has the label's logical size, so a column in it is also an x in the label and can
    // go to mapTo without scaling.
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; without the fill, leftover pixels could pass for ink.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background. With the background drawn, every pixel
    // could be opaque and the result would be the label's edge, not the edge of its text.
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Scans from the right and stops at the first column holding a pixel that is not fully
    // transparent, so faint antialiased edges count as ink.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return label->mapTo(window, QPoint(x, 0)).x();
        }
    }
    return -1;
}

TEST_F(DaySummaryScreenTest, EachStatLabelStandsOverItsOwnFigure) {
    seedTill({"open_shift", "print_z"});
    sealDay();
    // One wide window, the narrowest wide one (900) and a phone-sized one. The key differs because
    // Left pages only in the wide layout, while Down works in the narrow one too.
    for (const auto& [width, height, next] :
         {std::tuple{1366, 768, Qt::Key_Left}, std::tuple{900, 768, Qt::Key_Left},
          std::tuple{390, 844, Qt::Key_Down}}) {
        open(width, height);
        key(next);
        ASSERT_EQ(shown(), 1) << width;
        const auto label = [&](const char* kind, int i) {
            return part<TextBlock>(
                QStringLiteral("daySummaryTile%1%2").arg(kind).arg(i).toLatin1());
        };
        // Stops here if a label is missing, since inkRight dereferences what it is given.
        ASSERT_TRUE(label("Label", 0) && label("Figure", 0) && label("Label", 1) &&
                    label("Figure", 1));
        for (int i = 0; i < 2; ++i) {
            const int caption = inkRight(label("Label", i), m_window.get());
            const int figure = inkRight(label("Figure", i), m_window.get());
            // Both on the tile's start edge (the right), the other tile's
            // label far from this figure.
            EXPECT_NEAR(caption, figure, 3) << width << " tile " << i;
            // The label of the other tile, 1 - i, must end more than 40 pixels away. The check
            // above alone would also pass if both captions and figures shared one edge.
            EXPECT_GT(std::abs(inkRight(label("Label", 1 - i), m_window.get()) - figure), 40)
                << width << " tile " << i;
        }
        snapshot(QStringLiteral("day_summary_tiles_%1.png").arg(width));
    }
}

TEST_F(DaySummaryScreenTest, WideLayoutPagesWithTheKeysAndTheBar) {
    // The print_z right is what makes the closing card offer the print at the end of this test; a
    // till seeded without it shows the refusal instead.
    seedTill({"open_shift", "print_z"});
    sealDay();
    // A QPointer turns null when its widget is destroyed, which is how the end of the test tells a
    // closed screen from a hidden one.
    QPointer<QWidget> screen = open(1280, 800);
    ASSERT_TRUE(part<QWidget>("daySummaryCard0"));
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(part<QWidget>("daySummarySwipeHint")) << "the wide layout pages sideways";
    // The back button exists on the first card but is hidden, so its visibility is checked and not
    // its absence.
    EXPECT_FALSE(part<QWidget>("daySummaryPrev")->isVisible());
    EXPECT_TRUE(part<QWidget>("daySummaryNext")->isVisible());
    snapshot("day_summary_wide_0.png");
    key(Qt::Key_Up);
    EXPECT_EQ(shown(), 0) << "nothing before the first card";
    key(Qt::Key_Left);
    EXPECT_EQ(shown(), 1) << "in right-to-left the next card comes from the left";
    snapshot("day_summary_wide_1.png");
    key(Qt::Key_Right);
    EXPECT_EQ(shown(), 0);
    // A segment jumps straight to its card, here from 0 to 5, without stepping through those
    // between.
    QTest::mouseClick(part<QPushButton>("daySummarySegment5"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown(), 5);
    // The bar is bright up to the current card and dim after it (its colours
    // change over 300 ms).
    for (const auto& [segment, colour] :
         {std::pair{"daySummarySegment0", T::brand}, std::pair{"daySummarySegment5", T::brand},
          std::pair{"daySummarySegment6", T::line}}) {
        SCOPED_TRACE(segment);
        auto* bar = part<QWidget>(segment);
        ASSERT_TRUE(bar);
        // Grabs the bar as painted and samples its middle pixel, away from the edges where
        // blending could alter the colour.
        const QImage painted = bar->grab().toImage();
        EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2).rgb(),
                  colour.rgb());
    }
    snapshot("day_summary_wide_5.png");
    // From card 5, PageDown leads to 6 and Down to 7, the last one.
    key(Qt::Key_PageDown);
    key(Qt::Key_Down);
    EXPECT_EQ(shown(), 7);
    key(Qt::Key_Space);
    EXPECT_EQ(shown(), 7) << "nothing after the last card";
    EXPECT_FALSE(part<QWidget>("daySummaryNext")->isVisible());
    EXPECT_TRUE(part<QWidget>("daySummaryPrint"));
    EXPECT_FALSE(part<QWidget>("daySummaryPrintRefusal"));
    snapshot("day_summary_wide_7.png");
    key(Qt::Key_Escape);
    settleUntil([&] {
        // A deleteLater is carried out by a posted DeferredDelete event, which Qt may hold back
        // while a test pumps events by hand. Sending those events explicitly lets the closed
        // screen really go, so that the pointer can turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    });
    EXPECT_TRUE(screen.isNull());
}

TEST_F(DaySummaryScreenTest, FramedAndNarrowPageVertically) {
    seedTill();
    sealDay();
    // One pixel below the wide layout's limit of 900.
    QPointer<QWidget> screen = open(899, 900);
    auto* panel = part<QWidget>("daySummaryPanel");
    ASSERT_TRUE(panel);
    // In the framed layout the panel keeps a fixed width of 402 inside the 899 pixel window; in
    // the narrow one further down it fills all 600.
    EXPECT_EQ(panel->width(), 402);
    EXPECT_FALSE(part<QWidget>("daySummaryNext")->isVisible());
    key(Qt::Key_Left);
    EXPECT_EQ(shown(), 0) << "no side keys in the narrow layouts";
    key(Qt::Key_Down);
    EXPECT_EQ(shown(), 1);
    snapshot("day_summary_framed_1.png");
    key(Qt::Key_Escape);
    settleUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    });

    // 600 is the widest window that still gets the narrow layout.
    screen = open(600, 860);
    EXPECT_EQ(part<QWidget>("daySummaryPanel")->width(), 600);
    ASSERT_TRUE(part<QWidget>("daySummarySwipeHint")) << "the narrow opening card says: swipe up";
    EXPECT_TRUE(part<QWidget>("daySummarySwipeHint")->isVisible());
    snapshot("day_summary_narrow_0.png");
    // Goes straight to the closing card, which holds both the print part and the restart button
    // used below.
    QTest::mouseClick(part<QPushButton>("daySummarySegment7"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown(), 7);
    // This till was seeded without extra rights, so the print button is not built at all and a
    // label with the reason takes its place.
    EXPECT_FALSE(part<QWidget>("daySummaryPrint")) << "no printZ right";
    EXPECT_TRUE(part<QLabel>("daySummaryPrintRefusal"));
    snapshot("day_summary_narrow_7.png");
    QTest::mouseClick(part<QPushButton>("daySummaryRestart"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown(), 0);
}

// The current card's figure has counted up and its chart stands; the
// other cards' charts draw nothing until their card comes.
TEST_F(DaySummaryScreenTest, TheCurrentCardCountsUpAndGrowsItsChart) {
    seedTill();
    sealDay();
    open(1280, 800);
    ASSERT_TRUE(part<QWidget>("daySummaryKickIcon1"));
    // Exact comparison works because the animation has ended by now: a resting chart is at
    // precisely 0 or 1. Card 0 is current, so card 1's chart has not started.
    EXPECT_EQ(grown("daySummaryBars1"), 0.0);
    // Net sales, 1,250,000 less 35,000 of returns; the next card shows the gross figure. A count
    // still running would show a smaller number.
    EXPECT_EQ(part<QLabel>("daySummaryBig0")->text(), QStringLiteral("1,215,000"));
    key(Qt::Key_Down);
    EXPECT_EQ(grown("daySummaryBars1"), 1.0);
    EXPECT_EQ(part<QLabel>("daySummaryBig1")->text(), QStringLiteral("1,250,000"));
    EXPECT_TRUE(part<QWidget>("daySummaryLead1")->isVisible());
    EXPECT_FALSE(part<QWidget>("daySummaryLead3")->isVisible()) << "lines of a later card";
    // Two steps, from card 1 over card 2 to card 3, the next one whose chart is checked.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(grown("daySummaryBars3"), 1.0);
    EXPECT_EQ(grown("daySummaryBars1"), 0.0) << "a left card's bars go down again";
}

// The day's one sale was at 10:20: the sentence names 10 to 11, and the chart
// draws its bar under the slot of 10, two hours right of the first label "8 ص"
// and not under it; each axis label stands under the bar of the hour it names.
TEST_F(DaySummaryScreenTest, TheBusiestHoursBarStandsUnderItsHour) {
    seedTill();
    sealDay();
    for (const auto& [width, height] :
         {std::pair{1366, 768}, std::pair{900, 768}, std::pair{390, 844}}) {
        SCOPED_TRACE(width);
        QPointer<QWidget> screen = open(width, height);
        key(Qt::Key_Down);
        ASSERT_EQ(shown(), 1);
        EXPECT_EQ(part<QLabel>("daySummaryLead1")->text(),
                  QStringLiteral("أكثر ساعة ازدحاماً كانت بين 10 ص و 11 ص."));
        auto* bars = part<QWidget>("daySummaryBars1");
        auto* axis = part<QWidget>("daySummaryAxis1");
        ASSERT_TRUE(bars && axis);
        // The highlighted bar, as drawn: the columns of the brand colour on
        // the baseline.
        const QImage painted = bars->grab().toImage();
        // The grab is in device pixels while widget positions are logical. On a display with a
        // ratio of 2, a 300 wide chart gives a 600 wide image and a scale of 2.
        const qreal scale = painted.width() / static_cast<qreal>(bars->width());
        int from = -1;
        int to = -1;
        // Samples a row 4 logical pixels above the bottom edge, where even a short bar has colour.
        // At a scale of 1.5 that is 6 image rows.
        const int y = painted.height() - static_cast<int>(std::ceil(4 * scale));
        for (int x = 0; x < painted.width(); ++x) {
            if (painted.pixelColor(x, y).rgb() == T::brand.rgb()) {
                // Keeps the first matching column in from and the latest in to; their midpoint is
                // the bar's centre.
                from = from < 0 ? x : from;
                to = x;
            }
        }
        ASSERT_GE(from, 0) << "no highlighted bar";
        // In the window's frame, as the labels are.
        const qreal barCentre =
            (from + to) / 2.0 / scale + bars->mapTo(m_window.get(), QPoint(0, 0)).x();
        // The axis labels, by the hour they name, in the chart's frame.
        std::map<QString, QRect> labels;
        // The three labels share one object name, so their text is the key that tells them apart.
        for (auto* label : axis->findChildren<QLabel*>("daySummaryAxisLabel"))
            labels[label->text()] =
                QRect(label->mapTo(m_window.get(), QPoint(0, 0)), label->size());
        // Two labels with the same text would fall together in the map, so the count also proves
        // that the texts differ.
        ASSERT_EQ(labels.size(), 3u);
        const QRect eight = labels.at(QStringLiteral("8 ص"));
        const QRect three = labels.at(QStringLiteral("3 م"));
        const QRect eleven = labels.at(QStringLiteral("11 م"));
        // Time runs from left to right on this axis, although the cards page from right to left.
        EXPECT_LT(eight.center().x(), three.center().x());
        EXPECT_LT(three.center().x(), eleven.center().x());
        EXPECT_FALSE(barCentre >= eight.left() && barCentre <= eight.right())
            << "the bar of 10 stands under the label of 8";
        // Sixteen hours, 8 to 23: the slot of 10 lies 2 of the 15 steps from 8.
        const qreal step = (eleven.center().x() - eight.center().x()) / 15.0;
        // The tolerance of 0.4 is less than half a slot, so a bar drawn one hour off, at 1 or 3
        // steps, fails.
        EXPECT_NEAR((barCentre - eight.center().x()) / step, 2.0, 0.4);
        // 3 in the afternoon is hour 15, and 15 - 8 = 7 steps.
        EXPECT_NEAR((three.center().x() - eight.center().x()) / step, 7.0, 0.4);
        snapshot(QStringLiteral("day_summary_hours_%1.png").arg(width));
        key(Qt::Key_Escape);
        settleUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen.isNull();
        });
    }
}

TEST_F(DaySummaryScreenTest, SwipesPageAlongTheLayoutsDirection) {
    seedTill();
    sealDay();
    QPointer<QWidget> screen = open(1280, 800);
    auto* card = part<QWidget>("daySummaryCard0");
    ASSERT_TRUE(card);
    // Right to left: the next card lies to the left, so the page is pulled
    // to the right.
    drag(card, QPoint(400, 400), QPoint(800, 400));
    EXPECT_EQ(shown(), 1);
    // Only 50 pixels, against 400 in the drag before: too short to turn the page.
    drag(part<QWidget>("daySummaryCard1"), QPoint(400, 400), QPoint(450, 400));
    EXPECT_EQ(shown(), 1) << "a short drag slides back";
    // The opposite pull, 500 pixels to the left, goes back a card.
    drag(part<QWidget>("daySummaryCard1"), QPoint(800, 400), QPoint(300, 400));
    EXPECT_EQ(shown(), 0);
    key(Qt::Key_Escape);
    settleUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    });

    open(600, 860);
    // Pulling the page up by 400 pixels brings the card below it, so vertical paging does not
    // mirror with the text direction.
    drag(part<QWidget>("daySummaryCard0"), QPoint(300, 700), QPoint(300, 300));
    EXPECT_EQ(shown(), 1) << "upwards in the narrow layout";
    snapshot("day_summary_narrow_1.png");
}

TEST_F(DaySummaryScreenTest, AttentionItemOpensItsSheetAndEscapeClosesOnlyIt) {
    seedTill();
    sealDay();
    QPointer<QWidget> screen = open(1280, 800);
    QTest::mouseClick(part<QPushButton>("daySummarySegment6"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown(), 6);
    EXPECT_EQ(part<QLabel>("daySummaryHeadline6")->text(),
              QStringLiteral("أمر واحد يحتاج انتباهك"));
    // The item's tile: its count, its title over its subtitle.
    auto* tile = part<QAbstractButton>("daySummaryTodo0");
    ASSERT_TRUE(tile);
    // The one item is product p1 from sealDay, which has a reorder point of 10 and no stock row.
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("daySummaryTodoCount"))->text(),
              QStringLiteral("1"));
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("daySummaryTodoTitle"))->text(),
              QStringLiteral("مواد في نواقص المخزن"));
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("daySummaryTodoSubtitle"))->text(),
              QStringLiteral("أضفها إلى قائمة الشراء القادمة"));
    snapshot("day_summary_wide_6.png");
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    auto* sheet = part<QWidget>("daySummarySheet");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(part<QLabel>("daySummarySheetTitle")->text(), QStringLiteral("نواقص المخزن"));
    EXPECT_LE(part<QWidget>("daySummarySheetCard")->width(), 560);
    snapshot("day_summary_wide_sheet.png");
    key(Qt::Key_Escape);
    // Flushes the sheet's deferred deletion; until then a lookup by name could still find the
    // closed sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(part<QWidget>("daySummarySheet"));
    // The first Escape must be used up by the sheet. If it also reached the summary, the second
    // Escape below would have nothing left to close.
    ASSERT_FALSE(screen.isNull()) << "Escape closes the sheet, not the summary";
    key(Qt::Key_Escape);
    settleUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    });
}

TEST_F(DaySummaryScreenTest, UnsealedDaySaysSo) {
    seedTill();
    // No closure is written for any day here, so loading succeeds with nothing to show and open
    // returns on the message, not on a card.
    QPointer<QWidget> screen = open(1280, 800, "2026-03-08");
    auto* message = part<QLabel>("daySummaryMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("لم يُختم هذا اليوم بعد"));
    // The close button has to work without cards too, or a day without data would leave Escape as
    // the way out.
    QTest::mouseClick(part<QPushButton>("daySummaryClose"), Qt::LeftButton);
    settleUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    });
    EXPECT_TRUE(screen.isNull());
}

}  // namespace
}  // namespace velora
