// Representatives: the two watched lists, creation and update.

#include "parties_fixture.h"

#include "data/parties/rep_repository.h"
#include "domain/parties/party_failure.h"

namespace velora::testing {
namespace {

// Runs RepRepository on the fixture's pool and clock. The create and update helpers start the
// repository's task and wait for it, so the next statement sees the finished write, and a refusal
// comes out of the helper as an exception.
class RepRepositoryTest : public PartiesDbTest {
protected:
    void SetUp() override {
        PartiesDbTest::SetUp();
        m_reps = std::make_unique<RepRepository>(m_pool, m_clock);
        // m1 holds manage_parties and is the actor both helpers pass.
        person(QStringLiteral("m1"), QStringLiteral("manager"), {QStringLiteral("manage_parties")});
    }
    // The supplier id is padded so that the stored "s1" proves trimming; a test passes its own
    // padding for the name and company.
    QString create(const QString& name, std::optional<QString> company, bool active = true) {
        auto task = m_reps->create(QStringLiteral("m1"), company, QStringLiteral(" s1 "), active,
                                   name, QStringLiteral("  "), QStringLiteral("ph"), std::nullopt);
        return await(std::move(task));
    }
    // An update sends the whole record, so update(a, false) also renames the representative to the
    // default name and sets the company, phone and supplier "s2".
    void update(const QString& id, bool active, bool clearSupplier = false,
                const QString& name = QStringLiteral("سامر")) {
        auto task = m_reps->update(QStringLiteral("m1"), id, name, QStringLiteral(" فارما "),
                                   QStringLiteral(" 0770 "), QStringLiteral("s2"), clearSupplier,
                                   std::nullopt, active);
        await(std::move(task));
    }
    std::unique_ptr<RepRepository> m_reps;
};

TEST_F(RepRepositoryTest, CreateStoresTrimmedTextsAndBlanksAsNull) {
    const QString id = create(QStringLiteral("  سامر  "), QStringLiteral("   "));
    const QList<Rep> all = settled(m_reps->watchAll());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0], (Rep{id, QStringLiteral("سامر"), std::nullopt, std::nullopt,
                           QStringLiteral("s1"), std::nullopt, true}));
    EXPECT_EQ(all[0].label(), QStringLiteral("سامر"));
    // Counts 1 only if the new row has equal creation and update times and its notes are NULL
    // rather than an empty string.
    EXPECT_EQ(count("SELECT count(*) FROM reps WHERE created_at = updated_at AND notes IS NULL"),
              1);
    EXPECT_GT(outboxRows(), 0);
}

TEST_F(RepRepositoryTest, DeactivatingMovesARepBehindTheActiveOnes) {
    const QString a = create(QStringLiteral("أ"), QStringLiteral("ش"));
    const QString b = create(QStringLiteral("ب"), std::nullopt);
    const QString c = create(QStringLiteral("ج"), std::nullopt, false);
    // Despite its name, this returns the ids, in list order.
    auto names = [](const QList<Rep>& list) {
        QStringList out;
        for (const Rep& r : list)
            out << r.id;
        return out;
    };
    // Opened before the update and held, so that the later check proves an already running watch
    // reports the change without being reopened.
    auto active = m_reps->watchActive();
    EXPECT_EQ(names(settled(m_reps->watchAll())), (QStringList{a, b, c}));
    EXPECT_EQ(names(settled(active)), (QStringList{a, b}));
    m_clock.advance(1000);
    update(a, false);
    // Renamed "سامر", it now sorts after "ج" among the inactive.
    EXPECT_EQ(names(settled(m_reps->watchAll())), (QStringList{b, c, a}));
    // The new list arrives asynchronously and latest() may still be empty or old, hence the
    // polling.
    EXPECT_TRUE(
        waitUntil([&] { return active->latest() && names(*active->latest()) == QStringList{b}; }));
    // Index 2 is a, as the order b, c, a was just checked.
    const Rep edited = settled(m_reps->watchAll())[2];
    EXPECT_EQ(edited.label(), QStringLiteral("سامر — فارما"));
    EXPECT_EQ(edited.phone, QStringLiteral("0770"));
    EXPECT_EQ(edited.defaultSupplierId, QStringLiteral("s2"));
}

TEST_F(RepRepositoryTest, ClearingFlagAndAVanishedRep) {
    const QString id = create(QStringLiteral("سامر"), std::nullopt);
    // The helper still passes "s2" here; the clearing flag wins over it and the column becomes
    // NULL.
    update(id, true, true);
    EXPECT_EQ(value("SELECT default_supplier_id FROM reps WHERE id = ?", {id}),
              db::SqlValue(nullptr));
    try {
        update(QStringLiteral("gone"), true);
        // Without this line the test would pass silently if update threw nothing.
        ADD_FAILURE() << "an update of a missing representative reported success";
    } catch (const PartyFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("لم يعد هذا المندوب موجوداً"));
    }
}

}  // namespace
}  // namespace velora::testing
