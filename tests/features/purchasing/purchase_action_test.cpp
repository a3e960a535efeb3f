// Posting the purchase form: the gate, the right, the form's problems shown
// as themselves, a refusal and an unexpected error leaving the form as it
// was, a retried draft posting once, opening stock and who may still post it,
// and the form left afresh as soon as the repository answered.

#include "features/purchasing/application/purchase_action.h"
#include "core/providers/async_helpers.h"
#include "core/session/permission_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "support/provider_fixture.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// Runs the real form and action over a seeded database. Tests change rows through sql() to provoke
// a refusal, then read the action's state, the form and the row counts.
class PurchaseActionTest : public testing::ProviderFixture {
protected:
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // Seeds one pharmacy with two owners, a till, a supplier and a product, then waits for the
    // providers to catch up. Passing false leaves out the shift alone, so the posting gate is the
    // only thing in the way.
    void seedTill(bool openShift = true) {
        std::vector<std::string> rows = {
            "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
            "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u1', 'ph', 'سارة', 'owner', 1, 'x', 'x'), "
            "('u2', 'ph', 'علي', 'owner', 1, 'x', 'x')",
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
            "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
            "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
            "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
            "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
            "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('rp1', 'ph', 'owner', 'receive_stock', 1, 'x'), "
            "('rp2', 'ph', 'owner', 'manage_settings', 1, 'x')",
            "INSERT INTO suppliers (id, pharmacy_id, name, is_active, created_at, updated_at) "
            "VALUES ('s1', 'ph', 'Alpha', 1, 'x', 'x')",
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
            "units_per_strip, default_price_iqd, created_at, updated_at) VALUES "
            "('P1', 'ph', 'Amoxil', 'tablet', 20, 10, 6000, 'x', 'x')",
            "INSERT INTO device_state (id, value) VALUES ('allow_opening_balance', '1')"};
        // The shift belongs to the till and the profile named in device_state, which is what makes
        // it this device's open shift.
        if (openShift)
            rows.push_back(
                "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
                "opened_at, opening_float_iqd, business_date, created_at, updated_at) VALUES "
                "('sh1', 'ph', 't1', 'SH-T1-000001', 'open', 'u1', '2026-03-10T06:00:00.000Z', "
                "0, '2026-03-10', 'x', 'x')");
        sql(rows);
        keep(postingGateProvider);
        keep(grantedPermissionsProvider);
        keep(openingBalanceOfferedProvider);
        keep(currentProfileProvider);
        // Submitting before the right and the gate have loaded would test the loading state
        // instead. Without a shift no PostingContext can be expected, so only the right is waited
        // for; asking for both would never settle.
        settleUntil([&] {
            return m_container->read(canProvider(Permission::receiveStock)) &&
                   (!openShift ||
                    std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
        });
    }

    PurchaseForm& form() { return m_container->read(purchaseFormProvider); }
    PurchaseAction& action() { return m_container->read(purchaseActionProvider); }

    // One box of P1 at 12,000 with a lot and an expiry, from supplier s1.
    void fillForm(bool withSupplier = true) {
        // The pack sizes repeat those of the seeded product row. UnitCost{12000, 20} is the price
        // of 20 tablets, which is one full box.
        CatalogueItem item;
        item.id = QStringLiteral("P1");
        item.name = QStringLiteral("Amoxil");
        item.unitsPerStrip = 10;
        item.unitsPerPack = 20;
        form().addProduct(item, UnitCost{12000, 20}, QStringLiteral("AB12"), QDate(2027, 3, 1));
        // Leaving the supplier out serves two ends: an ordinary delivery is then incomplete, while
        // opening stock can be posted as it is.
        if (withSupplier)
            form().setSupplier(SupplierRow{QStringLiteral("s1"), QStringLiteral("Alpha")});
    }
    std::optional<PostedPurchase> submit(bool continues = false) {
        auto task = action().submit(continues);
        return await(std::move(task));
    }
    template <class S>
    bool stateIs() {
        return std::holds_alternative<S>(action().state());
    }
    // Empty unless the action has failed, so it can be printed beside an assertion whatever the
    // state.
    QString failureMessage() {
        const auto* failed = std::get_if<PurchaseFailed>(&action().state());
        return failed ? failed->failure.message() : QString();
    }
};

TEST_F(PurchaseActionTest, PostsAndStartsAFreshForm) {
    seedTill();
    fillForm();
    // Taken before submitting, because a successful post replaces the form and its draft id.
    const QString draftId = form().state().draftId;
    const auto posted = submit();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->docNo, QStringLiteral("PO-T1-000001"));
    EXPECT_TRUE(stateIs<PurchasePosted>());
    // The invoice is stored under the draft id. That link lets a repeated submit be recognised as
    // the same purchase.
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE id = ?", {draftId}), 1);
    EXPECT_NE(form().state().draftId, draftId);
    EXPECT_TRUE(form().state().lines.isEmpty());
    EXPECT_FALSE(form().isLocked());
}

TEST_F(PurchaseActionTest, WithoutAnOpenShiftTheGateBlocks) {
    seedTill(false);
    fillForm();
    // The whole state is compared afterwards, so a blocked submit may not alter any part of the
    // form, draft id included.
    const PurchaseFormState before = form().state();
    EXPECT_EQ(submit(), std::nullopt);
    EXPECT_TRUE(stateIs<PurchaseBlocked>());
    EXPECT_EQ(form().state(), before);
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
}

// The form's own problem, not a ledger imbalance.
TEST_F(PurchaseActionTest, AnIncompleteFormSaysWhatIsMissing) {
    seedTill();
    // Everything but the supplier is filled in, so the problem reported can only be that one.
    fillForm(false);
    EXPECT_EQ(submit(), std::nullopt);
    ASSERT_TRUE(stateIs<PurchaseIncomplete>());
    EXPECT_EQ(std::get<PurchaseIncomplete>(action().state()).problem,
              QStringLiteral("اختر المورد"));
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
}

TEST_F(PurchaseActionTest, WithoutTheRightNothingIsPosted) {
    seedTill();
    // Removed after seeding, since seedTill waits for this right to be granted and would not
    // finish without it.
    sql({"DELETE FROM role_permissions WHERE permission = 'receive_stock'"});
    // The permission provider has to notice the deleted row first; until then the action could
    // still see the old right.
    settleUntil([&] { return !m_container->read(canProvider(Permission::receiveStock)); });
    fillForm();
    EXPECT_EQ(submit(), std::nullopt);
    ASSERT_TRUE(stateIs<PurchaseFailed>());
    EXPECT_EQ(std::get<PurchaseFailed>(action().state()).failure,
              SaleFailure::notPermitted(QStringLiteral("استلام قوائم الشراء")));
}

TEST_F(PurchaseActionTest, ARefusalKeepsTheFormAndItsDraftId) {
    seedTill();
    fillForm();
    // The form was filled while the supplier was active and still looks complete. The refusal
    // therefore comes from posting and not from the form's own check.
    sql({"UPDATE suppliers SET is_active = 0 WHERE id = 's1'"});
    const PurchaseFormState before = form().state();
    EXPECT_EQ(submit(), std::nullopt);
    ASSERT_TRUE(stateIs<PurchaseFailed>());
    EXPECT_EQ(std::get<PurchaseFailed>(action().state()).failure.code(),
              QStringLiteral("ledger_imbalance"));
    // Keeping the draft id matters as much as keeping the lines: a retry then stays the same
    // purchase. The lock must be released too, or the form couldn't be corrected.
    EXPECT_EQ(form().state(), before);
    EXPECT_FALSE(form().isLocked());
}

TEST_F(PurchaseActionTest, AnUnexpectedErrorShowsAFixedArabicMessage) {
    seedTill();
    fillForm();
    // A missing table makes posting fail with a database error, not a refusal the repository words
    // itself. The user gets the fixed message instead of the raw error.
    sql({"DROP TABLE doc_counters"});
    EXPECT_EQ(submit(), std::nullopt);
    EXPECT_EQ(failureMessage(), PurchaseAction::unexpectedMessage());
    EXPECT_EQ(form().state().lines.size(), 1);
}

TEST_F(PurchaseActionTest, ASecondSubmitOfOnePostedDraftPostsOnce) {
    seedTill();
    fillForm();
    const PurchaseFormState filled = form().state();
    // Both tasks are created before either is awaited, so they stand for a double press on one
    // draft.
    auto first = action().submit();
    auto second = action().submit();  // read the same form before the first finished
    const auto a = await(std::move(first));
    const auto b = await(std::move(second));
    ASSERT_TRUE(a);
    // The second submit may come back with nothing or with the first one's document. Either is
    // accepted, but a different number would mean a second purchase.
    if (b) {
        EXPECT_EQ(b->docNo, a->docNo);
    }
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 1);
    EXPECT_NE(form().state().draftId, filled.draftId);
}

TEST_F(PurchaseActionTest, OpeningStockStaysOpenUntilFinished) {
    seedTill();
    // Opening mode depends on this offer, so it has to be loaded before the form is switched.
    settleUntil([&] { return m_container->read(openingBalanceOfferedProvider); });
    form().setOpening(true);
    fillForm(false);
    const auto posted = submit();
    ASSERT_TRUE(posted) << failureMessage().toStdString();
    EXPECT_TRUE(posted->opening);
    // Posting clears the lines but keeps the mode, as opening stock may be entered over several
    // documents.
    EXPECT_TRUE(form().state().opening);
    EXPECT_TRUE(form().state().lines.isEmpty());
    // Compared with a filled optional, so a value that is still loading doesn't pass for true.
    settleUntil([&] {
        return currentOrNone(m_container->read(openingBalanceInProgressProvider)) ==
               std::optional<bool>(true);
    });

    // Lines not yet posted make finishOpening refuse; ending the mode here would leave them on an
    // ordinary delivery. Once they are cleared the same call succeeds and the mode ends.
    fillForm(false);
    auto refused = action().finishOpening();
    EXPECT_FALSE(await(std::move(refused)));
    form().clearLines();
    auto finished = action().finishOpening();
    EXPECT_TRUE(await(std::move(finished)));
    EXPECT_FALSE(form().state().opening);
}

// Once the repository has posted, the form starts afresh even when marking
// opening entry fails: a retry must not carry the posted draft id.
TEST_F(PurchaseActionTest, APostedOpeningResetsTheFormEvenWhenMarkingItFails) {
    seedTill();
    settleUntil([&] { return m_container->read(openingBalanceOfferedProvider); });
    form().setOpening(true);
    fillForm(false);
    const QString posted = form().state().draftId;
    // The trigger rejects only the row that marks opening entry as in progress. The purchase
    // itself is stored, so the failure falls after the posting.
    sql(
        {"CREATE TRIGGER refuse_marking BEFORE INSERT ON device_state "
         "WHEN NEW.id = 'opening_in_progress' BEGIN SELECT RAISE(ABORT, 'disk full'); END"});
    ASSERT_TRUE(submit());
    ASSERT_TRUE(stateIs<PurchasePosted>());
    // The failed marking is reported as a warning on a posted purchase. Shown as a failure, it
    // would invite the user to enter the same stock again.
    EXPECT_TRUE(std::get<PurchasePosted>(action().state()).warning.has_value());
    EXPECT_NE(form().state().draftId, posted);
    EXPECT_TRUE(form().state().lines.isEmpty());
    EXPECT_FALSE(form().isLocked());
}

// Opening stock belongs to whoever started it: another person unlocking turns
// the form back into a delivery, lines kept.
TEST_F(PurchaseActionTest, ANewPersonLeavesOpeningModeWithTheLinesKept) {
    seedTill();
    settleUntil([&] { return m_container->read(openingBalanceOfferedProvider); });
    form().setOpening(true);
    fillForm(false);
    // The second profile has the same role and so the same rights. The mode ends because the
    // person changed, not because a right was lost.
    sql({"UPDATE device_state SET value = 'u2' WHERE id = 'profile_id'"});
    settleUntil([&] { return !form().state().opening; });
    EXPECT_FALSE(form().state().opening);
    // The counted line survives, so the new person can carry on with it as a delivery.
    EXPECT_EQ(form().state().lines.size(), 1);
}

// An opening form is refused once opening stock is no longer offered.
TEST_F(PurchaseActionTest, OpeningStockNeedsTheOfferStillOpen) {
    seedTill();
    settleUntil([&] { return m_container->read(openingBalanceOfferedProvider); });
    form().setOpening(true);
    fillForm(false);
    // Only the right behind the offer is taken away. Receiving stock is still allowed, so the
    // refusal can't come from the ordinary right to post.
    sql({"DELETE FROM role_permissions WHERE permission = 'manage_settings'"});
    // Waits until the offer is gone, while the form still holds its opening line; submit has to
    // check the offer again and not rely on the mode set earlier.
    settleUntil([&] { return !m_container->read(openingBalanceOfferedProvider); });
    EXPECT_EQ(submit(), std::nullopt);
    ASSERT_TRUE(stateIs<PurchaseFailed>());
    EXPECT_EQ(std::get<PurchaseFailed>(action().state()).failure.code(),
              QStringLiteral("not_permitted"));
    // Counts stock movements, not invoices, to show that the refused opening left the stock
    // untouched.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
}

}  // namespace
}  // namespace velora
