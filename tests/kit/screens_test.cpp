/*
 * Builds one right-to-left page with the kit's buttons, icons, labels, badge, rules and loading
 * pane on it, then checks pixel sizes, positions and pointer states and saves pictures of the
 * result. Gallery makes the page and keeps plain pointers to the parts the tests read. The
 * parameterised test sets the display scale first, builds the page, sends pointer events to chosen
 * buttons, saves the picture and then checks. The last test builds the page at 100 and changes the
 * scale while it is on screen, so there the parts have to resize themselves.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/controls/alert_badge.h"
#include "kit/controls/dashed_border.h"
#include "kit/controls/dashed_rule.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/loading_pane.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/display_scaler.h"
#include "kit/overlay/kit_tool_tip.h"
#include "kit/text/fit_text.h"
#include "kit/theme/ambient_text_color.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

// A brand button drawn the way the kit's buttons draw on the hover surface:
// lifted, deeper while hovered, pressed in while held, greyed when inert.
void paintBrandButton(QPainter& p, const QRectF& r, const HoverButton::Look& look,
                      const QString& label, PosIcon icon, Qt::LayoutDirection dir) {
    const qreal radius = dp(12);
    // Room for the lifted shadow inside the surface: it is never clipped.
    const QRectF box =
        r.adjusted(dp(12), dp(6), -dp(12), -dp(16)).translated(0, dp(1.5) * look.press);
    // An inert button keeps this flat fill and gets no shadow; the blend and the lift below are
    // for enabled ones.
    QColor fill = look.enabled ? T::brand : T::soft;
    if (look.enabled) {
        // Each channel moves in a straight line from brand to brandDeep as look.hover goes from 0
        // to 1, so 0.5 gives the midpoint. Values outside that range could leave the 0 to 1 that
        // fromRgbF accepts.
        fill =
            QColor::fromRgbF(fill.redF() + (T::brandDeep.redF() - fill.redF()) * look.hover,
                             fill.greenF() + (T::brandDeep.greenF() - fill.greenF()) * look.hover,
                             fill.blueF() + (T::brandDeep.blueF() - fill.blueF()) * look.hover);
        // The third lift argument drops from 72 at rest to 32 when fully pressed (0x48 - 0x28),
        // while the box itself sinks by dp(1.5).
        paintShadows(p, box, radius, T::lift(T::brand, 10, 0x48 - int(0x28 * look.press), 4));
    }
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, fill);
    const TextStyle text = AppText::button().withColor(look.enabled ? T::white : T::muted);
    p.setFont(text.font());
    const QFontMetricsF fm(text.font());
    const qreal iconSide = dp(18);
    const qreal gap = dp(8);
    // Icon, gap and label are measured as one block so that the pair is centred together, not the
    // label alone.
    const qreal contentW = iconSide + gap + fm.horizontalAdvance(label);
    const QRectF content(box.center().x() - contentW / 2, box.top(), contentW, box.height());
    // The icon leads: at the right in a right-to-left interface.
    const QRect iconRect =
        QStyle::alignedRect(dir, Qt::AlignLeading | Qt::AlignVCenter,
                            QSize(int(iconSide), int(iconSide)), content.toRect());
    Ic::paint(p, iconRect, icon, look.enabled ? T::white : T::muted);
    // The extra pixel makes up for int() cutting off the fraction: a label 40.6 wide gets a 41
    // pixel box instead of 40, which would be narrower than its text.
    const QRect textRect = QStyle::alignedRect(
        dir, Qt::AlignTrailing | Qt::AlignVCenter,
        QSize(int(contentW - iconSide - gap + 1), int(box.height())), content.toRect());
    p.setPen(text.color);
    p.drawText(textRect, Qt::AlignCenter, label);
}

// Whether the button is enabled is expressed by the tap handler alone: an empty one is set for a
// live button, none for an inert one. The button has no parent until a layout takes it.
HoverButton* brandButton(const QString& label, PosIcon icon, bool enabled) {
    auto* b = new HoverButton();
    if (enabled) {
        b->setOnTap([] {});
    }
    b->setTip(label);
    b->setMinimumSize(dpi(160), dpi(66));
    // The label and icon are copied because painting happens long after this call returns. The
    // direction is read from the button at each paint, so it is the one of the page the button was
    // later placed on.
    b->setPainter([b, label, icon](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        paintBrandButton(p, r, look, label, icon, b->layoutDirection());
    });
    return b;
}

// Sends the enter event straight to the button and then lets the animations finish, so that the
// look read afterwards is the final one. No leave event follows, so the button stays hovered.
void hover(HoverButton* b) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(b, &e);
    testing::settleScreen(b);
}

// The pointer enters before it presses, as a real one would. No release is sent: the button has to
// be still held when the picture is taken and the look is checked.
void press(HoverButton* b) {
    hover(b);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &e);
    testing::settleScreen(b);
}

QLabel* caption(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppText::sans(11).font());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, T::muted);
    l->setPalette(pal);
    return l;
}

// The page is a direct member and its children belong to it through the layouts, so the pointers
// here own nothing and are valid as long as the page lives. A parent widget must not be left to
// delete the page.
struct Gallery {
    QWidget page;
    QList<HoverButton*> buttons;  // normal, hover, pressed, disabled
    QList<Ic*> icons;
    FitText* fitWide = nullptr;
    FitText* fitNarrow = nullptr;
    AlertBadge* badge = nullptr;
    DashedRule* rule = nullptr;
    DashedBorder* border = nullptr;
    LoadingPane* loading = nullptr;

    Gallery() {
        page.setObjectName(QStringLiteral("kitGallery"));
        // Without this a page placed inside another widget, as in the scaler test, would not paint
        // its own background.
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, T::page);
        page.setPalette(pal);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(dpMargins(24, 20, 24, 28));
        column->setSpacing(dpi(14));

        auto* title = new QLabel(QStringLiteral("مكوّنات الواجهة — Velora 1.0.5"));
        title->setFont(AppText::pageTitle().font());
        column->addWidget(title);
        auto* subtitle = new QLabel(QStringLiteral("الأزرار والأيقونات والخطوط: 12,500 د.ع"));
        subtitle->setFont(AppText::pageSubtitle().font());
        column->addWidget(subtitle);

        auto* states = new QHBoxLayout();
        states->setSpacing(dpi(12));
        const QString labels[] = {QStringLiteral("بيع"), QStringLiteral("تمرير"),
                                  QStringLiteral("ضغط"), QStringLiteral("معطّل")};
        for (int i = 0; i < 4; ++i) {
            // The last of the four is built without a tap handler and is the inert one.
            HoverButton* b = brandButton(labels[i], PosIcon::sell, i != 3);
            b->setObjectName(QStringLiteral("stateButton%1").arg(i));
            buttons << b;
            states->addWidget(b);
        }
        states->addStretch();
        column->addLayout(states);

        auto* grid = new QGridLayout();
        grid->setSpacing(dpi(10));
        const QColor tones[] = {T::ink, T::ink2, T::brand, T::orange, T::green, T::danger};
        for (int i = 0; i < kPosIconCount; ++i) {
            // The cast relies on the PosIcon values running from 0 without gaps up to
            // kPosIconCount.
            auto* ic = new Ic(static_cast<PosIcon>(i), 24, tones[i % 6]);
            ic->setToolTip(posIconName(static_cast<PosIcon>(i)));
            icons << ic;
            // Eighteen icons to a row: icon 20 lands in row 1, column 2, with tone 20 % 6 = 2, the
            // brand colour.
            grid->addWidget(ic, i / 18, i % 18);
        }
        column->addLayout(grid);

        auto* type = new QHBoxLayout();
        for (const auto& [style, text] : std::initializer_list<std::pair<TextStyle, QString>>{
                 {AppText::sectionTitle(), QStringLiteral("المبيعات اليوم")},
                 {AppText::buttonGhost(), QStringLiteral("إلغاء")},
                 {AppText::mono(16), QStringLiteral("1,234,500")},
                 {AppText::sans(13.5), QStringLiteral("Paracetamol 500mg — باراسيتامول")}}) {
            auto* l = new QLabel(text);
            l->setFont(style.font());
            QPalette lp = l->palette();
            // The font carries no colour, so the style's own goes through the palette.
            lp.setColor(QPalette::WindowText, style.color);
            l->setPalette(lp);
            type->addWidget(l);
            type->addSpacing(dpi(18));
        }
        type->addStretch();
        column->addLayout(type);

        auto* fits = new QHBoxLayout();
        // The same text and style go into a 160 and a 40 wide slot: the first has to fit at full
        // size, the second has to shrink. The dashed frames make the slots visible in the picture.
        fitWide = new FitText(QStringLiteral("الشهر السابق"), AppText::sans(14).withWeight(700));
        fitWide->setObjectName(QStringLiteral("fitWide"));
        fitWide->setFixedSize(dpi(160), dpi(24));
        fitNarrow = new FitText(QStringLiteral("الشهر السابق"), AppText::sans(14).withWeight(700));
        fitNarrow->setObjectName(QStringLiteral("fitNarrow"));
        fitNarrow->setFixedSize(dpi(40), dpi(24));
        for (FitText* f : {fitWide, fitNarrow}) {
            auto* frame = new DashedBorder(4, T::brand);
            frame->setContent(f);
            fits->addWidget(frame);
        }
        fits->addWidget(caption(QStringLiteral("نص يصغر ليتسع")));
        fits->addStretch();

        auto* tile = new QWidget();
        tile->setObjectName(QStringLiteral("badgeTile"));
        tile->setFixedSize(dpi(64), dpi(56));
        tile->setAutoFillBackground(true);
        QPalette tp = tile->palette();
        tp.setColor(QPalette::Window, T::white);
        tile->setPalette(tp);
        auto* tileIcon = new Ic(PosIcon::box, 26, std::nullopt, tile);
        setAmbientTextColor(tile, T::muted);
        // The tile has no layout, so its children are placed by hand. At 100 percent a 26 pixel
        // icon in the 64 by 56 tile goes to (19, 15).
        tileIcon->move((tile->width() - tileIcon->width()) / 2,
                       (tile->height() - tileIcon->height()) / 2);
        badge = new AlertBadge(17, tile);
        // The badge sits at the tile's leading top corner.
        badge->move(QStyle::alignedRect(Qt::RightToLeft, Qt::AlignLeading | Qt::AlignTop,
                                        badge->size(), tile->rect())
                        .topLeft());
        fits->addWidget(tile);
        column->addLayout(fits);

        rule = new DashedRule();
        column->addWidget(rule);

        auto* lower = new QHBoxLayout();
        border = new DashedBorder(12);
        border->setObjectName(QStringLiteral("skipRow"));
        auto* edit = new QLineEdit(QStringLiteral("بحث"));
        border->setContent(edit);
        border->setFixedSize(dpi(260), dpi(60));
        lower->addWidget(border);
        loading = new LoadingPane(12);
        lower->addWidget(loading);
        column->addLayout(lower);
        column->addStretch();
    }
};

class KitScreens : public testing::InstantMotionTest, public ::testing::WithParamInterface<int> {
protected:
    // The scale is set through a static call and outlasts the test, so it goes back to 100 before
    // the next one measures anything.
    void TearDown() override {
        DisplayScaler::refreshAll();
        DisplayScale::setPercent(100);
        InstantMotionTest::TearDown();
    }
};

TEST_P(KitScreens, RenderEveryPartInItsStatesRightToLeft) {
    const int percent = GetParam();
    const qreal s = percent / 100.0;
    // Must come before the gallery is built: its constructor turns dp values into fixed pixel
    // margins, spacings and sizes.
    DisplayScale::setPercent(percent);
    Gallery g;
    g.page.resize(dpi(980), dpi(560));
    g.page.show();
    QCoreApplication::processEvents();
    hover(g.buttons[1]);
    press(g.buttons[2]);
    // The inert button gets the same enter event as the live one, to show that it does not take
    // the hover.
    hover(g.buttons[3]);
    // Puts the rotation 300 ms into its run instead of wherever the clock left it.
    g.loading->spinner()->rotation()->setCurrentTime(300);
    testing::saveScreen(&g.page, QStringLiteral("kit"),
                        QStringLiteral("gallery-%1.png").arg(percent));

    // Right to left: the first button of the row stands at the right.
    EXPECT_EQ(g.page.layoutDirection(), Qt::RightToLeft);
    for (int i = 1; i < 4; ++i) {
        EXPECT_LT(g.buttons[i]->geometry().right(), g.buttons[i - 1]->geometry().left());
    }
    // Both icons are in the first grid row, so the first stands to the right of the second.
    EXPECT_GT(g.icons[0]->geometry().left(), g.icons[1]->geometry().left());
    // Sizes follow the scale.
    EXPECT_EQ(g.icons[0]->size(), QSize(qRound(24 * s), qRound(24 * s)));
    // At 125 percent 17 becomes 21.25 and rounds to 21.
    EXPECT_EQ(g.badge->size(), QSize(qRound(17 * s), qRound(17 * s)));
    // QRect::right() is left + width - 1, so a badge flush with the edge of a 64 wide tile ends at
    // 63.
    EXPECT_EQ(g.badge->geometry().right(), g.badge->parentWidget()->width() - 1);
    // The rule never gets thinner than one pixel; at 125 percent 1.25 still rounds to 1.
    EXPECT_EQ(g.rule->height(), std::max(1, qRound(s)));
    // 26 at 125 percent is 32.5, which qRound takes up to 33.
    EXPECT_EQ(g.loading->spinner()->width(), qRound(26 * s));
    // The fitted label hugs the right of its slot; shrunk to fit when narrow.
    const QRectF wide = g.fitWide->lineRect(QRectF(g.fitWide->rect()), Qt::RightToLeft);
    EXPECT_NEAR(wide.right(), g.fitWide->width(), 1.0);
    // Exactly 1: a text with room to spare is not enlarged to fill its slot.
    EXPECT_DOUBLE_EQ(g.fitWide->scaleFor(QSizeF(g.fitWide->size())), 1.0);
    EXPECT_LT(g.fitNarrow->scaleFor(QSizeF(g.fitNarrow->size())), 1.0);
    // The states reached the drawing.
    EXPECT_FALSE(g.buttons[0]->look().hovered);
    EXPECT_TRUE(g.buttons[1]->look().hovered);
    EXPECT_TRUE(g.buttons[2]->look().pressed);
    EXPECT_FALSE(g.buttons[3]->look().hovered);
    EXPECT_NE(g.page.findChild<HoverButton*>(QStringLiteral("stateButton2")), nullptr);

    // The tooltip as the theme gives it.
    KitToolTip::showText(g.buttons[0]->mapToGlobal(QPoint(10, 10)), QStringLiteral("بيع جديد"),
                         g.buttons[0]);
    // An assertion that ends the test, because the tooltip is handed on to be saved right after.
    ASSERT_NE(KitToolTip::current(), nullptr);
    testing::saveScreen(KitToolTip::current(), QStringLiteral("kit"),
                        QStringLiteral("tooltip-%1.png").arg(percent));
    KitToolTip::hideText();
}

// The percentage is also part of the picture names, so the two runs do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Scales, KitScreens, ::testing::Values(100, 125));

TEST(KitScreens, AScaleChangeRelaysOutAtOnce) {
    kit_motion::InstantScope motion;
    DisplayScaler scaler(100);
    // On the heap so that it can be deleted while the scaler, a local declared before it, still
    // exists.
    auto* g = new Gallery();
    auto* holder = new QWidget();
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(&g->page);
    scaler.setChild(holder);
    scaler.resize(1000, 700);
    scaler.show();
    QCoreApplication::processEvents();
    // Read before the change, since the icon pointer shows the new width afterwards.
    const int before = g->icons[0]->width();
    scaler.setScale(125);
    QCoreApplication::processEvents();
    EXPECT_EQ(g->icons[0]->width(), 30);
    EXPECT_EQ(before, 24);
    testing::saveScreen(&scaler, QStringLiteral("kit"), QStringLiteral("rescaled-125.png"));
    scaler.setScale(100);
    QCoreApplication::processEvents();
    // Going back has to give exactly 24 again, so a rounding error carried over from the 125 step
    // would show here.
    EXPECT_EQ(g->icons[0]->width(), 24);
    // Adding the page to the layout made the holder its parent. It is taken out and unparented
    // first, so that the gallery alone destroys its member.
    l->removeWidget(&g->page);
    g->page.setParent(nullptr);
    delete g;
}

}  // namespace
}  // namespace velora
