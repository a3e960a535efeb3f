// The shift state holder over a ready till.

#include "shift_fixture.h"

namespace velora {
namespace {

using testing::await;

class ShiftActionTest : public testing::ShiftFixture {};

// The right order shows up in three places: one verifier call, exactly two state changes, and a
// gate that moves to a posting context naming the new shift.
TEST_F(ShiftActionTest, OpeningChecksThenOpensAndTheGateOpens) {
    seedTill();
    std::vector<bool> busySeen;
    // Each change notes whether the holder is busy at that moment, so {true, false} means it went
    // busy once and came to rest once, with no extra change between.
    QObject::connect(&action(), &StateHolderBase::changed,
                     [&] { busySeen.push_back(stateIs<ShiftBusy>()); });
    openShift(50000);
    EXPECT_EQ(m_verifier->calls, 1);
    EXPECT_TRUE(stateIs<ShiftIdle>());
    EXPECT_EQ(busySeen, (std::vector<bool>{true, false}));
    // The fixture's callbacks count instead of working; pulls and uploads together must have run
    // twice by the time the opening is done.
    EXPECT_EQ((m_pulls + m_uploads), 2);
    const auto gate = m_container->read(postingGateProvider);
    // std::get throws if the gate holds another case, so a till that is still closed fails here
    // instead of giving empty fields.
    const auto& context = std::get<PostingContext>(gate);
    EXPECT_EQ(context.terminalCode, QStringLiteral("T1"));
    EXPECT_EQ(context.businessDate, QStringLiteral("2026-03-10"));
    // The row is looked up by the id the gate gives, which ties the gate to the shift that was
    // written with the typed float of 50000.
    EXPECT_EQ(count("SELECT opening_float_iqd FROM shifts WHERE id = ?", {context.shiftId}), 50000);
}

TEST_F(ShiftActionTest, OpeningRefusalsEndInAFailureAndWriteNothing) {
    seedTill();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* code;
        int verifierCalls;
    };
    // The cases run in turn on one seeded database. The loop resets the verifier but not the rows,
    // so the sealed day must stay last: its day_closures row would still be there for any case
    // placed after it.
    const std::vector<Case> cases = {
        {"diverged data, stale or not",
         [&] { m_verifier->report = testing::reportOf(sync::DivergenceVerdict::diverged, true); },
         "data_diverged", 1},
        {"the verifier itself fails", [&] { m_verifier->fails = true; }, "unexpected", 1},
        {"a sealed day, after the check",
         [&] {
             sql(
                 {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, "
                  "closed_by, created_at) VALUES ('d1', 'ph', '2026-03-10', 'x', 'u1', 'x')"});
         },
         "day_closed", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_verifier->calls = 0;
        m_verifier->fails = false;
        // An unreachable verdict does not block an opening by itself, so in the sealed-day case
        // the refusal comes from the day and not from the check.
        m_verifier->report = testing::reportOf(sync::DivergenceVerdict::unreachable);
        c.arrange();
        auto task = action().open(1000);
        EXPECT_FALSE(await(std::move(task)));
        EXPECT_EQ(failureCode(), QString::fromLatin1(c.code));
        EXPECT_EQ(m_verifier->calls, c.verifierCalls);
        EXPECT_EQ(count("SELECT count(*) FROM shifts"), 0);
        EXPECT_EQ(m_pulls + m_uploads, 0);
    }
}

TEST_F(ShiftActionTest, AnOpeningAfterAFailedCheckGoesThrough) {
    seedTill();
    m_verifier->fails = true;
    auto failed = action().open(std::nullopt);
    EXPECT_FALSE(await(std::move(failed)));
    // An exception from the verifier has to end in the failed state; a holder left in ShiftBusy
    // could not show the failure or go on to the second opening.
    EXPECT_TRUE(stateIs<ShiftActionFailed>()) << "never left busy";
    m_verifier->fails = false;
    m_verifier->report = testing::reportOf(sync::DivergenceVerdict::unreachable);
    openShift();
    EXPECT_TRUE(stateIs<ShiftIdle>());
}

TEST_F(ShiftActionTest, RightsAreCheckedByTheActions) {
    seedTill({"close_own_shift"});
    auto open = action().open(0);
    EXPECT_FALSE(await(std::move(open)));
    EXPECT_EQ(failureCode(), QStringLiteral("not_allowed"));
    // Zero calls show that the right is tested before the verifier is asked.
    EXPECT_EQ(m_verifier->calls, 0);
    const auto& failure = std::get<ShiftActionFailed>(action().state()).failure;
    EXPECT_TRUE(failure.message().contains(QStringLiteral("«فتح جلسة»")));

    // A shift another person opened needs closeAnyShift.
    sql(
        {"INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, opened_by, opened_at, "
         "business_date, created_at, updated_at) VALUES ('s9', 'ph', 't1', 'SHF-T1-000009', "
         "'u2', '2026-03-10T06:00:00.000Z', '2026-03-10', 'x', 'x')"});
    // The row was written straight to the database, so the gate has to notice it first. Closing
    // earlier could end in not_open instead of the refusal under test.
    settleUntil([&] { return gateIs<PostingContext>(); });
    auto close = action().close(std::nullopt, std::nullopt);
    EXPECT_FALSE(await(std::move(close)));
    EXPECT_EQ(failureCode(), QStringLiteral("not_allowed"));
    EXPECT_TRUE(std::get<ShiftActionFailed>(action().state())
                    .failure.message()
                    .contains(QStringLiteral("«إقفال جلسة غيره»")));
    // The INSERT names no status, so the value read is the one the table gave the row, and the
    // refused close has left it alone.
    EXPECT_EQ(value("SELECT status FROM shifts WHERE id = 's9'"),
              db::SqlValue(QStringLiteral("open")));
}

TEST_F(ShiftActionTest, NotReadyAndNotOpenAreRefusedBeforeAnyWork) {
    // Nothing read yet: no profile, terminal or pharmacy.
    auto open = action().open(0);
    EXPECT_FALSE(await(std::move(open)));
    EXPECT_EQ(failureCode(), QStringLiteral("not_ready"));
    // The refusal for a till that is not ready also comes before the verifier is asked.
    EXPECT_EQ(m_verifier->calls, 0);
    seedTill();
    auto close = action().close(100, std::nullopt);
    EXPECT_FALSE(await(std::move(close)));
    EXPECT_EQ(failureCode(), QStringLiteral("not_open"));
}

TEST_F(ShiftActionTest, AHandOverStaysClosedUntilTheNextAction) {
    seedTill();
    openShift(20000);
    auto close = action().close(15000, QStringLiteral("فكة ناقصة"));
    EXPECT_TRUE(await(std::move(close)));
    ASSERT_TRUE(stateIs<ShiftClosed>());
    // A copy, so the figures stay readable whatever state follows. The drawer should hold the
    // 20000 float and 15000 was counted, so expected stays at 20000 and the 5000 shortage does not
    // alter it.
    const auto closed = std::get<ShiftClosed>(action().state());
    EXPECT_EQ(closed.countedIqd, 15000);
    EXPECT_EQ(closed.drawerBalanceIqd, 20000);
    EXPECT_EQ(closed.summary.expectedIqd, 20000);
    // The counters run over the whole test, so these totals cover the opening and the hand-over
    // together.
    EXPECT_EQ(m_sweeps, 1);
    EXPECT_EQ(m_uploads, 2);
    // The gate changes after the close has finished; the state is checked again afterwards because
    // that update must not wipe the closed summary.
    settleUntil([&] { return gateIs<NoOpenShift>(); });
    EXPECT_TRUE(stateIs<ShiftClosed>());

    // A deferred verdict lets an opening through too, and that opening is what finally replaces
    // ShiftClosed.
    m_verifier->report = testing::reportOf(sync::DivergenceVerdict::deferred);
    openShift();
    EXPECT_TRUE(stateIs<ShiftIdle>());
}

}  // namespace
}  // namespace velora
