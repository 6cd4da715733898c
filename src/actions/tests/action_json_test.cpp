/*
 * Pins the JSON form of actions, operations and routes from both sides. Sample lists with one
 * value per variant alternative go through encoding and decoding, and golden strings then fix the
 * exact output, which a round trip alone would not notice changing. Further tables list the looser
 * input forms that decode, the shapes that are refused, and the exact error texts with their line
 * and column. The last test covers the choice of decoder by contract name.
 */
#include "actions/action_json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ambro {
namespace {

// 18446744073709551615 has more digits than a double can hold exactly, so it exposes any number
// handling that passes through floating point.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// One value per alternative, in the order of the variant, which the round trip test checks by
// index. The strings carry what an encoder must escape or preserve: a quote and a backslash, a
// line break, a control byte, two-byte letters and a character beyond the 16-bit range.
std::vector<AmbroAction> every_action()
{
    return {
        action::LikeVideo{"v1"},
        action::SetVideoLiked{"v1", true},
        action::AddToQueue{"v\"2\\"},
        action::SetQueueMembership{"v2", false},
        action::SetHistoryEntry{"owner", "v3", u64_max, true, "owner:watch:v3:1"},
        action::ClearHistory{"owner", 0, "clear-1"},
        action::ToggleSubscription{"UCabc"},
        action::SetSubscription{"https://youtube.com/@x", true},
        action::SetSetting{SettingFlag::DeArrowThumbnails, false},
        action::CyclePreferredQuality{},
        action::SetPreferredQuality{"720p"},
        action::SetSponsorCategory{SponsorCategory::MusicOfftopic, SponsorMode::Disabled},
        action::LikeComment{"v4", 3, ""},
        action::SetCommentLiked{"c1", true},
        action::ReplyToComment{"v5", 7, "c2", "Grüße\n\U0001F600 \x01"},
        action::SetCommentReply{"c3", "reply-00ff", "", false},
    };
}

// Follows the order of `AmbroOperation` in the same way; a new alternative needs its sample at the
// matching place. The invite is itself JSON text, so its quotes have to be escaped inside the
// outer string.
std::vector<AmbroOperation> every_operation()
{
    return {
        operation::TogglePlayback{},
        operation::ToggleSidebar{},
        operation::Share{"v1"},
        operation::Navigate{route::Watch{"v1"}},
        operation::OpenVideo{"v1"},
        operation::OpenChannel{"c1"},
        operation::OpenPlaylist{"p1"},
        operation::Download{"v1"},
        operation::PairDevice{"{\"invite\":1}"},
        operation::SyncDevices{},
        operation::ApproveDevice{"peer"},
        operation::RevokeDevice{"peer"},
        operation::RecordHistory{"v1"},
        operation::RemoveHistory{"v1"},
        operation::ClearHistory{},
    };
}

TEST(ActionJsonTest, EveryVariantRoundTrips)
{
    auto actions = every_action();
    // Equal sizes here and equal indexes below together prove that each alternative occurs exactly
    // once.
    ASSERT_EQ(actions.size(), std::variant_size_v<AmbroAction>);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        ASSERT_EQ(actions[i].index(), i);
        std::string text = to_json(actions[i]);
        // A failed decode compares unequal to the action, so no separate check for success is
        // needed.
        EXPECT_EQ(action_from_json(text), actions[i]) << text;
    }
    auto operations = every_operation();
    ASSERT_EQ(operations.size(), std::variant_size_v<AmbroOperation>);
    for (std::size_t i = 0; i < operations.size(); ++i) {
        ASSERT_EQ(operations[i].index(), i);
        std::string text = to_json(operations[i]);
        EXPECT_EQ(operation_from_json(text), operations[i]) << text;
    }
    for (std::size_t kind = 0; kind < std::variant_size_v<ViewRoute>; ++kind) {
        // A new route needs an entry here, since `routes[kind]` is read without a bounds check.
        static const std::vector<ViewRoute> routes = {
            route::Home{},       route::Trending{},    route::Subscriptions{}, route::Queue{},   route::Watch{"w"},
            route::Channel{"c"}, route::Playlist{"p"}, route::Search{"s q"},   route::History{}, route::Settings{},
        };
        AmbroOperation navigate = operation::Navigate{routes[kind]};
        EXPECT_EQ(operation_from_json(to_json(navigate)), navigate) << to_json(navigate);
    }
}

// Stored or exchanged text depends on these exact bytes: keys in a fixed order, no white space,
// enums by name, and an alternative without fields as a bare string. A route with text nests as an
// object, as in {"Search":"abc"}, while one without stays "Queue".
TEST(ActionJsonTest, GoldenEncodings)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {to_json(AmbroAction{action::SetVideoLiked{"abc", true}}),
         R"({"SetVideoLiked":{"video_id":"abc","liked":true}})"},
        {to_json(AmbroAction{action::CyclePreferredQuality{}}), R"("CyclePreferredQuality")"},
        {to_json(AmbroAction{action::SetSponsorCategory{SponsorCategory::MusicOfftopic, SponsorMode::Show}}),
         R"({"SetSponsorCategory":{"category":"MusicOfftopic","mode":"Show"}})"},
        {to_json(AmbroAction{action::SetHistoryEntry{"o", "v", 18446744073709551615u, false, "m"}}),
         R"({"SetHistoryEntry":{"owner_id":"o","video_id":"v","watched_at_ms":18446744073709551615,"present":false,"mutation_id":"m"}})"},
        {to_json(AmbroAction{action::ReplyToComment{"v", 2, "", "say \"hi\"\n"}}),
         R"({"ReplyToComment":{"video_id":"v","index":2,"comment_id":"","text":"say \"hi\"\n"}})"},
        {to_json(AmbroOperation{operation::TogglePlayback{}}), R"("TogglePlayback")"},
        {to_json(AmbroOperation{operation::Navigate{route::Queue{}}}), R"({"Navigate":{"route":"Queue"}})"},
        {to_json(AmbroOperation{operation::Navigate{route::Search{"abc"}}}),
         R"({"Navigate":{"route":{"Search":"abc"}}})"},
        {to_json(ViewRoute{route::Home{}}), R"("Home")"},
        {to_json(SponsorCategory::SelfPromo), R"("SelfPromo")"},
        {to_json(SponsorMode::Skip), R"("Skip")"},
        {to_json(SettingFlag::ReturnDislike), R"("ReturnDislike")"},
    };
    for (const auto& [encoded, expected] : cases) EXPECT_EQ(encoded, expected);
}

TEST(ActionJsonTest, AcceptedForms)
{
    struct Case {
        std::string text;
        AmbroAction expected;
    };
    const std::vector<Case> cases = {
        {R"({"CyclePreferredQuality":null})", action::CyclePreferredQuality{}},
        {R"(  "CyclePreferredQuality"  )", action::CyclePreferredQuality{}},
        {R"({"SetVideoLiked":["abc",true]})", action::SetVideoLiked{"abc", true}},
        {R"({"SetVideoLiked":{"liked":true,"video_id":"abc"}})", action::SetVideoLiked{"abc", true}},
        {R"({"AddToQueue":{"video_id":"abc","extra":5}})", action::AddToQueue{"abc"}},
        {R"({"SetSetting":{"setting":{"ShowComments":null},"enabled":false}})",
         action::SetSetting{SettingFlag::ShowComments, false}},
        {R"({"LikeComment":{"video_id":"v","index":18446744073709551615,"comment_id":"\u00e9\ud83d\ude00"}})",
         action::LikeComment{"v", u64_max, "é\U0001F600"}},
    };
    for (const Case& c : cases) EXPECT_EQ(action_from_json(c.text), c.expected) << c.text;
}

// Columns count from 1 and point at the character where the problem became certain. In
// {"SetVideoLiked":["abc"]} the array opens at column 18, "abc" fills 19 to 23, and the closing
// bracket at 24 shows that the second element is absent. A missing field is likewise reported at
// the closing brace, a duplicate or unknown name at its closing quote.
TEST(ActionJsonTest, ErrorTextsAndPositions)
{
    // The lists follow the declared order and are part of the message, so adding or renaming a
    // variant changes these strings too.
    const std::string route_names =
        "`Home`, `Trending`, `Subscriptions`, `Queue`, `Watch`, `Channel`, `Playlist`, `Search`, `History`, `Settings`";
    const std::string flag_names = "`SponsorBlock`, `DeArrow`, `DeArrowTitles`, `DeArrowThumbnails`, `ReturnDislike`, "
                                   "`Autoplay`, `ShowComments`";
    const std::string action_names =
        "`LikeVideo`, `SetVideoLiked`, `AddToQueue`, `SetQueueMembership`, `SetHistoryEntry`, `ClearHistory`, "
        "`ToggleSubscription`, `SetSubscription`, `SetSetting`, `CyclePreferredQuality`, `SetPreferredQuality`, "
        "`SetSponsorCategory`, `LikeComment`, `SetCommentLiked`, `ReplyToComment`, `SetCommentReply`";
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> action_cases = {
        {R"({"SetVideoLiked":["abc"]})",
         "invalid length 1, expected struct variant AmbroAction::SetVideoLiked with 2 elements at line 1 column 24"},
        {R"({"ReplyToComment":["v",1]})",
         "invalid length 2, expected struct variant AmbroAction::ReplyToComment with 4 elements at line 1 column 25"},
        {R"({"LikeVideo":[]})",
         "invalid length 0, expected struct variant AmbroAction::LikeVideo with 1 element at line 1 column 15"},
        {R"({"SetVideoLiked":{"video_id":"abc"}})", "missing field `liked` at line 1 column 35"},
        {"{\n  \"SetVideoLiked\": {\n    \"video_id\": \"abc\"\n  }\n}", "missing field `liked` at line 4 column 3"},
        {R"({"SetVideoLiked":{"video_id":"a","video_id":"b","liked":true}})",
         "duplicate field `video_id` at line 1 column 43"},
        {R"({"SetSetting":{"setting":"sponsorblock","enabled":true}})",
         "unknown variant `sponsorblock`, expected one of " + flag_names + " at line 1 column 39"},
        {R"({"Bogus":{}})", "unknown variant `Bogus`, expected one of " + action_names + " at line 1 column 8"},
        {R"("Bogus")", "unknown variant `Bogus`, expected one of " + action_names + " at line 1 column 7"},
    };
    // Comparing with `std::unexpected` fails both when the decode succeeds and when the text
    // differs.
    for (const Case& c : action_cases) EXPECT_EQ(action_from_json(c.text), std::unexpected(c.error)) << c.text;

    EXPECT_EQ(operation_from_json(R"({"Navigate":{"route":"Downloads"}})"),
              std::unexpected("unknown variant `Downloads`, expected one of " + route_names + " at line 1 column 32"));
    EXPECT_EQ(
        operation_from_json(R"({"Share":[]})"),
        std::unexpected(std::string(
            "invalid length 0, expected struct variant AmbroOperation::Share with 1 element at line 1 column 11")));
}

// Here only the refusal and the presence of a position matter, not the wording. The two index
// cases lie just outside the unsigned 64-bit range: -1 below it and 18446744073709551616, one more
// than the largest value, above it. An empty object is refused for a variant without fields,
// although null is accepted.
TEST(ActionJsonTest, RefusedShapesAreErrors)
{
    const std::vector<std::string> bad_actions = {
        R"("SetVideoLiked")", // a variant with fields needs its fields
        R"({"SetVideoLiked":{"video_id":5,"liked":true}})",
        R"({"LikeComment":{"video_id":"v","index":-1,"comment_id":""}})",
        R"({"LikeComment":{"video_id":"v","index":18446744073709551616,"comment_id":""}})",
        R"({"CyclePreferredQuality":{}})",
        R"("CyclePreferredQuality" x)",
        R"({"AddToQueue":{"video_id":"a"},"LikeVideo":{"video_id":"b"}})",
        R"([])",
        "",
    };
    for (const std::string& text : bad_actions) {
        auto result = action_from_json(text);
        EXPECT_FALSE(result.has_value()) << text;
        // `error()` may be read only when there is no value, and `EXPECT_FALSE` does not stop the
        // loop.
        if (!result) {
            EXPECT_NE(result.error().find(" at line "), std::string::npos) << result.error();
        }
    }
    EXPECT_FALSE(operation_from_json(R"({"Navigate":{"route":"Watch"}})").has_value())
        << "a route with text needs the object form";
}

// The result has two layers: the outer one is empty when the contract is not this decoder's, and
// the inner one holds the operation or its error. The name must match exactly, so a trailing space
// is enough to be turned away.
TEST(ActionJsonTest, DecodeOperationOnlyForItsContract)
{
    const std::string share = R"({"Share":{"video_id":"v"}})";
    EXPECT_FALSE(decode_operation("ambro.action", share).has_value());
    EXPECT_FALSE(decode_operation("ambro.operation ", share).has_value());
    auto decoded = decode_operation("ambro.operation", share);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, AmbroOperation{operation::Share{"v"}});
    auto failed = decode_operation("ambro.operation", R"({"Share":[]})");
    // Right contract but bad payload: the outer layer is filled and the failure sits inside.
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->has_value());
}

} // namespace
} // namespace ambro
