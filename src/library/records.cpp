/*
 * Builds the starting settings, reads and changes them, and renders records as text for logs.
 * Flags are reached through one table of member pointers, so reading and writing agree on which
 * field a flag means. Sponsor modes come in two layers: the stored mode per category, and the
 * effective mode that also heeds the `sponsorblock` switch. Questions about behaviour go through
 * the effective mode, changes through the stored one.
 */
#include "library/records.hpp"

#include "library/debug_text.hpp"

namespace ambro {

LibrarySettings default_settings()
{
    LibrarySettings settings;
    settings.preferred_quality = "1080p";
    for (SponsorCategory category : all_sponsor_categories) {
        // Filler is the one category that starts disabled; the others get the same mode that a
        // missing key would count as.
        SponsorMode mode = category == SponsorCategory::Filler ? SponsorMode::Disabled : SponsorMode::Skip;
        settings.sponsor_categories.emplace(api_key(category), mode);
    }
    // The struct's own defaults are all false, so a plain `LibrarySettings{}` differs from these
    // defaults in its flags, quality and stored modes.
    for (SettingFlag flag : all_setting_flags) flag_field(settings, flag) = true;
    return settings;
}

namespace {
// In SettingFlag order.
constexpr std::array<bool LibrarySettings::*, 7> flag_members{
    &LibrarySettings::sponsorblock,       &LibrarySettings::dearrow,        &LibrarySettings::dearrow_titles,
    &LibrarySettings::dearrow_thumbnails, &LibrarySettings::return_dislike, &LibrarySettings::autoplay,
    &LibrarySettings::show_comments,
};
} // namespace

// The flag's numeric value is the index into `flag_members`, with no range check. A new flag needs
// its entry at the same position there, or the lookup reads the wrong field or past the end. The
// reference stays tied to `settings` and must not outlive it.
bool& flag_field(LibrarySettings& settings, SettingFlag flag)
{
    return settings.*flag_members[static_cast<std::size_t>(flag)];
}

bool flag_value(const LibrarySettings& settings, SettingFlag flag)
{
    return settings.*flag_members[static_cast<std::size_t>(flag)];
}

// Looks up without inserting, so asking about a category never adds a key and leaves the settings
// equal to what they were.
SponsorMode stored_sponsor_mode(const LibrarySettings& settings, SponsorCategory category)
{
    auto found = settings.sponsor_categories.find(api_key(category));
    return found == settings.sponsor_categories.end() ? SponsorMode::Skip : found->second;
}

// The stored modes are left alone while the switch is off, so a category stored as Show reads as
// Disabled now and as Show again once the switch is back on.
SponsorMode sponsor_mode(const LibrarySettings& settings, SponsorCategory category)
{
    if (!settings.sponsorblock) return SponsorMode::Disabled;
    return stored_sponsor_mode(settings, category);
}

// This and the two predicates below ask `sponsor_mode`, so with the master switch off all three
// are false for any category.
bool sponsor_category_enabled(const LibrarySettings& settings, SponsorCategory category)
{
    return sponsor_mode(settings, category) != SponsorMode::Disabled;
}

bool sponsor_category_skips(const LibrarySettings& settings, SponsorCategory category)
{
    return sponsor_mode(settings, category) == SponsorMode::Skip;
}

bool sponsor_category_shown(const LibrarySettings& settings, SponsorCategory category)
{
    return sponsor_mode(settings, category) == SponsorMode::Show;
}

void cycle_sponsor_mode(LibrarySettings& settings, SponsorCategory category)
{
    SponsorMode next = SponsorMode::Skip;
    // Steps from the stored mode, not the effective one: with the master switch off the latter is
    // Disabled for any category, and each step would then end at Skip. A category with no key
    // counts as Skip, so its first step stores Show.
    switch (stored_sponsor_mode(settings, category)) {
    case SponsorMode::Skip: next = SponsorMode::Show; break;
    case SponsorMode::Show: next = SponsorMode::Disabled; break;
    case SponsorMode::Disabled: next = SponsorMode::Skip; break;
    }
    settings.sponsor_categories.insert_or_assign(std::string(api_key(category)), next);
}

std::string debug_text(const Segment& segment)
{
    return DebugRecord("Segment")
        .raw("category", name_of(segment.category))
        .number("start", segment.start)
        .number("end", segment.end)
        .number("votes", segment.votes)
        .finish();
}

std::string debug_text(const Comment& comment)
{
    return DebugRecord("Comment")
        .text("author", comment.author)
        .text("initials", comment.initials)
        .text("text", comment.text)
        .number("likes", comment.likes)
        .text("time_ago", comment.time_ago)
        .flag("pinned", comment.pinned)
        .flag("hearted", comment.hearted)
        .number("replies", comment.replies)
        .flag("note", comment.note)
        .finish();
}

namespace {
// Relies on a `debug_text` overload for the item type. Two items give "[A, B]" and an empty list
// gives "[]".
template <class T>
std::string debug_list(const std::vector<T>& items)
{
    std::string out = "[";
    for (const T& item : items) {
        // The opening bracket alone has size 1, so a longer text means that an item already stands
        // before this one.
        if (out.size() > 1) out += ", ";
        out += debug_text(item);
    }
    return out + "]";
}
} // namespace

// The segment and comment lists are rendered to text first and then passed on as raw values. A
// known comment count of 42 shows as "Some(42)" and an unknown one as "None", which keeps unknown
// apart from "Some(0)".
std::string debug_text(const Video& video)
{
    return DebugRecord("Video")
        .text("id", video.id)
        .text("title", video.title)
        .optional_text("dearrow_title", video.dearrow_title)
        .text("channel_id", video.channel_id)
        .text("channel_name", video.channel_name)
        .text("channel_seed", video.channel_seed)
        .text("channel_avatar_url", video.channel_avatar_url)
        .number("views", video.views)
        .text("published", video.published)
        .number("duration", video.duration)
        .text("description", video.description)
        .number("likes", video.likes)
        .text("seed", video.seed)
        .text("thumbnail_url", video.thumbnail_url)
        .text("category", video.category)
        .flag("dearrow_thumb", video.dearrow_thumb)
        .raw("sponsor", debug_list(video.sponsor))
        .raw("comments", debug_list(video.comments))
        .raw("comment_count", video.comment_count ? fmt::format("Some({})", *video.comment_count) : "None")
        .optional_text("comments_turned_off", video.comments_turned_off)
        .flag("live", video.live)
        .optional_text("watching_text", video.watching_text)
        .flag("likes_hidden", video.likes_hidden)
        .finish();
}

std::string debug_text(const Channel& channel)
{
    return DebugRecord("Channel")
        .text("id", channel.id)
        .text("name", channel.name)
        .text("handle", channel.handle)
        .number("subscribers", channel.subscribers)
        .flag("verified", channel.verified)
        .text("description", channel.description)
        .text("seed", channel.seed)
        .text("avatar_url", channel.avatar_url)
        .text("banner_url", channel.banner_url)
        .finish();
}

} // namespace ambro
