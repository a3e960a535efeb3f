// The pharmacy's profile and a product's last purchase cost.

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_fixture.h"
#include "data/pharmacy/pharmacy_profile_providers.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// The helpers only build INSERT texts, which a test runs through sql(). Values passed through q()
// become SQL strings, while numbers and the unit factor go in as they are.
class PharmacyProfileTest : public testing::CatalogueDbTest {
protected:
    // The id also serves as the document number, and the given time fills both occurred_at and
    // created_at. Status, type and time are thus what sets one invoice apart from another.
    static std::string purchase(const std::string& id, const std::string& status,
                                const std::string& at, const std::string& docType = "purchase") {
        return "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
               "shift_id, terminal_id, occurred_at, business_date, created_at, created_by, "
               "updated_at, device_created_at) VALUES (" +
               q(id) + ", 'ph', " + q(docType) + ", " + q(id) + ", " + q(status) +
               ", 'w', 's', 't', " + q(at) + ", 'x', " + q(at) + ", 'u', 'x', 'x')";
    }
    // The price goes into unit_price_iqd while unit_cost_iqd stays 0, so a cost found through a
    // line can only come from its price. The factor is raw SQL, which lets a test pass NULL.
    static std::string line(const std::string& id, const std::string& invoice,
                            const std::string& product, long long price,
                            const std::string& factor) {
        return "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, "
               "batch_id, batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, "
               "qty_base_units, unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at, "
               "unit_factor) VALUES (" +
               q(id) + ", 'ph', " + q(invoice) + ", 1, " + q(product) +
               ", 'b', 'L', '2027-01', 'n', 10, " + std::to_string(price) + ", 0, 0, 'x', " +
               factor + ")";
    }
    // Here the amount goes into unit_cost_iqd, and received_at is the time that orders the
    // batches.
    static std::string batchCost(const std::string& id, const std::string& product, long long cost,
                                 const std::string& receivedAt) {
        return "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
               "received_at, unit_cost_iqd, created_at, updated_at) VALUES (" +
               q(id) + ", 'ph', " + q(product) + ", 'L', '2027-01-31', " + q(receivedAt) + ", " +
               std::to_string(cost) + ", 'x', 'x')";
    }

    // An empty result means that no source gave a usable cost.
    std::optional<UnitCost> cost(const QString& productId) {
        return await(m_pool->read(
            [productId](db::Connection& c) { return readLastPurchaseCost(c, productId); }));
    }
};

TEST_F(PharmacyProfileTest, ProfileFollowsTheRowAndTheMarginDefaultsTo25) {
    ProviderContainer container({databaseProvider.overrideWithValue(m_pool)});
    // The outer optional stays empty until the provider first reports; the inner one is empty
    // while the pharmacy has no row.
    std::optional<std::optional<PharmacyProfile>> seen;
    auto subscription =
        container.listen(pharmacyProfileProvider,
                         [&](const AsyncValue<std::optional<PharmacyProfile>>& value) {
                             if (const auto* p = value.valueOrNull())
                                 seen = *p;
                         },
                         {.fireImmediately = true});
    ASSERT_TRUE(settle([&] { return seen.has_value(); }));
    EXPECT_FALSE(seen->has_value());
    // The margin provider gives a plain number even without a row, so its readers need no case for
    // a missing profile.
    EXPECT_EQ(container.read(pieceMarginPctProvider), 25);

    sql(
        {"INSERT INTO pharmacies (id, name, created_at, updated_at, piece_margin_pct) VALUES "
         "('ph', 'صيدلية النور', 'x', 'x', 30)"});
    ASSERT_TRUE(settle([&] { return seen->has_value(); }));
    EXPECT_EQ((*seen)->name, QStringLiteral("صيدلية النور"));
    EXPECT_EQ((*seen)->pieceMarginPct, 30);
    // The insert names no cash rounding, so 250 is the default and not a value from this test.
    EXPECT_EQ((*seen)->cashRounding, 250);
    EXPECT_EQ(container.read(pieceMarginPctProvider), 30);
}

// A posted purchase line wins over batches, a batch over the reference cost;
// drafts, other documents and zero prices never count.
TEST_F(PharmacyProfileTest, LastCostTakesLineThenBatchThenReference) {
    sql({product("p", "Panadol", {{"reference_cost_iqd", "12000"}, {"units_per_pack", "20"}}),
         product("none", "Nothing", {{"reference_cost_iqd", "0"}})});
    // With no batches or lines yet, the reference cost is used together with the pack size: 12000
    // for 20 units. The other product's reference cost of 0 counts as no cost at all.
    EXPECT_EQ(cost("p"), (UnitCost{12000, 20}));
    EXPECT_EQ(cost("none"), std::nullopt);

    // The newest batch, b3, costs 0 and is passed over, so the February batch wins over the
    // January one. A batch cost is for a single unit, hence the factor of 1.
    sql({batchCost("b1", "p", 400, "2026-01-01T00:00:00.000Z"),
         batchCost("b2", "p", 450, "2026-02-01T00:00:00.000Z"),
         batchCost("b3", "p", 0, "2026-03-01T00:00:00.000Z")});
    EXPECT_EQ(cost("p"), (UnitCost{450, 1}));

    // The draft and the sale are dated after i2 and carry prices, so either would win if status or
    // document type were ignored. Of the two posted purchases the later one, i2, is taken, and its
    // NULL factor reads as 1. The batches are still there and lose to it.
    sql({purchase("i1", "posted", "2026-01-05T00:00:00.000Z"),
         purchase("i2", "posted", "2026-02-05T00:00:00.000Z"),
         purchase("draft", "draft", "2026-03-05T00:00:00.000Z"),
         purchase("sale", "posted", "2026-03-06T00:00:00.000Z", "sale"),
         line("l1", "i1", "p", 9000, "20"), line("l2", "i2", "p", 5000, "NULL"),
         line("l3", "draft", "p", 7000, "10"), line("l4", "sale", "p", 8000, "10")});
    EXPECT_EQ(cost("p"), (UnitCost{5000, 1}));
}

}  // namespace
}  // namespace velora
