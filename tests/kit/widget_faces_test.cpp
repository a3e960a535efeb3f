// The button face and the field box: the looks the kit's button and field
// families take from their styles.

#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

#include "kit/controls/button_face.h"
#include "kit/controls/field_box.h"
#include "kit/style/kit_styles.h"

namespace velora {
namespace {

// One row of the colour table: a style, the state it is asked about, and the colours expected
// back.
struct FaceCase {
    const char* name;
    const ButtonStyle* style;
    bool enabled;
    // Progress of the hover tween, from 0 at rest to 1 with the pointer fully on the button.
    qreal hover;
    // An ink that replaces the style's own while the button is at rest; left empty, the style
    // decides.
    std::optional<QColor> restInk;
    QColor fill;
    QColor ink;
    // Compared only when a row gives it, so rows that leave it out say nothing about the border.
    std::optional<QColor> border = std::nullopt;
};

// Being disabled has no single look: some styles grey out, some keep their rest colours and one
// goes half transparent. A change to one style's inert colours should therefore move its own rows
// only.
TEST(ButtonFace, ColoursFollowTheStyleByEnabledAndHover) {
    QList<FaceCase> cases = {
        {"dialog button enabled", &st::primaryButton, true, 1, {}, T::brandFill, T::white},
        {"dialog button inert greys out", &st::primaryButton, false, 0, {}, T::line, T::muted},
        {"ghost writes in ink2 at rest", &st::ghostButton, true, 0, {}, T::white, T::ink2},
        {"note pill lightens under the pointer",
         &st::primaryButtonCompact,
         true,
         1,
         {},
         T::brandFillHover,
         T::white},
        {"note pill inert is half brand",
         &st::primaryButtonCompact,
         false,
         0,
         {},
         T::withAlpha(T::brand, 0x80),
         T::white},
        {"icon button inert keeps its rest look",
         &st::iconButton,
         false,
         0,
         {},
         T::clearOf(T::hoverTint),
         T::muted},
        {"icon button hovered", &st::iconButton, true, 1, {}, T::hoverTint, T::brand},
        {"icon button's own rest ink", &st::iconButton, true, 0, T::danger,
         T::clearOf(T::hoverTint), T::danger},
        {"danger icon button hovered", &st::warnIconButton, true, 1, {}, T::orangeSoft, T::orange},
    };
    // Serves as the ink at rest and as the fill under the pointer, since this button swaps its two
    // colours on hover. Its border ends in the same colour, as the last check of
    // StartRowsMeasureTheWholeLabelAndShrinkIt shows.
    const QColor warm(0xB8, 0x5C, 0x12);
    cases.append({
        {"locked action white at rest", &st::warnGhostButtonCompact, true, 0, {}, T::white, warm},
        {"locked action turns warm", &st::warnGhostButtonCompact, true, 1, {}, warm, T::white},
        {"locked action inert keeps its rest look",
         &st::warnGhostButtonCompact,
         false,
         0,
         {},
         T::white,
         warm},
        {"add button inert greys, plus stays white",
         &st::primaryButtonFab,
         false,
         0,
         {},
         T::line,
         T::white},
        {"editor square inert keeps its fill",
         &st::primaryButtonSquare,
         false,
         0,
         {},
         T::brand,
         T::white},
        {"page ghost ink turns to the brand", &st::ghostButtonFit, true, 1, {}, T::white, T::brand},
    });
    const QColor editorRed(0xD9, 0x3A, 0x2B);
    // The large and compact ghosts do not blend on hover but switch around the middle of the
    // tween. Hence the pairs of rows: 0.4 must still give the exact rest colours and 0.6 already
    // the exact hover ones. The save button's darker(108) divides the brightness by 1.08.
    cases.append({
        {"editor save darkens under the pointer",
         &st::primaryButtonLarge,
         true,
         1,
         {},
         T::brandFill.darker(108),
         T::white},
        {"editor save inert greys out", &st::primaryButtonLarge, false, 0, {}, T::line, T::muted},
        {"editor ghost stays white below half the tween",
         &st::ghostButtonLarge,
         true,
         0.4,
         {},
         T::white,
         T::ink,
         T::line},
        {"editor ghost turns grey past half the tween",
         &st::ghostButtonLarge,
         true,
         0.6,
         {},
         T::page,
         T::ink,
         T::line},
        {"editor ghost inert keeps its look",
         &st::ghostButtonLarge,
         false,
         0,
         {},
         T::white,
         T::ink,
         T::line},
        {"editor danger ghost writes red on a pale edge",
         &st::dangerGhostButtonLarge,
         true,
         1,
         {},
         T::page,
         editorRed,
         QColor(0xF1, 0xCF, 0xCB)},
        {"pdf button below half the tween",
         &st::ghostButtonCompact,
         true,
         0.4,
         {},
         T::white,
         T::ink,
         T::line},
        {"pdf button turns to the brand",
         &st::ghostButtonCompact,
         true,
         0.6,
         {},
         T::brandSoft,
         T::brand,
         T::brand},
        {"pdf button inert keeps its look",
         &st::ghostButtonCompact,
         false,
         0,
         {},
         T::white,
         T::ink,
         T::line},
    });
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ButtonFace face(*c.style, {.icon = PosIcon::search, .restInk = c.restInk},
                              Qt::RightToLeft);
        // Compared as 8-bit RGBA, because QColor's own equality looks at 16-bit channels and would
        // tell apart blended colours that paint the same. The alpha is included, which matters for
        // the half-transparent brand and the cleared tint.
        EXPECT_EQ(face.fill(c.enabled, c.hover).rgba(), c.fill.rgba());
        EXPECT_EQ(face.ink(c.enabled, c.hover).rgba(), c.ink.rgba());
        if (c.border) {
            EXPECT_EQ(face.border(c.enabled, c.hover).rgba(), c.border->rgba());
        }
    }
}

// The glyph callbacks record the rectangles they are handed, so the layout is checked from a real
// paint and not from a separate calculation.
TEST(ButtonFace, OwnGlyphsLeadAndTrailTheLabelInEitherDirection) {
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        bool busy;
    };
    const QString label = QStringLiteral("التالي");
    const qreal side = st::primaryButtonLarge.iconSide;
    const qreal gap = st::primaryButtonLarge.gap;
    for (const Case& c : {Case{"right to left", Qt::RightToLeft, false},
                          Case{"left to right", Qt::LeftToRight, false},
                          Case{"busy: the spinner takes the lead", Qt::RightToLeft, true}}) {
        SCOPED_TRACE(c.name);
        // Stays empty unless its callback runs, which is how the test learns that a busy button
        // skips the leading glyph. Both are declared outside the content because the lambdas write
        // to them by reference during paint.
        std::optional<QRectF> lead;
        std::optional<QRectF> trail;
        const ButtonContent content{
            .label = label,
            .busy = c.busy,
            .drawIcon = [&](QPainter&, const QRectF& r, const QColor&) { lead = r; },
            .drawTrailing = [&](QPainter&, const QRectF& r, const QColor&) { trail = r; }};
        const ButtonFace face(st::primaryButtonLarge, content, c.direction);
        // The middle of this image, x = 160 and y = 26, is what the position checks below measure
        // against.
        QImage image(320, 52, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        face.paint(painter, QRectF(image.rect()), true, 0);
        painter.end();

        // Ends the test before the optional is dereferenced below.
        ASSERT_TRUE(trail);
        EXPECT_EQ(trail->size(), QSizeF(side, side));
        EXPECT_DOUBLE_EQ(trail->center().y(), 26);
        EXPECT_EQ(lead.has_value(), !c.busy);
        // The label and a gap on each side stand between the two glyphs.
        const qreal natural =
            ButtonFace(st::primaryButtonLarge, {.label = label}, c.direction).sizeHint().width() -
            2 * st::primaryButtonLarge.padding;
        // A busy button has no recorded lead, so the spinner's rectangle stands in for it. That
        // one is in whole pixels and is widened by one on each side, which makes the measured
        // distance a pixel shorter.
        const QRectF start =
            lead ? *lead : QRectF(face.spinnerRect(image.size())).adjusted(-1, 0, 1, 0);
        const bool rtl = c.direction == Qt::RightToLeft;
        // Measured between the facing edges. In right-to-left the lead is on the right, so the
        // distance runs from the trailing glyph's right edge to the lead's left edge; in
        // left-to-right it is mirrored.
        const qreal between = rtl ? start.left() - trail->right() : trail->left() - start.right();
        // The natural width is the size hint less both paddings, which leaves the label. The two
        // pixels of slack take up the rounding of the whole-pixel hint and the widened spinner.
        EXPECT_GE(between, natural + 2 * gap - 2);
        // The trailing glyph is at the end edge: left in Arabic.
        EXPECT_EQ(trail->center().x() < 160, rtl);
        // Comparing two booleans checks both directions at once: the lead must be right of the
        // middle in right-to-left and must not be in left-to-right.
        EXPECT_EQ(start.center().x() > 160, rtl);
    }
    // A trailing glyph widens the button by its side and a gap.
    const ButtonFace plain(st::primaryButtonLarge, {.label = label}, Qt::RightToLeft);
    const ButtonFace trailing(
        st::primaryButtonLarge,
        {.label = label, .drawTrailing = [](QPainter&, const QRectF&, const QColor&) {}},
        Qt::RightToLeft);
    // Hints are whole pixels while the side and the gap may be fractions, so the difference may be
    // off by up to one.
    EXPECT_NEAR(trailing.sizeHint().width() - plain.sizeHint().width(), side + gap, 1);
}

TEST(ButtonFace, ShapeShadowAndSpinner) {
    // An icon alone is a square of the style's height.
    const ButtonFace icon(st::iconButton, {.icon = PosIcon::search}, Qt::RightToLeft);
    EXPECT_EQ(icon.sizeHint(), QSize(32, 32));
    EXPECT_EQ(icon.minimumSizeHint(), icon.sizeHint());

    // Only an enabled filled button is lifted.
    const ButtonFace brand(st::primaryButton, {.label = QStringLiteral("حفظ")}, Qt::RightToLeft);
    EXPECT_FALSE(brand.shadows(true).isEmpty());
    EXPECT_TRUE(brand.shadows(false).isEmpty());
    const ButtonFace ghost(st::ghostButton, {.label = QStringLiteral("إلغاء")}, Qt::RightToLeft);
    EXPECT_TRUE(ghost.shadows(true).isEmpty());

    // A busy button's spinner stands at the start of its content: the right
    // side in the right-to-left interface, the left in a left-to-right one.
    const QSize size(200, 42);
    const ButtonContent busy{.label = QStringLiteral("حفظ"), .busy = true};
    // The spinner's place can be asked for without painting, from the content, the direction and
    // the size alone.
    const QRect rtl = ButtonFace(st::primaryButton, busy, Qt::RightToLeft).spinnerRect(size);
    const QRect ltr = ButtonFace(st::primaryButton, busy, Qt::LeftToRight).spinnerRect(size);
    EXPECT_GT(rtl.center().x(), size.width() / 2);
    EXPECT_LT(ltr.center().x(), size.width() / 2);
    // The direction mirrors the content sideways only; the height of the spinner must not change.
    EXPECT_EQ(rtl.center().y(), ltr.center().y());
}

// Covers how hover and press move or shrink the painted box inside the rectangle it is given, and
// that a disabled button does neither.
TEST(ButtonFace, BoxStandsWhereTheStyleSays) {
    const QRectF wide(0, 0, 120, 44);
    const ButtonContent plus{.icon = PosIcon::plus};
    // The add button shrinks by its own share when pressed.
    const ButtonContent fab{.icon = PosIcon::plus, .pressShrink = 0.06};
    const ButtonContent labelled{.label = QStringLiteral("إضافة"), .icon = PosIcon::plus};
    // The rows point at the contents above, which must outlive the loop. An icon alone in the 120
    // wide rectangle becomes a circle of 44, starting at (120 − 44) / 2 = 38. The pressed add
    // button loses 58 × 0.06 = 3.48 in all, so 1.74 on each side, and 54.52 remains.
    const struct {
        const char* name;
        const ButtonStyle* style;
        const ButtonContent* content;
        bool enabled;
        qreal hover, press;
        QRectF box;
    } cases[] = {
        {"an icon alone in a pill is a circle in the middle", &st::primaryButtonRound, &plus, true,
         1, 0, QRectF(38, 0, 44, 44)},
        {"a page button rises under the pointer", &st::primaryButtonFit, &labelled, true, 1, 0,
         wide.translated(0, -1)},
        {"and pressing puts it back", &st::primaryButtonFit, &labelled, true, 1, 1, wide},
        {"an inert page button stays put", &st::ghostButtonFit, &labelled, false, 1, 0, wide},
        {"the phone's circle never rises", &st::ghostButtonRound, &plus, true, 1, 0,
         QRectF(38, 0, 44, 44)},
        {"a pressed add button shrinks about its middle", &st::primaryButtonFab, &fab, true, 0, 1,
         QRectF(1.74, 1.74, 54.52, 54.52)},
        {"an inert one does not", &st::primaryButtonFab, &fab, false, 0, 1, QRectF(0, 0, 58, 58)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The add button is a square of 58 and the other styles share the wide rectangle. Styles
        // are told apart by address, so the rows must point at the st:: objects themselves and not
        // at copies.
        const QRectF rect = c.style == &st::primaryButtonFab ? QRectF(0, 0, 58, 58) : wide;
        const QRectF box = ButtonFace(*c.style, *c.content, Qt::RightToLeft)
                               .boxArea(rect, c.enabled, c.hover, c.press);
        // A small tolerance, since products such as 58 × 0.06 have no exact binary value.
        EXPECT_NEAR(box.left(), c.box.left(), 1e-6);
        EXPECT_NEAR(box.top(), c.box.top(), 1e-6);
        EXPECT_NEAR(box.width(), c.box.width(), 1e-6);
        EXPECT_NEAR(box.height(), c.box.height(), 1e-6);
    }
}

TEST(ButtonFace, StartRowsMeasureTheWholeLabelAndShrinkIt) {
    const QString label = QStringLiteral("إضافة صنف جديد إلى القائمة");
    const ButtonFace page(st::primaryButtonFit, {.label = label, .icon = PosIcon::plus},
                          Qt::RightToLeft);
    // The hint is the reference for the scale: at this width the label fits at full size.
    const QSize hint = page.sizeHint();
    // The label is never cut at its own size, and drawn smaller when narrower.
    EXPECT_DOUBLE_EQ(page.labelScale(hint.width()), 1);
    // The bound is loose on purpose of form: it requires a clear shrink at 60 % of the hint
    // without fixing the exact scale.
    EXPECT_LT(page.labelScale(hint.width() * 0.6), 0.8);
    // The scale stops at 1, so spare room never enlarges the label.
    EXPECT_DOUBLE_EQ(page.labelScale(hint.width() * 2), 1);
    // The pill and the circle are 44 high whatever the label.
    EXPECT_EQ(
        ButtonFace(st::ghostButtonPill, {.label = label}, Qt::RightToLeft).sizeHint().height(), 44);
    EXPECT_EQ(ButtonFace(st::warnButtonRound, {.icon = PosIcon::plus}, Qt::RightToLeft).sizeHint(),
              QSize(44, 44));
    // The locked setting's button: its hairline warms with the pointer.
    EXPECT_EQ(st::warnGhostButtonCompact.border(true, 0), QColor(0xEF, 0xCB, 0xA0));
    EXPECT_EQ(st::warnGhostButtonCompact.border(true, 1), QColor(0xB8, 0x5C, 0x12));
}

// Paints a field box in its focus colours with the ring at the given strength. Fill and border are
// the focus ones even at ring 0, so two images of one style differ by the ring alone. The box sits
// 10 pixels inside the image, which leaves room for a ring drawn around it.
QImage paintedBox(const FieldStyle& style, qreal ring) {
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    // Starts from full transparency, so any alpha outside the box must come from the ring.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFieldBox(painter, QRectF(10, 10, 80, 40), style,
                  {style.focusFill, style.focusBorder, ring, 1});
    return image;
}

TEST(FieldBox, EachRingFormPaintsWhereItSays) {
    // Three pixels outside the box's left edge, and four inside it, halfway
    // down.
    const QPoint outside(7, 30);
    const QPoint inside(13, 30);
    FieldStyle grow = st::searchField;
    FieldStyle band = st::textFieldLarge;
    FieldStyle in = st::textField;
    for (const FieldStyle* style : {&grow, &band, &in}) {
        // The baseline for all three styles: with no ring, nothing is painted outside the box, so
        // the alpha found there later belongs to the ring.
        EXPECT_EQ(qAlpha(paintedBox(*style, 0).pixel(outside)), 0);
    }
    EXPECT_GT(qAlpha(paintedBox(grow, 1).pixel(outside)), 0);
    EXPECT_GT(qAlpha(paintedBox(band, 1).pixel(outside)), 0);
    // This style draws its ring inside the border, so the outside stays empty even at full
    // strength.
    EXPECT_EQ(qAlpha(paintedBox(in, 1).pixel(outside)), 0);
    // The outer rings leave the box's fill alone; the inner one tints it.
    EXPECT_EQ(paintedBox(grow, 1).pixel(inside), paintedBox(grow, 0).pixel(inside));
    EXPECT_EQ(paintedBox(band, 1).pixel(inside), paintedBox(band, 0).pixel(inside));
    EXPECT_NE(paintedBox(in, 1).pixel(inside), paintedBox(in, 0).pixel(inside));
}

TEST(FieldBox, LooksFollowFocusAndErrorByStyle) {
    QLineEdit edit;
    FieldBox box(st::textField, QStringLiteral("box"));
    // From here on the box follows the focus events of the edit, which is not its child and is
    // declared first so that it outlives the box.
    box.watch(&edit);
    // Focus events are sent straight to the edit, so the test needs no visible window and no real
    // keyboard focus. sendEvent delivers at once and takes no ownership, which is why the event
    // may live on the stack. Settling brings the box to its final colours before they are read.
    auto focus = [&](QEvent::Type type) {
        QFocusEvent event(type);
        QCoreApplication::sendEvent(&edit, &event);
        box.settle();
    };
    EXPECT_EQ(box.fill(), st::textField.fill);
    focus(QEvent::FocusIn);
    EXPECT_TRUE(box.isFocused());
    EXPECT_EQ(box.fill(), st::textField.focusFill);
    EXPECT_EQ(box.border(), st::textField.focusBorder);
    EXPECT_DOUBLE_EQ(box.ring(), 1);
    // An error wins over the focus, and puts the ring away.
    box.setError(true);
    box.settle();
    EXPECT_EQ(box.fill(), *st::textField.errorFill);
    EXPECT_EQ(box.border(), st::textField.errorBorder);
    EXPECT_DOUBLE_EQ(box.ring(), 0);
    // The focus goes while the error is still set, and then the error is cleared. Only with both
    // gone does the box return to its rest fill and border.
    focus(QEvent::FocusOut);
    box.setError(false);
    box.settle();
    EXPECT_EQ(box.fill(), st::textField.fill);
    EXPECT_EQ(box.border(), st::textField.border);

    // A style without an error fill keeps the fill of the focus.
    FieldBox auth(st::textFieldLarge, QStringLiteral("auth"));
    // Both boxes now watch the same edit, so one event reaches both. The helper settles only the
    // first box, which is why this one is settled by hand before its colours are read.
    auth.watch(&edit);
    focus(QEvent::FocusIn);
    auth.setError(true);
    auth.settle();
    // The border still turns to the error colour; only the fill stays with the focus.
    EXPECT_EQ(auth.fill(), st::textFieldLarge.focusFill);
    EXPECT_EQ(auth.border(), st::textFieldLarge.errorBorder);
}

}  // namespace
}  // namespace velora
