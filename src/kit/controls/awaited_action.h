#pragma once

#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"

#include <qcoro/qcorotask.h>
#include <QPointer>

#include <utility>

namespace velora {

// What a button that starts one awaited action does with a press: busy while
// the action runs (the button ignores further presses), the outcome told with
// `tell(messenger, result)` unless the button went away meanwhile, idle again,
// then its signal `finished(result)`. The window's messenger is taken before
// the wait, so that the outcome can still be told when it comes (null without
// one). An action that throws clears busy and the failure goes on.
//   setBusy(Button&, bool); start() -> QCoro::Task<Result>;
//   tell(FloatingMessenger*, const Result&)
template <class Result, class Button, class SetBusy, class Start, class Tell>
QCoro::Task<> runAwaitedAction(QPointer<Button> self, SetBusy setBusy, Start start, Tell tell) {
    setBusy(*self, true);
    QPointer<FloatingMessenger> messenger = FloatingMessenger::of(self);
    Result result;
    try {
        auto running = start();
        result = co_await std::move(running);
    } catch (...) {
        if (self) {
            setBusy(*self, false);
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    tell(messenger.data(), result);
    setBusy(*self, false);
    emit self->finished(result);
}

}  // namespace velora
