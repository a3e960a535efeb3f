// The catalogue providers in a container over a migrated database.

#include "data/catalogue/catalogue_providers.h"
#include "core/database/synced_transaction.h"
#include "core/session/session_providers.h"
#include "domain/catalogue/form_catalogue.h"
#include "support/migrated_db.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// Each test gets its own container, whose databaseProvider hands out the migrated pool of the base
// fixture. Rows a test writes straight through pool() and values it reads from providers therefore
// come from the same database, and a test can watch a write travel into a provider.
class CatalogueProvidersTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{databaseProvider.overrideWithValue(m_pool)});
    }
    void TearDown() override {
        // The container goes before the base fixture ends the database its override hands out.
        m_container.reset();
        // The form catalogue is app-wide state and outlives the container, so a list installed by
        // one test would otherwise still be in force in the next.
        dosage_form::applyCatalogue(std::nullopt);
        MigratedDbTest::TearDown();
    }
    template <class F>
    bool settle(F done) {
        // Runs the event loop in slices of at most 20 ms until the condition holds or five seconds
        // have passed. The condition is asked once more at the end, so one that came true in the
        // last slice still counts.
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    std::unique_ptr<ProviderContainer> m_container;
};

TEST_F(CatalogueProvidersTest, SavedFormListReachesTheAppWideCatalogue) {
    // The listener is held to the end of the test so that the provider stays in use between the
    // separate reads.
    auto keep = m_container->listen(dosageFormCatalogueProvider, [](const auto&) {});
    ASSERT_TRUE(settle([&] { return m_container->read(dosageFormCatalogueProvider).hasValue(); }));
    QList<FormEntry> entries = FormCatalogue::builtIn().entries();
    // The checks below tie these positions to forms: index 0 is the tablet, which is switched off,
    // and index 2 is the bottle, which is renamed. They depend on the order of the built-in list.
    entries[0] = entries[0].copyWith(false);
    entries[2].name = QStringLiteral("شراب");
    // The form list is the products manager's.
    await(db::applyTransaction(pool(), [](db::Connection& c) {
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES ('m1', 'ph', 'm1', 'manager', 'x', 'x')");
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r1', 'ph', 'manager', 'manage_products', 1, 'x')");
    }));
    auto save = m_container->read(dosageFormRepositoryProvider)
                    ->saveAll(QStringLiteral("m1"), entries, QStringLiteral("ph"));
    await(std::move(save));
    // The test never refreshes the provider itself. The saved list has to come back through the
    // database, and the inactive first entry is the sign that it did.
    ASSERT_TRUE(
        settle([&] { return !m_container->read(dosageFormCatalogueProvider).value()[0].active; }));
    const auto& installed =
        dosage_form::applyCatalogue(m_container->read(dosageFormCatalogueProvider).value());
    EXPECT_FALSE(installed.offered().contains(DosageForm::tablet));
    EXPECT_EQ(installed.entryOf(DosageForm::bottle).label(), QStringLiteral("شراب"));
    // A form that is switched off is no longer offered in general, but a product that already has
    // it still finds it, at the end of its own list.
    EXPECT_EQ(formsFor(DosageForm::tablet).back(), DosageForm::tablet);
}

TEST_F(CatalogueProvidersTest, DeleteBlockerFollowsTheParkedBills) {
    const auto blocker = [&] {
        const auto v = m_container->read(productDeleteBlockerProvider(QStringLiteral("p1")));
        // While there is no answer yet this returns a text, because nullopt already means that
        // nothing blocks the deletion. Without the difference the first wait would end before the
        // provider had looked.
        return v.hasValue() ? v.value() : std::optional<QString>(QStringLiteral("loading"));
    };
    auto keep =
        m_container->listen(productDeleteBlockerProvider(QStringLiteral("p1")), [](const auto&) {});
    ASSERT_TRUE(settle([&] { return blocker() == std::nullopt; }));
    await(db::applyTransaction(pool(), [](db::Connection& c) {
        // The bill names the product only inside its JSON payload, so the blocker has to look into
        // the payload to find p1.
        c.exec(
            "INSERT INTO parked_bills (id, position, payload, updated_at) VALUES ('k', 0, "
            "'[\"p1\"]', 'x')");
    }));
    EXPECT_TRUE(settle([&] { return blocker().has_value(); }));
}

}  // namespace
}  // namespace velora
