/*
 * Checks which pushes a BackStack keeps, starting from Home: a search replaces the search before
 * it, and a route equal to the current one adds nothing.
 */
#include "app/back_stack.hpp"

#include <gtest/gtest.h>

namespace ambro::app {
namespace {

TEST(BackStack, SearchesReplaceEachOtherAndEqualRoutesDoNotStack)
{
    BackStack stack;
    stack.push(route::Search{"a"});
    stack.push(route::Search{"b"});
    EXPECT_EQ(stack.current(), ViewRoute(route::Search{"b"}));
    ASSERT_EQ(stack.earlier().size(), 1u);
    EXPECT_EQ(stack.earlier().back(), ViewRoute(route::Home{}));
    EXPECT_EQ(stack.pop(), ViewRoute(route::Home{}));
    // The earlier pop came back to Home, the bottom of the stack, which cannot be popped.
    EXPECT_EQ(stack.pop(), std::nullopt);

    BackStack homes;
    homes.push(route::Home{});
    EXPECT_FALSE(homes.can_go_back());
}

} // namespace
} // namespace ambro::app
