/*
 * Checks the cut by itself, then both names as a started thread sees them.
 */
#include "kesto_runtime/thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

namespace kesto_runtime {
namespace {

TEST(Thread, OsNameIsCutToFifteenBytesOnACharacterBoundary)
{
    EXPECT_EQ(os_thread_name("ambro-fetch"), "ambro-fetch");
    EXPECT_EQ(os_thread_name("ambro-grayjay-sync"), "ambro-grayjay-s");
    // These are 16 bytes, and a cut at 15 would split the last character, so both of its bytes go.
    EXPECT_EQ(os_thread_name("abcdefghijklmn\xC3\xA9"), "abcdefghijklmn");
}

TEST(Thread, SpawnedThreadCarriesBothNames)
{
    std::string logical;
    // Room for 15 bytes and the terminator, the least `pthread_getname_np` accepts on Linux.
    char os_name[16] = {};
    auto thread = spawn_named("ambro-grayjay-sync", [&] {
        logical = current_thread_name();
        pthread_getname_np(pthread_self(), os_name, sizeof os_name);
    });
    thread.join();
    EXPECT_EQ(logical, "ambro-grayjay-sync");
    EXPECT_STREQ(os_name, "ambro-grayjay-s");
}

} // namespace
} // namespace kesto_runtime
