#pragma once

#include "core/database/database_error.h"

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
    // Those of them that end a transaction: commits that had returned. Without
    // one, the stranded frames are a transaction that never committed.
    std::int64_t strandedCommits = 0;
    // The frame where replay stops is whole, of this generation and ends a
    // transaction: a commit that was on disk, lost to a damaged byte. A torn
    // tail is a last frame cut short, which no commit ever returned from.
    bool brokenCommit = false;

    // An uncommitted or torn tail and stale frames of earlier generations are
    // what a crash normally leaves; stranded commits and a broken commit frame
    // are damage.
    bool damaged() const { return strandedCommits > 0 || brokenCommit; }
    // The findings in one English line, for the log and the support file.
    QString describe() const;
};

// Reads the log at `walPath`; a missing, empty or unreadable log, or one
// whose header SQLite would not accept, is not damaged.
WalInspection inspectWal(const QString& walPath);

// Guards the open of a pool's write connection against a damaged log. SQLite
// stops replaying a log at its first bad frame, opens the file without a word,
// and the next write or the last close overwrites or deletes the frames it
// left out. So before the writer opens a file whose log is not empty, the log
// is copied and read; when it shows damage, the copy is kept beside the
// database as "<file>-wal.damaged-<UTC time>" (the newest kKeptCopies of
// them), logged as an error, and the pool refuses to open the file
// (DamagedLogError) until the owner has accepted the loss (acceptDamage);
// otherwise the copy is dropped.
class WalGuard {
public:
    static constexpr int kKeptCopies = 5;

    // Copies a non-empty "<databasePath>-wal". Never throws: a log that cannot
    // be copied is logged and the open goes on unguarded.
    explicit WalGuard(QString databasePath);
    ~WalGuard();
    WalGuard(const WalGuard&) = delete;
    WalGuard& operator=(const WalGuard&) = delete;

    // Before the open: the path of the kept copy when the log is damaged,
    // else none. A log the owner accepted (byte for byte the copy named to
    // acceptDamage) is not kept twice: the accepted copy's path is returned
    // and accepted() holds. The destructor drops an unsettled copy.
    std::optional<QString> settle(const QDateTime& now = QDateTime::currentDateTimeUtc());
    bool accepted() const { return m_accepted; }
    const WalInspection& findings() const { return m_findings; }

    // The owner's choice to open `databasePath` without what its damaged log
    // lost: the next guard of that file whose log still equals `keptCopy`
    // lets the open go on (once). Kept in memory only: after a restart the
    // choice is asked for again.
    static void acceptDamage(const QString& databasePath, const QString& keptCopy);

    // The kept copies beside `databasePath`, newest first.
    static QStringList keptCopies(const QString& databasePath);

private:
    QString m_databasePath;
    QString m_copy;
    WalInspection m_findings;
    bool m_accepted = false;
};

}  // namespace velora::db
