/*
 * Checks that state holders signal only when their state really differs, and that the container
 * passes such changes on to dependants. A cart holder covers state changes inside one lasting
 * object, while a stock page holder covers the other case, where a watched warehouse changes and
 * the holder itself is replaced. The last test applies the same rule of equal values to the shared
 * account and pharmacy request, without a container.
 */
#include "core/providers/account_pharmacy_request.h"
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/state_holder_provider.h"
#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::Cell;
using testing::CountedCell;
using testing::endTurn;

struct Cart {
    QStringList lines;
    int discountIqd = 0;
    // Compares both the lines and the discount; this equality decides whether a new state counts
    // as a change.
    bool operator==(const Cart&) const = default;
};

// The state is replaced whole by each operation.
class CartHolder : public StateHolder<Cart> {
public:
    // Works on a copy, so the current state stays intact until setState() can compare the two.
    void add(const QString& line) {
        auto next = state();
        next.lines << line;
        setState(std::move(next));
    }
    void discount(int iqd) { setState(Cart{state().lines, iqd}); }
};

const StateHolderProvider<Cell<int>> warehouseProvider{
    "warehouseProvider", [](Ref&) { return std::make_unique<Cell<int>>(1); }};
// A holder for the active warehouse: made anew when the warehouse changes.
const StateHolderProvider<CountedCell> stockPageProvider{
    "stockPageProvider", [](Ref& ref) {
        auto holder = std::make_unique<CountedCell>();
        // Watching the warehouse ties the holder to it: warehouse 1 gives a state of 100, and
        // warehouse 2 gives a new holder with 200.
        holder->set(ref.watch(warehouseProvider).state() * 100);
        return holder;
    }};
const StateHolderProvider<CartHolder> cartProvider{
    "cartProvider", [](Ref&) { return std::make_unique<CartHolder>(); }};
// Narrows the cart to its line count, so a change of discount yields an equal result and goes no
// further.
const Provider<int> cartSizeProvider{
    "cartSizeProvider",
    [](Ref& ref) { return static_cast<int>(ref.watch(cartProvider).state().lines.size()); }};

TEST(StateHolderTest, replacesItsStateWholeAndSignalsOnlyADifferentOne) {
    CartHolder cart;
    QSignalSpy changed(&cart, &StateHolderBase::changed);
    cart.add("Paracetamol 500");
    cart.discount(0);  // equal state
    cart.discount(250);
    // One signal for the added line and one for the discount of 250.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(cart.state(), (Cart{{"Paracetamol 500"}, 250}));
}

TEST(StateHolderTest, watchersOfAHolderFollowItsState) {
    ProviderContainer container;
    QList<int> sizes;
    auto subscription = container.listen(cartSizeProvider, [&](int n) { sizes << n; });
    int heardHolder = 0;
    auto holderSubscription = container.listen(cartProvider, [&](CartHolder&) { ++heardHolder; });
    auto& cart = container.read(cartProvider);
    cart.add("Amoxicillin 250");
    cart.discount(100);  // the size stays: its watchers hear nothing
    cart.add("Vitamin C");
    EXPECT_EQ(sizes, (QList<int>{1, 2}));
    // The holder's own listener hears both added lines and the discount, while the size listener
    // heard only the lines.
    EXPECT_EQ(heardHolder, 3);
    // State changes do not replace the holder, so the reference taken earlier stays valid
    // throughout.
    EXPECT_EQ(&container.read(cartProvider), &cart);
}

TEST(StateHolderTest, aHolderIsMadeAnewWhenWhatItWatchedChanges) {
    ProviderContainer container;
    CountedCell* seen = nullptr;
    auto subscription = container.listen(stockPageProvider, [&](CountedCell& h) { seen = &h; });
    auto* first = &container.read(stockPageProvider);
    EXPECT_EQ(first->state(), 100);

    container.read(warehouseProvider).set(2);
    auto* second = &container.read(stockPageProvider);
    EXPECT_EQ(seen, second);
    EXPECT_EQ(second->state(), 200);
    // Until the turn ends, pointers to the replaced holder such as `first` still point to a live
    // object.
    EXPECT_EQ(CountedCell::alive, 2);  // the old one goes at the end of the turn
    endTurn();
    EXPECT_EQ(CountedCell::alive, 1);
}

TEST(AccountPharmacyRequestTest, notifiesOnlyForADifferentRequest) {
    auto& request = accountPharmacyRequest();
    // Each call returns the same object, so its value carries over between callers. The test ends
    // by clearing it, which restores the empty start expected below.
    EXPECT_EQ(&request, &accountPharmacyRequest());
    EXPECT_FALSE(request.value().has_value());
    QSignalSpy changed(&request, &StateHolderBase::changed);

    const AccountPharmacyRequest elsewhere{"ph-2", "pr-9"};
    request.setValue(elsewhere);
    // A separate object with equal fields, so comparison is by value and no signal follows.
    request.setValue(AccountPharmacyRequest{"ph-2", "pr-9"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(request.value(), elsewhere);
    request.setValue(AccountPharmacyRequest{"ph-2", "pr-10"});
    request.setValue(std::nullopt);
    request.setValue(std::nullopt);
    // Three changes in all: the first request, the one with pr-10, and the first clearing. The
    // second clearing is equal to the state already held.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(elsewhere.toString(), "AccountPharmacyRequest(pharmacyId: ph-2, profileId: pr-9)");
}

}  // namespace
}  // namespace velora
