/*
 * Copies a database's write-ahead log before the database is opened, checks the copy frame by
 * frame and decides whether it is worth keeping. The WalGuard constructor makes the working copy,
 * settle() runs inspectWal on it and then deletes it, renames it or matches it with a copy kept
 * earlier, and the destructor removes one that was never settled. Choices made through
 * acceptDamage wait in a process-wide map until a later settle() for the same path takes them out.
 */
#include "core/database/wal_guard.h"

#include "core/utils/logger.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <map>
#include <mutex>

namespace velora::db {

namespace {

const Logger& walGuardLog() {
    static const Logger logger(QStringLiteral("db"));
    return logger;
}

constexpr qint64 kHeaderBytes = 32;
constexpr qint64 kFrameHeaderBytes = 24;
// The magic number with its lowest bit clear. inspectWal masks that bit off for the comparison and
// then reads it as the byte order of the checksum words, set meaning big-endian.
constexpr std::uint32_t kWalGuardMagic = 0x377f0682;
constexpr std::uint32_t kVersion = 3007000;
const char* const kDamagedInfix = "-wal.damaged-";

std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t littleEndian(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           std::uint32_t{p[0]};
}

using Checksum = std::array<std::uint32_t, 2>;

// SQLite's log checksum: 32-bit words in the byte order the magic number
// names, summed in pairs and chained from `seed`.
Checksum checksum(bool bigEndianWords, const unsigned char* data, qint64 bytes, Checksum seed) {
    std::uint32_t s1 = seed[0];
    std::uint32_t s2 = seed[1];
    // Takes eight bytes a turn and would ignore a shorter rest. The lengths passed in are 24, 8
    // and a page size that is a power of two from 512 up, so nothing is left over.
    for (qint64 i = 0; i + 8 <= bytes; i += 8) {
        const std::uint32_t a = bigEndianWords ? bigEndian(data + i) : littleEndian(data + i);
        const std::uint32_t b =
            bigEndianWords ? bigEndian(data + i + 4) : littleEndian(data + i + 4);
        // The order matters, since s2 adds the s1 just updated. From seed {0, 0} the words 1, 2
        // give {1, 3}, and 3, 4 after them give {7, 14}. Sums wrap modulo 2^32, as unsigned
        // arithmetic does.
        s1 += a + s2;
        s2 += b + s1;
    }
    return {s1, s2};
}

// The mask test accepts powers of two only: 4096 & 4095 is 0, while 1000 & 999 is 992.
bool validPageSize(std::uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

QString copyPathOf(const QString& databasePath) {
    return databasePath + QStringLiteral("-wal.copy");
}

// Damage the owner accepted, by database path: the kept copy the log must
// still equal. Guards run on pool writer threads, hence the lock.
std::mutex g_walAcceptedMutex;
std::map<QString, QString> g_walAccepted;

QByteArray walGuardBytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString WalInspection::describe() const {
    QString text = QStringLiteral(
                       "%1 frame(s) replayed, %2 frame(s) after them left out, %3 of "
                       "them ending a transaction")
                       .arg(validFrames)
                       .arg(strandedFrames)
                       .arg(strandedCommits);
    if (brokenCommit) {
        text += QStringLiteral(", the last committed frame damaged");
    }
    return text;
}

// Each early return hands back the zeroed result, for which damaged() is false.
WalInspection inspectWal(const QString& walPath) {
    WalInspection result;
    QFile file(walPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kHeaderBytes) {
        return result;
    }
    const QByteArray headerBytes = file.read(kHeaderBytes);
    if (headerBytes.size() != kHeaderBytes) {
        return result;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(headerBytes.constData());
    const std::uint32_t magic = bigEndian(header);
    const std::uint32_t pageSize = bigEndian(header + 8);
    if ((magic & ~1u) != kWalGuardMagic || bigEndian(header + 4) != kVersion ||
        !validPageSize(pageSize)) {
        return result;
    }
    const bool bigEndianWords = (magic & 1u) != 0;
    const std::uint32_t salt1 = bigEndian(header + 16);
    const std::uint32_t salt2 = bigEndian(header + 20);
    // The header's own checksum covers its first 24 bytes and is also the seed for the first
    // frame, which is why both chains below start from it.
    const Checksum stored{bigEndian(header + 24), bigEndian(header + 28)};
    // A header whose checksum fails makes SQLite ignore the whole log: replay
    // stops before the first frame.
    bool replaying = checksum(bigEndianWords, header, 24, {0, 0}) == stored;
    Checksum running = stored;   // the chain as SQLite follows it
    Checksum previous = stored;  // the checksum the previous frame claims

    // With 4096-byte pages each frame takes 4120 bytes.
    const qint64 frameBytes = kFrameHeaderBytes + pageSize;
    for (;;) {
        const QByteArray frameData = file.read(frameBytes);
        if (frameData.size() != frameBytes) {
            break;  // a frame cut short: the torn end of the log
        }
        const auto* frame = reinterpret_cast<const unsigned char*>(frameData.constData());
        const bool currentSalts = bigEndian(frame + 8) == salt1 && bigEndian(frame + 12) == salt2;
        const Checksum claimed{bigEndian(frame + 16), bigEndian(frame + 20)};
        // Frames with other salts are left from an earlier generation of the log, and page number
        // 0 names no page; neither can count as valid or stranded.
        const bool usable = currentSalts && bigEndian(frame) != 0;
        // The sum covers the first 8 bytes of the frame header and the page. The salts and the
        // checksum itself, bytes 8 to 23, stay outside it.
        const auto chained = [&](Checksum seed) {
            const Checksum head = checksum(bigEndianWords, frame, 8, seed);
            return checksum(bigEndianWords, frame + kFrameHeaderBytes, pageSize, head);
        };
        if (replaying) {
            if (usable && chained(running) == claimed) {
                ++result.validFrames;
                running = claimed;
            } else {
                // Replay never resumes once it has stopped, so brokenCommit is decided by this one
                // frame and later frames can only be stranded.
                replaying = false;
                // A whole frame of this generation that says it ends a
                // transaction (the database size after the commit is set):
                // that commit had returned, so losing it is damage.
                result.brokenCommit = usable && bigEndian(frame + 4) != 0;
            }
        } else if (usable && chained(previous) == claimed) {
            // Say five frames, the last a commit, with a byte of page data damaged in the third.
            // Two are valid and the third ends replay, but its claimed checksum is intact, so the
            // fourth still fits it and the fifth fits the fourth: two stranded frames, one
            // stranded commit.
            ++result.strandedFrames;
            if (bigEndian(frame + 4) != 0) {
                ++result.strandedCommits;
            }
        }
        // Updated for bad frames too, because the next frame was chained from what this one
        // claims, not from what its bytes now add up to.
        previous = claimed;
    }
    return result;
}

WalGuard::WalGuard(QString databasePath) : m_databasePath(std::move(databasePath)) {
    const QString wal = m_databasePath + QStringLiteral("-wal");
    const QFileInfo info(wal);
    if (!info.exists() || info.size() == 0) {
        return;
    }
    const QString copy = copyPathOf(m_databasePath);
    // QFile::copy refuses to overwrite, so a working copy left by an earlier run would make the
    // copy below fail.
    QFile::remove(copy);
    if (!QFile::copy(wal, copy)) {
        walGuardLog().warning(QStringLiteral("Could not copy the write-ahead log %1 before opening")
                                  .arg(QDir::toNativeSeparators(wal)));
        // Clears away a partial copy. m_copy stays empty, so settle() reports no damage.
        QFile::remove(copy);
        return;
    }
    m_copy = copy;
}

WalGuard::~WalGuard() {
    if (!m_copy.isEmpty()) {
        QFile::remove(m_copy);
    }
}

std::optional<QString> WalGuard::settle(const QDateTime& now) {
    if (m_copy.isEmpty()) {
        return std::nullopt;
    }
    // Taking the path out of m_copy keeps the destructor from deleting a copy that is to be kept,
    // so from here each path deals with the file itself. A second settle() finds m_copy empty and
    // returns none.
    const QString copy = std::exchange(m_copy, QString());
    const WalInspection inspection = inspectWal(copy);
    m_findings = inspection;
    if (!inspection.damaged()) {
        QFile::remove(copy);
        return std::nullopt;
    }
    {
        std::lock_guard lock(g_walAcceptedMutex);
        const auto it = g_walAccepted.find(m_databasePath);
        if (it != g_walAccepted.end()) {
            const QString acceptedCopy = it->second;
            // Erased before the comparison, so an acceptance is used up even when the log no
            // longer matches it; the changed log is then handled as new damage.
            g_walAccepted.erase(it);
            if (walGuardBytesOf(acceptedCopy) == walGuardBytesOf(copy)) {
                QFile::remove(copy);
                m_accepted = true;
                walGuardLog().severe(
                    QStringLiteral("Opening %1 without what its damaged write-ahead log lost "
                                   "(%2), as the owner chose; the copy stays at %3")
                        .arg(QDir::toNativeSeparators(m_databasePath), inspection.describe(),
                             QDir::toNativeSeparators(acceptedCopy)));
                return acceptedCopy;
            }
        }
    }
    // The same damaged log met again (a second start before anyone acted):
    // the copy already kept stands for it, so repeated starts never push out
    // the copies of earlier damage.
    const QStringList earlier = keptCopies(m_databasePath);
    // Only the newest kept copy is compared; a log equal to an older one is stored again.
    if (!earlier.isEmpty()) {
        const QString newest = QFileInfo(m_databasePath).dir().filePath(earlier.front());
        if (walGuardBytesOf(newest) == walGuardBytesOf(copy)) {
            QFile::remove(copy);
            walGuardLog().severe(
                QStringLiteral("The write-ahead log of %1 is still damaged (%2); its copy is "
                               "kept as %3 and the file is not opened")
                    .arg(QDir::toNativeSeparators(m_databasePath), inspection.describe(),
                         QDir::toNativeSeparators(newest)));
            return newest;
        }
    }
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString kept = m_databasePath + QLatin1String(kDamagedInfix) + stamp;
    // Two copies within the same second would share a name, so the second gets the suffix "-2".
    for (int n = 2; QFileInfo::exists(kept); ++n) {
        kept = m_databasePath + QLatin1String(kDamagedInfix) + stamp + QLatin1Char('-') +
               QString::number(n);
    }
    // When the rename fails, the log copy stays under its working name and that path is returned
    // instead.
    if (!QFile::rename(copy, kept)) {
        kept = copy;
    }
    walGuardLog().severe(
        QStringLiteral("The write-ahead log of %1 is damaged (%2): committed frames, which may "
                       "hold acknowledged sales, cannot be replayed; a copy of the log is kept "
                       "as %3 and the file is not opened")
            .arg(QDir::toNativeSeparators(m_databasePath), inspection.describe(),
                 QDir::toNativeSeparators(kept)));
    // Listed after the rename, so the new copy counts towards the limit: with five kept before it,
    // the sixth at index 5, the oldest, is removed.
    const QStringList copies = keptCopies(m_databasePath);
    for (qsizetype i = kKeptCopies; i < copies.size(); ++i) {
        QFile::remove(QFileInfo(m_databasePath).dir().filePath(copies[i]));
    }
    return kept;
}

// A later choice for the same path replaces the earlier one. The path is the map key as given, so
// it has to be spelled as it was for the guard.
void WalGuard::acceptDamage(const QString& databasePath, const QString& keptCopy) {
    std::lock_guard lock(g_walAcceptedMutex);
    g_walAccepted[databasePath] = keptCopy;
}

// Returns bare file names, which callers join to the database's directory. The UTC stamp has a
// fixed width, so name order follows time and reversing it puts the newest first.
QStringList WalGuard::keptCopies(const QString& databasePath) {
    const QFileInfo database(databasePath);
    QStringList names = database.dir().entryList(
        {database.fileName() + QLatin1String(kDamagedInfix) + QLatin1Char('*')}, QDir::Files,
        QDir::Name);
    std::reverse(names.begin(), names.end());
    return names;
}

}  // namespace velora::db
