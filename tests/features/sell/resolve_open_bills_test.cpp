// The open-bills question as the person meets it: discarding ends every bill,
// dismissing the dialog goes back to the first pending bill.

#include "features/sell/presentation/resolve_open_bills.h"
#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/sale/sale_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QMainWindow>
#include <QTest>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace velora {
namespace {

// A ground of its own (a container with no store); the dialog comes and goes
// on the next turn of the event loop.
class ResolveOpenBills : public testing::InstantMotionTest {
protected:
    ResolveOpenBills() {
        window.setCentralWidget(new QWidget);
        window.resize(1280, 800);
        window.show();
        testing::drainEvents();
        CartLine line;
        line.productId = "p1";
        line.productName = QStringLiteral("بنادول");
        line.unitPriceIqd = 1500;
        line.qty = 2;
        ids << bills.state().activeId;
        bills.openNew();
        ids << bills.state().activeId;
        cart.add(line);
        bills.openNew();
        ids << bills.state().activeId;
        container.read(activeDestinationProvider).select(Destination::receipts);
    }

    // Starts the question; the answer lands in `answer`.
    void ask() {
        auto asking = [](QWidget* context, ProviderContainer* c,
                         std::optional<bool>* out) -> QCoro::Task<> {
            auto question = resolveOpenBills(context, *c);
            *out = co_await std::move(question);
        }(window.centralWidget(), &container, &answer);
        runUnawaited(std::move(asking));
        testing::settleScreen(&window);
        ASSERT_NE(OverlayHost::find(&window)->top(), nullptr);
    }

    QMainWindow window;
    // No store: the bills stay in memory.
    ProviderContainer container{{parkedBillsRepositoryProvider.overrideWithValue(
        std::shared_ptr<ParkedBillsRepository>())}};
    Cart& cart = container.read(cartProvider);
    Bills& bills = container.read(billsProvider);
    QStringList ids;
    std::optional<bool> answer;
};

TEST_F(ResolveOpenBills, DiscardEndsEveryBill) {
    ask();
    auto* dialog = window.findChild<PosModal*>(QStringLiteral("openBillsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("فاتورة مفتوحة"));
    QTest::mouseClick(window.findChild<PosModalButton*>(QStringLiteral("openBillsDiscard")),
                      Qt::LeftButton);
    velora::testing::waitUntil([this] { return answer.has_value(); }, 3000);
    EXPECT_EQ(answer, std::optional<bool>(true));
    ASSERT_EQ(bills.state().order.size(), 1);
    EXPECT_FALSE(ids.contains(bills.state().activeId));
}

TEST_F(ResolveOpenBills, DismissingGoesBackToTheFirstPendingBill) {
    ask();
    OverlayHost::find(&window)->top()->dismiss();
    velora::testing::waitUntil([this] { return answer.has_value(); }, 3000);
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(bills.state().order, ids);
    EXPECT_EQ(bills.state().activeId, ids[1]);
    EXPECT_EQ(container.read(activeDestinationProvider).state(), Destination::sell);
}

}  // namespace
}  // namespace velora
