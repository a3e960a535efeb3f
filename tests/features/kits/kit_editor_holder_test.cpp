// The kit editor's view holder without the dialog: a save and a delete that
// go through, and a save refused without the right.

#include "core/session/permission_providers.h"
#include "data/kits/kit_repository.h"
#include "features/catalogue/catalogue_screen_fixture.h"
#include "features/kits/application/kit_editor_view.h"

namespace velora {
namespace {

// Runs the kit editor's holder against a seeded session and catalogue, without any dialog. A test
// makes a holder, either for a new kit or for a stored one, calls save or remove, and waits for
// the state to change, since the result arrives there and not as a return value. The right to
// manage kits is left out of the setup, so a test that needs it must call allowKits first.
class KitEditorHolderTest : public testing::CatalogueScreenTest {
protected:
    void SetUp() override {
        CatalogueScreenTest::SetUp();
        seedSession(true);
        seedCatalogue();
        // twoLines takes products by index, so the whole catalogue of 9 has to be loaded before a
        // test starts.
        settleUntil([&] { return m_container->read(catalogueProvider).valueOr({}).size() == 9; });
    }
    void allowKits() {
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp-kits', 'ph', 'manager', 'manage_kits', 1, 'x')"});
        // The permission follows the database with a delay; saving before it has turned true would
        // be refused.
        settleUntil([&] { return m_container->read(canProvider(Permission::manageKits)); });
        ASSERT_TRUE(m_container->read(canProvider(Permission::manageKits)));
    }
    QList<KitLineInput> twoLines() {
        const CatalogueList all = m_container->read(catalogueProvider).valueOr({});
        return {{all[0].id, 2}, {all[1].id, 1}};
    }
};

TEST_F(KitEditorHolderTest, ASaveWithoutTheRightIsRefusedAndEveryEditStays) {
    KitEditorViewHolder holder(*m_container, std::nullopt);
    holder.save(QStringLiteral("مجموعة الطوارئ"), std::nullopt, true, twoLines());
    settleUntil([&] { return !holder.state().busy; });
    EXPECT_EQ(holder.state().error, KitFailure::notAllowed().message());
    EXPECT_FALSE(holder.state().done);
    // The refusal must come before any write, so not even a kit without lines is left behind.
    EXPECT_EQ(count("SELECT count(*) FROM kits"), 0);
}

TEST_F(KitEditorHolderTest, AKitIsCreatedThenDeleted) {
    allowKits();
    KitEditorViewHolder adding(*m_container, std::nullopt);
    adding.save(QStringLiteral("مجموعة الطوارئ"), QStringLiteral("للطوارئ"), true, twoLines());
    settleUntil([&] { return adding.state().done.has_value(); });
    ASSERT_TRUE(adding.state().done);
    EXPECT_EQ(adding.state().done->outcome, KitEditOutcome::created);
    EXPECT_EQ(adding.state().done->name, QStringLiteral("مجموعة الطوارئ"));
    EXPECT_EQ(count("SELECT count(*) FROM kit_items"), 2);

    Kit stored;
    // The id is made during the save, so it is read back for the second holder to know which kit
    // to delete.
    stored.id = std::get<QString>(value("SELECT id FROM kits"));
    stored.name = QStringLiteral("مجموعة الطوارئ");
    KitEditorViewHolder editing(*m_container, stored);
    editing.remove();
    settleUntil([&] { return editing.state().done.has_value(); });
    ASSERT_TRUE(editing.state().done);
    EXPECT_EQ(editing.state().done->outcome, KitEditOutcome::deleted);
    EXPECT_EQ(editing.state().done->name, QStringLiteral("مجموعة الطوارئ"));
}

}  // namespace
}  // namespace velora
