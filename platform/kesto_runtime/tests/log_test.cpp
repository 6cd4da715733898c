#include "kesto_runtime/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace kesto_runtime::log {
namespace {

// Only a literal is a message: outside text cannot become one by accident.
static_assert(std::is_convertible_v<const char (&)[6], Message>);
static_assert(!std::is_convertible_v<std::string, Message>);
static_assert(!std::is_convertible_v<std::string_view, Message>);
static_assert(!std::is_convertible_v<const char*, Message>);

TEST(Log, RendersFieldsAsKeyValue)
{
    EXPECT_EQ(render("loaded", {}), "loaded");
    EXPECT_EQ(render("m", {field("path", "/a/b"), field("count", 3)}), "m path=/a/b count=3");
    EXPECT_EQ(render("m", {field("error", "no such file"), field("empty", "")}),
              "m error=\"no such file\" empty=\"\"");
    EXPECT_EQ(render("m", {field("v", "a\"b\\c\nd=e")}), "m v=\"a\\\"b\\\\c\\nd=e\"");
}

TEST(Log, CaptureSeesRecordsOfEveryLevel)
{
    Capture capture;
    Logger logger("ambro::test");
    logger.debug("hidden by default", {field("k", 1)});
    logger.warn("shown");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].target, "ambro::test");
    EXPECT_EQ(records[0].fields[0].value, "1");
    EXPECT_TRUE(capture.contains(Level::Warn, "shown"));
    EXPECT_FALSE(capture.contains(Level::Error, "shown"));
}

} // namespace
} // namespace kesto_runtime::log
