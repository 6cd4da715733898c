/*
 * A known code is followed by its phrase; one without a phrase, such as 600, stands alone.
 */
#include "kesto_net/http/status.hpp"

#include <gtest/gtest.h>

namespace kesto_net::http {
namespace {

TEST(HttpStatus, TextIsTheCodeAndItsStandardPhrase)
{
    EXPECT_EQ(status_text(503), "503 Service Unavailable");
    EXPECT_EQ(status_text(429), "429 Too Many Requests");
    EXPECT_EQ(status_text(600), "600");
}

} // namespace
} // namespace kesto_net::http
