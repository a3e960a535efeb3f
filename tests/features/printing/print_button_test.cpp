/*
 * Checks the print button's life cycle and the floating messages it leaves behind. The button runs
 * an asynchronous action, stays busy until that action ends, and then reports the result through
 * the window's messenger. Most tests use an action that they hold open and finish by hand, which
 * lets them press again or delete the button midway. Message lifetimes follow the fixture's clock,
 * so they are tested by advancing it.
 */
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include "features/printing/presentation/print_button.h"
#include "kit/overlay/overlay_host.h"
#include "printing_fixture.h"

namespace velora {
namespace {

// An action that the test finishes by hand.
struct PendingPrint {
    int started = 0;
    bool answered = false;
    // Setting this releases the waiting action; the PendingPrint must stay in place until then,
    // because the action keeps a pointer to it.
    std::optional<PrintResult> answer;

    PrintButton::Action action() {
        return [this]() -> QCoro::Task<PrintResult> { return run(this); };
    }
    // A static coroutine taking a pointer keeps that pointer in its own frame. It can therefore
    // finish after the button, and the action stored in it, are gone.
    static QCoro::Task<PrintResult> run(PendingPrint* self) {
        self->started += 1;
        while (!self->answer) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            // Suspends for 5 ms and returns to the event loop, so the test can go on and set the
            // answer.
            co_await timer;
        }
        self->answered = true;
        co_return *self->answer;
    }
};

class PrintButtonTest : public testing::PrintingFixture {
protected:
    PrintButton* button(PrintButton::Action action, bool primary = false) {
        QMainWindow* w = window();
        auto* b = new PrintButton(*m_container, QStringLiteral("صفحة اختبار"), std::move(action),
                                  primary);
        w->setCentralWidget(new QWidget);
        b->setParent(w->centralWidget());
        b->move(40, 40);
        b->resize(b->sizeHint());
        // No layout manages the button, and a child added to a window already on screen stays
        // hidden until shown.
        b->show();
        settle();
        return b;
    }
    FloatingMessage* message() { return FloatingMessenger::of(m_window.get())->current(); }
};

TEST_F(PrintButtonTest, ASecondPressWhileBusyStartsNothing) {
    PendingPrint pending;
    PrintButton* b = button(pending.action());
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->isBusy());
    // Set after both clicks, so the second one surely arrives while the first action is still
    // running.
    pending.answer = PrintResult::success(5000, 612);
    settleUntil([&] { return !b->isBusy(); });
    EXPECT_EQ(pending.started, 1);
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->shownText(), QStringLiteral("تمت الطباعة · 612 سطر نقطي"));
    EXPECT_FALSE(message()->options().warning);
    EXPECT_EQ(message()->options().durationMs, 1800);
    EXPECT_EQ(message()->options().width, 360);
    snapshot(m_window.get(), QStringLiteral("print-button-done.png"));
    // 1799 + 1 reaches the 1800 ms limit exactly: the message is still there one millisecond
    // before and gone on time.
    m_clock.advance(1799);
    EXPECT_NE(message(), nullptr);
    m_clock.advance(1);
    settle();
    EXPECT_EQ(message(), nullptr);
}

TEST_F(PrintButtonTest, NoPrinterShowsTheServiceFailureOnOrange) {
    ProviderContainer* c = m_container.get();
    PrintButton* b =
        button([c]() -> QCoro::Task<PrintResult> { return c->read(printingProvider).testPage(); });
    config();
    EXPECT_FALSE(b->hasPrinter());
    EXPECT_EQ(b->tip(), QStringLiteral("لم يتم تعيين طابعة لهذا الجهاز"));
    // Having no printer does not stop the button from running; the warning comes from the
    // service's failed result.
    b->run();
    settleUntil([&] { return !b->isBusy(); });
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->shownText(), QStringLiteral("لم يتم تعيين طابعة لهذا الجهاز"));
    EXPECT_TRUE(message()->options().warning);
    EXPECT_EQ(message()->options().durationMs, 4200);
    snapshot(m_window.get(), QStringLiteral("print-button-no-printer.png"));
}

TEST_F(PrintButtonTest, AFailureWithoutTextAndAButtonThatLeftTheScreen) {
    PendingPrint pending;
    PrintButton* b = button(pending.action());
    b->run();
    delete b;
    pending.answer = PrintResult::failure(QString());
    // The button is gone, so the action's own flag is what shows that it ran to its end.
    settleUntil([&] { return pending.answered; });
    ASSERT_TRUE(pending.answered);
    EXPECT_EQ(message(), nullptr);

    PendingPrint again;
    PrintButton* c = button(again.action());
    // The answer is there before the run, so the action finishes without waiting. With no error
    // text in the result, the button has to supply a general one.
    again.answer = PrintResult{false, 0, 0, std::nullopt, false, std::nullopt};
    c->run();
    settleUntil([&] { return !c->isBusy(); });
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->shownText(), QStringLiteral("تعذّرت الطباعة"));
}

TEST_F(PrintButtonTest, AThrowingActionClearsBusyAndShowsNothing) {
    PrintButton* b = button([]() -> QCoro::Task<PrintResult> {
        throw std::runtime_error("boom");
        // Never reached, but co_return makes the lambda a coroutine, so the exception is kept in
        // the task and appears when it is awaited instead of leaving the call itself.
        co_return PrintResult{};
    });
    b->run();
    settleUntil([&] { return !b->isBusy(); });
    EXPECT_FALSE(b->isBusy());
    EXPECT_EQ(message(), nullptr);
}

TEST_F(PrintButtonTest, MessagesReplaceEachOtherAndOnesWithAnActionStay) {
    window();
    FloatingMessenger* messenger = FloatingMessenger::of(m_window.get());
    FloatingMessageOptions first;
    first.text = QStringLiteral("الأولى");
    QPointer<FloatingMessage> a = messenger->show(first);
    int acted = 0;
    FloatingMessageOptions second;
    second.text = QStringLiteral("تم حفظ INV-T1-000123.pdf");
    second.durationMs = FloatingMessageOptions::kLongMs;
    second.actionLabel = QStringLiteral("فتح المجلد");
    second.action = [&acted] { acted += 1; };
    QPointer<FloatingMessage> b = messenger->show(second);
    settle();
    // The replaced message may be deleted already or merely hidden; QPointer turns null on
    // deletion, so both can be tested.
    EXPECT_TRUE(a.isNull() || !a->isVisible());
    EXPECT_EQ(messenger->current(), b.data());
    EXPECT_EQ(b->width(), 360);
    snapshot(m_window.get(), QStringLiteral("floating-message-action.png"));
    // The message has a duration, yet a full minute does not close it, because its action still
    // waits for a click.
    m_clock.advance(60000);
    settle();
    ASSERT_FALSE(b.isNull());
    EXPECT_TRUE(b->isVisible());
    auto* act = b->findChild<HoverButton*>(QStringLiteral("floatingMessageAction"));
    ASSERT_NE(act, nullptr);
    QTest::mouseClick(act, Qt::LeftButton);
    settle();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(messenger->current(), nullptr);

    FloatingMessageOptions longOne;
    longOne.text =
        QString(QStringLiteral("تعذّر حفظ الملف · لا توجد مساحة كافية على القرص ")).repeated(6);
    longOne.warning = true;
    FloatingMessage* cut = messenger->show(longOne);
    EXPECT_TRUE(cut->shownText().endsWith(QStringLiteral("…")));
    snapshot(m_window.get(), QStringLiteral("floating-message-long.png"));
}

}  // namespace
}  // namespace velora
