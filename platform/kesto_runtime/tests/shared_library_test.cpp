// Libraries opened on first use: every entry point of a table bound to the symbol its list names, or
// an error naming the library and what it lacks, with nothing left half-open.
#include "kesto_runtime/shared_library.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

#include <string>
#include <vector>

// Declared for its type only; no library defines it.
extern "C" int kesto_absent_entry(int);

namespace kesto_runtime {
namespace {

// A small library every build machine has and that this test's process does not load by itself.
constexpr const char* zlib = "libz.so.1";

#define ZLIB_ENTRY_POINTS(X) X(version, zlibVersion) X(adler32, adler32)
struct Zlib {
    KESTO_ENTRY_POINTS(ZLIB_ENTRY_POINTS)
};

#define ZLIB_AND_ABSENT_ENTRY_POINTS(X) X(version, zlibVersion) X(absent, kesto_absent_entry) X(crc32, crc32)
struct ZlibAndAbsent {
    KESTO_ENTRY_POINTS(ZLIB_AND_ABSENT_ENTRY_POINTS)
};

bool loaded(const char* library)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

TEST(SharedLibrary, AnIncompleteLibraryIsNamedWithWhatItLacksAndClosed)
{
    ASSERT_FALSE(loaded(zlib)) << "the test needs a library its process has not loaded";
    auto absent = SharedLibrary::load<Zlib>("libkesto-absent.so.1");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().rfind("libkesto-absent.so.1 could not be loaded: ", 0), 0u) << absent.error();

    auto lacking = SharedLibrary::load<ZlibAndAbsent>(zlib);
    ASSERT_FALSE(lacking);
    EXPECT_EQ(lacking.error(), "libz.so.1 lacks kesto_absent_entry");
    EXPECT_FALSE(loaded(zlib)) << "a refused library stays closed";
}

TEST(SharedLibrary, EverySlotIsBoundToTheSymbolItsListNames)
{
    auto entry = SharedLibrary::load<Zlib>(zlib);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_TRUE(loaded(zlib)) << "a bound library stays open for its entry points";

    void* handle = ::dlopen(zlib, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    std::vector<std::string> visited;
    entry->for_each_entry_point([&](auto& slot, const char* symbol) {
        visited.emplace_back(symbol);
        EXPECT_EQ(reinterpret_cast<void*>(slot), ::dlsym(handle, symbol)) << symbol;
    });
    ::dlclose(handle);
    EXPECT_EQ(visited, (std::vector<std::string>{"zlibVersion", "adler32"}));

    EXPECT_EQ(entry->version()[0], '1');
    const unsigned char text[] = "Wikipedia";
    EXPECT_EQ(entry->adler32(1, text, 9), 0x11E60398ul);
}

} // namespace
} // namespace kesto_runtime
