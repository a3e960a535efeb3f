/*
 * Opens real modal dialogs in a test window and drives them with mouse and keyboard input,
 * checking how they close, what answer they give, how they are laid out and how a sheet is
 * dragged. Most tests share a Form: its builder creates the widgets and stores pointers to them,
 * and the result callback writes the answer back into it. Answers arrive through the event loop,
 * so a test calls drain() between an action and the check of its result. The sheet tests instead
 * use the real animation clock and step the return animation themselves.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "core/utils/async.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/sheet_drag.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "modal_test_support.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

using modal_test::drain;

// The dialogs come and go on the next turn of the event loop.
class Dialog : public testing::InstantMotionTest {};
class Confirm : public testing::InstantMotionTest {};
class ModalButton : public testing::InstantMotionTest {};

// A press and release at a point of the window, delivered to the part that
// lies there, as the platform does.
void clickAt(QWidget* window, QPoint at) {
    QWidget* target = window->childAt(at);
    // A failed assertion leaves just this helper; the calling test carries on with its next line.
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

// A form dialog: one text field, a save button that closes with the text,
// and a guard that refuses while `locked`.
struct Form {
    // The guarded pointers turn null when their widgets are deleted, so a test can check them even
    // after the dialog has gone.
    QPointer<OverlayRoute> route;
    QPointer<PosModal> modal;
    QPointer<ModalTextField> name;
    QPointer<ModalTextField> phone;
    QPointer<PosModalButton> save;
    bool locked = false;
    int refusals = 0;
    // Has three states: unset while no answer has come, set but empty inside after a dismissal,
    // and set with text after a save.
    std::optional<std::optional<QString>> result;  // outer: arrived at all
    QString submitted;
};

// The returned builder and the lambdas inside it hold `f` by reference, so the Form has to be
// alive whenever the guard, the submit handler or the save action runs.
ModalBuilder formBuilder(Form& f) {
    return [&f](OverlayRoute& route) -> QWidget* {
        // Returning true lets the dialog close. Only refused requests are counted, so `refusals`
        // shows how often the guard was asked while locked.
        route.addCloseGuard(nullptr, [&f] {
            if (f.locked) {
                ++f.refusals;
            }
            return !f.locked;
        });
        ModalTextFieldOptions name;
        name.hint = QStringLiteral("الاسم");
        name.onSubmitted = [&f](const QString& text) { f.submitted = text; };
        f.name = new ModalTextField(name);
        ModalTextFieldOptions phone;
        phone.ltr = true;
        f.phone = new ModalTextField(phone);
        // The save action keeps its own guarded copy of the route, so a click after the route has
        // gone does nothing.
        QPointer<OverlayRoute> r(&route);
        f.save = new PosModalButton(QStringLiteral("حفظ"), [&f, r] {
            if (r) {
                r->closeWith(f.name->text());
            }
        });
        auto* grid = new ModalGrid({{false, new ModalField(f.name, QStringLiteral("الاسم"))},
                                    {false, new ModalField(f.phone, QStringLiteral("الهاتف"))}});
        f.modal = new PosModal(QStringLiteral("مورد جديد"), PosIcon::user, {grid},
                               new PosModalFooter({f.save}));
        return f.modal;
    };
}

OverlayRoute* openForm(QWidget* window, Form& f) {
    f.route = showPosModal<QString>(window, formBuilder(f),
                                    [&f](std::optional<QString> v) { f.result = v; });
    // Lets the dialog finish appearing, so callers can read focus and geometry straight away.
    testing::settleScreen(window);
    return f.route;
}

TEST_F(Dialog, SaveHandsBackTheTypedValueByCallback) {
    auto window = modal_test::window(1280, 800);
    Form f;
    openForm(window.get(), f);
    ASSERT_TRUE(f.route);
    EXPECT_EQ(OverlayHost::find(window.get())->top(), f.route);
    // Focus lands in the first field.
    EXPECT_EQ(QApplication::focusWidget(), f.name->edit());
    QTest::keyClicks(f.name->edit(), "Ali");
    QTest::mouseClick(f.save, Qt::LeftButton);
    EXPECT_FALSE(f.result.has_value()) << "delivered from the event loop, not from the click";
    drain();
    ASSERT_TRUE(f.result.has_value());
    EXPECT_EQ(*f.result, std::optional<QString>(QStringLiteral("Ali")));
    EXPECT_TRUE(OverlayHost::find(window.get())->routes().isEmpty());
}

TEST_F(Dialog, EnterRunsOnSubmittedWithTheText) {
    auto window = modal_test::window(1280, 800);
    Form f;
    openForm(window.get(), f);
    QTest::keyClicks(f.name->edit(), "123");
    QTest::keyClick(f.name->edit(), Qt::Key_Return);
    EXPECT_EQ(f.submitted, QStringLiteral("123"));
    EXPECT_TRUE(f.route && !f.route->isClosing()) << "Enter alone does not close the dialog";
}

TEST_F(Dialog, TabFollowsTheVisualOrderRightToLeftAndStaysInside) {
    auto window = modal_test::window(1280, 800);
    // A focusable field under the dialog: if Tab could leave the dialog, focus would have
    // somewhere to go.
    auto* below = new QLineEdit(window->centralWidget());
    below->setObjectName(QStringLiteral("belowEdit"));
    below->show();
    Form f;
    openForm(window.get(), f);
    // The two fields share a row: the first stands at the right.
    const QPoint nameAt = f.name->mapTo(window.get(), QPoint(0, 0));
    const QPoint phoneAt = f.phone->mapTo(window.get(), QPoint(0, 0));
    EXPECT_GT(nameAt.x(), phoneAt.x());
    // Top to bottom: the header's close button, the fields' row from the
    // right, the footer; then round again, never into the screen below.
    const QList<QWidget*> order{f.name->edit(), f.phone->edit(), f.save, f.modal->closeButton()};
    EXPECT_EQ(QApplication::focusWidget(), order[0]);
    // Runs one step past the list to test the wrap: tabs 1 to 3 reach the phone field, save and
    // close button, and tab 4 gives 4 % 4 = 0, the name field again.
    for (int i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "tab " << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.modal->closeButton());
}

enum class Way { esc, barrier, closeButton };

// Runs the same checks for three ways of dismissing. request() performs the one chosen by the
// parameter and does not wait for the answer, so drain() must follow it.
class DismissTest : public testing::InstantMotionTest, public ::testing::WithParamInterface<Way> {
protected:
    void request(QMainWindow* window, Form& f) {
        switch (GetParam()) {
            case Way::esc:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Way::barrier:
                // The card is centred and at most 640 wide in a window of 1280, so a point this
                // near the corner falls on the barrier.
                clickAt(window, QPoint(8, 8));
                break;
            case Way::closeButton:
                QTest::mouseClick(f.modal->closeButton(), Qt::LeftButton);
                break;
        }
    }
};

TEST_P(DismissTest, ClosesWithNoValue) {
    auto window = modal_test::window(1280, 800);
    Form f;
    openForm(window.get(), f);
    QTest::keyClicks(f.name->edit(), "draft");
    request(window.get(), f);
    drain();
    ASSERT_TRUE(f.result.has_value());
    // The typed text is dropped: the answer has arrived, but it is none rather than "draft".
    EXPECT_FALSE(f.result->has_value());
}

TEST_P(DismissTest, ARefusalKeepsTheDialogAndItsText) {
    auto window = modal_test::window(1280, 800);
    Form f;
    openForm(window.get(), f);
    QTest::keyClicks(f.name->edit(), "draft");
    f.locked = true;
    request(window.get(), f);
    drain();
    // One request asks the guard exactly once; a second query would make this 2.
    EXPECT_EQ(f.refusals, 1);
    EXPECT_FALSE(f.result.has_value());
    ASSERT_TRUE(f.route);
    EXPECT_FALSE(f.route->isClosing());
    EXPECT_EQ(f.name->text(), QStringLiteral("draft"));
    // Once the guard agrees the same request closes it.
    f.locked = false;
    request(window.get(), f);
    drain();
    ASSERT_TRUE(f.result.has_value());
    EXPECT_FALSE(f.result->has_value());
}

INSTANTIATE_TEST_SUITE_P(Ways, DismissTest,
                         ::testing::Values(Way::esc, Way::barrier, Way::closeButton));

TEST_F(Dialog, APressOnTheCardIsNotABarrierTap) {
    auto window = modal_test::window(1280, 800);
    Form f;
    openForm(window.get(), f);
    // The card's rectangle in window coordinates, which clickAt() expects.
    const QRect card(f.modal->card()->mapTo(window.get(), QPoint(0, 0)), f.modal->card()->size());
    // Half the height less 4 puts the point just inside the bottom edge: for a card 400 high, 196
    // below the centre. The next click does the same at the left edge. Both are close to the
    // barrier without touching it.
    clickAt(window.get(), card.center() + QPoint(0, card.height() / 2 - 4));
    clickAt(window.get(), QPoint(card.left() + 4, card.center().y()));
    drain();
    EXPECT_FALSE(f.result.has_value());
}

TEST_F(Dialog, FormFollowsTheWindowWidth) {
    struct Case {
        int width;
        bool sheet;
    };
    // 640 is the last width that gives a sheet and 641 the first that gives a centred card. A new
    // window is built for each width.
    for (const Case c : {Case{640, true}, Case{641, false}, Case{1400, false}}) {
        auto window = modal_test::window(c.width, 800);
        Form f;
        openForm(window.get(), f);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(f.modal->isSheet(), c.sheet);
        const QRect card = f.modal->card()->geometry();
        if (c.sheet) {
            EXPECT_EQ(card.width(), c.width);
            // QRect::bottom() is top + height - 1, so this means the sheet sits flush on the lower
            // edge.
            EXPECT_EQ(card.bottom(), f.modal->height() - 1);
            EXPECT_TRUE(
                f.modal->findChild<QWidget*>(QStringLiteral("posModalHandle"))->isVisible());
        } else {
            EXPECT_LE(card.width(), 640);
            // The card keeps 48 pixels free in total until it reaches its limit: a window of 641
            // gives 593, and one of 1400 gives 640 rather than 1352.
            EXPECT_EQ(card.width(), std::min(640, c.width - 48));
            // Integer centres can differ by a pixel when a width is odd.
            EXPECT_NEAR(card.center().x(), c.width / 2, 1);
            EXPECT_FALSE(
                f.modal->findChild<QWidget*>(QStringLiteral("posModalHandle"))->isVisible());
        }
    }
}

TEST_F(Dialog, ATallBodyScrollsBetweenFixedHeaderAndFooter) {
    auto window = modal_test::window(1000, 500);
    QPointer<PosModal> modal;
    auto* route = showPosModal<int>(
        window.get(),
        [&](OverlayRoute&) -> QWidget* {
            QList<QWidget*> body;
            // Thirty notes are far more than a window 500 high can show, which forces the body to
            // scroll.
            for (int i = 0; i < 30; ++i) {
                body << new ModalNote(QStringLiteral("ملاحظة طويلة رقم %1").arg(i));
            }
            modal = new PosModal(QStringLiteral("قائمة"), PosIcon::list, body,
                                 new PosModalFooter({new PosModalButton(QStringLiteral("تم"))}));
            return modal;
        },
        [](std::optional<int>) {});
    ASSERT_TRUE(route);
    testing::settleScreen(window.get());
    // The card stops growing at the window height less 48, here 452, however long its body is.
    EXPECT_EQ(modal->card()->height(), 500 - 48);
    QScrollArea* body = modal->body();
    // A scroll range above zero means the content is taller than the visible part of the body.
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
    const QRect footer(modal->footer()->mapTo(modal->card(), QPoint(0, 0)),
                       modal->footer()->size());
    // The footer ends on the card's last pixel row, so the long body has not pushed it out.
    EXPECT_EQ(footer.bottom(), modal->card()->height() - 1);
}

TEST_F(Dialog, KeyboardInsetRaisesAndShortensTheCard) {
    auto window = modal_test::window(1000, 700);
    Form f;
    openForm(window.get(), f);
    const QRect before = f.modal->card()->geometry();
    OverlayHost::find(window.get())->setKeyboardInset(200);
    // Moves the inset animation to 100 ms by hand instead of waiting; by then the inset must have
    // reached its full 200.
    f.modal->insetAnimation()->setCurrentTime(100);
    EXPECT_DOUBLE_EQ(f.modal->keyboardInset(), 200);
    const QRect after = f.modal->card()->geometry();
    // The card must end above the keyboard with a margin of 24: 700 - 24 - 200 = 476.
    EXPECT_LE(after.bottom(), 700 - 24 - 200);
    EXPECT_LT(after.center().y(), before.center().y());
}

TEST_F(Dialog, TheAwaitedFormCompletesWithTheValue) {
    auto window = modal_test::window(1280, 800);
    Form f;
    std::optional<std::optional<QString>> got;
    // A coroutine lambda reads its captures through the closure object, so `task` has to stay
    // alive until the coroutine is done. Keeping it in a local variable ensures that; calling a
    // temporary lambda would not.
    auto task = [&]() -> QCoro::Task<> {
        got = co_await showPosModal<QString>(window.get(), formBuilder(f));
    };
    // Runs the coroutine up to its co_await, so the dialog already exists when this returns.
    runUnawaited(task());
    ASSERT_TRUE(f.name) << "the dialog is on screen when the task is returned";
    QTest::keyClicks(f.name->edit(), "x");
    QTest::mouseClick(f.save, Qt::LeftButton);
    drain();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, std::optional<QString>(QStringLiteral("x")));
}

TEST_F(Dialog, AWindowTornDownUnderADialogAnswersTheAwaitingTaskWithNone) {
    auto window = modal_test::window(1280, 800);
    Form f;
    std::optional<std::optional<QString>> got;
    auto task = [&]() -> QCoro::Task<> {
        got = co_await showPosModal<QString>(window.get(), formBuilder(f));
    };
    runUnawaited(task());
    // Destroys the dialog along with its window while the task is still waiting. The task must be
    // resumed all the same, or it would hang for good.
    window.reset();
    drain();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
}

TEST_F(Dialog, ACallbackWhoseContextIsGoneIsDropped) {
    auto window = modal_test::window(1280, 800);
    bool called = false;
    Form f;
    showPosModal<QString>(window.get(), formBuilder(f),
                          [&called](std::optional<QString>) { called = true; });
    // The same teardown as for the awaited form, with the opposite outcome: a waiting task gets
    // none, while a plain callback is not called at all.
    window.reset();
    drain();
    EXPECT_FALSE(called);
}

// ---- confirmation ----

struct ConfirmDialog {
    QPointer<OverlayRoute> route;
    // Has the same two levels as Form::result. Cancelling leaves the inner one empty and does not
    // store false.
    std::optional<std::optional<bool>> result;
};

OverlayRoute* openConfirm(QWidget* window, ConfirmDialog& c, PosConfirmOptions options = {}) {
    c.route = showPosConfirm(window, QStringLiteral("سيُحذف المنتج نهائياً."), QStringLiteral("حذف"),
                             QStringLiteral("حذف المنتج؟"), options,
                             [&c](std::optional<bool> v) { c.result = v; });
    testing::settleScreen(window);
    return c.route;
}

TEST_F(Confirm, ConfirmYieldsTrueAndEveryOtherWayNone) {
    auto window = modal_test::window(1280, 800);
    {
        // Each block has its own ConfirmDialog, so `result` starts unset and cannot carry over
        // from the way tried before.
        ConfirmDialog c;
        openConfirm(window.get(), c);
        QTest::mouseClick(c.route->findChild<PosModalButton*>(QStringLiteral("posConfirmOk")),
                          Qt::LeftButton);
        drain();
        EXPECT_EQ(c.result, std::optional<std::optional<bool>>(std::optional<bool>(true)));
    }
    {
        ConfirmDialog c;
        openConfirm(window.get(), c);
        QTest::mouseClick(c.route->findChild<PosModalButton*>(QStringLiteral("posConfirmCancel")),
                          Qt::LeftButton);
        drain();
        ASSERT_TRUE(c.result.has_value());
        EXPECT_FALSE(c.result->has_value());
    }
    {
        ConfirmDialog c;
        openConfirm(window.get(), c);
        clickAt(window.get(), QPoint(4, 4));
        drain();
        ASSERT_TRUE(c.result.has_value());
        EXPECT_FALSE(c.result->has_value());
    }
}

TEST_F(Confirm, DefaultToneIsDangerWithoutANoteUnlessAConsequenceIsGiven) {
    auto window = modal_test::window(1280, 800);
    ConfirmDialog plain;
    openConfirm(window.get(), plain);
    auto* ok = plain.route->findChild<PosModalButton*>(QStringLiteral("posConfirmOk"));
    EXPECT_EQ(ok->kind(), Tone::danger);
    EXPECT_EQ(ok->background(), QColor(0xC0, 0x39, 0x2B));
    auto* modal = plain.route->findChild<PosModal*>();
    EXPECT_EQ(modal->options().tone, Tone::danger);
    EXPECT_EQ(PosModal::tileColor(modal->options().tone), QColor(0xFD, 0xEC, 0xEC));
    EXPECT_LE(modal->card()->width(), 440);
    // Without a consequence text no note is built at all, so there is nothing to find, not even a
    // hidden one.
    EXPECT_EQ(plain.route->findChild<ModalNote*>(), nullptr);
    plain.route->dismiss();

    ConfirmDialog noted;
    PosConfirmOptions options;
    options.consequence = QStringLiteral("لا يمكن التراجع");
    options.tone = Tone::accent;
    openConfirm(window.get(), noted, options);
    // The search starts at this dialog's own route, so widgets of the first dialog cannot be
    // picked up by mistake.
    EXPECT_NE(noted.route->findChild<ModalNote*>(), nullptr);
    EXPECT_EQ(noted.route->findChild<PosModalButton*>(QStringLiteral("posConfirmOk"))->kind(),
              Tone::accent);
}

// ---- buttons ----

TEST_F(ModalButton, BusyOrActionlessIgnoresTapsAndIsGrey) {
    int taps = 0;
    PosModalButton busy(QStringLiteral("حفظ"), [&] { ++taps; },
                        {.kind = Tone::accent, .icon = PosIcon::check, .busy = true});
    busy.resize(busy.sizeHint());
    busy.show();
    QTest::mouseClick(&busy, Qt::LeftButton);
    // The button was given an action, yet the tap is swallowed because it is busy.
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(busy.isEnabledButton());
    EXPECT_EQ(busy.background(), T::line);
    EXPECT_EQ(busy.foreground(), T::muted);
    EXPECT_TRUE(busy.spinner()->isVisible());
    EXPECT_TRUE(busy.shadows().isEmpty());
    // Clearing the flag is enough to bring back the original action, the shadows and the normal
    // look.
    busy.setBusy(false);
    QTest::mouseClick(&busy, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(busy.spinner()->isVisible());
    EXPECT_FALSE(busy.shadows().isEmpty());

    // Without an action the button is disabled and grey, just as when it is busy.
    PosModalButton none(QStringLiteral("حفظ"));
    EXPECT_FALSE(none.isEnabledButton());
    EXPECT_EQ(none.background(), T::line);
}

TEST_F(ModalButton, ALongLabelIsCutOnOneLine) {
    PosModalButton button(QStringLiteral("حفظ التغييرات وإرسالها إلى جميع الفروع الآن"), [] {});
    // The label needs more than 140 pixels, so it must be cut. The height comes from the size hint
    // and stays that of one line, 42.
    button.resize(140, button.sizeHint().height());
    EXPECT_TRUE(button.isLabelElided());
    EXPECT_EQ(button.height(), 42);
    button.resize(button.sizeHint());
    EXPECT_FALSE(button.isLabelElided());
}

// ---- sheet drag ----

// The drag's own return animation is stepped by hand here, so these cases
// keep the real animation clock.
class SheetDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A width of 600 is under the 640 limit, so the form opens as a sheet, which these tests
        // need.
        window = modal_test::window(600, 900);
        openForm(window.get(), f);
        header = f.modal->findChild<QWidget*>(QStringLiteral("posModalHeader"));
        ASSERT_TRUE(f.modal->isSheet());
        // The geometry before any drag; tests compare against it to see whether the card has come
        // back.
        rest = f.modal->card()->geometry();
    }
    // A drag on the header by `dy` over `ms`, released after `holdMs`. The
    // header moves with the sheet, so each point is given where the pointer
    // is on the screen.
    void drag(int dy, int ms, int holdMs = 1, QWidget* on = nullptr) {
        QWidget* w = on ? on : header;
        const QPoint start(w->width() / 2, w->height() / 2);
        // The end point is fixed on the screen before the press, then converted again for each
        // event, because the header has moved by the time of the release.
        const QPoint end = w->mapToGlobal(start) + QPoint(0, dy);
        QTest::mousePress(w, Qt::LeftButton, {}, start);
        // QTest waits `ms` before moving, so the delay sets the speed: 120 pixels over 300 ms is
        // 0.4 per ms, while 30 over 10 ms is 3.
        QTest::mouseMove(w, w->mapFromGlobal(end), ms);
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(end), holdMs);
    }
    // Presses on the header and moves by `dy` over `ms` without letting go;
    // returns where the pointer is.
    QPoint hold(int dy, int ms) {
        const QPoint start(header->width() / 2, 10);
        const QPoint end = header->mapToGlobal(start) + QPoint(0, dy);
        QTest::mousePress(header, Qt::LeftButton, {}, start);
        QTest::mouseMove(header, header->mapFromGlobal(end), ms);
        return end;
    }
    void let(QPoint global) {
        // Waits 200 ms before releasing, so the pointer has been still for a while, unlike the 1
        // ms that drag() waits by default.
        QTest::mouseRelease(header, Qt::LeftButton, {}, header->mapFromGlobal(global), 200);
    }
    void finishReturn() {
        // Jumps to the end of the return, so the card is at rest without waiting in real time.
        f.modal->drag()->returnAnimation()->setCurrentTime(SheetDrag::kReturnMs);
    }

    std::unique_ptr<QMainWindow> window;
    Form f;
    QWidget* header = nullptr;
    QRect rest;
};

TEST_F(SheetDragTest, SlowDragPast120ClosesAtExactly120SnapsBack) {
    // The limit itself is not enough: 120 slides back, while the drag of 121 below closes. Both
    // take 300 ms, slow enough that distance decides and not speed.
    drag(120, 300);
    drain();
    EXPECT_FALSE(f.result.has_value());
    EXPECT_TRUE(f.modal->drag()->isReturning());
    // Brings the card back to rest first, so that the second drag is measured from zero.
    finishReturn();
    EXPECT_EQ(f.modal->card()->geometry(), rest);

    drag(121, 300);
    drain();
    ASSERT_TRUE(f.result.has_value());
    EXPECT_FALSE(f.result->has_value());
}

TEST_F(SheetDragTest, AFastFlickClosesAtAnyOffset) {
    // 30 pixels is far below the 120 a slow drag needs; the speed alone closes the sheet.
    drag(30, 10);
    drain();
    ASSERT_TRUE(f.result.has_value());
}

TEST_F(SheetDragTest, UpwardsFromRestStaysAndTheCardFollowsDownwards) {
    // An upward drag has no effect at rest, as the sheet cannot go above its resting place.
    drag(-80, 300);
    EXPECT_EQ(f.modal->card()->geometry(), rest);
    const QPoint at = hold(50, 200);
    EXPECT_EQ(f.modal->card()->geometry().top(), rest.top() + 50);
    let(at);
}

TEST_F(SheetDragTest, GrabbingDuringSnapBackContinuesFromWhereTheCardIs) {
    // Stays under 120, so the release starts the return that this test interrupts.
    drag(100, 300);
    ASSERT_TRUE(f.modal->drag()->isReturning());
    // Stops partway through the return, where the offset lies strictly between 0 and 100.
    f.modal->drag()->returnAnimation()->setCurrentTime(60);
    const qreal where = f.modal->drag()->offset();
    EXPECT_GT(where, 0);
    EXPECT_LT(where, 100);
    const QPoint start(header->width() / 2, 10);
    QTest::mousePress(header, Qt::LeftButton, {}, start);
    EXPECT_FALSE(f.modal->drag()->isReturning());
    const QPoint end = header->mapToGlobal(start) + QPoint(0, 10);
    QTest::mouseMove(header, header->mapFromGlobal(end), 200);
    // The new drag adds to the offset it found: had the card been at 40, it would now be at 50.
    // The tolerance of 1 allows for a fractional offset against whole pointer pixels.
    EXPECT_NEAR(f.modal->drag()->offset(), where + 10, 1);
    let(end);
}

TEST_F(SheetDragTest, ARefusedDragCloseSnapsBackAndKeepsTheText) {
    QTest::keyClicks(f.name->edit(), "draft");
    f.locked = true;
    // 200 is past the limit, so the drag does ask to close; it is the guard that turns it down.
    drag(200, 300);
    drain();
    EXPECT_EQ(f.refusals, 1);
    EXPECT_FALSE(f.result.has_value());
    EXPECT_TRUE(f.modal->drag()->isReturning());
    finishReturn();
    EXPECT_EQ(f.modal->card()->geometry(), rest);
    EXPECT_EQ(f.name->text(), QStringLiteral("draft"));
}

TEST_F(SheetDragTest, DragsOnTheBodyDoNotMoveTheSheet) {
    // The same distance on the header would close the sheet, so what is tested is where the drag
    // begins.
    drag(200, 300, 1, f.modal->body()->viewport());
    drain();
    EXPECT_FALSE(f.result.has_value());
    EXPECT_EQ(f.modal->card()->geometry(), rest);
}

TEST_F(Dialog, ACentredCardCannotBeDragged) {
    auto window = modal_test::window(1000, 800);
    Form f;
    openForm(window.get(), f);
    auto* header = f.modal->findChild<QWidget*>(QStringLiteral("posModalHeader"));
    const QRect rest = f.modal->card()->geometry();
    const QPoint start(header->width() / 2, 10);
    QTest::mousePress(header, Qt::LeftButton, {}, start);
    // The header of a centred card stays put, so plain local points are enough here. 300 pixels
    // would be more than enough to close a sheet.
    QTest::mouseMove(header, start + QPoint(0, 300), 300);
    QTest::mouseRelease(header, Qt::LeftButton, {}, start + QPoint(0, 300), 1);
    drain();
    EXPECT_EQ(f.modal->card()->geometry(), rest);
    EXPECT_FALSE(f.result.has_value());
}

}  // namespace
}  // namespace velora
