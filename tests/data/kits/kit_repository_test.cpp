// Kits: reading them back folded, and the save that writes only what changed.

#include "data/kits/kit_repository.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_fixture.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// The tests share one repository over a database seeded with three products and m1, who may manage
// kits. They write through save() or raw SQL, read back through kits(), and count recorded writes
// by how much the outbox grows.
class KitRepositoryTest : public testing::CatalogueDbTest {
protected:
    void SetUp() override {
        CatalogueDbTest::SetUp();
        sql({product("A", "Alpha"), product("B", "Beta"), product("C", "Gamma"),
             person("m1", "pharmacist"), roleRight("pharmacist", "manage_kits")});
        repo = std::make_shared<KitRepository>(m_pool, Clock::system());
    }

    // Opens a new watch on each call. EXPECT_TRUE does not stop the helper, so value_or turns a
    // query that never settled into an empty list instead of reading an empty optional.
    QList<Kit> kits() {
        auto query = repo->watchKits();
        EXPECT_TRUE(settle([&] { return query->latest().has_value() && !query->isPending(); }));
        return query->latest().value_or(QList<Kit>{});
    }
    // Without an id this creates a kit; passing the returned id back updates that same kit. Name,
    // note, pharmacy and actor are fixed, so only lines and the active flag vary.
    QString save(std::optional<QString> id, QList<KitLineInput> lines, bool active = true) {
        return await(repo->save(std::move(id), QStringLiteral("مجموعة"), std::nullopt, active,
                                std::move(lines), QStringLiteral("ph"), QStringLiteral("m1")));
    }
    // Tests compare two readings, so rows already queued by earlier steps do not matter.
    std::int64_t outbox() { return count("SELECT COUNT(*) FROM outbox"); }

    std::shared_ptr<KitRepository> repo;
};

TEST_F(KitRepositoryTest, SaveMergesLinesIntoPositions) {
    // The two A lines merge at A's first place as 2 + 3 = 5, B follows with 1, and C is dropped
    // because its quantity is 0.
    const QString id = save(std::nullopt, {{"A", 2}, {"B", 1}, {"A", 3}, {"C", 0}});
    const QList<Kit> read = kits();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].id, id);
    EXPECT_TRUE(read[0].isActive);
    EXPECT_EQ(read[0].lines, (QList<KitLine>{{"A", 5, QStringLiteral("Alpha")},
                                             {"B", 1, QStringLiteral("Beta")}}));
    // Positions count from 0, so B in second place holds 1.
    EXPECT_EQ(count("SELECT sort_order FROM kit_items WHERE product_id = 'B'"), 1);
}

TEST_F(KitRepositoryTest, ReconcileWritesOnlyWhatChanged) {
    const QString id = save(std::nullopt, {{"A", 2}, {"B", 1}});
    // The row id is kept to tell a row updated in place from one deleted and inserted again.
    const QString rowA =
        std::get<QString>(value("SELECT id FROM kit_items WHERE product_id = 'A'"));

    // Unchanged lines: only the kit row is written.
    const std::int64_t before = outbox();
    save(id, {{"A", 2}, {"B", 1}});
    EXPECT_EQ(outbox() - before, 1);

    // Swapping the two moves both positions; A keeps its row.
    const std::int64_t swapped = outbox();
    save(id, {{"B", 1}, {"A", 2}});
    // Three writes: the kit row, A moving from 0 to 1, and B moving from 1 to 0.
    EXPECT_EQ(outbox() - swapped, 3);
    EXPECT_EQ(std::get<QString>(value("SELECT id FROM kit_items WHERE product_id = 'A'")), rowA);

    // Removing A deletes its row; adding it back is a new row.
    save(id, {{"B", 1}});
    save(id, {{"B", 1}, {"A", 4}});
    EXPECT_NE(std::get<QString>(value("SELECT id FROM kit_items WHERE product_id = 'A'")), rowA);

    // No line left: every line goes, the kit stays, paused.
    save(id, {{"A", 0}}, false);
    // A quantity of 0 leaves no line to keep, so the stored rows of both B and A go.
    const QList<Kit> read = kits();
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0].lines.isEmpty());
    EXPECT_FALSE(read[0].isActive);
}

TEST_F(KitRepositoryTest, ReadsFlagsNotesAndMissingProducts) {
    // Raw SQL stores what save() is not asked to write here: a blank note, an active flag of 7 and
    // a product that does not exist.
    sql(
        {"INSERT INTO kits (id, pharmacy_id, name, note, is_active, created_at, updated_at) "
         "VALUES ('k1', 'ph', 'one', '   ', 0, '2026-01-01', 'x'), "
         "('k2', 'ph', 'two', ' keep ', 7, '2026-01-02', 'x')",
         "INSERT INTO kit_items (id, pharmacy_id, kit_id, product_id, qty, sort_order, "
         "created_at, updated_at) VALUES ('i1', 'ph', 'k2', 'gone', 3, 0, 'x', 'x')"});
    const QList<Kit> read = kits();
    // Name and created_at both put k1 before k2, so the indexes below are fixed.
    ASSERT_EQ(read.size(), 2);
    EXPECT_FALSE(read[0].isActive);
    // A note of spaces alone reads as no note, while k2's note keeps its outer spaces.
    EXPECT_EQ(read[0].note, std::nullopt);
    EXPECT_TRUE(read[1].isActive);
    EXPECT_EQ(read[1].note, QStringLiteral(" keep "));
    ASSERT_EQ(read[1].lines.size(), 1);
    // The line survives without its product; only the name is absent.
    EXPECT_EQ(read[1].lines[0].productName, std::nullopt);

    // Removing the kit must take its item row along, and leave k1 alone.
    await(repo->remove(QStringLiteral("k2"), QStringLiteral("m1")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM kit_items"), 0);
    EXPECT_EQ(kits().size(), 1);
}

// The repository asks for manageKits itself, inside the transaction.
TEST_F(KitRepositoryTest, WritesNeedTheRightToManageKits) {
    const QString id = save(std::nullopt, {{"A", 1}});
    // Both actors hold a role with a manage_kits row, yet each is refused: the role row alone does
    // not decide.
    sql({person("c1", "cashier"), roleRight("cashier", "manage_kits"), person("p2", "pharmacist"),
         "INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
         "updated_at) VALUES ('pp', 'ph', 'p2', 'manage_kits', 0, 'x')"});
    const std::int64_t before = outbox();
    const QString refused = KitFailure::notAllowed().message();
    EXPECT_EQ(refused, QStringLiteral("حسابك لا يملك صلاحية «إدارة المجموعات»."));
    // A cashier's ceiling lacks it, a person row takes it away, nobody holds nothing.
    for (const char* actor : {"c1", "p2", "nobody", ""}) {
        SCOPED_TRACE(actor);
        const QString who = QString::fromUtf8(actor);
        // Generic because save and remove may return different task types. A task that succeeds
        // gives an empty text, which fails the comparison; other exceptions pass through and fail
        // the test.
        const auto message = [](auto task) {
            try {
                await(std::move(task));
            } catch (const KitFailure& failure) {
                return failure.message();
            }
            return QString();
        };
        EXPECT_EQ(message(repo->save(std::nullopt, QStringLiteral("x"), std::nullopt, true,
                                     {{"B", 1}}, QStringLiteral("ph"), who)),
                  refused);
        // An empty line list would delete the kit's only row if this save got through.
        EXPECT_EQ(message(repo->save(id, QStringLiteral("x"), std::nullopt, true, {},
                                     QStringLiteral("ph"), who)),
                  refused);
        EXPECT_EQ(message(repo->remove(id, who)), refused);
    }
    // Twelve refused calls, three for each of four actors, must leave nothing queued.
    EXPECT_EQ(outbox(), before);
    EXPECT_EQ(kits().size(), 1);
}

}  // namespace
}  // namespace velora
