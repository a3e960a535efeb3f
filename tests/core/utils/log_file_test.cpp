/*
 * Checks the log file on a real disk: appending, rotation to a single older generation, and giving
 * up after a failed write. Size is looked at when a line is written, and a file already at the
 * limit is first moved to the ".1" name. Failing to rotate and failing to write are treated
 * differently: the first keeps logging to the same file and tries again later, the second turns
 * the file off for good. Tests prepare the files before they create the LogFile, then compare
 * sizes and contents.
 */
#include "core/utils/log_file.h"

#include "core/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace velora {
namespace {

// The tests create LogFile without a limit of their own, so the sizes they prepare have to follow
// this default.
constexpr qint64 kLimit = LogFile::kDefaultMaxBytes;

class LogFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("pharmacy.log")); }
    QString previous() const { return path() + QStringLiteral(".1"); }

    // Replaces whatever the file held. A failed assertion here leaves only this helper, and the
    // test goes on with its own checks.
    static void fill(const QString& file, qint64 bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(QByteArray(bytes, 'a')), bytes);
    }
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(LogFileTest, AppendsLinesInUtf8) {
    LogFile log(path());
    log.write(QStringLiteral("first"));
    log.write(QStringLiteral("ثانٍ"));
    EXPECT_EQ(read(path()), QStringLiteral("first\nثانٍ\n").toUtf8());
    EXPECT_FALSE(log.disabled());
    EXPECT_FALSE(QFileInfo::exists(previous()));
}

TEST_F(LogFileTest, RotatesAtTheLimitAndNotBelow) {
    struct Case {
        qint64 size;
        bool rotates;
    };
    // The size before the write decides. At one byte below the limit the five bytes of "next\n"
    // take the file past it, and still nothing is rotated until the following write.
    for (const Case& c : {Case{kLimit - 1, false}, Case{kLimit, true}, Case{kLimit + 10, true}}) {
        SCOPED_TRACE(c.size);
        // A case that rotated leaves its older generation behind, which would spoil the next
        // case's checks.
        QFile::remove(previous());
        fill(path(), c.size);
        LogFile log(path());
        log.write(QStringLiteral("next"));
        if (c.rotates) {
            EXPECT_EQ(QFileInfo(previous()).size(), c.size);
            EXPECT_EQ(read(path()), QByteArray("next\n"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(previous()));
            EXPECT_EQ(QFileInfo(path()).size(), c.size + 5);
        }
    }
}

TEST_F(LogFileTest, RotationReplacesTheOlderGeneration) {
    fill(previous(), 10);
    fill(path(), kLimit);
    LogFile log(path());
    log.write(QStringLiteral("fresh"));
    EXPECT_EQ(QFileInfo(previous()).size(), kLimit);
    EXPECT_EQ(read(path()), QByteArray("fresh\n"));
    // Only the current file and one older generation remain: the 10-byte file was replaced, not
    // moved on to another name.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(LogFileTest, UndeletableOlderGenerationKeepsAppendingAndRetries) {
    // A non-empty directory in place of ".1" cannot be removed as a file, even
    // by root.
    ASSERT_TRUE(QDir().mkpath(previous() + QStringLiteral("/inside")));
    fill(path(), kLimit);
    LogFile log(path());
    log.write(QStringLiteral("kept"));
    EXPECT_FALSE(log.disabled());
    // The line was added to the full file: the limit gives way rather than a log line being lost.
    EXPECT_EQ(QFileInfo(path()).size(), kLimit + 5);
    EXPECT_TRUE(QFileInfo(previous()).isDir());

    ASSERT_TRUE(QDir(previous()).removeRecursively());
    log.write(QStringLiteral("rotated"));
    // With the obstacle gone the next write rotates the whole file, including the five bytes of
    // "kept\n" that went over the limit.
    EXPECT_EQ(QFileInfo(previous()).size(), kLimit + 5);
    EXPECT_EQ(read(path()), QByteArray("rotated\n"));
}

TEST_F(LogFileTest, FirstFailedWriteDisablesForGood) {
    // Tests run as root, so a read-only folder would not stop the write: a
    // regular file where the folder should be does.
    const QString folder = m_dir.filePath(QStringLiteral("logs"));
    fill(folder, 1);
    const QString file = folder + QStringLiteral("/pharmacy.log");
    LogFile log(file);
    log.write(QStringLiteral("lost"));
    EXPECT_TRUE(log.disabled());

    // Now the path could be written to, so the missing file shows that the first failure is
    // remembered and the write is not tried again.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    log.write(QStringLiteral("never written"));
    EXPECT_TRUE(log.disabled());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(LogFileTest, AFullDiskDisablesTheFile) {
    fill(path(), 100);
    LogFile log(path());
    {
        const testing::FileSizeLimit full(110);
        // With its newline the line is 41 bytes; on top of the 100 already there it passes the
        // limit of 110, so the write cannot complete. The guard's block ends before the next
        // write, which must be dropped because the file is disabled.
        log.write(QString(40, QChar(u'x')));
    }
    EXPECT_TRUE(log.disabled());
    log.write(QStringLiteral("never written"));
    EXPECT_FALSE(read(path()).contains("never written"));
}

TEST_F(LogFileTest, ProcessWideFileAndPath) {
    // Starts from a known state, as the installed file is shared by the whole process.
    logfile::install(nullptr);
    EXPECT_EQ(logfile::logFilePath(), std::nullopt);
    EXPECT_EQ(logfile::instance(), nullptr);
    logfile::install(std::make_unique<LogFile>(path()));
    EXPECT_EQ(logfile::logFilePath(), path());
    ASSERT_NE(logfile::instance(), nullptr);
    // Takes the file out again, so that later tests do not log into a folder that is deleted with
    // this fixture.
    logfile::install(nullptr);
}

}  // namespace
}  // namespace velora
