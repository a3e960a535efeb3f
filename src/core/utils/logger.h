#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace velora {

// Levels by weight; records below the root level are dropped.
enum class LogLevel : int { Fine = 500, Info = 800, Warning = 900, Severe = 1000 };

QString logLevelName(LogLevel level);

struct LogRecord {
    QDateTime time;  // local time
    LogLevel level = LogLevel::Info;
    QString logger;
    QString message;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
};

// One named logger per source file or area ("db", "boot", "sync", ...). Cheap
// to construct; holds only its name.
class Logger {
public:
    explicit Logger(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }

    void log(LogLevel level, const QString& message, std::optional<QString> error = std::nullopt,
             std::optional<QString> stackTrace = std::nullopt) const;
    void fine(const QString& message) const { log(LogLevel::Fine, message); }
    void info(const QString& message) const { log(LogLevel::Info, message); }
    // Out of line: moving a defaulted optional parameter inline trips GCC 12's
    // -Wmaybe-uninitialized in every caller built with -O1 and sanitizers.
    void warning(const QString& message, std::optional<QString> error = std::nullopt) const;
    void severe(const QString& message, std::optional<QString> error = std::nullopt,
                std::optional<QString> stackTrace = std::nullopt) const;
    // Logs the exception in flight (type and text) with the message.
    void warning(const QString& message, const std::exception_ptr& error) const;
    void severe(const QString& message, const std::exception_ptr& error) const;

private:
    QString m_name;
};

// Process-wide log routing. One listener receives every record that passes the
// root level; without a listener records are dropped.
namespace logging {
using Listener = std::function<void(const LogRecord&)>;

void setRootLevel(LogLevel level);
LogLevel rootLevel();
void setListener(Listener listener);

// "2026-12-15T03:18:23.123 [INFO] app: message"
QString formatLine(const LogRecord& record);

// The text of an exception: its type and what() text. GCC 12 has no portable
// stack trace, so records carry this in place of one.
QString describe(const std::exception_ptr& error);
}  // namespace logging

}  // namespace velora
