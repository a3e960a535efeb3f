// The person block's shift switch: with a shift open for posting it asks
// whether to end the shift first; without one it locks at once; a question
// closed without an answer locks nothing.

#include "features/shell/application/shift_switch.h"
#include "core/session/app_session_providers.h"
#include "core/utils/async.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/resolve_open_bills.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "shell_fixture.h"
#include "support/print_to.h"

namespace velora {
namespace {

using testing::owner;

class ShiftSwitchTest : public testing::ShellFixture {
protected:
    bool unlocked() { return m_container->read(sessionUnlockedProvider).isUnlocked(); }
    void ask() {
        m_container->read(sessionUnlockedProvider).unlock();
        runUnawaited(askShiftSwitch(m_window.get(), m_container.get(), QStringLiteral("سارة"),
                                    roleLabelOf(QStringLiteral("owner"))));
        settle();
    }
    PosModal* question() { return find<PosModal>(QStringLiteral("shiftSwitchModal")); }
};

TEST_F(ShiftSwitchTest, ItAsksOnlyWithAShiftOpenForPostingAndLocksOnlyWhenAnswered) {
    start(owner());
    window(1366, 768);

    // Nothing open for posting: locked at once, no question.
    setGate(PostingGate{});
    ask();
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(unlocked());

    setGate(testing::postingContext());
    settle();
    ask();
    ASSERT_NE(question(), nullptr);
    EXPECT_TRUE(unlocked());
    testing::saveScreen(m_window.get(), QStringLiteral("shell"),
                        QStringLiteral("shift-switch-question.png"));
    // "لا، قفل فقط" locks and keeps the shift.
    find<PosModalButton>(QStringLiteral("shiftSwitchLock"))->activate();
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(unlocked());

    // Escape closes the question: nothing is locked.
    ask();
    ASSERT_NE(question(), nullptr);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                    Qt::Key_Escape);
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(unlocked());

    // "نعم، إنهاء الجلسة" opens the hand-over; closing it unfinished locks nothing.
    ask();
    find<PosModalButton>(QStringLiteral("shiftSwitchHandOver"))->activate();
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(m_window->findChildren<PosModal*>().isEmpty()) << "the hand-over dialog";
    EXPECT_TRUE(unlocked());
}

// Bill 1 parked with lines, bill 2 empty and active: handing the shift over
// asks about bill 1 before the close-shift dialog, as the end of shift does.
TEST_F(ShiftSwitchTest, AHandOverAsksAboutEveryOpenBillFirst) {
    setOpenBillsResolver([](QWidget* context, ProviderContainer& c) -> QCoro::Task<bool> {
        return resolveOpenBills(context, c);
    });
    start(owner());
    window(1366, 768);
    setGate(testing::postingContext());
    settle();
    CartLine line;
    line.productId = "p1";
    line.productName = QStringLiteral("بنادول");
    line.unitPriceIqd = 1500;
    line.qty = 2;
    m_container->read(cartProvider).add(line);
    m_container->read(billsProvider).openNew();
    settle();

    ask();
    find<PosModalButton>(QStringLiteral("shiftSwitchHandOver"))->activate();
    settle();
    EXPECT_NE(find<PosModal>(QStringLiteral("openBillsDialog")), nullptr) << "asked about bill 1";
    EXPECT_EQ(find<PosModal>(QStringLiteral("closeShiftForm")), nullptr);
    find<PosModalButton>(QStringLiteral("openBillsDiscard"))->activate();
    settle();
    EXPECT_EQ(find<PosModal>(QStringLiteral("openBillsDialog")), nullptr);
    EXPECT_FALSE(m_window->findChildren<PosModal*>().isEmpty()) << "then the hand-over dialog";
    EXPECT_TRUE(unlocked()) << "nothing locks before the shift is closed";
    setOpenBillsResolver({});
}

}  // namespace
}  // namespace velora
