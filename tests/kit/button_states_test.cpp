// The button family by state: every button style at rest, hovered, pressed,
// focused and inert, in both reading directions, as a real button on the
// screen: the colours it says and paints, its lift, shadow and focus ring, and
// where its content stands.

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "kit/controls/button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/picker/date_picker.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/colour_roles.h"
#include "kit_test_support.h"
#include "state_test_support.h"

namespace velora {
namespace {

using kit_test::State;

// The icon's place in a centred row, painted in a colour no style uses.
const QColor kIconMarker(255, 0, 0);

// A button whose icon, in a centred row, is a block of the marker colour, so
// that its place can be found apart from the label.
class MarkedButton : public Button {
public:
    using Button::Button;

protected:
    ButtonContent faceContent() const override {
        ButtonContent content = Button::faceContent();
        if (!buttonStyle().atStart && content.icon && !content.label.isEmpty()) {
            content.icon = std::nullopt;
            content.drawIcon = [](QPainter& p, const QRectF& place, const QColor&) {
                p.fillRect(place, kIconMarker);
            };
        }
        return content;
    }
};

// Fill, ink of the icon and label, and hairline (transparent: none).
struct Paint {
    QColor fill;
    QColor ink;
    QColor border;
};

struct ButtonCase {
    const char* name;
    const ButtonStyle* style;
    Paint rest;
    Paint hovered;
    Paint inert;
    // An enabled button stands on a lifted shadow of its fill.
    bool shadow = false;
    // An enabled button rises 1 px under the pointer.
    bool lifts = false;
    bool label = true;
    bool icon = true;
};

const QColor kNone = Roles::none();
const QColor kEditorRed(0xD9, 0x3A, 0x2B);
const QColor kWarm(0xB8, 0x5C, 0x12);

const ButtonCase kButtonCases[] = {
    // A dialog's footer: filled kinds in white on their colour, the ghost
    // outlined; inert they all grey out, the ghost keeping its hairline.
    {"dialog primary",
     &st::primaryButton,
     {T::brandFill, T::white, kNone},
     {T::brandFill, T::white, kNone},
     {T::line, T::muted, kNone},
     true},
    {"dialog ghost",
     &st::ghostButton,
     {T::white, T::ink2, T::line},
     {T::white, T::brand, T::brand},
     {T::line, T::muted, T::line}},
    {"dialog danger",
     &st::dangerButton,
     {T::danger, T::white, kNone},
     {T::danger, T::white, kNone},
     {T::line, T::muted, kNone},
     true},
    {"dialog warn",
     &st::warnButton,
     {T::orangeFill, T::white, kNone},
     {T::orangeFill, T::white, kNone},
     {T::line, T::muted, kNone},
     true},
    // A page's actions rise under the pointer.
    {"fitted primary",
     &st::primaryButtonFit,
     {T::brandFill, T::white, kNone},
     {T::brandFill, T::white, kNone},
     {T::line, T::muted, kNone},
     false,
     true},
    {"fitted ghost",
     &st::ghostButtonFit,
     {T::white, T::ink2, T::line},
     {T::white, T::brand, T::brand},
     {T::line, T::muted, T::line},
     false,
     true},
    {"fitted warn",
     &st::warnButtonFit,
     {T::orangeFill, T::white, kNone},
     {T::orangeFill, T::white, kNone},
     {T::line, T::muted, kNone},
     false,
     true},
    {"pill primary",
     &st::primaryButtonPill,
     {T::brandFill, T::white, kNone},
     {T::brandFill, T::white, kNone},
     {T::line, T::muted, kNone},
     false,
     true},
    {"pill ghost",
     &st::ghostButtonPill,
     {T::white, T::ink2, T::line},
     {T::white, T::brand, T::brand},
     {T::line, T::muted, T::line},
     false,
     true},
    {"pill warn",
     &st::warnButtonPill,
     {T::orangeFill, T::white, kNone},
     {T::orangeFill, T::white, kNone},
     {T::line, T::muted, kNone},
     false,
     true},
    // The phone's circles never rise.
    {"round primary",
     &st::primaryButtonRound,
     {T::brandFill, T::white, kNone},
     {T::brandFill, T::white, kNone},
     {T::line, T::muted, kNone},
     false,
     false,
     false},
    {"round ghost",
     &st::ghostButtonRound,
     {T::white, T::ink2, T::line},
     {T::white, T::brand, T::brand},
     {T::line, T::muted, T::line},
     false,
     false,
     false},
    {"round warn",
     &st::warnButtonRound,
     {T::orangeFill, T::white, kNone},
     {T::orangeFill, T::white, kNone},
     {T::line, T::muted, kNone},
     false,
     false,
     false},
    // The product editor's: the save darkens a shade, the outlined ones turn
    // to the page's grey and keep their look without an action.
    {"large primary",
     &st::primaryButtonLarge,
     {T::brandFill, T::white, kNone},
     {T::brandFill.darker(108), T::white, kNone},
     {T::line, T::muted, kNone}},
    {"large ghost",
     &st::ghostButtonLarge,
     {T::white, T::ink, T::line},
     {T::page, T::ink, T::line},
     {T::white, T::ink, T::line},
     false,
     false,
     true,
     false},
    {"large danger ghost",
     &st::dangerGhostButtonLarge,
     {T::white, kEditorRed, QColor(0xF1, 0xCF, 0xCB)},
     {T::page, kEditorRed, QColor(0xF1, 0xCF, 0xCB)},
     {T::white, kEditorRed, QColor(0xF1, 0xCF, 0xCB)},
     false,
     false,
     true,
     false},
    // The sign-in frame's bar: the filled accent's gradient (its top right
    // corner in the fill, a shade lighter under the pointer) inset in room of
    // its own, with its shadow in the room below, which its container does
    // not paint.
    {"bar primary",
     &st::primaryButtonBar,
     {T::brandFill, T::white, kNone},
     {T::brandFillHover, T::white, kNone},
     {T::line, T::muted, kNone},
     false,
     false,
     true,
     false},
    // Small ones: a note's pill, a document's "PDF", a locked setting's.
    {"compact primary",
     &st::primaryButtonCompact,
     {T::brandFill, T::white, kNone},
     {T::brandFillHover, T::white, kNone},
     {T::withAlpha(T::brand, 0x80), T::white, kNone}},
    {"compact ghost",
     &st::ghostButtonCompact,
     {T::white, T::ink, T::line},
     {T::brandSoft, T::brand, T::brand},
     {T::white, T::ink, T::line}},
    {"compact warn ghost",
     &st::warnGhostButtonCompact,
     {T::white, kWarm, QColor(0xEF, 0xCB, 0xA0)},
     {kWarm, T::white, kWarm},
     {T::white, kWarm, QColor(0xEF, 0xCB, 0xA0)}},
    // Icons alone.
    {"square",
     &st::primaryButtonSquare,
     {T::brand, T::white, kNone},
     {T::brand, T::white, kNone},
     {T::brand, T::white, kNone},
     false,
     false,
     false},
    {"add button",
     &st::primaryButtonFab,
     {T::brand, T::white, kNone},
     {T::brand, T::white, kNone},
     {T::line, T::white, kNone},
     true,
     false,
     false},
    // The pages' icon buttons: the tint only fades in under the pointer, and
    // never without an action.
    {"icon",
     &st::iconButton,
     {T::clearOf(T::hoverTint), T::muted, kNone},
     {T::hoverTint, T::brand, kNone},
     {T::clearOf(T::hoverTint), T::muted, kNone},
     false,
     false,
     false},
    {"warn icon",
     &st::warnIconButton,
     {T::clearOf(T::orangeSoft), T::muted, kNone},
     {T::orangeSoft, T::orange, kNone},
     {T::clearOf(T::orangeSoft), T::muted, kNone},
     false,
     false,
     false},
    {"quiet icon",
     &st::quietIconButton,
     {kNone, T::muted, kNone},
     {kNone, T::brand, kNone},
     {kNone, T::muted, kNone},
     false,
     false,
     false},
};

const QString kButtonLabel = QStringLiteral("حفظ الوصل");

// The width each case's button is given.
int widthOf(const ButtonCase& c) {
    const ButtonFace face(*c.style,
                          {.label = c.label ? kButtonLabel : QString(),
                           .icon = c.icon ? std::optional(PosIcon::plus) : std::nullopt},
                          Qt::RightToLeft);
    return c.label ? std::max(face.sizeHint().width(), 200) : face.sizeHint().width();
}

void expectPaint(const Paint& is, const Paint& expected) {
    EXPECT_EQ(is.fill.rgba(), expected.fill.rgba());
    EXPECT_EQ(is.ink.rgba(), expected.ink.rgba());
    // Any transparent hairline is none.
    if (expected.border.alpha() == 0) {
        EXPECT_EQ(is.border.alpha(), 0);
    } else {
        EXPECT_EQ(is.border.rgba(), expected.border.rgba());
    }
}

TEST(ButtonStates, EveryStyleByStateInBothDirections) {
    for (const ButtonCase& c : kButtonCases) {
        const ButtonStyle& style = *c.style;
        std::optional<std::pair<int, int>> contentIn[2];
        for (const Qt::LayoutDirection direction : kit_test::kDirections) {
            for (const State state : kit_test::kStates) {
                SCOPED_TRACE(kit_test::trace(c.name, direction, state));
                kit_test::Shown shown(direction);
                int taps = 0;
                auto* button = new MarkedButton(
                    style,
                    {.label = c.label ? kButtonLabel : QString(),
                     .icon = c.icon ? std::optional(PosIcon::plus) : std::nullopt,
                     .onTap = state == State::inert ? std::function<void()>() : [&] { ++taps; }},
                    shown.window.get());
                button->setGeometry(20, 20, widthOf(c), button->sizeHint().height());
                button->show();
                // The pointer comes over an inert button too: it must not
                // show.
                if (state == State::hovered || state == State::pressed || state == State::inert) {
                    kit_test::pointer(*button, QEvent::Enter);
                }
                if (state == State::pressed || state == State::inert) {
                    kit_test::pointer(*button, QEvent::MouseButtonPress);
                }
                if (state == State::focused) {
                    button->setFocus(Qt::TabFocusReason);
                    testing::drainEvents(3);
                }
                button->settle();

                const bool enabled = state != State::inert;
                const bool over = state == State::hovered || state == State::pressed;
                const Paint& expected = !enabled ? c.inert : over ? c.hovered : c.rest;
                EXPECT_EQ(button->isEnabledButton(), enabled);
                expectPaint({button->fill(), button->ink(), button->border()}, expected);
                const QList<BoxShadow> shadows = button->shadows();
                ASSERT_EQ(shadows.size(), c.shadow && enabled ? 1 : 0);
                if (!shadows.isEmpty()) {
                    // The shadow is the fill's own colour, lifted below it.
                    EXPECT_EQ(shadows.first().color.rgb(), expected.fill.rgb());
                    EXPECT_GT(shadows.first().color.alpha(), 0);
                    EXPECT_LT(shadows.first().color.alpha(), 128);
                    EXPECT_GT(shadows.first().offset.y(), 0);
                }
                // Only under the pointer, and a press puts it back.
                const bool risen = c.lifts && state == State::hovered;
                EXPECT_DOUBLE_EQ(button->lift(), risen ? 1.0 : 0.0);
                EXPECT_EQ(button->showsFocusRing(), state == State::focused);
                EXPECT_EQ(button->cursor().shape(),
                          enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);

                const QImage image = kit_test::render(*button);
                const int w = image.width();
                const int h = image.height();
                // The fill halfway down the box, in from both sides, where
                // neither content nor corner reaches; a tint that has not
                // faded in leaves the pixels clear.
                const int x = std::max(4, int(style.inset + style.roomSide) + 3);
                const int y =
                    int(style.roomTop + (h - style.roomTop - style.roomBottom) / 2) - int(risen);
                const bool gradient = style.fillEnd && enabled;
                if (gradient && state != State::focused) {
                    // From the fill at the top right to the end colour at the
                    // bottom left, in either direction.
                    const QColor right = image.pixelColor(w - 1 - x, y);
                    const QColor left = image.pixelColor(x, y);
                    EXPECT_TRUE(kit_test::near(right, expected.fill, 20))
                        << right.name().toStdString();
                    EXPECT_TRUE(kit_test::near(left, *style.fillEnd, 20))
                        << left.name().toStdString();
                    EXPECT_GT(right.lightness(), left.lightness());
                }
                if (style.ownShadow) {
                    // Its own shadow in the room below the box, while enabled.
                    const QColor below = image.pixelColor(w / 2, h - int(style.roomBottom) + 5);
                    EXPECT_EQ(below.alpha() > 0, enabled) << "the shadow below the box";
                }
                if (state != State::focused && !gradient) {
                    for (const int at : {x, w - 1 - x}) {
                        const QColor pixel = image.pixelColor(at, y);
                        if (expected.fill.alpha() == 255) {
                            EXPECT_EQ(pixel.rgb(), expected.fill.rgb()) << "at x " << at;
                        } else if (expected.fill.alpha() == 0) {
                            EXPECT_EQ(pixel.alpha(), 0) << "at x " << at;
                        }
                    }
                }
                // A risen box leaves its bottom row clear and draws its edge
                // one row higher.
                const int bottom = risen ? h - 2 : h - 1;
                if (c.lifts && expected.fill.alpha() == 255) {
                    EXPECT_EQ(image.pixelColor(w / 2, h - 1).alpha(), risen ? 0 : 255);
                }
                if (expected.border.alpha() > 0 && state != State::focused) {
                    EXPECT_TRUE(kit_test::near(image.pixelColor(w / 2, bottom), expected.border))
                        << image.pixelColor(w / 2, bottom).name().toStdString();
                }
                // The content is painted in the ink.
                if (expected.ink != expected.fill) {
                    EXPECT_TRUE(kit_test::inkColumns(image, expected.ink));
                }
                // Round corners, the focus ring's too.
                EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
                if (state == State::focused) {
                    // The brand ring runs along all four inner edges.
                    for (const QPoint p : {QPoint(w / 2, 1), QPoint(w / 2, h - 2), QPoint(1, h / 2),
                                           QPoint(w - 2, h / 2)}) {
                        EXPECT_TRUE(kit_test::near(image.pixelColor(p), T::brand))
                            << "at " << p.x() << "," << p.y();
                    }
                    // On a box filled to its edge the brand ring is lost in
                    // the fill (the brand's own buttons): a ring in the ink
                    // runs just inside it.
                    if (!style.outlined && expected.fill.alpha() == 255 &&
                        expected.border.alpha() == 0 && style.roomSide == 0) {
                        for (const QPoint p : {QPoint(w / 2, 3), QPoint(w / 2, h - 4)}) {
                            EXPECT_TRUE(kit_test::near(image.pixelColor(p), expected.ink))
                                << "the inner ring at " << p.x() << "," << p.y() << " is "
                                << image.pixelColor(p).name().toStdString();
                        }
                    }
                }
                if (state == State::rest) {
                    // A centred row's icon place, else the first ink.
                    const bool marked = !style.atStart && c.icon && c.label;
                    contentIn[direction == Qt::RightToLeft ? 0 : 1] =
                        kit_test::inkColumns(image, marked ? kIconMarker : expected.ink);
                }
                // A tap runs the action once, and an inert button runs none.
                kit_test::pointer(*button, QEvent::MouseButtonPress);
                kit_test::pointer(*button, QEvent::MouseButtonRelease);
                EXPECT_EQ(taps, enabled ? 1 : 0);
            }
        }
        // The content is mirrored: the icon (or, without one, the first ink)
        // as far in from the start edge in either direction, on the start
        // side of the button; a row at the start begins the padding in.
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(contentIn[0] && contentIn[1]);
        const int width = widthOf(c);
        const int rtlStart = kit_test::startGap(*contentIn[0], width, Qt::RightToLeft);
        const int ltrStart = kit_test::startGap(*contentIn[1], width, Qt::LeftToRight);
        EXPECT_NEAR(rtlStart, ltrStart, 2);
        if (c.label && (c.icon || style.atStart)) {
            EXPECT_LT(ltrStart, width - 1 - contentIn[1]->second);
            EXPECT_LT(rtlStart, contentIn[0]->first);
        }
        if (style.atStart && c.label) {
            EXPECT_GE(ltrStart, style.padding);
            EXPECT_LE(ltrStart, style.padding + 6);
        }
    }
}

// A busy button is inert and grey whatever its kind, with the spinner where
// its icon was: at the start of the content in either direction.
TEST(ButtonStates, ABusyButtonGreysOutWithItsSpinnerAtTheStart) {
    for (const ButtonStyle* style : {&st::primaryButton, &st::ghostButton, &st::dangerButton}) {
        for (const Qt::LayoutDirection direction : kit_test::kDirections) {
            SCOPED_TRACE(kit_test::nameOf(direction));
            kit_test::Shown shown(direction);
            int taps = 0;
            Button button(*style,
                          {.label = kButtonLabel,
                           .icon = PosIcon::plus,
                           .onTap = [&] { ++taps; },
                           .busy = true},
                          shown.window.get());
            button.setGeometry(20, 20, 200, button.sizeHint().height());
            button.show();
            kit_test::pointer(button, QEvent::Enter);
            button.settle();
            EXPECT_FALSE(button.isEnabledButton());
            EXPECT_EQ(button.fill(), T::line);
            EXPECT_EQ(button.ink(), T::muted);
            EXPECT_TRUE(button.shadows().isEmpty());
            ASSERT_TRUE(button.spinner());
            EXPECT_TRUE(button.spinner()->isVisibleTo(&button));
            const QRect spinner = button.spinner()->geometry();
            const bool atStart = direction == Qt::RightToLeft ? spinner.center().x() > 100
                                                              : spinner.center().x() < 100;
            EXPECT_TRUE(atStart) << spinner.center().x();
            button.activate();
            EXPECT_EQ(taps, 0);
            // Done: the spinner goes and the colours come back.
            button.setBusy(false);
            EXPECT_FALSE(button.spinner()->isVisibleTo(&button));
            EXPECT_EQ(button.fill(), style->fill(true));
        }
    }
}

// Screens hand a button its action through the surface's setOnTap too: the
// button is enabled by it, kept inert while busy, and draws accordingly.
TEST(ButtonStates, AButtonFollowsTheActionHandedToItsSurface) {
    int taps = 0;
    Button button(st::primaryButtonLarge, {.label = QStringLiteral("التالي")});
    HoverButton* surface = &button;
    EXPECT_FALSE(button.isEnabledButton());
    EXPECT_EQ(button.fill(), st::primaryButtonLarge.fill(false));
    surface->setOnTap([&] { ++taps; });
    EXPECT_TRUE(button.isEnabledButton());
    EXPECT_EQ(button.fill(), st::primaryButtonLarge.fill(true));
    button.activate();
    EXPECT_EQ(taps, 1);
    button.setBusy(true);
    EXPECT_FALSE(button.isActive());
    button.activate();
    EXPECT_EQ(taps, 1);
    button.setBusy(false);
    button.activate();
    EXPECT_EQ(taps, 2);
    surface->setOnTap(nullptr);
    EXPECT_FALSE(button.isEnabledButton());
    EXPECT_EQ(button.fill(), st::primaryButtonLarge.fill(false));
}

// The calendar button at the end of a date field, by state in both
// directions: clear and muted at rest, the pale tint and the brand as soon as
// the pointer is over it, its hairline on the start side only, the icon in
// the middle, the surface's focus ring; a tap hands its place on the screen
// to its owner.
TEST(ButtonStates, TheCalendarButtonByStateInBothDirections) {
    for (const ButtonStyle* style :
         {&PosCalendarButton::style(), &PosCalendarButton::compactStyle()}) {
        for (const Qt::LayoutDirection direction : kit_test::kDirections) {
            for (const State state :
                 {State::rest, State::hovered, State::pressed, State::focused}) {
                SCOPED_TRACE(kit_test::trace(
                    style == &PosCalendarButton::style() ? "calendar" : "calendar compact",
                    direction, state));
                kit_test::Shown shown(direction);
                std::optional<QRect> picked;
                auto* button = new PosCalendarButton([&](QRect at) { picked = at; }, *style,
                                                     shown.window.get());
                EXPECT_EQ(button->sizeHint(), QSize(30, 40));
                button->setGeometry(20, 20, 30, 40);
                button->show();
                const bool over = state == State::hovered || state == State::pressed;
                if (over) {
                    kit_test::pointer(*button, QEvent::Enter);
                }
                if (state == State::pressed) {
                    kit_test::pointer(*button, QEvent::MouseButtonPress);
                }
                if (state == State::focused) {
                    button->setFocus(Qt::TabFocusReason);
                    testing::drainEvents(3);
                }
                button->settle();

                EXPECT_TRUE(button->isEnabledButton());
                EXPECT_EQ(button->ink().rgb(), (over ? T::brand : T::muted).rgb());
                if (over) {
                    EXPECT_EQ(button->fill().rgba(), T::hoverTint.rgba());
                } else {
                    EXPECT_EQ(button->fill().alpha(), 0);
                }
                EXPECT_EQ(button->showsFocusRing(), state == State::focused);
                EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

                const QImage image = kit_test::render(*button);
                const int w = image.width();
                const int h = image.height();
                const int start = direction == Qt::RightToLeft ? w - 1 : 0;
                const int end = w - 1 - start;
                if (state != State::focused) {
                    EXPECT_EQ(image.pixelColor(start, h / 2).rgb(), T::line.rgb())
                        << "the hairline at the start edge";
                    const QColor far = image.pixelColor(end, h / 2);
                    if (over) {
                        EXPECT_EQ(far.rgb(), T::hoverTint.rgb()) << "the tint, square to the edge";
                        EXPECT_EQ(image.pixelColor(end, 0).rgb(), T::hoverTint.rgb());
                    } else {
                        EXPECT_EQ(far.alpha(), 0) << "no hairline at the end edge";
                    }
                } else {
                    for (const QPoint p : {QPoint(w / 2, 1), QPoint(w / 2, h - 2)}) {
                        EXPECT_TRUE(kit_test::near(image.pixelColor(p), T::brand))
                            << "at " << p.x() << "," << p.y();
                    }
                }
                // The icon in the middle, as wide as the style says.
                const auto icon = kit_test::inkColumns(image, over ? T::brand : T::muted);
                ASSERT_TRUE(icon);
                EXPECT_NEAR((icon->first + icon->second) / 2.0, (w - 1) / 2.0, 1.0);
                EXPECT_LE(icon->second - icon->first + 1, int(style->iconSide));

                kit_test::pointer(*button, QEvent::MouseButtonPress);
                kit_test::pointer(*button, QEvent::MouseButtonRelease);
                ASSERT_TRUE(picked);
                EXPECT_EQ(*picked, QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
            }
        }
    }
}

}  // namespace
}  // namespace velora
