/*
 * Drives the navigation controls the way a user would and checks what they show and report. For
 * the selects the path is activate(), which opens a menu as an overlay route, then openMenu() to
 * reach that route, then an entry's own activate(), which ends in the callback given at
 * construction. Callbacks append to lists or count calls, so a missing call and one too many both
 * show. Events are processed between these steps, except where a test looks at the state before
 * the event loop runs. The search field and the bar are checked by direction, caret, text and
 * geometry.
 */
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "kit/controls/hover_button.h"
#include "kit/nav/anchored_menu.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "page_test_support.h"

namespace velora {
namespace {

using page_test::Scoped;

// The expected geometry reads left, top, width.
struct MenuCase {
    const char* name;
    qreal space;
    QPointF anchor;
    qreal widest;
    AnchoredMenuGeometry expected;
};

class AnchoredMenuGeometryTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(AnchoredMenuGeometryTest, Placement) {
    const MenuCase& c = GetParam();
    EXPECT_EQ(anchoredMenuGeometry(c.space, c.anchor, c.widest), c.expected) << c.name;
}

// The menu opens 4 below the anchor and keeps 8 from the right edge. Its width is the widest
// entry, limited to 420 and to the room on the right, but at least 180. In the first case 120
// becomes 180, and the left edge moves to 1280 - 8 - 180 = 1092. In the third the room is 1280 - 8
// - 900 = 372. In the last 150 - 8 - 180 is negative, so the left edge stops at 8 and the menu
// runs over.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchoredMenuGeometryTest,
    ::testing::Values(
        MenuCase{"near the right edge moves left", 1280, {1180, 300}, 120, {1092, 304, 180}},
        MenuCase{"wide entries stop at 420", 1280, {100, 50}, 600, {100, 54, 420}},
        MenuCase{"less room than 420 right of the edge", 1280, {900, 50}, 600, {900, 54, 372}},
        MenuCase{"never narrower than 180", 1280, {1000, 50}, 600, {1000, 54, 272}},
        MenuCase{"tiny space keeps the left edge at 8", 150, {100, 0}, 90, {8, 4, 180}}));

// The caller has to activate the control first and pass the open route. The fatal checks inside
// return from entry() only, so the calling test runs on after a failure here.
struct Pick {
    // Opens the control's menu and taps the entry with `label`.
    static void entry(OverlayRoute* route, const QString& label) {
        ASSERT_NE(route, nullptr);
        for (HoverButton* b :
             route->findChildren<HoverButton*>(QStringLiteral("pageSelectMenuEntry"))) {
            if (b->accessibleName() == label) {
                b->activate();
                Scoped::settle();
                // Returns at once, because the pick closes the menu and the remaining pointers in
                // the list may be gone after settling.
                return;
            }
        }
        FAIL() << "no entry " << label.toStdString();
    }
};

// The values are the integers 1 and 2, and most tests start with 1 as the current one.
PageSelectItems sortItems() {
    return {{1, QStringLiteral("الاسم")}, {2, QStringLiteral("الرصيد")}};
}

TEST(PageSelectTest, LabelWithoutMatchAndDisabledDoesNotOpen) {
    // 7 matches no item, so only the prefix and its colon are shown, with nothing after them.
    PageSelect none(7, sortItems(), nullptr, QStringLiteral("ترتيب"));
    EXPECT_EQ(none.shownText(), QStringLiteral("ترتيب: "));

    auto* disabled = new PageSelect(1, sortItems(), nullptr, {}, false);
    Scoped s(disabled, 1280, 700);
    // Activated from code, so it is the control itself that must refuse, not just the delivery of
    // mouse events.
    disabled->activate();
    EXPECT_EQ(disabled->openMenu(), nullptr);
    EXPECT_FALSE(disabled->isActive());
}

TEST(PageSelectTest, PickingTheCurrentValueCallsNothingAnotherCallsOnce) {
    QList<QVariant> calls;
    auto* select = new PageSelect(1, sortItems(), [&calls](const QVariant& v) { calls.append(v); });
    Scoped s(select, 1280, 700);
    select->activate();
    Pick::entry(select->openMenu(), QStringLiteral("الاسم"));
    EXPECT_TRUE(calls.isEmpty());
    // A pick closes the menu, so it has to be opened again for the second one.
    select->activate();
    Pick::entry(select->openMenu(), QStringLiteral("الرصيد"));
    // The whole list is compared: exactly one call, with the value of the other entry.
    EXPECT_EQ(calls, QList<QVariant>{2});
}

TEST(PageSelectTest, MenuLivesInTheOverlayHostAndClosesOnEscWithNothing) {
    int calls = 0;
    auto* select = new PageSelect(1, sortItems(), [&calls](const QVariant&) { ++calls; });
    Scoped s(select, 1280, 700);
    select->activate();
    OverlayRoute* route = select->openMenu();
    ASSERT_NE(route, nullptr);
    // The menu lives in the same host that is found from the control, and it is no popup window of
    // its own.
    EXPECT_EQ(route->host(), OverlayHost::find(select));
    EXPECT_FALSE(route->windowFlags().testFlag(Qt::Popup));
    QTest::keyClick(route, Qt::Key_Escape);
    Scoped::settle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(OverlayHost::find(select)->routes().isEmpty());
}

// However it closes (Esc, a pick, a tap outside it), the menu leaves the
// screen at once: it is hidden before the event loop comes round to delete
// it, so that the page drawn under it in the meantime shows no stale menu.
TEST(PageSelectTest, TheMenuIsHiddenAtOnceHoweverItCloses) {
    enum class Close { escape, pick, outside };
    // Each way of closing gets a new control and window, since a menu can be closed only once.
    for (const Close how : {Close::escape, Close::pick, Close::outside}) {
        SCOPED_TRACE(int(how));
        auto* select = new PageSelect(1, sortItems(), [](const QVariant&) {});
        Scoped s(select, 1280, 700);
        select->activate();
        // The QPointer turns null when the route is deleted, which tells a hidden menu from a
        // deleted one.
        QPointer<OverlayRoute> route = select->openMenu();
        ASSERT_NE(route, nullptr);
        Scoped::settle();
        ASSERT_TRUE(route->isVisible());
        switch (how) {
            case Close::escape:
                QTest::keyClick(route, Qt::Key_Escape);
                break;
            // The entry is activated directly here. Pick::entry would settle afterwards, and the
            // events processed there could hide the menu late and still let the checks below pass.
            case Close::pick:
                for (HoverButton* b :
                     route->findChildren<HoverButton*>(QStringLiteral("pageSelectMenuEntry"))) {
                    if (b->accessibleName() == QStringLiteral("الرصيد")) {
                        b->activate();
                    }
                }
                break;
            case Close::outside:
                // The point is near the bottom left corner of the 1280 by 700 area. The click goes
                // to the route itself, which has to see that it missed the menu.
                QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 690));
                break;
        }
        // No event has been processed since: the deferred deletion is still
        // pending.
        ASSERT_TRUE(route);
        EXPECT_TRUE(route->isClosing());
        EXPECT_FALSE(route->isVisible());
        Scoped::settle();
        // Processing events does not by itself carry out deferred deletions posted at the same
        // loop level, so they are sent explicitly before the pointer is expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(route);
    }
}

// A page redrawn under an open menu replaces the control that opened it: the
// menu goes with the control, rather than stay open with a pick that reaches
// nobody.
TEST(PageSelectTest, AControlThatGoesTakesItsOpenMenuWithIt) {
    int calls = 0;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* select = new PageSelect(1, sortItems(), [&calls](const QVariant&) { ++calls; });
    auto* filter =
        new PageFilterSelect(PosIcon::tag, QStringLiteral("كل الحالات"), std::nullopt,
                             {PageFilterItem(QStringLiteral("open"), QStringLiteral("مفتوح"))},
                             [&calls](const std::optional<QVariant>&) { ++calls; });
    column->addWidget(select);
    column->addWidget(filter);
    Scoped s(holder, 1280, 700);
    // Each control is paired with a function that asks for its menu through its own class, so one
    // loop can handle both kinds.
    const std::pair<HoverButton*, std::function<OverlayRoute*()>> controls[] = {
        {select, [select] { return select->openMenu(); }},
        {filter, [filter] { return filter->openMenu(); }}};
    for (const auto& [control, menu] : controls) {
        control->activate();
        QPointer<OverlayRoute> route = menu();
        ASSERT_TRUE(route);
        Scoped::settle();
        ASSERT_TRUE(route->isVisible());
        // Deleted directly, so the menu must close within the destructor. The function in this
        // pair still holds the old pointer and must not be called again.
        delete control;
        // The route outlives its control for now: it is closing and hidden, but not yet deleted.
        ASSERT_TRUE(route);
        EXPECT_TRUE(route->isClosing());
        EXPECT_FALSE(route->isVisible());
    }
    Scoped::settle();
    EXPECT_TRUE(OverlayHost::find(holder)->routes().isEmpty());
    // Losing the control counts as no choice, so neither callback may have run.
    EXPECT_EQ(calls, 0);
}

// Unlike PageSelect, picking the value already set calls back again. The entry for everything
// reports an empty optional rather than a value of its own.
TEST(PageFilterSelectTest, AllEntryGivesNoValueAndTheCurrentValueCallsAgain) {
    QList<std::optional<QVariant>> calls;
    QList<PageFilterItem> items{
        PageFilterItem(QStringLiteral("open"), QStringLiteral("مفتوح"), T::green),
        PageFilterItem(QStringLiteral("closed"), QStringLiteral("مغلق"))};
    auto* filter = new PageFilterSelect(
        PosIcon::tag, QStringLiteral("كل الحالات"), QVariant(QStringLiteral("open")), items,
        [&calls](const std::optional<QVariant>& v) { calls.append(v); });
    Scoped s(filter, 1280, 700);
    EXPECT_TRUE(filter->isActiveFilter());
    EXPECT_EQ(filter->shownText(), QStringLiteral("مفتوح"));
    filter->activate();
    Pick::entry(filter->openMenu(), QStringLiteral("مفتوح"));
    filter->activate();
    Pick::entry(filter->openMenu(), QStringLiteral("كل الحالات"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], QVariant(QStringLiteral("open")));
    EXPECT_FALSE(calls[1].has_value());
    // With no value the control shows the label for everything and no longer counts as an active
    // filter.
    filter->setValue(std::nullopt);
    EXPECT_FALSE(filter->isActiveFilter());
    EXPECT_EQ(filter->shownText(), QStringLiteral("كل الحالات"));
}

struct DirectionCase {
    QString text;
    Qt::LayoutDirection expected;
};

class SearchDirectionTest : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(SearchDirectionTest, FirstStrongCharacterDecides) {
    auto* field = new PageSearchField(nullptr, 600);
    Scoped s(field, 640, 120);
    field->edit()->setText(GetParam().text);
    field->edit()->repaint();
    Scoped::settle();
    EXPECT_EQ(field->edit()->layoutDirection(), GetParam().expected)
        << GetParam().text.toStdString();
    // The caret (and the hint of an empty field) stands at the start edge of
    // that direction, whatever the input method's direction is.
    const QRect caret = field->edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // setText leaves the caret after the text. A case added here must be short enough for the
    // caret to stay in the half where its text starts, in a field about 600 wide.
    EXPECT_EQ(caret.center().x() > field->edit()->width() / 2,
              GetParam().expected == Qt::RightToLeft)
        << GetParam().text.toStdString();
}

// Digits decide as well as letters: the third text starts with a space and digits and comes out
// left to right although Arabic letters follow. The dash in the fourth decides nothing, so its
// first letter does. An empty field is right to left.
INSTANTIATE_TEST_SUITE_P(
    Texts, SearchDirectionTest,
    ::testing::Values(DirectionCase{QString(), Qt::RightToLeft},
                      DirectionCase{QStringLiteral("باراسيتامول"), Qt::RightToLeft},
                      DirectionCase{QStringLiteral(" ٥٠٠ بنادول"), Qt::LeftToRight},
                      DirectionCase{QStringLiteral("- بنادول 500"), Qt::RightToLeft},
                      DirectionCase{QStringLiteral("Panadol"), Qt::LeftToRight},
                      DirectionCase{QStringLiteral("6281"), Qt::LeftToRight}));

TEST(PageSearchFieldTest, ArabicDigitsBecomeWesternAndEveryChangeIsReported) {
    QStringList seen;
    auto* field = new PageSearchField([&seen](const QString& t) { seen.append(t); });
    Scoped s(field, 1280, 700);
    field->edit()->setFocus();
    // The digits arrive as separate key events with only their text set, so the conversion has to
    // work while typing and not just on setText.
    for (const QChar c : QStringLiteral("٥٠")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field->edit(), &press);
    }
    EXPECT_EQ(field->edit()->text(), QStringLiteral("50"));
    ASSERT_FALSE(seen.isEmpty());
    // How many reports arrive is left open; the last one must carry the converted text.
    EXPECT_EQ(seen.last(), QStringLiteral("50"));
    // Clearing brings the caret back to the right.
    field->edit()->clear();
    EXPECT_EQ(field->edit()->layoutDirection(), Qt::RightToLeft);
}

TEST(PageSearchFieldTest, DoubleClickSelectsTheWholeText) {
    auto* field = new PageSearchField;
    Scoped s(field, 1280, 700);
    field->edit()->setText(QStringLiteral("أموكسيسيلين ٢٥٠ كبسول"));
    // In right to left text, 10 from the right edge falls on the first word. A plain line edit
    // would select only that word, so comparing with the full text of three words tells the two
    // apart.
    QTest::mouseDClick(field->edit(), Qt::LeftButton, {}, QPoint(field->edit()->width() - 10, 10));
    EXPECT_EQ(field->edit()->selectedText(), field->edit()->text());
}

// Escape empties a search that holds text and stops there; on an empty
// field it goes on to the parts around it.
TEST(PageSearchFieldTest, EscapeEmptiesTheSearchAndGoesOnOnlyWhenEmpty) {
    QStringList seen;
    auto* field = new PageSearchField([&seen](const QString& t) { seen.append(t); });
    Scoped s(field, 1280, 700);
    field->edit()->setFocus();
    field->edit()->setText(QStringLiteral("بنادول"));
    // The events are built by hand so that their accepted flag can be read afterwards. A key event
    // starts out accepted, so false for the second one means that it was let through.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field->edit(), &first);
    EXPECT_TRUE(first.isAccepted());
    EXPECT_TRUE(field->edit()->text().isEmpty());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), QString());
    QKeyEvent second(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field->edit(), &second);
    EXPECT_FALSE(second.isAccepted());
}

TEST(PageSearchFieldTest, WideUsesItsWidthPhoneTheWholeRow) {
    auto* field = new PageSearchField(nullptr, 260);
    auto* bar = new FilterBar({field, new PageSelect(1, sortItems(), nullptr)}, true);
    // The hint stays at 268 while the actual width passes 900, so the bar stretches the field
    // beyond the size it asks for.
    Scoped s(bar, 1280, 700);
    EXPECT_EQ(field->sizeHint().width(), 260 + 8);
    // In a single-row bar the first control takes what the others leave.
    EXPECT_GT(field->width(), 900);
}

struct WrapCase {
    int width;
    int lines;
    int gap;
};

class FilterBarWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(FilterBarWrapTest, WrapsWithTheLayoutGap) {
    QList<QWidget*> controls;
    for (int i = 0; i < 4; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(260, 40);
        controls.append(w);
    }
    auto* bar = new FilterBar(controls);
    Scoped s(bar, GetParam().width, 700);
    EXPECT_EQ(bar->lineCount(), GetParam().lines);
    EXPECT_EQ(bar->gap(), GetParam().gap);
    if (GetParam().lines > 1) {
        // This distance is one row height and one gap, 52 or 49, which holds only while no case
        // wraps to more than two lines.
        EXPECT_EQ(controls.last()->y() - controls.first()->y(), 40 + GetParam().gap);
    }
}

// Four controls of 260 with three gaps of 12 need 1076. That fits in 1280, while in 1000 three
// take 804 and the fourth wraps. In 600 the gap is 9 and two take 529, so the controls split two
// and two.
INSTANTIATE_TEST_SUITE_P(Widths, FilterBarWrapTest,
                         ::testing::Values(WrapCase{1280, 1, 12}, WrapCase{1000, 2, 12},
                                           WrapCase{600, 2, 9}));

}  // namespace
}  // namespace velora
