#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <any>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include "kit/modal/pos_modal.h"
#include "kit/overlay/overlay_route.h"

namespace velora {

// Builds a dialog's page for its route. The page closes itself through the
// route: route.closeWith(value) hands `value` back, route.dismiss() hands
// back none; route.addCloseGuard() lets it refuse the person's requests to
// close (Esc, barrier, close button, sheet drag) while something would be
// lost.
using ModalBuilder = std::function<QWidget*(OverlayRoute& route)>;

namespace modal_detail {

// Lays the page over the window of `context` in a new route of its overlay
// host. `done` runs once, from the event loop, with what the route was closed
// with. Null when there is no context (then `done` runs with none).
OverlayRoute* openModal(QWidget* context, const ModalBuilder& builder,
                        std::function<void(std::any)> done);

void logWrongResultType();

template <class T>
std::optional<T> take(std::any& result) {
    if (!result.has_value()) {
        return std::nullopt;
    }
    if (T* value = std::any_cast<T>(&result)) {
        return std::move(*value);
    }
    // A dialog closed with a value of another type than its caller awaits.
    logWrongResultType();
    return std::nullopt;
}

template <class T>
struct ResultState {
    bool done = false;
    std::optional<T> value;
    std::coroutine_handle<> waiter;
};

template <class T>
struct ResultAwaiter {
    std::shared_ptr<ResultState<T>> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    std::optional<T> await_resume() { return std::move(state->value); }
};

template <class T>
std::function<void(std::any)> completer(std::shared_ptr<ResultState<T>> state) {
    return [state](std::any result) {
        state->value = take<T>(result);
        state->done = true;
        if (auto waiter = std::exchange(state->waiter, {})) {
            waiter.resume();
        }
    };
}

template <class T>
QCoro::Task<std::optional<T>> awaitResult(std::shared_ptr<ResultState<T>> state) {
    ResultAwaiter<T> awaiter{state};
    co_return co_await awaiter;
}

}  // namespace modal_detail

// Opens a dialog and calls `onResult` with the value it is closed with, or
// with none when it is dismissed (close button, barrier, Esc, sheet drag).
// Like a connection, the callback belongs to `context`: it is dropped when
// `context` is gone by the time the result arrives (its window torn down).
// No nested event loop: this returns at once, with the route (for tests and
// callers that close it themselves).
template <class T>
OverlayRoute* showPosModal(QWidget* context, ModalBuilder builder,
                           std::function<void(std::optional<T>)> onResult) {
    QPointer<QWidget> alive(context);
    return modal_detail::openModal(context, builder,
                                   [alive, onResult = std::move(onResult)](std::any result) {
                                       if (alive && onResult) {
                                           onResult(modal_detail::take<T>(result));
                                       }
                                   });
}

// The same, awaited: completes with the value the dialog is closed with, or
// none, also when the window goes away under the dialog (so a coroutine
// that touches widgets afterwards checks its QPointers). The dialog is on
// screen when this returns its task.
template <class T>
QCoro::Task<std::optional<T>> showPosModal(QWidget* context, ModalBuilder builder) {
    // The dialog is opened here, outside the coroutine, which only waits.
    auto state = std::make_shared<modal_detail::ResultState<T>>();
    modal_detail::openModal(context, builder, modal_detail::completer<T>(state));
    return modal_detail::awaitResult<T>(std::move(state));
}

// Waits for a dialog's answer: its value, or `dismissed` when it was closed
// without one.
template <class T>
QCoro::Task<T> answerOr(QCoro::Task<std::optional<T>> asking, T dismissed) {
    std::optional<T> answer = co_await std::move(asking);
    co_return answer ? std::move(*answer) : std::move(dismissed);
}

struct PosConfirmOptions {
    // Empty: none.
    QString subtitle;
    // A note under the message, in the danger tone (empty: none).
    QString consequence;
    Tone tone = Tone::danger;
};

// The standard yes/no confirmation: `message`, a "إلغاء" button that
// dismisses and a `confirmLabel` button in the tone's kind that closes with
// true. Every other way of closing yields none.
OverlayRoute* showPosConfirm(QWidget* context, QString message, QString confirmLabel, QString title,
                             PosConfirmOptions options,
                             std::function<void(std::optional<bool>)> onResult);
QCoro::Task<std::optional<bool>> showPosConfirm(QWidget* context, QString message,
                                                QString confirmLabel, QString title,
                                                PosConfirmOptions options = {});

}  // namespace velora
