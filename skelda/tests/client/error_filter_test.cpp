/*
 * Checks parts of the client that need no server: how errors are classed and printed, how retry
 * waits grow, how search filters are encoded, and which codes and request bodies are produced.
 * Most tests compare tables or exact strings, so they pin down formats that other code and the
 * service depend on. The filter encoding is also checked from outside, by undoing the percent and
 * base64 layers and letting protoc read the bytes.
 */
#include "client/request_building.hpp"
#include "client/skelda_inner.hpp"
#include "skelda/client/locale.hpp"
#include "skelda/client/search_filter.hpp"
#include "skelda/error.hpp"

#include "json/writer.hpp"

#include <base/base64.hpp>
#include <test_support/files.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace skelda {
namespace {

using error::Error;
using error::ExtractionError;

// Builds a status error with an empty message, for tests where only the code matters.
Error status(std::uint16_t code) { return Error{Error::HttpStatus{code, ""}}; }

// The two flags are independent. A 503-like status sets both, a 404 is a status error that is not
// retried, InvalidData is not retried but WrongResult is, and Unavailable is retried only for the
// TryAgain reason. A transport error such as a timeout sets neither flag.
TEST(ClientError, RetryAndReportKinds)
{
    struct Case {
        Error error;
        bool retry;
        bool status_or_data;
    };
    const Case cases[] = {
        {status(403), true, true},
        {status(429), true, true},
        {status(500), true, true},
        {status(599), true, true},
        {status(404), false, true},
        {status(418), false, true},
        {error::extraction(ExtractionError::InvalidData{"x"}), false, true},
        {error::extraction(ExtractionError::WrongResult{"x"}), true, true},
        {error::extraction(ExtractionError::Unavailable{error::UnavailableReason::TryAgain, "x"}), true, false},
        {error::extraction(ExtractionError::Unavailable{error::UnavailableReason::Private, "x"}), false, false},
        {error::extraction(ExtractionError::NotFound{"id", "404"}), false, false},
        {error::extraction(ExtractionError::BadRequest{"x"}), false, false},
        {error::auth(error::AuthFailure::NoLogin{}), false, false},
        {Error{Error::Http{"timeout"}}, false, false},
        {Error{Error::Other{"utc_offset overflow"}}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.should_retry(), c.retry) << c.error.debug();
        EXPECT_EQ(error::is_status_or_data_error(c.error), c.status_or_data) << c.error.debug();
    }
}

// text() gives a readable sentence and debug() a structured form, with field names where a variant
// has several fields. Other tests compare debug() output in full, so a change of format breaks
// them too.
TEST(ClientError, DisplayAndDiagnosticTexts)
{
    EXPECT_EQ(status(503).text(), "http status 503");
    EXPECT_EQ((Error{Error::HttpStatus{429, "slow down"}}).debug(), "HttpStatus(429, \"slow down\")");
    auto missing = error::extraction(ExtractionError::NotFound{"abc", "404"});
    EXPECT_EQ(missing.text(), "extraction error: content `abc` was not found (404)");
    EXPECT_EQ(missing.debug(), "Extraction(NotFound { id: \"abc\", msg: \"404\" })");
    EXPECT_EQ(error::auth(error::AuthFailure::Refresh{"invalid_grant: "}).debug(),
              "Auth(Refresh(\"invalid_grant: \"))");
}

// The wait is 1000 times 3 to the power n, capped at 60000. For n = 3 that is 27000; n = 4 would
// be 81000 and is cut to 60000. The row for 200 is there because the power no longer fits an
// integer, and the result must stay at the cap instead of wrapping round.
TEST(RetryDelay, GrowsThreefoldUpToAMinute)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1000},  {1, 3000},  {2, 9000},
                                                             {3, 27000}, {4, 60000}, {200, 60000}};
    for (auto [n, delay] : cases) EXPECT_EQ(detail::retry_delay(n, 1000, 60000, 3), delay) << n;
}

TEST(SearchFilter, PopularFeedAndEmptyFilter)
{
    SearchFilter popular;
    popular.sort = SearchSort::Views;
    popular.date = SearchDate::Week;
    popular.item_type = SearchItemType::Video;
    // The padding sign of the base64 text appears as %3D, so the value can go into a URL as it
    // stands.
    EXPECT_EQ(popular.encode(), "CAMSBAgDEAE%3D");
    EXPECT_EQ(SearchFilter{}.encode(), "");
    EXPECT_EQ(popular.debug(), "SearchFilter { sort: Some(Views), features: {}, date: Some(Week), item_type: "
                               "Some(Video), length: None, verbatim: false }");
}

// Turns a percent sign and two hex digits into one byte, so "%3D" becomes "=". A percent sign with
// fewer than two characters behind it is copied as it is. std::stoi throws if it finds no hex
// digit to read.
std::string percent_decode(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The service reads the params as a protobuf message: protoc must read back every field.
TEST(SearchFilter, EncodesTheServiceProtobufMessage)
{
    // A machine without protoc skips the test, but in CI it fails, so the check cannot drop out
    // there unnoticed. Both macros return from the test.
    if (std::system("protoc --version > /dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "protoc (protobuf-compiler) is missing";
        GTEST_SKIP() << "protoc is missing";
    }
    // Sets every part of the filter that the expected message below shows: the sort in field 1,
    // then date, type, length and one flag for each of the three features in message 2, and
    // verbatim in message 8.
    SearchFilter filter;
    filter.sort = SearchSort::Date;
    filter.date = SearchDate::Year;
    filter.item_type = SearchItemType::Playlist;
    filter.length = SearchLength::Medium;
    filter.features = {SearchFeature::IsVr180, SearchFeature::IsHd, SearchFeature::Is4k};
    filter.verbatim = true;
    auto params = filter.encode();
    // These three characters have their own meaning in a URL and may appear only in escaped form.
    EXPECT_EQ(params.find_first_of("+/="), std::string::npos) << params;

    // The percent layer has to come off first, because an escape such as %3D is not valid base64.
    auto bytes = base::base64::decode(percent_decode(params));
    ASSERT_TRUE(bytes) << bytes.error();
    test_support::TempDir dir;
    test_support::write_file(dir / "params.bin", base::as_text(*bytes));
    auto command = "protoc --decode_raw < " + (dir / "params.bin").string() + " > " + (dir / "decoded.txt").string();
    // With --decode_raw, protoc needs no schema and prints bare field numbers and values. It exits
    // with an error if the bytes are not a well-formed message.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test_support::read_file(dir / "decoded.txt"), "1: 2\n"
                                                            "2 {\n"
                                                            "  1: 5\n"
                                                            "  2: 3\n"
                                                            "  3: 3\n"
                                                            "  4: 1\n"
                                                            "  14: 1\n"
                                                            "  26: 1\n"
                                                            "}\n"
                                                            "8 {\n"
                                                            "  1: 1\n"
                                                            "}\n");
}

// The enum values are positions in a code table. Positions spread over the table are checked,
// because an entry added or removed further up would shift the codes behind it.
TEST(LocaleCodes, FixedPositions)
{
    EXPECT_EQ(language_code(InterfaceLanguage{14}), "en");
    EXPECT_EQ(language_code(InterfaceLanguage{36}), "iw");
    EXPECT_EQ(language_code(InterfaceLanguage{68}), "sr-Latn");
    EXPECT_EQ(language_code(InterfaceLanguage{82}), "zu");
    EXPECT_EQ(country_code(ContentCountry{102}), "US");
    EXPECT_EQ(country_code(ContentCountry{109}), "ZZ");
}

TEST(RequestBodies, MemberOrderAndChannelTabTexts)
{
    client::InnertubeContext context;
    context.client.client_name = "WEB";
    // Joins the member names in stored order, so one string comparison covers both the set of keys
    // and their sequence. std::get throws if the body is not an object.
    auto keys = [](const json::Tree& tree) {
        std::string out;
        for (const auto& member : std::get<json::Tree::Object>(tree.value)) out += member.key + ",";
        return out;
    };
    // Without a query the key is left out altogether, not written as null.
    EXPECT_EQ(keys(client::channel_browse_request_body(context, "UC1", client::ChannelTab::Videos, std::nullopt)),
              "context,browseId,params,");
    EXPECT_EQ(keys(client::channel_browse_request_body(context, "UC1", client::ChannelTab::Search, "q")),
              "context,browseId,params,query,");
    EXPECT_EQ(keys(client::video_request_body(context, "v")), "context,video_id,content_check_ok,racy_check_ok,");
    EXPECT_EQ(keys(client::search_request_body(context, "q", "p")), "context,query,params,");
    // The tab parameters are stored already percent-encoded, so they must not be escaped a second
    // time.
    EXPECT_EQ(client::channel_tab_params(client::ChannelTab::Streams), "EgdzdHJlYW1z8gYECgJ6AA%3D%3D");
    EXPECT_EQ(client::channel_tab_params(client::ChannelTab::Playlists), "EglwbGF5bGlzdHMgAQ%3D%3D");
}

} // namespace
} // namespace skelda
