/*
 * Runs UpdateService::checkAtLaunch against a loopback host and checks the offer, the log line and
 * what becomes of the download folder. Each test builds a signed manifest, starts a host that
 * serves it, and derives the settings from that host, so the host must exist before the settings
 * do. A failed fetch or a refused manifest has to end in no offer and a logged reason, not in an
 * exception. The last two tests cover the sweep of old downloads.
 */
#include "update_fixture.h"

#include "support/wait.h"

namespace velora::update_test {
namespace {

using velora::testing::await;
using velora::testing::drainEvents;
using velora::testing::waitUntil;

class UpdateCheckTest : public ::testing::Test {
protected:
    KeyPair pair = KeyPair::make();
    QTemporaryDir temp;
    UpdateLog log;

    // Build 40 is the fixed point of these tests: a manifest with 41 is an update and one with 40
    // is not. The download folder is only named here, not created.
    UpdateSettings settingsFor(const LoopbackHost& host) const {
        UpdateSettings settings;
        settings.manifestUrl = host.manifestUrl();
        settings.key = pair.key();
        settings.runningBuild = 40;
        settings.downloadDir = temp.filePath(QStringLiteral("velora-update"));
        return settings;
    }
    // A host that answers the manifest with `body` (and `status`).
    static std::function<void(httplib::Server&, LoopbackHost&)> serving(QByteArray body,
                                                                        int status = 200,
                                                                        int delayMs = 0) {
        // The handler runs after this function has returned, so it keeps its own copy of the body.
        // It holds the host by reference and must not be called once the host is gone.
        return [body = std::move(body), status, delayMs](httplib::Server& server,
                                                         LoopbackHost& host) {
            server.Get(
                "/velora/manifest.json",
                [&host, body, status, delayMs](const httplib::Request&, httplib::Response& res) {
                    // Counted before the pause, so a request that the client gives up on is
                    // counted too.
                    ++host.hits;
                    host.pause(delayMs);
                    res.status = status;
                    res.set_content(body.toStdString(), "application/json");
                });
        };
    }
    QByteArray manifestFor(int build, int minBuild = 0) const {
        json release = releaseJson(build);
        release["min_build"] = minBuild;
        return pair.sign(bytesOf(payloadJson({{"windows", release}})));
    }
    std::optional<UpdateOffer> check(const UpdateSettings& settings) {
        auto checking = UpdateService::checkAtLaunch(settings);
        return await(std::move(checking));
    }
};

TEST_F(UpdateCheckTest, OffersANewerSignedBuildAndLogsIt) {
    for (const bool required : {false, true}) {
        SCOPED_TRACE(required);
        // min_build 41 is above the running build 40 and makes the update required; 0 leaves it
        // optional.
        LoopbackHost host(serving(manifestFor(41, required ? 41 : 0)));
        const auto offer = check(settingsFor(host));
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->required, required);
        EXPECT_EQ(offer->release.build, 41);
        EXPECT_EQ(offer->downloadUrl, host.url(QStringLiteral("/velora/dl/velora-41.exe")));
        EXPECT_EQ(log.messages().last(),
                  QStringLiteral("Update offered: build 40 → 41") +
                      (required ? QStringLiteral(" (required)") : QString()));
    }
}

TEST_F(UpdateCheckTest, MakesNoRequestWithoutABuildNumberOrAHost) {
    // The host offers a newer build, so a check that did go out would show up as a hit and an
    // offer.
    LoopbackHost host(serving(manifestFor(41)));
    UpdateSettings noBuild = settingsFor(host);
    noBuild.runningBuild = 0;
    UpdateSettings noHost = settingsFor(host);
    noHost.manifestUrl = QUrl();
    // A leftover download that a sweep would remove; it must still be there at the end.
    const QString held = noBuild.downloadDir + QStringLiteral("/velora-39.exe");
    writeAll(held, QByteArrayLiteral("old"));
    for (const UpdateSettings& settings : {noBuild, noHost}) {
        SCOPED_TRACE(settings.runningBuild);
        auto checking = UpdateService::checkAtLaunch(settings);
        // Done before the event loop has run once: nothing was sent or awaited.
        EXPECT_TRUE(checking.isReady());
        EXPECT_FALSE(await(std::move(checking)));
    }
    // Lets work that was only queued run first, so that a late request would still be counted
    // below.
    drainEvents();
    EXPECT_EQ(host.hits, 0);
    EXPECT_TRUE(QFileInfo::exists(held));  // and no sweep either
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(UpdateCheckTest, TakesAManifestOfExactlyTheLimitAndRefusesOneByteMore) {
    const QByteArray signedText = manifestFor(41);
    // The limit is 64 KiB, or 65,536 bytes. The signed text is the same in both rounds and only
    // the padding differs, so size alone decides.
    for (const qsizetype size : {qsizetype(65'536), qsizetype(65'537)}) {
        SCOPED_TRACE(size);
        // JSON allows blanks after the envelope: they pad it to the size.
        LoopbackHost host(serving(signedText + QByteArray(size - signedText.size(), ' ')));
        const auto offer = check(settingsFor(host));
        if (size == 65'536) {
            EXPECT_TRUE(offer);
        } else {
            EXPECT_FALSE(offer);
            EXPECT_EQ(log.messages().last(),
                      QStringLiteral("Update check skipped: manifest is too large"));
        }
    }
}

TEST_F(UpdateCheckTest, SkipsTheCheckOnEveryFailureOfTheFetchOrTheManifest) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        int delayMs;
        QString logged;
    };
    // Each case fails at a different stage: the HTTP status, the time limit, the text encoding,
    // the signature. In the encoding case, byte c3 opens a two-byte character and 28 cannot
    // continue it. The last manifest is correctly signed, but by a pair whose key is not in the
    // settings.
    const std::vector<Case> cases = {
        {"status 404", QByteArrayLiteral("not here"), 404, 0,
         QStringLiteral("Update check skipped: HTTP 404")},
        // The build's own limit: the host would answer only after 8 s (cut
        // short when the case is over).
        {"slower than the limit", manifestFor(41), 200, 8000,
         QStringLiteral("Update check skipped: timed out after 4000 ms")},
        {"not UTF-8", QByteArrayLiteral("{\"payload\":\"\xc3\x28\"}"), 200, 0,
         QStringLiteral("Update check skipped: manifest is not valid UTF-8")},
        {"another key", KeyPair::make().sign(bytesOf(payloadJson({{"windows", releaseJson(41)}}))),
         200, 0, QStringLiteral("Update check skipped: ManifestRejected: bad signature")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHost host(serving(c.body, c.status, c.delayMs));
        EXPECT_FALSE(check(settingsFor(host)));
        EXPECT_EQ(log.messages().last(), c.logged);
    }
}

TEST_F(UpdateCheckTest, AnUpToDateLaunchSweepsTheDownloadFolder) {
    // Build 40 equals the running build, so the check succeeds without an offer.
    LoopbackHost host(serving(manifestFor(40)));
    const UpdateSettings settings = settingsFor(host);
    writeAll(settings.downloadDir + QStringLiteral("/velora-39.exe"), QByteArrayLiteral("old"));
    EXPECT_FALSE(check(settings));
    // The folder may still be there when the check returns, hence the wait. The whole folder has
    // to go, not just the old installer in it.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(settings.downloadDir); }));
}

TEST_F(UpdateCheckTest, TheSweepRemovesAPlantedLinkAndNeverWhatItPointsAt) {
    LoopbackHost host(serving(manifestFor(40)));
    const UpdateSettings settings = settingsFor(host);
    // Lies beside the download folder, not in it, so the link is the only way from one to the
    // other.
    const QString target = temp.filePath(QStringLiteral("someone-elses"));
    writeAll(target + QStringLiteral("/precious.txt"), QByteArrayLiteral("keep"));
    // The link takes the place of the download folder itself. Without it the rest would prove
    // nothing, so a failure to create it ends the test.
    ASSERT_TRUE(QFile::link(target, settings.downloadDir));
    EXPECT_FALSE(check(settings));
    // Asks about the link itself; exists() would follow it and report on the target.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo(settings.downloadDir).isSymLink(); }));
    EXPECT_EQ(readAll(target + QStringLiteral("/precious.txt")), QByteArrayLiteral("keep"));
}

}  // namespace
}  // namespace velora::update_test
