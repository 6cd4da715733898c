/*
 * Checks which types convert to a message, how fields are rendered, and what a capture stores. The
 * capture tests read records instead of stderr, so their results do not depend on the level
 * filter.
 */
#include "kesto_runtime/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

namespace kesto_runtime::log {
namespace {

// Only a literal is a message: outside text cannot become one by accident.
static_assert(std::is_convertible_v<const char (&)[6], Message>);
static_assert(!std::is_convertible_v<std::string, Message>);
static_assert(!std::is_convertible_v<std::string_view, Message>);
// A pointer does not carry its length in its type, which the array constructor needs to deduce N.
static_assert(!std::is_convertible_v<const char*, Message>);

TEST(Log, RendersFieldsAsKeyValue)
{
    EXPECT_EQ(render("loaded", {}), "loaded");
    EXPECT_EQ(render("m", {field("path", "/a/b"), field("count", 3)}), "m path=/a/b count=3");
    EXPECT_EQ(render("m", {field("error", "no such file"), field("empty", "")}), "m error=\"no such file\" empty=\"\"");
    // The quote, backslash and newline come out escaped; the equals sign stays as it is but would
    // force the quotes by itself.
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
    // `field` formats its value on the spot, so the number 1 is stored as text.
    EXPECT_EQ(records[0].fields[0].value, "1");
    EXPECT_TRUE(capture.contains(Level::Warn, "shown"));
    EXPECT_FALSE(capture.contains(Level::Error, "shown"));
}

// Spans nest and leave in reverse; a record carries those open on its own thread only.
TEST(Log, RecordsCarryTheSpansOpenAroundThem)
{
    Capture capture;
    Logger logger("ambro::test");
    {
        Span outer("search", {field("query", "two words")});
        logger.debug("in outer");
        {
            Span inner("attempt");
            logger.warn("in both");
        }
        // Joined at once, so this record is certain to be the third. The new thread starts with an
        // empty span stack of its own, even though "search" is open here.
        std::thread([&] { logger.info("elsewhere"); }).join();
        logger.info("outer again");
    }
    logger.info("outside");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 5u);
    // The value is compared as stored, without quotes; those are added only when a line is
    // rendered.
    const SpanRecord search{"search", {field("query", "two words")}};
    const SpanRecord attempt{"attempt", {}};
    EXPECT_EQ(records[0].spans, std::vector<SpanRecord>{search});
    EXPECT_EQ(records[1].spans, (std::vector<SpanRecord>{search, attempt}));
    EXPECT_TRUE(records[2].spans.empty()) << "another thread's record";
    EXPECT_EQ(records[3].spans, std::vector<SpanRecord>{search});
    EXPECT_TRUE(records[4].spans.empty());
    // Both spans have been popped, so nothing leaks into later records of this thread.
    EXPECT_TRUE(current_spans().empty());
}

} // namespace
} // namespace kesto_runtime::log
