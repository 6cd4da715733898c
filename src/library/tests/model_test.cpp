/*
 * Checks the in-memory model: how records merge on upsert, how history and notices are ordered and
 * capped, how searches and related lists fall back, and how subscription entries resolve to
 * channels. Tests start from empty_model, the four-video small_model or the default settings,
 * write fields directly and then call one lookup or mutation at a time. Many steps build on the
 * state left by the step before, so their order within a test matters. Lookups that return video
 * pointers go through ids, which lets one assertion cover both membership and order.
 */
#include "library/model.hpp"
#include "library/subscription_entries.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace ambro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds a record with just the listing fields and leaves sponsor segments, comments, duration and
// artwork at their defaults, which the upsert test uses as an update that knows nothing of them.
// The channel id is copied rather than moved because the name is derived from it: "ch1" gives
// "Name of ch1", a text the search test looks for.
Video video(std::string id, std::string title, std::string channel_id, std::string category)
{
    Video v;
    v.id = std::move(id);
    v.title = std::move(title);
    v.channel_id = channel_id;
    v.channel_name = "Name of " + channel_id;
    v.category = std::move(category);
    return v;
}

Comment comment_by(std::string author)
{
    Comment c;
    c.author = std::move(author);
    return c;
}

// The count is passed apart from the ids because a playlist record can state a size without
// listing its videos.
Playlist playlist(std::string id, std::string title = "", std::vector<std::string> video_ids = {},
                  std::uint64_t count = 0)
{
    Playlist p;
    p.id = std::move(id);
    p.title = std::move(title);
    p.video_ids = std::move(video_ids);
    p.video_count = count;
    return p;
}

Channel channel(std::string id, std::string name, std::string handle)
{
    Channel c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.handle = std::move(handle);
    return c;
}

// Dereferences the pointers at once, so they must be non-null and the model they came from must
// still be alive and unchanged.
std::vector<std::string> ids(const std::vector<const Video*>& videos)
{
    std::vector<std::string> out;
    for (const Video* v : videos) out.push_back(v->id);
    return out;
}

// Four videos over two channels; "b" and "d" share a category.
AmbroModel small_model()
{
    AmbroModel model = empty_model();
    model.fetched.channels = {channel("ch1", "Alpha", "@alpha"), channel("ch2", "Beta", "@beta")};
    model.fetched.videos = {video("a", "Rust in Space", "ch1", "Science"), video("b", "École du son", "ch2", "Music"),
                            video("c", "Plain talk", "ch1", "Talk"), video("d", "Drums", "ch2", "Music")};
    // Puts "music" where the title, channel name and category of "c" do not have it, so a search
    // for that word would return "c" if descriptions were searched too.
    model.fetched.videos[2].description = "music everywhere";
    return model;
}

TEST(ModelTest, EmptyModelAndDefaultSettings)
{
    AmbroModel model = empty_model();
    EXPECT_EQ(model.screen.route, ViewRoute{route::Home{}});
    EXPECT_EQ(model.history.owner, "profile:local");
    EXPECT_EQ(model.fetch_status.status, (ServiceStatus{"sample data", false}));
    EXPECT_EQ(model.screen.result_kinds, (ResultKindFilter{true, true, true, true}));
    EXPECT_EQ(model.library.settings.preferred_quality, "1080p");
    ASSERT_EQ(model.library.settings.sponsor_categories.size(), 8u);
    // at throws on a missing key, so this also proves that the default settings store an entry for
    // the category instead of relying on a fallback.
    EXPECT_EQ(model.library.settings.sponsor_categories.at("filler"), SponsorMode::Disabled);
    EXPECT_EQ(model.library.settings.sponsor_categories.at("music_offtopic"), SponsorMode::Skip);
    for (SettingFlag flag : all_setting_flags) EXPECT_TRUE(flag_value(model.library.settings, flag));
}

// Runs three updates over one video: a full record, a bare one that must not erase what the first
// brought, and a second full one that must replace it. A last call with an unknown id shows that
// new videos go to the end.
TEST(ModelTest, UpsertVideoKeepsWhatTheNewRecordLacks)
{
    AmbroModel model = small_model();
    Video full = video("a", "Old", "ch1", "Science");
    full.sponsor = {Segment{SponsorCategory::Intro, 0, 10, 3}};
    full.comments = {comment_by("x")};
    full.dearrow_title = "Better";
    full.thumbnail_url = "http://img/a.jpg";
    full.duration = 620;
    full.comments_turned_off = "Comments are turned off.";
    model.fetched.upsert_video(full);

    // The bare record has a new title and nothing else to offer, so the title changes while the
    // sponsor segments, comments, artwork, duration and the notice about comments stay as full set
    // them.
    model.fetched.upsert_video(video("a", "New", "ch1", "Science"));
    const Video* stored = model.fetched.video_by_id("a");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->title, "New");
    EXPECT_EQ(stored->sponsor, full.sponsor);
    EXPECT_EQ(stored->comments, full.comments);
    EXPECT_EQ(stored->dearrow_title, full.dearrow_title);
    EXPECT_EQ(stored->thumbnail_url, full.thumbnail_url);
    EXPECT_EQ(stored->duration, 620u) << "a metadata-only update must not wipe a known duration";
    EXPECT_EQ(stored->comments_turned_off, full.comments_turned_off) << "a list record knows nothing of comments";

    Video newer = video("a", "Newer", "ch1", "Science");
    newer.sponsor = {Segment{SponsorCategory::Outro, 5, 6, 1}};
    newer.comments = {comment_by("y")};
    newer.dearrow_title = "Best";
    newer.thumbnail_url = "http://img/b.jpg";
    newer.duration = 30;
    newer.comment_count = 12; // the watch page says comments are open again
    model.fetched.upsert_video(newer);
    // Comparing whole records catches leftovers from the earlier merge. The duration must go from
    // 620 to 30, and the "turned off" text must be gone, since newer leaves that field at its
    // default.
    EXPECT_EQ(*model.fetched.video_by_id("a"), newer);
    EXPECT_EQ(model.fetched.videos.size(), 4u);
    EXPECT_EQ(model.fetched.videos[0].id, "a") << "a replacement keeps its place";

    model.fetched.upsert_video(video("e", "Fresh", "ch1", "Talk"));
    EXPECT_EQ(model.fetched.videos.back().id, "e");
}

TEST(ModelTest, UpsertChannelAndPlaylistKeepKnownArtAndIds)
{
    AmbroModel model = empty_model();
    Channel c = channel("ch1", "Alpha", "@alpha");
    c.avatar_url = "http://a";
    c.banner_url = "http://b";
    model.fetched.upsert_channel(c);
    // Same id, new name and no artwork: the name is replaced and both picture addresses survive,
    // in one record rather than two.
    model.fetched.upsert_channel(channel("ch1", "Alpha 2", "@alpha"));
    EXPECT_EQ(model.fetched.channels.size(), 1u);
    EXPECT_EQ(model.fetched.channels[0].name, "Alpha 2");
    EXPECT_EQ(model.fetched.channels[0].avatar_url, "http://a");
    EXPECT_EQ(model.fetched.channels[0].banner_url, "http://b");

    model.fetched.upsert_playlist(playlist("p", "one", {"a", "b"}, 2));
    // An empty id list counts as unknown, not as an emptied playlist, so "a" and "b" stay while
    // the title and count are taken over. The count may therefore exceed the number of listed ids,
    // here 9 against 2.
    model.fetched.upsert_playlist(playlist("p", "two", {}, 9));
    ASSERT_EQ(model.fetched.playlists.size(), 1u);
    EXPECT_EQ(model.fetched.playlists[0].title, "two");
    EXPECT_THAT(model.fetched.playlists[0].video_ids, ElementsAre("a", "b"));
    EXPECT_EQ(model.fetched.playlists[0].video_count, 9u);
}

TEST(ModelTest, HistoryFromEntriesOrdersByTimeThenId)
{
    AmbroModel model = empty_model();
    // Newest first: "c" at 9 leads and "d" at 1 ends. "a" and "b" tie at 5, and the id breaks the
    // tie, which keeps the order the same from run to run.
    model.history.set_from_entries({{"b", 5}, {"a", 5}, {"c", 9}, {"d", 1}});
    EXPECT_THAT(model.history.video_ids, ElementsAre("c", "a", "b", "d"));

    std::map<std::string, std::uint64_t, std::less<>> many;
    // Times 0 to 59 plus the maximum make 61 entries. The kept ones are "max" and "v59" down to
    // "v11", 1 + 49 = 50, so the oldest are the ones cut.
    for (std::uint64_t i = 0; i < 60; ++i) many.emplace("v" + std::to_string(i), i);
    // The largest unsigned time must sort first; read as a signed number it would become -1 and
    // drop to the end.
    many.emplace("max", std::numeric_limits<std::uint64_t>::max());
    model.history.set_from_entries(many);
    ASSERT_EQ(model.history.video_ids.size(), history_limit);
    EXPECT_EQ(model.history.video_ids.front(), "max");
    EXPECT_EQ(model.history.video_ids.back(), "v11");
}

TEST(ModelTest, NinthNoticeDropsTheOldest)
{
    AmbroModel model = empty_model();
    // Notices are stored newest first, so after nine pushes the list runs from "notice 9" to
    // "notice 2" and the first one has fallen off the back.
    for (int i = 1; i <= 9; ++i) model.screen.push_notice("notice " + std::to_string(i));
    ASSERT_EQ(model.screen.notices.size(), notice_limit);
    EXPECT_EQ(model.screen.notices.front(), "notice 9");
    EXPECT_EQ(model.screen.notices.back(), "notice 2");
}

TEST(ModelTest, LocalSearchMatchesTitleChannelAndCategoryIgnoringCase)
{
    AmbroModel model = small_model();
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    // Query and searched text are both lower-cased, and the query is trimmed first. A query that
    // is empty after trimming matches the whole library, and results keep the stored order.
    const std::vector<Case> cases = {
        {"   ", {"a", "b", "c", "d"}},
        {"", {"a", "b", "c", "d"}},
        {"MUSIC", {"b", "d"}},        // category, not the description of "c"
        {"  rust ", {"a"}},           // title, trimmed
        {"name of ch1", {"a", "c"}},  // channel name
        {"ÉCOLE", {"b"}},             // full Unicode lower-casing
        {"\u3000drums\u00a0", {"d"}}, // Unicode blanks are trimmed
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(model.fetched.local_search_videos(c.query)), c.expected) << c.query;
    }
}

TEST(ModelTest, StoredResultsAreKeyedByTheirQuery)
{
    AmbroModel model = small_model();
    model.fetched.results_query = "q";
    // Ids are resolved when the results are read: "gone" has no record and is skipped, and the
    // rest keep the order of the result list, "d" before "a", not that of the library.
    model.fetched.result_video_ids = {"d", "gone", "a"};
    EXPECT_THAT(ids(model.fetched.search_videos("q")), ElementsAre("d", "a"));
    EXPECT_THAT(ids(model.fetched.search_videos("drums")), ElementsAre("d")) << "another query searches locally";

    model.fetched.result_video_ids = {"gone", "also gone"};
    EXPECT_THAT(ids(model.fetched.search_videos("q")), IsEmpty()) << "unknown ids fall back to the local search";
    // No searched text in the model contains "q", so the empty answer above would look the same
    // without a fallback. The empty query settles it: its one stored id is unknown, and the local
    // search then returns all four videos.
    model.fetched.results_query = "";
    model.fetched.result_video_ids = {"gone"};
    EXPECT_EQ(ids(model.fetched.search_videos("")).size(), 4u);

    model.fetched.playlists = {playlist("p1"), playlist("p2")};
    model.fetched.results_query = "q";
    // "p1" is in the library but not in the results, and "zz" is in the results but not in the
    // library; just "p2" is in both and comes back.
    model.fetched.result_playlist_ids = {"p2", "zz"};
    model.fetched.result_channel_ids = {"ch2"};
    ASSERT_EQ(model.fetched.search_result_playlists("q").size(), 1u);
    EXPECT_EQ(model.fetched.search_result_playlists("q")[0]->id, "p2");
    // Unlike videos, playlists and channels have no local search to fall back on, so a query other
    // than the stored one finds nothing.
    EXPECT_THAT(model.fetched.search_result_playlists("other"), IsEmpty());
    ASSERT_EQ(model.fetched.search_result_channels("q").size(), 1u);
    EXPECT_THAT(model.fetched.search_result_channels("other"), IsEmpty());
}

TEST(ModelTest, RelatedVideosAreTheStoredListThenTheSampleCategory)
{
    AmbroModel model = small_model();
    // Videos of the same category come first, then the others in stored order, and the video
    // itself is left out: "b" is Music, so "d" leads and "a" and "c" follow. An unknown id has no
    // category and nothing to leave out, so it gets the whole library.
    EXPECT_THAT(ids(model.fetched.related_by_category("b")), ElementsAre("d", "a", "c"));
    EXPECT_THAT(ids(model.fetched.related_by_category("a")), ElementsAre("b", "c", "d")) << "no shared category";
    EXPECT_THAT(ids(model.fetched.related_by_category("unknown")), ElementsAre("a", "b", "c", "d"));

    // A stored list is resolved like search results, dropping ids without a record. While
    // relates_by_category is off, a video without a stored list gets nothing instead of a guess by
    // category.
    model.fetched.related["a"] = {"gone", "c"};
    EXPECT_THAT(ids(model.fetched.related_videos("a")), ElementsAre("c"));
    EXPECT_THAT(ids(model.fetched.related_videos("b")), IsEmpty()) << "a live video's related are what its page listed";
    model.fetched.relates_by_category = true;
    EXPECT_THAT(ids(model.fetched.related_videos("b")), ElementsAre("d", "a", "c"));
    // A list whose ids are all unknown counts as no list. With relates_by_category now on, "a"
    // falls back to the category order, and as no other video is Science that is the remaining
    // three as stored.
    model.fetched.related["a"] = {"gone"};
    EXPECT_THAT(ids(model.fetched.related_videos("a")), ElementsAre("b", "c", "d"));
}

TEST(ModelTest, SubscriptionEntriesNameChannelsByIdHandleOrLink)
{
    struct Case {
        std::string entry;
        std::string channel_id;
        bool matches;
    };
    // Entries are compared as whole handles or ids, not as prefixes: "@alphabet" and "@alphab?x"
    // must miss "@alpha", and "ch10" must miss "ch1". Extra slashes after the host, a trailing
    // path and a query are ignored. A bare id matches the same id even without a channel record,
    // but a handle needs a record that carries it.
    const std::vector<Case> cases = {
        {"ch1", "ch1", true},
        {"@alpha", "ch1", true},
        {"https://youtube.com/@alpha", "ch1", true},
        {"https://youtube.com//@alpha", "ch1", true},
        {"https://www.youtube.com/@alpha", "ch1", true},
        {"https://youtube.com/@alphabet", "ch1", false},
        // Handles are one handle in any case, and a link to one may go on past it.
        {"@ALPHA", "ch1", true},
        {"https://youtube.com/@Alpha/", "ch1", true},
        {"https://youtube.com/@alpha?si=share", "ch1", true},
        {"https://youtube.com/@alpha/videos", "ch1", true},
        {"https://youtube.com/@alphab?x", "ch1", false},
        {"@ghost", "ch_unknown", false},
        {"https://youtube.com/@ghost", "ch_unknown", false},
        {"ch_unknown", "ch_unknown", true},
        {"", "ch_blank", false},
        {"https://youtube.com/", "ch_blank", false},
        {"https://youtube.com/channel/ch1", "ch1", true},
        {"https://youtube.com//channel/ch1/videos", "ch1", true},
        {"https://youtube.com/channel/ch_unknown", "ch_unknown", true},
        {"https://youtube.com/channel/ch10", "ch1", false},
        {"https://youtube.com/channel/", "ch_blank", false},
    };
    for (const Case& c : cases) {
        AmbroModel model = small_model();
        // This channel has an empty handle. The entry "" and a link with nothing after the host
        // also yield an empty name, and must not match it just because both sides are empty.
        model.fetched.channels.push_back(channel("ch_blank", "Blank", ""));
        // The entry under test comes second, so the lookup has to go past one that does not match
        // and return the right one, not merely the first.
        model.library.subscriptions = {"other", c.entry};
        auto entry = subscription_entry_for(model.library, model.fetched, c.channel_id);
        EXPECT_EQ(entry.has_value(), c.matches) << c.entry << " / " << c.channel_id;
        if (entry) {
            EXPECT_EQ(*entry, c.entry);
        }
        EXPECT_EQ(is_subscribed(model.library, model.fetched, c.channel_id), c.matches);
    }
}

TEST(ModelTest, SubscriptionEntriesResolveToTheChannelTheyName)
{
    // Resolving is stricter than matching for bare ids: "ch_unknown" gives nothing because no
    // channel has that id. A /channel/ link does name an id, so it resolves without a record, with
    // the query cut off: "UCnotyetknown?feature=share" gives "UCnotyetknown".
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"ch2", "ch2"},
        {"@alpha", "ch1"},
        {"https://youtube.com/@beta", "ch2"},
        {"https://youtube.com///@beta", "ch2"},
        {"https://youtube.com/@Beta/", "ch2"},
        {"@ALPHA", "ch1"},
        {"https://youtube.com/channel/ch1", "ch1"},
        {"https://youtube.com/channel/UCnotyetknown?feature=share", "UCnotyetknown"},
        {"https://youtube.com/channel/", std::nullopt},
        {"https://www.youtube.com/@alpha", "ch1"},
        {"@ghost", std::nullopt},
        {"ch_unknown", std::nullopt},
        {"", std::nullopt},
        {"https://youtube.com/", std::nullopt},
    };
    AmbroModel model = small_model();
    model.fetched.channels.push_back(channel("ch_blank", "Blank", ""));
    for (const auto& [entry, expected] : cases) {
        EXPECT_EQ(subscribed_channel_id(model.library, model.fetched, entry), expected) << entry;
        EXPECT_EQ(SubscriptionIndex(model.library, model.fetched).channel_of(entry), expected) << "index: " << entry;
        // Whatever an entry resolves to, the model counts that channel as subscribed through it.
        if (expected && model.fetched.channel_by_id(*expected)) {
            model.library.subscriptions = {entry};
            EXPECT_EQ(subscription_entry_for(model.library, model.fetched, *expected), entry) << entry;
        }
    }
    // The index asked about every channel at once answers as the model asked one at a time.
    model.library.subscriptions.clear();
    for (const auto& [entry, expected] : cases) model.library.subscriptions.push_back(entry);
    for (const auto& [entry, expected] : cases) {
        // Subscriptions were filled in the order of cases, so the front one is the entry of this
        // round. The list shrinks from 13 entries to none, and in each round one fewer entry can
        // account for a match.
        model.library.subscriptions.erase(model.library.subscriptions.begin());
        // Built after the erase so that it is made from the same list that is_subscribed reads
        // below.
        SubscriptionIndex index(model.library, model.fetched);
        // The ids cover known channels, the one without a handle, one named just by a link, one
        // named just by a bare id, and the empty id. What is checked is that both ways agree, not
        // which answer they give.
        for (std::string id : {"ch1", "ch2", "ch_blank", "UCnotyetknown", "ch_unknown", ""})
            EXPECT_EQ(index.is_subscribed(id), is_subscribed(model.library, model.fetched, id))
                << id << " without " << entry;
    }
}

TEST(ModelTest, ChannelLinksFollowTheConfiguredWebHost)
{
    AmbroModel model = small_model();
    ServiceEndpoints endpoints;
    endpoints.web_host = "video.example";
    // Links are matched against this prefix, so it has to be set before the lookups. With it, a
    // link to video.example names the channel and one to another host does not.
    model.library.channel_link_prefix = canonical_link_prefix(endpoints);
    model.library.subscriptions = {"https://example.com/@alpha"};
    EXPECT_FALSE(is_subscribed(model.library, model.fetched, "ch1"));
    model.library.subscriptions = {"https://video.example/@alpha"};
    EXPECT_EQ(subscription_entry_for(model.library, model.fetched, "ch1"), "https://video.example/@alpha");
}

TEST(ModelTest, TheEntryNamingAChannelIsWhatAnUnsubscribeRemoves)
{
    AmbroModel model = small_model();
    model.library.subscriptions = {"ch2", "https://youtube.com/@alpha"};
    // The lookup returns the entry as it is stored, not the channel id or a tidied link, so a
    // caller can find and erase exactly that text.
    EXPECT_EQ(subscription_entry_for(model.library, model.fetched, "ch1"), "https://youtube.com/@alpha");
    model.library.subscriptions = {"ch2"};
    EXPECT_EQ(subscription_entry_for(model.library, model.fetched, "ch1"), std::nullopt);
    model.library.subscriptions = {"ch2", "ch1"};
    // Videos come in library order whatever the order of the subscriptions: "ch2" is listed first
    // here, yet "a" of "ch1" leads.
    EXPECT_THAT(ids(subscription_videos(model.library, model.fetched)), ElementsAre("a", "b", "c", "d"));
    model.library.subscriptions = {"https://youtube.com/channel/ch1", "ch2"};
    EXPECT_EQ(subscription_entry_for(model.library, model.fetched, "ch1"), "https://youtube.com/channel/ch1")
        << "a channel link is that channel's entry";
    model.library.subscriptions = {"https://youtube.com/channel/ch1"};
    EXPECT_THAT(ids(subscription_videos(model.library, model.fetched)), ElementsAre("a", "c"));
}

TEST(ModelTest, SponsorModeFollowsTheMasterSwitch)
{
    LibrarySettings settings = default_settings();
    EXPECT_EQ(sponsor_mode(settings, SponsorCategory::Sponsor), SponsorMode::Skip);
    EXPECT_EQ(sponsor_mode(settings, SponsorCategory::Filler), SponsorMode::Disabled);
    // Leaves the intro category without a stored mode. The cycling steps further down depend on
    // this too.
    settings.sponsor_categories.erase("intro");
    EXPECT_EQ(sponsor_mode(settings, SponsorCategory::Intro), SponsorMode::Skip) << "a missing key counts as Skip";
    settings.sponsor_categories["outro"] = SponsorMode::Show;
    EXPECT_TRUE(sponsor_category_shown(settings, SponsorCategory::Outro));
    EXPECT_TRUE(sponsor_category_skips(settings, SponsorCategory::Sponsor));

    // The master switch overrides what sponsor_mode reports but leaves the stored modes alone, so
    // turning it back on restores them.
    settings.sponsorblock = false;
    for (SponsorCategory category : all_sponsor_categories) {
        EXPECT_EQ(sponsor_mode(settings, category), SponsorMode::Disabled);
        EXPECT_FALSE(sponsor_category_enabled(settings, category));
    }
    // Cycling still changes what is stored: Skip -> Show -> Disabled -> Skip.
    cycle_sponsor_mode(settings, SponsorCategory::Intro);
    EXPECT_EQ(stored_sponsor_mode(settings, SponsorCategory::Intro), SponsorMode::Show);
    cycle_sponsor_mode(settings, SponsorCategory::Intro);
    EXPECT_EQ(stored_sponsor_mode(settings, SponsorCategory::Intro), SponsorMode::Disabled);
    cycle_sponsor_mode(settings, SponsorCategory::Intro);
    EXPECT_EQ(stored_sponsor_mode(settings, SponsorCategory::Intro), SponsorMode::Skip);
    settings.sponsorblock = true;
    // Filler starts as Disabled, so one step wraps round to Skip, and with the switch on again
    // sponsor_mode shows it.
    cycle_sponsor_mode(settings, SponsorCategory::Filler);
    EXPECT_EQ(sponsor_mode(settings, SponsorCategory::Filler), SponsorMode::Skip);
}

TEST(ModelTest, AvatarsFillOnlyEmptySlots)
{
    AmbroModel model = empty_model();
    model.fetched.channels = {channel("ch1", "Alpha", "@a"), channel("ch2", "  ALPHA ", "@b"),
                              channel("ch3", "Gamma", "@c")};
    model.fetched.channels[2].avatar_url = "http://kept";

    // The result tells whether a slot was filled: an empty address fills none, and neither does a
    // channel that already has a picture.
    EXPECT_FALSE(model.fetched.apply_channel_avatar("ch1", "Alpha", ""));
    // Without an id the name alone decides, and it fills both channels called "alpha" after
    // trimming and lower-casing.
    EXPECT_TRUE(model.fetched.apply_channel_avatar("", "alpha", "http://new"));
    EXPECT_EQ(model.fetched.channels[0].avatar_url, "http://new");
    EXPECT_EQ(model.fetched.channels[1].avatar_url, "http://new") << "names match trimmed and lower-cased";
    EXPECT_FALSE(model.fetched.apply_channel_avatar("ch3", "Gamma", "http://other"));
    EXPECT_EQ(model.fetched.channels[2].avatar_url, "http://kept");

    model.fetched.channels.push_back(channel("ch4", "gamma", "@d"));
    model.fetched.channels.push_back(channel("ch5", "", "@e"));
    model.fetched.channels.back().avatar_url = "http://nameless";
    // After trimming, this name equals the empty one of "ch5", which has a picture. Blank names
    // must not count as a match, or unrelated channels would share an avatar.
    model.fetched.channels.push_back(channel("ch6", " ", "@f"));
    model.fetched.set_channel_avatar_if_missing("ch3", "http://ignored");
    // Copies pictures between channels of the same name: "gamma" has none and takes the one of
    // "Gamma", which keeps its own.
    model.fetched.fill_missing_avatars();
    EXPECT_EQ(model.fetched.channels[3].avatar_url, "http://kept");
    EXPECT_EQ(model.fetched.channels[2].avatar_url, "http://kept");
    EXPECT_EQ(model.fetched.channels[5].avatar_url, "") << "nameless channels share nothing";
}

TEST(ModelTest, ReplaceResultListRebuildsTheLibraryAroundNewVideos)
{
    AmbroModel model = small_model();
    model.fetched.results_query = "q";
    model.fetched.result_video_ids = {"a"};
    model.fetched.related["a"] = {"b"};
    // No record exists for "ch9", so the call has to make one from the video: name and avatar come
    // from its channel fields, and the id stands in for handle and seed.
    Video fresh = video("n1", "New", "ch9", "Talk");
    fresh.channel_name = "Nine";
    fresh.channel_avatar_url = "http://nine";
    Video twice = video("n2", "Twice", "ch1", "Talk");
    replace_result_list(model.fetched, model.fetch_status, {fresh, twice, twice}, "live trending");

    ASSERT_EQ(model.fetched.videos.size(), 2u) << "earlier videos are dropped and a repeated id is kept once";
    EXPECT_EQ(model.fetched.videos[0].id, "n1");
    EXPECT_EQ(model.fetched.videos[1].id, "n2");
    const Channel* stub = model.fetched.channel_by_id("ch9");
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->name, "Nine");
    EXPECT_EQ(stub->handle, "ch9");
    EXPECT_EQ(stub->seed, "ch9");
    EXPECT_EQ(stub->avatar_url, "http://nine");
    // The old query, its ids and the related lists refer to videos that were just dropped, so they
    // are cleared along with them.
    EXPECT_THAT(model.fetched.result_video_ids, IsEmpty());
    EXPECT_EQ(model.fetched.results_query, "");
    EXPECT_THAT(model.fetched.related, IsEmpty());
    EXPECT_EQ(model.fetch_status.status, (ServiceStatus{"live trending", true}));
}

TEST(ModelTest, SmallLookups)
{
    AmbroModel model = small_model();
    // The user's own like is added on top of the count, but at the maximum the sum must stay
    // there; adding one would wrap to zero. For the second video it gives 10 + 1 = 11.
    model.fetched.videos[0].likes = std::numeric_limits<std::uint64_t>::max();
    model.fetched.videos[1].likes = 10;
    model.library.likes = {"a", "b"};
    EXPECT_EQ(model.library.like_count_with_own(model.fetched.videos[0]), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(model.library.like_count_with_own(model.fetched.videos[1]), 11u);
    model.library.likes = {"a"};
    EXPECT_FALSE(model.library.is_liked("b"));
    EXPECT_EQ(model.library.like_count_with_own(model.fetched.videos[1]), 10u);

    model.fetched.dislikes["a"] = 4;
    EXPECT_EQ(model.fetched.dislike_count("a"), 4u);
    // An unknown count is distinct from zero, so a missing entry gives no value.
    EXPECT_EQ(model.fetched.dislike_count("b"), std::nullopt);

    model.fetched.videos[0].thumbnail_url = "http://own";
    model.fetched.dearrow_thumbnails["a"] = "http://dearrow";
    EXPECT_EQ(display_thumbnail(model.library, model.fetched, model.fetched.videos[0]), "http://dearrow");
    model.library.settings.dearrow_thumbnails = false;
    EXPECT_EQ(display_thumbnail(model.library, model.fetched, model.fetched.videos[0]), "http://own");
    model.library.settings.dearrow_thumbnails = true;
    // An empty replacement address counts as none, so the video's own thumbnail is used even with
    // the setting on.
    model.fetched.dearrow_thumbnails["a"] = "";
    EXPECT_EQ(display_thumbnail(model.library, model.fetched, model.fetched.videos[0]), "http://own");

    model.fetched.channels[1].avatar_url = "http://beta";
    model.fetched.videos.push_back(video("e", "Orphan", "ch_new", "Talk"));
    // Works from video ids to channel ids in order of first appearance: "a" gives "ch1", "b" is
    // skipped as "ch2" has a picture, "c" repeats "ch1", and "zz" is unknown. "e" gives "ch_new"
    // although that channel has no record, and its repeat adds nothing.
    EXPECT_THAT(model.fetched.channel_ids_missing_avatars({"a", "b", "c", "e", "zz", "e"}),
                ElementsAre("ch1", "ch_new"));

    model.history.video_ids = {"c", "gone", "a"};
    EXPECT_THAT(ids(history_videos(model.history, model.fetched)), ElementsAre("c", "a"));
    EXPECT_THAT(ids(model.fetched.videos_of_channel("ch2")), ElementsAre("b", "d"));
}

TEST(ModelTest, EnsureChannelStubLeavesKnownAndEmptyIdsAlone)
{
    AmbroModel model = small_model();
    model.fetched.ensure_channel_stub("", "Nobody");
    model.fetched.ensure_channel_stub("ch1", "Renamed");
    EXPECT_EQ(model.fetched.channels.size(), 2u);
    EXPECT_EQ(model.fetched.channels[0].name, "Alpha");
    // Trimming takes blanks and line ends from the outside; the tab between the letters stays.
    EXPECT_EQ(lowercase_trimmed("  ÀB\tC \n"), "àb\tc");
}

} // namespace
} // namespace ambro
