/*
 * Turns constant tables into a complete in-memory model and wraps it in a backend that answers
 * from it. `sample_catalogue` first adds the channels, then the videos, whose rows name their
 * channel by position. A video's segments and comments come from two switches keyed by the video's
 * own row position. Subscriptions, history and dislikes refer to the same rows by id, so an id
 * changed in a table must be changed there too.
 */
#include "library/sample.hpp"

#include "library/model_backend.hpp"

#include <array>

namespace ambro {

namespace {

// The views point at string literals, which last for the whole run; building a `Channel` copies
// them into owned strings.
struct ChannelRow {
    std::string_view id;
    std::string_view name;
    std::string_view handle;
    std::uint64_t subscribers;
    bool verified;
    std::string_view description;
};

// The order matters: `VideoRow::channel` counts from 0 in this table, so moving a row hands its
// videos to another channel. A new row belongs at the end.
constexpr std::array<ChannelRow, 6> channel_rows{{
    {"ch_meshwork", "Meshwork Studio", "@meshworkstudio", 1780000, true,
     "Lessons and project walk-throughs for 3D modelling, from the first cube to finished scenes."},
    {"ch_bytecellar", "Byte Cellar", "@bytecellar", 742000, true,
     "Low-level software explained through small experiments you can run yourself."},
    {"ch_farlight", "Farlight", "@farlight", 22300000, true, "Illustrated short films about physics and astronomy."},
    {"ch_hushnet", "Hushnet", "@hushnet", 318000, true, "Independent guides to keeping your personal data private."},
    {"ch_timbre", "Timbre Notes", "@timbrenotes", 980000, false,
     "In-depth looks at how recorded music is made, from the microphone to the master."},
    {"ch_lullwave", "Lullwave", "@lullwave", 2100000, false,
     "A never-ending stream of quiet instrumental music to work and rest to."},
}};

// `channel` is an index into `channel_rows`, not an id, and must stay below its size because it is
// used unchecked. `duration` is in seconds, as `PlaybackState::played_fraction` divides played
// seconds by it: 1620 is 27 minutes.
struct VideoRow {
    std::string_view id;
    std::size_t channel;
    std::string_view category;
    std::uint64_t views;
    std::uint64_t likes;
    std::uint32_t duration;
    std::string_view published;
    std::string_view title;
    std::string_view dearrow_title; // empty: none
    std::string_view description;
};

// A row's position is also the case number in `segments_of` and `comments_of`. Inserting or moving
// a row anywhere but at the end means renumbering both switches, or videos get each other's
// segments and comments. Programming, Science and Music have three videos each, while Tutorial,
// Privacy and Tech have one, with no other video sharing their category.
constexpr std::array<VideoRow, 12> video_rows{{
    {"vid_async_compositor", 1, "Programming", 842000, 48000, 1620, "3 days ago",
     "This ONE Change Made My Desktop 10x Faster?!", "Restructuring a display server around async tasks",
     "We move a desktop compositor's frame loop onto async tasks and measure what it does to latency."},
    {"vid_black_holes", 2, "Science", 6400000, 312000, 700, "1 week ago",
     "Scientists Are FREAKING OUT About Black Holes Again", "What new telescope data says about black hole growth",
     "New telescope observations suggest early black holes grew faster than models allowed. Here is what "
     "the data actually shows."},
    {"vid_donut", 0, "Tutorial", 3100000, 96000, 1500, "2 months ago", "Your First 3D Scene, Start to Finish", "",
     "Model, light and render a complete first scene, one step at a time."},
    {"vid_privacy", 3, "Privacy", 1240000, 72000, 900, "5 days ago", "Delete These Apps Before It's Too Late!!",
     "What chat apps can learn about you without reading your messages",
     "Even with encrypted messages, chat apps see who you talk to and when. We look at what that metadata "
     "reveals."},
    {"vid_synth", 4, "Music", 2800000, 145000, 1100, "3 weeks ago", "Why Old Vocoders Still Sound So Good", "",
     "How analogue vocoders split a voice into bands, and why their character is hard to copy."},
    {"vid_lofi", 5, "Music", 41000000, 980000, 7200, "Streaming", "night shift stream: soft piano and rain", "",
     "Soft piano over gentle rain, streaming through the night."},
    {"vid_gpu", 1, "Programming", 534000, 29000, 480, "4 days ago", "Nobody Explains Graphics Chips Like This",
     "How a graphics processor keeps thousands of threads busy",
     "A walk through warps, schedulers and memory latency on a modern graphics processor."},
    {"vid_solar", 2, "Science", 9100000, 420000, 700, "1 month ago",
     "The Edge of Our Planetary Neighbourhood Just Moved", "",
     "Where the solar system ends depends on how you measure it, and new probe data shifts the answer."},
    {"vid_fuse", 1, "Programming", 188000, 14000, 720, "6 days ago",
     "I Built My Own Cloud Drive In One Weekend (It WORKS)",
     "A user-space file system that syncs folders between peers",
     "Building a small user-space file system that keeps folders in sync between two machines."},
    {"vid_color", 2, "Science", 5200000, 260000, 360, "2 weeks ago", "A Short Trip Through How Eyes See Colour", "",
     "Three kinds of cone cells and a lot of processing: how we end up seeing colour."},
    {"vid_amp", 4, "Music", 1100000, 58000, 800, "1 week ago", "What Happens Between the Mixing Desk and the Back Row",
     "", "Following a live mix through amplifiers and speakers to the back of the hall."},
    {"vid_compose", 1, "Tech", 670000, 33000, 960, "2 days ago", "The ONLY Desktop Setup You'll Ever Need??",
     "Six keyboard-driven window managers compared side by side",
     "Six keyboard-driven window managers, set up and used side by side for a week."},
}};

Segment segment(SponsorCategory category, double start, double end, std::int64_t votes)
{
    return Segment{category, start, end, votes};
}

// `video` is the row position in `video_rows`. Each segment ends no later than its row's duration,
// as in video 0, whose outro ends at 1620 of 1620 seconds; keep that when changing either. The
// lists are not sorted by start and may overlap: video 0 names its sponsor part (1440 to 1570)
// before the interaction at 540, and its outro begins at 1565.
std::vector<Segment> segments_of(std::size_t video)
{
    using C = SponsorCategory;
    switch (video) {
    case 0:
        return {segment(C::Intro, 0, 18, 412), segment(C::Sponsor, 1440, 1570, 1893),
                segment(C::Interaction, 540, 552, 233), segment(C::Outro, 1565, 1620, 188)};
    case 1:
        return {segment(C::Sponsor, 410, 498, 4021), segment(C::SelfPromo, 560, 600, 1204),
                segment(C::Outro, 585, 612, 902)};
    case 2: return {segment(C::Intro, 0, 25, 600), segment(C::Interaction, 120, 134, 350)};
    case 3:
        return {segment(C::Sponsor, 95, 180, 2210), segment(C::SelfPromo, 760, 810, 640),
                segment(C::Filler, 300, 360, 120)};
    case 4:
        return {segment(C::Sponsor, 720, 815, 1502), segment(C::MusicOfftopic, 0, 42, 880),
                segment(C::Outro, 980, 1024, 410)};
    case 6: return {segment(C::Intro, 0, 14, 210), segment(C::Sponsor, 300, 372, 940)};
    case 7: return {segment(C::Sponsor, 480, 560, 3300), segment(C::Preview, 0, 30, 700)};
    case 8: return {segment(C::Sponsor, 600, 690, 510), segment(C::Interaction, 200, 210, 88)};
    case 9: return {segment(C::Sponsor, 240, 300, 1600)};
    case 10: return {segment(C::Sponsor, 540, 620, 720), segment(C::Outro, 700, 740, 230)};
    case 11:
        return {segment(C::Intro, 0, 20, 300), segment(C::Sponsor, 410, 500, 1100),
                segment(C::SelfPromo, 880, 920, 260)};
    // Video 5, the stream, has no case and so no segments; a row added to the table without a case
    // gets none either.
    default: return {};
    }
}

// Calls that leave out the last arguments make a comment with no replies that is neither pinned
// nor hearted.
Comment comment(std::string_view author, std::string_view initials, std::string_view text, std::uint64_t likes,
                std::string_view time_ago, std::uint32_t replies = 0, bool pinned = false, bool hearted = false)
{
    // The values follow the field order of `Comment`, where `replies` comes after the two flags,
    // unlike in the parameter list. `note` is left at its default, false, so these count as
    // people's comments.
    return Comment{std::string(author),
                   std::string(initials),
                   std::string(text),
                   likes,
                   std::string(time_ago),
                   pinned,
                   hearted,
                   replies};
}

// Keyed by row position like `segments_of`, but with a case for each of the twelve rows. The
// pinned comments, in videos 0, 1 and 3, stand first and carry the name of the video's own
// channel, so a channel renamed in `channel_rows` needs the same change here.
std::vector<Comment> comments_of(std::size_t video)
{
    switch (video) {
    case 0:
        return {
            comment("Byte Cellar", "BC", "Benchmarks and the full patch series are linked in the description.", 2300,
                    "3 days ago", 41, true, true),
            comment("kernel_kit", "KK", "Finally someone measures frame latency instead of guessing.", 5400,
                    "3 days ago"),
            comment("mira.codes", "MC", "The part about task priorities clicked for me.", 1120, "2 days ago", 7),
            comment("patchwork_pete", "PP", "The sponsor segment got skipped automatically, nice.", 880, "1 day ago")};
    case 1:
        return {comment("Farlight", "FL", "Sources and further reading are in the description.", 41000, "1 week ago",
                        120, true, true),
                comment("comet_kim", "CK", "The animation at the event horizon is beautiful.", 12300, "6 days ago"),
                comment("quiet_orbit", "QO", "Calm explanation, no hype. More like this please.", 8900, "5 days ago")};
    case 2:
        return {comment("first_vertex", "FV", "Made my first render following this, thank you!", 4100, "1 month ago"),
                comment("uv_wrangler", "UW", "The lighting section saved my scene.", 2050, "3 weeks ago")};
    case 3:
        return {comment("Hushnet", "HN",
                        "Nobody paid for the sponsor segment: it is our own recommendation of a tool we use.", 9800,
                        "5 days ago", 33, true),
                comment("cipher_sue", "CS", "Sent this to my whole family.", 3300, "4 days ago")};
    case 4:
        return {comment("reverb_rae", "RR", "That comparison of carrier sounds was fascinating.", 6700, "2 weeks ago"),
                comment("tape_loop", "TL", "Love that the skip jumps straight to the music.", 3100, "1 week ago")};
    case 5:
        return {comment("late_shift", "LS", "Here every night while I study.", 22000, "now"),
                comment("focus_fox", "FF", "The rain makes it perfect.", 14500, "2 hours ago")};
    case 6:
        return {comment("warp_lane", "WL", "The scheduler diagram finally made it make sense.", 1900, "3 days ago")};
    case 7: return {comment("outer_belt", "OB", "I had no idea the boundary was so fuzzy.", 18000, "3 weeks ago")};
    case 8: return {comment("inode_ivy", "II", "Would love a follow-up on conflict handling.", 920, "5 days ago")};
    case 9: return {comment("hue_shift", "HS", "Short and clear, great watch.", 7700, "1 week ago")};
    case 10: return {comment("soundcheck", "SC", "As a sound tech, this is spot on.", 2400, "5 days ago")};
    case 11:
        return {comment("tiling_tom", "TT", "Switched after watching this and never looked back.", 4900, "1 day ago")};
    default: return {};
    }
}

} // namespace

// Builds a new, independent model on each call. The channels must be in place before the video
// loop, which copies names and seeds from them.
AmbroModel sample_catalogue()
{
    AmbroModel model = empty_model();
    model.fetched.relates_by_category = true;
    for (const ChannelRow& row : channel_rows) {
        Channel channel;
        channel.id = row.id;
        channel.name = row.name;
        channel.handle = row.handle;
        channel.subscribers = row.subscribers;
        channel.verified = row.verified;
        channel.description = row.description;
        // The id doubles as the seed. The avatar and banner URLs stay empty.
        channel.seed = row.id;
        model.fetched.channels.push_back(std::move(channel));
    }
    // Counts by index because the position is also what selects the segments and comments.
    for (std::size_t index = 0; index < video_rows.size(); ++index) {
        const VideoRow& row = video_rows[index];
        // Works because channels were added in table order to a list that starts empty: index 1 is
        // then `ch_bytecellar`. The reference stays valid as this loop adds only videos, never
        // channels.
        const Channel& channel = model.fetched.channels[row.channel];
        Video video;
        video.id = row.id;
        video.title = row.title;
        // An empty cell leaves the optional unset instead of holding an empty string, so having a
        // value means there is a replacement title. `vid_donut` has none.
        if (!row.dearrow_title.empty()) video.dearrow_title = std::string(row.dearrow_title);
        video.channel_id = channel.id;
        video.channel_name = channel.name;
        video.channel_seed = channel.seed;
        video.views = row.views;
        video.published = row.published;
        video.duration = row.duration;
        video.description = row.description;
        video.likes = row.likes;
        // The rows supply the description and like count, which a list alone would not, so the
        // record is marked as holding what its page tells.
        video.from_watch_page = true;
        // The video's seed is its own id, apart from `channel_seed`, which is shared by all videos
        // of one channel.
        video.seed = row.id;
        video.category = row.category;
        // Follows the title: true for the six rows with a DeArrow title, such as `vid_gpu`, and
        // false for the other six.
        video.dearrow_thumb = video.dearrow_title.has_value();
        video.sponsor = segments_of(index);
        video.comments = comments_of(index);
        model.fetched.videos.push_back(std::move(video));
    }
    // Each id must match a row of `channel_rows`. Hushnet, Timbre Notes and Lullwave stay
    // unsubscribed.
    model.library.subscriptions = {"ch_bytecellar", "ch_farlight", "ch_meshwork"};
    // These ids must match rows of `video_rows`, because the history holds ids only and the
    // records are looked up among the fetched videos.
    model.history.video_ids = {"vid_black_holes", "vid_donut"};
    // Keyed by video id. The other seven videos have no entry, which is not the same as a count of
    // zero.
    model.fetched.dislikes = {{"vid_async_compositor", 1240},
                              {"vid_black_holes", 8400},
                              {"vid_donut", 2300},
                              {"vid_privacy", 3050},
                              {"vid_gpu", 410}};
    // The second value is the status's `live` flag, false here.
    model.fetch_status.status = ServiceStatus{"offline — sample data", false};
    return model;
}

// Each call builds its own catalogue, and the backend owns it, so two backends share no records.
std::unique_ptr<api::Backend> boxed_sample_backend() { return std::make_unique<ModelBackend>(sample_catalogue()); }

} // namespace ambro
