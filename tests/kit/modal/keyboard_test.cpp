// A dialog used with the keyboard alone: Tab through every part in visual
// order, Space and Enter on buttons, Enter for the default button, Esc to
// close, and clicks that never move the focus onto a button.

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "modal_test_support.h"

namespace velora {
namespace {

using modal_test::drain;

QWidget* focused() {
    return QApplication::focusWidget();
}

// Types `text` into the focused part as a keyboard would (QTest's own helper
// knows ASCII only).
void type(const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(focused(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(focused(), &release);
    }
}

void key(int k) {
    QTest::keyClick(focused(), static_cast<Qt::Key>(k));
}

struct Confirmation {
    QPointer<OverlayRoute> route;
    std::optional<std::optional<bool>> result;
    PosModalButton* ok() const { return route->findChild<PosModalButton*>("posConfirmOk"); }
    PosModalButton* cancel() const { return route->findChild<PosModalButton*>("posConfirmCancel"); }
};

void openConfirmation(QWidget* window, Confirmation& c, Tone tone) {
    PosConfirmOptions options;
    options.tone = tone;
    c.route = showPosConfirm(window, QStringLiteral("سيُغلق اليوم."), QStringLiteral("إغلاق اليوم"),
                             QStringLiteral("إغلاق اليوم؟"), options,
                             [&c](std::optional<bool> v) { c.result = v; });
    modal_test::settle(c.route);
}

TEST(Keyboard, AConfirmationIsAnsweredWithEnterSpaceAndEsc) {
    auto window = modal_test::window(1280, 800);
    struct Case {
        Tone tone;
        std::vector<int> keys;
        std::optional<bool> answer;
    };
    const Case cases[] = {
        // Enter presses the default: confirming where it is safe.
        {Tone::accent, {Qt::Key_Return}, true},
        {Tone::warn, {Qt::Key_Enter}, true},
        // A danger confirmation defaults to the safe button.
        {Tone::danger, {Qt::Key_Return}, std::nullopt},
        // Reaching the confirm button by Tab and pressing Space confirms.
        {Tone::danger, {Qt::Key_Tab, Qt::Key_Space}, true},
        {Tone::accent, {Qt::Key_Escape}, std::nullopt},
        {Tone::danger, {Qt::Key_Escape}, std::nullopt},
    };
    for (const Case& c : cases) {
        Confirmation dialog;
        openConfirmation(window.get(), dialog, c.tone);
        ASSERT_TRUE(dialog.route);
        // Without a field the focus waits on the default button, ringed.
        auto* expected = c.tone == Tone::danger ? dialog.cancel() : dialog.ok();
        EXPECT_EQ(focused(), expected);
        EXPECT_TRUE(expected->showsFocusRing());
        for (int k : c.keys) {
            key(k);
        }
        drain();
        ASSERT_TRUE(dialog.result.has_value());
        EXPECT_EQ(*dialog.result, c.answer);
    }
}

// Every kind of focusable part of a dialog body.
struct Everything {
    QPointer<OverlayRoute> route;
    QPointer<PosModal> modal;
    ModalTextField* name = nullptr;
    ModalTextField* phone = nullptr;
    ModalSegmented<int>* unit = nullptr;
    ModalChips<int>* tags = nullptr;
    ModalTextArea* notes = nullptr;
    PosModalButton* save = nullptr;
    PosModalButton* cancel = nullptr;
    int unitChosen = 0;
    int eyeTaps = 0;
    std::optional<std::optional<QString>> result;
};

void openEverything(QWidget* window, Everything& e) {
    e.route = showPosModal<QString>(
        window,
        [&e](OverlayRoute& route) -> QWidget* {
            ModalTextFieldOptions name;
            name.hint = QStringLiteral("الاسم");
            e.name = new ModalTextField(name);
            ModalTextFieldOptions phone;
            phone.ltr = true;
            phone.icon = PosIcon::eye;
            phone.onIconTap = [&e] { ++e.eyeTaps; };
            e.phone = new ModalTextField(phone);
            e.unit = new ModalSegmented<int>(1,
                                             {{1, QStringLiteral("علبة"), PosIcon::box},
                                              {2, QStringLiteral("شريط"), std::nullopt},
                                              {3, QStringLiteral("حبة"), std::nullopt}},
                                             [&e](int v) { e.unitChosen = v; });
            e.tags = new ModalChips<int>({{1, QStringLiteral("مسكن")}, {2, QStringLiteral("مضاد")}},
                                         {}, [](int) {});
            e.notes = new ModalTextArea(QStringLiteral("ملاحظات"), 2);
            QPointer<OverlayRoute> r(&route);
            e.save = new PosModalButton(QStringLiteral("حفظ"), [&e, r] {
                if (r) {
                    r->closeWith(e.name->text() + QLatin1Char('|') + e.phone->text());
                }
            });
            e.cancel = new PosModalButton(
                QStringLiteral("إلغاء"),
                [r] {
                    if (r) {
                        r->dismiss();
                    }
                },
                Tone::plain);
            auto* grid =
                new ModalGrid({{false, new ModalField(e.name, QStringLiteral("الاسم"))},
                               {false, new ModalField(e.phone, QStringLiteral("الهاتف"))}});
            e.modal = new PosModal(QStringLiteral("مورد جديد"), PosIcon::user,
                                   {grid, new ModalField(e.unit, QStringLiteral("الوحدة")), e.tags,
                                    new ModalField(e.notes, QStringLiteral("ملاحظات"))},
                                   new PosModalFooter({e.save, e.cancel}));
            return e.modal;
        },
        [&e](std::optional<QString> v) { e.result = v; });
    modal_test::settle(e.route);
}

TEST(Keyboard, TabVisitsEveryPartInRightToLeftVisualOrderAndStaysInside) {
    auto window = modal_test::window(1280, 900);
    Everything e;
    openEverything(window.get(), e);
    const auto segments = e.unit->findChildren<HoverButton*>(QStringLiteral("modalSegment"));
    const auto chips = e.tags->findChildren<HoverButton*>(QStringLiteral("modalChip"));
    const auto eye = e.phone->findChild<HoverButton*>(QStringLiteral("modalTextFieldIcon"));
    ASSERT_EQ(segments.size(), 3);
    ASSERT_EQ(chips.size(), 2);
    ASSERT_NE(eye, nullptr);
    // The name field stands at the right of the phone field, whose eye button
    // stands at its right; segments and chips from the right.
    const QList<QWidget*> order{e.modal->closeButton(),
                                e.name->edit(),
                                eye,
                                e.phone->edit(),
                                segments[0],
                                segments[1],
                                segments[2],
                                chips[0],
                                chips[1],
                                e.notes->findChild<QPlainTextEdit*>(),
                                e.save,
                                e.cancel};
    EXPECT_EQ(e.route->focusOrder(), order);
    EXPECT_EQ(focused(), e.name->edit()) << "the first field has the focus";
    for (int i = 2; i < order.size() + 2; ++i) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), order[i % order.size()]) << "tab " << i;
    }
    // And back the other way from the name field.
    const qsizetype n = order.size();
    for (qsizetype k = 1; k <= n; ++k) {
        key(Qt::Key_Backtab);
        EXPECT_EQ(focused(), order[((1 - k) % n + n) % n]) << "backtab " << k;
    }
}

TEST(Keyboard, AFormIsFilledAndSubmittedWithTheKeyboardAlone) {
    auto window = modal_test::window(1280, 900);
    Everything e;
    openEverything(window.get(), e);
    type(QStringLiteral("صيدلية النور"));
    key(Qt::Key_Tab);  // the eye button
    key(Qt::Key_Tab);
    type(QStringLiteral("٠٧٧٠١٢٣"));
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Space);  // the second segment
    EXPECT_EQ(e.unitChosen, 2);
    // Enter in a plain field presses the default (brand) button.
    e.phone->edit()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    drain();
    ASSERT_TRUE(e.result.has_value());
    EXPECT_EQ(*e.result, std::optional<QString>(QStringLiteral("صيدلية النور|0770123")));
}

TEST(Keyboard, AClickOnAButtonLeavesTheFocusWhereItIs) {
    auto window = modal_test::window(1280, 900);
    Everything e;
    openEverything(window.get(), e);
    auto* eye = e.phone->findChild<HoverButton*>(QStringLiteral("modalTextFieldIcon"));
    e.name->edit()->setFocus();
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(e.eyeTaps, 1);
    EXPECT_EQ(focused(), e.name->edit());
    EXPECT_FALSE(eye->showsFocusRing());
    // Enter on the focused eye button runs it, not the default button.
    eye->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(eye->showsFocusRing());
    key(Qt::Key_Return);
    drain();
    EXPECT_EQ(e.eyeTaps, 2);
    EXPECT_FALSE(e.result.has_value());
}

// The ink rows of a part drawn alone on a transparent layer: first and last.
std::pair<int, int> inkRows(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

// Hamza and madda typed into a text field, key by key and through an input
// method's composition, stay in the text as typed and are drawn whole: the
// hamza above alef reaches higher than the bare letter, the one below lower,
// and neither touches the edit's edge.
TEST(Keyboard, HamzaAndMaddaStayWhileTyping) {
    auto window = modal_test::window(800, 400);
    auto* field = new ModalTextField(ModalTextFieldOptions{}, window->centralWidget());
    auto* area = new ModalTextArea(QString(), 2, window->centralWidget());
    field->setGeometry(20, 20, 400, field->sizeHint().height());
    area->setGeometry(20, 120, 400, area->sizeHint().height());
    field->show();
    area->show();
    const QString letters = QStringLiteral("أإآؤئ");
    struct Input {
        const char* name;
        QWidget* edit;
        std::function<QString()> text;
        std::function<void()> clear;
    };
    const Input inputs[] = {
        {"field", field->edit(), [field] { return field->text(); },
         [field] { field->setText(QString()); }},
        {"area", area->edit(), [area] { return area->text(); }, [area] { area->setText({}); }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        input.edit->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(focused(), input.edit);
        type(letters);
        EXPECT_EQ(input.text(), letters);
        // A composing keyboard shows a bare alef first, then commits the
        // letter with its hamza.
        QInputMethodEvent preedit(QStringLiteral("ا"), {});
        QCoreApplication::sendEvent(input.edit, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("أ"));
        QCoreApplication::sendEvent(input.edit, &commit);
        EXPECT_EQ(input.text(), letters + QStringLiteral("أ"));
        input.edit->clearFocus();  // no caret in the layers
        QCoreApplication::processEvents();
        QWidget* painted = qobject_cast<QPlainTextEdit*>(input.edit)
                               ? static_cast<QPlainTextEdit*>(input.edit)->viewport()
                               : input.edit;
        auto rowsOf = [&](const QString& text) {
            input.clear();
            input.edit->setFocus();
            type(text);
            input.edit->clearFocus();
            QCoreApplication::processEvents();
            return inkRows(painted);
        };
        const auto bare = rowsOf(QStringLiteral("ا"));
        const auto above = rowsOf(QStringLiteral("أ"));
        const auto below = rowsOf(QStringLiteral("إ"));
        const auto madda = rowsOf(QStringLiteral("آ"));
        ASSERT_GE(bare.first, 0);
        EXPECT_LT(above.first, bare.first);
        EXPECT_LT(madda.first, bare.first);
        EXPECT_GT(below.second, bare.second);
        for (const auto& rows : {bare, above, below, madda}) {
            EXPECT_GT(rows.first, 0);
            EXPECT_LT(rows.second, painted->height() - 1);
        }
    }
}

}  // namespace
}  // namespace velora
