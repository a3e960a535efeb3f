#include "app/root/window_placement.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

struct PlacementCase {
    const char* name;
    QRect available;
    WindowPlacement expected;
};

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// The window opens maximised on every screen: the 1366 x 768 of a terminal
// (its free area, less a 40 px task bar, cannot hold the 800 px high window)
// as much as a screen larger than the window is meant for, where a window
// of that size would leave most of the screen unused. What it comes back to
// when it is restored is that size, centred in the free area (also when the
// area does not start at the origin), or the free area where it does not fit.
TEST_P(WindowPlacementTest, OpensMaximisedAndRestoresInsideTheFreeArea) {
    const PlacementCase& c = GetParam();
    const WindowPlacement placed = mainWindowPlacement(c.available);
    EXPECT_EQ(placed.maximised, c.expected.maximised) << c.name;
    EXPECT_EQ(placed.geometry, c.expected.geometry) << c.name;
    EXPECT_TRUE(c.available.contains(placed.geometry)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlacementTest,
    ::testing::Values(
        PlacementCase{"terminal_1366x768", QRect(0, 0, 1366, 728), {QRect(0, 0, 1366, 728), true}},
        PlacementCase{"exactly_1280x800", QRect(0, 0, 1280, 800), {QRect(0, 0, 1280, 800), true}},
        PlacementCase{"laptop_1440x900", QRect(0, 0, 1440, 860), {QRect(80, 30, 1280, 800), true}},
        PlacementCase{"second_screen_1920x1080",
                      QRect(1920, 0, 1920, 1040),
                      {QRect(2240, 120, 1280, 800), true}},
        PlacementCase{
            "task_bar_at_the_top", QRect(0, 48, 1920, 1032), {QRect(320, 164, 1280, 800), true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velora
