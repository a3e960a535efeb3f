/*
 * Builds page widgets from option structs or constructor arguments, drives them with synthetic
 * events or window widths, and compares the geometry, colours and callbacks they report. Simple
 * parts are shown on their own, while parts whose form depends on the window width go into a
 * Scoped, which supplies the layout scope and lets pending layout run. Animated parts are told to
 * settle() before their resting values are read, and checks of a held press come before the
 * matching release. Widths on both sides of the phone limit, 900 and 901, pin down where the body
 * changes form.
 */
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "kit/controls/kit_motion.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_mobile_view.h"
#include "kit/page/sticky_aside.h"
#include "kit/text/text_block.h"
#include "page_test_support.h"
#include "support/wait.h"

namespace velora {
namespace {

using page_test::Scoped;

// Shared starting options for the button tests. With enabled false, onTap stays unset, and that
// missing action is what makes a button count as disabled here; there is no separate flag. The
// icon is set in both cases, so a test that needs none has to reset it.
PageButtonOptions spec(Tone kind, bool enabled, QString label = QStringLiteral("حفظ")) {
    PageButtonOptions s;
    s.label = std::move(label);
    s.icon = PosIcon::plus;
    s.kind = kind;
    if (enabled) {
        s.onTap = [] {};
    }
    return s;
}

TEST(PageButtonTest, DisabledKindsShareTheGreyLookAndNeverLift) {
    for (Tone kind : {Tone::accent, Tone::warn, Tone::plain}) {
        PageButton b(spec(kind, false));
        b.resize(b.sizeHint());
        b.show();
        QTest::mouseMove(&b, b.rect().center());
        b.settle();
        EXPECT_EQ(b.fill(), T::line);
        EXPECT_EQ(b.content(), T::muted);
        EXPECT_EQ(b.lift(), 0);
        // Among the disabled kinds only plain keeps a visible outline; accent and warn must report
        // a fully transparent border.
        EXPECT_EQ(b.border(), kind == Tone::plain ? T::line : QColor(Qt::transparent));
    }
}

TEST(PageButtonTest, HoverLiftsAndPressPutsBack) {
    PageButton b(spec(Tone::accent, true));
    b.resize(b.sizeHint());
    b.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers the enter event directly and synchronously, so the hover state does not
    // depend on where the real pointer is.
    QCoreApplication::sendEvent(&b, &enter);
    b.settle();
    EXPECT_DOUBLE_EQ(b.lift(), 1.0);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    b.settle();
    // Read while the button is still held down: the pointer has not left, so the drop from 1 to 0
    // comes from the press overriding the hover. Releasing first would test a different state.
    EXPECT_DOUBLE_EQ(b.lift(), 0.0);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(PageButtonTest, PillIsNeverLowerThan44AndLongLabelsShrink) {
    PageButtonOptions s = spec(Tone::plain, true);
    s.pill = true;
    PageButton pill(s);
    EXPECT_GE(pill.sizeHint().height(), 44);

    PageButton longer(
        spec(Tone::accent, true, QStringLiteral("تصدير كل الحركات المسجلة في هذه الفترة إلى ملف")));
    // 140 is too narrow for this label, so the text has to scale below 1. The height must still
    // equal that of a button with the short default label, which keeps buttons in a row level
    // whatever their text.
    longer.resize(140, longer.sizeHint().height());
    EXPECT_LT(longer.labelScale(), 1.0);
    EXPECT_EQ(longer.sizeHint().height(), PageButton(spec(Tone::accent, true)).sizeHint().height());
}

TEST(PageButtonTest, CircularFormFallsBackToMenuIconAndCarriesTheLabelAsTip) {
    PageButtonOptions s = spec(Tone::accent, true);
    s.icon.reset();
    // onPhone() hands back a button without an owner here, so the test deletes it. The checks in
    // between are EXPECTs, which do not leave the function, so the delete is reached even when one
    // of them fails.
    auto* b = PageButton::onPhone(s);
    EXPECT_TRUE(b->isCircular());
    EXPECT_EQ(b->sizeHint(), QSize(44, 44));
    EXPECT_EQ(b->tip(), QStringLiteral("حفظ"));
    delete b;
}

TEST(PageIconButtonTest, TintOnlyWithAnAction) {
    // The null action is the only difference from the second button below: icon, tip and final
    // flag are the same, so the differing tint and icon colour can only come from having an
    // action.
    PageIconButton inert(PosIcon::trash, nullptr, QStringLiteral("حذف"), true);
    inert.resize(inert.sizeHint());
    inert.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&inert, &enter);
    inert.settle();
    EXPECT_EQ(inert.tint().alpha(), 0);
    EXPECT_EQ(inert.iconColor(), T::muted);

    PageIconButton live(
        PosIcon::trash, [] {}, QStringLiteral("حذف"), true);
    live.resize(live.sizeHint());
    live.show();
    QCoreApplication::sendEvent(&live, &enter);
    live.settle();
    EXPECT_EQ(live.tint(), T::orangeSoft);
    EXPECT_EQ(live.iconColor(), T::orange);
}

TEST(PageCardTest, NoTitleMeansNoBarAndCountZeroIsShown) {
    // The title is left unset on purpose: an icon, a count and a trailing widget together must
    // still not bring up a bar.
    PageCardOptions none;
    none.icon = PosIcon::box;
    none.count = 3;
    none.trailing = new QWidget;
    PageCard bare(none);
    EXPECT_EQ(bare.titleBar(), nullptr);

    PageCardOptions titled;
    titled.title = QStringLiteral("الأصناف");
    // Zero is a count like any other and differs from leaving the count unset; the shown title is
    // the title, two spaces and the number.
    titled.count = 0;
    PageCard card(titled);
    ASSERT_NE(card.titleBar(), nullptr);
    EXPECT_EQ(card.titleBar()->shownTitle(), QStringLiteral("الأصناف  0"));
}

TEST(PageCardTest, TrailingWrapsOntoItsOwnLineWhenItDoesNotFit) {
    PageCardOptions o;
    o.title = QStringLiteral("حركات المخزون في الفرع الرئيسي");
    auto* trailing = new PageButton(spec(Tone::plain, true, QStringLiteral("تصدير التقرير")));
    o.trailing = trailing;
    PageCard card(o);
    PageCardTitleBar* bar = card.titleBar();
    // wrapsAt() and heightForWidth() answer for a width passed in, so both forms can be asked
    // about before the card has been sized or shown.
    EXPECT_FALSE(bar->wrapsAt(900));
    EXPECT_TRUE(bar->wrapsAt(260));
    EXPECT_GT(bar->heightForWidth(260), bar->heightForWidth(900));
    card.resize(260, 300);
    card.show();
    page_test::Scoped::settle();
    // A trailing part beside the title could start right at the top padding of 14; on its own line
    // it has to begin at least 8 further down, at 22 or more.
    EXPECT_GE(trailing->y(), 14 + 8);
}

// A trailing part that only fixes its size (it has no size hint, as a small
// painted chip) stands inside the bar, above its rule, beside the title or
// on its own line; the bar grows to hold it.
TEST(PageCardTest, BarHoldsATrailingPartOfFixedSize) {
    // One width for each form: at 320 the title and the 70 wide chip share a line, at 170 the chip
    // has to wrap.
    for (int width : {320, 170}) {
        SCOPED_TRACE(width);
        PageCardOptions o;
        o.title = QStringLiteral("الأشكال الدوائية");
        o.icon = PosIcon::grid;
        auto* chip = new QWidget;
        chip->setFixedSize(70, 28);
        o.trailing = chip;
        auto* card = new PageCard(o);
        auto* body = new QWidget;
        body->setFixedHeight(40);
        card->addChild(body);
        // At the top of a page, as tall as it asks to be.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(card);
        // The stretch takes the rest of the 400 high page, so the card keeps its own height
        // instead of being pulled taller, which would hide a bar that is too low.
        column->addStretch(1);
        Scoped s(page, width, 400);
        PageCardTitleBar* bar = card->titleBar();
        EXPECT_EQ(bar->wrapsAt(bar->width()), width < 200);
        const QRect at = chip->geometry();
        EXPECT_EQ(at.size(), QSize(70, 28));
        EXPECT_GE(at.top(), 14);
        // Clear of the rule on the bar's last line, with the bar's padding.
        EXPECT_LE(at.bottom() + 1, bar->height() - 1 - 14);
        EXPECT_GE(body->y(), bar->geometry().bottom() + 1);
        if (width >= 200) {
            // The rule's own pixel is left out of the height, so the chip is centred in the space
            // above the rule.
            EXPECT_NEAR(at.center().y(), (bar->height() - 1) / 2.0, 1);
            EXPECT_LT(at.right(), bar->width() / 2);
            // A taller part later: the bar grows with it.
            chip->setFixedSize(70, 48);
            // Changing the fixed size only posts a layout request; without this the old bar height
            // would be read. The 48 high chip then needs a bar of at least 14 + 48 + 14 + 1 = 77.
            Scoped::settle();
            EXPECT_EQ(chip->height(), 48);
            EXPECT_GE(chip->y(), 14);
            EXPECT_LE(chip->geometry().bottom() + 1, bar->height() - 1 - 14);
            EXPECT_GE(body->y(), bar->geometry().bottom() + 1);
        }
    }
}

// The FAB shows only on a phone and then moves the bottom padding to 96.
struct FabCase {
    int width;
    bool fab;
    qreal bottom;
};

class PageBodyFabTest : public ::testing::TestWithParam<FabCase> {};

TEST_P(PageBodyFabTest, FabAndBottomPadding) {
    auto* body = new PageBody;
    body->setFab(new PageFab(QStringLiteral("إضافة"), [] {}));
    body->addSection(new QWidget);
    Scoped s(body, GetParam().width, 700);
    EXPECT_EQ(body->showsFab(), GetParam().fab);
    EXPECT_EQ(body->fab()->isVisible(), GetParam().fab);
    EXPECT_DOUBLE_EQ(body->padding().bottom(), GetParam().bottom);
    if (GetParam().fab) {
        // circleRect() is in the button's own coordinates, and adding its position makes it
        // comparable with the body's height. The circle must end up 16 from the left and bottom
        // edges.
        const QRectF circle = body->fab()->circleRect().translated(body->fab()->pos());
        EXPECT_NEAR(circle.left(), 16, 1);
        EXPECT_NEAR(body->height() - circle.bottom(), 16, 1);
    }
}

// 900 is the last phone width and 901 the first wide one, so a shifted comparison fails on one of
// the first two cases.
INSTANTIATE_TEST_SUITE_P(Widths, PageBodyFabTest,
                         ::testing::Values(FabCase{901, false, 28}, FabCase{900, true, 96},
                                           FabCase{390, true, 96}, FabCase{1280, false, 28}));

TEST(PageBodyTest, PinnedBarIs69HighAndTheFirstSectionStarts12Below) {
    auto* pinned = new QWidget;
    auto* body = new PageSliverBody(pinned);
    auto* first = new QWidget;
    first->setFixedHeight(40);
    body->addSection(first);
    Scoped s(body, 1280, 700);
    EXPECT_EQ(body->pinnedBox()->height(), 69);
    // mapTo() requires the viewport to be an ancestor of the section, so the 12 is measured from
    // the top of the scrolling area, not from the top of the page.
    EXPECT_EQ(first->mapTo(body->scrollArea()->viewport(), QPoint(0, 0)).y(), 12);
}

// Parts that scroll their content let the colour they stand on show through:
// a scroll area's setWidget turns the content's filling on, with the window
// colour, and it must be turned off after it.
TEST(ScrollingPartsTest, TheCardShowsThroughTheirEmptyContent) {
    // Holds a factory rather than a widget, because each round puts a new part into a new card.
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"page body", [] { return new PageBody; }},
        {"sliver body", [] { return new PageSliverBody(new QWidget); }},
        {"inner scroll", [] { return new InnerScroll(new QWidget); }},
    };
    for (const Case& c : cases) {
        auto* card = new PageCard;
        QWidget* part = c.make();
        part->setMinimumHeight(240);
        card->addChild(part);
        Scoped s(card, 600, 400);
        const QImage shot = page_test::grab(*card);
        const QPoint at = part->mapTo(card, part->rect().center());
        EXPECT_EQ(QColor(shot.pixel(at)), T::white) << c.name;
        // Guards the check above: if the two theme colours were ever equal, white would prove
        // nothing, and this line would fail.
        EXPECT_NE(QColor(shot.pixel(at)), T::page) << c.name;
    }
}

TEST(PageFabTest, WithoutActionGreyAndNeverShrinks) {
    PageFab fab(QStringLiteral("إضافة"), nullptr);
    fab.resize(fab.sizeHint());
    fab.show();
    QTest::mousePress(&fab, Qt::LeftButton, {}, fab.circleRect().center().toPoint());
    fab.settle();
    EXPECT_EQ(fab.fill(), T::line);
    // The button is still pressed here, so a scale of 1 means that the press itself had no effect.
    EXPECT_DOUBLE_EQ(fab.scaleNow(), 1.0);
    QTest::mouseRelease(&fab, Qt::LeftButton, {}, fab.circleRect().center().toPoint());
}

// On a phone the stretch actions share a second line; icon actions become
// circles on the title line.
TEST(PageHeroTest, PhoneSplitsActionsByTheirPhoneForm) {
    // Only the print action sets its phone form. The other two keep the default, which is expected
    // to stretch, so the three buttons split into one circle and two stretched ones.
    PageButtonOptions add = spec(Tone::accent, true, QStringLiteral("إضافة"));
    PageButtonOptions print = spec(Tone::plain, true, QStringLiteral("طباعة"));
    print.phone = PagePhoneButton::icon;
    PageButtonOptions exportOptions = spec(Tone::plain, true, QStringLiteral("تصدير"));
    auto* hero =
        new PageHero(QStringLiteral("الموردون"), PosIcon::truck, {add, print, exportOptions});
    Scoped s(hero, 390, 700);
    QList<PageButton*> buttons = hero->buttons();
    ASSERT_EQ(buttons.size(), 3);
    int circles = 0;
    QList<PageButton*> stretched;
    for (PageButton* b : buttons) {
        if (b->isCircular()) {
            ++circles;
        } else {
            stretched.append(b);
        }
    }
    EXPECT_EQ(circles, 1);
    ASSERT_EQ(stretched.size(), 2);
    EXPECT_TRUE(stretched[0]->options().expand);
    EXPECT_NEAR(stretched[0]->width(), stretched[1]->width(), 1);
    EXPECT_EQ(stretched[0]->y(), stretched[1]->y());

    s.resize(1280);
    // The list is fetched again after widening, so the check does not rely on button pointers
    // taken from the phone layout.
    for (PageButton* b : hero->buttons()) {
        EXPECT_FALSE(b->isCircular());
        EXPECT_FALSE(b->options().expand);
    }
}

TEST(PageMobileViewTest, DoubleBackCallsOnBackOnceAfterTheSlide) {
    int calls = 0;
    auto* view = new PageMobileView(
        QStringLiteral("R-000123"), QStringLiteral("وصل بيع"), [&calls] { ++calls; }, new QWidget);
    Scoped s(view, 390, 700);
    view->settle();
    EXPECT_EQ(view->slideOffset(), 0);
    view->backButton()->activate();
    // The second activation arrives while the view is already closing and must be swallowed. The
    // callback waits for the end of the slide, so the count is still 0 before settle() and exactly
    // 1 after it, even with a later back().
    view->backButton()->activate();
    EXPECT_TRUE(view->isClosing());
    EXPECT_EQ(calls, 0);
    view->settle();
    EXPECT_EQ(calls, 1);
    view->back();
    view->settle();
    EXPECT_EQ(calls, 1);
}

// Covers two ways a view can go away in the middle of closing: hidden after back(), and deleted
// after back(). Neither may reach the callback, which holds a reference to the local counter.
TEST(PageMobileViewTest, RemovedViewNeverCallsOnBack) {
    int calls = 0;
    {
        auto* view = new PageMobileView(
            QStringLiteral("R-1"), {}, [&calls] { ++calls; }, new QWidget);
        Scoped s(view, 390, 700);
        view->settle();
        view->back();
        view->hide();
        view->settle();
    }
    EXPECT_EQ(calls, 0);
    {
        auto* view = new PageMobileView(
            QStringLiteral("R-2"), {}, [&calls] { ++calls; }, new QWidget);
        Scoped s(view, 390, 700);
        kit_motion::InstantScope motion;
        view->back();
        // Qt takes a deleted child out of its parent, so the scope does not delete it a second
        // time. From here on s.child dangles and s may only be left to be destroyed.
        delete view;
        // Past the exit transition's end: nothing may call back for a view that is gone.
        velora::testing::drainEvents(10);
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace velora
