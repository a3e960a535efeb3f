// A kit put on the bill goes through the cart's own line addition: the same
// product added twice is one line, at the level the cart sells it.

#include "core/providers/provider_container.h"
#include "features/kits/application/kit_notifiers.h"
#include "features/sell/application/cart_providers.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

VELORA_QT_TEST_APP("test_features_kits");

namespace velora {
namespace {

CatalogueItem strips() {  // 3 strips of 10, strip 3,000
    CatalogueItem item;
    item.id = QStringLiteral("a");
    item.name = QStringLiteral("Tablets");
    item.unitsPerPack = 30;
    item.unitsPerStrip = 10;
    item.defaultPriceIqd = 3000;
    item.boxPriceIqd = 8000;
    return item;
}

TEST(KitAddition, TheKitsLinesMergeIntoTheBillAtTheCartsLevel) {
    ProviderContainer container;
    Kit kit;
    kit.id = QStringLiteral("k");
    kit.name = QStringLiteral("طقم البرد");
    kit.lines = {KitLine{QStringLiteral("a"), 2, QStringLiteral("Tablets")}};
    const ResolvedKit resolved = ResolvedKit::resolve(kit, {{QStringLiteral("a"), strips()}});

    auto& last = container.read(lastKitAdditionProvider);
    last.use(resolved);
    last.use(resolved);

    const CartState& cart = container.read(cartProvider).state();
    ASSERT_EQ(cart.lines.size(), 1);
    EXPECT_EQ(cart.lines[0].qty, 4);
    EXPECT_EQ(cart.lines[0].level, PackLevel::strip);
    EXPECT_EQ(cart.lines[0].unitPriceIqd, 3000);
    EXPECT_EQ(cart.subtotalIqd(), 12000);
}

}  // namespace
}  // namespace velora
