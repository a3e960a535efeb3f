/*
 * Routes the program's log records, Qt's messages and a terminating process into one listener that
 * writes to the console and, when one is installed, the log file. Qt messages and terminations
 * become records through Logger, so they pass the same level filter and formatting. The listener
 * looks up the log file for each record, so openLogFile can follow setUpLogging; its start line
 * needs that listener to reach the file.
 */
#include "core/utils/log_setup.h"

#include <QDir>
#include <QtGlobal>

#include <cstdio>
#include <exception>
#include <mutex>

#include "core/utils/async.h"
#include "core/utils/log_file.h"
#include "core/utils/logger.h"

namespace velora::logging {

namespace {
std::recursive_mutex g_writeMutex;  // a Qt warning raised while writing re-enters
QtMessageHandler g_previousQtHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
bool g_qtRouted = false;

void writeConsole(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

// Debug messages map to Fine, which the Info root level set in setUpLogging drops.
LogLevel levelOf(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return LogLevel::Fine;
        case QtInfoMsg:
            return LogLevel::Info;
        case QtWarningMsg:
            return LogLevel::Warning;
        case QtCriticalMsg:
        case QtFatalMsg:
            return LogLevel::Severe;
    }
    return LogLevel::Info;
}

// For critical and fatal messages the first line becomes the record's message, the full text its
// error, and the source position its stack trace, which the listener writes to the file but not to
// the console. Other types are not passed to the previous handler.
void qtHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool isError = type == QtCriticalMsg || type == QtFatalMsg;
    if (isError) {
        QString where;
        if (context.file) {
            where =
                QString::fromUtf8(context.file) + QLatin1Char(':') + QString::number(context.line);
        }
        Logger(QStringLiteral("ui.toolkit"))
            .severe(message.section(QLatin1Char('\n'), 0, 0), message,
                    where.isEmpty() ? std::nullopt : std::optional<QString>(where));
        if (g_previousQtHandler) {
            g_previousQtHandler(type, context, message);
        }
        return;
    }
    Logger(QStringLiteral("qt")).log(levelOf(type), message);
}

void onTerminate() {
    if (auto error = std::current_exception()) {
        logUncaught(error);
    } else {
        Logger(QStringLiteral("async")).severe(QStringLiteral("std::terminate without an error"));
    }
    if (g_previousTerminate) {
        g_previousTerminate();
    }
    // A terminate handler must not return, so this ends the process when there is no previous
    // handler or it comes back.
    std::abort();
}
}  // namespace

void setUpLogging(std::function<void(const QString&)> console) {
    setRootLevel(LogLevel::Info);
    if (!console) {
        console = writeConsole;
    }
    setListener([console = std::move(console)](const LogRecord& record) {
        // Held for the whole record, so that its line, error and stack trace stay together when
        // several threads log.
        std::lock_guard lock(g_writeMutex);
        const QString line = formatLine(record);
        const QString indentedError =
            record.error ? QStringLiteral("  ") + *record.error : QString();
        console(line);
        if (record.error) {
            console(indentedError);
        }
        if (LogFile* file = logfile::instance()) {
            file->write(line);
            if (record.error) {
                file->write(indentedError);
            }
            if (record.stackTrace) {
                file->write(QStringLiteral("  ") + *record.stackTrace);
            }
        }
    });
    // A repeated call replaces the listener but not the Qt handler. Installing it twice would save
    // qtHandler as its own predecessor, and a critical message would then recurse without end.
    if (!g_qtRouted) {
        g_qtRouted = true;
        g_previousQtHandler = qInstallMessageHandler(qtHandler);
    }
}

bool openLogFile(const QString& folder) {
    try {
        if (!QDir().mkpath(folder)) {
            return false;
        }
        auto file =
            std::make_unique<LogFile>(QDir(folder).filePath(QStringLiteral("pharmacy.log")));
        logfile::install(std::move(file));
        Logger(QStringLiteral("app"))
            .info(QStringLiteral("─── started ") +
                  QDateTime::currentDateTime().toString(Qt::ISODateWithMs) +
                  QStringLiteral(" ───"));
        // The start line doubles as a probe: a failed append has disabled the file by now.
        return !logfile::instance()->disabled();
    } catch (...) {
        return false;
    }
}

void catchWhatNobodyCaught() {
    if (!g_previousTerminate) {
        g_previousTerminate = std::set_terminate(onTerminate);
    }
}

}  // namespace velora::logging
