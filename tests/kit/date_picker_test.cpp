/*
 * Checks the day, month and date range pickers, first as plain rules and then as live popups. The
 * rule tests cover placement, calendar steps, presets, labels and the order of taps, with dates
 * passed in directly. The window tests open a picker over a shown window, find its cells by object
 * name in the top overlay route, click or press keys, and compare what the callback received. A
 * fixed clock or an explicit date stands for today, so results do not depend on the day of the
 * run. The last test saves pictures of each picker.
 */
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/picker/date_picker.h"
#include "kit/picker/page_date_range.h"
#include "kit/picker/picker_parts_p.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"
#include "kit_test_support.h"
#include "support/screen_fixture.h"
#include "support/test_dirs.h"

namespace velora {
namespace {

TEST(DatePickerRules, Placement) {
    using date_picker::place;
    const QSize screen(1280, 800);
    // Room below: 8 under the anchor, centred on it.
    auto p = place(screen, QRect(600, 100, 40, 40), 316, 386);
    // The anchor's centre is 620, so the left edge is 620 - 316 / 2 = 462, and the top is 100 + 40
    // + 8 = 148.
    EXPECT_TRUE(p.below);
    EXPECT_EQ(p.rect, QRect(620 - 158, 148, 316, 386));
    // Not more than height + 16 below: above the anchor.
    p = place(screen, QRect(600, 800 - 40 - 402, 40, 40), 316, 386);
    // Exactly 402 = 386 + 16 are left under the anchor, and that is not enough: the room must be
    // larger.
    EXPECT_FALSE(p.below);
    p = place(screen, QRect(600, 500, 40, 40), 316, 386);
    EXPECT_FALSE(p.below);
    EXPECT_EQ(p.rect.top(), 500 - 386 - 8);
    // Near the top edge the popup never starts above 10.
    p = place(QSize(1280, 300), QRect(600, 20, 40, 40), 316, 386);
    EXPECT_FALSE(p.below);
    // Above the anchor the top would be 20 - 386 - 8 = -374, so it is held at 10.
    EXPECT_EQ(p.rect.top(), 10);
    // A narrow screen: width - 20, 10 from the left edge.
    p = place(QSize(300, 800), QRect(250, 100, 40, 40), 316, 386);
    EXPECT_EQ(p.rect.width(), 280);
    EXPECT_EQ(p.rect.left(), 10);
    // Clamped at the right edge.
    p = place(screen, QRect(1250, 100, 30, 30), 316, 386);
    // Centred on 1265 the popup would end at 1423, so it is moved left. QRect::right() is the last
    // pixel inside, hence the + 1 to get the edge.
    EXPECT_EQ(p.rect.right() + 1, 1280 - 10);
}

TEST(DatePickerRules, CalendarArithmetic) {
    using namespace date_picker;
    // The day picker's weeks start on Sunday. The range panel further down starts on Saturday and
    // has its own function of the same name, so the two must not be swapped.
    EXPECT_EQ(leadingBlanks(QDate(2026, 2, 1)), 0);  // a Sunday
    EXPECT_EQ(leadingBlanks(QDate(2026, 6, 1)), 1);  // a Monday
    EXPECT_EQ(leadingBlanks(QDate(2026, 8, 1)), 6);  // a Saturday
    // The year has to follow when the month passes December or January.
    EXPECT_EQ(shiftMonth(QDate(2026, 12, 1), 1), QDate(2027, 1, 1));
    EXPECT_EQ(shiftMonth(QDate(2026, 1, 1), -1), QDate(2025, 12, 1));
    // A calendar step back, whatever the clock change of the night.
    EXPECT_EQ(yesterday(QDate(2026, 3, 1)), QDate(2026, 2, 28));
    EXPECT_EQ(yesterday(QDate(2024, 3, 1)), QDate(2024, 2, 29));
    // Without a date the month picker opens on next year; with one, on the year of that date.
    EXPECT_EQ(initialYear(std::nullopt, QDate(2026, 5, 5)), 2027);
    EXPECT_EQ(initialYear(QDate(2025, 1, 9), QDate(2026, 5, 5)), 2025);
    // The strip shows eight years. From 2026 it reaches 2033, so that year leaves it in place,
    // while 2034 or 2025 falls outside and becomes the new first year.
    EXPECT_EQ(stripBaseAfter(2026, 2033), 2026);
    EXPECT_EQ(stripBaseAfter(2026, 2034), 2034);
    EXPECT_EQ(stripBaseAfter(2026, 2025), 2025);
    // Months before the current one are dimmed: all 12 of a past year, January to April when today
    // is in May, and none of a coming year.
    EXPECT_EQ(dimmedMonths(2025, QDate(2026, 5, 5)), 12);
    EXPECT_EQ(dimmedMonths(2026, QDate(2026, 5, 5)), 4);
    EXPECT_EQ(dimmedMonths(2027, QDate(2026, 5, 5)), 0);
    // The result is the first of the month, whatever day it is counted from.
    EXPECT_EQ(plusMonths(QDate(2026, 11, 20), 12), QDate(2027, 11, 1));
    EXPECT_EQ(plusMonths(QDate(2026, 11, 20), 6), QDate(2027, 5, 1));
    EXPECT_EQ(pad2(2026 % 100), "26");
    EXPECT_EQ(pad2(7), "07");
}

TEST(DateRangeRules, PresetsLabelsAndDays) {
    const QString today = "2026-03-09";
    const auto presets = rangePresets("2025-01-01", today);
    ASSERT_EQ(presets.size(), 5);
    // Both ends count, so yesterday is one day back, seven days start 6 back on 3 March and thirty
    // days start 29 back on 8 February. The last preset starts on the first of the month.
    EXPECT_EQ(presets[1].from, "2026-03-08");
    EXPECT_EQ(presets[2].from, "2026-03-03");
    EXPECT_EQ(presets[3].from, "2026-02-08");
    EXPECT_EQ(presets[4].from, "2026-03-01");
    EXPECT_EQ(rangeLabel(std::nullopt, "2025-01-01", today), "التاريخ: الكل");
    // A range that equals a preset is shown by the preset's name; other ranges are spelled out,
    // and a single day is written once.
    EXPECT_EQ(rangeLabel(DateRange{"2026-03-03", today}, "2025-01-01", today), "آخر 7 أيام");
    EXPECT_EQ(rangeLabel(DateRange{"2026-03-03", "2026-03-05"}, "2025-01-01", today),
              QStringLiteral("3 آذار – 5 آذار"));
    EXPECT_EQ(rangeLabel(DateRange{"2026-03-03", "2026-03-03"}, "2025-01-01", today),
              QStringLiteral("3 آذار"));
    // A late earliest day clamps the 30-day preset, which keeps its name.
    const auto clamped = rangePresets("2026-03-01", today);
    // Thirty days would start on 8 February, before the earliest day. The label is looked up among
    // the clamped presets, so the shortened range still finds its name.
    EXPECT_EQ(clamped[3].from, "2026-03-01");
    EXPECT_EQ(rangeLabel(DateRange{"2026-03-01", today}, "2026-03-01", today),
              "اليوم" == QString() ? "" : "آخر 30 يوماً");
    // The earliest day is today: "أمس" would end before it starts, so it is
    // offered disabled.
    const auto first = rangePresets(today, today);
    EXPECT_EQ(first[1].from, today);
    EXPECT_EQ(first[1].to, "2026-03-08");
    EXPECT_FALSE(first[1].enabled);
    EXPECT_TRUE(first[0].enabled);

    EXPECT_EQ(addDays("2026-12-31", 1), "2027-01-01");
    EXPECT_EQ(addDays("2024-03-01", -1), "2024-02-29");
    // The difference does not count the first day: 31 March is 30 days after 1 March, although the
    // range covers 31 days.
    EXPECT_EQ(date_range::diff("2026-03-01", "2026-03-31"), 30);
    EXPECT_EQ(date_range::leadingBlanks("2026-08-01"), 0);  // Saturday first
    EXPECT_EQ(date_range::leadingBlanks("2026-02-01"), 1);  // a Sunday
    EXPECT_EQ(date_range::leadingBlanks("2026-03-06"), 6);  // a Friday
    // The noun follows the Arabic number rule: 3 to 10 take the plural, and 11 and up the singular
    // in the accusative.
    EXPECT_EQ(date_range::dayCount(1), QStringLiteral("1 يوم"));
    EXPECT_EQ(date_range::dayCount(7), QStringLiteral("7 أيام"));
    EXPECT_EQ(date_range::dayCount(10), QStringLiteral("10 أيام"));
    EXPECT_EQ(date_range::dayCount(30), QStringLiteral("30 يوماً"));
}

TEST(DateRangeRules, PickingDays) {
    date_range::Selection s;
    EXPECT_EQ(s.summary(), "كل التواريخ");
    EXPECT_EQ(s.hint(), "اختر يوماً أو فترة");
    // The second tap is earlier than the first, so the ends are put in order. The hint counts both
    // of them: 12 - 5 + 1 = 8.
    s.pick("2026-03-12", "2026-03-20");
    s.pick("2026-03-05", "2026-03-20");
    EXPECT_EQ(s.result(), (DateRange{"2026-03-05", "2026-03-12"}));
    EXPECT_EQ(s.hint(), QStringLiteral("8 أيام"));
    s.pick("2026-03-07", "2026-03-20");  // a third tap starts anew
    EXPECT_EQ(s.first, "2026-03-07");
    // With one tap there is no last day yet, but the result is already usable as a range of that
    // single day.
    EXPECT_FALSE(s.last);
    EXPECT_EQ(s.result(), (DateRange{"2026-03-07", "2026-03-07"}));
    // Tapping the same day again closes the range on it, which makes 1 day and not 0.
    s.pick("2026-03-07", "2026-03-20");
    EXPECT_EQ(s.result(), (DateRange{"2026-03-07", "2026-03-07"}));
    EXPECT_EQ(s.hint(), QStringLiteral("1 يوم"));
    date_range::Selection later;
    later.pick("2026-03-21", "2026-03-20");  // after today: ignored
    EXPECT_FALSE(later.first);
}

// Base for the popup tests: a shown right-to-left window and a clock fixed at 15 March 2026. The
// window has to be on screen before a picker opens, since the anchors are given in global
// coordinates.
class PickerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(1280, 800);
        window.show();
        QApplication::processEvents();
    }
    // The topmost overlay route of the window, or null when none is open. A route that is closing
    // no longer counts.
    OverlayRoute* top() { return OverlayHost::of(&window)->top(); }
    // Clicks the widget with this object name in the top route. The assertions only leave this
    // helper, not the calling test, which goes on and usually fails at its next check.
    void tap(const QString& name) {
        OverlayRoute* route = top();
        ASSERT_TRUE(route);
        auto* w = route->findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name.toStdString();
        QTest::mouseMove(w);
        QTest::mouseClick(w, Qt::LeftButton);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QWidget window;
    TestClock clock{QDateTime(QDate(2026, 3, 15), QTime(10, 0))};
};

TEST_F(PickerWindow, DayPickerChoosesAndNavigates) {
    // Two levels of optional: the outer one tells whether the callback ran, the inner one is empty
    // when the picker was dismissed without a date.
    std::optional<std::optional<QDate>> got;
    showPosDayPicker(&window, QRect(window.mapToGlobal(QPoint(600, 100)), QSize(40, 40)),
                     std::nullopt, [&](std::optional<QDate> d) { got = d; }, {&clock});
    QApplication::processEvents();
    // Without an initial date: the current month, today marked, none chosen.
    ASSERT_TRUE(top()->findChild<QWidget*>("dayCell_31"));
    // From March to April. The missing cell for day 31 shows that the grid was rebuilt for the
    // shorter month.
    tap("pickerNext");
    ASSERT_TRUE(top()->findChild<QWidget*>("dayCell_30"));
    EXPECT_FALSE(top()->findChild<QWidget*>("dayCell_31"));  // April
    tap("dayCell_2");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, QDate(2026, 4, 2));
}

TEST_F(PickerWindow, YesterdayAndMonthChoiceAndDismiss) {
    std::optional<std::optional<QDate>> got;
    showPosDayPicker(&window, QRect(window.mapToGlobal(QPoint(600, 100)), QSize(40, 40)),
                     QDate(2025, 12, 3), [&](std::optional<QDate> d) { got = d; }, {&clock});
    QApplication::processEvents();
    tap("pickerNext");  // December + 1 → January 2026
    tap("pickerTitle");
    // Tapping the title swaps the day grid for the twelve months of the shown year.
    ASSERT_TRUE(top()->findChild<QWidget*>("monthCell_1"));
    tap("pickerPrevious");  // a year back, same month
    tap("monthCell_2");     // back to the day grid of February 2025
    // Choosing a month here only changes the page; the callback waits for a day.
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(top()->findChild<QWidget*>("dayCell_28"));
    EXPECT_FALSE(top()->findChild<QWidget*>("dayCell_29"));
    tap("quickYesterday");
    ASSERT_TRUE(got.has_value());
    // Yesterday is taken from the clock, not from the month on display, which is still February
    // 2025.
    EXPECT_EQ(*got, QDate(2026, 3, 14));

    got.reset();
    showPosDayPicker(&window, QRect(window.mapToGlobal(QPoint(600, 100)), QSize(40, 40)),
                     std::nullopt, [&](std::optional<QDate> d) { got = d; }, {&clock});
    QApplication::processEvents();
    // Escape must call back as well, with an empty date, so the caller learns that the picker is
    // gone.
    QTest::keyClick(top(), Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
}

TEST_F(PickerWindow, MonthPickerStripDimmingAndShortcuts) {
    std::optional<std::optional<QDate>> got;
    showPosMonthPicker(&window, QRect(window.mapToGlobal(QPoint(600, 100)), QSize(40, 40)),
                       std::nullopt, [&](std::optional<QDate> d) { got = d; }, {&clock});
    QApplication::processEvents();
    // Next year first; its strip starts there.
    ASSERT_TRUE(top()->findChild<QWidget*>("yearCell_2027"));
    // The strip runs over eight years, 2027 to 2034.
    EXPECT_TRUE(top()->findChild<QWidget*>("yearCell_2034"));
    tap("pickerPrevious");  // 2026: before the strip, which moves
    ASSERT_TRUE(top()->findChild<QWidget*>("yearCell_2026"));
    // The strip now begins at 2026 and ends at 2033, so its former last year has dropped out.
    EXPECT_FALSE(top()->findChild<QWidget*>("yearCell_2034"));
    tap("monthCell_1");  // dimmed months can still be chosen
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, QDate(2026, 1, 1));

    got.reset();
    showPosMonthPicker(&window, QRect(window.mapToGlobal(QPoint(600, 100)), QSize(40, 40)),
                       QDate(2030, 6, 1), [&](std::optional<QDate> d) { got = d; }, {&clock});
    QApplication::processEvents();
    tap("quickPlus12");
    ASSERT_TRUE(got.has_value());
    // Twelve months are counted from today in the clock, March 2026, and not from the initial June
    // 2030. The day becomes the first.
    EXPECT_EQ(*got, QDate(2027, 3, 1));
}

// The popup grows out of its anchor in the route's 150 ms and, once a day is
// chosen, shrinks back the same way before the route goes; at rest it is
// drawn directly. The result does not wait for the closing.
TEST_F(PickerWindow, ThePopupClosesTheWayItOpened) {
    std::optional<std::optional<QDate>> got;
    showPosDayPicker(&window, QRect(window.mapToGlobal(QPoint(600, 100)), QSize(40, 40)),
                     std::nullopt, [&](std::optional<QDate> d) { got = d; }, {&clock});
    // The route deletes itself after closing. QPointer turns null at that moment, which the test
    // waits for below.
    QPointer<OverlayRoute> route = top();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->options().transitionMs, 150);
    QWidget* page = route->page();
    // The effect exists only while the popup moves, so finding it right after opening proves that
    // the animation has started.
    auto* opening = dynamic_cast<picker_detail::PopEffect*>(page->graphicsEffect());
    ASSERT_TRUE(opening) << "it opens growing";
    EXPECT_NEAR(opening->scaleAt(0), 0.94, 1e-9);
    EXPECT_NEAR(opening->scaleAt(1), 1.0, 1e-9);
    ASSERT_TRUE(velora::testing::waitUntil([&] { return !page->graphicsEffect(); }));
    EXPECT_EQ(route->progress(), 1.0);

    QList<qreal> closing;
    // The page is the context object, so the connection ends when the page is destroyed.
    QObject::connect(route.data(), &OverlayRoute::progressChanged, page,
                     [&](qreal t) { closing.append(t); });
    tap("dayCell_9");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, QDate(2026, 3, 9));
    ASSERT_TRUE(route) << "the route stays while it closes";
    EXPECT_TRUE(route->isClosing());
    // Closing takes the route off the top at once, although it is still being drawn.
    EXPECT_FALSE(top());
    EXPECT_TRUE(dynamic_cast<picker_detail::PopEffect*>(page->graphicsEffect()));
    ASSERT_TRUE(velora::testing::waitUntil([&] {
        // A plain turn of the event loop from here does not deliver deferred deletions, so they
        // are sent by hand until the route is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !route;
    }));
    ASSERT_GE(closing.size(), 2) << "it shrinks over several frames";
    // Read from the end the values must rise, which means the progress never went up again while
    // closing.
    EXPECT_TRUE(std::is_sorted(closing.rbegin(), closing.rend()));
    EXPECT_EQ(closing.back(), 0.0);
}

// Under the test switch the popup opens and closes on the next turn.
TEST_F(PickerWindow, InstantMotionOpensAndClosesAtOnce) {
    // Holds for the rest of this test and ends with the scope.
    kit_motion::InstantScope motion;
    showPosMonthPicker(&window, QRect(window.mapToGlobal(QPoint(600, 100)), QSize(40, 40)),
                       std::nullopt, [](std::optional<QDate>) {}, {&clock});
    QPointer<OverlayRoute> route = top();
    ASSERT_TRUE(route);
    velora::testing::settleScreen(&window);
    EXPECT_FALSE(route->page()->graphicsEffect());
    QTest::keyClick(route, Qt::Key_Escape);
    velora::testing::settleScreen(&window);
    // The closed route waits for its deferred deletion; only after this does the pointer turn
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(route);
}

TEST_F(PickerWindow, DateRangeAppliesOnlyOnApply) {
    // As with the single dates, the outer optional tells whether a change was reported, and an
    // empty inner one means all dates.
    std::optional<std::optional<DateRange>> changed;
    // The window is the parent and deletes the pill.
    auto* pill = new PageDateRange(
        {std::nullopt, "2026-01-01", "2026-03-15", {"2026-03-10"}},
        [&](std::optional<DateRange> r) { changed = r; }, &window);
    pill->move(700, 60);
    pill->resize(pill->sizeHint());
    pill->show();
    QTest::mouseClick(pill, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(pill->panelRoute());
    // The later day is tapped first, so the range that arrives must have been put in order. Until
    // Apply, the taps change only the panel.
    tap("rangeDay_12");
    tap("rangeDay_5");
    EXPECT_FALSE(changed.has_value());
    tap("rangeApply");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(*changed, (DateRange{"2026-03-05", "2026-03-12"}));

    changed.reset();
    QTest::mouseClick(pill, Qt::LeftButton);
    QApplication::processEvents();
    // Clearing is also only a draft. Apply then reports an empty range, which is a change and not
    // silence.
    tap("rangeClear");
    tap("rangeApply");
    ASSERT_TRUE(changed.has_value());
    EXPECT_FALSE(changed->has_value());
}

// The slider by keys: Tab reaches its start thumb and a second Tab its end
// thumb; the arrows move the selected one by a day in their own direction
// (left is later in the right-to-left interface), with Shift by a week, never
// past the other thumb or before the earliest day.
TEST_F(PickerWindow, TheRangeSliderByKeys) {
    std::optional<std::optional<DateRange>> changed;
    auto* pill = new PageDateRange(
        {std::nullopt, "2026-01-01", "2026-03-15", {}},
        [&](std::optional<DateRange> r) { changed = r; }, &window);
    pill->move(700, 60);
    pill->resize(pill->sizeHint());
    pill->show();
    QTest::mouseClick(pill, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(pill->panelRoute());
    auto focused = [] { return QApplication::focusWidget(); };
    // Tab goes to the focused widget, or to the route while nothing has focus. The limit of 40
    // lets a slider that cannot be reached end in the assertion below and not in an endless loop.
    for (int i = 0; i < 40 && (!focused() || focused()->objectName() != "rangeSlider"); ++i)
        QTest::keyClick(focused() ? focused() : top(), Qt::Key_Tab);
    ASSERT_TRUE(focused());
    ASSERT_EQ(focused()->objectName(), QStringLiteral("rangeSlider"));
    QWidget* slider = focused();
    // Without a range the thumbs stand at the two limits, 1 January and 15 March. The start stays
    // on this key, then goes to 2 January and with Shift to 9 January.
    QTest::keyClick(slider, Qt::Key_Right);  // before the earliest day: stays
    QTest::keyClick(slider, Qt::Key_Left);
    QTest::keyClick(slider, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(slider, Qt::Key_Tab);
    EXPECT_EQ(focused(), slider) << "the second Tab selects the end thumb";
    // The end thumb is already on today and stays, then goes back a day to 14 March and with Shift
    // a week to 7 March.
    QTest::keyClick(slider, Qt::Key_Up);  // past today: stays
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::processEvents();
    tap("rangeApply");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(*changed, (DateRange{"2026-01-09", "2026-03-07"}));
}

// Every picker at desktop and phone widths and at 125 %, for a person to
// look at.
TEST(PickerScreens, Gallery) {
    // Without the opening animation the pictures show the popups at full size.
    kit_motion::InstantScope motion;
    const QString dir = velora::testing::testBuildDir() + QStringLiteral("/screens/kit");
    QDir().mkpath(dir);
    // Declared before the windows, because the pickers are given its address and it has to outlive
    // them.
    TestClock clock{QDateTime(QDate(2026, 3, 15), QTime(10, 0))};
    for (const int scale : {100, 125}) {
        DisplayScale::setPercent(scale);
        for (const QSize size : {QSize(1366, 768), QSize(390, 844)}) {
            const QString suffix = QStringLiteral("%1-%2").arg(size.width()).arg(scale);
            // Lets the window settle, then saves it under the picker's name, width and scale, such
            // as day-picker-390-125.png.
            const auto shoot = [&](QWidget& window, const QString& name) {
                velora::testing::settleScreen(&window);
                EXPECT_TRUE(kit_test::render(window).save(
                    QStringLiteral("%1/%2-%3.png").arg(dir, name, suffix)));
            };
            {
                // Each picker gets its own window in its own block, so one popup is gone before
                // the next is opened.
                QWidget window;
                window.setLayoutDirection(Qt::RightToLeft);
                window.resize(size);
                window.show();
                showPosDayPicker(
                    &window, QRect(window.mapToGlobal(QPoint(size.width() / 2, 80)), QSize(30, 40)),
                    QDate(2026, 3, 9), [](std::optional<QDate>) {}, {&clock});
                shoot(window, "day-picker");
            }
            {
                QWidget window;
                window.setLayoutDirection(Qt::RightToLeft);
                window.resize(size);
                window.show();
                showPosMonthPicker(
                    &window, QRect(window.mapToGlobal(QPoint(size.width() / 2, 80)), QSize(30, 40)),
                    QDate(2026, 9, 1), [](std::optional<QDate>) {}, {&clock});
                shoot(window, "month-picker");
            }
            {
                QWidget window;
                window.setLayoutDirection(Qt::RightToLeft);
                window.resize(size);
                window.show();
                auto* pill = new PageDateRange(
                    {DateRange{"2026-03-03", "2026-03-09"},
                     "2025-12-16",
                     "2026-03-15",
                     {"2026-03-02", "2026-03-10", "2026-03-11"}},
                    [](std::optional<DateRange>) {}, &window);
                // Sized first, because the position 20 from the right edge is worked out from the
                // pill's width.
                pill->resize(pill->sizeHint());
                pill->move(window.width() - pill->width() - 20, 20);
                pill->show();
                QTest::mouseClick(pill, Qt::LeftButton);
                shoot(window, "date-range");
            }
        }
    }
    // The scale is shared with the other tests, so it goes back to normal.
    DisplayScale::setPercent(100);
}

}  // namespace
}  // namespace velora
