// The report providers in a container: the warehouse-bound lists without a
// warehouse and across a change of warehouse, windows fixed when a value is
// made and taken afresh after its release, the profits family by days, and
// the plain live values.

#include "data/inventory/shortage_providers.h"
#include "data/reports/reports_providers.h"
#include "data/reports/stock_value_providers.h"
#include "support/print_to.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <string>

namespace velora::testing {
namespace {

// The value a live provider holds now; none while it loads or after a failure.
template <class P>
auto heldNow(ProviderContainer& container, const P& provider) {
    // The value is kept in a local because the pointer taken from it below points inside it; what
    // is returned is a copy. An empty result therefore means that nothing is held, which is
    // different from holding an empty list.
    const auto value = container.read(provider);
    using T = std::decay_t<decltype(value.value())>;
    const T* held = value.valueOrNull();
    return held ? std::optional<T>(*held) : std::nullopt;
}

// Runs the providers in a container over a test database. A test inserts rows, keeps the providers
// listened to, waits with settleUntil for the state it expects and then compares. The helpers
// insert small linked sets of rows, and their ids follow a pattern the other helpers rely on.
class ReportProvidersTest : public ProviderFixture {
protected:
    template <class P>
    auto held(const P& provider) {
        return heldNow(*m_container, provider);
    }

    // The creation time matters: of the active main warehouses the oldest is the one in use.
    void warehouse(const std::string& id, const std::string& createdAt) {
        sql({insertRow("warehouses", {{"id", id}, {"kind", "main"}, {"created_at", createdAt}})});
    }
    // A product below the pharmacy's floor of 5 wherever it holds fewer pieces.
    void product(const std::string& id, const std::string& name) {
        // The product gets exactly one batch, named "b-" and its id, and stock() builds the same
        // name. So product() has to be called before stock() for the same id.
        sql({insertRow("products", {{"id", id}, {"name", name}}),
             insertRow("batches",
                       {{"id", "b-" + id}, {"product_id", id}, {"unit_cost_iqd", "100"}})});
    }
    // Each call adds a movement and does not set a level: 3 pieces and then 1 more make 4.
    void stock(const std::string& productId, const std::string& warehouseId, int pieces) {
        sql({insertRow("stock_movements", {{"warehouse_id", warehouseId},
                                           {"batch_id", "b-" + productId},
                                           {"product_id", productId},
                                           {"movement_type", "purchase_in"},
                                           {"qty_delta", std::to_string(pieces)},
                                           {"occurred_at", "2026-03-01T08:00:00.000Z"}})});
    }
    // A posted sale of one piece whose single line carries the whole total, so the invoice and its
    // line agree on the revenue. The invoice is stamped 08:00 UTC on its business date.
    void sale(const std::string& id, const std::string& businessDate, int total,
              const std::string& productId = "p1") {
        sql({insertRow("invoices", {{"id", id},
                                    {"doc_type", "sale"},
                                    {"status", "posted"},
                                    {"business_date", businessDate},
                                    {"occurred_at", businessDate + "T08:00:00.000Z"},
                                    {"total_iqd", std::to_string(total)}}),
             insertRow("invoice_items", {{"invoice_id", id},
                                         {"product_id", productId},
                                         {"qty_base_units", "1"},
                                         {"line_total_iqd", std::to_string(total)}})});
    }
    static QStringList datesOf(const std::vector<DailySales>& days) {
        QStringList out;
        for (const DailySales& d : days)
            out << d.businessDate;
        return out;
    }
};

// A product and a sale exist, so the lists are empty for want of a warehouse and not for want of
// data.
TEST_F(ReportProvidersTest, WithoutAWarehouseTheBoundListsAreEmpty) {
    sql({insertRow("pharmacies", {{"id", "ph"}, {"low_stock_floor_units", "5"}})});
    product("p1", "Amox");
    sale("s1", "2026-03-09", 500);
    keep(shortagesProvider);
    keep(stockPositionsProvider);
    keep(productProfitsProvider(30));
    // The condition asks whether a value is held, not whether it has rows; an empty list is enough
    // to go on.
    settleUntil([&] {
        return held(shortagesProvider) && held(stockPositionsProvider) &&
               held(productProfitsProvider(30));
    });
    // A provider still loading would hold nothing, and that does not equal an empty list, so these
    // comparisons also prove that the values have arrived.
    EXPECT_EQ(held(shortagesProvider), QList<ShortageRow>{});
    EXPECT_EQ(held(stockPositionsProvider), QList<StockPosition>{});
    EXPECT_EQ(held(productProfitsProvider(30)), std::vector<ProductProfit>{});
    EXPECT_FALSE(m_container->read(stockPositionsProvider).isLoading());
}

// The floor is 5 and the two warehouses mirror each other: p1 is short in w1 and p2 in w2. A list
// still bound to the old warehouse would therefore show the wrong product.
TEST_F(ReportProvidersTest, AChangeOfWarehouseResubscribesTheBoundLists) {
    sql({insertRow("pharmacies", {{"id", "ph"}, {"low_stock_floor_units", "5"}})});
    warehouse("w1", "2026-01-01T00:00:00.000Z");
    warehouse("w2", "2026-02-01T00:00:00.000Z");
    product("p1", "Amox");
    product("p2", "Cefix");
    stock("p1", "w1", 2);  // short in w1
    stock("p1", "w2", 10);
    stock("p2", "w1", 10);
    stock("p2", "w2", 3);  // short in w2
    sale("s1", "2026-03-09", 500, "p1");
    keep(shortagesProvider);
    keep(stockPositionsProvider);
    keep(productProfitsProvider(30));

    // Gives no ids while the list is loading, so the conditions below simply wait on.
    auto shortIds = [&] {
        QStringList ids;
        for (const ShortageRow& r : held(shortagesProvider).value_or(QList<ShortageRow>{}))
            ids << r.productId;
        return ids;
    };
    // −1 stands for a product that is not found or a list not yet loaded, which keeps both apart
    // from a real quantity of 0.
    auto positionOf = [&](const char* productId) -> std::int64_t {
        for (const StockPosition& p : held(stockPositionsProvider).value_or(QList<StockPosition>{}))
            if (p.productId == QLatin1String(productId))
                return p.qty;
        return -1;
    };
    // Only p1 was sold, so the profits have one row; its quantity on hand shows which warehouse
    // the query is bound to.
    auto profitStock = [&]() -> std::int64_t {
        const auto list = held(productProfitsProvider(30));
        return list && list->size() == 1 ? list->front().qtyOnHand : -1;
    };
    // First settles on w1, so that the change further down starts from a known state.
    settleUntil([&] {
        return shortIds() == QStringList{"p1"} && positionOf("p1") == 2 && profitStock() == 2;
    });
    EXPECT_EQ(positionOf("p2"), 10);

    // w1 is retired: the oldest active main warehouse is now w2.
    sql({"UPDATE warehouses SET is_active = 0 WHERE id = 'w1'"});
    // Waits for all three providers together, as they need not move to w2 at the same moment.
    settleUntil([&] {
        return shortIds() == QStringList{"p2"} && positionOf("p1") == 10 && profitStock() == 10;
    });
    EXPECT_EQ(shortIds(), QStringList{"p2"});
    EXPECT_EQ(positionOf("p2"), 3);
    EXPECT_EQ(profitStock(), 10);

    // And the new warehouse's queries are the live ones.
    stock("p2", "w2", 1);
    // 3 pieces and the new one make 4. The update arrives without a further change of warehouse,
    // which shows that the new query is being watched.
    settleUntil([&] { return positionOf("p2") == 4; });
    EXPECT_EQ(positionOf("p2"), 4);
}

// Follows one provider through three stages: its first window, a new day while it is still
// listened to, and a new window after its release.
TEST_F(ReportProvidersTest, AWindowStaysFixedUntilTheValueIsReleased) {
    // 09:00 on 2026-03-10: 90 days back is 2025-12-10.
    sale("edge", "2025-12-10", 100);
    // One day before the first day of the window, so it must be missing while the sale called edge
    // is listed.
    sale("before", "2025-12-09", 100);
    sale("recent", "2026-03-09", 50);
    keep(dailySalesProvider);
    settleUntil([&] { return held(dailySalesProvider).has_value(); });
    EXPECT_EQ(datesOf(*held(dailySalesProvider)), (QStringList{"2025-12-10", "2026-03-09"}));

    // Past midnight the live value keeps its first window.
    m_clock.advance(24LL * 3600 * 1000);
    sale("today", "2026-03-11", 70);
    // The new sale makes the live query run again. On 2026-03-11 a fresh window would already have
    // dropped 2025-12-10, so three entries mean that the old start still holds and that the end
    // does not cut off the new day.
    settleUntil([&] { return held(dailySalesProvider)->size() == 3; });
    EXPECT_EQ(datesOf(*held(dailySalesProvider)),
              (QStringList{"2025-12-10", "2026-03-09", "2026-03-11"}));

    // Released and listened to again: a fresh window from the new instant.
    m_keep.clear();
    // The release is not assumed to happen at once. Listening again before the provider has left
    // the container could find the old value with its old window.
    settleUntil([&] { return !m_container->contains(dailySalesProvider); });
    keep(dailySalesProvider);
    settleUntil([&] { return held(dailySalesProvider).has_value(); });
    // 90 days back from 2026-03-11 is 2025-12-11, so the sale of 2025-12-10 now falls out.
    EXPECT_EQ(datesOf(*held(dailySalesProvider)), (QStringList{"2026-03-09", "2026-03-11"}));
}

TEST_F(ReportProvidersTest, ProductProfitsAreOneProviderPerNumberOfDays) {
    // Addresses are compared, not contents: the same number of days gives the same provider
    // object. The tests depend on this when they call productProfitsProvider(30) once to keep it
    // and again to read it.
    EXPECT_EQ(&productProfitsProvider(30), &productProfitsProvider(30));
    EXPECT_NE(&productProfitsProvider(30), &productProfitsProvider(90));
    EXPECT_EQ(productProfitsProvider(30).name(), QStringLiteral("productProfitsProvider(30)"));

    warehouse("w1", "2026-01-01T00:00:00.000Z");
    product("p1", "Amox");
    product("p2", "Cefix");
    sale("s1", "2026-03-01", 500, "p1");
    sale("s2", "2026-01-10", 900, "p2");  // 59 days back
    keep(productProfitsProvider(30));
    keep(productProfitsProvider(90));
    settleUntil(
        [&] { return held(productProfitsProvider(30)) && held(productProfitsProvider(90)); });
    EXPECT_EQ(held(productProfitsProvider(30))->size(), 1u);
    // An ASSERT, because the next line takes the first element. The larger revenue comes first,
    // 900 before 500.
    ASSERT_EQ(held(productProfitsProvider(90))->size(), 2u);
    EXPECT_EQ(held(productProfitsProvider(90))->front().revenue, 900);
}

// The rows are inserted directly and not through sale(), which ties the time stamp to the business
// date; the second sale needs the two to differ.
TEST_F(ReportProvidersTest, BusyHoursCountNothingPostedAfterTheirCreation) {
    sql({insertRow("invoices", {{"id", "s1"},
                                {"doc_type", "sale"},
                                {"status", "posted"},
                                {"business_date", "2026-03-09"},
                                {"occurred_at", "2026-03-09T07:00:00.000Z"},
                                {"total_iqd", "500"}})});
    keep(busyHoursProvider);
    keep(recentInvoicesProvider);
    settleUntil([&] { return held(busyHoursProvider) && held(recentInvoicesProvider); });
    // A copy, so that the later comparison is with the value from before the second sale.
    const BusyHours first = *held(busyHoursProvider);
    EXPECT_FALSE(first.isEmpty());

    // A sale stamped after the creation instant: the recent sales list it, the
    // busy hours do not.
    sql({insertRow("invoices", {{"id", "s2"},
                                {"doc_type", "sale"},
                                {"status", "posted"},
                                {"business_date", "2026-03-10"},
                                {"occurred_at", "2026-03-20T07:00:00.000Z"},
                                {"total_iqd", "800"}})});
    // The recent invoices serve as the signal that the second sale has reached the live queries;
    // without this wait the comparison below could pass merely by running too early.
    settleUntil([&] { return held(recentInvoicesProvider)->size() == 2; });
    EXPECT_EQ(*held(busyHoursProvider), first);
}

// These providers need no warehouse: none is inserted, and they still deliver values.
TEST_F(ReportProvidersTest, ThePlainLiveValuesFollowTheirQueries) {
    product("p1", "Amox");
    keep(registeredProductsProvider);
    keep(stockFlowProvider);
    keep(profitTrendProvider);
    settleUntil([&] {
        return held(registeredProductsProvider) == 1 && held(stockFlowProvider) &&
               held(profitTrendProvider);
    });
    // Six entries although there has been no stock movement, so the flow has a fixed length. The
    // profit trend, by contrast, lists nothing for days without sales.
    EXPECT_EQ(held(stockFlowProvider)->size(), 6);
    EXPECT_EQ(held(profitTrendProvider), std::vector<DailySales>{});

    product("p2", "Cefix");
    // 171 days before 2026-03-10, too old for the 90 days of the daily sales but inside this
    // window.
    sale("s1", "2025-09-20", 300);  // within 180 days
    settleUntil([&] {
        return held(registeredProductsProvider) == 2 && held(profitTrendProvider)->size() == 1;
    });
    EXPECT_EQ(held(profitTrendProvider)->front().revenue, 300);
}

}  // namespace
}  // namespace velora::testing
