// The repository and drawer providers in a container over a migrated database.

#include "core/database/synced_transaction.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/sale/inventory_providers.h"
#include "data/shifts/shift_providers.h"
#include "support/migrated_db.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora {
namespace {

using testing::await;

// The container gets the migrated pool and a clock that the test moves by hand. Tests change one
// of the two, rows through sql() or the time through m_clock, and then wait until the providers
// have followed. No provider is refreshed by hand.
class RepositoryProvidersTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock)});
    }
    void TearDown() override {
        // The container goes first, because its overrides refer to the pool and to the fixture's
        // clock.
        m_container.reset();
        MigratedDbTest::TearDown();
    }
    // Runs the statements in the given order inside one transaction and returns once it has
    // finished, so the rows of one call appear together.
    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }
    // Returns nothing, so running into the five-second limit is not reported here. Each wait needs
    // a check of its own after it, or a provider that never answers would pass unnoticed.
    template <class F>
    void settle(F done) {
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // One second before midnight, so that a small step of the clock is enough to change the
    // business date.
    TestClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59))};
    std::unique_ptr<ProviderContainer> m_container;
};

TEST_F(RepositoryProvidersTest, RepositoriesAreSharedPerContainer) {
    EXPECT_EQ(m_container->read(shiftRepositoryProvider),
              m_container->read(shiftRepositoryProvider));
    EXPECT_EQ(m_container->read(catalogueRepositoryProvider),
              m_container->read(catalogueRepositoryProvider));
    // The second container is given the same pool, and the inventory repository is still another
    // one: sharing ends at the container, not at the database.
    ProviderContainer other({databaseProvider.overrideWithValue(m_pool)});
    EXPECT_EQ(m_container->read(inventoryRepositoryProvider),
              other.read(inventoryRepositoryProvider));
}

TEST_F(RepositoryProvidersTest, DrawerBalanceTurnsWithTheBusinessDate) {
    // Both floats are in the ledger from the start and differ in their business date. Nothing is
    // written later in the test, so only the date can move the balance from 4000 to 250.
    sql(
        {"INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
         "amount_iqd, occurred_at, business_date, created_at, created_by) VALUES "
         "('c1', 'ph', 's1', 't1', 'opening_float', 4000, 'x', '2026-03-10', 'x', 'u1'), "
         "('c2', 'ph', 's1', 't1', 'opening_float', 250, 'x', '2026-03-11', 'x', 'u1')"});
    auto keep = m_container->listen(drawerBalanceProvider, [](const auto&) {});
    const auto balance = [&] {
        const auto value = m_container->read(drawerBalanceProvider);
        // -1 stands for a missing answer and cannot be mistaken for either of the two amounts.
        return value.hasValue() ? value.value() : -1;
    };
    settle([&] { return balance() == 4000; });
    EXPECT_EQ(balance(), 4000);
    m_clock.advance(2000);  // one second after midnight: the next business date
    settle([&] { return balance() == 250; });
    EXPECT_EQ(balance(), 250);
}

TEST_F(RepositoryProvidersTest, WithoutATillThereIsNoSummaryAndNoCatalogue) {
    sql(
        {"INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
         "VALUES ('p1', 'ph', 'Amox', 'tablet', 'x', 'x')"});
    auto keepSummary = m_container->listen(openShiftSummaryProvider, [](const auto&) {});
    auto keepCatalogue = m_container->listen(catalogueProvider, [](const auto&) {});
    // Both providers must have answered before the checks, since an empty result means something
    // only once it is no longer a loading state.
    settle([&] {
        return m_container->read(openShiftSummaryProvider).hasValue() &&
               m_container->read(catalogueProvider).hasValue();
    });
    EXPECT_EQ(m_container->read(openShiftSummaryProvider).value(), std::nullopt);
    // The product exists already, yet it is not listed as long as there is no warehouse to count
    // it in.
    EXPECT_TRUE(m_container->read(catalogueProvider).value().isEmpty());

    // A main warehouse gives the catalogue a warehouse to count in.
    sql(
        {"INSERT INTO warehouses (id, pharmacy_id, name, created_at, updated_at) VALUES "
         "('w1', 'ph', 'Main', 'x', 'x')"});
    // The catalogue is still listened to from above, so the new warehouse row alone has to bring
    // the product into it.
    settle([&] { return m_container->read(catalogueProvider).value().size() == 1; });
    ASSERT_EQ(m_container->read(catalogueProvider).value().size(), 1);
    EXPECT_EQ(m_container->read(catalogueProvider).value()[0].name, "Amox");

    // No shift and no ledger entry was written in this test, so this is the opening of a drawer
    // without any history.
    auto opening = m_container->listen(drawerOpeningProvider, [](const auto&) {});
    settle([&] { return m_container->read(drawerOpeningProvider).hasValue(); });
    EXPECT_EQ(m_container->read(drawerOpeningProvider).value(),
              (DrawerOpening{0, true, false, std::nullopt}));
}

}  // namespace
}  // namespace velora
