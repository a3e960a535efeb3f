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

#include "app/kit/overlay_route.h"
#include "app/kit/pos_modal.h"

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

}  // namespace modal_detail

// Opens a dialog and calls `onResult` with the value it is closed with, or
// with none when it is dismissed (close button, barrier, Esc, sheet drag, or
// its window going away). No nested event loop: this returns at once, with
// the route (for tests and callers that close it themselves).
template <class T>
OverlayRoute* showPosModal(QWidget* context, ModalBuilder builder,
                           std::function<void(std::optional<T>)> onResult) {
    return modal_detail::openModal(context, builder,
                                   [onResult = std::move(onResult)](std::any result) {
                                       if (onResult) {
                                           onResult(modal_detail::take<T>(result));
                                       }
                                   });
}

// The same, awaited: completes with the value the dialog is closed with, or
// none. The dialog is on screen when this returns its task.
template <class T>
QCoro::Task<std::optional<T>> showPosModal(QWidget* context, ModalBuilder builder) {
    auto state = std::make_shared<modal_detail::ResultState<T>>();
    showPosModal<T>(context, std::move(builder), [state](std::optional<T> value) {
        state->value = std::move(value);
        state->done = true;
        if (auto waiter = std::exchange(state->waiter, {})) {
            waiter.resume();
        }
    });
    co_return co_await modal_detail::ResultAwaiter<T>{state};
}

struct PosConfirmOptions {
    std::optional<QString> subtitle;
    // A note under the message, in the danger tone.
    std::optional<QString> consequence;
    PosModalTone tone = PosModalTone::danger;
};

// The standard yes/no confirmation: `message`, a "إلغاء" button that
// dismisses and a `confirmLabel` button in the tone's kind that closes with
// true. Every other way of closing yields none.
OverlayRoute* showPosConfirm(QWidget* context, QString message, QString confirmLabel,
                             QString title, PosConfirmOptions options,
                             std::function<void(std::optional<bool>)> onResult);
QCoro::Task<std::optional<bool>> showPosConfirm(QWidget* context, QString message,
                                                QString confirmLabel, QString title,
                                                PosConfirmOptions options = {});

}  // namespace velora
