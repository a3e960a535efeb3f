// The warehouses page's view: the tile grid, the totals and the fill's tones,
// the largest batches' note, the two confirmations, and the holder's
// selection and deactivation (a refused write shows in the strip).

#include "features/inventory/application/warehouses_page_view.h"

#include "warehouses_fixture.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks how the warehouses page's view is worked out, first without a database, from hand-made
// sources to the tile grid, tones, notes and confirmations, then through the holder over a seeded
// one. The small builders here feed the first group. In the second, a test seeds, opens the
// holder, selects, and runs a deactivation with a scripted answer in place of the dialog, then
// waits for the tiles to follow and reads the table to see what was stored.
WarehouseSummary summary(const char* id, std::int64_t units, std::optional<std::int64_t> capacity) {
    WarehouseSummary s;
    s.id = QString::fromLatin1(id);
    s.name = QStringLiteral("مخزن ") + s.id;
    s.units = units;
    s.capacityUnits = capacity;
    return s;
}

// Only the summaries are filled; the batches and whatever else the sources hold keep their
// defaults until a test sets them.
WarehousesSources sourcesOf(QList<WarehouseSummary> summaries) {
    WarehousesSources s;
    s.summaries = std::move(summaries);
    return s;
}

TEST(WarehousesViewTest, TilesFillTheWidthByTheirMinimum) {
    // Three columns leave two gaps of 12 between them: (1000 - 24) / 3 = 325.33.
    const auto wide = warehouses_view::tileGrid(1000, true);
    EXPECT_EQ(wide.columns, 3);
    EXPECT_NEAR(wide.width, 325.33, 0.01);
    // Even a width below one tile's minimum gives one column, never zero.
    EXPECT_EQ(warehouses_view::tileGrid(200, true).columns, 1);
    // By the minimum alone (5000 + 12) / 170 would give 29 columns; the grid stops at 8.
    EXPECT_EQ(warehouses_view::tileGrid(5000, false).columns, 8);
    EXPECT_EQ(warehouses_view::tileGrid(500, false).columns, 3);  // (500 + 12) / 170
}

TEST(WarehousesViewTest, TheHighestFillAndTheBarsTakeTheirTones) {
    struct Case {
        QList<WarehouseSummary> summaries;
        const char* highest;
        Tone statTone;
    };
    // A missing capacity and a capacity of 0 both have no percentage, so a dash stands there and
    // nothing is divided by zero. In the second case 85 of 100 wins over 59, and 85 is the first
    // value to warn: 84 stays plain.
    const Case cases[] = {
        {{summary("a", 10, std::nullopt), summary("b", 10, 0)}, "—", Tone::plain},
        {{summary("a", 85, 100), summary("b", 59, 100)}, "85%", Tone::warn},
        {{summary("a", 84, 100)}, "84%", Tone::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        const WarehousesView v = warehouses_view::of(sourcesOf(c.summaries), {});
        ASSERT_EQ(v.stats.size(), 4);
        EXPECT_EQ(v.stats[3].value, QString::fromUtf8(c.highest));
        EXPECT_EQ(v.stats[3].tone, c.statTone);
    }
    // The bars have tones of their own, tested on each side of the limits: 59 is still ok, 60
    // turns to accent and 85 to warn.
    const WarehousesView v = warehouses_view::of(
        sourcesOf({summary("a", 59, 100), summary("b", 60, 100), summary("c", 85, 100)}), {});
    EXPECT_EQ(v.tiles[0].barTone, Tone::ok);
    EXPECT_EQ(v.tiles[1].barTone, Tone::accent);
    EXPECT_EQ(v.tiles[2].barTone, Tone::warn);
    EXPECT_EQ(v.tiles[0].key, QStringLiteral("warehouse-a"));
    EXPECT_TRUE(v.tiles[0].selected);  // nothing chosen: the first
}

TEST(WarehousesViewTest, DetailsAndTheNoteOfTheLargestBatches) {
    WarehouseSummary s = summary("a", 40, std::nullopt);
    s.isCooled = true;
    WarehousesSources sources = sourcesOf({s});
    for (int i = 0; i < 12; ++i) {
        WarehouseBatch b;
        b.id = QString::number(i);
        // The first batch has a number with a suffix, which the view must show without its last
        // part.
        b.batchNumber = i == 0 ? QStringLiteral("غير معروف·1") : QStringLiteral("B%1").arg(i);
        // Midnight in UTC is the sensitive case: converted to a zone west of it, the date would
        // read 30 April.
        b.expiryDate = QDateTime(QDate(2027, 5, 1), QTime(0, 0), Qt::UTC);
        b.qty = 5;
        sources.batches.batches.append(b);
    }
    // The total exceeds the 12 batches listed, which is what brings up the note; with a total of
    // 12 below, nothing is left out and the note is empty.
    sources.batches.totalRows = 30;
    WarehousesView v = warehouses_view::of(sources, {});
    ASSERT_TRUE(v.detail);
    EXPECT_EQ(v.detail->batchesNote, QStringLiteral("تُعرض أكبر 12 دفعة من 30."));
    EXPECT_EQ(v.detail->batches[0].batch, QStringLiteral("غير معروف"));
    EXPECT_EQ(v.detail->batches[1].expiry, QStringLiteral("2027-05-01"));
    // The lines are read by position, so a line added before these moves the checks. A null
    // capacity reads as not set, and a cooled warehouse gives its range.
    EXPECT_EQ(v.detail->lines[2].value, QStringLiteral("غير محددة"));
    EXPECT_EQ(v.detail->lines[6].value, QStringLiteral("نعم — 2 إلى 8 °م"));
    sources.batches.totalRows = 12;
    EXPECT_TRUE(warehouses_view::of(sources, {}).detail->batchesNote.isEmpty());
}

TEST(WarehousesViewTest, TheConfirmationsSayWhatStillDepends) {
    const WarehouseConfirm empty = warehouses_view::confirmFor(QStringLiteral("الفرع"), 0, {});
    EXPECT_FALSE(empty.refused);
    EXPECT_EQ(empty.message, QStringLiteral("المخزن فارغ. يمكن إعادته لاحقاً."));
    EXPECT_EQ(empty.confirmLabel, QStringLiteral("إيقاف"));
    EXPECT_EQ(warehouses_view::confirmFor(QStringLiteral("الفرع"), 40, {}).message,
              QStringLiteral("يحتوي على 40 وحدة. لن تُحذف، لكنها تختفي من الشاشات التي تعرض "
                             "المخازن الفعّالة."));
    // One terminal name is enough to refuse, even with 0 units in stock.
    const WarehouseConfirm refused =
        warehouses_view::confirmFor(QStringLiteral("الفرع"), 0, {QStringLiteral("T2")});
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.title, QStringLiteral("لا يمكن إيقاف هذا المخزن"));
    EXPECT_EQ(refused.tone, Tone::warn);
}

class WarehousesHolderTest : public testing::WarehousesFixture {
protected:
    // Call it after seeding at least one active warehouse: it waits for a first tile, which would
    // otherwise not come.
    void open() {
        m_holder = std::make_unique<WarehousesPageViewHolder>(*m_container);
        settleUntil([&] { return !m_holder->state().tiles.isEmpty(); });
    }
    void TearDown() override {
        // The holder was built on the fixture's container, so it goes before the fixture takes
        // that down.
        m_holder.reset();
        WarehousesFixture::TearDown();
    }
    // Answers every confirmation with `answer`, keeping what was asked.
    WarehousesPageViewHolder::Ask answering(bool answer, std::function<void()> meanwhile = {}) {
        // There is no co_await in this coroutine, so it runs to its end within the call, while the
        // closure whose captures it reads is still alive.
        return [this, answer, meanwhile](WarehouseConfirm c) -> QCoro::Task<std::optional<bool>> {
            m_asked.append(c);
            // Runs after the question is recorded and before the answer is given, as a change made
            // while the dialog is open.
            if (meanwhile)
                meanwhile();
            co_return answer;
        };
    }
    std::unique_ptr<WarehousesPageViewHolder> m_holder;
    QList<WarehouseConfirm> m_asked;
};

TEST_F(WarehousesHolderTest, ADeactivatedWarehouseLeavesTheFirstSelected) {
    seedPerson();
    sql({warehouse("w1", "الرئيسي"), warehouse("w2", "الفرع", "branch")});
    open();
    m_holder->select(QStringLiteral("w2"));
    EXPECT_EQ(m_holder->state().detail->id, QStringLiteral("w2"));
    testing::await(m_holder->deactivate(answering(true)));
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("المخزن فارغ. يمكن إعادته لاحقاً."));
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w2'"), QStringLiteral("0"));
    // The await covers the deactivation, not the refresh of the list, so the tiles are waited for
    // separately.
    settleUntil([&] { return m_holder->state().tiles.size() == 1; });
    EXPECT_EQ(m_holder->state().detail->id, QStringLiteral("w1"));
}

TEST_F(WarehousesHolderTest, TheLastWarehouseMainAndAloneCanBeDeactivated) {
    seedPerson();
    sql({warehouse("w1", "الرئيسي")});
    open();
    testing::await(m_holder->deactivate(answering(true)));
    ASSERT_EQ(m_asked.size(), 1);
    // Being the main warehouse, or the last one, is no ground for a refusal.
    EXPECT_FALSE(m_asked[0].refused);
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w1'"), QStringLiteral("0"));
    settleUntil([&] { return m_holder->state().empty; });
    EXPECT_FALSE(m_holder->state().detail);
}

TEST_F(WarehousesHolderTest, TheSelectedWarehouseGoneElsewhereLeavesTheFirstSelected) {
    seedPerson();
    sql({warehouse("w1", "الرئيسي"), warehouse("w2", "الفرع", "branch")});
    open();
    m_holder->select(QStringLiteral("w2"));
    // Written straight to the table, past the holder, which must notice the change and drop a
    // selection that no longer has a tile.
    sql({"UPDATE warehouses SET is_active = 0 WHERE id = 'w2'"});
    settleUntil([&] { return m_holder->state().tiles.size() == 1; });
    ASSERT_TRUE(m_holder->state().detail);
    EXPECT_EQ(m_holder->state().detail->id, QStringLiteral("w1"));
    EXPECT_TRUE(m_holder->state().tiles[0].selected);
}

TEST_F(WarehousesHolderTest, ATerminalOnItRefusesAndNothingChanges) {
    seedPerson();
    sql({warehouse("w1", "الرئيسي"), terminal("t9", "T9", "w1", false)});
    open();
    // The answer is yes, so it is the refusal and not the reply that keeps the row unchanged.
    testing::await(m_holder->deactivate(answering(true)));
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_TRUE(m_asked[0].refused);
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w1'"), QStringLiteral("1"));
}

TEST_F(WarehousesHolderTest, ARefusedWriteShowsInTheStripAndTheWarehouseStays) {
    seedPerson();
    sql({warehouse("w1", "الرئيسي"), warehouse("w2", "الفرع", "branch")});
    open();
    m_holder->select(QStringLiteral("w2"));
    // The right goes while the confirmation is open; the write checks it.
    testing::await(m_holder->deactivate(answering(
        true, [this] { sql({"UPDATE role_permissions SET allowed = 0 WHERE id = 'r1'"}); })));
    ASSERT_TRUE(m_holder->state().refusal);
    EXPECT_FALSE(m_holder->state().refusal->isEmpty());
    EXPECT_EQ(cell("SELECT is_active FROM warehouses WHERE id = 'w2'"), QStringLiteral("1"));
    EXPECT_EQ(m_holder->state().detail->id, QStringLiteral("w2"));
    // A failed write must also clear the busy flag, and the selection stays on w2 because that
    // warehouse is still active.
    EXPECT_FALSE(m_holder->state().busy);
    m_holder->hideRefusal();
    EXPECT_FALSE(m_holder->state().refusal);
}

}  // namespace
}  // namespace velora
