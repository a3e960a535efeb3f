/*
 * Pins down the exact text and file name of a support log, and how the log files that go into it
 * are read. readLogs turns the path of the live log into names and texts, older first, which is
 * the form compose places after its header and facts. The time and the facts are fixed, so the
 * expected output can be spelled out character by character.
 */
#include "core/diagnostics/support_log.h"
#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velora {
namespace {

// Month, day, hour, minute and second have one digit, so missing zero padding would show.
const QDateTime kTime(QDate(2026, 3, 7), QTime(9, 5, 3, 120));

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const SupportFacts kFacts = {
    {"divergence", "never checked"},
    {"outbox", "0 transaction(s), 0 row(s) waiting"},
    {"quarantine", "0 open"},
    {"pulled", "never"},
    {"pushed", "never"},
};

// The label and its colon fill eleven characters: "outbox:" has seven and gets four spaces, while
// "divergence:" has eleven and gets none.
TEST(SupportLogCompose, WithoutLogFilesOrTerminal) {
    EXPECT_EQ(SupportLog::compose(kFacts, kTime, {}, std::nullopt),
              "Velora \u2014 support log\n"
              "version:   1.0.5+22\n"
              "terminal:  -\n"
              "generated: 2026-03-07T09:05:03.120\n"
              "divergence:never checked\n"
              "outbox:    0 transaction(s), 0 row(s) waiting\n"
              "quarantine:0 open\n"
              "pulled:    never\n"
              "pushed:    never\n"
              "\n"
              "(no log file on this device)");
}

TEST(SupportLogCompose, LogFilesFollowInOrderEachEndingInOneLineBreak) {
    // The first text ends in a line break and the second does not; both must come out with exactly
    // one, and a blank line stands before each heading.
    const QString text = SupportLog::compose(
        {{"pulled", "2026-03-01T08:00:00.000Z"}}, kTime,
        {{"pharmacy.log.1", "old line\n"}, {"pharmacy.log", "new line"}}, QString("T1"));
    EXPECT_TRUE(text.startsWith("Velora \u2014 support log\nversion:   1.0.5+22\nterminal:  T1\n"));
    EXPECT_TRUE(
        text.endsWith("pulled:    2026-03-01T08:00:00.000Z\n"
                      "\n"
                      "\u2500\u2500\u2500\u2500 pharmacy.log.1 \u2500\u2500\u2500\u2500\n"
                      "old line\n"
                      "\n"
                      "\u2500\u2500\u2500\u2500 pharmacy.log \u2500\u2500\u2500\u2500\n"
                      "new line\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("no log file"));
}

TEST(SupportLogFileName, TerminalOrDevice) {
    EXPECT_EQ(SupportLog::fileName(kTime, QString("T1")), "support-T1-20260307-0905");
    EXPECT_EQ(SupportLog::fileName(kTime, std::nullopt), "support-device-20260307-0905");
    // A terminal that is present but empty counts as no terminal.
    EXPECT_EQ(SupportLog::fileName(kTime, QString()), "support-device-20260307-0905");
    // A code from synchronised data never names a folder.
    EXPECT_EQ(SupportLog::fileName(kTime, QString("../A/B")), "support-___A_B-20260307-0905");
}

TEST(SupportLogReadLogs, OlderGenerationFirstAndMalformedBytesReplaced) {
    QTemporaryDir dir;
    const QString live = dir.filePath("pharmacy.log");
    EXPECT_TRUE(SupportLog::readLogs(std::nullopt).empty());
    // A path whose file does not exist gives an empty list, just as no path does.
    EXPECT_TRUE(SupportLog::readLogs(live).empty());

    // The byte 0xff cannot occur in UTF-8, so it decodes to one U+FFFD and the text around it
    // survives.
    put(live, "ok \xff end\n");
    auto logs = SupportLog::readLogs(live);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], (SupportLogFile{"pharmacy.log", QString("ok \uFFFD end\n")}));

    // Written after the live file, yet expected first: the order follows the generation, not the
    // time of writing.
    put(live + ".1", "older");
    logs = SupportLog::readLogs(live);
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0], (SupportLogFile{"pharmacy.log.1", "older"}));
    EXPECT_EQ(logs[1].name, "pharmacy.log");
}

}  // namespace
}  // namespace velora
