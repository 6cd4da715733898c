/*
 * Presses result-kind chips on a filter and checks what toggle_result_kind leaves behind. One test
 * compares chosen press sequences with exact outcomes, the other tries every short sequence and
 * checks only the rules that must hold after each press.
 */
#include "library/result_kind_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambro {
namespace {

// The four flags of a filter are given in the order video, playlist, creator, all. The presses are
// applied one after another to a copy of before, and only the final filter is compared.
struct ToggleCase {
    std::string name;
    ResultKindFilter before;
    std::vector<ResultKind> presses;
    ResultKindFilter after;
};

TEST(ResultKindFilterTest, ChipPressesKeepAtLeastOneKindAndAllMeansEveryKind)
{
    const ResultKindFilter all{true, true, true, true};
    const std::vector<ToggleCase> cases{
        {"from all kinds, creator alone", all, {ResultKind::Creators}, {false, false, true, false}},
        {"from all kinds, playlist alone", all, {ResultKind::Playlists}, {false, true, false, false}},
        {"the last kind off returns to all", {true, false, false, false}, {ResultKind::Videos}, all},
        {"three kinds set by hand are not the all mode",
         {true, true, false, false},
         {ResultKind::Creators},
         {true, true, true, false}},
        {"then a press flips one kind only",
         {true, true, true, false},
         {ResultKind::Videos},
         {false, true, true, false}},
        {"switching from creator to video through all",
         all,
         {ResultKind::Creators, ResultKind::Videos, ResultKind::Creators},
         {true, false, false, false}},
    };
    for (const ToggleCase& c : cases) {
        ResultKindFilter filter = c.before;
        // In the last case creators alone comes first, then videos join to give {true, false,
        // true, false}, and the second creators press leaves videos alone.
        for (ResultKind kind : c.presses) toggle_result_kind(filter, kind);
        EXPECT_EQ(filter, c.after) << c.name;
    }
}

TEST(ResultKindFilterTest, EveryReachableFilterKeepsTheInvariant)
{
    // Walk every press sequence of length 5 from the starting filter.
    const std::vector<ResultKind> kinds{ResultKind::Videos, ResultKind::Playlists, ResultKind::Creators};
    std::vector<ResultKindFilter> frontier{ResultKindFilter{}};
    for (int depth = 0; depth < 5; ++depth) {
        std::vector<ResultKindFilter> next;
        for (const ResultKindFilter& filter : frontier) {
            for (ResultKind kind : kinds) {
                // Copied so that the three kinds are each pressed from the same starting filter.
                // Nothing is deduplicated: the frontier grows from 1 to 3, 9, 27, 81 and 243
                // filters, 363 presses in total.
                ResultKindFilter pressed = filter;
                toggle_result_kind(pressed, kind);
                EXPECT_TRUE(pressed.video || pressed.playlist || pressed.creator);
                // Reads as "all implies every kind". The reverse is not required, since three
                // kinds switched on by hand leave all false.
                EXPECT_TRUE(!pressed.all || (pressed.video && pressed.playlist && pressed.creator));
                next.push_back(pressed);
            }
        }
        frontier = std::move(next);
    }
}

} // namespace
} // namespace ambro
