// The field family by state: every field style at rest, with the pointer
// over it, clicked, focused, disabled, in error and marked, in both reading
// directions, as a real field box with an editor on the screen: the fill,
// border and ring it says and paints; and where the fields' own parts (icon,
// input, suffix, trailing button) stand in either direction.

#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "kit/auth/auth_field.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/controls/field_box.h"
#include "kit/modal/modal_text_field.h"
#include "kit/nav/page_search_field.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/colour_roles.h"
#include "kit_test_support.h"
#include "state_test_support.h"

namespace velora {
namespace {

using kit_test::State;

struct BoxLook {
    QColor fill;
    QColor border;
    bool ring;
};

struct FieldCase {
    const char* name;
    const FieldStyle* style;
    BoxLook rest;
    BoxLook focused;
    // Focused and in error (none: the field is never in error).
    std::optional<BoxLook> error;
};

// Where the ring shows: outside the box for the halos, inside the border for
// the line.
QPoint ringPixel(const FieldStyle& style, const QImage& image) {
    const int in = int(style.inset);
    return style.ringForm == FieldStyle::Ring::inside ? QPoint(image.width() / 2, in + 2)
                                                      : QPoint(image.width() / 2, in - 2);
}

TEST(FieldStates, EveryStyleByStateInBothDirections) {
    const QColor editorRed(0xD9, 0x3A, 0x2B);
    const FieldCase cases[] = {
        // The dialogs' inputs: pink in error, and no ring then.
        {"dialog field",
         &st::textField,
         {T::page, T::line, false},
         {T::white, T::brand, true},
         BoxLook{QColor(0xFE, 0xF6, 0xF6), QColor(0xF0, 0xB4, 0xB4), false}},
        // The sign-in frame's: an error keeps the focus's fill.
        {"sign-in field",
         &st::textFieldLarge,
         {T::page, T::line, false},
         {T::white, T::brand, true},
         BoxLook{T::white, T::orange, false}},
        {"editor field",
         &st::textFieldHalo,
         {T::page, T::line, false},
         {T::white, T::brand, true},
         BoxLook{T::white, editorRed, false}},
        {"sale price",
         &st::priceFieldHalo,
         {T::page, T::line, false},
         {T::white, T::brand, true},
         BoxLook{T::white, editorRed, false}},
        {"search field",
         &st::searchField,
         {T::page, T::line, false},
         {T::white, T::brand, true},
         std::nullopt},
        // A locked value looks the same with the focus.
        {"locked value",
         &st::lockedField,
         {T::soft, T::line, false},
         {T::soft, T::line, false},
         std::nullopt},
    };
    for (const FieldCase& c : cases) {
        const FieldStyle& style = *c.style;
        for (const Qt::LayoutDirection direction : kit_test::kDirections) {
            for (const State state : kit_test::kStates) {
                SCOPED_TRACE(kit_test::trace(c.name, direction, state));
                kit_test::Shown shown(direction);
                auto* box = new FieldBox(style, QStringLiteral("box"), shown.window.get());
                const int inset = int(style.inset);
                box->setGeometry(20, 20, 240, 48 + 2 * inset);
                auto* editor = new QLineEdit(box);
                editor->setFrame(false);
                editor->setGeometry(60, inset + 14, 120, 20);
                box->watch(editor);
                box->show();
                if (state == State::inert) {
                    editor->setEnabled(false);
                }
                if (state == State::hovered || state == State::inert) {
                    kit_test::pointer(*box, QEvent::Enter);
                    kit_test::pointer(*editor, QEvent::Enter);
                }
                if (state == State::pressed || state == State::inert) {
                    // A click in the input gives it the focus (a disabled one
                    // takes none).
                    QTest::mouseClick(editor, Qt::LeftButton);
                }
                if (state == State::focused || state == State::inert) {
                    editor->setFocus(Qt::TabFocusReason);
                }
                testing::drainEvents(2);
                box->settle();

                auto expectLook = [&](const char* what, const BoxLook& look) {
                    SCOPED_TRACE(what);
                    EXPECT_EQ(box->fill().rgba(), look.fill.rgba());
                    EXPECT_EQ(box->border().rgba(), look.border.rgba());
                    EXPECT_EQ(box->ring() > 0 && style.ring > 0, look.ring);
                    const QImage image = kit_test::render(*box);
                    const int h = image.height();
                    const int w = image.width();
                    // The fill near both sides halfway down, the border at
                    // the top and bottom of the box, the same on either side.
                    for (const int x : {inset + 8, w - 1 - inset - 8}) {
                        EXPECT_EQ(image.pixelColor(x, h / 2).rgb(), look.fill.rgb()) << "x " << x;
                    }
                    for (const int y : {inset, h - 1 - inset}) {
                        EXPECT_TRUE(kit_test::near(image.pixelColor(40, y), look.border, 12))
                            << "y " << y << " " << image.pixelColor(40, y).name().toStdString();
                    }
                    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
                    // The ring, where its form puts it, and nowhere without
                    // it.
                    if (style.ring > 0 &&
                        (style.ringForm == FieldStyle::Ring::inside || inset > 2)) {
                        const QPoint at = ringPixel(style, image);
                        const QColor pixel = image.pixelColor(at);
                        if (style.ringForm == FieldStyle::Ring::inside) {
                            EXPECT_EQ(pixel.rgb() != look.fill.rgb(), look.ring);
                        } else {
                            EXPECT_EQ(pixel.alpha() > 0, look.ring) << int(pixel.alpha());
                        }
                    }
                };

                const bool focused = state == State::pressed || state == State::focused;
                EXPECT_EQ(box->isFocused(), focused);
                expectLook("as driven", focused ? c.focused : c.rest);
                if (state == State::focused && c.error) {
                    // An error outranks the focus, and takes the ring away.
                    box->setError(true);
                    box->settle();
                    expectLook("in error", *c.error);
                    box->setError(false);
                    box->settle();
                    expectLook("out of error", c.focused);
                }
                if (state == State::rest) {
                    // A value still missing takes the warning's tint and
                    // frame, one that changed only the frame; an error
                    // outranks both.
                    box->setWarning(true);
                    box->settle();
                    expectLook("missing", {Roles::warn.soft, Roles::warn.base, false});
                    box->setWarning(false);
                    box->setChanged(true);
                    box->settle();
                    expectLook("changed", {c.rest.fill, Roles::warn.base, false});
                    if (c.error) {
                        box->setError(true);
                        box->settle();
                        EXPECT_EQ(box->border().rgba(), c.error->border.rgba());
                    }
                }
            }
        }
    }
}

// The fields' own parts: the icon at the start, the input after it and a
// trailing part at the end, whichever direction the field takes, also when
// it takes it from the page after it was made.
TEST(FieldStates, PartsStandByTheFieldsDirection) {
    for (const Qt::LayoutDirection direction : kit_test::kDirections) {
        SCOPED_TRACE(kit_test::nameOf(direction));
        kit_test::Shown shown(direction, {400, 200});
        // Made before it joins the page, as pages build their bars.
        auto* search = new PageSearchField(nullptr, 260,
                                           new PageIconButton(
                                               PosIcon::close, [] {}, QStringLiteral("مسح")));
        search->setParent(shown.window.get());
        search->setGeometry(10, 10, search->sizeHint().width(), search->sizeHint().height());
        search->show();
        ModalTextField::Options options;
        options.hint = QStringLiteral("الكمية");
        options.icon = PosIcon::search;
        options.suffix = QStringLiteral("د.ع");
        auto* field = new ModalTextField(options);
        field->setParent(shown.window.get());
        field->setGeometry(10, 80, 300, field->sizeHint().height());
        field->show();
        AuthField::Options signIn;
        signIn.label = QStringLiteral("اسم المستخدم");
        signIn.icon = PosIcon::user;
        auto* account = new AuthField(signIn);
        account->setParent(shown.window.get());
        account->setGeometry(10, 120, 300, account->sizeHint().height());
        account->show();
        testing::drainEvents(3);

        const bool rtl = direction == Qt::RightToLeft;
        // The search icon at the start, padded in past the ring's room.
        const QImage image = kit_test::render(*search);
        const auto icon = kit_test::inkColumns(image, T::muted);
        ASSERT_TRUE(icon);
        EXPECT_NEAR(kit_test::startGap(*icon, image.width(), direction),
                    st::searchField.inset + st::searchField.padH, 3);
        // The clear button at the end, the input between them, its empty
        // line's caret at the start.
        const QRect edit = search->edit()->geometry();
        const QRect clear = search->trailing()->geometry();
        EXPECT_EQ(rtl, clear.center().x() < edit.center().x());
        EXPECT_EQ(search->edit()->layoutDirection(), direction);
        EXPECT_TRUE(search->edit()->alignment() & (rtl ? Qt::AlignRight : Qt::AlignLeft));

        // The dialog field: the icon at the start, the suffix at the end,
        // the input and its hint between, aligned to the start.
        QWidget* fieldIcon = field->findChild<QWidget*>("modalTextFieldIcon");
        ASSERT_TRUE(fieldIcon);
        const int iconX = fieldIcon->mapTo(field, QPoint(fieldIcon->width() / 2, 0)).x();
        const int editX = field->edit()->mapTo(field, field->edit()->rect().center()).x();
        EXPECT_EQ(rtl, iconX > editX);
        QWidget* suffix = field->findChild<QWidget*>("modalTextFieldSuffix");
        ASSERT_TRUE(suffix);
        EXPECT_EQ(rtl, suffix->mapTo(field, suffix->rect().center()).x() < editX);
        EXPECT_TRUE(field->edit()->alignment() & (rtl ? Qt::AlignRight : Qt::AlignLeft));

        // The sign-in field: the icon at the start, the input after it.
        QWidget* accountIcon = account->findChild<QWidget*>("authFieldIcon");
        ASSERT_TRUE(accountIcon);
        EXPECT_EQ(rtl, accountIcon->mapTo(account, accountIcon->rect().center()).x() >
                           account->edit()->mapTo(account, account->edit()->rect().center()).x());
        EXPECT_TRUE(account->edit()->alignment() & (rtl ? Qt::AlignRight : Qt::AlignLeft));
    }
}

}  // namespace
}  // namespace velora
