/*
 * Follows rail settings and the count of held transactions from database rows up to the live
 * providers. The first tests use the repositories directly on device_state; the later ones go
 * through a ProviderContainer placed on the same pool. The two destination lists share a
 * repository class and differ by key, and the way they are read decides what a missing row means:
 * read() and watch() give the default items, while watchSaved() reports that nothing was saved.
 * The last test writes sync_failures rows instead and checks both the count and the destinations
 * marked because of it.
 */
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/preferences/rail_preference_providers.h"
#include "support/migrated_db.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "core/utils/clock.h"

namespace velora {
namespace {

using testing::await;
using D = Destination;

class RailPreferencesTest : public testing::MigratedDbTest {
protected:
    // Stamps every saved row: a fixed time shows the stamp is the clock's.
    TestClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    void store(const QString& key, db::SqlValue value) {
        await(m_pool->write([key, value](db::Connection& c) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, "
                "'2026-01-01T00:00:00.000Z') ON CONFLICT (id) DO UPDATE SET value = "
                "excluded.value",
                db::SqlArgs{key, value});
        }));
    }
    template <class Pred>
    static void settleUntil(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && !timer.hasExpired(10000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // A missing row and a row holding NULL both come back as null, so this cannot tell them apart.
    db::SqlValue stored(const QString& key) {
        return value("SELECT value FROM device_state WHERE id = ?", {key});
    }
};

TEST_F(RailPreferencesTest, MissingRowsReadAsTheDefaultsOrNone) {
    const RailKeysRepository rail(m_pool, RailKeysRepository::kRailKeys, m_clock);
    const RailKeysRepository phone(m_pool, RailKeysRepository::kPhoneRailKeys, m_clock);
    EXPECT_EQ(await(rail.read()), destinations::railItems());
    auto watched = rail.watch();
    auto saved = phone.watchSaved();
    // latest() of the saved watch is an optional inside an optional: the outer one says that the
    // query has answered, the inner one whether a list was saved. Here the first must be set and
    // the second empty.
    settleUntil([&] { return watched->latest() && saved->latest(); });
    ASSERT_TRUE(watched->latest() && saved->latest());
    EXPECT_EQ(*watched->latest(), destinations::railItems());
    EXPECT_FALSE(saved->latest()->has_value());
    EXPECT_FALSE(await(HomeSkipRepository(m_pool, m_clock).read()));
}

// One class serves both lists: a save under one key leaves the other alone,
// and the stored text is already in normal form.
TEST_F(RailPreferencesTest, SaveStoresTheNormalFormUnderItsOwnKey) {
    const RailKeysRepository phone(m_pool, RailKeysRepository::kPhoneRailKeys, m_clock);
    auto saved = phone.watchSaved();
    // The watch must have answered once before the save: the later wait dereferences latest(), and
    // the new list then has to arrive as an update.
    settleUntil([&] { return saved->latest().has_value(); });
    // The second users is dropped, the given order is kept, and the absent buy and lists are added
    // at the end: users, users, sell becomes users, sell, buy, lists.
    await(phone.save({D::users, D::users, D::sell}));
    EXPECT_EQ(stored(RailKeysRepository::kPhoneRailKeys),
              db::SqlValue(QStringLiteral(R"(["users","sell","buy","lists"])")));
    // Null here means that the save created no row under the other key, which is why reading that
    // key below still gives the default items.
    EXPECT_EQ(stored(RailKeysRepository::kRailKeys), db::SqlValue(nullptr));
    const RailList expected{D::users, D::sell, D::buy, D::lists};
    settleUntil([&] { return *saved->latest() == std::optional(expected); });
    EXPECT_EQ(*saved->latest(), std::optional(expected));
    EXPECT_EQ(await(RailKeysRepository(m_pool, RailKeysRepository::kRailKeys, m_clock).read()),
              destinations::railItems());
}

// Only "1" and "true" count as set, after trimming and with case respected, so " true " is on
// while "TRUE" and "yes" are off. Saving writes "1" or "0", both of which read back as the flag
// that was saved.
TEST_F(RailPreferencesTest, HomeSkipFollowsTheFlagRule) {
    const struct {
        db::SqlValue value;
        bool expected;
    } cases[] = {{QStringLiteral(" true "), true}, {QStringLiteral("TRUE"), false},
                 {QStringLiteral("yes"), false},   {QStringLiteral("1"), true},
                 {QStringLiteral("0"), false},     {nullptr, false}};
    for (const auto& c : cases) {
        store(HomeSkipRepository::kKey, c.value);
        EXPECT_EQ(await(HomeSkipRepository::read(m_pool)), c.expected);
    }
    const HomeSkipRepository repository(m_pool, m_clock);
    await(repository.save(true));
    EXPECT_EQ(stored(HomeSkipRepository::kKey), db::SqlValue(QStringLiteral("1")));
    await(repository.save(false));
    EXPECT_EQ(stored(HomeSkipRepository::kKey), db::SqlValue(QStringLiteral("0")));
}

// A change made in the rail editor or the launcher reaches every watcher at
// once, without a restart.
TEST_F(RailPreferencesTest, TheLiveProvidersFollowSaves) {
    ProviderContainer container({databaseProvider.overrideWithValue(m_pool)});
    // The starting values are the opposite of what an empty database delivers: an empty rail, a
    // phone list that is present, and a set flag. The first wait can therefore end only after all
    // three listeners have been called.
    RailList rail;
    std::optional<RailList> phone{RailList{}};
    bool skip = true;
    auto r = container.listen(railKeysProvider, [&](const AsyncValue<RailList>& v) {
        if (v.hasValue())
            rail = v.value();
    });
    auto p =
        container.listen(phoneRailKeysProvider, [&](const AsyncValue<std::optional<RailList>>& v) {
            // hasValue() says that the load finished, not that a list exists; the value is itself
            // optional, so this assignment can clear phone.
            if (v.hasValue())
                phone = v.value();
        });
    auto s = container.listen(homeSkipProvider, [&](const AsyncValue<bool>& v) {
        if (v.hasValue())
            skip = v.value();
    });
    settleUntil([&] { return rail == destinations::railItems() && !phone && !skip; });
    EXPECT_EQ(rail, destinations::railItems());
    EXPECT_EQ(phone, std::nullopt);
    EXPECT_FALSE(skip);

    // One destination is enough to save: kits comes back as kits, sell, buy, lists, and audit is
    // filled up in the same way.
    await(container.read(railKeysRepositoryProvider).save({D::kits}));
    await(container.read(phoneRailKeysRepositoryProvider).save({D::audit}));
    await(container.read(homeSkipRepositoryProvider).save(true));
    settleUntil([&] { return rail.size() == 4 && phone && skip; });
    EXPECT_EQ(rail, (RailList{D::kits, D::sell, D::buy, D::lists}));
    EXPECT_EQ(phone, (RailList{D::audit, D::sell, D::buy, D::lists}));
    EXPECT_TRUE(skip);
    EXPECT_TRUE(container.read(attentionDestinationsProvider).empty());
}

// The rail marks the quarantine page (and the lists behind it) while a
// refused transaction is still open; resolving the last one clears it.
TEST_F(RailPreferencesTest, HeldCountFollowsOpenQuarantinedTransactions) {
    ProviderContainer container({databaseProvider.overrideWithValue(m_pool)});
    // No count can be -1, so finding 0 right after listen() proves that the option made the
    // listener run at once, before any event was processed.
    int held = -1;
    auto h = container.listen(
        heldTransactionCountProvider, [&](int v) { held = v; }, ListenOptions{true});
    EXPECT_EQ(held, 0);  // while the count loads
    EXPECT_TRUE(container.read(attentionDestinationsProvider).empty());

    // Inserts one refused transaction. An open one gets a default SqlValue as resolved_at, a
    // resolved one gets a time, and that column decides whether it is counted.
    const auto hold = [this](const QString& id, bool resolved) {
        await(m_pool->write([id, resolved](db::Connection& c) {
            c.exec(
                "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, message, "
                "payload, created_at, resolved_at) VALUES (?, 'txn', 'sales', 's1', '23514', "
                "'refused', '{}', '2026-01-01T00:00:00.000Z', ?)",
                db::SqlArgs{id, resolved ? db::SqlValue(QStringLiteral("2026-01-02T00:00:00.000Z"))
                                         : db::SqlValue()});
        }));
    };
    hold(QStringLiteral("f1"), false);
    hold(QStringLiteral("f2"), false);
    // The third row is already resolved, so the expected count is 2 and not 3.
    hold(QStringLiteral("f3"), true);
    // The wait polls the provider itself, and the check of held then shows that the listener was
    // told the same number.
    settleUntil([&] { return container.read(heldTransactionCountProvider) == 2; });
    EXPECT_EQ(held, 2);
    EXPECT_EQ(container.read(attentionDestinationsProvider),
              (std::set<Destination>{D::quarantine, D::lists}));

    await(m_pool->write([](db::Connection& c) {
        // Without a WHERE clause this resolves both open rows at once and gives the third a new
        // time, taking the count from 2 to 0.
        c.exec("UPDATE sync_failures SET resolved_at = '2026-01-03T00:00:00.000Z'");
    }));
    settleUntil([&] { return container.read(heldTransactionCountProvider) == 0; });
    EXPECT_EQ(held, 0);
    EXPECT_TRUE(container.read(attentionDestinationsProvider).empty());
}

}  // namespace
}  // namespace velora
