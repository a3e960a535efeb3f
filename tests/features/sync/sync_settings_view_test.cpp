// The sync section's view as tables of cases: sources and input in, the rows,
// buttons and notes out; no widget.

#include "features/sync/application/sync_settings_view.h"

#include <gtest/gtest.h>

#include <functional>

namespace velora {
namespace {

// Local time, so the expected wall clock holds in every time zone. The 480 ms are there to show
// that they are dropped: it is displayed as 14:07:09.
const QDateTime kSyncViewContact(QDate(2026, 3, 5), QTime(14, 7, 9, 480), Qt::LocalTime);

// The least a report needs. Cases add the table count, reason or deltas themselves, so what a case
// depends on stands in the case.
sync::DivergenceReport syncViewReport(sync::DivergenceVerdict verdict) {
    sync::DivergenceReport r;
    r.verdict = verdict;
    r.checkedAt = kSyncViewContact;
    return r;
}

// One row of the table: `given` edits the default sources and input, `expect` checks the view made
// from them.
struct SyncViewCase {
    const char* name;
    std::function<void(SyncSettingsSources&, SyncSettingsInput&)> given;
    // Returns void, which the ASSERT macros need; a failed one ends the lambda before it reads an
    // empty optional.
    std::function<void(const SyncSettingsView&)> expect;
};

class SyncSettingsViewTable : public ::testing::TestWithParam<SyncViewCase> {};

// Every case starts from fresh defaults, so none depends on its place in the table.
TEST_P(SyncSettingsViewTable, Shows) {
    SyncSettingsSources sources;
    // The right is granted by default, so a disabled rebuild button has another cause unless the
    // case takes the right away.
    sources.mayManageSettings = true;
    SyncSettingsInput input;
    GetParam().given(sources, input);
    GetParam().expect(sync_settings_view::of(sources, input));
}

// A case checks just the fields its situation decides; Clean and NothingYet cover the widest range
// of rows between them.
const SyncViewCase kSyncViewCases[] = {
    {"Clean",
     [](SyncSettingsSources& s, SyncSettingsInput&) {
         s.state.reachedServer = true;
         s.state.firstPullDone = true;
         s.state.lastServerContactAt = kSyncViewContact;
         s.terminalCode = QStringLiteral("T-01");
         s.divergence = syncViewReport(sync::DivergenceVerdict::match);
         // Shows up in the hint of the last check row, "قُوبل 39 جدولاً مع الخادم".
         s.divergence->tablesCompared = 39;
     },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.connection.value, QStringLiteral("متزامن"));
         EXPECT_EQ(v.connection.tone, Tone::ok);
         EXPECT_EQ(v.firstSync.value, QStringLiteral("مكتملة"));
         EXPECT_EQ(v.lastSync.value, QStringLiteral("2026-03-05 14:07:09"));
         EXPECT_EQ(v.verdict.value, QStringLiteral("مطابقة"));
         EXPECT_EQ(v.verdict.tone, Tone::ok);
         // The last check row exists only with a report, so it is asserted before it is read.
         ASSERT_TRUE(v.lastCheck);
         EXPECT_EQ(v.lastCheck->hint, QStringLiteral("قُوبل 39 جدولاً مع الخادم"));
         EXPECT_FALSE(v.rebuildShown);
         EXPECT_FALSE(v.reviewShown);
         EXPECT_TRUE(v.pending.hint.isEmpty());
         EXPECT_EQ(v.terminalCode.value, QStringLiteral("T-01"));
         EXPECT_FALSE(v.uploadErrorNote);
         EXPECT_EQ(v.syncNowLabel, QStringLiteral("مزامنة الآن"));
         EXPECT_TRUE(v.syncNowEnabled);
     }},
    {"NothingYet", [](SyncSettingsSources&, SyncSettingsInput&) {},
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.connection.value, QStringLiteral("بدون اتصال — العمل مستمر"));
         EXPECT_EQ(v.firstSync.value, QStringLiteral("لم تكتمل بعد"));
         EXPECT_EQ(v.firstSync.tone, Tone::warn);
         EXPECT_EQ(v.lastSync.value, QStringLiteral("—"));
         EXPECT_EQ(v.verdict.value, QStringLiteral("لم يتم التحقق بعد"));
         // No report is not a bad report: the verdict is muted rather than a warning, and the last
         // check row is left out.
         EXPECT_EQ(v.verdict.tone, Tone::muted);
         EXPECT_FALSE(v.lastCheck);
         EXPECT_EQ(v.terminalCode.value, QStringLiteral("غير مُهيّأ"));
         EXPECT_TRUE(v.autoClose);  // unknown reads as on
     }},
    {"PendingWithoutError",
     [](SyncSettingsSources& s, SyncSettingsInput&) {
         s.state.reachedServer = true;
         s.state.pendingUploads = 3;
     },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.pending.value, QStringLiteral("3"));
         EXPECT_EQ(v.pending.tone, Tone::warn);
         EXPECT_EQ(v.pending.hint, QStringLiteral("تُرفع تلقائياً عند أول اتصال بالخادم"));
         // The tone and the warning flag are separate. Uploads that are just waiting get the warn
         // tone, but the flag stays off until an upload error has stopped the queue.
         EXPECT_FALSE(v.pending.warning);
         EXPECT_FALSE(v.uploadErrorNote);
     }},
    {"PendingWithUploadError",
     [](SyncSettingsSources& s, SyncSettingsInput&) {
         s.state.pendingUploads = 3;
         // The upload error does two things: it replaces the hint of the pending row and gives a
         // note of its own. The download error gives a note alone.
         s.uploadError = QStringLiteral("HTTP 500");
         s.downloadError = QStringLiteral("timeout");
     },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.pending.hint, QStringLiteral("الطابور متوقف — HTTP 500"));
         EXPECT_TRUE(v.pending.warning);
         EXPECT_EQ(v.uploadErrorNote, QStringLiteral("آخر خطأ في الرفع — HTTP 500"));
         EXPECT_EQ(v.downloadErrorNote, QStringLiteral("آخر خطأ في التنزيل — timeout"));
     }},
    {"OneHeld",
     [](SyncSettingsSources& s, SyncSettingsInput&) {
         s.state.reachedServer = true;
         // A single held transaction outranks the server contact: the connection row reads "عمليات
         // موقوفة" although reachedServer is set.
         s.state.held = 1;
     },
     [](const SyncSettingsView& v) {
         EXPECT_TRUE(v.reviewShown);
         EXPECT_TRUE(v.held.warning);
         EXPECT_EQ(v.connection.value, QStringLiteral("عمليات موقوفة"));
     }},
    {"Deferred",
     [](SyncSettingsSources& s, SyncSettingsInput&) {
         s.divergence = syncViewReport(sync::DivergenceVerdict::deferred);
         // The reason is passed on as the hint of the verdict row, unchanged.
         s.divergence->reason = QStringLiteral("pending uploads");
     },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.verdict.value, QStringLiteral("مؤجّل"));
         EXPECT_EQ(v.verdict.hint, QStringLiteral("pending uploads"));
         // A deferred check has found no difference, so it keeps the ok tone and offers no
         // rebuild, yet the time of the check is still shown.
         EXPECT_EQ(v.verdict.tone, Tone::ok);
         ASSERT_TRUE(v.lastCheck);
         EXPECT_EQ(v.lastCheck->value, QStringLiteral("2026-03-05 14:07:09"));
         EXPECT_FALSE(v.rebuildShown);
     }},
    {"Diverged",
     [](SyncSettingsSources& s, SyncSettingsInput&) {
         s.divergence = syncViewReport(sync::DivergenceVerdict::diverged);
         // The shown figure is the second count less the first: products 103 - 100 = 3, batches 7
         // - 9 = -2 with the sign kept. Invoices have equal counts, 5 and 5, so the differing last
         // pair gives "إصدار مختلف".
         s.divergence->deltas = {{QStringLiteral("products"), 100, 103, 1, 2},
                                 {QStringLiteral("invoices"), 5, 5, 1, 2},
                                 {QStringLiteral("batches"), 9, 7, 1, 2}};
     },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.verdict.value, QStringLiteral("غير مطابقة"));
         EXPECT_TRUE(v.verdict.warning);
         EXPECT_EQ(v.verdict.tone, Tone::warn);
         // Stops here if a row is absent, before the indexing below reads past the end.
         ASSERT_EQ(v.deltas.size(), 3);
         EXPECT_EQ(v.deltas[0].label, QStringLiteral("products"));
         EXPECT_EQ(v.deltas[0].value, QStringLiteral("ناقص 3"));
         EXPECT_EQ(v.deltas[1].value, QStringLiteral("إصدار مختلف"));
         EXPECT_EQ(v.deltas[2].value, QStringLiteral("ناقص -2"));
         EXPECT_TRUE(v.rebuildShown);
         EXPECT_TRUE(v.rebuildEnabled);
         EXPECT_EQ(v.rebuildLabel, QStringLiteral("إعادة بناء البيانات"));
     }},
    {"DivergedWithoutTheRight",
     [](SyncSettingsSources& s, SyncSettingsInput&) {
         s.divergence = syncViewReport(sync::DivergenceVerdict::diverged);
         // Without the right the button is still shown but disabled, so the user can see that a
         // rebuild is what the verdict calls for.
         s.mayManageSettings = false;
     },
     [](const SyncSettingsView& v) {
         EXPECT_TRUE(v.rebuildShown);
         EXPECT_FALSE(v.rebuildEnabled);
     }},
    {"Pulling", [](SyncSettingsSources& s, SyncSettingsInput&) { s.state.pulling = true; },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.syncNowLabel, QStringLiteral("جارٍ المزامنة…"));
         EXPECT_FALSE(v.syncNowEnabled);
     }},
    {"Verifying",
     [](SyncSettingsSources&, SyncSettingsInput& i) {
         i.verifying = true;
         // Left over from an earlier try: while a new verify runs, its old error must be hidden.
         i.verifyFailed = true;
     },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.verifyLabel, QStringLiteral("جارٍ التحقق…"));
         EXPECT_FALSE(v.verifyEnabled);
         EXPECT_FALSE(v.verifyError);
     }},
    {"VerifyFailed", [](SyncSettingsSources&, SyncSettingsInput& i) { i.verifyFailed = true; },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.verifyError, QStringLiteral("تعذّر التحقق"));
         EXPECT_TRUE(v.verifyEnabled);
     }},
    {"ConfirmingWithWrongCode",
     [](SyncSettingsSources& s, SyncSettingsInput& i) {
         s.divergence = syncViewReport(sync::DivergenceVerdict::diverged);
         s.terminalCode = QStringLiteral("T-01");
         i.confirming = true;
         // One digit off the terminal's T-01, so the confirmation is open but cannot be confirmed.
         i.typedCode = QStringLiteral("T-02");
     },
     [](const SyncSettingsView& v) {
         ASSERT_TRUE(v.confirm);
         EXPECT_FALSE(v.confirm->confirmEnabled);
         // The right is granted here; the button is off because its confirmation is already open.
         EXPECT_FALSE(v.rebuildEnabled);
         // The code is shown, kept whole and left to right.
         EXPECT_TRUE(v.confirm->prompt.contains(QStringLiteral("01")));
     }},
    {"ConfirmingWithTheCode",
     [](SyncSettingsSources& s, SyncSettingsInput& i) {
         s.divergence = syncViewReport(sync::DivergenceVerdict::diverged);
         s.terminalCode = QStringLiteral("T-01");
         i.confirming = true;
         // Spaces around the code and its letter case are ignored, so this matches T-01.
         i.typedCode = QStringLiteral(" t-01 ");
     },
     [](const SyncSettingsView& v) {
         ASSERT_TRUE(v.confirm);
         EXPECT_TRUE(v.confirm->confirmEnabled);
     }},
    {"ConfirmingWithoutATerminalCode",
     [](SyncSettingsSources& s, SyncSettingsInput& i) {
         // No terminal code is given, so there is nothing to compare the typed text with and the
         // confirm button stays off.
         s.divergence = syncViewReport(sync::DivergenceVerdict::diverged);
         i.confirming = true;
         i.typedCode = QStringLiteral("");
     },
     [](const SyncSettingsView& v) {
         ASSERT_TRUE(v.confirm);
         EXPECT_FALSE(v.confirm->confirmEnabled);
     }},
    {"RebuildingWithProgress",
     [](SyncSettingsSources& s, SyncSettingsInput& i) {
         s.divergence = syncViewReport(sync::DivergenceVerdict::diverged);
         i.rebuilding = true;
         // The pair goes to progressText in this order; the last report from the rebuild is what
         // the view gets.
         i.progress = std::make_pair(3, qint64(5400));
     },
     [](const SyncSettingsView& v) {
         EXPECT_EQ(v.rebuildLabel, QStringLiteral("جارٍ إعادة البناء…"));
         EXPECT_FALSE(v.rebuildEnabled);
         // Compared with the formatter's own result, so the case checks which numbers are shown
         // and not their wording.
         EXPECT_EQ(v.rebuildMessage, sync_settings_view::progressText(3, 5400));
         EXPECT_FALSE(v.confirm);
     }},
    {"RebuildMessageGoesWithTheButton",
     [](SyncSettingsSources& s, SyncSettingsInput& i) {
         // The verdict after a rebuild that worked: the button is no longer offered, and its
         // message is dropped with it although the input still holds one.
         s.divergence = syncViewReport(sync::DivergenceVerdict::match);
         i.rebuildMessage = QStringLiteral("تمت إعادة البناء — 12 صفاً");
     },
     [](const SyncSettingsView& v) {
         EXPECT_FALSE(v.rebuildShown);
         EXPECT_FALSE(v.rebuildMessage);
     }},
};

// The case name becomes the end of the test's name, as in Cases/SyncSettingsViewTable.Shows/Clean,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SyncSettingsViewTable, ::testing::ValuesIn(kSyncViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyncSettingsViewTexts, OutcomesAndCodes) {
    using sync::ResyncStatus;
    // The counts default to zero, so a call names just the numbers its text uses.
    auto outcome = [](ResyncStatus status, std::int64_t pending = 0, std::int64_t rows = 0) {
        sync::ResyncOutcome o;
        o.status = status;
        o.pending = pending;
        o.rows = rows;
        return o;
    };
    // The row count is grouped by thousands: 1200 reads "1,200".
    EXPECT_EQ(sync_settings_view::outcomeText(outcome(ResyncStatus::rebuilt, 0, 1200)),
              QStringLiteral("تمت إعادة البناء — 1,200 صفاً"));
    EXPECT_EQ(sync_settings_view::outcomeText(outcome(ResyncStatus::refusedPending, 4)),
              QStringLiteral("يجب رفع 4 عملية أولاً"));
    EXPECT_EQ(sync_settings_view::outcomeText(outcome(ResyncStatus::incomplete)),
              QStringLiteral("لم تكتمل — ستستمر المزامنة تلقائياً"));
    // The wording is left open here; what matters is that an unreachable server gives some text.
    EXPECT_FALSE(
        sync_settings_view::outcomeText(outcome(ResyncStatus::refusedUnreachable)).isEmpty());

    // An exact match passes, while a prefix such as T-0 does not. An absent code matches nothing
    // typed, and a blank one does not match even itself, since both sides are empty once trimmed.
    EXPECT_TRUE(sync_settings_view::codeMatches(QStringLiteral("T-01"), QStringLiteral("T-01")));
    EXPECT_FALSE(sync_settings_view::codeMatches(QStringLiteral("T-0"), QStringLiteral("T-01")));
    EXPECT_FALSE(sync_settings_view::codeMatches(QString(), std::nullopt));
    EXPECT_FALSE(sync_settings_view::codeMatches(QStringLiteral(" "), QStringLiteral(" ")));
}

}  // namespace
}  // namespace velora
