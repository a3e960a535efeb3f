#include "update_fixture.h"

#include "support/wait.h"

namespace velora::update_test {
namespace {

using velora::testing::await;

// Tests compare the whole text, so a change of wording in the download must be made here too. This
// one covers both a short file and a wrong digest.
const QString kMismatch = QStringLiteral("الملف الذي وصل لا يطابق التحديث المنشور. أعد المحاولة.");
// Expected for a stalled transfer and also for a download folder that is refused before any
// request.
const QString kInterrupted = QStringLiteral("انقطع تنزيل التحديث. تحقق من الاتصال وأعد المحاولة.");
const QString kTooLarge = QStringLiteral("ملف التحديث أكبر من المتوقع — أُلغي.");

// Fills the buffer with a repeating run of 23 characters, 'a' to 'w' for the default seed. An 'X'
// written over any byte is therefore a real change: index 1000 holds 'l' (1000 % 23 = 11) until a
// test alters it.
QByteArray installerBytes(qsizetype size, char seed = 'a') {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + i % 23);
    }
    return bytes;
}

// How the installer route answers.
struct Serve {
    // The response announces this full length even when stallAfter cuts the sending short, so the
    // client knows that bytes are still missing.
    QByteArray body;
    int status = 200;
    qsizetype stallAfter = -1;  // stop sending after this many bytes, for good
    qsizetype chunk = 16 * 1024;
};

class UpdateDownloadTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    UpdateLog log;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;

    // Builds a host with the single installer route. The handlers hold their own copy of serve,
    // since they run on the host's threads after this function has returned; h is the host itself
    // and outlives them.
    std::unique_ptr<LoopbackHost> host(Serve serve) {
        return std::make_unique<LoopbackHost>([serve](httplib::Server& server, LoopbackHost& h) {
            server.Get("/velora/dl/velora-41.exe", [serve, &h](const httplib::Request&,
                                                               httplib::Response& res) {
                // Counted before the status is looked at, so refused requests count as hits too.
                ++h.hits;
                res.status = serve.status;
                if (serve.status != 200) {
                    res.set_content("missing", "text/plain");
                    return;
                }
                res.set_content_provider(
                    static_cast<size_t>(serve.body.size()), "application/octet-stream",
                    [serve, &h](size_t offset, size_t length, httplib::DataSink& sink) {
                        // The pause is longer than the 2 s idle limit of settings(), so the client
                        // gives up first. It also ends early when the host is torn down, which
                        // keeps the destructor's join short.
                        if (serve.stallAfter >= 0 && offset >= size_t(serve.stallAfter)) {
                            h.pause(10'000);
                            return false;
                        }
                        size_t n = std::min(length, size_t(serve.chunk));
                        if (serve.stallAfter >= 0) {
                            // Cuts the last chunk to end exactly at the stall point: with
                            // stallAfter 40,000 the chunks are 16,384, 16,384 and 7,232. The check
                            // above has made sure that offset is below stallAfter, so the unsigned
                            // subtraction cannot wrap.
                            n = std::min(n, size_t(serve.stallAfter) - offset);
                        }
                        sink.write(serve.body.constData() + offset, n);
                        return true;
                    });
            });
        });
    }
    UpdateSettings settings() const {
        UpdateSettings s;
        s.runningBuild = 40;
        // Only a path: nothing creates the folder here, so a test may put a file or a link there
        // first.
        s.downloadDir = temp.filePath(QStringLiteral("velora-update"));
        // Short, so that the stalled case ends soon; long enough that a busy
        // machine's pause between two chunks never passes for a stall.
        s.idleLimitMs = 2000;
        return s;
    }
    QString installerPath() const {
        return settings().downloadDir + QStringLiteral("/velora-41.exe");
    }
    // The digest comes from bytes in all cases; size replaces just the announced size. Zero is a
    // real override, which is why -1 means "keep".
    UpdateOffer offerFor(const LoopbackHost& h, const QByteArray& bytes,
                         std::int64_t size = -1) const {
        UpdateOffer offer;
        offer.release = PlatformRelease::fromJson(releaseJson(41, bytes));
        if (size >= 0) {
            offer.release.size = size;
        }
        offer.downloadUrl = h.url(QStringLiteral("/velora/dl/velora-41.exe"));
        return offer;
    }
    // The file, or the failure's message ("(cancelled)" for the quiet end).
    QString runDownload(UpdateDownload& download, std::function<void()> onProgress = {}) {
        // Reports are added to progress without clearing it, so a test with several runs clears it
        // in between. The report is stored before onProgress runs.
        auto running = download.run([this, onProgress](std::int64_t got, std::int64_t total) {
            progress.emplace_back(got, total);
            if (onProgress) {
                onProgress();
            }
        });
        try {
            return await(std::move(running));
        } catch (const UpdateFailure& failure) {
            return failure.message();
        } catch (...) {
            return UpdateDownload::wasCancelled(std::current_exception())
                       ? QStringLiteral("(cancelled)")
                       : QStringLiteral("(unexpected)");
        }
    }
    bool partialLeft() const {
        return QFileInfo::exists(installerPath() + QStringLiteral(".part"));
    }
};

TEST_F(UpdateDownloadTest, DownloadsVerifiesAndReusesTheInstallerWithoutTraffic) {
    const QByteArray bytes = installerBytes(300'000);
    auto h = host({bytes});
    UpdateDownload first(offerFor(*h, bytes), settings());
    EXPECT_EQ(runDownload(first), installerPath());
    EXPECT_EQ(readAll(installerPath()), bytes);
    EXPECT_EQ(progress.back(), std::make_pair(std::int64_t(300'000), std::int64_t(300'000)));
    EXPECT_GT(progress.size(), 1u);
    EXPECT_FALSE(partialLeft());
#ifndef Q_OS_WIN
    // In Qt's permission bits 0x0077 covers group and others, so the folder must be closed to
    // everyone but its owner.
    EXPECT_EQ(QFileInfo(settings().downloadDir).permissions() & 0x0077, 0);
#endif

    progress.clear();
    UpdateDownload again(offerFor(*h, bytes), settings());
    EXPECT_EQ(runDownload(again), installerPath());
    // The count is still 1 from the first run: the second found the verified file on disk and sent
    // no request, yet reported completion once.
    EXPECT_EQ(h->hits, 1);
    EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{300'000, 300'000}}));
}

TEST_F(UpdateDownloadTest, AStaleFileIsReplacedOnlyOnceTheNewOneIsVerified) {
    const QByteArray bytes = installerBytes(200'000);
    QByteArray stale = bytes;
    // One byte differs and the length is the same, so comparing sizes would not reveal the stale
    // file.
    stale[1000] = 'X';
    writeAll(installerPath(), stale);
    auto h = host({bytes});
    UpdateDownload download(offerFor(*h, bytes), settings());
    bool staleDuringTransfer = true;
    EXPECT_EQ(runDownload(download,
                          [&] {
                              // Once false it stays false, so a single report that finds the old
                              // file changed or gone fails the test. This includes the report for
                              // the last byte, because the swap has to wait for verification.
                              staleDuringTransfer =
                                  staleDuringTransfer && readAll(installerPath()) == stale;
                          }),
              installerPath());
    EXPECT_TRUE(staleDuringTransfer);
    EXPECT_EQ(h->hits, 1);
    EXPECT_EQ(readAll(installerPath()), bytes);
}

TEST_F(UpdateDownloadTest, RefusesWhatDoesNotMatchTheReleaseAndLeavesNoPartialFile) {
    const QByteArray bytes = installerBytes(100'000);
    QByteArray altered = bytes;
    altered[50'000] = 'X';
    struct Case {
        const char* name;
        Serve serve;
        std::int64_t size;  // the release's size; -1: the bytes' own
        QString message;
    };
    // The size cases move one side at a time: 100,000 bytes served against 60,000 announced is too
    // large, while 90,000 served against 100,000 is a mismatch found at the end. The altered file
    // has the right length and fails on its digest alone.
    const std::vector<Case> cases = {
        {"status 404", {bytes, 404}, -1, QStringLiteral("الخادم لم يرسل ملف التحديث (HTTP 404).")},
        {"more than the size", {bytes}, 60'000, kTooLarge},
        {"size 0", {bytes}, 0, kTooLarge},
        {"fewer bytes than the size", {bytes.left(90'000)}, 100'000, kMismatch},
        {"another digest", {altered}, -1, kMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress.clear();
        // A new host for each case, torn down at the end of the pass. The download folder is
        // shared, so a file left by one case would show up in the next.
        auto h = host(c.serve);
        UpdateDownload download(offerFor(*h, bytes, c.size), settings());
        EXPECT_EQ(runDownload(download), c.message);
        EXPECT_FALSE(partialLeft());
        EXPECT_FALSE(QFileInfo::exists(installerPath()));
        for (const auto& [got, total] : progress) {
            EXPECT_LE(got, total);  // the chunk past the size is never taken
        }
    }
    // These refusals reach the user as messages and are not logged, unlike a stalled transfer.
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(UpdateDownloadTest, AStalledTransferEndsAsInterruptedWithAWarning) {
    const QByteArray bytes = installerBytes(100'000);
    auto h = host({bytes, 200, 40'000});
    UpdateDownload download(offerFor(*h, bytes), settings());
    EXPECT_EQ(runDownload(download), kInterrupted);
    EXPECT_FALSE(partialLeft());
    ASSERT_FALSE(progress.empty());
    // The bytes sent before the stall were all counted, so the failure came from the silence after
    // them and not from an earlier break.
    EXPECT_EQ(progress.back().first, 40'000);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::Warning);
    EXPECT_EQ(records[0].message, QStringLiteral("Update download failed"));
}

TEST_F(UpdateDownloadTest, ACancelMidTransferEndsQuietly) {
    const QByteArray bytes = installerBytes(100'000);
    auto h = host({bytes, 200, 30'000});
    UpdateSettings slow = settings();
    // Longer than the host's 10 s pause, so the idle limit cannot be what ends this run.
    slow.idleLimitMs = 20'000;
    UpdateDownload download(offerFor(*h, bytes), slow);
    // Cancels from inside the progress callback, while the transfer is running. The host stops at
    // 30,000 of 100,000 bytes, so the download cannot complete before the cancel takes effect.
    EXPECT_EQ(runDownload(download, [&] { download.cancel(); }), QStringLiteral("(cancelled)"));
    EXPECT_FALSE(partialLeft());
    EXPECT_FALSE(QFileInfo::exists(installerPath()));
    EXPECT_TRUE(log.messages().isEmpty());
    download.cancel();  // harmless once nothing runs
}

TEST_F(UpdateDownloadTest, RefusesADownloadFolderPlantedAsALink) {
    const QByteArray bytes = installerBytes(10'000);
    const QString target = temp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    // The link sits where the download folder should be and points to an existing, writable
    // folder, so following it would work without an error.
    ASSERT_TRUE(QFile::link(target, settings().downloadDir));
    auto h = host({bytes});
    UpdateDownload download(offerFor(*h, bytes), settings());
    EXPECT_EQ(runDownload(download), kInterrupted);
    // Zero hits show that the folder is checked before the request goes out.
    EXPECT_EQ(h->hits, 0);
    EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot));
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Update download failed")});
}

}  // namespace
}  // namespace velora::update_test
