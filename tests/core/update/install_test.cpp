/*
 * Runs UpdateService::install on a file on disk and checks three outcomes: a matching file is
 * started and the exit is called, a file that no longer matches its release is deleted unstarted,
 * and a failed start leaves the file in place with no exit. The fixture hands install a launcher
 * and an exit that only record, so the test process survives its own exit. The end-to-end test,
 * built off Windows when a helper path is defined, uses the real pair in a separate process and
 * reads the log its script leaves.
 */
#include "update_fixture.h"

#include "support/wait.h"

#include <QProcess>

namespace velora::update_test {
namespace {

using velora::testing::await;
using velora::testing::waitUntil;

class RecordingLauncher : public InstallerLauncher {
public:
    void startDetached(const QString& program, const QStringList& arguments) override {
        // Recorded before the throw, so a refused start still counts as a call.
        calls.emplace_back(program, arguments);
        if (refuse) {
            throw std::runtime_error("cannot start");
        }
    }
    std::vector<std::pair<QString, QStringList>> calls;
    bool refuse = false;
};

class FakeExit : public ProcessExit {
public:
    // Unlike a real exit this returns, so install() runs on to its end and the test can look at
    // the codes afterwards.
    void exit(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class InstallTest : public ::testing::Test {
protected:
    // Members initialise in the order written: release is built from bytes, and file from temp, so
    // both sources must stay above them.
    QTemporaryDir temp;
    UpdateLog log;
    RecordingLauncher launcher;
    FakeExit exit;
    QByteArray bytes = QByteArrayLiteral("MZ the installer");
    PlatformRelease release = PlatformRelease::fromJson(releaseJson(41, bytes));
    QString file = temp.filePath(QStringLiteral("velora-41.exe"));

    // The release and both doubles come from the fixture, so a test varies only what lies at the
    // file's path. A failure inside the coroutine comes out of await as an exception, which the
    // failure tests rely on.
    void install() {
        auto installing = UpdateService::install(file, release, launcher, exit);
        await(std::move(installing));
    }
};

TEST_F(InstallTest, StartsTheVerifiedInstallerWithItsSwitchesAndExits) {
    writeAll(file, bytes);
    install();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].first, file);
    // The order of the switches is part of the check. The log path is install.log in the
    // installer's own folder, in native separators.
    EXPECT_EQ(launcher.calls[0].second,
              (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                           QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS"),
                           QStringLiteral("/LOG=") + QDir::toNativeSeparators(temp.filePath(
                                                         QStringLiteral("install.log")))}));
    EXPECT_EQ(exit.codes, std::vector<int>{0});
    EXPECT_EQ(log.messages().last(), QStringLiteral("Installer started, exiting for it: ") + file);
}

TEST_F(InstallTest, AHeldFileChangedSinceItsDownloadIsDeletedAndNeverStarted) {
    QByteArray changed = bytes;
    changed[0] = 'N';
    // One copy has the right 16 bytes but starts with N, so its size alone would not give it away;
    // one is 17 bytes long; one is empty.
    for (const QByteArray& held : {changed, bytes + "!", QByteArray()}) {
        SCOPED_TRACE(held.toStdString());
        writeAll(file, held);
        try {
            install();
            ADD_FAILURE() << "started";
        } catch (const UpdateFailure& failure) {
            EXPECT_EQ(failure.message(),
                      QStringLiteral("الملف الذي وصل لا يطابق التحديث المنشور. أعد المحاولة."));
        }
        // writeAll puts the file back in each round, so this proves the deletion for each of the
        // three contents.
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_TRUE(exit.codes.empty());
}

TEST_F(InstallTest, AnInstallerThatCannotStartFailsAndTheProgramGoesOn) {
    writeAll(file, bytes);
    launcher.refuse = true;
    // The launcher's own exception has to reach the caller. The contents were good, so the file
    // stays, unlike in the mismatch test.
    EXPECT_THROW(install(), std::runtime_error);
    EXPECT_TRUE(exit.codes.empty());
    EXPECT_TRUE(QFileInfo::exists(file));
}

#if defined(VELORA_INSTALL_HELPER) && !defined(Q_OS_WIN)
// The whole road on Linux: a signed manifest from loopback names a shell
// script, which a helper program downloads, verifies and starts with the real
// launcher and the real exit. The script records what it was given and waits
// until the helper is gone before it writes its last line.
TEST(InstallEndToEnd, TheStartedInstallerRunsOnAfterTheProgramHasExited) {
    QTemporaryDir temp;
    const KeyPair pair = KeyPair::make();
    // The lines go to a .tmp file that is renamed at the very end, so the log's appearance means
    // it is complete. The wait is at most 400 rounds of 0.05 s, about 20 s, which stays under the
    // 30 s the test allows for the log.
    const QByteArray script = QByteArrayLiteral(
        "#!/bin/sh\n"
        "for a in \"$@\"; do case \"$a\" in /LOG=*) log=\"${a#/LOG=}\";; esac; done\n"
        "{ for a in \"$@\"; do echo \"arg $a\"; done; echo \"ppid $PPID\"; } > \"$log.tmp\"\n"
        "i=0\n"
        "while kill -0 \"$VELORA_HELPER_PID\" 2>/dev/null && [ $i -lt 400 ]; do sleep 0.05; "
        "i=$((i+1)); done\n"
        "if kill -0 \"$VELORA_HELPER_PID\" 2>/dev/null; then echo 'helper still running' >> "
        "\"$log.tmp\"; else echo 'ran on after the helper' >> \"$log.tmp\"; fi\n"
        "mv \"$log.tmp\" \"$log\"\n");
    const QByteArray manifest =
        pair.sign(bytesOf(payloadJson({{"windows", releaseJson(41, script, "dl/setup.sh")}})));
    LoopbackHost host([&](httplib::Server& server, LoopbackHost&) {
        server.Get("/velora/manifest.json", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest.toStdString(), "application/json");
        });
        server.Get("/velora/dl/setup.sh", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(script.toStdString(), "application/octet-stream");
        });
    });
    const QString folder = temp.filePath(QStringLiteral("velora-update"));

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    // Four arguments and the program name make the five the helper insists on. It reports itself
    // as build 40, so the manifest's 41 is an offer, and it sets VELORA_HELPER_PID, which the
    // script inherits.
    helper.start(
        QStringLiteral(VELORA_INSTALL_HELPER),
        {host.manifestUrl().toString(), pair.publicHex(), QString::fromLatin1(kContext), folder});
    ASSERT_TRUE(helper.waitForFinished(60'000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    // 2 would mean wrong arguments, 3 no offer, 4 an exception, and 5 that install came back
    // without ending the program.
    EXPECT_EQ(helper.exitCode(), 0);

    const QString logPath = folder + QStringLiteral("/install.log");
    // The helper has already ended here while the script may still be in its loop, so the log has
    // to be waited for.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(logPath); }, 30'000));
    const QStringList lines =
        QString::fromUtf8(readAll(logPath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Five argument lines, the ppid line and the closing line; the indexing below depends on this
    // count.
    ASSERT_EQ(lines.size(), 7) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        lines.mid(0, 5),
        (QStringList{QStringLiteral("arg /SILENT"), QStringLiteral("arg /SUPPRESSMSGBOXES"),
                     QStringLiteral("arg /NORESTART"), QStringLiteral("arg /CLOSEAPPLICATIONS"),
                     QStringLiteral("arg /LOG=") + logPath}));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("ppid ")));
    EXPECT_NE(lines[5], QStringLiteral("ppid ") + QString::number(helper.processId()));
    EXPECT_EQ(lines[6], QStringLiteral("ran on after the helper"));
}
#endif

}  // namespace
}  // namespace velora::update_test
