/*
 * Builds small kit widgets and single-child hosts, drives them through sizes, focus, events and
 * animation time, then reads back their geometry, their signals or the pixels they draw. Pending
 * events are processed before focus is checked, and a window is settled before it is grabbed. The
 * display scale percent, which also sizes the badge, and the current tool tip are shared by the
 * whole process, so a test that changes either has to leave it as later tests expect.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kit/controls/alert_badge.h"
#include "kit/controls/dashed_border.h"
#include "kit/controls/dashed_rule.h"
#include "kit/controls/loading_pane.h"
#include "kit/controls/pos_spinner.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/keyboard_inset_guard.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/layout/single_child_host.h"
#include "kit/overlay/kit_tool_tip.h"
#include "kit/text/fit_text.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/display_scale.h"
#include "kit_test_support.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

// A dash starts every 7 pixels and the last is cut at the width: at 10 the second runs from 7 to
// 10 instead of 11. At 14 a third would have no length and is left out, while 14.5 leaves it half
// a pixel. The y of 0.5 is the middle of a one pixel row.
TEST(DashedRule, DashesFourWithGapsOfThreeCutAtTheWidth) {
    EXPECT_EQ(DashedRule::dashes(10), (QList<QLineF>{{0, 0.5, 4, 0.5}, {7, 0.5, 10, 0.5}}));
    EXPECT_EQ(DashedRule::dashes(14).size(), 2);
    EXPECT_EQ(DashedRule::dashes(14.5).size(), 3);
    EXPECT_TRUE(DashedRule::dashes(0).isEmpty());

    DashedRule rule;
    EXPECT_EQ(rule.color(), QColor(0xE5ECF1));
    rule.resize(10, 1);
    const QImage image = kit_test::render(rule);
    // x 2 lies in the dash from 0 to 4, x 5 in the gap up to 7 and x 8 in the cut second dash.
    EXPECT_GT(qAlpha(image.pixel(2, 0)), 200);
    EXPECT_EQ(qAlpha(image.pixel(5, 0)), 0);
    EXPECT_GT(qAlpha(image.pixel(8, 0)), 200);
    EXPECT_EQ(rule.sizeHint().height(), 1);
}

TEST(DashedBorder, DrawsItsOutlineOverAUsableChild) {
    kit_motion::InstantScope motion;
    DashedBorder border(12);
    EXPECT_EQ(border.color(), QColor(0xE5ECF1));
    int clicks = 0;
    auto* button = new QPushButton(QStringLiteral("تخطي"));
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    border.setContent(button);
    border.resize(200, 60);
    border.show();
    QCoreApplication::processEvents();
    // The outline is the rounded rectangle from (0.5, 0.5), 199 x 59.
    EXPECT_EQ(border.outline().boundingRect(), QRectF(0.5, 0.5, 199, 59));
    // The content fills the border and still takes clicks through the outline.
    EXPECT_EQ(button->width(), 200);
    // A widget over the button that took the mouse would be found here instead. The click() below
    // goes straight to the button and tests no position, so this check is the one that covers
    // reaching it.
    QWidget* hit = border.childAt(100, button->geometry().top() + 1);
    EXPECT_EQ(hit, button);
    button->click();
    EXPECT_EQ(clicks, 1);
    testing::settleScreen(&border);
    const QImage image = border.grab().toImage();
    // Somewhere along the top edge a dash is drawn in the line colour.
    bool dash = false;
    // Where the dashes fall is left open, so one match is enough. The scan keeps 20 pixels from
    // either end, away from the rounded corners, and a match must differ from the centre pixel, or
    // a button face near the line colour would pass as a dash.
    for (int x = 20; x < 180; ++x) {
        const QColor c = image.pixelColor(x, 0);
        dash = dash || (std::abs(c.red() - 0xE5) < 12 && std::abs(c.blue() - 0xF1) < 12 &&
                        c.alpha() > 100 && c != image.pixelColor(100, 30));
    }
    EXPECT_TRUE(dash);
}

TEST(PosSpinner, TurnsWithoutRepaintingItsRingAndStopsWithItsPane) {
    auto* pane = new LoadingPane();
    pane->resize(300, 200);
    pane->show();
    PosSpinner* spinner = pane->spinner();
    EXPECT_EQ(spinner->color(), QColor(0x0087B7));
    EXPECT_DOUBLE_EQ(spinner->strokeWidth(), 2.6);
    // Turns null by itself when the animation is destroyed, so it can still be checked after the
    // pane is deleted.
    QPointer<QVariantAnimation> rotation = spinner->rotation();
    EXPECT_EQ(rotation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(rotation->duration(), PosSpinner::kTurnMs);
    EXPECT_EQ(rotation->loopCount(), -1);
    // Setting the time moves the animation without waiting. At 800 ms the angle of 320 fits an
    // even turn of 900 ms, 360 * 800 / 900. The four draws share one ring paint, and only the new
    // colour below has the ring painted again.
    for (int t : {0, 200, 450, 800}) {
        rotation->setCurrentTime(t);
        kit_test::render(*spinner);
    }
    EXPECT_EQ(spinner->ringPaints(), 1);
    EXPECT_NEAR(spinner->angle(), 320, 0.5);
    spinner->setColor(Qt::red);
    kit_test::render(*spinner);
    EXPECT_EQ(spinner->ringPaints(), 2);
    delete pane;
    EXPECT_TRUE(rotation.isNull());
}

TEST(LoadingPane, CentresSpinnerAndTextWithItsInset) {
    LoadingPane pane;
    const QSize hint = pane.sizeHint();
    EXPECT_GE(hint.height(), 48 * 2 + 26 + 12);
    pane.resize(400, 300);
    kit_test::render(pane);
    const QRect s = pane.spinner()->geometry();
    EXPECT_EQ(s.size(), QSize(26, 26));
    // QRect::center() rounds down: 26 wide at (400 - 26) / 2 = 187 covers 187 to 212 and reports
    // 199, hence the slack of one pixel.
    EXPECT_NEAR(s.center().x(), 200, 1);
    EXPECT_EQ(LoadingPane::kText, QStringLiteral("جارٍ التحميل…"));
}

TEST(AlertBadge, IsARedCircleOfItsDiameter) {
    AlertBadge badge;
    EXPECT_EQ(badge.sizeHint(), QSize(17, 17));
    badge.resize(badge.sizeHint());
    const QImage image = kit_test::render(badge);
    EXPECT_EQ(image.pixelColor(4, 8).rgb(), QColor(0xC0392B).rgb());  // inside, off the "!"
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);                          // outside the circle
    const QColor rim = image.pixelColor(8, 1);                        // the white border
    EXPECT_GT(rim.green(), 200);
}

// One slot to fit the text into, with the scale and position expected. Without an alignment the
// line sits at the start edge of its direction, which is the right edge for right to left.
struct FitCase {
    qreal slotFactor;  // slot width as a multiple of the natural width
    std::optional<Qt::Alignment> align;
    Qt::LayoutDirection direction;
    qreal scale;
    const char* where;  // "start", "centre"
};

TEST(FitText, ShrinksAsAWholeAndSitsAtTheStartEdge) {
    const FitCase cases[] = {
        {2.0, std::nullopt, Qt::RightToLeft, 1.0, "right"},
        {2.0, std::nullopt, Qt::LeftToRight, 1.0, "left"},
        {2.0, Qt::AlignHCenter, Qt::RightToLeft, 1.0, "centre"},
        {0.5, std::nullopt, Qt::RightToLeft, 0.5, "right"},
        {0.5, Qt::AlignCenter, Qt::RightToLeft, 0.5, "centre"},
    };
    for (const FitCase& c : cases) {
        FitText text(QStringLiteral("اليوم السابق"), AppText::sans(14).withWeight(700), c.align);
        const QSizeF natural = text.naturalSize();
        // The slot keeps a clear pixel around the ink on each side.
        const qreal clear = 2 * ShapedText::kClear;
        // The height of 1.5 leaves the width as the limit, and the clear pixels are added outside
        // the factor, so factor 0.5 gives a scale of 0.5. Factor 2 still expects 1: spare room
        // does not enlarge the text.
        const QRectF slot(0, 0, natural.width() * c.slotFactor + clear, natural.height() * 1.5);
        EXPECT_NEAR(text.scaleFor(slot.size()), c.scale, 1e-9) << c.where;
        const QRectF line = text.lineRect(slot, c.direction);
        EXPECT_NEAR(line.width(), natural.width() * c.scale + clear, 1.0);
        EXPECT_NEAR(line.center().y(), slot.center().y(), 1.0);
        const std::string where = c.where;
        if (where == "right") {
            EXPECT_NEAR(line.right(), slot.right(), 1.0);
        } else if (where == "left") {
            EXPECT_NEAR(line.left(), slot.left(), 1.0);
        } else {
            EXPECT_NEAR(line.center().x(), slot.center().x(), 1.0);
        }
    }
}

TEST(DisplayScaler, LaysOutOnASmallerScreenAndDrawsLarger) {
    DisplayScaler scaler(100);
    auto* scope = new PosLayoutScope();
    auto* content = new QWidget();
    auto* icon = new AlertBadge(20, content);
    scope->setChild(content);
    scaler.setChild(scope);
    scaler.resize(1000, 800);
    scaler.show();
    // Attached after the first layout, so it counts later changes only: 1 for the step to 125, 2
    // for the return to 100.
    QSignalSpy changed(scope, &PosLayoutScope::changed);
    EXPECT_EQ(PosLayout::of(content), PosLayout(1000, 800));
    EXPECT_EQ(icon->sizeHint(), QSize(20, 20));

    scaler.setScale(125);
    EXPECT_EQ(DisplayScale::percent(), 125);
    // 1000 / 1.25 = 800 and 800 / 1.25 = 640: the content lays out on fewer pixels, while the
    // badge's hint grows to 20 * 1.25 = 25.
    EXPECT_EQ(PosLayout::of(content), PosLayout(800, 640));
    EXPECT_EQ(icon->sizeHint(), QSize(25, 25));
    EXPECT_EQ(changed.count(), 1);

    // A refused value falls back to 100 and does not keep the 125 in force. This also leaves the
    // shared percent at 100 for the tests that follow.
    scaler.setScale(115);  // not allowed: 100
    EXPECT_EQ(DisplayScale::percent(), 100);
    EXPECT_EQ(PosLayout::of(content), PosLayout(1000, 800));
    // The same size again does not notify.
    scope->resize(1000, 800);
    EXPECT_EQ(changed.count(), 2);
}

TEST(PosLayout, ResolveAboveTheShellGivesTheWholeScreen) {
    PosLayoutScope scope;
    scope.resize(700, 500);
    auto* inside = new QWidget(&scope);
    // A child by ownership but a window of its own, so it resolves to the screen and not to the
    // 700 x 500 scope it hangs under.
    auto* dialog = new QWidget(&scope, Qt::Dialog);
    scope.show();
    EXPECT_EQ(PosLayout::resolve(inside), PosLayout(700, 500));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(PosLayout::resolve(dialog), PosLayout(QSizeF(screen)));
    QWidget lonely;
    EXPECT_EQ(PosLayout::of(&lonely), PosLayout(QSizeF(screen)));
}

TEST(KeyboardInsetGuard, LetsTheInsetThroughOnlyWhileTyping) {
    KeyboardInsetGuard guard;
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    auto* field = new QLineEdit();
    auto* label = new QLabel(QStringLiteral("المخزون"));
    label->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(label);
    guard.setChild(page);
    guard.resize(800, 600);
    guard.show();
    guard.activateWindow();
    label->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(guard.textFieldFocused());

    guard.setKeyboardInset(250);
    EXPECT_EQ(page->height(), 600);  // nothing typed: the layout keeps its height
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(guard.textFieldFocused());
    // 600 - 250 = 350. The inset stays set from here on; losing the focus alone gives the page its
    // 600 back.
    EXPECT_EQ(page->height(), 350);
    label->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(guard.textFieldFocused());
    EXPECT_EQ(page->height(), 600);
    // A read-only field takes no typing and stops counting as a text field.
    field->setReadOnly(true);
    EXPECT_FALSE(KeyboardInsetGuard::isTextField(field));
}

// The three single-child hosts share one child slot: a new child replaces
// and later deletes the old one, the same child again stays, and the child
// follows the host's size.
TEST(SingleChildHost, ReplacesDeletesAndFillsInEveryHost) {
    std::vector<std::unique_ptr<SingleChildHost>> hosts;
    hosts.push_back(std::make_unique<DisplayScaler>(100));
    hosts.push_back(std::make_unique<PosLayoutScope>());
    hosts.push_back(std::make_unique<KeyboardInsetGuard>());
    for (auto& host : hosts) {
        SCOPED_TRACE(host->objectName().toStdString());
        host->resize(300, 200);
        host->show();
        QPointer<QWidget> first = new QWidget();
        host->setChild(first);
        host->setChild(first);
        // No event loop runs here, so deferred deletes happen only when flushed by hand. Without
        // this call the next check could not tell a kept child from one already queued to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->parentWidget(), host.get());
        EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 200));
        QPointer<QWidget> second = new QWidget();
        host->setChild(second);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(first);
        EXPECT_EQ(host->child(), second.data());
        host->resize(320, 180);
        EXPECT_EQ(second->geometry(), QRect(0, 0, 320, 180));
    }
}

TEST(KitToolTip, ShowsTheWidgetsTipInTheKitLook) {
    kit_motion::InstantScope motion;
    QWidget host;
    auto* child = new QWidget(&host);
    host.setToolTip(QStringLiteral("الإشعارات"));
    host.resize(100, 100);
    child->resize(50, 50);
    host.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), host.mapToGlobal(QPoint(10, 10)));
    // The event goes to the child, which has no tip of its own, so the text has to come from its
    // parent.
    QCoreApplication::sendEvent(child, &help);
    ASSERT_NE(KitToolTip::current(), nullptr);
    EXPECT_EQ(KitToolTip::current()->text(), QStringLiteral("الإشعارات"));
    testing::settleScreen(KitToolTip::current());
    // Looked up again after settling, as the next line would use a null pointer if the tip had
    // gone meanwhile.
    ASSERT_NE(KitToolTip::current(), nullptr);
    const QImage image = KitToolTip::current()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, 2).rgb(), QColor(0x1A2733).rgb());
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    // Leaving the host, not the child, takes the tip down, and none is left for a later test.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&host, &leave);
    EXPECT_EQ(KitToolTip::current(), nullptr);
}

}  // namespace
}  // namespace velora
