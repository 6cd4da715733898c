// Libraries opened on first use: every entry point bound, or an error naming the library and what it
// lacks, with nothing left half-open.
#include "kesto_runtime/shared_library.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace kesto_runtime {
namespace {

// A small library every build machine has and that this test's process does not load by itself.
constexpr const char* zlib = "libz.so.1";

struct ZlibEntryPoints {
    const char* (*version)() = nullptr;
    unsigned long (*adler32)(unsigned long, const unsigned char*, unsigned) = nullptr;
};

bool loaded(const char* library)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

std::expected<ZlibEntryPoints, std::string> bind_zlib(const char* library, const char* second_symbol)
{
    auto opened = SharedLibrary::open(library);
    if (!opened) return std::unexpected(opened.error());
    ZlibEntryPoints entry;
    opened->bind(entry.version, "zlibVersion");
    opened->bind(entry.adler32, second_symbol);
    if (auto bound = opened->finish(); !bound) return std::unexpected(bound.error());
    return entry;
}

TEST(SharedLibrary, AnIncompleteLibraryIsNamedWithWhatItLacksAndClosed)
{
    ASSERT_FALSE(loaded(zlib)) << "the test needs a library its process has not loaded";
    struct Case {
        const char* library;
        const char* second_symbol;
        std::string error;
    };
    const Case cases[] = {
        {"libkesto-absent.so.1", "adler32", "libkesto-absent.so.1 could not be loaded: "},
        {zlib, "kesto_absent_entry", "libz.so.1 lacks kesto_absent_entry"},
    };
    for (const Case& c : cases) {
        auto entry = bind_zlib(c.library, c.second_symbol);
        ASSERT_FALSE(entry) << c.library;
        EXPECT_EQ(entry.error().rfind(c.error, 0), 0u) << entry.error();
        EXPECT_FALSE(loaded(c.library)) << "a refused library stays closed";
    }
}

TEST(SharedLibrary, ACompleteLibraryStaysOpenForItsEntryPoints)
{
    auto entry = bind_zlib(zlib, "adler32");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_TRUE(loaded(zlib));
    EXPECT_EQ(entry->version()[0], '1');
    const unsigned char text[] = "Wikipedia";
    EXPECT_EQ(entry->adler32(1, text, 9), 0x11E60398ul);
}

} // namespace
} // namespace kesto_runtime
