// The sell-mode and tender-pad preferences over a migrated database: whatever
// is stored reads as a valid value, saves store the fixed texts, and the live
// providers follow a save.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include "core/utils/clock.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/preferences/display_preference_providers.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

using testing::await;

// Raw rows go into device_state through store() and remove() and come out of a repository's
// watched query; in the other direction a repository saves and storedRow() reads the raw text
// back. Database writes are awaited, but watched queries and providers deliver through the event
// loop, so the tests spin settleUntil() before they look at a result. The pool and value() come
// from the base fixture. Rows seeded by store() carry a January stamp while m_clock stands in
// March, so a stamp written by a repository can be told from a seeded one.
class DisplayPreferenceTest : public testing::MigratedDbTest {
protected:
    // Stamps every saved row: a fixed time shows the stamp is the clock's.
    TestClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    // On a conflict only the value changes: a row that already exists keeps its old updated_at.
    void store(const QString& key, db::SqlValue value) {
        await(m_pool->write([key, value](db::Connection& c) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, "
                "'2026-01-01T00:00:00.000Z') ON CONFLICT (id) DO UPDATE SET value = "
                "excluded.value",
                db::SqlArgs{key, value});
        }));
    }
    void remove(const QString& key) {
        await(m_pool->write([key](db::Connection& c) {
            c.exec("DELETE FROM device_state WHERE id = ?", db::SqlArgs{key});
        }));
    }
    // Gives the value and its stamp as two parts. A NULL value makes the whole SQL concatenation
    // NULL, which is no string, so the result is then an empty list; callers check the size before
    // indexing.
    QStringList storedRow(const QString& key) {
        const db::SqlValue v =
            value("SELECT value || '|' || updated_at FROM device_state WHERE id = ?", {key});
        return std::holds_alternative<QString>(v) ? std::get<QString>(v).split('|') : QStringList{};
    }
    // Runs the event loop until `done` holds (bounded).
    template <class Pred>
    static void settleUntil(Pred done) {
        // Running out of time is not reported here, so each caller must check its condition again
        // afterwards.
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    // A query that never delivers fails the expectation but still returns T{}, so a loop over
    // cases goes on to the next one instead of reading an empty optional.
    template <class T>
    T readOnce(const std::shared_ptr<db::WatchedQuery<T>>& query) {
        settleUntil([&] { return query->latest().has_value(); });
        EXPECT_TRUE(query->latest().has_value());
        return query->latest().value_or(T{});
    }
};

// An empty optional and a stored null are different cases: std::nullopt deletes the row, while
// nullptr keeps a row whose value is NULL.
struct PreferenceRepositoryStored {
    const char* name;
    std::optional<db::SqlValue> value;  // none: no row
    bool expected;
};

// Blanks around the word are dropped but case counts: "  simple " reads as simple, "Simple" falls
// back to full, as does everything else that is not the exact word.
TEST_F(DisplayPreferenceTest, SellModeReadsWhateverIsStoredAsAMode) {
    const SellModeRepository repository(m_pool, m_clock);
    const struct {
        const char* name;
        std::optional<db::SqlValue> value;
        SellMode expected;
    } cases[] = {
        {"no row", std::nullopt, SellMode::full},
        {"simple with blanks", QStringLiteral("  simple "), SellMode::simple},
        {"full", QStringLiteral("full"), SellMode::full},
        {"capital first letter", QStringLiteral("Simple"), SellMode::full},
        {"other text", QStringLiteral("quick"), SellMode::full},
        {"integer", std::int64_t{1}, SellMode::full},
        {"null", nullptr, SellMode::full},
    };
    // All cases share one row, so "no row" has to delete whatever is there rather than just skip
    // the store.
    for (const auto& c : cases) {
        if (c.value) {
            store(SellModeRepository::kKey, *c.value);
        } else {
            remove(SellModeRepository::kKey);
        }
        // The watch is opened after the write was awaited, so its first value already belongs to
        // this case.
        EXPECT_EQ(readOnce(repository.watch()), c.expected) << c.name;
    }
}

// The text is trimmed and then compared exactly: " true " is shown, "TRUE" is not. Anything
// unrecognised, a null or a missing row hides the pad.
TEST_F(DisplayPreferenceTest, TenderPadReadsOnlyOneOrTrueAsShown) {
    const TenderPadRepository repository(m_pool, m_clock);
    const PreferenceRepositoryStored cases[] = {
        {"no row", std::nullopt, false},
        {"1", QStringLiteral("1"), true},
        {"0", QStringLiteral("0"), false},
        {"true with blanks", QStringLiteral(" true "), true},
        {"upper case", QStringLiteral("TRUE"), false},
        {"other word", QStringLiteral("yes"), false},
        // The migrated column keeps text: an integer arrives as its digits.
        {"integer 2, stored as text", std::int64_t{2}, false},
        {"null", nullptr, false},
    };
    for (const PreferenceRepositoryStored& c : cases) {
        if (c.value) {
            store(TenderPadRepository::kKey, *c.value);
        } else {
            remove(TenderPadRepository::kKey);
        }
        EXPECT_EQ(readOnce(repository.watch()), c.expected) << c.name;
    }
}

TEST_F(DisplayPreferenceTest, SavesStoreTheFixedTextsWithTheTime) {
    const SellModeRepository modes(m_pool, m_clock);
    const TenderPadRepository pad(m_pool, m_clock);
    await(modes.save(SellMode::simple));
    await(pad.save(true));
    QStringList mode = storedRow(SellModeRepository::kKey);
    QStringList shown = storedRow(TenderPadRepository::kKey);
    // Fatal checks, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(mode.size(), 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(mode[0], QStringLiteral("simple"));
    EXPECT_EQ(shown[0], QStringLiteral("1"));
    EXPECT_EQ(mode[1], QStringLiteral("2026-03-04T05:06:07.000Z"));
    EXPECT_EQ(shown[1], QStringLiteral("2026-03-04T05:06:07.000Z"));
    // The rows exist by now, so this second round covers replacing a value where the first covered
    // inserting one.
    await(modes.save(SellMode::full));
    await(pad.save(false));
    EXPECT_EQ(storedRow(SellModeRepository::kKey).value(0), QStringLiteral("full"));
    EXPECT_EQ(storedRow(TenderPadRepository::kKey).value(0), QStringLiteral("0"));
}

// A preference saved on the settings page reaches the screens watching it
// without a restart.
TEST_F(DisplayPreferenceTest, TheLiveProvidersFollowASave) {
    // The override puts the providers on the fixture's pool, so the saves below and the watched
    // queries meet in the same database.
    ProviderContainer container({databaseProvider.overrideWithValue(m_pool)});
    // Both start empty so that an arrived default (full, false) can be told from nothing having
    // arrived.
    std::optional<SellMode> mode;
    std::optional<bool> shown;
    auto keepMode = container.listen(sellModeProvider, [&](const AsyncValue<SellMode>& v) {
        if (v.hasValue()) {
            mode = v.value();
        }
    });
    auto keepPad = container.listen(showTenderPadProvider, [&](const AsyncValue<bool>& v) {
        if (v.hasValue()) {
            shown = v.value();
        }
    });
    settleUntil([&] { return mode && shown; });
    // An empty optional compares unequal to a plain value, so a timeout above shows up here as an
    // ordinary failure.
    EXPECT_EQ(mode, SellMode::full);
    EXPECT_EQ(shown, false);
    await(container.read(sellModeRepositoryProvider).save(SellMode::simple));
    await(container.read(tenderPadRepositoryProvider).save(true));
    settleUntil([&] { return mode == SellMode::simple && shown == true; });
    EXPECT_EQ(mode, SellMode::simple);
    EXPECT_EQ(shown, true);
    EXPECT_EQ(container.read(sellModeProvider).value(), SellMode::simple);
}

}  // namespace
}  // namespace velora
