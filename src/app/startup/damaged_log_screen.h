#pragma once

#include "core/database/database_error.h"
#include "data/documents/export_result.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

namespace velora {
class StartupErrorApp;
}

namespace velora::startup {

// The word the owner types to open the database without what its damaged
// log lost.
inline constexpr const char16_t* kDamagedLogGoOnWord = u"متابعة";

// The message of the start-up error screen when the database's log holds
// committed operations that cannot be replayed: that the last operations
// could not be recovered, where the copy of the log is, the support file (or
// why it could not be written) and what to do.
QString damagedLogMessage(const QString& keptCopy, const ExportResult& supportFile);

// The support file of a start-up that met a damaged log: the guard's
// findings, the database and the copy, then the log files. Saved by the
// document exporter into its support folder; never throws.
QCoro::Task<ExportResult> saveDamagedLogSupportFile(db::DamagedLogError error);

// The screen: the message, and the owner's deliberate way on (the typed word
// kDamagedLogGoOnWord). Going on logs the choice, lets the guard take the log
// as it is once, and calls `goOn` (outside the screen's own event handler).
StartupErrorApp* damagedLogScreen(const db::DamagedLogError& error, const ExportResult& supportFile,
                                  std::function<void()> goOn);

}  // namespace velora::startup
