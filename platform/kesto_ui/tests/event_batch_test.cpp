// A flood of queued input is taken a bounded batch a frame, and a quit behind it is seen at once.
#include "../src/window/event_batch.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

namespace {

using kesto_ui::launch::event_batch_limit;
using kesto_ui::launch::take_event_batch;

SDL_Event wheel(int clicks)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = clicks;
    return e;
}

SDL_Event key(SDL_Keycode sym, Uint16 mod)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event closed()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

class EventBatch : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }

    static void queue(const std::vector<SDL_Event>& events)
    {
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // What the loop's wait does: one event taken, then the rest of its batch.
    static kesto_ui::launch::EventBatch next()
    {
        SDL_Event first;
        EXPECT_EQ(SDL_PollEvent(&first), 1);
        return take_event_batch(first);
    }
};

TEST_F(EventBatch, AQuitBehindAFloodIsSeenAfterOneBoundedBatch)
{
    struct Case {
        const char* name;
        SDL_Event quit;
    };
    for (const Case& c : {Case{"Ctrl+Q", key(SDLK_q, KMOD_LCTRL)}, Case{"window closed", closed()}}) {
        SCOPED_TRACE(c.name);
        std::vector<SDL_Event> flood;
        for (int i = 0; i < 3000; ++i) flood.push_back(i % 3 ? wheel(-1) : key(SDLK_DOWN, KMOD_NONE));
        flood.push_back(c.quit);
        for (int i = 0; i < 100; ++i) flood.push_back(wheel(1));
        queue(flood);

        auto batch = next();
        EXPECT_EQ(batch.events.size(), event_batch_limit);
        EXPECT_TRUE(batch.quit_behind);
        // Taken out of the queue: reached later, it would ask a second time, which quits without saving.
        EXPECT_FALSE(SDL_HasEvent(SDL_QUIT));
        std::vector<SDL_Event> keys(4000);
        int left = SDL_PeepEvents(keys.data(), int(keys.size()), SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        for (int i = 0; i < left; ++i) EXPECT_NE(keys[std::size_t(i)].key.keysym.sym, SDLK_q);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(EventBatch, InputIsTakenInOrderAndWholeABatchAtATime)
{
    // A flood without a quit: every event comes, in order, and no batch is over the limit.
    std::vector<SDL_Event> flood;
    for (int i = 0; i < 1000; ++i) flood.push_back(wheel(i));
    queue(flood);
    std::vector<int> seen;
    while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        auto batch = next();
        EXPECT_LE(batch.events.size(), event_batch_limit);
        EXPECT_FALSE(batch.quit_behind);
        for (const SDL_Event& e : batch.events) seen.push_back(e.wheel.y);
    }
    ASSERT_EQ(seen.size(), flood.size());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], int(i));

    // A quit within the batch stays in its place among the input before and after it, as typed;
    // Ctrl+Shift+Q is no quit.
    queue({key(SDLK_a, KMOD_NONE), key(SDLK_q, KMOD_LCTRL | KMOD_LSHIFT), key(SDLK_q, KMOD_RCTRL), wheel(2)});
    auto batch = next();
    ASSERT_EQ(batch.events.size(), 4u);
    EXPECT_FALSE(batch.quit_behind);
    EXPECT_EQ(batch.events[2].key.keysym.mod, KMOD_RCTRL);
    EXPECT_EQ(batch.events[3].type, SDL_MOUSEWHEEL);
}

} // namespace
