/*
 * Gives checkout tests a till over a seeded database, with the providers around it replaced by
 * values the test controls. The posting gate and the rights live in small state holders; the
 * overrides watch these, so a change made through atTill() reaches the checkout in the middle of a
 * test. Sales go through the cart, bills and checkout read from the container, and submit() waits
 * for the result. SetUp() must have run before these helpers are used. Uploads are replaced by a
 * counter shared between the fixture and the scheduler.
 */
#pragma once

// A till that can post: the pharmacy, people, open shift and stock of the
// posting suites in the database, the gate and the rights at the counter
// driven by the test, and an upload scheduler that only counts its drains.

#include "cart_lines.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/sync/upload_scheduler.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/sale/sales_fixture.h"
#include "domain/staff/permission.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/application/checkout.h"
#include "support/provider_fixture.h"

#include <memory>

namespace velora::checkout_test {

class TestGate : public StateHolder<PostingGate> {
public:
    // Open from the start, so a test that does not touch the gate can post at once.
    TestGate() : StateHolder(PostingGate(sales_test::context())) {}
    void set(PostingGate gate) { setState(std::move(gate)); }
};
// The holder has a provider of its own so that the override of postingGateProvider can watch it
// and follow each set().
inline const StateHolderProvider<TestGate> checkoutGateProvider{
    QStringLiteral("checkoutGateProvider"), [](Ref&) { return std::make_unique<TestGate>(); }};

class TestRights : public StateHolder<PermissionSet> {
public:
    // Starts as a cashier who may sell but approve nothing; tests that need approvals pass
    // managerRights() to atTill().
    TestRights() : StateHolder(PermissionSet{Permission::sell}) {}
    void set(PermissionSet rights) { setState(std::move(rights)); }
};
inline const StateHolderProvider<TestRights> checkoutRightsProvider{
    QStringLiteral("checkoutRightsProvider"), [](Ref&) { return std::make_unique<TestRights>(); }};

// The selling catalogue as a case hands it over (`handCatalogue`), in place of
// the live one read from the database; give `handedCatalogue()` among the
// overrides to use it.
class HandedCatalogue : public StateHolder<CatalogueList> {
public:
    void set(CatalogueList list) { setState(std::move(list)); }
};
inline const StateHolderProvider<HandedCatalogue> handedCatalogueProvider{
    QStringLiteral("handedCatalogueProvider"),
    [](Ref&) { return std::make_unique<HandedCatalogue>(); }};

// Watches the holder, so each handCatalogue() call is passed on. The fixture's own overrides()
// does not include this one: a suite that wants it has to add it there, or the lists it hands over
// never reach catalogueProvider.
inline ProviderOverride handedCatalogue() {
    return catalogueProvider.overrideWith([](Ref& ref, Emitter<CatalogueList> out) {
        out(ref.watch(handedCatalogueProvider).state());
    });
}

// Everything a manager approves at the counter.
inline PermissionSet managerRights() {
    return {Permission::sell,
            Permission::approveNegativeStock,
            Permission::approveCreditLimit,
            Permission::approveExpiredDispense,
            Permission::approveBelowCost,
            Permission::approveDiscount};
}

using sell_test::pieceLine;

// Sets only the id, name and default price, leaving pack sizes and the other fields at the
// defaults of CatalogueItem.
inline CatalogueItem pieceItem(const QString& product, std::int64_t price) {
    CatalogueItem item;
    item.id = product;
    item.name = QStringLiteral("مادة ") + product;
    item.defaultPriceIqd = price;
    return item;
}

class CheckoutFixture : public testing::ProviderFixture {
protected:
    CheckoutFixture() : ProviderFixture(sales_test::saleTime()) {}

    void SetUp() override {
        // The base sets up first, because the seeding below writes through the pool.
        ProviderFixture::SetUp();
        testing::await(db::applyTransaction(pool(), [](db::Connection& c) {
            sales_test::seedTill(c);
            // Tests count on these figures: 20 pieces of p that cost 450 each and 100 of q that
            // cost 100 each. Selling 25 of p at 400 is thus 5 pieces oversold and a loss of 50 on
            // each, while q at 1,000 is well above cost. Changing them changes which approvals a
            // sale needs.
            sales_test::batch(c, "b1", "p", "2027-06-30", "2026-01-02T08:00:00.000Z", 450);
            sales_test::stock(c, "b1", "p", 20);
            sales_test::batch(c, "b2", "q", "2027-06-30", "2026-01-02T08:00:00.000Z", 100);
            sales_test::stock(c, "b2", "q", 100);
        }));
    }

    std::vector<ProviderOverride> overrides() override {
        Profile profile{QStringLiteral("u1"), sales_test::kPharmacy, QStringLiteral("علي"),
                        QStringLiteral("cashier")};
        Pharmacy pharmacy;
        pharmacy.id = sales_test::kPharmacy;
        pharmacy.name = QStringLiteral("صيدلية");
        // The lambdas below capture these copies instead of the fixture. The shared pointer keeps
        // the counter alive as long as the scheduler holds it, whereas the clock is a plain
        // pointer and has to outlive the scheduler.
        auto drains = m_drains;
        Clock* clock = &m_clock;
        return {noCloudIdentity(),
                postingGateProvider.overrideWith(
                    [](Ref& ref) { return ref.watch(checkoutGateProvider).state(); }),
                grantedPermissionsProvider.overrideWith([](Ref& ref, Emitter<PermissionSet> out) {
                    // Uses watch rather than a single read, so that new rights from atTill() are
                    // emitted again.
                    out(ref.watch(checkoutRightsProvider).state());
                }),
                currentProfileProvider.overrideWithValue(std::optional<Profile>(profile)),
                pharmacyProvider.overrideWithValue(std::optional<Pharmacy>(pharmacy)),
                uploadSchedulerProvider.overrideWith([drains, clock](Ref&) {
                    return std::make_shared<sync::UploadScheduler>(
                        [drains]() {
                            *drains += 1;
                            // Completes at once with an empty report, so a drain uploads nothing
                            // and leaves only its count.
                            return readyTask(sync::DrainReport{});
                        },
                        [] { return readyTask(std::int64_t{0}); }, *clock);
                })};
    }

    // The person at the till and the rights the screens see.
    void atTill(const QString& actor, PermissionSet rights, bool allowExpired = true) {
        PostingContext context = sales_test::context(allowExpired);
        // The actor goes into the posting context, and approvals are recorded under it.
        // currentProfileProvider still holds u1, whoever is put at the till here.
        context.actorId = actor;
        m_container->read(checkoutGateProvider).set(PostingGate(std::move(context)));
        m_container->read(checkoutRightsProvider).set(std::move(rights));
    }

    // Has an effect only in a suite that lists handedCatalogue() among its overrides.
    void handCatalogue(CatalogueList list) {
        m_container->read(handedCatalogueProvider).set(std::move(list));
    }

    Cart& cart() { return m_container->read(cartProvider); }
    Bills& bills() { return m_container->read(billsProvider); }
    Checkout& checkout() { return m_container->read(checkoutProvider); }

    // Waits until the checkout has finished. A test that must act while a sale is posting calls
    // checkout().submit() itself and awaits it later. The result is empty when the sale was
    // blocked or refused; refusal() then tells why.
    std::optional<PostedSale> submit() { return testing::await(checkout().submit()); }
    // The refusal the last submit left; an empty code when it left another state.
    SaleFailure refusal() const {
        // Points into the checkout's current state, so the failure is copied out before a later
        // submit can replace it.
        const auto* failed =
            std::get_if<CheckoutFailed>(&m_container->read(checkoutProvider).state());
        return failed ? failed->failure : SaleFailure(QString(), QString());
    }

    // Counts the drains started. The upload follows the sale, so wait for the count with
    // settleUntil() before checking it.
    std::shared_ptr<int> m_drains = std::make_shared<int>(0);
};

}  // namespace velora::checkout_test
