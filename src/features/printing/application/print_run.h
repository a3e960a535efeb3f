#pragma once

#include "data/printing/print_result.h"

#include <qcoro/qcorotask.h>
#include <QObject>

#include <functional>

namespace velora {

// A print started by hand: what a print button's press runs.
using PrintAction = std::function<QCoro::Task<PrintResult>()>;

// Starts `action` and hands its result to `done` once it is in. When the
// action throws, `failed` runs and the error goes on to the log of work that
// nobody awaits. Neither runs once `owner` is gone.
void runPrintAction(QObject* owner, PrintAction action,
                    std::function<void(const PrintResult&)> done, std::function<void()> failed);

}  // namespace velora
