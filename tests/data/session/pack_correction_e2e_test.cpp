// A pack correction end to end: the repository over the real backend client,
// outbox uploader and puller against the stand-in on loopback. Nothing is
// written locally by the correction itself; what it changed arrives with the
// quiet pull after it.

#include "account_fixture.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/pull_transport.h"
#include "core/sync/puller.h"
#include "core/sync/push_transport.h"
#include "data/catalogue/pack_correction_repository.h"

#include <stdexcept>

namespace velora {
namespace {

using testing::AccountFixture;
using testing::await;
using json = nlohmann::ordered_json;

// The ids are fixed because the SQL in the tests spells them out again: a change to 'pc-product'
// or 'pc-batch' here has to be repeated in those strings.
constexpr const char* kProduct = "pc-product";
constexpr const char* kBatch = "pc-batch";
constexpr const char* kWarehouse = "pc-main";
constexpr const char* kTerminal = "pc-terminal";
constexpr const char* kAt = "2026-12-01T08:00:00.000Z";

class PackCorrectionEndToEnd : public AccountFixture {
public:  // the cases of a table arrange through the fixture
    void SetUp() override {
        AccountFixture::SetUp();
        // The account comes first: the pharmacy is created in its name, and its user id becomes
        // the actor of the posting context below.
        account();
        json params = {{"p_name", "صيدلية النور"},    {"p_owner_name", "أمل"},
                       {"p_license_no", nullptr},     {"p_city", "بغداد"},
                       {"p_day_start_time", "06:00"}, {"p_cash_rounding", 250}};
        await(m_client->call(QStringLiteral("fn_create_pharmacy"), params));
        // The access token from before the creation knows nothing of the new pharmacy. The refresh
        // fetches one whose claims name it, before the transports are used.
        await(m_client->refreshSession());
        const json pharmacies = m_standin->store().rows("pharmacies");
        // The backend gives out the pharmacy's id, so it is read back here for seed() to stamp on
        // its rows.
        m_pharmacy = pharmacies.at(0)["id"].get<std::string>();

        m_puller = std::make_unique<sync::Puller>(
            m_pool, std::make_shared<sync::SupabasePullTransport>(m_client.get()), m_clock);
        sync::OutboxUploader::Options options;
        options.terminalId = QString::fromLatin1(kTerminal);
        m_uploader = std::make_unique<sync::OutboxUploader>(
            m_pool, std::make_shared<sync::SupabasePushTransport>(m_client.get()), m_clock,
            options);

        // One product of 1 strip × 10 pieces with 25 pieces of one batch.
        seed("terminals", {{"id", kTerminal},
                           {"code", "T1"},
                           {"name", "الكاونتر"},
                           {"is_active", 1},
                           {"created_at", kAt},
                           {"updated_at", kAt}});
        seed("warehouses", {{"id", kWarehouse},
                            {"name", "المخزن الرئيسي"},
                            {"kind", "main"},
                            {"is_active", 1},
                            {"created_at", kAt},
                            {"updated_at", kAt}});
        // With 10 units per pack and 10 per strip the box is a single strip. The default price of
        // 5000 is the strip's, a piece costs 500, and there is no box price of its own.
        seed("products", {{"id", kProduct},
                          {"name", "بارامول"},
                          {"dosage_form", "tablet"},
                          {"storage", "room"},
                          {"units_per_pack", 10},
                          {"units_per_strip", 10},
                          {"default_price_iqd", 5000},
                          {"box_price_iqd", nullptr},
                          {"piece_price_iqd", 500},
                          {"is_active", 1},
                          {"created_at", kAt},
                          {"updated_at", kAt}});
        seed("batches", {{"id", kBatch},
                         {"product_id", kProduct},
                         {"batch_number", "L-7"},
                         {"expiry_date", "2028-01-31"},
                         {"unit_cost_iqd", 300},
                         {"received_at", kAt},
                         {"is_quarantined", 0},
                         {"created_at", kAt},
                         {"updated_at", kAt}});
        // Neither the product nor the batch row carries a quantity. Stock is what the movements
        // add up to, so this one row makes the 25 pieces.
        seedMovement("pc-in", 25);
        // Until this pull the local database has none of the seeded rows, and holdings() would
        // find no batch to correct.
        pull();

        m_context.pharmacyId = QString::fromStdString(m_pharmacy);
        m_context.actorId = *m_client->userId();
        // This has to be the id of the seeded terminal, since a correction from an unknown one is
        // refused. The business date is later than that of the seeded movement and is the one the
        // closed-day case closes.
        m_context.terminalId = QString::fromLatin1(kTerminal);
        m_context.businessDate = QStringLiteral("2026-12-15");
        m_repository = std::make_shared<PackCorrectionRepository>(
            m_pool, PackCorrectionRepository::supabaseRpc(m_client.get()),
            [this]() -> QCoro::Task<> {
                // Both counters count calls made by the repository alone. The fixture's own pull()
                // runs the puller directly and leaves m_pulls as it is.
                ++m_flushes;
                co_await m_uploader->drain();
            },
            [this]() -> QCoro::Task<> {
                ++m_pulls;
                const sync::PullReport report = co_await m_puller->run();
                // The callback returns no value, so an exception is the one way to tell the
                // repository that the pull did not finish.
                if (report.status != sync::PullStatus::synced)
                    throw std::runtime_error("pull incomplete");
            });
    }
    void TearDown() override {
        // The order runs against that of construction: the repository's callbacks use the uploader
        // and the puller, and the transports of those two hold a plain pointer to the client, so
        // all three go before the base fixture is torn down.
        m_repository.reset();
        m_uploader.reset();
        m_puller.reset();
        AccountFixture::TearDown();
    }

    // Writes to the backend's store only, which lets a test create a state this device has not
    // seen yet. The row is taken by value, so stamping the pharmacy on it leaves the caller's
    // object alone.
    void seed(const std::string& table, json row) {
        row["pharmacy_id"] = m_pharmacy;
        m_standin->store().seedRow(table, std::move(row));
    }
    // The sign picks the movement type: 25 is booked as purchase_in, -4 as sale_out.
    void seedMovement(const std::string& id, std::int64_t delta) {
        seed("stock_movements", {{"id", id},
                                 {"warehouse_id", kWarehouse},
                                 {"batch_id", kBatch},
                                 {"product_id", kProduct},
                                 {"movement_type", delta < 0 ? "sale_out" : "purchase_in"},
                                 {"qty_delta", delta},
                                 {"unit_cost_iqd", 300},
                                 {"occurred_at", kAt},
                                 {"business_date", "2026-12-01"},
                                 {"created_at", kAt},
                                 {"created_by", "x"}});
    }
    // A failed ASSERT leaves only this helper. The test is marked as failed but goes on with
    // whatever the local database holds.
    void pull() {
        const sync::PullReport report = await(m_puller->run());
        ASSERT_EQ(report.status, sync::PullStatus::synced);
    }
    // Fits queries that yield one whole number: std::get throws when the value is of another type,
    // a NULL or a text for example.
    std::int64_t integer(const std::string& sql) { return std::get<std::int64_t>(value(sql)); }

    // The correction the sheet would send: 1 × 10 becomes 3 × 10, counts as
    // restated (25 pieces: 2 strips and 5 loose become 2 boxes and 5 loose).
    PackCorrectionResult correctNow() {
        const PackConfig oldPack(DosageForm::tablet, 1, 10);
        const PackConfig newPack(DosageForm::tablet, 3, 10);
        // The holdings are read anew on each call, so the correction is confirmed against the
        // figures the local database has at that moment. A test that needs outdated figures has to
        // call correct() itself.
        const auto holdings = await(m_repository->holdings(QString::fromLatin1(kProduct)));
        return await(m_repository->correct(
            m_context, oldPack, holdings, {},
            pricesAfterPack(std::nullopt, oldPack, 500, 5000, newPack),
            QString::fromLatin1(kProduct), PackCorrectionReason::mistyped, newPack));
    }

    std::string m_pharmacy;
    std::unique_ptr<sync::Puller> m_puller;
    std::unique_ptr<sync::OutboxUploader> m_uploader;
    std::shared_ptr<PackCorrectionRepository> m_repository;
    PostingContext m_context;
    int m_flushes = 0;
    int m_pulls = 0;
};

TEST_F(PackCorrectionEndToEnd, ASuccessArrivesWithThePullAndRestatesTheStock) {
    const auto before = await(m_repository->holdings(QString::fromLatin1(kProduct)));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].oldQty, 25);

    const PackCorrectionResult result = correctNow();
    EXPECT_FALSE(result.failure.has_value()) << result.message().toStdString();
    EXPECT_TRUE(result.pulled);
    EXPECT_EQ(result.message(), QStringLiteral("صُحّحت التعبئة"));
    // The pull in SetUp is not counted, so these are the one flush and the one pull that belong to
    // the correction.
    EXPECT_EQ(m_flushes, 1);
    EXPECT_EQ(m_pulls, 1);

    // This reads the local table, so the row must have come down with the pull. The new quantity
    // keeps the counts and changes the size of the box: 2 boxes of 30 and 5 loose pieces make 65.
    EXPECT_EQ(integer("SELECT count(*) FROM pack_corrections WHERE product_id = 'pc-product' AND "
                      "reason = 'mistyped' AND old_qty = 25 AND new_qty = 65 AND "
                      "new_units_per_pack = 30 AND new_units_per_strip = 10"),
              1);
    EXPECT_EQ(integer("SELECT units_per_pack FROM products WHERE id = 'pc-product'"), 30);
    // The old strip price becomes the box price, spread over three strips.
    EXPECT_EQ(integer("SELECT box_price_iqd FROM products WHERE id = 'pc-product'"), 5000);
    // A third of 5000 is 1666.67, and the strip price lands on 1750, the next multiple of 250
    // above it.
    EXPECT_EQ(integer("SELECT default_price_iqd FROM products WHERE id = 'pc-product'"), 1750);
    // The stock is not overwritten but restated by two movements: 25 - 25 + 65 leaves 65, and the
    // purchase of 25 stays in the history.
    EXPECT_EQ(integer("SELECT count(*) FROM stock_movements WHERE product_id = 'pc-product' AND "
                      "note = 'تصحيح التعبئة' AND ((movement_type = 'adjustment_out' AND "
                      "qty_delta = -25) OR (movement_type = 'adjustment_in' AND qty_delta = 65))"),
              2);
    // 25 pieces at 300 spread over 65: 115 (115.38 rounded half up).
    EXPECT_EQ(integer("SELECT unit_cost_iqd FROM batches WHERE id = 'pc-batch'"), 115);

    // The repository's own reading has to agree with the raw tables, since the next correction
    // would be confirmed against it.
    const auto after = await(m_repository->holdings(QString::fromLatin1(kProduct)));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].oldQty, 65);
    EXPECT_EQ(after[0].unitCostIqd, 115);
}

// The cases run one after another on the same fixture, and the closure seeded by the first is
// still there in the second. The unknown terminal is therefore answered as not permitted even
// though the day is closed too, so the order of the cases matters.
TEST_F(PackCorrectionEndToEnd, ARefusalChangesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(PackCorrectionEndToEnd&)> arrange;
        PackCorrectionFailure failure;
        QString message;
    };
    const std::vector<Case> cases = {
        {"day closed",
         [](PackCorrectionEndToEnd& t) {
             // The closure is for the business date of the context, 2026-12-15, and a null
             // reopened_at means that it still stands.
             t.seed("day_closures", {{"id", "close-1"},
                                     {"business_date", "2026-12-15"},
                                     {"closed_at", kAt},
                                     {"closed_by", "x"},
                                     {"reopened_at", nullptr},
                                     {"created_at", kAt}});
         },
         PackCorrectionFailure::dayClosed,
         QStringLiteral("اليوم مغلق — أعد فتحه أولاً، فالتصحيح يُسجّل فيه")},
        {"unknown terminal",
         [](PackCorrectionEndToEnd& t) { t.m_context.terminalId = QStringLiteral("elsewhere"); },
         PackCorrectionFailure::notPermitted,
         QStringLiteral("تصحيح التعبئة يحتاج صلاحيتي «إدارة المواد» و«الجرد» — لم يتغيّر شيء")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may change the terminal in the shared context, so each one starts again from the
        // seeded terminal.
        m_context.terminalId = QString::fromLatin1(kTerminal);
        c.arrange(*this);
        const PackCorrectionResult result = correctNow();
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.message(), c.message);
        EXPECT_FALSE(result.pulled);
        // Without this pull the local counts below would prove little: a row written on the
        // backend in spite of the refusal would simply not have arrived yet.
        pull();
        EXPECT_EQ(integer("SELECT count(*) FROM pack_corrections"), 0);
        EXPECT_EQ(integer("SELECT units_per_pack FROM products WHERE id = 'pc-product'"), 10);
        // The backend's own table is checked as well, so the result does not rest on what the pull
        // chose to bring.
        EXPECT_EQ(m_standin->store().rows("pack_corrections").size(), 0u);
    }
}

TEST_F(PackCorrectionEndToEnd, AStaleAnswerPullsTheOtherDevicesFigures) {
    // Another terminal sold 4 pieces after this one read the stock.
    const auto seen = await(m_repository->holdings(QString::fromLatin1(kProduct)));
    // The sale goes to the backend and is not pulled. The figures in seen still say 25 while the
    // backend is at 21, which is the difference the correction has to be refused for.
    seedMovement("pc-sale", -4);
    const PackConfig oldPack(DosageForm::tablet, 1, 10);
    const PackConfig newPack(DosageForm::tablet, 3, 10);
    const PackCorrectionResult result = await(m_repository->correct(
        m_context, oldPack, seen, {}, pricesAfterPack(std::nullopt, oldPack, 500, 5000, newPack),
        QString::fromLatin1(kProduct), PackCorrectionReason::mistyped, newPack));
    EXPECT_EQ(result.failure, PackCorrectionFailure::stale);
    // The flag stays false although a pull did run, as the counter below shows. It must not be
    // read as a record of whether the pull callback was called.
    EXPECT_FALSE(result.pulled);
    EXPECT_EQ(result.message(), QStringLiteral("تغيّر رصيد المادة أو تعبئتها على جهاز آخر. "
                                               "حُدّثت الأرقام — راجعها وأكّد مرة أخرى"));
    EXPECT_EQ(m_pulls, 1);
    // The pull brought the sale: a fresh read shows the backend's figure and
    // a confirmation against it goes through.
    const auto fresh = await(m_repository->holdings(QString::fromLatin1(kProduct)));
    ASSERT_EQ(fresh.size(), 1);
    // 25 from the purchase less the 4 sold elsewhere.
    EXPECT_EQ(fresh[0].oldQty, 21);
    // correctNow() reads the holdings again and so sends 21, which now agrees with the backend.
    EXPECT_FALSE(correctNow().failure.has_value());
    // 21 pieces were 2 strips and 1 loose. Restated as 2 boxes of 30 and 1 loose they make 61.
    EXPECT_EQ(integer("SELECT count(*) FROM pack_corrections WHERE old_qty = 21 AND new_qty = 61"),
              1);
}

}  // namespace
}  // namespace velora
