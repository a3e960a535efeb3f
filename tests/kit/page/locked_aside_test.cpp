/*
 * Lays locked fields, sticky side columns and inner scrolling lists out at given sizes and checks
 * their geometry, colours and scroll offsets. Most tests build a widget tree first, then hand its
 * root to Scoped with a size, and only then read positions. StickyPage and InnerPage build pages
 * tall enough to scroll well past the part under test. Scrolling is driven through scroll bars,
 * wheel events and QScroller, since the movement has to come out right by each of these routes.
 */
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "kit/page/sticky_aside.h"
#include "kit/settings/locked_field.h"
#include "kit/theme/tokens.h"
#include "page_test_support.h"
#include "support/wait.h"

namespace velora {
namespace {

using page_test::Scoped;

// Leaves actionLabel and onAction unset, so that a test adds just the part of the button it is
// about.
LockedFieldOptions dayStart() {
    LockedFieldOptions s;
    s.label = QStringLiteral("بداية يوم العمل");
    s.detail = QStringLiteral("الساعة التي يبدأ عندها يوم العمل الجديد");
    s.value = QStringLiteral("06:00");
    s.reason = QStringLiteral("لا يمكن تغييرها والجلسة النقدية مفتوحة.");
    s.remedy = QStringLiteral("أغلق الجلسة أولاً ثم عد إلى هنا.");
    return s;
}

// Sends the event straight to the widget, so the hover does not depend on where the real pointer
// is. The caller settles the widget before reading colours.
void lockedAsideHover(QWidget& w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &enter);
}

// The label decides whether there is a button, the action whether it responds. An action without a
// label makes no button, while a label without an action makes one that is visible but inert.
TEST(LockedFieldTest, ButtonOnlyWithALabelAndInertWithoutAnAction) {
    LockedFieldOptions noLabel = dayStart();
    noLabel.onAction = [] {};
    LockedField none(noLabel);
    EXPECT_EQ(none.actionButton(), nullptr);

    int taps = 0;
    LockedFieldOptions withAction = dayStart();
    withAction.actionLabel = QStringLiteral("الجلسات النقدية");
    withAction.onAction = [&taps] { ++taps; };
    LockedFieldOptions labelOnly = dayStart();
    labelOnly.actionLabel = QStringLiteral("الجلسات النقدية");
    auto* active = new LockedField(withAction);
    auto* inert = new LockedField(labelOnly);
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->addWidget(active);
    box->addWidget(inert);
    Scoped s(column, 1280, 700);
    ASSERT_NE(inert->actionButton(), nullptr);
    EXPECT_TRUE(inert->actionButton()->isVisible());
    // Both buttons get the same hover and click, so the different results below come from onAction
    // alone.
    for (LockedField* f : {active, inert}) {
        lockedAsideHover(*f->actionButton());
        f->actionButton()->settle();
        QTest::mouseClick(f->actionButton(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(inert->actionButton()->fill(), T::white);
    EXPECT_EQ(active->actionButton()->fill(), QColor(0xB8, 0x5C, 0x12));
}

// The limit is inclusive: 900 still stacks and 901 is the first width in rows.
TEST(LockedFieldTest, StacksOnAPhoneLayoutAndStandsInRowsAbove) {
    LockedFieldOptions options = dayStart();
    options.actionLabel = QStringLiteral("الجلسات النقدية");
    options.onAction = [] {};
    auto* field = new LockedField(options);
    Scoped s(field, 900, 700);
    struct Case {
        int width;
        bool stacked;
    };
    // One field goes through all four widths, crossing the limit in both directions, so each
    // arrangement also has to be undone by the next.
    for (const Case& c : {Case{900, true}, Case{901, false}, Case{390, true}, Case{1280, false}}) {
        s.resize(c.width, 700);
        EXPECT_EQ(field->isNarrow(), c.stacked) << c.width;
        const QRect name = field->nameBlock()->geometry();
        const QRect value = field->valueBox()->geometry();
        // The button's geometry is relative to the box of the explanation. Adding that box's top
        // left brings it into the field's coordinates, where it can be compared with the other
        // parts.
        const QRect action =
            field->actionButton()->geometry().translated(field->whyBox()->geometry().topLeft());
        if (c.stacked) {
            EXPECT_GE(value.top(), name.bottom()) << c.width;
            // Aligned to the start: the right edge in right to left.
            EXPECT_EQ(value.right(), name.right()) << c.width;
            EXPECT_GT(action.top(), field->whyBox()->geometry().top() + 20) << c.width;
        } else {
            // Right to left, the name stands at the right and the value box lies wholly to the
            // left of it.
            EXPECT_LT(value.right(), name.left()) << c.width;
            // The button ends the row of the explanation, at the left.
            EXPECT_LT(action.left(), field->whyBox()->geometry().left() + 40) << c.width;
        }
    }
}

TEST(LockedFieldTest, LatinValueReadsLeftToRightInTheRightToLeftRow) {
    LockedFieldOptions options = dayStart();
    // Letters, a hyphen and digits together are a text that a right to left row could reorder. The
    // accessible name must equal it exactly, so direction marks added to it would fail the test.
    options.value = QStringLiteral("AB-12 06:00");
    auto* field = new LockedField(options);
    Scoped s(field, 1280, 700);
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(field->valueBox()->accessibleName(), options.value);
    EXPECT_EQ(field->valueBox()->height(), 40);
}

// A page with `pad` above a sticky row of the given columns and 800 below.
struct StickyPage {
    // Only the area needs an owner from outside: setWidget gives it the content, and the content's
    // layout adopts the row.
    QScrollArea* area = new QScrollArea;
    QWidget* content = new QWidget;
    QWidget* main = new QWidget;
    QWidget* aside = new QWidget;
    StickyAside* row;

    StickyPage(int mainHeight, int asideHeight, int pad = 100) {
        main->setFixedHeight(mainHeight);
        aside->setFixedHeight(asideHeight);
        // 340 is the width the side column takes where there is room.
        row = new StickyAside(main, aside, 340);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, pad, 0, 0);
        column->setSpacing(0);
        column->addWidget(row);
        // The space below lets the page scroll beyond the end of the row. With a main column of
        // 1500 the content is 100 + 1500 + 800 = 2400 high, so a view of about 700 scrolls to
        // about 1700, past the 1300 where the shift ends.
        column->addSpacing(800);
        column->addStretch();
        area->setWidgetResizable(true);
        area->setWidget(content);
    }
    // The scroll bar clamps y to its range. Settling afterwards lets the row react before a test
    // reads its shift.
    void scrollTo(int y) {
        area->verticalScrollBar()->setValue(y);
        Scoped::settle();
    }
};

TEST(StickyAsideTest, SideColumnFollowsTheScrollUntilTheMainColumnEnds) {
    StickyPage p(1500, 300);
    Scoped s(p.area, 1280, 700);
    // The row was never told about the area; it has to find the page it stands in by itself.
    // Without it the shifts below would mean nothing.
    ASSERT_EQ(p.row->page(), p.area);
    // The travel is what the main column has over the side column: 1500 - 300 = 1200.
    EXPECT_EQ(p.row->travel(), 1200);
    struct Case {
        int scroll;
        int shift;
    };
    // The row's top is at 100 in the page.
    for (const Case& c : {Case{0, 0}, Case{100, 0}, Case{300, 200}, Case{1300, 1200},
                          Case{p.area->verticalScrollBar()->maximum(), 1200}, Case{50, 0}}) {
        // The shift is the scroll less the 100 above the row, held between 0 and the travel. 300
        // gives 200, 1300 gives 1200, and the page's end still gives 1200. The last case, 50,
        // comes after that end, so the column must also return to 0.
        p.scrollTo(c.scroll);
        EXPECT_EQ(p.row->shift(), std::min(c.shift, 1200)) << c.scroll;
        EXPECT_EQ(p.aside->y(), p.row->shift()) << c.scroll;
    }
}

// The side column is 500 taller than the main one, so the travel stops at 0 rather than turn
// negative. Scrolling to 500 takes the page well past the row's top at 100, where a shorter column
// would have moved.
TEST(StickyAsideTest, TallSideColumnNeverMoves) {
    StickyPage p(400, 900);
    Scoped s(p.area, 1280, 500);
    EXPECT_EQ(p.row->travel(), 0);
    p.scrollTo(500);
    EXPECT_EQ(p.row->shift(), 0);
}

TEST(StickyAsideTest, WidthsAndPlacesRightToLeft) {
    struct Case {
        int width;
        int aside;
        int main;
    };
    // A gap of 16 is taken off first. 1200 leaves 1200 - 340 - 16 = 844 for the main column; 300
    // leaves the side column 284 and the main one nothing; 10 is less than the gap, and both
    // widths stop at 0.
    for (const Case& c : {Case{1200, 340, 844}, Case{300, 284, 0}, Case{10, 0, 0}}) {
        auto* main = new QWidget;
        auto* aside = new QWidget;
        StickyAside row(main, aside, 340);
        // The row stands alone here, with no parent to inherit a direction from.
        row.setLayoutDirection(Qt::RightToLeft);
        row.resize(c.width, 400);
        row.show();
        Scoped::settle();
        EXPECT_EQ(aside->width(), c.aside) << c.width;
        EXPECT_EQ(main->width(), c.main) << c.width;
        EXPECT_EQ(aside->x(), 0) << c.width;
        // The gap is kept even where the main column has no width: in a row of 10 it is placed at
        // 16, beyond the row's edge.
        EXPECT_EQ(main->x(), c.aside + 16) << c.width;
    }
}

TEST(StickyAsideTest, TapOnTheMovedSideColumnReachesItsDrawnPlace) {
    StickyPage p(1500, 300);
    // The button is created before the page is shown. A child added to a visible parent stays
    // hidden until it is shown itself, and childAt passes over hidden widgets.
    auto* button = new QWidget(p.aside);
    button->setGeometry(10, 10, 80, 30);
    Scoped s(p.area, 1280, 700);
    p.scrollTo(400);
    ASSERT_EQ(p.row->shift(), 300);
    // mapTo adds up the real widget positions: 300 of shift, 10 for the button in the column and
    // 15 inside the button make 325. The column is therefore moved as a widget, not just painted
    // lower, and hit testing agrees.
    const QPoint drawn = button->mapTo(p.row, QPoint(20, 15));
    EXPECT_EQ(drawn.y(), 300 + 10 + 15);
    EXPECT_EQ(p.row->childAt(drawn), button);
}

// A page 2000 high with an inner list 200 high (content 1000) 50 from its top.
struct InnerPage {
    // The order of these members matters: each is initialised from the ones above it, the bars
    // last.
    QWidget* list = new QWidget;
    InnerScroll* inner = new InnerScroll(list);
    QScrollArea* page = new QScrollArea;
    QScrollBar* innerBar = inner->verticalScrollBar();
    QScrollBar* pageBar = page->verticalScrollBar();

    InnerPage() {
        // 1000 of content in a height of 200 gives the list about 800 to scroll, so an offset of
        // 400 is far from both ends.
        list->setMinimumHeight(1000);
        inner->setFixedHeight(200);
        auto* content = new QWidget;
        content->setMinimumHeight(2000);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 50, 0, 0);
        column->addWidget(inner);
        column->addStretch();
        page->setWidgetResizable(true);
        page->setWidget(content);
    }

    // A touch drag on the list through `ys` (viewport y), `stepMs` between
    // moves, held still for `holdMs`, then let go. Returns the page offset
    // at the moment it is let go. The pauses are the drag's own pace (the
    // scroller moves on its own clock), not a wait for anything to finish.
    int drag(std::initializer_list<int> ys, int stepMs, int holdMs = 0) {
        // QScroller keeps one scroller per target, so this is the same object that rest() waits
        // on.
        QScroller* scroller = QScroller::scroller(inner->viewport());
        // All timestamps come from one clock started at the press, because the scroller derives
        // the finger's speed from them.
        QElapsedTimer clock;
        clock.start();
        auto it = ys.begin();
        // x stays at 60, which keeps the drag purely vertical. The list of positions must hold at
        // least the press.
        QPointF at(60, *it);
        scroller->handleInput(QScroller::InputPress, at, clock.elapsed());
        for (++it; it != ys.end(); ++it) {
            QTest::qWait(stepMs);
            at.setY(*it);
            scroller->handleInput(QScroller::InputMove, at, clock.elapsed());
        }
        if (holdMs > 0) {
            QTest::qWait(holdMs);
            // Repeating the last position at a later time tells the scroller that the finger has
            // stopped, so the release carries no speed.
            scroller->handleInput(QScroller::InputMove, at, clock.elapsed());
        }
        // Read before the release, since a fling started by it would move the page further.
        const int released = pageBar->value();
        scroller->handleInput(QScroller::InputRelease, at, clock.elapsed());
        return released;
    }
    // Waits until the scroller has come to rest (a fling, had one started, ran out).
    void rest() {
        QScroller* scroller = QScroller::scroller(inner->viewport());
        velora::testing::waitUntil([&] { return scroller->state() == QScroller::Inactive; });
        QCoreApplication::processEvents();
    }
};

TEST(InnerScrollTest, WheelPastItsEndMovesThePageAndInsideDoesNot) {
    InnerPage p;
    Scoped s(p.page, 800, 600);
    auto wheel = [&](int dy) {
        const QPointF at(50, 50);
        // The angle delta is in eighths of a degree, 120 for one notch; a negative value scrolls
        // towards the end. There is no pixel delta, as with an ordinary mouse wheel.
        QWheelEvent e(at, p.inner->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(p.inner->viewport(), &e);
        Scoped::settle();
    };
    wheel(-120);  // towards the end
    EXPECT_GT(p.innerBar->value(), 0);
    EXPECT_EQ(p.pageBar->value(), 0);
    p.innerBar->setValue(p.innerBar->maximum());
    wheel(-120);
    EXPECT_GT(p.pageBar->value(), 0);
    // The page is now away from its start and could move back, so an unchanged offset shows that
    // the list kept the upward notch for itself.
    const int pageAt = p.pageBar->value();
    p.innerBar->setValue(p.innerBar->maximum() / 2);
    wheel(120);
    EXPECT_EQ(p.pageBar->value(), pageAt);
}

TEST(InnerScrollTest, DragPastItsEndMovesThePageByTheSameDistance) {
    InnerPage p;
    Scoped s(p.page, 800, 600);
    p.innerBar->setValue(p.innerBar->maximum());
    // Slowly up by 160, held still, let go: no fling follows.
    const int released = p.drag({180, 160, 140, 120, 100, 80, 60, 40, 20}, 20, 200);
    EXPECT_EQ(p.innerBar->value(), p.innerBar->maximum());
    // The page took the drag (less the scroller's start distance, if any).
    EXPECT_GT(released, 120);
    // The finger travels from 180 to 20, so the page may move by 160 at most.
    EXPECT_LE(released, 160);
    p.rest();
    // The offset is still the one at the release, so holding still did prevent a fling.
    EXPECT_EQ(p.pageBar->value(), released);
}

TEST(InnerScrollTest, DragInsideAwayFromItsEndsNeverMovesThePage) {
    InnerPage p;
    Scoped s(p.page, 800, 600);
    // The drags cover 80 up and then 100 down, far less than the 400 or so to either end.
    p.innerBar->setValue(400);
    p.drag({150, 130, 110, 90, 70}, 20, 200);
    EXPECT_GT(p.innerBar->value(), 400);
    p.rest();
    EXPECT_EQ(p.pageBar->value(), 0);
    p.drag({70, 90, 110, 130, 150, 170}, 20, 200);
    p.rest();
    EXPECT_EQ(p.pageBar->value(), 0);
}

struct FlingCase {
    const char* name;
    int innerAt;  // -1: at its end
    // The downward case starts the page at 900, because from 0 it would have no room to move back.
    int pageAt;
    bool down;  // the finger moves down (towards the start)
};

class InnerScrollFlingTest : public ::testing::TestWithParam<FlingCase> {};

// A quick drag let go at an end, towards it, or a fling whose momentum meets
// an end: the page flings on after the finger has left.
TEST_P(InnerScrollFlingTest, CarriesOnInThePage) {
    const FlingCase& c = GetParam();
    InnerPage p;
    Scoped s(p.page, 800, 600);
    p.pageBar->setValue(c.pageAt);
    p.innerBar->setValue(c.innerAt < 0 ? p.innerBar->maximum() : c.innerAt);
    // Steps of 30 about every 8 ms with no hold at the end leave the finger fast at the release.
    const int released =
        c.down ? p.drag({40, 70, 100, 130, 160, 190}, 8) : p.drag({190, 160, 130, 100, 70, 40}, 8);
    // The margin of 20 beyond the released offset separates a fling from what the drag itself had
    // already moved.
    if (c.down) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.pageBar->value() < released - 20; }, 3000))
            << c.name << " " << p.pageBar->value() << " from " << released;
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.pageBar->value() > released + 20; }, 3000))
            << c.name << " " << p.pageBar->value() << " from " << released;
    }
}

// In the last case the drag of 150 takes the list from 400 to about 550, short of its end near
// 800. Momentum has to cover the rest before the page starts to move.
INSTANTIATE_TEST_SUITE_P(Cases, InnerScrollFlingTest,
                         ::testing::Values(FlingCase{"upwards at its end", -1, 0, false},
                                           FlingCase{"downwards at its start", 0, 900, true},
                                           FlingCase{"momentum meets its end", 400, 0, false}));

TEST(StickyAsideTest, FollowsAKineticScrollOfThePage) {
    StickyPage p(1500, 300);
    Scoped s(p.area, 1280, 700);
    // The page is moved by its scroller over 400 ms, not by setting the bar. The row shifts once
    // the offset passes the 100 above it.
    QScroller::scroller(p.area->viewport())->scrollTo(QPointF(0, 900), 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.row->shift() > 0; }, 3000));
    // No events run between the two reads, so they compare the same moment of a scroll that may
    // still be under way.
    EXPECT_EQ(p.aside->y(), p.row->shift());
}

}  // namespace
}  // namespace velora
