// The receipts filters and selection held in the container: each operation
// replaces the state, clear puts everything back, and the selection keeps a
// document until it is cleared.

#include "features/receipts/application/receipt_ledger_filters.h"
#include "core/providers/provider_container.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

VELORA_QT_TEST_APP("test_features_receipts");

namespace velora {
namespace {

TEST(ReceiptLedgerFilters, OperationsReplaceTheStateAndClearResetsIt) {
    ProviderContainer container;
    // Read by reference: the container hands out one held object, so later changes through this
    // name are what other readers see.
    ReceiptLedgerFilters& filters = container.read(receiptLedgerFiltersProvider);
    EXPECT_EQ(filters.state(), ReceiptFilters{});
    filters.setKind(ReceiptKind::returns);
    filters.setMethod(ReceiptMethod::credit);
    filters.setRange(ReceiptRange{"2026-03-01", "2026-03-10"});
    // The setter gives back the state that results, which must still hold the kind, method and
    // range set before it. It is checked before the next setter runs, as the reference may follow
    // the live state.
    const ReceiptFilters& set = filters.setSearch(" inv ");
    EXPECT_EQ(set.kind, ReceiptKind::returns);
    EXPECT_EQ(set.method, ReceiptMethod::credit);
    EXPECT_EQ(set.range, (ReceiptRange{"2026-03-01", "2026-03-10"}));
    EXPECT_EQ(set.search, " inv ") << "kept as typed";
    // A null value lifts one filter and leaves the others, which is why the method is still credit
    // below.
    EXPECT_FALSE(filters.setKind(std::nullopt).kind);
    EXPECT_FALSE(filters.setRange(std::nullopt).range);
    EXPECT_EQ(filters.state().method, ReceiptMethod::credit);
    EXPECT_EQ(filters.clear(), ReceiptFilters{});
    // Comparing addresses shows that clear emptied the same object and that no new one was made.
    EXPECT_EQ(&container.read(receiptLedgerFiltersProvider), &filters) << "held";
}

TEST(SelectedReceipt, HoldsTheSelectedIdUntilCleared) {
    ProviderContainer container;
    SelectedReceipt& selected = container.read(selectedReceiptProvider);
    EXPECT_EQ(selected.state(), std::nullopt);
    selected.select("doc-1");
    // Read from the container again, so the id is seen to be kept there for other readers.
    EXPECT_EQ(container.read(selectedReceiptProvider).state(), QString("doc-1"));
    selected.clear();
    EXPECT_EQ(selected.state(), std::nullopt);
}

}  // namespace
}  // namespace velora
