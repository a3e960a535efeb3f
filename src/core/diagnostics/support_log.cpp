/*
 * Builds the text of a support report from database facts and log files. readFacts runs a fixed
 * table of readers over one pooled connection, and readLogs loads the log files into memory. The
 * caller hands both results to compose, which lays them out under a short header without opening a
 * file or running a query itself. fileName derives a name for the report from the same time and
 * terminal code. The reader table is the one thing shared between calls, and it is not changed
 * once built.
 */
#include "core/diagnostics/support_log.h"

#include "core/config/env.h"
#include "core/database/wal_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <exception>
#include <functional>

namespace velora {

namespace {

// Width of the label column, colon included. It equals the hand-padded header labels in compose,
// such as "version:   ", so a change here needs the same change there for the values to line up.
constexpr int kLabelWidth = 11;

// An exception_ptr gives no direct access to its exception, so it is rethrown and caught by type.
// The pointer must not be null; the callers pass std::current_exception() from inside a catch
// block.
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A missing row, an SQL NULL and a value that is neither text nor integer all give nullopt, so the
// caller's value_or wording covers them alike. An integer 42 becomes "42".
std::optional<QString> textOrNone(const std::optional<db::SqlValue>& value) {
    if (!value || std::holds_alternative<std::nullptr_t>(*value)) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<QString>(&*value)) {
        return *text;
    }
    if (const auto* number = std::get_if<std::int64_t>(&*value)) {
        return QString::number(*number);
    }
    return std::nullopt;
}

std::int64_t intOf(db::Statement& row, const char* column) {
    return row.isNull(column) ? 0 : row.columnInt(column);
}

using FactReader = std::function<QString(db::Connection&)>;

// The order here is the order of the lines in the report. The table is built on the first call,
// and its readers capture nothing, working only on the connection they are given.
const std::vector<std::pair<QString, FactReader>>& factReaders() {
    static const std::vector<std::pair<QString, FactReader>> readers = {
        {QStringLiteral("divergence"),
         [](db::Connection& c) {
             return textOrNone(c.queryValue("SELECT value FROM device_state WHERE id = ?",
                                            {QStringLiteral("sync_divergence")}))
                 .value_or(QStringLiteral("never checked"));
         }},
        {QStringLiteral("outbox"),
         [](db::Connection& c) {
             // One transaction can span several rows, so both counts are shown: rows with txn_id
             // A, A and B read "2 transaction(s), 3 row(s) waiting".
             db::Statement row =
                 c.prepare("SELECT count(DISTINCT txn_id) AS n, count(*) AS rows FROM outbox");
             std::int64_t n = 0;
             std::int64_t rows = 0;
             if (row.step()) {
                 n = intOf(row, "n");
                 rows = intOf(row, "rows");
             }
             return QStringLiteral("%1 transaction(s), %2 row(s) waiting").arg(n).arg(rows);
         }},
        {QStringLiteral("quarantine"),
         [](db::Connection& c) {
             db::Statement row =
                 c.prepare("SELECT count(*) AS n FROM sync_failures WHERE resolved_at IS NULL");
             return QStringLiteral("%1 open").arg(row.step() ? intOf(row, "n") : 0);
         }},
        {QStringLiteral("pulled"),
         [](db::Connection& c) {
             return textOrNone(c.queryValue("SELECT pulled_at FROM sync_cursor WHERE id = 1"))
                 .value_or(QStringLiteral("never"));
         }},
        {QStringLiteral("pushed"),
         [](db::Connection& c) {
             return textOrNone(c.queryValue("SELECT pushed_at FROM sync_cursor WHERE id = 1"))
                 .value_or(QStringLiteral("never"));
         }},
        // Copies of damaged write-ahead logs kept beside the database, each
        // with what the guard found in it.
        {QStringLiteral("wal copies"),
         [](db::Connection& c) {
             const QStringList copies = db::WalGuard::keptCopies(c.path());
             QStringList described;
             for (const QString& copy : copies) {
                 // inspectWal needs the full path, so the name is resolved against the database's
                 // folder; the report shows the name as keptCopies gave it.
                 const QString file = QFileInfo(c.path()).dir().filePath(copy);
                 described << copy + QStringLiteral(" (") + db::inspectWal(file).describe() +
                                  QLatin1Char(')');
             }
             return copies.isEmpty() ? QStringLiteral("none")
                                     : described.join(QStringLiteral(", "));
         }},
    };
    return readers;
}

QString unreadable(const QString& error) {
    return QStringLiteral("unreadable (") + error + QLatin1Char(')');
}

// Only letters, digits, "-" and "_" from the terminal code reach the file
// name: the code comes from synchronised data and must not name a folder.
QString safeCode(const QString& code) {
    QString out;
    out.reserve(code.size());
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, because QChar's own letter test would also let through letters of
        // other scripts. Each rejected code unit becomes one "_", so "A/1 b" gives "A_1_b", and
        // different codes can end up with the same text.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        out.append(plain ? c : QLatin1Char('_'));
    }
    return out;
}

}  // namespace

// Errors are caught at two levels: inside the loop for a single reader, and around the read for
// the pool. The pool is taken by value so that the coroutine keeps its own reference while
// suspended.
QCoro::Task<SupportFacts> SupportLog::readFacts(std::shared_ptr<db::ConnectionPool> pool) {
    try {
        co_return co_await pool->read([](db::Connection& connection) {
            SupportFacts facts;
            for (const auto& [label, read] : factReaders()) {
                // Caught per fact, so a failing query costs its own line and the remaining readers
                // still run.
                try {
                    facts.emplace_back(label, read(connection));
                } catch (...) {
                    facts.emplace_back(label, unreadable(errorText(std::current_exception())));
                }
            }
            return facts;
        });
    } catch (...) {
        // The pool itself failed (closed, say): every fact says why.
        const QString why = unreadable(errorText(std::current_exception()));
        SupportFacts facts;
        // Uses the same table, so the report keeps its labels and their order even when no reader
        // ran.
        for (const auto& reader : factReaders()) {
            facts.emplace_back(reader.first, why);
        }
        co_return facts;
    }
}

// Without a path the result is empty, which compose turns into its "no log file" line.
std::vector<SupportLogFile> SupportLog::readLogs(const std::optional<QString>& logPath) {
    std::vector<SupportLogFile> logs;
    if (!logPath) {
        return logs;
    }
    // Older file first, so the joined text runs forward in time: "app.log.1", then "app.log".
    for (const QString& path : {*logPath + QStringLiteral(".1"), *logPath}) {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            continue;  // vanished or unreadable: left out
        }
        const QByteArray bytes = file.readAll();
        // readAll has no error result of its own, so the file's state is checked afterwards; a
        // partly read file is dropped.
        if (file.error() != QFileDevice::NoError) {
            continue;
        }
        // A new decoder for each file, since it keeps state: a character cut off at the end of one
        // file must not affect the start of the next.
        QStringDecoder utf8(QStringDecoder::Utf8);
        logs.push_back({QFileInfo(path).fileName(), utf8(bytes)});
    }
    return logs;
}

QString SupportLog::compose(const SupportFacts& facts, const QDateTime& time,
                            const std::vector<SupportLogFile>& logs,
                            const std::optional<QString>& terminalCode) {
    QString out;
    const auto line = [&out](const QString& text) {
        out += text;
        out += QLatin1Char('\n');
    };
    line(QStringLiteral("Velora \u2014 support log"));
    line(QStringLiteral("version:   ") + Env::version());
    // A missing and an empty code both show as "-". The code appears unchanged here, while
    // fileName passes it through safeCode.
    line(QStringLiteral("terminal:  ") +
         (terminalCode && !terminalCode->isEmpty() ? *terminalCode : QStringLiteral("-")));
    line(QStringLiteral("generated: ") +
         time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    for (const auto& [label, value] : facts) {
        // Pads after the colon: "pulled:" has 7 characters and gets 4 spaces.
        line((label + QLatin1Char(':')).leftJustified(kLabelWidth, QLatin1Char(' ')) + value);
    }
    if (logs.empty()) {
        line(QString());
        // The last line: lines are separated, not ended, by a line break.
        out += QStringLiteral("(no log file on this device)");
    }
    for (const SupportLogFile& log : logs) {
        line(QString());
        line(QStringLiteral("\u2500\u2500\u2500\u2500 ") + log.name +
             QStringLiteral(" \u2500\u2500\u2500\u2500"));
        out += log.text;
        // Ends the text with a line break if it lacks one, so that the next file's heading starts
        // on its own line.
        if (!log.text.endsWith(QLatin1Char('\n'))) {
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// The name is precise to the minute, so two reports for one terminal within the same minute share
// a name. A code "A/1" starts it with "support-A_1-".
QString SupportLog::fileName(const QDateTime& time, const std::optional<QString>& terminalCode) {
    const QDateTime local = time.toLocalTime();
    const QString who = terminalCode && !terminalCode->isEmpty() ? safeCode(*terminalCode)
                                                                 : QStringLiteral("device");
    return QStringLiteral("support-") + who + QLatin1Char('-') +
           local.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
           local.toString(QStringLiteral("HHmm"));
}

}  // namespace velora
