// Pack correction: the local reads, the call's parameters, and the mapping of
// every outcome, with the call, flush and pull as fakes.

#include "data/catalogue/pack_correction_repository.h"
#include "catalogue_fixture.h"
#include "core/backend/backend_error.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;
using json = nlohmann::ordered_json;

// Only the ids and the old quantity are set. The warehouse name keeps its default, because the
// lines sent to the server carry ids alone.
PackHolding holding(const char* warehouse, const char* batch, std::int64_t qty) {
    PackHolding h;
    h.warehouseId = QString::fromUtf8(warehouse);
    h.batchId = QString::fromUtf8(batch);
    h.oldQty = qty;
    return h;
}

// Every outcome is steered through the fixture's members: a test sets refusal, offline or
// pullFails first, runs one correction, then reads the recorded calls and the two counters.
class PackCorrectionTest : public testing::CatalogueDbTest {
protected:
    void SetUp() override {
        CatalogueDbTest::SetUp();
        context.actorId = QStringLiteral("u1");
        context.terminalId = QStringLiteral("t1");
        context.businessDate = QStringLiteral("2026-03-01");
    }
    // Each call builds a new repository, but the three fakes capture the fixture, so calls,
    // flushes and pulls add up across repositories within one test. The fixture must outlive the
    // coroutines, which await ensures by finishing each task first.
    std::shared_ptr<PackCorrectionRepository> repo() {
        return std::make_shared<PackCorrectionRepository>(
            m_pool,
            [this](QString name, json params) -> QCoro::Task<> {
                // The call is recorded before either throw, so a refused or offline attempt still
                // leaves its name and parameters behind.
                calls.push_back({name, params});
                // A refusal is looked at before offline, so it wins if a test sets both.
                if (refusal)
                    throw backend::RestError(refusal->first, refusal->second, {}, {}, 400);
                if (offline)
                    throw backend::OfflineError(QStringLiteral("connection refused"));
                co_return;
            },
            [this]() -> QCoro::Task<> {
                ++flushes;
                co_return;
            },
            [this]() -> QCoro::Task<> {
                // Counted before the throw, so a pull that fails still shows as one that was
                // attempted.
                ++pulls;
                if (pullFails)
                    throw std::runtime_error("pull incomplete");
                co_return;
            });
    }
    // The pack always goes from 1 strip of 10 to 3 strips of 10, so a box grows from 10 pieces to
    // 30. The counts are keyed "warehouse/batch", the same form that PackHolding::key() gives.
    PackCorrectionResult correct(PackCorrectionReason reason, QList<PackHolding> holdings,
                                 QHash<QString, std::int64_t> counts = {}) {
        const PackConfig oldPack(DosageForm::tablet, 1, 10);
        const PackConfig newPack(DosageForm::tablet, 3, 10);
        return await(repo()->correct(context, oldPack, holdings, counts,
                                     pricesAfterPack(std::nullopt, oldPack, 100, 5000, newPack),
                                     QStringLiteral("p1"), reason, newPack));
    }

    PostingContext context;
    std::vector<std::pair<QString, json>> calls;
    // Backend code first, message second. While it is empty the call goes through.
    std::optional<std::pair<QString, QString>> refusal;
    bool offline = false;
    bool pullFails = false;
    int flushes = 0;
    int pulls = 0;
};

// The snapshot is the starting point and only movements after it count: w1/b1 is 40 - 5 = 35, with
// the 99 of January left out. A pair without a snapshot is the sum of its movements alone, as in
// w2/b2 with 12.
TEST_F(PackCorrectionTest, HoldingsSumSnapshotsAndLaterMovementsPerWarehouseAndBatch) {
    sql({product("p1", "Para",
                 {{"units_per_pack", "30"},
                  {"units_per_strip", "10"},
                  {"default_price_iqd", "3000"},
                  {"box_price_iqd", "8000"}}),
         batch("b1", "p1", "2027-05-01"), batch("b2", "p1", "2027-01-01"),
         "INSERT INTO warehouses (id, pharmacy_id, name, created_at, updated_at) VALUES "
         "('w1', 'ph', 'Main', 'x', 'x')",
         snapshot("s1", "w1", "b1", "p1", 40, "2026-02-01"),
         movement("m0", "w1", "b1", "p1", 99, "2026-01-15"),  // before the snapshot
         movement("m1", "w1", "b1", "p1", -5, "2026-02-10"),
         movement("m2", "w2", "b2", "p1", 12, "2026-02-10"),
         movement("m3", "w2", "b1", "p1", 3, "2026-02-10"),
         movement("m4", "w2", "b1", "p1", -3, "2026-02-11")});  // on hand 0: dropped
    const QList<PackHolding> held = await(repo()->holdings(QStringLiteral("p1")));
    ASSERT_EQ(held.size(), 2);
    // The batch expiring on 2027-01-01 is listed ahead of the one expiring on 2027-05-01, although
    // it was inserted second.
    EXPECT_EQ(held[0].key(), QStringLiteral("w2/b2"));
    EXPECT_EQ(held[0].oldQty, 12);
    // Warehouse w2 has no row in warehouses. Its stock must still be listed, with an empty name,
    // or the correction would miss it.
    EXPECT_EQ(held[0].warehouseName, QString());
    EXPECT_EQ(held[1].key(), QStringLiteral("w1/b1"));
    EXPECT_EQ(held[1].oldQty, 35);
    EXPECT_EQ(held[1].warehouseName, QStringLiteral("Main"));

    const auto read = await(repo()->product(QStringLiteral("p1")));
    ASSERT_TRUE(read.has_value());
    // The strips per box are derived: 30 units per pack over 10 per strip gives 3.
    EXPECT_EQ(read->pack, PackConfig(DosageForm::tablet, 3, 10));
    EXPECT_EQ(read->boxPriceIqd, 8000);
    EXPECT_FALSE(await(repo()->product(QStringLiteral("none"))).has_value());
}

// For a mistyped pack the boxes on the shelf were right and the piece figures wrong, so each
// holding is restated in new pieces unless a person's count is given for it.
TEST_F(PackCorrectionTest, MistypedSendsRestatedLinesAndPullsAfter) {
    const QList<PackHolding> held{
        holding("w1", "b1", 25),
        holding("w1", "b2", 7),
    };
    const PackCorrectionResult result =
        correct(PackCorrectionReason::mistyped, held, {{QStringLiteral("w1/b2"), 31}});
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.pulled);
    EXPECT_EQ(result.message(), QStringLiteral("صُحّحت التعبئة"));
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(pulls, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, QStringLiteral("fn_correct_pack"));
    const json& p = calls[0].second;
    // In b1, 25 old pieces are 2 boxes of 10 and 5 loose, so the new figure is 2 × 30 + 5 = 65.
    // For b2 the count of 31 replaces the computed figure.
    EXPECT_EQ(p["p_lines"], json::parse(R"([
        {"warehouse_id":"w1","batch_id":"b1","old_qty":25,"new_qty":65},
        {"warehouse_id":"w1","batch_id":"b2","old_qty":7,"new_qty":31}])"));
    EXPECT_EQ(p["p_old_units_per_pack"], 10);
    EXPECT_EQ(p["p_new_units_per_pack"], 30);
    EXPECT_EQ(p["p_default_price_iqd"], 1750);  // 5,000 over 3 strips: 1,667, up to 250
    EXPECT_EQ(p["p_box_price_iqd"], 5000);
    EXPECT_EQ(p["p_actor"], "u1");
    EXPECT_EQ(p["p_business_date"], "2026-03-01");
    // ordered_json keeps insertion order, so this comparison pins the exact set of parameters and
    // their order. A parameter added, dropped or renamed fails here even when its value is checked
    // nowhere else.
    std::vector<std::string> keys;
    for (const auto& [key, value] : p.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "p_correction", "p_product", "p_reason", "p_old_units_per_pack",
                        "p_old_units_per_strip", "p_new_units_per_pack", "p_new_units_per_strip",
                        "p_default_price_iqd", "p_box_price_iqd", "p_piece_price_iqd", "p_lines",
                        "p_actor", "p_terminal", "p_business_date"}));
}

// Repacking leaves the number of pieces as it was, so a holding that is passed in produces no
// line. The correction has already gone through when the pull fails, so the result stays a success
// and only pulled and the message differ.
TEST_F(PackCorrectionTest, RepackedSendsNoLinesAndAFailedPullChangesTheMessage) {
    pullFails = true;
    const PackCorrectionResult result =
        correct(PackCorrectionReason::repacked, {holding("w", "b", 5)});
    EXPECT_TRUE(result.succeeded());
    EXPECT_FALSE(result.pulled);
    EXPECT_EQ(result.message(),
              QStringLiteral("صُحّحت التعبئة على الخادم — تصل إلى هذا الجهاز مع المزامنة"));
    EXPECT_EQ(calls[0].second["p_lines"], json::array());
}

TEST_F(PackCorrectionTest, RefusalsMapToTheirFailures) {
    using F = PackCorrectionFailure;
    // Code 23514 stands for several refusals, so a phrase in the message tells them apart. Without
    // a known phrase it falls back to unknown.
    const struct {
        const char* code;
        const char* message;
        F failure;
    } cases[] = {
        {"42501", "permission denied", F::notPermitted},
        {"40001", "stock changed", F::stale},
        {"23514", "the product has negative stock", F::negativeStock},
        {"23514", "a correction may not empty a batch", F::emptiesBatch},
        {"23514", "refrigerated product", F::refrigerated},
        {"23514", "the box must hold a whole number of strips", F::packNotWhole},
        {"23514", "Negative Stock", F::unknown},  // phrases are case-sensitive
        {"PGRST301", "jwt expired", F::sessionExpired},
        {"PGRST303", "x", F::sessionExpired},
        {"P0002", "closed", F::dayClosed},
        {"PGRST202", "no function", F::serverTooOld},
        {"42883", "no function", F::serverTooOld},
        {"XX000", "boom", F::unknown},
    };
    for (const auto& c : cases) {
        refusal = {QString::fromUtf8(c.code), QString::fromUtf8(c.message)};
        // The fixture lives through the whole table, so the counter is reset for each case to
        // count that case's pulls only.
        pulls = 0;
        const PackCorrectionResult result = correct(PackCorrectionReason::repacked, {});
        EXPECT_EQ(result.failure, c.failure) << c.code << " " << c.message;
        // This holds for the stale case too: the pull runs there, but pulled stays false because
        // no correction went through.
        EXPECT_FALSE(result.pulled);
        EXPECT_EQ(result.detail, QString::fromUtf8(c.code) + " " + QString::fromUtf8(c.message));
        // Only a stale answer pulls the backend's figures.
        EXPECT_EQ(pulls, c.failure == F::stale ? 1 : 0) << c.code;
    }
    // An unrecognised refusal shows the code and text of the server in the message, so the person
    // has something to report.
    refusal = {QStringLiteral("23514"), QStringLiteral("check violated")};
    EXPECT_EQ(correct(PackCorrectionReason::repacked, {}).message(),
              QStringLiteral("تعذّر تصحيح التعبئة — لم يتغيّر شيء. ردّ الخادم: 23514 check violated"));
}

// A lost connection has a failure of its own. The technical text goes to detail only, while the
// message says that a connection is needed and that nothing changed.
TEST_F(PackCorrectionTest, NoConnectionIsOffline) {
    offline = true;
    const PackCorrectionResult result = correct(PackCorrectionReason::repacked, {});
    EXPECT_EQ(result.failure, PackCorrectionFailure::offline);
    EXPECT_EQ(result.detail, QStringLiteral("connection refused"));
    EXPECT_EQ(result.message(),
              QStringLiteral("تصحيح التعبئة يحتاج اتصالاً بالإنترنت — لم يتغيّر شيء"));
    EXPECT_EQ(pulls, 0);
}

}  // namespace
}  // namespace velora
