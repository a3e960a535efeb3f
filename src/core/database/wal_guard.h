#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora::db {

// What a write-ahead log holds, read without a key (frame headers and
// checksums lie outside the encryption).
struct WalInspection {
    // Frames SQLite replays: the run of valid frames from the start.
    std::int64_t validFrames = 0;
    // Frames after the point where replay stops that carry the header's
    // current salts and a checksum that fits their predecessor: frames of this
    // log's generation that SQLite will silently leave out.
    std::int64_t strandedFrames = 0;

    // An uncommitted or torn tail and stale frames of earlier generations are
    // what a crash normally leaves; only stranded frames are damage.
    bool damaged() const { return strandedFrames > 0; }
};

// Reads the log at `walPath`; a missing, empty or unreadable log, or one
// whose header SQLite would not accept, is not damaged.
WalInspection inspectWal(const QString& walPath);

// Guards the open of a pool's write connection against a damaged log. SQLite
// stops replaying a log at its first bad frame, opens the file without a word,
// and the last close then checkpoints and deletes the log with the frames it
// left out. So before the writer opens a file whose log is not empty, the log
// is copied; once the open has succeeded and the copy shows damage, the copy
// is kept beside the database as "<file>-wal.damaged-<UTC time>" (the newest
// kKeptCopies of them) and logged as an error; otherwise it is dropped.
class WalGuard {
public:
    static constexpr int kKeptCopies = 5;

    // Copies a non-empty "<databasePath>-wal". Never throws: a log that cannot
    // be copied is logged and the open goes on unguarded.
    explicit WalGuard(QString databasePath);
    ~WalGuard();
    WalGuard(const WalGuard&) = delete;
    WalGuard& operator=(const WalGuard&) = delete;

    // After the open succeeded: the path of the kept copy when the log was
    // damaged, else none. The destructor drops an unsettled copy.
    std::optional<QString> settle(const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The kept copies beside `databasePath`, newest first.
    static QStringList keptCopies(const QString& databasePath);

private:
    QString m_databasePath;
    QString m_copy;
};

}  // namespace velora::db
