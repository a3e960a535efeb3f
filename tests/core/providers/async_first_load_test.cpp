/*
 * Checks that isFirstLoad holds for a load with nothing to show yet, and not for data, for an
 * error or for a reload that still carries its old value.
 */
#include "core/providers/async_first_load.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velora {
namespace {

TEST(AsyncFirstLoad, OnlyALoadWithoutAValueIsTheFirst) {
    const auto data = AsyncValue<int>::data(3);
    const auto failed =
        AsyncValue<int>::failure(std::make_exception_ptr(std::runtime_error("boom")));
    const struct {
        const char* name;
        AsyncValue<int> value;
        bool first;
    } cases[] = {
        {"loading", AsyncValue<int>::loading(), true},
        {"data", data, false},
        {"reloading_with_the_old_value", AsyncValue<int>::reloading(data), false},
        {"error", failed, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsyncFirstLoad::isFirstLoad(c.value), c.first) << c.name;
}

}  // namespace
}  // namespace velora
