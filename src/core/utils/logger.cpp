/*
 * Builds a record from each log call that passes the root level and hands it to the one
 * process-wide listener, on the calling thread. The warning and severe overloads funnel into
 * log(), with exceptions first turned into text by describe(). The level is atomic and the
 * listener is guarded by a mutex, so both can be changed while other threads log.
 */
#include "core/utils/logger.h"

#include <cxxabi.h>
#include <atomic>
#include <mutex>
#include <typeinfo>

namespace velora {

namespace {
std::atomic<int> g_rootLevel{static_cast<int>(LogLevel::Info)};
std::mutex g_listenerMutex;
logging::Listener g_listener;

// The demangler allocates its result with malloc, so it is freed here once QString has copied it.
// On failure the raw name is used, and freeing null does nothing.
QString demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString text = QString::fromLatin1(status == 0 && out ? out : name);
    std::free(out);
    return text;
}
}  // namespace

QString logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Fine:
            return QStringLiteral("FINE");
        case LogLevel::Info:
            return QStringLiteral("INFO");
        case LogLevel::Warning:
            return QStringLiteral("WARNING");
        case LogLevel::Severe:
            return QStringLiteral("SEVERE");
    }
    return QStringLiteral("INFO");
}

void Logger::log(LogLevel level, const QString& message, std::optional<QString> error,
                 std::optional<QString> stackTrace) const {
    // Compared by weight: with the root at Info (800), Fine (500) is dropped and Warning (900)
    // passes.
    if (static_cast<int>(level) < g_rootLevel.load()) {
        return;
    }
    LogRecord record{QDateTime::currentDateTime(), level, m_name, message, std::move(error),
                     std::move(stackTrace)};
    logging::Listener listener;
    {
        // The listener is copied under the lock and called outside it, so a listener that itself
        // logs does not deadlock on this non-recursive mutex. A listener just replaced may still
        // receive a record already under way.
        std::lock_guard lock(g_listenerMutex);
        listener = g_listener;
    }
    if (listener) {
        // Records from worker threads are written in the order they arrive;
        // the listener serialises them.
        listener(record);
    }
}

void Logger::warning(const QString& message, std::optional<QString> error) const {
    log(LogLevel::Warning, message, std::move(error));
}

void Logger::severe(const QString& message, std::optional<QString> error,
                    std::optional<QString> stackTrace) const {
    log(LogLevel::Severe, message, std::move(error), std::move(stackTrace));
}

void Logger::warning(const QString& message, const std::exception_ptr& error) const {
    // The description is built before log() checks the level, so a dropped record still pays for
    // it.
    log(LogLevel::Warning, message, logging::describe(error));
}

void Logger::severe(const QString& message, const std::exception_ptr& error) const {
    log(LogLevel::Severe, message, logging::describe(error));
}

namespace logging {

void setRootLevel(LogLevel level) {
    g_rootLevel.store(static_cast<int>(level));
}

LogLevel rootLevel() {
    return static_cast<LogLevel>(g_rootLevel.load());
}

void setListener(Listener listener) {
    std::lock_guard lock(g_listenerMutex);
    g_listener = std::move(listener);
}

QString formatLine(const LogRecord& record) {
    return record.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral(" [") +
           logLevelName(record.level) + QStringLiteral("] ") + record.logger +
           QStringLiteral(": ") + record.message;
}

QString describe(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!error) {
        return QStringLiteral("(no error)");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid on the reference yields the thrown type, not std::exception.
        return demangle(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        // Valid only while the exception is being handled; a thrown 42 gives "int".
        std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : QStringLiteral("unknown exception");
    }
}

}  // namespace logging
}  // namespace velora
