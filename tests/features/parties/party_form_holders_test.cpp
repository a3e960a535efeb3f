// The party dialogs' view holders without their widgets: what a save does,
// and what a refused one leaves on the form.

#include "features/parties/application/party_forms_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

namespace velora::testing {
namespace {

// Runs the representative and voucher form holders against a seeded database and the provider
// container. SetUp creates one pharmacist with an open shift and waits until the posting gate
// yields a PostingContext, so a test starts with posting available. A test then feeds a holder
// what a dialog would, starts a save or post, and lets settleUntil run the asynchronous work
// before it reads state() and the tables. Refusals are provoked by naming or deleting a row that
// the form still refers to.
class PartyFormHoldersTest : public ProviderFixture {
protected:
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ProviderFixture::SetUp();
        // The rows have to agree with each other: device_state names profile u1 and terminal t1,
        // and the open shift belongs to both. The two permissions are granted to the pharmacist
        // role, not to the profile. The customers and the supplier have distinct names because the
        // tests pick them by name.
        sql({insertRow("pharmacies", {{"id", "ph"}, {"name", "P"}, {"day_start_time", "00:00"}}),
             insertRow("profiles", {{"id", "u1"},
                                    {"full_name", "سارة الكاتب"},
                                    {"role", "pharmacist"},
                                    {"is_active", "1"}}),
             insertRow("terminals", {{"id", "t1"}, {"code", "T1"}}),
             insertRow("warehouses", {{"id", "w1"}, {"kind", "main"}, {"is_active", "1"}}),
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
             "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
             insertRow("role_permissions",
                       {{"role", "pharmacist"}, {"permission", "sell"}, {"allowed", "1"}}),
             insertRow(
                 "role_permissions",
                 {{"role", "pharmacist"}, {"permission", "manage_parties"}, {"allowed", "1"}}),
             shift({.id = "s1",
                    .terminal_id = "t1",
                    .shift_no = "SHF-1",
                    .status = "open",
                    .opened_by = "u1",
                    .business_date = "2026-03-10"}),
             insertRow("customers", {{"id", "c1"}, {"name", "أحمد الجبوري"}, {"is_active", "1"}}),
             insertRow("customers", {{"id", "c2"}, {"name", "منى الساعدي"}, {"is_active", "1"}}),
             insertRow("suppliers",
                       {{"id", "sup1"}, {"name", "مذخر الرافدين"}, {"is_active", "1"}})});
        keep(postingGateProvider);
        keep(pharmacyProvider);
        keep(currentProfileProvider);
        keep(canProvider(Permission::sell));
        keep(canProvider(Permission::manageParties));
        // The gate is a variant that holds a PostingContext once posting is possible. The
        // permission is awaited as well, since it is read through a provider of its own.
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(canProvider(Permission::manageParties));
        });
    }

    // A list that is not loaded yet and a list without the name both give nullopt. Tests therefore
    // wait for a name that must be present before they dereference the result or claim that
    // another name is absent.
    static std::optional<PartyRef> named(const std::optional<QList<PartyRef>>& parties,
                                         const QString& name) {
        for (const PartyRef& p : parties.value_or(QList<PartyRef>{})) {
            if (p.name == name)
                return p;
        }
        return std::nullopt;
    }
};

TEST_F(PartyFormHoldersTest, ARepresentativeIsSavedAndAnEditOfOneGoneIsRefused) {
    RepFormViewHolder adding(*m_container, std::nullopt);
    EXPECT_FALSE(adding.state().saveEnabled) << "a name and a company first";
    adding.setTexts(QStringLiteral("علي حسين"), QStringLiteral("Rameda"), QString(), QString());
    ASSERT_TRUE(adding.state().saveEnabled);
    adding.save();
    // Read before any waiting: busy is set within save() itself, which closes the gap in which a
    // second press could start another save.
    EXPECT_TRUE(adding.state().busy);
    EXPECT_FALSE(adding.state().cancelEnabled);
    settleUntil([&] { return adding.state().saved; });
    EXPECT_TRUE(adding.state().saved);
    EXPECT_EQ(value("SELECT company FROM reps WHERE name = 'علي حسين'"),
              db::SqlValue(QStringLiteral("Rameda")));

    // Removed on another device while the dialog was open.
    Rep gone;
    gone.id = QStringLiteral("rep-gone");
    gone.name = QStringLiteral("كريم");
    gone.company = QStringLiteral("Pharco");
    // The representative passed in fills the form, so save() can be called without typing. Its id
    // has no row in the table, which is what makes the edit fail.
    RepFormViewHolder editing(*m_container, gone);
    editing.save();
    settleUntil([&] { return !editing.state().busy; });
    EXPECT_FALSE(editing.state().saved);
    EXPECT_EQ(editing.state().error, PartyFailure::repGone().message());
    EXPECT_TRUE(editing.state().saveEnabled) << "the form stays usable";
    // The one row is the representative added above. A refused edit must not turn into an insert.
    EXPECT_EQ(count("SELECT count(*) FROM reps"), 1);
}

TEST_F(PartyFormHoldersTest, ANewVoucherFollowsItsDirectionAndPosts) {
    VoucherFormViewHolder holder(*m_container, VoucherDirection::receipt);
    int listed = 0;
    QObject::connect(&holder, &VoucherFormViewHolder::partiesChanged, [&] { ++listed; });
    settleUntil(
        [&] { return named(holder.parties(), QStringLiteral("أحمد الجبوري")).has_value(); });
    // This proves something only because the wait above has already seen a customer, so the list
    // is known to be loaded.
    EXPECT_FALSE(named(holder.parties(), QStringLiteral("مذخر الرافدين")))
        << "a receipt picks among customers";
    EXPECT_FALSE(holder.state().saveEnabled) << "no party yet";

    holder.setParty(*named(holder.parties(), QStringLiteral("أحمد الجبوري")));
    holder.setDirection(VoucherDirection::payment);
    EXPECT_FALSE(holder.party()) << "another direction forgets the party";
    // Only a lower bound, because loading a list may emit the signal as well as changing the
    // direction.
    EXPECT_GE(listed, 1);
    settleUntil(
        [&] { return named(holder.parties(), QStringLiteral("مذخر الرافدين")).has_value(); });
    EXPECT_FALSE(named(holder.parties(), QStringLiteral("أحمد الجبوري")));

    holder.setDirection(VoucherDirection::receipt);
    settleUntil(
        [&] { return named(holder.parties(), QStringLiteral("أحمد الجبوري")).has_value(); });
    // The party has to be chosen again: the two direction changes dropped it, and coming back to
    // receipts does not restore it.
    holder.setParty(*named(holder.parties(), QStringLiteral("أحمد الجبوري")));
    // The grouped text is stored as the plain number 5000. The seed has no ledger rows for this
    // customer, and the receipt is accepted all the same.
    holder.setAmount(QStringLiteral("5,000"));
    ASSERT_TRUE(holder.state().saveEnabled);
    holder.post(QStringLiteral("دفعة"));
    EXPECT_TRUE(holder.state().busy);
    settleUntil([&] { return holder.state().posted.has_value(); });
    // ASSERT guards the dereference of posted in the query below.
    ASSERT_TRUE(holder.state().posted);
    EXPECT_EQ(holder.postedDirection(), VoucherDirection::receipt);
    EXPECT_EQ(count("SELECT amount_iqd FROM cash_ledger WHERE id = ?", {holder.state().posted->id}),
              5000);
}

TEST_F(PartyFormHoldersTest, AVoucherForAPartyGoneIsRefusedAndCanBeTriedAgain) {
    VoucherFormViewHolder holder(*m_container, VoucherDirection::receipt);
    settleUntil([&] { return named(holder.parties(), QStringLiteral("منى الساعدي")).has_value(); });
    holder.setParty(*named(holder.parties(), QStringLiteral("منى الساعدي")));
    holder.setAmount(QStringLiteral("2000"));
    // The row goes after the party was chosen, so the holder still has a complete reference and
    // the form looks ready. Only the post itself can find out that the customer is gone.
    sql({"DELETE FROM customers WHERE id = 'c2'"});
    holder.post(QString());
    settleUntil([&] { return !holder.state().busy; });
    EXPECT_FALSE(holder.state().posted);
    // The refusal arrives wrapped: the party message is the detail of a sale imbalance failure, so
    // the bare PartyFailure text would not match.
    EXPECT_EQ(holder.state().error,
              SaleFailure::imbalance(PartyFailure::partyGone().message()).message());
    EXPECT_TRUE(holder.state().saveEnabled);
    // The refusal leaves no cash row behind, so trying again cannot count the money twice.
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0);

    holder.setAmount(QStringLiteral("2500"));
    EXPECT_TRUE(holder.state().error.isEmpty()) << "typing clears the refusal";
}

}  // namespace
}  // namespace velora::testing
