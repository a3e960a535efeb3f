#pragma once

#include <QString>

#include <functional>

namespace velora::logging {

// Root level INFO and one listener for every record: the line (and the
// error, indented by two blanks) to the console; the line, the error and the
// stack trace as entries of their own to the log file when there is one.
// Qt's own messages are routed through the same listener.
// `console` receives each console line (standard error when empty).
void setUpLogging(std::function<void(const QString&)> console = {});

// Opens "pharmacy.log" in `folder` as the process-wide log file and logs the
// start line on "app". Any failure is swallowed: the process then runs without
// a log file. Returns whether the file is in place.
bool openLogFile(const QString& folder);

// Installs the last-resort handler of errors nobody caught: std::terminate
// logs what was in flight at SEVERE on "async" before the process ends. (Qt's
// critical and fatal messages are already routed by setUpLogging: logged at
// SEVERE on "ui.toolkit" and passed on to the handler installed before.)
void catchWhatNobodyCaught();

}  // namespace velora::logging
