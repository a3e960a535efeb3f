/*
 * Checks the logic of the update screen without a window, in two layers. The first tests hand an
 * offer, the running version and a progress to update_view::of and compare the texts and flags
 * that come back. The later ones run an UpdateViewHolder, which produces such views while it goes
 * from offered through downloading to installing, or ends in failed, back in offered after a
 * cancel, or in continuing after later(). Those runs are asynchronous, so the tests wait for a
 * phase or an exit code before they read the holder, the launcher calls and the download counts.
 */
#include "app/startup/update_view.h"
#include "support/print_to.h"
#include "support/wait.h"
#include "update_fakes.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTemporaryDir>

namespace velora {
namespace {

using update_fakes::FakeDownloads;
using update_fakes::offerOf;
using update_fakes::RecordingExit;
using update_fakes::RecordingLauncher;

const QString kMismatch = QStringLiteral("الملف الذي وصل لا يطابق التحديث المنشور. أعد المحاولة.");

// Only the size is replaced, so it no longer agrees with the one byte the offer was made from.
// That is enough for the texts of a view, but such an offer could not pass a download or an
// install.
UpdateOffer sizedOffer(std::int64_t size, bool required) {
    UpdateOffer offer = offerOf(QByteArrayLiteral("x"), required);
    offer.release.size = size;
    return offer;
}

TEST(UpdateViewText, SizesReadInMebibytesWithOneDecimal) {
    // The figure is rounded, not cut: 1'048'575 bytes are one short of a MiB and still read 1.0,
    // and 104'857 bytes are just under a tenth and read 0.1. 52'428'800 is exactly 50 times
    // 1'048'576.
    const std::vector<std::pair<std::int64_t, QString>> cases{
        {3'670'016, QStringLiteral("3.5 م.ب")},   {1'048'575, QStringLiteral("1.0 م.ب")},
        {52'428'800, QStringLiteral("50.0 م.ب")}, {0, QStringLiteral("0.0 م.ب")},
        {104'857, QStringLiteral("0.1 م.ب")},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(update_view::sizeText(bytes), text) << bytes;
    }
}

TEST(UpdateViewText, TheRunningVersionDropsItsBuild) {
    EXPECT_EQ(update_view::shownVersion(QStringLiteral("1.0.5+22")), QStringLiteral("1.0.5"));
    EXPECT_EQ(update_view::shownVersion(QStringLiteral("1.0.5")), QStringLiteral("1.0.5"));
    // The cut is at the first plus sign, so everything after it goes, a second plus included.
    EXPECT_EQ(update_view::shownVersion(QStringLiteral("2.1+7+x")), QStringLiteral("2.1"));
    const UpdateView view =
        update_view::of(sizedOffer(10, false), QStringLiteral("1.0.5+22"), UpdateProgress{});
    EXPECT_EQ(view.versionLine, QStringLiteral("الإصدار 1.0.6 · الإصدار الحالي 1.0.5"));
}

TEST(UpdateViewText, TheBarIsTheReceivedShareHeldToItsEnds) {
    struct Case {
        std::int64_t received;
        std::int64_t size;
        double value;
    };
    // The value is received over size: 25 of 100 gives 0.25. A size of 0 gives 0 where a division
    // would have no usable result, and 150 of 100 is held at 1 so that the bar never runs past its
    // end.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{0, 100, 0}, Case{25, 100, 0.25},
                          Case{100, 100, 1}, Case{150, 100, 1}}) {
        const UpdateView view = update_view::of(
            sizedOffer(c.size, false), QStringLiteral("1.0.5+22"),
            {.phase = UpdatePhase::downloading, .received = c.received, .error = std::nullopt});
        EXPECT_TRUE(view.progressShown);
        EXPECT_DOUBLE_EQ(view.progressValue, c.value) << c.received << " of " << c.size;
    }
}

// Every phase, required and optional: what shows and which buttons.
TEST(UpdateViewPhases, EachPhaseShowsItsPartAndButtons) {
    // The error is what goes into the progress; the other fields are what must come out. An empty
    // start means that there is no start button at all, and an empty failure that no error is
    // shown.
    struct Case {
        UpdatePhase phase;
        std::optional<QString> error;
        std::optional<QString> start;
        bool retry;
        bool cancel;
        QString status;
        std::optional<QString> failure;
        bool bar;
    };
    const QString size = QStringLiteral("3.5 م.ب");
    // A failure that brings no error text still needs words, so the view falls back to a general
    // sentence. The received count is 1'048'576 in every case, yet only the downloading row may
    // show it, as 1.0.
    const std::vector<Case> cases{
        {UpdatePhase::offered, std::nullopt, QStringLiteral("تحديث الآن (") + size + ")", false,
         false, QString(), std::nullopt, false},
        {UpdatePhase::downloading, std::nullopt, std::nullopt, false, true,
         QStringLiteral("جارٍ التنزيل… 1.0 م.ب من ") + size, std::nullopt, true},
        {UpdatePhase::installing, std::nullopt, std::nullopt, false, false,
         QStringLiteral("جارٍ تثبيت التحديث… سيُغلق البرنامج ويُعاد فتحه تلقائياً."), std::nullopt,
         false},
        {UpdatePhase::failed, QStringLiteral("ملف التحديث أكبر من المتوقع — أُلغي."),
         QStringLiteral("إعادة المحاولة"), true, false, QString(),
         QStringLiteral("ملف التحديث أكبر من المتوقع — أُلغي."), false},
        {UpdatePhase::failed, std::nullopt, QStringLiteral("إعادة المحاولة"), true, false,
         QString(), QStringLiteral("تعذّر التحديث."), false},
        {UpdatePhase::continuing, std::nullopt, std::nullopt, false, false,
         QStringLiteral("جارٍ فتح البرنامج…"), std::nullopt, false},
    };
    // Running each row both ways shows that a required update changes the title, the note and the
    // later button, while the phase alone decides the rest.
    for (const bool required : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "required " << required << ", phase " << static_cast<int>(c.phase));
            const UpdateView view =
                update_view::of(sizedOffer(3'670'016, required), QStringLiteral("1.0.5+22"),
                                {.phase = c.phase, .received = 1'048'576, .error = c.error});
            EXPECT_EQ(view.phase, c.phase);
            EXPECT_EQ(view.startLabel, c.start);
            EXPECT_EQ(view.startIsRetry, c.retry);
            EXPECT_EQ(view.cancelShown, c.cancel);
            EXPECT_EQ(view.statusText, c.status);
            EXPECT_EQ(view.failureText, c.failure);
            EXPECT_EQ(view.progressShown, c.bar);
            // "Later" only for an optional update, where a start is offered.
            EXPECT_EQ(view.laterShown, !required && c.start.has_value());
            EXPECT_EQ(view.title, required ? QStringLiteral("يجب تحديث البرنامج")
                                           : QStringLiteral("يتوفر تحديث جديد"));
            EXPECT_EQ(view.requiredNote.has_value(), required);
            EXPECT_EQ(view.dataLine,
                      QStringLiteral("المبيعات والبيانات المحفوظة على هذا الجهاز لا تتأثر "
                                     "بالتحديث."));
        }
    }
}

TEST(UpdateViewPhases, BlankNotesHideWhatIsNewAndOthersKeepTheirLines) {
    // White space is taken off the ends of the whole text only. The line break between the two
    // lines in the last case has to survive, since the notes are shown line by line.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QString(), std::nullopt},
        {QStringLiteral("  \n\t \n "), std::nullopt},
        {QStringLiteral("\n  سطر أول\nسطر ثانٍ  \n"), QStringLiteral("سطر أول\nسطر ثانٍ")},
    };
    for (const auto& [notes, shown] : cases) {
        const UpdateView view = update_view::of(offerOf(QByteArrayLiteral("x"), false, notes),
                                                QStringLiteral("1.0.5+22"), UpdateProgress{});
        EXPECT_EQ(view.notes, shown) << notes.toStdString();
    }
}

// The holder with a fake download and the real install (its second look at
// the file included) over a recording launcher and exit.
class UpdateHolderTest : public ::testing::Test {
protected:
    // The fake download is built from the folder and the bytes, so these two must stay declared
    // before it.
    QTemporaryDir temp;
    QByteArray bytes = QByteArrayLiteral("MZ the installer of build 23");
    FakeDownloads downloads{temp.filePath(QStringLiteral("velora-update")), bytes};
    RecordingLauncher launcher;
    RecordingExit exit;
    int doneCount = 0;
    // The phases in the order they were entered, filled by the connection in make(). The offered
    // phase a holder starts in is missing, because nothing has changed yet at that point.
    std::vector<UpdatePhase> phases;

    std::unique_ptr<UpdateViewHolder> make(bool required = false) {
        auto holder = std::make_unique<UpdateViewHolder>(
            offerOf(bytes, required), QStringLiteral("1.0.5+22"), downloads.steps(launcher, exit),
            [this] { ++doneCount; });
        // The holder is also the context of its own connection, so the raw pointer in the lambda
        // cannot be used after the holder is gone. Progress reports raise the signal several times
        // within one phase; comparing with the last entry keeps one entry per phase.
        QObject::connect(holder.get(), &StateHolderBase::changed, holder.get(),
                         [this, h = holder.get()] {
                             if (phases.empty() || phases.back() != h->state().phase) {
                                 phases.push_back(h->state().phase);
                             }
                         });
        return holder;
    }
    // A failed ASSERT leaves only this helper, so the calling test carries on with its own checks.
    // After the phase is reached the remaining events are run, so that late signals are delivered
    // before the caller reads the state.
    static void settleOn(UpdateViewHolder& holder, UpdatePhase phase) {
        ASSERT_TRUE(testing::waitUntil([&] { return holder.state().phase == phase; }))
            << "phase " << static_cast<int>(holder.state().phase);
        testing::drainEvents();
    }
};

// A download that yields its file at once (a complete one found in the
// folder) goes from downloading straight to installing.
TEST_F(UpdateHolderTest, ADownloadedFileIsInstalledAndTheProcessEnds) {
    auto holder = make();
    holder->start();
    // The exit code is the last thing a successful install leaves behind, so waiting for it means
    // that the launcher has been called too.
    ASSERT_TRUE(testing::waitUntil([&] { return !exit.codes.empty(); }));
    EXPECT_EQ(phases, (std::vector{UpdatePhase::downloading, UpdatePhase::installing}));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].first, downloads.file());
    EXPECT_EQ(exit.codes, std::vector<int>{0});
    // The done callback means that the program goes on without the update. An install ends the
    // process instead, so it must not run here.
    EXPECT_EQ(doneCount, 0);
}

TEST_F(UpdateHolderTest, CancelGoesBackToTheOfferWithNoError) {
    downloads.hold = true;
    auto holder = make();
    holder->start();
    // Waiting for the first bytes makes sure that a transfer is really under way, so the cancel
    // has something to stop.
    ASSERT_TRUE(testing::waitUntil([&] { return holder->progress().received > 0; }));
    holder->cancel();
    settleOn(*holder, UpdatePhase::offered);
    // The whole view is compared with a fresh one, which also catches a received count or an error
    // left over from the cancelled run.
    EXPECT_EQ(holder->state(),
              update_view::of(offerOf(bytes, false), QStringLiteral("1.0.5+22"), UpdateProgress{}))
        << "the first view: the full-size button, no error";
    EXPECT_EQ(downloads.cancels, 1);
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(UpdateHolderTest, FailuresShowTheirMessageUnchanged) {
    // A download can fail with a message of its own or with a plain error text. Each case sets one
    // of the two, and both must reach the screen word for word.
    struct Case {
        std::optional<QString> failure;
        std::optional<std::string> plainError;
        QString shown;
    };
    const std::vector<Case> cases{
        {QStringLiteral("الخادم لم يرسل ملف التحديث (HTTP 404)."), std::nullopt,
         QStringLiteral("الخادم لم يرسل ملف التحديث (HTTP 404).")},
        {std::nullopt, "disk full", QStringLiteral("disk full")},
    };
    for (const auto& [failure, plainError, text] : cases) {
        // Both fields are assigned in each round, so that the failure of the case before is
        // cleared.
        downloads.failure = failure;
        downloads.plainError = plainError;
        for (const bool required : {true, false}) {
            auto holder = make(required);
            holder->start();
            settleOn(*holder, UpdatePhase::failed);
            EXPECT_EQ(holder->state().failureText, text);
            EXPECT_EQ(holder->state().laterShown, !required) << "never later when required";
            // Nothing was downloaded to the end, so there is no file to keep, and a retry has to
            // download again.
            EXPECT_EQ(holder->heldFile(), std::nullopt);
        }
    }
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(UpdateHolderTest, ARetryAfterAFailedStartReusesTheHeldFile) {
    // A refusing launcher still records the call. That is why the end of this test counts two
    // launches, one refused and one accepted, against a single download.
    launcher.refuse = true;
    auto holder = make();
    holder->start();
    settleOn(*holder, UpdatePhase::failed);
    EXPECT_EQ(holder->state().failureText,
              QStringLiteral("The installer could not be started: ") + downloads.file());
    EXPECT_EQ(holder->heldFile(), downloads.file());
    launcher.refuse = false;
    holder->start();
    // Read without waiting on purpose: with a held file start() enters installing before it
    // returns and skips the downloading phase.
    EXPECT_EQ(holder->state().phase, UpdatePhase::installing) << "at once, with the held file";
    ASSERT_TRUE(testing::waitUntil([&] { return !exit.codes.empty(); }));
    EXPECT_EQ(downloads.runs, 1) << "not downloaded again";
    EXPECT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(exit.codes, std::vector<int>{0});
}

// The held file is looked at again right before it starts: one changed on
// disk after a failed start is deleted, never started, and the retry after
// that downloads afresh.
TEST_F(UpdateHolderTest, AHeldFileChangedBeforeTheRetryIsNotStartedAndIsDownloadedAgain) {
    launcher.refuse = true;
    auto holder = make(true);
    holder->start();
    settleOn(*holder, UpdatePhase::failed);
    ASSERT_EQ(launcher.calls.size(), 1u);
    {
        // The block closes the file, and so writes it out, before the retry reads it. One byte at
        // offset 3 is replaced, so the length stays 28 and a look at the size alone would not
        // notice the change.
        QFile file(downloads.file());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(3);
        file.write("X");
    }
    launcher.refuse = false;
    holder->start();
    // The phase was already failed before this start. The wait is still for the new failure,
    // because start() with a held file has switched to installing by the time it returns.
    settleOn(*holder, UpdatePhase::failed);
    EXPECT_EQ(launcher.calls.size(), 1u) << "the changed file is not started";
    EXPECT_EQ(holder->state().failureText, kMismatch);
    EXPECT_FALSE(QFileInfo::exists(downloads.file()));
    EXPECT_EQ(holder->heldFile(), std::nullopt);
    // Finding the mismatch only deletes the file and reports it. The new download waits for the
    // next start(), which then has no held file to use.
    EXPECT_EQ(downloads.runs, 1);

    holder->start();
    ASSERT_TRUE(testing::waitUntil([&] { return !exit.codes.empty(); }));
    EXPECT_EQ(downloads.runs, 2) << "downloaded again";
    EXPECT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(exit.codes, std::vector<int>{0});
}

TEST_F(UpdateHolderTest, LaterRunsTheDoneCallbackOnceAndOnlyForAnOptionalUpdate) {
    auto required = make(true);
    // For a required update later() is ignored altogether: the phase stays where it was and the
    // callback does not run.
    required->later();
    EXPECT_EQ(required->state().phase, UpdatePhase::offered);
    EXPECT_EQ(doneCount, 0);

    downloads.failure = QStringLiteral("انقطع تنزيل التحديث. تحقق من الاتصال وأعد المحاولة.");
    auto optional = make(false);
    optional->start();
    settleOn(*optional, UpdatePhase::failed);
    // Putting the update off is allowed after a failure too. Once the phase is continuing it is
    // final, so the second later() and the start() after it change nothing.
    optional->later();
    optional->later();
    optional->start();
    EXPECT_EQ(optional->state().phase, UpdatePhase::continuing);
    EXPECT_EQ(optional->state().statusText, QStringLiteral("جارٍ فتح البرنامج…"));
    EXPECT_EQ(doneCount, 1);
}

TEST_F(UpdateHolderTest, LeavingTheScreenCancelsTheHeldDownloadAndHearsNoMore) {
    downloads.hold = true;
    auto holder = make();
    holder->start();
    ASSERT_TRUE(testing::waitUntil([&] { return holder->progress().received > 0; }));
    // Destroying the holder in mid-transfer must cancel the download by itself, with no call to
    // cancel().
    holder.reset();
    EXPECT_EQ(downloads.cancels, 1);
    // The run outlives the holder for a moment, so the test keeps waiting until the download is
    // released, and only then checks that nothing was launched by the late end of the run.
    ASSERT_TRUE(testing::waitUntil([&] { return downloads.live.empty(); }))
        << "the run ends and lets its download go";
    EXPECT_TRUE(launcher.calls.empty());
}

}  // namespace
}  // namespace velora
