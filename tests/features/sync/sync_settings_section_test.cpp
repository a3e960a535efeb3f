// The sync section over a seeded till: each state at desktop and phone width,
// the mends (a failing verify, the rebuild's code and right), the progress of
// a running rebuild, the review link and the keyboard.

#include "features/sync/presentation/sync_settings_section.h"

#include "core/database/device_state.h"
#include "core/session/permission_providers.h"
#include "core/sync/sync_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sync/application/sync_settings_view.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_fab.h"
#include "kit/settings/setting_controls.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <coroutine>
#include <stdexcept>

namespace velora {
namespace {

// Holds a coroutine until the test opens it (awaited through `wait()`: an
// awaitable may be copied on its way in).
struct SyncSectionGate {
    // Null until a coroutine suspends on a closed gate. There is one slot, so a second waiter
    // would overwrite the first, which would then not be resumed.
    std::coroutine_handle<> waiting;
    // Nothing in the gate sets this back to false, so after a release later waits pass straight
    // through without suspending.
    bool open = false;
    struct Wait {
        SyncSectionGate* gate;
        bool await_ready() const { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting = h; }
        void await_resume() const {}
    };
    // The awaiter carries a pointer back to the gate, so its copies all reach the same handle and
    // flag; the gate must outlive the coroutine that waits on it.
    Wait wait() { return {this}; }
    // Opens before resuming, so a coroutine that awaits again while being resumed passes through.
    // With nobody waiting it just opens the gate.
    void release() {
        open = true;
        // The handle is cleared before the resume. TearDown releases again after a test that
        // already did, and a handle left here would resume a finished coroutine.
        if (auto h = std::exchange(waiting, {}))
            h.resume();
    }
};

// Tests seed the database first and then call open(), which builds the container and the window
// over it. The fake actions write to the counters here, so the counts run across several open()
// calls in one test.
class SyncSettingsSectionTest : public testing::ScreenFixture {
protected:
    SyncSettingsSectionTest() : ScreenFixture(QStringLiteral("sync")) {}
    // open() makes the container instead, since each call needs its own sync state and actions as
    // overrides.
    bool makesContainerAtSetUp() override { return false; }
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void TearDown() override {
        // A rebuild still held ends before the section goes.
        m_gate.release();
        ScreenFixture::TearDown();
    }

    // The role goes into the profile alone; the manage_settings grant is always for 'owner'. So
    // seed("cashier") gives a signed-in user without that right. The terminal code T-01 is what
    // open() waits for and what the rebuild asks to have typed.
    void seed(const char* role = "owner") {
        sql(
            {"INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
             "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
             std::string("INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, "
                         "created_at, updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', '") +
                 role + "', 1, 'x', 'x')",
             "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
             "('t1', 'ph', 'T-01', 'Till', 'x', 'x')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp1', 'ph', 'owner', 'manage_settings', 1, 'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
             "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"});
    }
    // Waits for the write to finish, so an open() that follows reads the new value.
    void store(const char* key, const QString& value) {
        const QString k = QString::fromLatin1(key);
        testing::await(pool().write(
            [k, value](db::Connection& c) { db::DeviceStateStore::set(c, k, value); }));
    }
    // The check time is fixed to keep the snapshots stable. The verdict also picks the details:
    // diverged gets two deltas, match gets a table count, other verdicts get neither.
    void storeDivergence(sync::DivergenceVerdict verdict) {
        sync::DivergenceReport r;
        r.verdict = verdict;
        r.checkedAt = QDateTime(QDate(2026, 3, 10), QTime(8, 30, 5), Qt::UTC);
        if (verdict == sync::DivergenceVerdict::diverged) {
            r.tablesCompared = 39;
            // The first row differs in its first pair, 103 - 100 = 3, and is worded "ناقص 3". The
            // second has equal counts, 12 and 12, but differs in its last pair, 10 and 20, and is
            // worded "إصدار مختلف".
            r.deltas = {{QStringLiteral("products"), 100, 103, 10, 20},
                        {QStringLiteral("invoices"), 12, 12, 10, 20}};
        } else if (verdict == sync::DivergenceVerdict::match) {
            r.tablesCompared = 39;
        }
        // Written through the report's own JSON, so the stored form is not spelled out a second
        // time here.
        store("sync_divergence", QString::fromStdString(r.toJson().dump()));
    }

    SyncSettingsActions actions() {
        SyncSettingsActions a;
        a.syncNow = [this](ProviderContainer&) { ++m_syncNows; };
        // Counted before the throw, so a failing verify counts too: the failing test sees 1 after
        // the error and 2 after the retry.
        a.verify = [this](ProviderContainer&) -> QCoro::Task<> {
            ++m_verifies;
            if (m_verifyThrows)
                throw std::runtime_error("checksum source gone");
            // This makes the lambda a coroutine, so the throw above is kept in the task and comes
            // out where the task is awaited, not from the call itself.
            co_return;
        };
        // The coroutine takes the fixture as an argument: a lambda's captures
        // are gone once the std::function holding it is.
        a.rebuild = [this](ProviderContainer&, std::function<void(int, qint64)> progress) {
            return rebuildHeld(this, std::move(progress));
        };
        // Keeps the values asked for, not just a count, so a test can check both how often the
        // switch acted and which way.
        a.designateAutoClose = [this](ProviderContainer&, bool on) -> QCoro::Task<> {
            m_designated.push_back(on);
            co_return;
        };
        return a;
    }

    // Reports progress twice, then stays suspended so the test can look at the running state for
    // as long as it needs. Once released it ends as refused with 2 pending uploads, which the
    // section words as "يجب رفع 2 عملية أولاً".
    static QCoro::Task<sync::ResyncOutcome> rebuildHeld(SyncSettingsSectionTest* self,
                                                        std::function<void(int, qint64)> progress) {
        // Counted at the start, so a rebuild still held at the gate already reads as 1.
        ++self->m_rebuilds;
        progress(1, 2000);
        progress(3, 5400);
        // The parameters live in the coroutine's frame, so `self` is still valid after the resume;
        // TearDown's release makes that resume happen while the fixture exists.
        co_await self->m_gate.wait();
        co_return sync::ResyncOutcome{sync::ResyncStatus::refusedPending, 2, 0, std::nullopt};
    }

    // The section over `state` in a window of `width`.
    void open(sync::SyncState state, int width = 1280, int height = 1500) {
        // A second open() in the same test replaces the container but keeps the database, so
        // whatever was stored before carries over to the next state.
        makeContainer({syncStateProvider.overrideWithValue(state),
                       syncSettingsActionsProvider.overrideWithValue(actions())});
        keep(currentProfileProvider);
        keep(grantedPermissionsProvider);
        auto* w = window(width, height);
        auto* scope = new PosLayoutScope;
        auto* body = new PageBody;
        // Built on the container just made, so m_section refers to the latest open() and pointers
        // to earlier widgets must not be reused.
        m_section = new SyncSettingsSection(*m_container);
        body->addSection(m_section);
        scope->setChild(body);
        w->setCentralWidget(scope);
        // The code comes from the seeded database, so its arrival shows that the section has
        // loaded. Without seed() this condition would not be met.
        settleUntil([this] {
            auto* code = part<SettingValue>("syncTerminalCodeValue");
            return code && code->text() == QStringLiteral("T-01");
        });
        settle();
    }
    QString valueOf(const char* name) {
        auto* v = part<SettingValue>(name);
        return v ? v->text() : QStringLiteral("<none>");
    }
    // Null when no such button is shown; tests use that to check that a button is absent.
    PageButton* button(const char* name) { return part<PageButton>(name); }
    // The phone window is taller because the narrow layout needs more height. The desktop size is
    // restored at the end, so later steps of the test act on the layout they started with.
    void snapshotWidths(const QString& name) {
        m_window->resize(1280, 1500);
        settle();
        snapshot(name + QStringLiteral("-desktop.png"));
        m_window->resize(390, 2300);
        settle();
        snapshot(name + QStringLiteral("-phone.png"));
        m_window->resize(1280, 1500);
        settle();
    }
    static void key(QWidget* target, int k, const QString& text = {}) {
        ASSERT_TRUE(target);
        QTest::keyClick(target, static_cast<Qt::Key>(k), Qt::NoModifier);
        (void)text;
    }
    // Moves the focus by Tab until `name` holds it.
    void tabTo(const char* name) {
        // The bound turns an unreachable control into a failure instead of an endless walk around
        // the focus chain.
        for (int i = 0; i < 60; ++i) {
            QWidget* f = QApplication::focusWidget();
            if (f && f->objectName() == QString::fromLatin1(name))
                return;
            // With no focus yet, the key goes to the window, which starts the walk.
            QTest::keyClick(f ? f : m_window.get(), Qt::Key_Tab);
        }
        // A fatal failure returns from this helper only; the calling test carries on with whatever
        // holds the focus.
        FAIL() << "Tab never reached " << name;
    }

    // The baseline with server contact and the first pull done. Tests copy it and change the
    // fields they are about; the fixed time keeps the snapshots stable.
    static sync::SyncState synced() {
        sync::SyncState s;
        s.reachedServer = true;
        s.firstPullDone = true;
        s.lastServerContactAt = QDateTime(QDate(2026, 3, 10), QTime(8, 59, 12), Qt::UTC);
        return s;
    }

    SyncSettingsSection* m_section = nullptr;
    SyncSectionGate m_gate;
    int m_syncNows = 0;
    int m_verifies = 0;
    int m_rebuilds = 0;
    // Read on every verify, so a test can flip it after open().
    bool m_verifyThrows = false;
    std::vector<bool> m_designated;
};

// Three states are opened in turn over one database, so the matching report stored first is still
// there for the later two.
TEST_F(SyncSettingsSectionTest, CleanOfflineAndPendingStates) {
    seed();
    storeDivergence(sync::DivergenceVerdict::match);
    open(synced());
    EXPECT_EQ(valueOf("syncConnectionValue"), QStringLiteral("متزامن"));
    EXPECT_EQ(valueOf("syncVerdictValue"), QStringLiteral("مطابقة"));
    EXPECT_FALSE(button("syncRebuildButton"));
    EXPECT_FALSE(part("syncReviewCard"));
    snapshotWidths(QStringLiteral("sync-clean"));

    // The default state has had no server contact, hence the dash for the time and the unfinished
    // first pull.
    sync::SyncState offline;
    open(offline);
    EXPECT_EQ(valueOf("syncConnectionValue"), QStringLiteral("بدون اتصال — العمل مستمر"));
    EXPECT_EQ(valueOf("syncLastContactValue"), QStringLiteral("—"));
    EXPECT_EQ(valueOf("syncFirstPullValue"), QStringLiteral("لم تكتمل بعد"));
    snapshotWidths(QStringLiteral("sync-offline"));

    // Stored before the third open() only, so the two earlier states are shown without the upload
    // error.
    store("sync_last_error", QStringLiteral("HTTP 503"));
    sync::SyncState pending = synced();
    pending.pendingUploads = 3;
    pending.held = 1;
    open(pending);
    EXPECT_EQ(valueOf("syncPendingValue"), QStringLiteral("3"));
    ASSERT_TRUE(part("syncUploadErrorNote"));
    ASSERT_TRUE(part("syncReviewCard"));
    snapshotWidths(QStringLiteral("sync-pending"));

    // The review button opens the held transactions destination.
    button("syncReviewButton")->activate();
    EXPECT_EQ(m_container->read(activeDestinationProvider).state(), Destination::quarantine);
}

TEST_F(SyncSettingsSectionTest, AFailingVerifyShowsItsErrorUnderTheButton) {
    seed();
    open(synced());
    m_verifyThrows = true;
    button("syncVerifyButton")->activate();
    settleUntil([this] { return part("syncVerifyError") != nullptr; });
    auto* error = part<TextBlock>("syncVerifyError");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("تعذّر التحقق"));
    ASSERT_TRUE(button("syncVerifyButton"));
    // A failure must leave the button usable, or the retry below could not start.
    EXPECT_TRUE(button("syncVerifyButton")->isEnabledButton());
    EXPECT_EQ(m_verifies, 1);

    // A later verify that succeeds clears it.
    m_verifyThrows = false;
    button("syncVerifyButton")->activate();
    // A vanished error alone would not show that the second verify reached the action, so the
    // count is awaited with it.
    settleUntil([this] { return m_verifies == 2 && !part("syncVerifyError"); });
    EXPECT_FALSE(part("syncVerifyError"));
}

TEST_F(SyncSettingsSectionTest, TheRebuildAsksForTheCodeAndShowsItsProgress) {
    seed();
    storeDivergence(sync::DivergenceVerdict::diverged);
    open(synced());
    EXPECT_EQ(valueOf("syncVerdictValue"), QStringLiteral("غير مطابقة"));
    EXPECT_EQ(valueOf("syncDelta-0Value"), QStringLiteral("ناقص 3"));
    EXPECT_EQ(valueOf("syncDelta-1Value"), QStringLiteral("إصدار مختلف"));
    snapshotWidths(QStringLiteral("sync-diverged"));

    // Keyboard only: Tab to the rebuild button, Enter; the code field takes the focus.
    tabTo("syncRebuildButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([this] { return part("syncRebuildCodeEdit") != nullptr; });
    auto* edit = part<QLineEdit>("syncRebuildCodeEdit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // Enter on the button opens the confirmation and nothing more.
    EXPECT_EQ(m_rebuilds, 0);

    // A wrong code runs nothing.
    QTest::keyClicks(edit, QStringLiteral("T-09"));
    // Enter submits from the field itself, a path apart from the confirm button, so both are
    // checked to refuse T-09.
    QTest::keyClick(edit, Qt::Key_Return);
    settleUntil([this] { return part("syncRebuildCodeError") != nullptr; });
    EXPECT_EQ(m_rebuilds, 0);
    EXPECT_FALSE(button("syncRebuildConfirm")->isEnabledButton());
    snapshotWidths(QStringLiteral("sync-rebuild-confirm"));

    // Escape closes the confirmation.
    edit = part<QLineEdit>("syncRebuildCodeEdit");
    QTest::keyClick(edit, Qt::Key_Escape);
    settleUntil([this] { return part("syncRebuildCodeEdit") == nullptr; });

    tabTo("syncRebuildButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settleUntil([this] { return part("syncRebuildCodeEdit") != nullptr; });
    // Escape removed the first field, so the reopened confirmation has a new one that must be
    // looked up again.
    edit = part<QLineEdit>("syncRebuildCodeEdit");
    // Lower case on purpose: the code is compared without regard to case, so t-01 confirms T-01,
    // while the field keeps what was typed.
    QTest::keyClicks(edit, QStringLiteral("t-01"));
    EXPECT_EQ(part<QLineEdit>("syncRebuildCodeEdit")->text(), QStringLiteral("t-01"));
    QTest::keyClick(part<QLineEdit>("syncRebuildCodeEdit"), Qt::Key_Return);
    settleUntil([this] { return part("syncRebuildMessage") != nullptr; });
    EXPECT_EQ(m_rebuilds, 1);
    // The fake reported (1, 2000) and then (3, 5400); the later report is the one on show.
    EXPECT_EQ(part<TextBlock>("syncRebuildMessage")->text(),
              sync_settings_view::progressText(3, 5400));
    EXPECT_EQ(button("syncRebuildButton")->options().label, QStringLiteral("جارٍ إعادة البناء…"));
    EXPECT_FALSE(button("syncRebuildButton")->isEnabledButton());
    snapshotWidths(QStringLiteral("sync-rebuilding"));

    // Resumes the held rebuild, whose refused outcome then replaces the progress text.
    m_gate.release();
    settleUntil([this] {
        auto* m = part<TextBlock>("syncRebuildMessage");
        return m && m->text() == QStringLiteral("يجب رفع 2 عملية أولاً");
    });
    // The stored report still says diverged, so the button stays and can be used again.
    EXPECT_TRUE(button("syncRebuildButton")->isEnabledButton());
}

TEST_F(SyncSettingsSectionTest, TheHolderRefusesTheRebuildWithoutTheSettingsRight) {
    seed("cashier");
    storeDivergence(sync::DivergenceVerdict::diverged);
    open(synced());
    // The section does not offer it…
    EXPECT_FALSE(button("syncRebuildButton")->isEnabledButton());
    // …and the holder refuses it when asked directly.
    SyncSettingsViewHolder& holder = m_section->view();
    // These calls go past the disabled button, and with the correct code, so the absent right is
    // the one reason left for the refusal.
    holder.askRebuild();
    holder.setTypedCode(QStringLiteral("T-01"));
    testing::await(holder.confirmRebuild());
    EXPECT_EQ(m_rebuilds, 0);
    ASSERT_TRUE(holder.state().confirm);
    // The confirmation stays open and carries the reason; the text names the settings right.
    ASSERT_TRUE(holder.state().confirm->error);
    EXPECT_TRUE(holder.state().confirm->error->contains(QStringLiteral("إعدادات النظام")));
}

TEST_F(SyncSettingsSectionTest, SyncNowAndTheAutoCloseSwitchByKeyboard) {
    seed();
    // With this entry stored the switch starts off, so a single Space turns it on.
    store("auto_close_day", QString());
    open(synced());
    tabTo("syncNowButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(m_syncNows, 1);

    auto* autoClose = part<SettingSwitch>("syncAutoCloseSwitch");
    ASSERT_TRUE(autoClose);
    EXPECT_FALSE(autoClose->value());
    tabTo("syncAutoCloseSwitch");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Designating is a task, so its effect is awaited; syncNow above is a plain call and is
    // checked at once.
    settleUntil([this] { return !m_designated.empty(); });
    EXPECT_EQ(m_designated, std::vector<bool>{true});

    // While a pull runs the button is disabled.
    sync::SyncState pulling = synced();
    pulling.pulling = true;
    open(pulling);
    EXPECT_EQ(button("syncNowButton")->options().label, QStringLiteral("جارٍ المزامنة…"));
    EXPECT_FALSE(button("syncNowButton")->isEnabledButton());
}

}  // namespace
}  // namespace velora
