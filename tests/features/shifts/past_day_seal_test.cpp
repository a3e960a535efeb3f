// Sealing past days by hand, the forced run, and the reports of past dates.

#include "features/shifts/application/past_day_seal.h"
#include "day_sweep_fixture.h"

namespace velora {
namespace {

using testing::await;

// Seals past days one at a time or in a forced run, then compares the rows in day_closures and the
// sealer's state, which keeps the error text and, when one day is at fault, its date. Today is
// 2026-03-10 in this fixture, and the traded days lie before it. Order counts: an older unsealed
// day blocks a later one, and a forced run works from the oldest day onwards until something stops
// it. The last tests turn to providers that only read, changing rows in SQL and waiting for the
// providers to follow.
class PastDaySealTest : public testing::DaySweepFixture {
protected:
    // Overriding SetUp replaces the base version, so it has to be called here or the fixture's own
    // preparation would be skipped.
    void SetUp() override {
        DaySweepFixture::SetUp();
        keep(pastDaySealProvider);
    }
    PastDaySeal& sealer() { return m_container->read(pastDaySealProvider); }
    bool seal(const char* date) {
        auto task = sealer().seal(QString::fromLatin1(date));
        return await(std::move(task));
    }
    // Takes no date: the run covers the open past days by itself and gives true only if it got
    // through them.
    bool force(const QString& reason) {
        auto task = sealer().forceRun(reason);
        return await(std::move(task));
    }
    void asOwner() {
        unlock("own", [&] { return can(Permission::closeDay); });
    }
    // A NULL reason comes back as something other than a QString and is turned into a null
    // QString, so a day sealed without force compares equal to QString().
    QString reasonOf(const char* date) {
        const auto v = value(std::string("SELECT force_reason FROM day_closures WHERE "
                                         "business_date = '") +
                             date + "'");
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    }
};

TEST_F(PastDaySealTest, DaysAreSealedByHandOldestFirstAndTodayNever) {
    // A manager seals: a cashier's role never holds closeDay.
    seedOwners();
    managerClosesDays();
    unlock("u2", [&] { return can(Permission::closeDay); });
    tradedDay("a", "t1", "2026-03-07", "2026-03-07T18:00:00.000Z");
    tradedDay("b", "t1", "2026-03-08", "2026-03-08T18:00:00.000Z");

    EXPECT_FALSE(seal("2026-03-10")) << "today";
    EXPECT_FALSE(seal("2026-03-11"));
    // Today and a future date are turned down without an error: the state is still the default
    // one, and no catch-up with the server was started either.
    EXPECT_EQ(sealer().state(), PastDaySealState{});
    EXPECT_EQ(m_catchUps, 0);

    // A later day first would take the float the earlier one still holds.
    EXPECT_FALSE(seal("2026-03-08"));
    // The error is filed under the day that was asked for, the 8th, while its text names the 7th,
    // the day that has to be sealed first.
    EXPECT_EQ(sealer().state().errorDate, QStringLiteral("2026-03-08"));
    EXPECT_TRUE(sealer().state().error->contains(QStringLiteral("2026-03-07")));
    EXPECT_TRUE(closures().isEmpty());

    // Sealing needs the server: while it cannot be reached the call fails and no closure is
    // written. The same call for the 7th succeeds below once the connection is back.
    m_reachable = false;
    EXPECT_FALSE(seal("2026-03-07"));
    EXPECT_TRUE(sealer().state().error->startsWith(QStringLiteral("تعذّر الاتصال بالخادم")));
    EXPECT_TRUE(closures().isEmpty());
    m_reachable = true;

    EXPECT_TRUE(seal("2026-03-07"));
    EXPECT_TRUE(seal("2026-03-08"));
    // A successful seal also clears the error of the earlier attempts, since the whole state is
    // back to its default.
    EXPECT_EQ(sealer().state(), PastDaySealState{});
    EXPECT_TRUE(seal("2026-03-08")) << "already sealed counts as sealed";
    // Each entry is the date and the forced flag: 0 for a normal seal, 1 for a forced one. The
    // repeated seal of the 8th added no second row.
    EXPECT_EQ(closures(),
              (QStringList{QStringLiteral("2026-03-07:0"), QStringLiteral("2026-03-08:0")}));

    // The right to close the day is asked first.
    sql({"DELETE FROM role_permissions WHERE permission = 'close_day' AND role = 'manager'"});
    settleUntil([&] { return !can(Permission::closeDay); });
    EXPECT_FALSE(seal("2026-03-09"));
    EXPECT_EQ(sealer().state().error, DayClosureFailure::closeNotPermitted().message());
}

TEST_F(PastDaySealTest, TheForcedRunIsTheOwnersWithAReason) {
    seedOwners();
    tradedDay("a", "t1", "2026-03-07", "2026-03-07T18:00:00.000Z");
    // The manager u2 is refused although the reason is long enough, so it is the role that counts.
    // The owner is refused because "  ab  " is only two characters once the spaces are cut off.
    const std::tuple<const char*, QString, const char*> refusals[] = {
        {"u2", QStringLiteral("درج منسي طويل"), "الإغلاق القسري يتطلب صلاحية المالك"},
        {"own", QStringLiteral("  ab  "), "الإغلاق القسري يتطلب تسجيل السبب"},
    };
    // u2 needs this grant, or the unlock below would wait for a closeDay that does not come. It
    // also shows that closeDay alone is not enough to force a run.
    sql(
        {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
         "VALUES ('rm1', 'ph', 'manager', 'close_day', 1, 'x')"});
    for (const auto& [who, reason, message] : refusals) {
        SCOPED_TRACE(who);
        unlock(who, [&] { return can(Permission::closeDay); });
        EXPECT_FALSE(force(reason));
        EXPECT_EQ(sealer().state().error, QString::fromUtf8(message));
        // No single day is at fault here, so the error carries no date.
        EXPECT_EQ(sealer().state().errorDate, std::nullopt);
    }
    EXPECT_EQ(m_catchUps, 0);
    // The owner is still unlocked from the last refusal. The reason is three characters after
    // trimming, which is the shortest length shown to pass.
    EXPECT_TRUE(force(QStringLiteral("  abc  "))) << "three characters pass";
    // The flag stays 0 even in a forced run, because no drawer was open on that day and nothing
    // had to be forced.
    EXPECT_EQ(closures(), QStringList{QStringLiteral("2026-03-07:0")});
}

TEST_F(PastDaySealTest, AForcedRunForcesPastOtherDrawersAndStopsAtThisTerminals) {
    struct Case {
        const char* name;
        const char* drawerTerminal;
        bool sealedAll;
        QStringList closures;
        const char* errorDate;
    };
    // Three traded days, with a drawer opened on the 8th. If it belongs to t2, the 7th is sealed
    // normally and the 8th and 9th are forced, since the drawer is still open on both. If it
    // belongs to t1, this device, the run seals the 7th, stops at the 8th and does not go on to
    // the 9th.
    const Case cases[] = {
        {"another terminal's drawer opened on the second day",
         "t2",
         true,
         {QStringLiteral("2026-03-07:0"), QStringLiteral("2026-03-08:1"),
          QStringLiteral("2026-03-09:1")},
         nullptr},
        {"this terminal's drawer opened on the second day",
         "t1",
         false,
         {QStringLiteral("2026-03-07:0")},
         "2026-03-08"},
    };
    seedOwners();
    secondTerminal();
    asOwner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same shift ids and dates, so the rows of the previous case have to
        // go first.
        sql({"DELETE FROM day_closures", "DELETE FROM cash_ledger", "DELETE FROM shifts"});
        tradedDay("a", "t1", "2026-03-07", "2026-03-07T18:00:00.000Z");
        tradedDay("b", "t1", "2026-03-08", "2026-03-08T18:00:00.000Z");
        openDrawer("open", c.drawerTerminal, "2026-03-08");
        tradedDay("c", "t1", "2026-03-09", "2026-03-09T18:00:00.000Z");
        settleUntil([&] { return true; });
        EXPECT_EQ(force(QStringLiteral(" درج الفرع لم يُسلَّم ")), c.sealedAll);
        EXPECT_EQ(closures(), c.closures);
        if (c.errorDate) {
            EXPECT_EQ(sealer().state().errorDate, QString::fromLatin1(c.errorDate));
            EXPECT_TRUE(
                sealer().state().error->startsWith(QStringLiteral("درج مفتوح على هذا الجهاز")));
            // A run that stops halfway must not leave the sealer marked as forcing.
            EXPECT_FALSE(sealer().state().forcing);
        } else {
            EXPECT_EQ(sealer().state(), PastDaySealState{});
            // The reason is stored trimmed, and only on days that were really forced: the 8th has
            // it, the 7th does not.
            EXPECT_EQ(reasonOf("2026-03-08"), QStringLiteral("درج الفرع لم يُسلَّم"));
            EXPECT_EQ(reasonOf("2026-03-07"), QString()) << "nothing was open on the first day";
            EXPECT_EQ(value("SELECT status FROM shifts WHERE id = 'open'"),
                      db::SqlValue(QStringLiteral("open")))
                << "the other terminal's drawer stays open";
        }
    }
}

TEST_F(PastDaySealTest, APastReportIsMissingThenSealedAfterAPullThenVoid) {
    seedOwners();
    keep(pastReportProvider(QStringLiteral("2026-03-07")));
    // The argument is used only for its type: decltype(kind) picks the alternative to test for.
    // While the provider has no value yet the answer is false, so the lambda can be polled.
    const auto is = [&](auto kind) {
        const auto v = m_container->read(pastReportProvider(QStringLiteral("2026-03-07")));
        return v.hasValue() && std::holds_alternative<decltype(kind)>(v.value());
    };
    settleUntil([&] { return is(PastReportMissing{}); });
    EXPECT_TRUE(is(PastReportMissing{}));
    // The closure arrives with a pull.
    sql(
        {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "total_sales_iqd, created_at) VALUES ('d7', 'ph', '2026-03-07', "
         "'2026-03-07T20:00:00.000Z', 'u1', 4000, 'x')"});
    settleUntil([&] { return is(PastReportSealed{}); });
    ASSERT_TRUE(is(PastReportSealed{}));
    EXPECT_EQ(std::get<PastReportSealed>(
                  m_container->read(pastReportProvider(QStringLiteral("2026-03-07"))).value())
                  .report.grossSalesIqd,
              4000);
    // A reopened closure keeps its row, so the report turns void and does not fall back to
    // missing.
    sql(
        {"UPDATE day_closures SET reopened_at = '2026-03-08T08:00:00.000Z', reopened_by = 'own', "
         "reopen_reason = 'فاتورة متأخرة جداً' WHERE id = 'd7'"});
    settleUntil([&] { return is(PastReportVoid{}); });
    EXPECT_TRUE(is(PastReportVoid{}));
}

TEST_F(PastDaySealTest, TheDaysThisDeviceLeavesAreTheOtherTerminalsAndItsOwnWhileSwitchedOff) {
    seedOwners();
    secondTerminal();
    tradedDay("a", "t2", "2026-03-07", "2026-03-07T18:00:00.000Z");
    tradedDay("b", "t1", "2026-03-08", "2026-03-08T18:00:00.000Z");
    keep(unsweptDaysProvider);
    // A value that is being reloaded also counts as not there yet, so an outdated list is not
    // taken for the new one.
    const auto unswept = [&] {
        const auto v = m_container->read(unsweptDaysProvider);
        return v.hasValue() && !v.isLoading() ? std::optional<QList<UnsweptDay>>(v.value())
                                              : std::nullopt;
    };
    // The last field tells whose day it is: false for the other terminal's, true for this device's
    // own.
    const UnsweptDay theirs{QStringLiteral("2026-03-07"), QStringLiteral("T2"), false};
    settleUntil([&] { return unswept() == QList<UnsweptDay>{theirs}; });
    EXPECT_EQ(unswept(), QList<UnsweptDay>{theirs}) << "this device seals its own day itself";

    sql({"INSERT INTO device_state (id, value) VALUES ('auto_close_day', '')"});
    // With the automatic close switched off here, this device's own day joins the list after the
    // other terminal's, in date order.
    const UnsweptDay mine{QStringLiteral("2026-03-08"), QStringLiteral("T1"), true};
    settleUntil([&] { return unswept() == (QList<UnsweptDay>{theirs, mine}); });
    EXPECT_EQ(unswept(), (QList<UnsweptDay>{theirs, mine})) << "switched off here";
}

TEST_F(PastDaySealTest, TodayIsSealedHereOnlyFromATerminalThatHadADrawer) {
    seedOwners();
    keep(sealsTodayHereProvider);
    // The optional keeps "no value yet" apart from false; without it the first expectation could
    // pass before the provider had answered.
    const auto here = [&] {
        const auto v = m_container->read(sealsTodayHereProvider);
        return v.hasValue() ? std::optional<bool>(v.value()) : std::nullopt;
    };
    settleUntil([&] { return here().has_value(); });
    EXPECT_EQ(here(), false) << "a provisioned terminal that never had a shift";
    // A shift opened on t1 is enough to turn the answer to true; no sale is needed.
    openDrawer("s1", "t1", "2026-03-10");
    settleUntil([&] { return here() == true; });
    EXPECT_EQ(here(), true);
    sql({"DELETE FROM device_state WHERE id = 'terminal_id'"});
    settleUntil([&] { return here() == true; });
    EXPECT_EQ(here(), true) << "no terminal id";
}

}  // namespace
}  // namespace velora
