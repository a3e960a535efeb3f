#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace velora::shutdown {

// The work the main window waits for when it is closed: the sync layer sets
// the flush of its queued issues (capped at six seconds by its owner). None
// is set until then, and the window closes at once.
using Flush = std::function<QCoro::Task<>()>;

void setFlush(Flush flush);
bool hasFlush();

// Runs the flush when there is one. Never throws: a failure is logged on
// "app" and the window closes anyway.
QCoro::Task<> runFlush();

}  // namespace velora::shutdown
