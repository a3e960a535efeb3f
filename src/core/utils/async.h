#pragma once

#include <qcoro/qcorotask.h>

#include <exception>

namespace velora {

// Logs an error that escaped work nobody awaited, at SEVERE on "async" as
// "Uncaught asynchronous error". The process goes on.
void logUncaught(const std::exception_ptr& error);

// Starts a task that nobody awaits. Whatever it throws is caught and logged
// through logUncaught; nothing escapes into the event loop.
void runUnawaited(QCoro::Task<> task);

}  // namespace velora
