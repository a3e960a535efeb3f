// The close handshake with the window host, with its steps stood in: what
// the host hears for each answer, and that one request is handled at a time.

#include "features/shifts/application/window_close_guard.h"
#include "core/utils/async.h"
#include "core/window/window_channel.h"
#include "kit/modal/show_pos_modal.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velora {
namespace {

// A step whose answer the test gives later.
template <class T>
struct WindowCloseGuardPending {
    // Shared ownership lets the waiting coroutine and the later answer meet on one state,
    // whichever lets go first.
    std::shared_ptr<modal_detail::ResultState<T>> state =
        std::make_shared<modal_detail::ResultState<T>>();
    QCoro::Task<std::optional<T>> wait() { return modal_detail::awaitResult<T>(state); }
    void answer(std::optional<T> value) {
        auto complete = modal_detail::completer<T>(state);
        // An empty std::any stands for a dialog closed without an answer, which the waiting side
        // gets as nullopt.
        complete(value ? std::any(*value) : std::any());
    }
};

class WindowCloseGuardTest : public ::testing::Test {
protected:
    // Wires a handler whose steps write their names into heard. The steps capture the fixture, so
    // the answers and flags can still be changed after the handler is built.
    void make(std::optional<Shift> shift) {
        connect();
        CloseGuardSteps steps;
        steps.openShift = [shift] { return shift; };
        steps.ask = [this](Shift) -> QCoro::Task<std::optional<CloseChoice>> {
            heard << QStringLiteral("ask");
            // This lambda is not a coroutine, as it returns the task made by wait(). The exception
            // therefore leaves the call itself, before there is any task to await, and the name
            // has already been noted.
            if (askThrows) {
                throw std::runtime_error("dialog failed");
            }
            return question.wait();
        };
        steps.handOver = [this]() -> QCoro::Task<bool> {
            heard << QStringLiteral("handOver");
            return handOverOf(handOver.wait());
        };
        steps.flush = [this]() -> QCoro::Task<> {
            heard << QStringLiteral("flush");
            return readyTask();
        };
        // Reads the flag at the time of the call, so a test can hide the guard while the question
        // is still open.
        steps.shown = [this] { return shown; };
        handler = std::make_unique<CloseRequestHandler>(channel, std::move(steps));
    }
    void connect() {
        // Calls to the host land in the same list as the steps, so one comparison checks the order
        // across both.
        QObject::connect(&channel, &WindowChannel::hostCalled,
                         [this](const QString& method) { heard << method; });
    }
    // Turns a dismissed hand-over dialog into false, the same as one that was cancelled. The task
    // is taken by value, which moves it into the coroutine's frame and keeps it alive while
    // suspended.
    static QCoro::Task<bool> handOverOf(QCoro::Task<std::optional<bool>> waiting) {
        const auto closed = co_await std::move(waiting);
        co_return closed.value_or(false);
    }
    static QCoro::Task<> readyTask() { co_return; }
    // Does not wait for the request to finish; with a question open it would not return until
    // answered, and the test has to supply that answer.
    void request() { runUnawaited(channel.deliver(QStringLiteral("requestClose"))); }

    // Declared before the handler, so it is destroyed after it.
    WindowChannel channel;
    std::unique_ptr<CloseRequestHandler> handler;
    WindowCloseGuardPending<CloseChoice> question;
    WindowCloseGuardPending<bool> handOver;
    QStringList heard;
    bool shown = true;
    bool askThrows = false;
};

Shift windowCloseGuardShift() {
    Shift s;
    s.id = QStringLiteral("s1");
    s.shiftNo = QStringLiteral("T1-4");
    s.businessDate = QStringLiteral("2026-03-07");
    return s;
}

TEST_F(WindowCloseGuardTest, WithoutAnOpenShiftItFlushesAndAllowsWithoutAsking) {
    make(std::nullopt);
    request();
    // Compared straight after the request with no event loop in between: with steps that finish at
    // once, the whole handshake runs inside deliver.
    EXPECT_EQ(heard, (QStringList{"ackClose", "flush", "allowClose"}));
    EXPECT_FALSE(handler->handling());
}

struct WindowCloseGuardCase {
    const char* name;
    std::optional<CloseChoice> answer;
    // Two levels: nullopt means the dialog is not reached, while false means it was opened and
    // cancelled.
    std::optional<bool> handedOver;  // the hand-over dialog's outcome, when opened
    bool shownAfter;
    QStringList heard;
};

class WindowCloseGuardAnswers : public WindowCloseGuardTest,
                                public ::testing::WithParamInterface<WindowCloseGuardCase> {};

TEST_P(WindowCloseGuardAnswers, TheHostHearsWhatTheAnswerMeans) {
    const auto& c = GetParam();
    make(windowCloseGuardShift());
    request();
    EXPECT_EQ(heard, (QStringList{"ackClose", "ask"}));
    EXPECT_TRUE(handler->handling());
    // A second close while the question is open asks nothing more.
    request();
    // The second request adds nothing at all, not even another ackClose.
    EXPECT_EQ(heard, (QStringList{"ackClose", "ask"}));

    // Must be set before the answer, since answering resumes the handler on the spot. With false,
    // the "guard gone" case skips the flush and still allows the close.
    shown = c.shownAfter;
    question.answer(c.answer);
    // Tests whether an outcome is given, not what it is, so the cancelled case still answers with
    // false. It comes after the question's answer because that is what opens the hand-over.
    if (c.handedOver) {
        handOver.answer(*c.handedOver);
    }
    EXPECT_EQ(heard, c.heard) << c.name;
    EXPECT_FALSE(handler->handling()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowCloseGuardAnswers,
    ::testing::Values(
        WindowCloseGuardCase{"close anyway",
                             CloseChoice::closeAnyway,
                             std::nullopt,
                             true,
                             {"ackClose", "ask", "flush", "allowClose"}},
        WindowCloseGuardCase{
            "cancel", CloseChoice::cancel, std::nullopt, true, {"ackClose", "ask", "cancelClose"}},
        WindowCloseGuardCase{"closed without an answer",
                             std::nullopt,
                             std::nullopt,
                             true,
                             {"ackClose", "ask", "cancelClose"}},
        WindowCloseGuardCase{"end the shift, dialog cancelled",
                             CloseChoice::endShift,
                             false,
                             true,
                             {"ackClose", "ask", "handOver", "cancelClose"}},
        WindowCloseGuardCase{"end the shift, handed over",
                             CloseChoice::endShift,
                             true,
                             true,
                             {"ackClose", "ask", "handOver", "flush", "allowClose"}},
        WindowCloseGuardCase{"guard gone from the screen",
                             CloseChoice::closeAnyway,
                             std::nullopt,
                             false,
                             {"ackClose", "ask", "allowClose"}}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in these names. "end the shift,
        // handed over" becomes "end_the_shift__handed_over", the comma and the space each giving
        // one underscore.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast matters because std::isalnum is undefined for negative values, which a
            // plain char can hold.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(WindowCloseGuardTest, AFailureWhileAskingAllowsTheClose) {
    askThrows = true;
    make(windowCloseGuardShift());
    request();
    // The exception must not trap the user in the window: the close is allowed, without a flush,
    // and the handler is ready for another request.
    EXPECT_EQ(heard, (QStringList{"ackClose", "ask", "allowClose"}));
    EXPECT_FALSE(handler->handling());
}

TEST_F(WindowCloseGuardTest, OtherMethodsAndAGoneHandlerDoNothing) {
    make(std::nullopt);
    runUnawaited(channel.deliver(QStringLiteral("somethingElse")));
    EXPECT_TRUE(heard.isEmpty());
    handler.reset();
    // Destroying the handler also takes it off the channel, so the request below reaches nobody
    // and no ackClose is sent.
    EXPECT_FALSE(channel.hasHandler());
    request();
    EXPECT_TRUE(heard.isEmpty());
}

}  // namespace
}  // namespace velora
