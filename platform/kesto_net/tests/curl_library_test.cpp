// libcurl is opened on the first client rather than at start: a library that is missing or lacks an
// entry point is refused with its name, never half-bound.
#include "curl_library.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kesto_net::http::detail {
namespace {

TEST(CurlLibrary, OpensEveryEntryPointOrSaysWhatIsWrong)
{
    struct Case {
        const char* library;
        bool opens;
        std::string error_holds;
    };
    const Case cases[] = {
        {"libcurl.so.4", true, ""},
        {"libcurl-absent.so.4", false, "libcurl-absent.so.4 could not be loaded"},
        // A real library without libcurl's functions.
        {"libz.so.1", false, "libz.so.1 lacks curl_global_init, curl_free"},
    };
    for (const Case& c : cases) {
        auto library = load_curl(c.library);
        ASSERT_EQ(library.has_value(), c.opens) << c.library;
        if (c.opens) {
            library->for_each_entry_point([](auto& slot, const char* symbol) { EXPECT_NE(slot, nullptr) << symbol; });
        } else {
            EXPECT_NE(library.error().find(c.error_holds), std::string::npos) << library.error();
        }
    }
}

TEST(CurlLibrary, TheSharedLibraryIsOpenedOnceAndServesEveryCaller)
{
    auto first = open_curl();
    ASSERT_TRUE(first) << first.error();
    auto again = open_curl();
    ASSERT_TRUE(again);
    EXPECT_EQ(*first, *again);
    EXPECT_EQ(&curl(), *first);
    EXPECT_EQ(curl().easy_strerror(CURLE_OK), std::string("No error"));
}

} // namespace
} // namespace kesto_net::http::detail
