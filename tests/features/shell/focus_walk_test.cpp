// Tab and Shift+Tab through the launcher and the shell's pages on a
// 1366×768 terminal: every stop is a control a person can see, and its focus
// is drawn.

#include "support/focus_walk.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/shell/presentation/pos_home.h"
#include "shell_fixture.h"
#include "support/print_to.h"

namespace velora {
namespace {

using D = Destination;
using testing::owner;

class FocusWalk : public testing::ShellFixture {
protected:
    PosHome* home(int width = 1366, int height = 768) {
        return host(new PosHome(*m_container), width, height);
    }
    void go(D d) {
        m_container->read(activeDestinationProvider).select(d);
        settle();
    }
    void expectEveryStopSeen(const char* where) {
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            const auto stops = testing::walkTabChain(m_window.get(), 120, modifiers);
            EXPECT_GE(stops.size(), 2u) << where;
            EXPECT_EQ(testing::hiddenFocusStops(stops), QString())
                << where << (modifiers ? " backwards" : " forwards");
        }
    }
};

TEST_F(FocusWalk, TheLauncherAndThePagesShowEveryStop) {
    start(owner());
    setGate(testing::postingContext());
    home();
    expectEveryStopSeen("launcher");
    for (const D d : destinations::all()) {
        go(d);
        expectEveryStopSeen(destinations::name(d).toUtf8().constData());
    }
}

}  // namespace
}  // namespace velora
