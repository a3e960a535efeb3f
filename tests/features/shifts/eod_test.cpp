// The day-close state holder: its refusals, the seal and the reopen.

#include "eod_fixture.h"
#include "features/shifts/application/closed_day_view.h"
#include "support/rows.h"

namespace velora {
namespace {

using testing::await;

// Runs the day close and the reopen against a seeded database, then reads the outcome from the
// holder's state, the recorded busy flags and the rows left in SQL. The helpers start a task and
// wait for it, so the final state can be checked as soon as close() or reopen() returns. Rights
// are changed by writing SQL rows and reach can() and accountCan() some time later, so a test
// settles on the new right before acting on it. recordBusy() is called right before the action,
// after the setup, so that its list holds only what the action did.
class EodTest : public testing::EodFixture {
protected:
    // The replacement still builds the real DayClosureRepository, so the behaviour under test
    // stays the same. The counter goes up per build and not per call, which makes zero the telling
    // value: no repository was made, so none can have been read.
    std::vector<ProviderOverride> overrides() override {
        auto all = EodFixture::overrides();
        // Counts how often the repository is made, to show what was never read.
        all.push_back(dayClosureRepositoryProvider.overrideWith([this](Ref& ref) {
            ++m_repositoriesMade;
            return std::make_shared<DayClosureRepository>(ref.watch(databaseProvider),
                                                          *ref.watch(clockProvider));
        }));
        return all;
    }
    // A refusal and a failed seal both come back as nullopt; which of them it was is read from the
    // holder's state through eodFailure(). The default request carries no cash count, so it asks
    // for no drawer to be settled.
    std::optional<ZReport> close(EodCloseRequest request = {}) {
        auto task = eod().close(std::move(request));
        return await(std::move(task));
    }
    bool reopen(const QString& date, const QString& reason) {
        auto task = eod().reopen(date, reason);
        return await(std::move(task));
    }
    // The row id is built from the right, for example 'g-close_day', so a revoke removes exactly
    // the row its grant inserted. Revoking a right that was not granted deletes nothing and is
    // harmless; granting the same right twice in a row would insert the same id again.
    void grantCashier(const char* right, bool granted) {
        if (granted) {
            sql({std::string("INSERT INTO role_permissions (id, pharmacy_id, role, permission, "
                             "allowed, updated_at) VALUES ('g-") +
                 right + "', 'ph', 'cashier', '" + right + "', 1, 'x')"});
        } else {
            sql({std::string("DELETE FROM role_permissions WHERE id = 'g-") + right + "'"});
        }
    }

    // The manager u2 at the till with the shift rights and closeDay, which a
    // cashier's role never holds.
    void managerAtTill() {
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('m1', 'ph', 'manager', 'open_shift', 1, 'x'), ('m2', 'ph', "
             "'manager', 'close_own_shift', 1, 'x'), ('m3', 'ph', 'manager', 'close_day', 1, "
             "'x')"});
        // The grants go in before the unlock, because its condition is met only once u2 holds
        // closeDay.
        unlock("u2", [&] { return can(Permission::closeDay); });
    }

    // Adds up over a whole test and is not reset between the cases of a loop. googletest makes a
    // new fixture object per test, so it starts each one at 0.
    int m_repositoriesMade = 0;
};

TEST_F(EodTest, ARefusalToCloseComesBeforeAnyReadAndNeverPassesThroughBusy) {
    seedOwners();
    struct Case {
        const char* name;
        bool personMay;
        const char* accountRole;
        const char* code;
    };
    // The first case proves the order: both the person and the account lack the right, yet
    // close_not_permitted is expected. Had the account been asked first, the code would be
    // close_session_account, as in the last case, where only the account falls short.
    const Case cases[] = {
        // The person is asked first, whatever the account holds.
        {"the person lacks closeDay", false, "pharmacist", "close_not_permitted"},
        {"the person lacks closeDay, the account holds it", false, "owner", "close_not_permitted"},
        {"the account signed in here lacks it", true, "pharmacist", "close_session_account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grantCashier("close_day", c.personMay);
        sql({std::string("UPDATE profiles SET role = '") + c.accountRole + "' WHERE id = 'acct'"});
        // Both rights must have arrived before close() is called. Otherwise the refusal could come
        // from the previous case's rights and the code would prove nothing. Of the two account
        // roles used here, only owner holds closeDay.
        settleUntil([&] {
            return can(Permission::closeDay) == c.personMay &&
                   accountCan(Permission::closeDay) == (std::string(c.accountRole) == "owner");
        });
        // Drops the failure of the previous case before the recording starts, so the single false
        // in the list comes from this close() alone.
        eod().reset();
        auto& busy = recordBusy();
        EXPECT_EQ(close(), std::nullopt);
        EXPECT_EQ(eodFailure(), QString::fromLatin1(c.code));
        EXPECT_EQ(busy, std::vector<bool>{false}) << "straight to the failure";
        EXPECT_EQ(m_repositoriesMade, 0) << "nothing read from the repository";
        EXPECT_EQ(count("SELECT count(*) FROM day_closures"), 0);
        if (c.personMay) {
            EXPECT_TRUE(std::get<EodFailed>(eod().state())
                            .failure.message()
                            .contains(QStringLiteral("سجّل الدخول بحساب يملكها")));
        } else {
            EXPECT_EQ(std::get<EodFailed>(eod().state()).failure.message(),
                      QStringLiteral("حسابك لا يملك صلاحية «إقفال اليوم» — يفعّلها صاحب "
                                     "الصيدلية من الصلاحيات."));
        }
        // Clears the grant so that the next round of the loop starts without it; for the cases
        // that granted nothing this deletes no row.
        grantCashier("close_day", false);
    }
}

// Today is 2026-03-10 in this fixture, while shift s0 was opened on 2026-03-09 and is still open.
// The open drawer holds the close date back on the 9th, and sealing that day releases it.
TEST_F(EodTest, ADrawerLeftOpenOverMidnightIsCountedForItsDayAndTheDateMovesOn) {
    seedOwners();
    managerAtTill();
    sql({testing::shift({.id = "s0",
                         .terminal_id = "t1",
                         .shift_no = "SHF-T1-000001",
                         .opened_by = "u2",
                         .opened_at = "2026-03-09T06:00:00.000Z",
                         .business_date = "2026-03-09"}),
         "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
         "amount_iqd, occurred_at, business_date, created_at, created_by) VALUES ('c1', 'ph', "
         "'s0', 't1', 'sale_cash_in', 5000, '2026-03-09T12:00:00.000Z', '2026-03-09', 'x', 'u1')"});
    keep(eodDateProvider);
    keep(todayReportProvider);
    settleUntil([&] { return m_container->read(eodDateProvider) == QStringLiteral("2026-03-09"); });
    // The checks run in this order because the report may still be loading, and may then have
    // arrived without a report in it. The 5000 is the single sale_cash_in row, so reaching it
    // shows that the ledger has been read.
    settleUntil([&] {
        const auto r = m_container->read(todayReportProvider);
        return r.hasValue() && r.value() && r.value()->expectedCashIqd == 5000;
    });
    EXPECT_EQ(m_container->read(todayReportProvider).value()->businessDate,
              QStringLiteral("2026-03-09"))
        << "the live report is yesterday's";

    auto& busy = recordBusy();
    // The count is 500 short: 5000 is expected and 4500 counted, so the request carries a note for
    // the variance. The closing float of 1000 is sent along with the count.
    const auto report = close({.closingFloatIqd = 1000,
                               .countedCashIqd = 4500,
                               .varianceNote = QStringLiteral("عدّ ناقص")});
    // An assertion that ends the test here, since the lines below dereference the report.
    ASSERT_TRUE(report);
    EXPECT_EQ(report->businessDate, QStringLiteral("2026-03-09"));
    EXPECT_TRUE(report->drawerCounted);
    EXPECT_EQ(report->closedByName, QStringLiteral("علي"));
    ASSERT_TRUE(eodIs<EodClosed>());
    EXPECT_EQ(std::get<EodClosed>(eod().state()).report, *report);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // Sealing with a count settles the drawer as well: one close() call both seals the day and
    // closes shift s0.
    EXPECT_EQ(value("SELECT status FROM shifts WHERE id = 's0'"),
              db::SqlValue(QStringLiteral("closed")));
    // The date follows the closed shift through the providers and not within close() itself, so it
    // has to be waited for.
    settleUntil([&] { return m_container->read(eodDateProvider) == QStringLiteral("2026-03-10"); });
    EXPECT_EQ(m_container->read(eodDateProvider), QStringLiteral("2026-03-10"))
        << "yesterday sealed, the day close works on today";
    // The holder's state does not follow the date: the report of the 9th is still held although
    // the close date already reads the 10th.
    EXPECT_TRUE(eodIs<EodClosed>()) << "the sealed report stays until reset";
    eod().reset();
    EXPECT_TRUE(eodIs<EodIdle>());
}

TEST_F(EodTest, ASealThatCannotRunFailsWithItsReasonAndWritesNothing) {
    seedOwners();
    managerAtTill();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        EodCloseRequest request;
        const char* code;
        const char* message;
    };
    // The order of the cases matters. The second renames day_closures and nothing renames it back,
    // so a case added after it would run without the table. A null message means that only the
    // code is checked.
    const Case cases[] = {
        {"a count without a drawer open here",
         [] {},
         {.countedCashIqd = 1000},
         "no_drawer_to_settle",
         nullptr},
        {"the database fails under the seal",
         [&] { sql({"ALTER TABLE day_closures RENAME TO day_closures_gone"}); },
         {},
         "close_failed",
         "تعذّر إغلاق اليوم — لم يُسجَّل شيء. حاول مرة أخرى."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Recording starts after arrange(), and there is no reset() between cases: the second
        // close() starts from the EodFailed the first one left, which must not hold it back.
        auto& busy = recordBusy();
        EXPECT_EQ(close(c.request), std::nullopt);
        EXPECT_EQ(eodFailure(), QString::fromLatin1(c.code));
        // Both requests pass the permission checks, so they do go through busy, unlike the
        // refusals in the first test. The closing false shows that a failure also ends the busy
        // state.
        EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "never left busy";
        if (c.message) {
            EXPECT_EQ(std::get<EodFailed>(eod().state()).failure.message(),
                      QString::fromUtf8(c.message));
        }
        // The cash ledger is counted because day_closures is gone under its own name in the second
        // case.
        EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);
    }
}

TEST_F(EodTest, AReopenNeedsTheSessionThenTheRightBeforeAnyWrite) {
    // Nothing read yet: the posting gate is still loading.
    EXPECT_FALSE(reopen(QStringLiteral("2026-03-09"), QStringLiteral("فاتورة بيع متأخرة")));
    // A gate that is still loading gives EodBlocked and not EodFailed, so no failure code is
    // involved yet.
    EXPECT_TRUE(eodIs<EodBlocked>());

    seedOwners();
    sealed("2026-03-09");
    // The spaces around the reason are deliberate: the stored text is compared without them
    // further down.
    const QString reason = QStringLiteral("  فاتورة بيع لم تُسجّل قبل الإقفال  ");
    // The cashier's own rights have come in: the refusal below is hers.
    settleUntil([&] {
        // Waiting for the missing reopenDay alone would end too early, since it is also missing
        // while no rights have loaded. The profile id and openShift, a right she does hold, show
        // that the rights have really arrived.
        const auto p = m_container->read(currentProfileProvider);
        return p.hasValue() && p.value() && p.value()->id == QStringLiteral("u1") &&
               can(Permission::openShift) && !can(Permission::reopenDay);
    });
    {
        // The held-transactions page calls reopen directly: the right is checked here.
        auto& busy = recordBusy();
        EXPECT_FALSE(reopen(QStringLiteral("2026-03-09"), reason));
        EXPECT_EQ(eodFailure(), QStringLiteral("reopen_not_permitted"));
        EXPECT_EQ(std::get<EodFailed>(eod().state()).failure.message(),
                  QStringLiteral("حسابك لا يملك صلاحية «فتح يوم مُقفل» — يفعّلها صاحب الصيدلية "
                                 "من الصلاحيات."));
        // One entry only: the state goes from EodBlocked straight to EodFailed without a busy step
        // between them.
        EXPECT_EQ(busy, std::vector<bool>{false});
        EXPECT_EQ(count("SELECT count(*) FROM day_closures WHERE reopened_at IS NULL"), 1);
    }

    unlock("own", [&] { return can(Permission::reopenDay); });
    auto& busy = recordBusy();
    EXPECT_TRUE(reopen(QStringLiteral("2026-03-09"), reason));
    // A successful reopen ends in EodIdle, with no report to hold, whereas a successful close ends
    // in EodClosed.
    EXPECT_TRUE(eodIs<EodIdle>());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // Joining both columns checks them in one value, and in SQL the result is NULL if either is
    // NULL, so a missing name or reason fails too.
    EXPECT_EQ(value("SELECT reopened_by || '|' || reopen_reason FROM day_closures"),
              db::SqlValue(QStringLiteral("own|فاتورة بيع لم تُسجّل قبل الإقفال")));

    // A second reopen of the same date is the repository's refusal.
    EXPECT_FALSE(reopen(QStringLiteral("2026-03-09"), reason));
    // The row still exists, but its reopened_at is set, so the date no longer counts as closed.
    EXPECT_EQ(eodFailure(), QStringLiteral("not_closed"));
}

// Goes through the view's holder instead of eod(). Its reopen() hands back no task to wait on, so
// the outcome is taken from the reopened signal: a text, and a flag that marks it as a warning.
TEST_F(EodTest, TheClosedViewReopensItsDayAndSaysHowItWent) {
    seedOwners();
    sealed("2026-03-09");
    settleUntil([&] {
        const auto p = m_container->read(currentProfileProvider);
        return p.hasValue() && p.value() && p.value()->id == QStringLiteral("u1") &&
               can(Permission::openShift) && !can(Permission::reopenDay);
    });
    ZReport report;
    report.businessDate = QStringLiteral("2026-03-09");
    ClosedDayViewHolder holder(*m_container, report, true);
    // Collects the signals of both attempts, which is why the second one is waited for as size 2
    // and read at index 1. An attempt that reported twice would show up here as an extra entry.
    QList<QPair<QString, bool>> told;
    QObject::connect(&holder, &ClosedDayViewHolder::reopened,
                     [&](const QString& text, bool warning) {
                         told.append({text, warning});
                     });

    holder.reopen(QStringLiteral("فاتورة بيع متأخرة"));
    settleUntil([&] { return told.size() == 1; });
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].first,
              QStringLiteral("حسابك لا يملك صلاحية «فتح يوم مُقفل» — يفعّلها صاحب الصيدلية "
                             "من الصلاحيات."));
    EXPECT_TRUE(told[0].second) << "a refusal is a warning";

    unlock("own", [&] { return can(Permission::reopenDay); });
    holder.reopen(QStringLiteral("فاتورة بيع متأخرة"));
    settleUntil([&] { return told.size() == 2; });
    ASSERT_EQ(told.size(), 2);
    // The expected text comes from the same helper the view has for it, so this checks that the
    // right message is passed on, not its wording.
    EXPECT_EQ(told[1].first,
              closed_day_view::reopenMessage(QStringLiteral("2026-03-09"), true, std::nullopt));
    EXPECT_FALSE(told[1].second);
    EXPECT_EQ(count("SELECT count(*) FROM day_closures WHERE reopened_at IS NULL"), 0);
}

}  // namespace
}  // namespace velora
