#pragma once

#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velora {

// Facts in their fixed order: (short English label, value text).
using SupportFacts = std::vector<std::pair<QString, QString>>;

struct SupportLogFile {
    QString name;  // the last segment of the file's path
    QString text;
    bool operator==(const SupportLogFile&) const = default;
};

// The plain text file staff send to support: build, terminal, where
// synchronisation stands and what the program has logged. Nothing is sent
// anywhere by this class.
class SupportLog {
public:
    // divergence, outbox, quarantine, pulled, pushed, and the copies of
    // damaged write-ahead logs kept beside the database. Never fails: a fact
    // whose read fails reads "unreadable (" + the error's text + ")".
    static QCoro::Task<SupportFacts> readFacts(std::shared_ptr<db::ConnectionPool> pool);

    // The older generation (path + ".1"), then the live file, each when it
    // exists and can be read; malformed UTF-8 becomes replacement characters.
    // Synchronous: the two files stay under about 4 MiB together.
    static std::vector<SupportLogFile> readLogs(const std::optional<QString>& logPath);

    static QString compose(const SupportFacts& facts, const QDateTime& time,
                           const std::vector<SupportLogFile>& logs,
                           const std::optional<QString>& terminalCode);

    // "support-" + terminal code or "device" + "-yyyyMMdd-HHmm" (local time),
    // without extension.
    static QString fileName(const QDateTime& time, const std::optional<QString>& terminalCode);
};

}  // namespace velora
