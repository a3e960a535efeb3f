/*
 * Exercises the two supplier-return providers against a real seeded database, reading each through
 * a container built for a chosen warehouse. The returnable-batches provider is checked as a list
 * that is read once per listening, so new stock shows after a release and a fresh listener. The
 * returns list is checked as a live one that changes under the same listener. A test seeds rows
 * first, then builds the container with at(), holds a provider with keep() and waits with
 * settleUntil() before it compares anything.
 */
#include "data/purchasing/purchase_return_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// The fixture's own container is switched off because the active warehouse has to be overridden
// when a container is built; a test that forgets at() has nothing to read from.
class PurchaseReturnProvidersTest : public ProviderFixture {
protected:
    bool makesContainerAtSetUp() override { return false; }
    // Passing nullopt stands for no active warehouse. A later call builds another container, so
    // its providers need keep() again.
    void at(std::optional<QString> warehouse) {
        makeContainer({activeWarehouseIdProvider.overrideWithValue(std::move(warehouse))});
    }

    // Batch b1 of p1 arrived on the posted purchase i1 from supplier s1: 10
    // pieces in w1.
    void seedArrival() {
        // The stock of 10 comes from movement m1, not from the invoice line; the line supplies the
        // delivery and its cost, and both have to agree for the batch to look like a real arrival.
        sql({insertRow("suppliers", {{"id", "s1"}, {"name", "مذخر الأمل"}}),
             insertRow("products", {{"id", "p1"}, {"name", "Amox"}}),
             insertRow("batches", {{"id", "b1"},
                                   {"product_id", "p1"},
                                   {"batch_number", "L-1"},
                                   {"expiry_date", "2027-01-01"}}),
             insertRow("invoices", {{"id", "i1"},
                                    {"doc_type", "purchase"},
                                    {"doc_no", "PUR-1"},
                                    {"status", "posted"},
                                    {"supplier_id", "s1"},
                                    {"occurred_at", "2026-03-01T06:00:00.000Z"}}),
             insertRow("invoice_items", {{"id", "i1-1"},
                                         {"invoice_id", "i1"},
                                         {"line_no", "1"},
                                         {"product_id", "p1"},
                                         {"batch_id", "b1"},
                                         {"qty_base_units", "10"},
                                         {"unit_cost_iqd", "250"}}),
             movement("m1", 10, "purchase_in")});
    }
    // The quantity is signed: stock going out is passed as a negative number. Ids are given by the
    // caller and must differ within a test.
    static std::string movement(const std::string& id, int qty, const std::string& type) {
        return insertRow("stock_movements", {{"id", id},
                                             {"warehouse_id", "w1"},
                                             {"batch_id", "b1"},
                                             {"product_id", "p1"},
                                             {"movement_type", type},
                                             {"qty_delta", std::to_string(qty)}});
    }
    // The number derives from the id, so r2 becomes PRT-r2. The parent is i1, which means
    // seedArrival() has to run first for the parent's number to be found.
    static std::string returnDoc(const std::string& id, const std::string& at) {
        return insertRow("invoices", {{"id", id},
                                      {"doc_type", "purchase_return"},
                                      {"doc_no", "PRT-" + id},
                                      {"status", "posted"},
                                      {"supplier_id", "s1"},
                                      {"parent_invoice_id", "i1"},
                                      {"total_iqd", "500"},
                                      {"payment_method", "credit"},
                                      {"occurred_at", at}});
    }

    template <class P>
    auto listed(const P& provider) {
        // The value stays in a local because the pointer taken from it is read below; the list is
        // copied out before that local goes. A provider without a value yet gives nullopt, which
        // keeps "not loaded" apart from "loaded and empty".
        const auto value = m_container->read(provider);
        using List = std::decay_t<decltype(*value.valueOrNull())>;
        const auto* list = value.valueOrNull();
        return list ? std::optional<List>(*list) : std::nullopt;
    }
};

// The dialog's list is read again at every opening: once a return took pieces,
// the next one offers what is left; the search is part of the key.
TEST_F(PurchaseReturnProvidersTest, ReturnableBatchesFollowTheWarehouseTheSearchAndTheStock) {
    seedArrival();
    // The family forgets a key's provider with its last listener: ask for it
    // at each use.
    auto all = []() -> const auto& {
        return returnableBatchesProvider(ReturnableBatchesKey{});
    };
    // Without a warehouse the provider still has to deliver a value, an empty list, instead of
    // staying without one.
    at(std::nullopt);
    keep(all());
    settleUntil([&] { return listed(all()).has_value(); });
    EXPECT_EQ(listed(all()), QList<ReturnableBatch>{});

    at(QStringLiteral("w1"));
    keep(all());
    // The optional is tested before its size, since the predicate also runs while there is no
    // value.
    settleUntil([&] { return listed(all()) && listed(all())->size() == 1; });
    EXPECT_EQ(listed(all())->front().onHand, 10);
    EXPECT_EQ(listed(all())->front().arrivalInvoiceId, QStringLiteral("i1"));
    // A key with another search is another provider of the family, so it needs its own keep().
    // Amox does not match Zinc, hence an empty list.
    const ReturnableBatchesKey zinc{false, QStringLiteral("Zinc")};
    keep(returnableBatchesProvider(zinc));
    settleUntil([&] { return listed(returnableBatchesProvider(zinc)).has_value(); });
    EXPECT_EQ(listed(returnableBatchesProvider(zinc)), QList<ReturnableBatch>{});

    // Released with its last listener, the next listening reads the stock again.
    for (const auto& [moved, left] : {std::pair{-4, 6}, std::pair{-6, 0}}) {
        // On hand goes 10 - 4 = 6, then 6 - 6 = 0. The movement ids become m6 and m0, clear of the
        // seeded m1.
        sql({movement("m" + std::to_string(left), moved, "purchase_return_out")});
        // The listeners go and the events are drained before listening again; with the old
        // listener still held, the list read earlier would be kept.
        m_keep.clear();
        drainEvents();
        keep(all());
        // With nothing left the batch drops out of the list altogether instead of staying with an
        // on hand of 0.
        settleUntil([&] { return listed(all()) && listed(all())->size() == (left > 0 ? 1 : 0); });
        if (left > 0) {
            EXPECT_EQ(listed(all())->front().onHand, left);
        }
    }
}

// Here keep() is called once: the later changes must reach the same listener without a release.
TEST_F(PurchaseReturnProvidersTest, TheReturnsListFollowsPostingsAndVoids) {
    seedArrival();
    at(QStringLiteral("w1"));
    keep(purchaseReturnsProvider);
    settleUntil([&] { return listed(purchaseReturnsProvider).has_value(); });
    EXPECT_EQ(listed(purchaseReturnsProvider), QList<PurchaseReturnDoc>{});

    // r2 is a day younger than r1 and comes first, so r1 is at the back in the checks that follow.
    sql({returnDoc("r1", "2026-03-02T08:00:00.000Z"), returnDoc("r2", "2026-03-03T08:00:00.000Z")});
    settleUntil([&] {
        return listed(purchaseReturnsProvider) && listed(purchaseReturnsProvider)->size() == 2;
    });
    EXPECT_EQ(listed(purchaseReturnsProvider)->front().docNo, QStringLiteral("PRT-r2"));
    EXPECT_EQ(listed(purchaseReturnsProvider)->front().parentDocNo, QStringLiteral("PUR-1"));

    // A void shows through two rows, the invoice's status and the edit that holds the stamp, so
    // both are written together.
    sql({"UPDATE invoices SET status = 'void' WHERE id = 'r1'",
         insertRow("document_edits", {{"id", "e1"},
                                      {"doc_id", "r1"},
                                      {"field", "void"},
                                      {"old_value", "نشط"},
                                      {"new_value", "ملغى · تالف"},
                                      {"occurred_at", "2026-03-04T08:00:00.000Z"}})});
    settleUntil([&] {
        // The list had two entries before the void as well, so its size alone would end the wait
        // too early; the stamp on the older entry is what is awaited.
        const auto list = listed(purchaseReturnsProvider);
        return list && list->size() == 2 && list->back().voided.has_value();
    });
    // The reason is the part of the logged value after the separator: "ملغى · تالف" gives "تالف".
    EXPECT_EQ(listed(purchaseReturnsProvider)->back().voided->reason, QStringLiteral("تالف"));
    EXPECT_FALSE(listed(purchaseReturnsProvider)->front().voided.has_value());
}

}  // namespace
}  // namespace velora::testing
