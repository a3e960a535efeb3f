// What the transfers and damaged pages read: the candidate batches of a
// search in a warehouse, the live history and waste log, and the waste
// candidates of the terminal's own warehouse, which need none to be read
// when the terminal has no warehouse.

#include "core/providers/async_helpers.h"
#include "data/inventory/transfer_providers.h"
#include "data/inventory/waste_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;
using testing::insertRow;

// Stocks two batches of one product in different warehouses, 5 of b1 in w1 and 4 of b2 in w2, so a
// result from the wrong warehouse shows up as the wrong batch id.
class TransferWasteProvidersTest : public testing::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        // No warehouse rows are inserted, just their ids on the movements. The last test relies on
        // this: the terminal has no warehouse until that test adds one.
        sql({insertRow("products", {{"id", "p1"}, {"name", "Amoxil"}}),
             insertRow("batches", {{"id", "b1"}, {"product_id", "p1"}, {"batch_number", "A-1"}}),
             insertRow("batches", {{"id", "b2"}, {"product_id", "p1"}, {"batch_number", "B-2"}}),
             stockIn("m1", "w1", "b1", 5), stockIn("m2", "w2", "b2", 4)});
    }
    // Returns the text of an insert and runs nothing; the caller passes it to sql(). The product
    // is always p1, so the batch should be one of that product.
    static std::string stockIn(const char* id, const char* warehouse, const char* batch, int qty) {
        return insertRow("stock_movements", {{"id", id},
                                             {"warehouse_id", warehouse},
                                             {"batch_id", batch},
                                             {"product_id", "p1"},
                                             {"movement_type", "purchase_in"},
                                             {"qty_delta", std::to_string(qty)}});
    }
    // Waits until the provider holds a value or an error. Ending on an error too means that a
    // failed read is reported as such instead of using up the whole wait.
    template <class P>
    auto valueOf(const P& provider) {
        keep(provider);
        settleUntil([&] {
            const auto& v = m_container->read(provider);
            return v.hasValue() || v.hasError();
        });
        EXPECT_FALSE(m_container->read(provider).hasError());
        return m_container->read(provider).value();
    }
    static QStringList batchIds(const QList<TransferLine>& lines) {
        QStringList out;
        for (const TransferLine& l : lines)
            out << l.batchId;
        return out;
    }
};

TEST_F(TransferWasteProvidersTest, TransferCandidatesAreKeyedByTheSearchAndTheWarehouse) {
    EXPECT_EQ(batchIds(valueOf(transferableBatchesProvider({QString(), QStringLiteral("w1")}))),
              QStringList{QStringLiteral("b1")});
    EXPECT_EQ(batchIds(valueOf(transferableBatchesProvider({QString(), QStringLiteral("w2")}))),
              QStringList{QStringLiteral("b2")});
    // The number B-2 does match this search, but that batch has stock in w2 alone, so both parts
    // of the key have to apply together.
    EXPECT_TRUE(valueOf(transferableBatchesProvider({QStringLiteral("B-"), QStringLiteral("w1")}))
                    .isEmpty());
    EXPECT_TRUE(valueOf(transferLinesProvider(QStringLiteral("none"))).isEmpty());
}

TEST_F(TransferWasteProvidersTest, TheHistoryAndTheLogAreLive) {
    // Reading both lists while they are empty starts them before the rows are written, so what
    // arrives later can only come from a live update.
    EXPECT_TRUE(valueOf(transfersProvider).isEmpty());
    EXPECT_TRUE(valueOf(wasteRecordsProvider).isEmpty());
    sql({insertRow("stock_transfers", {{"id", "t1"}, {"doc_no", "TRF-T-000001"}}),
         insertRow("waste_records", {{"id", "r1"}, {"batch_id", "b1"}, {"product_id", "p1"}})});
    // The two lists may update at different moments, so the wait ends when both hold their row. A
    // list without a current value counts as empty and keeps the wait going.
    settleUntil([&] {
        return currentOrNone(m_container->read(transfersProvider))
                       .value_or(QList<TransferDoc>{})
                       .size() == 1 &&
               currentOrNone(m_container->read(wasteRecordsProvider))
                       .value_or(QList<WasteRecord>{})
                       .size() == 1;
    });
    EXPECT_EQ(m_container->read(transfersProvider).value().front().docNo,
              QStringLiteral("TRF-T-000001"));
    EXPECT_EQ(m_container->read(wasteRecordsProvider).value().front().id, QStringLiteral("r1"));
}

// Without a warehouse nothing is read: a repository over a closed database
// would fail any read it were asked for.
TEST_F(TransferWasteProvidersTest, WasteCandidatesNeedTheTerminalsWarehouse) {
    // A separate database file, so closing it leaves the fixture's own database usable for the
    // second half of the test.
    auto closed = testing::openPool(path(QStringLiteral("closed.db")));
    await(closed->close());
    makeContainer({wasteRepositoryProvider.overrideWithValue(
        std::make_shared<WasteRepository>(closed, m_clock))});
    // valueOf() also fails on an error, so an empty list here means that the closed database was
    // not asked.
    EXPECT_TRUE(valueOf(wasteCandidatesProvider(QString())).isEmpty());

    // A new container without the override goes back to the fixture's database, where the stock
    // from SetUp() is still in place.
    makeContainer();
    // This row gives the terminal its warehouse. It is w1, so the 5 units of b1 become candidates.
    sql({insertRow("warehouses", {{"id", "w1"}, {"kind", "main"}})});
    const QList<WasteCandidate> found = valueOf(wasteCandidatesProvider(QStringLiteral("A-")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].batchId, QStringLiteral("b1"));
    EXPECT_EQ(found[0].onHand, 5);
}

}  // namespace
}  // namespace velora
