// The kit's three families drawn from their styles: every button style at
// rest, hovered, pressed, focused and inert, every note style and every field
// style, in both reading directions, as real widgets on the screen.

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "kit/controls/button.h"
#include "kit/controls/field_box.h"
#include "kit/controls/note.h"
#include "kit/nav/page_search_field.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/kit_styles.h"
#include "kit_test_support.h"
#include "support/wait.h"

namespace velora {
namespace {

// Renders buttons, notes, field boxes and the search field to images and compares getters and
// sampled pixels with the style each was built from. The tests are tables of cases: build the
// widget for one style, bring it to a state with synthetic events or calls, settle it where it has
// states, then read it. Expected colours come from the style itself, so a restyle needs no new
// numbers here. Mirroring is checked by measuring how far the content stands from the start edge;
// paired arrays keep right to left at index 0 and left to right at index 1.
enum class State { rest, hovered, pressed, focused, inert };

const char* nameOf(State state) {
    switch (state) {
        case State::rest:
            return "rest";
        case State::hovered:
            return "hovered";
        case State::pressed:
            return "pressed";
        case State::focused:
            return "focused";
        case State::inert:
            return "inert";
    }
    // The switch has no default, so a compiler can point out an enumerator added without a name;
    // this return covers a value outside the enumerators, since running off the end would be
    // undefined.
    return "";
}

const char* nameOf(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? "right to left" : "left to right";
}

// Sends the event straight to the widget, aimed at its centre, so the result doesn't depend on
// where the real cursor is. Enter needs its own event class; other types go out as a left-button
// mouse event with the button held and no modifiers.
void pointer(QWidget& w, QEvent::Type type) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    if (type == QEvent::Enter) {
        QEnterEvent e(at, at, w.mapToGlobal(at));
        QCoreApplication::sendEvent(&w, &e);
        return;
    }
    QMouseEvent e(type, at, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// The columns of `image` that hold a pixel near `colour` (the content in
// the ink), as the first and last such column; none when no pixel is.
std::optional<std::pair<int, int>> inkColumns(const QImage& image, const QColor& colour) {
    // The span starts at the first matching column and only its end moves after that, so gaps
    // inside it don't count: matches in columns 12, 13 and 40 give 12 to 40. One match settles a
    // column, hence the break.
    std::optional<std::pair<int, int>> span;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 23, and faint pixels are skipped, so the soft edges
            // of antialiased glyphs mostly drop out. Measured edges can therefore sit slightly
            // inside the drawn shape, which is why the callers compare with a tolerance.
            if (c.alpha() >= 140 && std::abs(c.red() - colour.red()) < 24 &&
                std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24) {
                span = span ? std::pair(span->first, x) : std::pair(x, x);
                break;
            }
        }
    }
    return span;
}

// The icon's place in a centred row, painted in a colour no style uses.
const QColor kMarker(255, 0, 0);

// Uses the same per-channel tolerance as inkColumns but ignores alpha.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// A button whose icon, in a centred row, is a block of the marker colour, so
// that its place can be found apart from the label.
class MarkedButton : public Button {
public:
    using Button::Button;

protected:
    // Swaps the icon for a painter that fills the icon's place with the marker, leaving the label
    // alone. In a centred row icon and label can share one ink, so a search by ink couldn't tell
    // which comes first. Rows set at the start and buttons without a label keep their real icon.
    // The test's choice of search colour repeats this condition, so the two must change together.
    ButtonContent faceContent() const override {
        ButtonContent content = Button::faceContent();
        if (!buttonStyle().atStart && content.icon && !content.label.isEmpty()) {
            content.icon = std::nullopt;
            content.drawIcon = [](QPainter& p, const QRectF& place, const QColor&) {
                p.fillRect(place, kMarker);
            };
        }
        return content;
    }
};

// One row of the button table. Label and icon are both on unless the row turns one off; a row with
// neither would leave no ink to measure and fail the mirroring check.
struct ButtonCase {
    const char* name;
    const ButtonStyle* style;
    bool label = true;
    bool icon = true;
};

// The width each case's button is given.
int widthOf(const ButtonStyle& style, const ButtonCase& c) {
    // Measures a face with the same content as the button under test. A labelled button gets at
    // least 200, so a hint of 150 becomes 200 and one of 260 stays; the spare room lets the start
    // side be told from the end side. An icon alone keeps its hint. The test calls this again to
    // turn columns into gaps, so both calls must give the same width.
    const ButtonFace face(style,
                          {.label = c.label ? QStringLiteral("حفظ الوصل") : QString(),
                           .icon = c.icon ? std::optional(PosIcon::plus) : std::nullopt},
                          Qt::RightToLeft);
    return c.label ? std::max(face.sizeHint().width(), 200) : face.sizeHint().width();
}

// A window holding one button, shown and active so that the focus is real.
struct Shown {
    explicit Shown(Qt::LayoutDirection direction) {
        window = std::make_unique<QWidget>();
        // The button inherits its reading direction from this window as its parent.
        window->setLayoutDirection(direction);
        window->resize(360, 120);
        window->show();
        QApplication::setActiveWindow(window.get());
        testing::drainEvents(3);
    }
    // Owns the window and, through Qt's parent link, the button created inside it; both go at the
    // end of each state's pass.
    std::unique_ptr<QWidget> window;
};

TEST(KitFamilies, EveryButtonStyleByStateInBothDirections) {
    const ButtonCase cases[] = {
        {"dialog primary", &st::primaryButton},
        {"dialog ghost", &st::ghostButton},
        {"dialog danger", &st::dangerButton},
        {"dialog warn", &st::warnButton},
        {"fitted primary", &st::primaryButtonFit},
        {"fitted ghost", &st::ghostButtonFit},
        {"fitted warn", &st::warnButtonFit},
        {"pill primary", &st::primaryButtonPill},
        {"pill ghost", &st::ghostButtonPill},
        {"pill warn", &st::warnButtonPill},
        {"round primary", &st::primaryButtonRound, false},
        {"round ghost", &st::ghostButtonRound, false},
        {"round warn", &st::warnButtonRound, false},
        {"large primary", &st::primaryButtonLarge},
        {"large ghost", &st::ghostButtonLarge, true, false},
        {"large danger ghost", &st::dangerGhostButtonLarge, true, false},
        {"compact primary", &st::primaryButtonCompact},
        {"compact ghost", &st::ghostButtonCompact},
        {"compact warn ghost", &st::warnGhostButtonCompact},
        {"square", &st::primaryButtonSquare, false},
        {"add button", &st::primaryButtonFab, false},
        {"icon", &st::iconButton, false},
        {"warn icon", &st::warnIconButton, false},
        {"quiet icon", &st::quietIconButton, false},
    };
    for (const ButtonCase& c : cases) {
        const ButtonStyle& style = *c.style;
        // Filled only in the rest state, once per direction, and compared after both directions
        // have run.
        std::optional<std::pair<int, int>> contentIn[2];
        for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
            for (const State state :
                 {State::rest, State::hovered, State::pressed, State::focused, State::inert}) {
                SCOPED_TRACE(std::string(c.name) + ", " + nameOf(direction) + ", " + nameOf(state));
                Shown shown(direction);
                int taps = 0;
                // A new button for each state, so no hover, press or focus carries over. An empty
                // action is what makes the button inert; there is no separate switch for it.
                auto* button = new MarkedButton(
                    style,
                    {.label = c.label ? QStringLiteral("حفظ الوصل") : QString(),
                     .icon = c.icon ? std::optional(PosIcon::plus) : std::nullopt,
                     .onTap = state == State::inert ? std::function<void()>() : [&] { ++taps; }},
                    shown.window.get());
                button->setGeometry(20, 20, widthOf(style, c), button->sizeHint().height());
                // Needed because the window is already visible: Qt doesn't show a child added to a
                // visible parent by itself.
                button->show();
                // A press is preceded by an enter, as with a real pointer, and the expected hover
                // amount below is 1 for both states.
                if (state == State::hovered || state == State::pressed) {
                    pointer(*button, QEvent::Enter);
                }
                if (state == State::pressed) {
                    pointer(*button, QEvent::MouseButtonPress);
                }
                if (state == State::focused) {
                    // Focus is given as if by the Tab key, the keyboard case in which the ring is
                    // expected.
                    button->setFocus(Qt::TabFocusReason);
                    testing::drainEvents(3);
                }
                // Must come before the readings, which are compared with exact end values and not
                // with a look halfway through a change.
                button->settle();

                const bool enabled = state != State::inert;
                const qreal hover = state == State::hovered || state == State::pressed ? 1 : 0;
                EXPECT_EQ(button->isEnabledButton(), enabled);
                EXPECT_EQ(button->fill().rgba(), style.fill(enabled, hover).rgba());
                EXPECT_EQ(button->ink().rgba(), style.ink(enabled, hover).rgba());
                EXPECT_EQ(button->border().rgba(), style.border(enabled, hover).rgba());
                // No shadow is expected when the button is inert, when the style is outlined, or
                // when its blur is zero or less; one of these is enough.
                EXPECT_EQ(button->shadows().isEmpty(),
                          !enabled || style.outlined || style.shadowBlur <= 0);
                // Only a lifting style rises, only under the pointer, and a
                // press puts it back.
                EXPECT_DOUBLE_EQ(button->lift(),
                                 style.lifts && state == State::hovered ? 1.0 : 0.0);
                EXPECT_EQ(button->showsFocusRing(), state == State::focused);
                EXPECT_EQ(button->cursor().shape(),
                          enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);

                const QImage image = kit_test::render(*button);
                // The box is filled in the style's colour halfway down, in from
                // its side, where neither content nor corner reaches.
                const QColor fill = style.fill(enabled, hover);
                // A translucent fill would blend with what lies behind it and not match exactly,
                // and the focus ring runs near the sampled edge, so both are left out.
                if (fill.alpha() == 255 && state != State::focused) {
                    // At least 4 pixels in, or 3 past the inset: an inset of 0 gives 4, an inset
                    // of 6 gives 9. The row moves up with a lifted button, because y grows
                    // downwards.
                    const int x = std::max(4, int(style.inset) + 3);
                    const int y = image.height() / 2 - int(button->lift());
                    EXPECT_EQ(image.pixelColor(x, y).rgb(), fill.rgb());
                    EXPECT_EQ(image.pixelColor(image.width() - 1 - x, y).rgb(), fill.rgb());
                }
                if (state == State::focused) {
                    // The brand ring along the inside of the surface.
                    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 0), T::brand));
                }
                if (state == State::rest) {
                    // A centred row's icon place, else the first ink.
                    const bool marked = !style.atStart && c.icon && c.label;
                    contentIn[direction == Qt::RightToLeft ? 0 : 1] =
                        inkColumns(image, marked ? kMarker : style.ink(true, 0));
                    if (c.label) {
                        // A tap runs the action once.
                        button->activate();
                        // The counter is new for each button, so exactly 1 also rules out a tap
                        // caused by the earlier steps.
                        EXPECT_EQ(taps, 1);
                    }
                }
            }
        }
        // The content is mirrored: the icon (or, without one, the first ink)
        // as far in from the start edge in either direction, on the start side
        // of the button.
        SCOPED_TRACE(c.name);
        // Both spans are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(contentIn[0] && contentIn[1]);
        const int width = widthOf(style, c);
        // Counts from the right edge, where a right-to-left row starts. With a width of 200,
        // content in columns 170 to 185 gives 199 - 185 = 14, matching a left-to-right span that
        // begins at column 14.
        const int rtlStart = width - 1 - contentIn[0]->second;
        const int ltrStart = contentIn[1]->first;
        EXPECT_NEAR(rtlStart, ltrStart, 2);
        // Asks that the gap before the content be smaller than the gap after it. An icon alone, or
        // a centred label without an icon, has about equal gaps on both sides, so it is left out.
        if (c.label && (c.icon || style.atStart)) {
            EXPECT_LT(ltrStart, width - 1 - contentIn[1]->second);
            EXPECT_LT(rtlStart, contentIn[0]->first);
        }
    }
}

TEST(KitFamilies, EveryNoteStyleInBothDirections) {
    const struct {
        const char* name;
        const NoteStyle* style;
    } cases[] = {
        {"dialog info", &st::infoNote},           {"dialog warn", &st::warnNote},
        {"dialog error", &st::errorNote},         {"compact info", &st::infoNoteCompact},
        {"compact error", &st::errorNoteCompact}, {"compact ok", &st::okNoteCompact},
        {"framed info", &st::infoNoteFramed},     {"framed warn", &st::warnNoteFramed},
        {"plain warn", &st::warnNotePlain},       {"plain info", &st::infoNotePlain},
    };
    for (const auto& c : cases) {
        const NoteStyle& style = *c.style;
        int startGap[2] = {0, 0};
        for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(direction));
            Note::Parts parts;
            // A style with no icon size gets no icon; the ink measured below is then the text's.
            if (style.iconSide > 0) {
                parts.icon = PosIcon::alert;
            }
            Note note(QStringLiteral("يُحفظ الوصل عند الإغلاق"), style, parts);
            note.setLayoutDirection(direction);
            // Text that wraps has a height that depends on the width, so the hint serves only for
            // notes without that dependence.
            note.resize(320, note.hasHeightForWidth() ? note.heightForWidth(320)
                                                      : note.sizeHint().height());
            testing::drainEvents(2);
            const QImage image = kit_test::render(note);
            // The tint fills the box above the text, the hairline (when the
            // style has one) runs along its top.
            EXPECT_EQ(image.pixelColor(image.width() / 2, 4).rgb(), style.fill.rgb());
            EXPECT_EQ(image.pixelColor(image.width() / 2, 0).rgb(),
                      (style.border.alpha() > 0 ? style.border : style.fill).rgb());
            // The icon, else the text, starts the padding in from the start
            // edge.
            const auto ink = inkColumns(image, style.ink);
            ASSERT_TRUE(ink);
            startGap[direction == Qt::RightToLeft ? 0 : 1] =
                direction == Qt::RightToLeft ? image.width() - 1 - ink->second : ink->first;
            EXPECT_NEAR(startGap[direction == Qt::RightToLeft ? 0 : 1], style.padH, 4);
        }
        SCOPED_TRACE(c.name);
        // Each gap may be 4 off the padding, so the two could be 8 apart and still pass above;
        // this holds them to 3 of each other.
        EXPECT_NEAR(startGap[0], startGap[1], 3);
    }
}

TEST(KitFamilies, EveryFieldStyleAtRestFocusedAndInError) {
    const struct {
        const char* name;
        const FieldStyle* style;
    } cases[] = {
        {"dialog field", &st::textField},     {"sign-in field", &st::textFieldLarge},
        {"editor field", &st::textFieldHalo}, {"sale price", &st::priceFieldHalo},
        {"search field", &st::searchField},   {"locked value", &st::lockedField},
    };
    for (const auto& c : cases) {
        const FieldStyle& style = *c.style;
        QLineEdit editor;
        FieldBox box(style, QStringLiteral("box"));
        // The inset is added above and below, leaving 48 for the box itself: an inset of 3 gives a
        // height of 54.
        box.resize(200, 48 + 2 * int(style.inset));
        box.watch(&editor);
        // Settles the box, then checks the getters and one painted pixel. It doesn't reset
        // anything, so the calls below form a sequence in which each state builds on the one
        // before.
        auto look = [&](const char* state, const QColor& fill, const QColor& border, qreal ring) {
            SCOPED_TRACE(std::string(c.name) + ", " + state);
            box.settle();
            EXPECT_EQ(box.fill().rgba(), fill.rgba());
            EXPECT_EQ(box.border().rgba(), border.rgba());
            EXPECT_DOUBLE_EQ(box.ring(), ring);
            // The fill halfway down the box, in from its side.
            const QImage image = kit_test::render(box);
            const int in = int(style.inset) + 8;
            EXPECT_EQ(image.pixelColor(in, image.height() / 2).rgb(), fill.rgb());
        };
        look("rest", style.fill, style.border, 0);
        // The editor is never shown and can't take real focus, so the box is driven by focus
        // events sent to the editor it watches.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(&editor, &in);
        look("focused", style.focusFill, style.focusBorder, 1);
        // The editor still has focus here. The error therefore has to win over it: the border
        // turns to the error colour and the ring goes to 0, while a style without an error fill
        // keeps the focus fill.
        box.setError(true);
        look("in error", style.errorFill.value_or(style.focusFill), style.errorBorder, 0);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&editor, &out);
        // Focus and error must both be gone before the box can match its first look again.
        box.setError(false);
        look("rest again", style.fill, style.border, 0);
    }
}

TEST(KitFamilies, TheSearchFieldsIconStandsAtTheStartInBothDirections) {
    int gaps[2] = {0, 0};
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        SCOPED_TRACE(nameOf(direction));
        PageSearchField field;
        field.setLayoutDirection(direction);
        field.resize(field.sizeHint());
        const QImage image = kit_test::render(field);
        const auto icon = inkColumns(image, T::muted);
        ASSERT_TRUE(icon);
        // Only the icon's outer edge on the start side counts, taken from the right edge in right
        // to left and from the left edge otherwise.
        const int gap =
            direction == Qt::RightToLeft ? image.width() - 1 - icon->second : icon->first;
        gaps[direction == Qt::RightToLeft ? 0 : 1] = gap;
        // The ring's room, the padding, and no more.
        EXPECT_NEAR(gap, st::searchField.inset + st::searchField.padH, 3);
    }
    // Tighter than the check against the padding, which alone would let the two directions differ
    // by up to 6.
    EXPECT_NEAR(gaps[0], gaps[1], 1);
}

}  // namespace
}  // namespace velora
