// The sign-in frame and its parts: the layout choice and height tiers, the
// switch that moves the same inputs without losing what was typed, and the
// field, button, note and preview-row rules.

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/ink_rows.h"
#include "support/screen_fixture.h"

#include "kit/auth/auth_button.h"
#include "kit/auth/auth_canonical_phone.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_gate_card.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_preview_row.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/kit_test_support.h"
#include "kit/state_test_support.h"
#include "kit/text/text_block.h"
#include "kit/theme/tokens.h"

namespace velora {
namespace {

using testing::settleScreen;

// Sends the text as input and then lets the events run, so the field's rules and signals have
// taken effect before the caller checks them.
void type(QWidget* target, const QString& text) {
    testing::typeInto(target, text);
    testing::drainEvents(5);
}

// Two panes need a width of at least 980 and a height of at least 600. The tier depends on height
// alone: 761 is regular, 760 compact, 620 tight.
TEST(AuthScaffold, TiersAndTheTwoPaneBoundary) {
    struct Row {
        QSizeF size;
        bool two;
        AuthScaffold::Tier tier;
    };
    // Rows sit on both sides of each edge: 980 by 600 still has two panes, while 979 wide or 599
    // high does not. The phone row, 390 by 844, shows a narrow page in the regular tier.
    for (const Row& row : std::vector<Row>{
             {{1366, 768}, true, AuthScaffold::Tier::regular},
             {{1000, 700}, true, AuthScaffold::Tier::compact},
             {{980, 600}, true, AuthScaffold::Tier::tight},
             {{979, 700}, false, AuthScaffold::Tier::compact},
             {{1000, 599}, false, AuthScaffold::Tier::tight},
             {{1000, 761}, true, AuthScaffold::Tier::regular},
             {{1000, 760}, true, AuthScaffold::Tier::compact},
             {{1000, 620}, true, AuthScaffold::Tier::tight},
             {{390, 844}, false, AuthScaffold::Tier::regular},
         }) {
        // The two traces stack, so a failure names both the width and the height of its row.
        SCOPED_TRACE(row.size.width());
        SCOPED_TRACE(row.size.height());
        EXPECT_EQ(AuthScaffold::twoPane(row.size), row.two);
        EXPECT_EQ(AuthScaffold::tier(row.size.height()), row.tier);
    }
}

// Tests call build() first; until then the frame and the field pointers are null.
class ScaffoldTest : public testing::InstantMotionTest {
protected:
    // The preview decides whether two panes are possible: without one the frame stays a single
    // card even at a size that has room for both.
    void build(bool withPreview) {
        AuthScaffold::Options options;
        options.title = QStringLiteral("إنشاء حساب جديد");
        options.subtitle = QStringLiteral("رقم هاتفك وكلمة مرور.");
        options.brandTitle = QStringLiteral("نظام الصيدلية");
        options.brandSubtitle = QStringLiteral("حساب جديد");
        options.previewCaption = QStringLiteral("الحساب الذي سيُنشأ");
        m_scaffold = std::make_unique<AuthScaffold>(options);
        // Made without a parent; setBody() hands it to the frame, and the two fields inside go
        // with it.
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        AuthField::Options o;
        o.label = QStringLiteral("رقم الهاتف");
        o.ltr = true;
        // This field takes the focus when the frame opens, which the switch test relies on before
        // it types.
        o.focusOnOpen = true;
        m_field = new AuthField(o, body);
        column->addWidget(m_field);
        AuthField::Options h;
        h.label = QStringLiteral("كلمة المرور");
        h.hidden = true;
        m_hidden = new AuthField(h, body);
        column->addWidget(m_hidden);
        m_scaffold->setBody(body);
        m_scaffold->setPrimaryButton(new AuthButton(QStringLiteral("إنشاء الحساب"), [] {}));
        if (withPreview) {
            m_preview = new AuthPreviewRow(QStringLiteral("رقم الدخول"), std::nullopt, true);
            m_scaffold->setSidePreview(m_preview);
        }
        // Just above the two-pane edge, so one small resize in either direction crosses it.
        m_scaffold->resize(1000, 700);
        m_scaffold->show();
        // QApplication::focusWidget() answers for the active window, so without this the focus
        // checks would find nothing.
        QApplication::setActiveWindow(m_scaffold.get());
        testing::drainEvents(5);
    }

    // Owns the whole widget tree; the raw pointers below are valid as long as it is.
    std::unique_ptr<AuthScaffold> m_scaffold;
    AuthField* m_field = nullptr;
    AuthField* m_hidden = nullptr;
    // Stays null when build() is called without a preview.
    AuthPreviewRow* m_preview = nullptr;
};

TEST_F(ScaffoldTest, ASwitchKeepsTheTextTheCaretTheSelectionAndTheFocus) {
    build(true);
    ASSERT_TRUE(m_scaffold->showsTwoPanes());
    ASSERT_EQ(QApplication::focusWidget(), m_field->edit());
    type(m_field->edit(), QStringLiteral("07701234567"));
    // In the middle of the text on purpose: a caret reset to the start or the end by the switch
    // would show.
    m_field->edit()->setCursorPosition(4);
    EXPECT_TRUE(m_preview->isVisible());

    struct Step {
        QSize size;
        bool two;
    };
    // Starting from two panes, the steps switch at every resize, once by width (979) and once by
    // height (599), and back again each time.
    for (const Step& step : std::vector<Step>{
             {{979, 700}, false}, {{1000, 700}, true}, {{1000, 599}, false}, {{1366, 768}, true}}) {
        SCOPED_TRACE(step.size.width());
        m_scaffold->resize(step.size);
        testing::drainEvents(5);
        EXPECT_EQ(m_scaffold->showsTwoPanes(), step.two);
        EXPECT_EQ(m_field->text(), QStringLiteral("07701234567"));
        // A widget that is given a new parent loses its focus, so the frame must hand it back
        // after each switch.
        EXPECT_EQ(QApplication::focusWidget(), m_field->edit());
        EXPECT_EQ(m_field->edit()->cursorPosition(), 4);
        // The preview is shown only beside the two panes.
        EXPECT_EQ(m_preview->isVisible(), step.two);
        // Typing goes on where it stopped.
        type(m_field->edit(), QStringLiteral("٩"));
        // The Arabic digit went in at the caret and was turned Western: 0770|1234567 becomes
        // 077091234567, so index 4 holds the 9.
        EXPECT_EQ(m_field->text().mid(4, 1), QStringLiteral("9"));
        m_field->edit()->setText(QStringLiteral("07701234567"));
        // setText() moves the caret to the end, so it is put back for the next step.
        m_field->edit()->setCursorPosition(4);
    }

    // Five characters from index 2 of 07701234567 are 70123. The last step left two panes, so the
    // resize below switches once more.
    m_field->edit()->setSelection(2, 5);
    m_scaffold->resize(979, 700);
    testing::drainEvents(5);
    EXPECT_EQ(m_field->edit()->selectedText(), QStringLiteral("70123"));
}

// The sizes walk down the three tiers. The first two are large enough for two panes, which shows
// that the absent preview keeps the frame at one card.
TEST_F(ScaffoldTest, WithoutAPreviewItIsAlwaysOneCardAndTheTiersSizeTheFields) {
    build(false);
    struct Row {
        QSize size;
        qreal fieldHeight;
        bool brand;
    };
    // Regular gives fields of 46; compact and tight both give 42, and tight also drops the brand
    // to save height.
    for (const Row& row : std::vector<Row>{
             {{1366, 900}, 46, true}, {{1000, 700}, 42, true}, {{1000, 620}, 42, false}}) {
        SCOPED_TRACE(row.size.height());
        m_scaffold->resize(row.size);
        testing::drainEvents(5);
        EXPECT_FALSE(m_scaffold->showsTwoPanes());
        EXPECT_EQ(m_field->boxHeight(), row.fieldHeight);
        // Searched inside the one card, so a brand elsewhere in the frame cannot answer for it.
        auto* brand = m_scaffold->findChild<QWidget*>(QStringLiteral("authOneCard"))
                          ->findChild<QWidget*>(QStringLiteral("authBrand"));
        ASSERT_TRUE(brand);
        EXPECT_EQ(brand->isVisible(), row.brand);
    }
    // A screen-given height holds in every tier.
    m_field->setBoxHeight(48);
    // The frame is still at the tight size, whose own height is 42, so 48 can come only from the
    // explicit call.
    EXPECT_EQ(m_field->boxHeight(), 48);
}

// A part the current layout leaves out (the side preview beside one card) is
// the frame's all the same, and goes with it.
TEST(AuthScaffold, OwnsThePartsItLeavesOut) {
    // A plain TEST has no InstantMotionTest base, so it holds the scope itself. Declared first, it
    // is destroyed after the widgets.
    kit_motion::InstantScope motion;
    auto scaffold = std::make_unique<AuthScaffold>(AuthScaffold::Options{});
    // A QPointer turns null when its widget is deleted, which is how the end of the test sees who
    // owned the label.
    QPointer<QWidget> preview = new QLabel(QStringLiteral("رقم الدخول"));
    scaffold->setSidePreview(preview);
    scaffold->resize(390, 844);
    scaffold->show();
    testing::drainEvents(5);
    EXPECT_FALSE(scaffold->showsTwoPanes());
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->isVisible());
    // Hidden is not enough: the label must already be in the frame's tree, or deleting the frame
    // would leave it behind.
    EXPECT_TRUE(scaffold->isAncestorOf(preview));
    scaffold.reset();
    EXPECT_FALSE(preview);
}

// Two fields are used so that each can be checked both with the focus and after losing it to the
// other.
TEST(AuthField, DigitsTurnWesternAndTheErrorBorderHoldsWhileFocused) {
    kit_motion::InstantScope motion;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    AuthField::Options h;
    h.label = QStringLiteral("كلمة المرور");
    h.hidden = true;
    auto* hidden = new AuthField(h, &window);
    AuthField::Options c;
    c.label = QStringLiteral("رمز الدعوة");
    // Both rules act on what is typed; the test then checks that the text and the signals show
    // their result, not the raw keys.
    c.rules = {AuthLineEdit::upperCase(), AuthLineEdit::maxLength(8)};
    auto* code = new AuthField(c, &window);
    column->addWidget(hidden);
    column->addWidget(code);
    window.show();
    QApplication::setActiveWindow(&window);
    testing::drainEvents(5);

    hidden->edit()->setFocus();
    testing::drainEvents(5);
    // Mixes two sets of digits, Arabic-Indic for 1 to 3 and the Persian form for 4; both must come
    // out Western.
    type(hidden->edit(), QStringLiteral("١٢٣۴"));
    EXPECT_EQ(hidden->text(), QStringLiteral("1234"));
    // The look moves to its new state over time, so it is settled before the colours are read.
    settleScreen(hidden);
    EXPECT_EQ(hidden->boxBorder(), T::brand);
    EXPECT_EQ(hidden->boxFill(), T::white);
    EXPECT_EQ(hidden->haloOpacity(), 1.0);
    // The field still has the focus, yet the error wins: the border turns orange and the halo goes
    // out.
    hidden->setError(true);
    settleScreen(hidden);
    EXPECT_EQ(hidden->boxBorder(), T::orange);
    EXPECT_EQ(hidden->haloOpacity(), 0.0);

    code->edit()->setFocus();
    testing::drainEvents(5);
    // Eight keys fill the field exactly to its limit, with the letters raised and the digit turned
    // Western.
    type(code->edit(), QStringLiteral("ab٣defgh"));
    EXPECT_EQ(code->text(), QStringLiteral("AB3DEFGH"));
    // Made after the first typing, so it starts at zero for the refused key.
    QSignalSpy heard(code, &AuthField::textChanged);
    type(code->edit(), QStringLiteral("z"));
    EXPECT_EQ(code->text(), QStringLiteral("AB3DEFGH")) << "a ninth character is refused";
    EXPECT_EQ(heard.count(), 0) << "the refused key is no change of the text";
    code->edit()->backspace();
    testing::drainEvents(5);
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.last().at(0).toString(), QStringLiteral("AB3DEFG"));
    // Forgets the backspace, so the count below covers the two keys alone.
    heard.clear();
    // With everything selected the first key replaces the full text, so the length limit does not
    // refuse it.
    code->edit()->selectAll();
    type(code->edit(), QStringLiteral("x٤"));
    // Each key is heard once, with the text after the rules.
    ASSERT_EQ(heard.count(), 2);
    EXPECT_EQ(heard.at(0).at(0).toString(), QStringLiteral("X"));
    EXPECT_EQ(heard.at(1).at(0).toString(), QStringLiteral("X4"));
    settleScreen(hidden);
    // The focus has gone to the code field; the error border stays without it, while the fill
    // returns to the page colour.
    EXPECT_EQ(hidden->boxBorder(), T::orange);
    EXPECT_EQ(hidden->boxFill(), T::page);
}

// The button runs when it is allowed, not busy and has an action; each later row breaks exactly
// one of the three.
TEST(AuthButton, OnlyAnEnabledIdleButtonWithAnActionRuns) {
    int runs = 0;
    AuthButton button(QStringLiteral("دخول"), [&] { ++runs; });
    struct Row {
        bool allowed;
        bool busy;
        bool action;
        bool active;
    };
    for (const Row& row : std::vector<Row>{{true, false, true, true},
                                           {true, true, true, false},
                                           {false, false, true, false},
                                           {true, false, false, false}}) {
        button.setAllowed(row.allowed);
        button.setBusy(row.busy);
        // Passing nullptr takes the action away; the other rows get a fresh one that adds to the
        // same counter.
        button.setAction(row.action ? std::function<void()>([&] { ++runs; }) : nullptr);
        runs = 0;
        button.activate();
        EXPECT_EQ(button.isActiveButton(), row.active);
        EXPECT_EQ(runs, row.active ? 1 : 0);
        // The button itself is not shown in this test, so isVisible() would be false throughout;
        // isVisibleTo() asks about the spinner's own state. It follows busy alone, whatever else
        // holds.
        EXPECT_EQ(
            button.findChild<QWidget*>(QStringLiteral("authButtonSpinner"))->isVisibleTo(&button),
            row.busy);
    }
}

// The frame's main button is the kit's Button under its own style, by state
// in both directions: lit, the brand gradient (its top right the lighter)
// under a white label, a shade lighter under the pointer; inert, the grey bar
// and a muted label; busy, a white spinner alone in the middle of the lit
// bar; focused, the brand ring around the inset bar. Its shadow lies in the
// room below the bar while it is lit.
TEST(AuthButton, ByStateInBothDirections) {
    // The names below are indexed by these values, so the two lists must keep the same order.
    enum class State { rest, hovered, pressed, focused, inert, busy };
    const char* names[] = {"rest", "hovered", "pressed", "focused", "inert", "busy"};
    for (const Qt::LayoutDirection direction : kit_test::kDirections) {
        for (const State state : {State::rest, State::hovered, State::pressed, State::focused,
                                  State::inert, State::busy}) {
            SCOPED_TRACE(std::string(names[int(state)]) +
                         (direction == Qt::RightToLeft ? " rtl" : " ltr"));
            // A new window and button for each state, so hover, press or focus cannot leak into
            // the next one.
            kit_test::Shown shown(direction, {400, 140});
            auto* button = new AuthButton(
                QStringLiteral("إنشاء الحساب"), [] {}, shown.window.get());
            button->setGeometry(10, 10, 320, button->sizeHint().height());
            button->show();
            button->setAllowed(state != State::inert);
            button->setBusy(state == State::busy);
            // A press comes with the pointer already over the button, so the pressed state gets
            // the Enter event first.
            if (state == State::hovered || state == State::pressed)
                kit_test::pointer(*button, QEvent::Enter);
            if (state == State::pressed)
                kit_test::pointer(*button, QEvent::MouseButtonPress);
            if (state == State::focused) {
                // The ring is for focus that arrives by keyboard, hence the Tab reason.
                button->setFocus(Qt::TabFocusReason);
                testing::drainEvents(3);
            }
            // The colours are read from a picture, so the animation must have reached its end
            // first.
            settleScreen(button);
            button->settle();

            const bool lit = state != State::inert;
            // The same in every state: the room for the ring and the shadow is part of the size,
            // so a change of state does not move the layout.
            EXPECT_EQ(button->sizeHint().height(), 66);
            EXPECT_EQ(button->isActiveButton(), lit && state != State::busy);
            EXPECT_EQ(button->showsFocusRing(), state == State::focused);
            const QImage image = kit_test::render(*button);
            // The painted bar is smaller than the widget; the pixels around it are where the ring
            // and the shadow are looked for.
            const QRect bar = button->barRect().toRect();
            const int y = bar.center().y();
            // Taken near the ends of the bar at half height, away from its edge and from the label
            // in the middle. The sides are the same in both directions, so the gradient must not
            // mirror with the layout.
            const QColor right = image.pixelColor(bar.right() - 6, y);
            const QColor left = image.pixelColor(bar.left() + 6, y);
            // The inert bar is flat: both ends have the same grey, and the pixel below it is fully
            // transparent.
            if (!lit) {
                EXPECT_EQ(right.rgb(), T::line.rgb());
                EXPECT_EQ(left.rgb(), T::line.rgb());
                EXPECT_TRUE(kit_test::inkColumns(image, T::muted));
                EXPECT_EQ(image.pixelColor(bar.center().x(), bar.bottom() + 5).alpha(), 0)
                    << "no shadow";
            } else {
                // Pressed is expected to look like hovered here; the two share the lighter fill.
                const bool over = state == State::hovered || state == State::pressed;
                const QColor top = over ? T::brandFillHover : T::brandFill;
                // The tolerance allows for sampling inside the bar rather than at the very ends of
                // the gradient.
                EXPECT_TRUE(kit_test::near(right, top, 20)) << right.name().toStdString();
                EXPECT_TRUE(kit_test::near(left, T::brandDeep, 20)) << left.name().toStdString();
                EXPECT_GT(right.lightness(), left.lightness());
                EXPECT_GT(image.pixelColor(bar.center().x(), bar.bottom() + 5).alpha(), 0)
                    << "the shadow below the bar";
                // The first and last columns holding white ink. When busy the white comes from the
                // spinner, so the result is used for the label alone.
                const auto white = kit_test::inkColumns(image, T::white);
                auto* spinner = button->findChild<QWidget*>(QStringLiteral("authButtonSpinner"));
                ASSERT_TRUE(spinner);
                EXPECT_EQ(spinner->isVisibleTo(button), state == State::busy);
                if (state == State::busy) {
                    // The spinner alone, in the middle of the bar.
                    EXPECT_NEAR(spinner->geometry().center().x(), bar.center().x(), 1);
                    EXPECT_NEAR(spinner->geometry().center().y(), bar.center().y(), 1);
                } else {
                    // The label, in the middle of the bar.
                    ASSERT_TRUE(white);
                    // The middle of the ink, not of the label's box, so uneven space beside the
                    // text would be noticed.
                    EXPECT_NEAR((white->first + white->second) / 2.0, bar.center().x(), 2);
                }
            }
            if (state == State::focused) {
                // The ring stands around the bar, clear of its fill.
                EXPECT_TRUE(kit_test::near(image.pixelColor(1, y), T::brand));
                EXPECT_TRUE(kit_test::near(image.pixelColor(image.width() - 2, y), T::brand));
            }
        }
    }
}

// A row without a value shows a dash until one is set, and the phone number, held without a plus,
// is shown with one.
TEST(AuthParts, PreviewRowDashAndTheCanonicalPhone) {
    AuthPreviewRow row(QStringLiteral("الاسم"), std::nullopt);
    EXPECT_EQ(row.shownValue(), QStringLiteral("—"));
    row.setValue(QStringLiteral("أمل"));
    EXPECT_EQ(row.shownValue(), QStringLiteral("أمل"));
    AuthCanonicalPhone phone(QStringLiteral("9647701234567"));
    EXPECT_EQ(phone.shownPhone(), QStringLiteral("+9647701234567"));
    EXPECT_EQ(AuthNote::fillOf(Tone::danger), QColor(0xFD, 0xEC, 0xEC));
    EXPECT_EQ(AuthNote::inkOf(Tone::ok), QColor(0x0A, 0x9B, 0x22));
}

// The row of a field's picture that holds the most ink, once the field has
// settled its look.
int inkiestRow(AuthField& field) {
    // Settled first, so a border or halo in mid-change cannot count as ink.
    settleScreen(&field);
    return testing::inkiestRow(field, *field.edit());
}

// QLineEdit centres the ink of its text, and Arabic marks reach far above the
// first family's ascent; the field keeps its baseline whatever the text, so
// Arabic stands where the placeholder and the kashida stand.
TEST(AuthField, ArabicStandsOnTheBaselineOfTheFirstFamily) {
    kit_motion::InstantScope motion;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    AuthField::Options o;
    o.label = QStringLiteral("اسم الصيدلية");
    auto* field = new AuthField(o, &window);
    // Stays empty: it takes the focus away from the first field and gives the height to compare
    // with.
    auto* other = new AuthField(o, &window);
    column->addWidget(field);
    column->addWidget(other);
    window.resize(420, 200);
    window.show();
    testing::drainEvents(5);
    QLineEdit* edit = field->edit();
    // The kashida is drawn on the baseline.
    field->setText(QStringLiteral("ـــــــــــــــ صيدلية"));
    testing::drainEvents(5);
    const QFontMetrics fm = edit->fontMetrics();
    // A precondition of the test: if the text fitted the font's height, plain centring would
    // already put it right and the checks below would prove nothing.
    ASSERT_GT(fm.boundingRect(field->text()).height(), fm.height()) << "Arabic outgrows the font";
    // Where QLineEdit centres a line of the first family (Latin, the
    // placeholder's figures).
    const int baseline = (edit->height() - fm.height() + 1) / 2 + fm.ascent();
    // Both focus states are checked, since gaining or losing the focus must not shift the text.
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        if (focused) {
            edit->setFocus();
        } else {
            other->edit()->setFocus();
        }
        testing::drainEvents(5);
        const int row = inkiestRow(*field);
        // The kashida's stroke lies on the baseline or up to three rows above it. With an edit 30
        // high, a font height of 17 and an ascent of 13, the baseline is (30 - 17 + 1) / 2 + 13 =
        // 20, and rows 17 to 20 pass.
        EXPECT_LE(row, baseline);
        EXPECT_GE(row, baseline - 3);
    }
    // One field holds tall Arabic and the other nothing, so equal heights show that the text does
    // not stretch its field.
    EXPECT_EQ(edit->height(), other->edit()->height()) << "the field does not move";
}

// The content of a scroll area is given background filling by setWidget; the
// page's glow must show through it, whatever the window colour.
TEST(AuthPage, TheGlowShowsThroughTheScrollingContent) {
    kit_motion::InstantScope motion;
    AuthScaffold::Options options;
    options.title = QStringLiteral("تسجيل الدخول");
    options.brandTitle = QStringLiteral("نظام الصيدلية");
    AuthScaffold scaffold(options);
    AuthGateCard gate(QStringLiteral("إعداد ناقص على الخادم"), QStringLiteral("السبب في الإعداد."),
                      PosIcon::alert, Tone::warn);
    // Both kinds of page are checked in the same way, the sign-in frame and the gate.
    for (QWidget* page : std::vector<QWidget*>{&scaffold, &gate}) {
        SCOPED_TRACE(page->objectName().toStdString());
        QPalette red = page->palette();
        // A colour the page does not use, so a content widget that filled its own background would
        // show up as plain red.
        red.setColor(QPalette::Window, Qt::red);
        page->setPalette(red);
        page->resize(1000, 700);
        page->show();
        testing::drainEvents(5);
        settleScreen(page);
        const QImage image = page->grab().toImage();
        // Above the card, at the top centre: the glow over #F6F8FA.
        const QColor top = image.pixelColor(image.width() / 2, 4);
        EXPECT_NE(top, QColor(Qt::red));
        // The glow is a tint, so it lowers red below the page's own value, while green must stay
        // high because the tint is light.
        EXPECT_LT(top.red(), T::page.red()) << "the light-teal glow";
        EXPECT_GT(top.green(), 0xF0);
        // Down a corner the glow has faded to the page colour.
        EXPECT_EQ(image.pixelColor(2, image.height() - 3), T::page);
        page->hide();
    }
}

// Covers the tile colours for three tones, then a page with a link at three sizes, then a card
// alone with a primary button.
TEST(GateCard, TheToneTheCompactTileAndTheWidths) {
    kit_motion::InstantScope motion;
    struct Row {
        Tone tone;
        QColor fill;
        QColor ink;
    };
    for (const Row& row :
         std::vector<Row>{{Tone::accent, QColor(0xEA, 0xF6, 0xF4), QColor(0x00, 0x87, 0xB7)},
                          {Tone::warn, QColor(0xFF, 0xF0, 0xE2), QColor(0xD9, 0x69, 0x1B)},
                          {Tone::danger, QColor(0xFD, 0xEC, 0xEC), QColor(0xC0, 0x39, 0x2B)}}) {
        EXPECT_EQ(GateCard::tileFill(row.tone), row.fill);
        EXPECT_EQ(GateCard::tileInk(row.tone), row.ink);
    }

    // Passed to the page as its action part below; the pointer is kept to measure where the card
    // places it.
    auto* link = new QLabel(QStringLiteral("تسجيل الدخول بحساب آخر"));
    link->setObjectName(QStringLiteral("gateLink"));
    AuthGateCard page(
        QStringLiteral("هذا الجهاز غير مهيّأ بعد"),
        QStringLiteral("قبل البيع من هذا الجهاز يجب ربطه بالصيدلية ومنحه رمزاً خاصاً به، وهذا "
                       "يتم بحساب صاحب الصيدلية أو المدير."),
        PosIcon::alert, Tone::warn, link);
    struct Size {
        QSize size;
        int tile;
    };
    // The tile shrinks to 54 on the 700-high page and is 64 on the other two. The narrow 390 by
    // 844 page keeps the large tile, so it is not the width that shrinks it.
    for (const Size& row :
         std::vector<Size>{{{1366, 768}, 64}, {{1000, 700}, 54}, {{390, 844}, 64}}) {
        SCOPED_TRACE(row.size.width());
        page.resize(row.size);
        page.show();
        testing::drainEvents(5);
        GateCard* card = page.card();
        EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("gateCardTile"))->width(), row.tile);
        // The card as painted, in the card widget's coordinates; the widget may be larger than
        // this, so positions are taken from the painted part.
        const QRectF drawn = card->cardRect();
        EXPECT_LE(drawn.width(), GateCard::kWidth);
        EXPECT_LE(card->findChild<TextBlock*>(QStringLiteral("gateCardText"))->width(),
                  GateCard::kTextWidth);
        // Centred on the page, the action part under everything, inside the card.
        const QRect onPage(card->mapTo(&page, drawn.toRect().topLeft()), drawn.toRect().size());
        // Integer centres can be off by one when a width is even, hence the tolerance.
        EXPECT_LE(std::abs(onPage.center().x() - page.width() / 2), 1);
        // The margin matters on the 390-wide page, where the card has to become narrower than its
        // usual width.
        EXPECT_GE(onPage.left(), 14);
        const QRect action(link->mapTo(card, QPoint()), link->size());
        EXPECT_TRUE(drawn.contains(action));
        // Inside the card is not enough, as the link could still overlap the text, so it must
        // begin below the text's last row.
        EXPECT_GT(action.top(),
                  card->findChild<TextBlock*>(QStringLiteral("gateCardText"))->geometry().bottom());
    }

    // A primary button stands at most 240 wide under the text.
    int runs = 0;
    GateCard::Options options;
    options.title = QStringLiteral("البيع متوقف");
    options.text = QStringLiteral("افتح وردية أولاً.");
    // Handed over as a raw pointer; finding it again below as a child of the card shows that the
    // card has taken it in.
    options.primary = new AuthButton(QStringLiteral("فتح وردية"), [&] { ++runs; });
    GateCard card(std::move(options));
    card.show();
    testing::drainEvents(5);
    auto* button = card.findChild<AuthButton*>();
    ASSERT_TRUE(button);
    // An upper limit and not a fixed width, so a shorter button passes too.
    EXPECT_LE(button->width(), GateCard::kButtonWidth);
    // Runs the action through the button found in the card, which shows that its callback survived
    // the move of the options.
    button->activate();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace velora
