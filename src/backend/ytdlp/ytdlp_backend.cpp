/*
 * Answers the app's queries by running yt-dlp as a child process and mapping what it prints. Page
 * queries build a URL, go through listing(), which reads one JSON document, and pass the tree to
 * the mapping functions; single-video queries go through print_batch(), which reads one
 * tab-separated line of chosen fields. Video, channel, playlist and stream calls check the id
 * before any process starts. A failure at any step returns at once as a BackendError.
 * ytdlp_version is the way in that first proves the program runs; the constructor itself runs
 * nothing.
 */
#include "backend/ytdlp/ytdlp_backend.hpp"

#include "backend/ids.hpp"
#include "backend/lenient_json.hpp"
#include "backend/ytdlp/ytdlp_mapping.hpp"

#include <base/quote.hpp>
#include <base/unicode.hpp>
#include <base/utf8.hpp>
#include <kesto_net/http/form.hpp>
#include <kesto_spawn/run.hpp>

#include <fmt/format.h>

#include <array>

namespace ambro::backend::ytdlp {
namespace {

using api::BackendError;
using namespace std::chrono_literals;

// 8 MiB, or 8,388,608 bytes, handed to the process runner together with the time limit of each
// call.
constexpr std::size_t output_cap = 8 * 1024 * 1024;
constexpr std::size_t version_output_cap = 64 * 1024;
// Kept as text because it goes straight onto the command line.
constexpr std::string_view listing_length = "30";

// These names are used twice: to build the print template and to name the members of the parsed
// object. Their order is the column order of the printed line, so both uses must get the same
// array.
constexpr std::array<std::string_view, 11> video_fields{"id",          "title",       "channel",    "channel_id",
                                                        "uploader_id", "view_count",  "like_count", "duration",
                                                        "upload_date", "description", "is_live"};
constexpr std::array<std::string_view, 9> stream_fields{"url",        "width", "height", "fps",   "format_note",
                                                        "resolution", "ext",   "vcodec", "acodec"};

std::string trimmed(std::string_view text) { return std::string(base::unicode::trim(text)); }

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of being read past its end.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::vector<std::string> listing_args(std::string target, bool limited)
{
    // -J prints the whole page as one JSON document, and --flat-playlist lists the entries without
    // opening each video, which keeps a listing to few requests.
    std::vector<std::string> args{"-J", "--flat-playlist", "--no-warnings"};
    if (limited) {
        args.emplace_back("--playlist-end");
        args.emplace_back(listing_length);
    }
    args.push_back(std::move(target));
    return args;
}

BackendError invalid_id(std::string_view kind, std::string_view id)
{
    return BackendError{fmt::format("invalid {} id: {}", kind, base::quoted(id))};
}

// How a failed run reads to a user, by the tool's last words: a web page it could not fetch, a
// page the service refused, or one it could not make sense of.
api::FailureKind failure_kind(std::string_view said)
{
    auto has = [&](std::string_view part) { return said.find(part) != std::string_view::npos; };
    // Must come first: a message such as "Unable to download webpage: HTTP Error 404" also holds a
    // phrase from the unreachable list, but a server did answer, so it counts as a service error.
    if (has("HTTP Error")) return api::FailureKind::ServiceError;
    for (std::string_view unreachable : {"urlopen error", "Errno", "timed out", "Connection refused", "name resolution",
                                         "Unable to download", "Failed to resolve", "Connection reset"})
        if (has(unreachable)) return api::FailureKind::Unreachable;
    for (std::string_view refused : {"unavailable", "Private video", "not available", "Sign in", "removed", "blocked"})
        if (has(refused)) return api::FailureKind::ServiceError;
    // Reached by any message without a known phrase, including an empty one when the tool wrote
    // nothing to stderr. The matching is case-sensitive.
    return api::FailureKind::Unreadable;
}

bool is_null_part(const json::Tree& value)
{
    // A field can be absent in two ways: as JSON null, or as a JSON string equal to the
    // placeholder. A field whose whole text is the placeholder therefore reads as absent.
    if (std::holds_alternative<std::nullptr_t>(value.value)) return true;
    const auto* text = std::get_if<std::string>(&value.value);
    return text && *text == missing_placeholder;
}

} // namespace

// For the fields id and title this gives %(id)j, a tab, then %(title)j. The j conversion prints
// JSON, which escapes tabs and newlines inside strings, so a raw tab can be nothing but a
// separator.
std::string print_template(std::span<const std::string_view> fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.push_back('\t');
        out += fmt::format("%({})j", fields[i]);
    }
    return out;
}

// Gives an object with one member per field, in the order of the fields, whatever was printed.
// With the fields id, title and channel and the line "a", tab, null, id is "a" and the other two
// are null: one printed as null, one with no part at all.
json::Tree print_batch_object(std::string_view output, std::span<const std::string_view> fields)
{
    // Without a newline, find returns npos and substr takes the whole output.
    std::string_view line = output.substr(0, output.find('\n'));
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The piece is stored before the end is tested, so the last field, which has no tab after it,
    // is not lost, and an empty line still gives one empty part.
    while (true) {
        std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    json::Tree::Object object;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        json::Tree value{nullptr};
        // Missing parts and parts that do not parse leave the value null, so one bad field does
        // not spoil the others. Parts beyond the last field are ignored.
        if (i < parts.size()) {
            auto parsed = parse_json(parts[i]);
            if (parsed && !is_null_part(*parsed)) value = std::move(*parsed);
        }
        object.push_back(json::TreeMember{std::string(fields[i]), std::move(value)});
    }
    return json::Tree{std::move(object)};
}

std::expected<std::string, BackendError> run_ytdlp(std::string_view program, const std::vector<std::string>& args,
                                                   std::chrono::seconds timeout)
{
    // Put first so that a configuration file on the user's machine cannot change the output format
    // this code parses.
    std::vector<std::string> own{"--ignore-config"};
    own.insert(own.end(), args.begin(), args.end());
    auto output = kesto_spawn::run(program, own, {output_cap, timeout});
    if (!output) return std::unexpected(BackendError::with_context("yt-dlp failed safely", output.error().text()));
    // The tool did run but reported failure; its last stderr line becomes the message and also
    // decides the failure kind.
    if (!output->status.success()) {
        std::string errors = base::utf8::to_lossy(output->stderr_bytes);
        // A view into errors, so errors has to live until the BackendError has been built.
        std::string_view last = errors;
        while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.remove_suffix(1);
        // The line ends were stripped first, since otherwise the text after the last newline would
        // be empty. "WARNING: a", newline, "ERROR: b", newline ends up as "ERROR: b".
        if (std::size_t newline = last.rfind('\n'); newline != std::string_view::npos) last = last.substr(newline + 1);
        return std::unexpected(
            BackendError::with_context("yt-dlp failed", base::unicode::trim(last), failure_kind(last)));
    }
    return base::utf8::to_lossy(output->stdout_bytes);
}

std::expected<YtDlpBackend, BackendError> ytdlp_version(YtDlpSettings settings)
{
    // Uses its own small limits, 64 KiB and 3 seconds, since a version is one short line and a
    // program that hangs should be noticed quickly.
    auto output = kesto_spawn::run(settings.program, {"--version"}, {version_output_cap, 3s});
    if (!output) return std::unexpected(BackendError::with_context("yt-dlp not runnable", output.error().text()));
    if (!output->status.success()) return std::unexpected(BackendError{"yt-dlp --version failed"});
    // The line end is trimmed because the version becomes part of the backend's display name.
    std::string version = trimmed(base::utf8::to_lossy(output->stdout_bytes));
    return YtDlpBackend(std::move(settings), std::move(version));
}

// name_ is built from the member version_, as the parameter has been moved from by then. Members
// are initialised in the order the class declares them, so version_ has to be declared before
// name_.
YtDlpBackend::YtDlpBackend(YtDlpSettings settings, std::string version)
    : settings_(std::move(settings)), version_(std::move(version)), name_("yt-dlp " + version_)
{
}

std::expected<json::Tree, BackendError> YtDlpBackend::listing(std::vector<std::string> args,
                                                              std::chrono::seconds timeout)
{
    auto output = run_ytdlp(settings_.program, args, timeout);
    if (!output) return std::unexpected(std::move(output.error()));
    // The output as a whole has to be one JSON document; anything else is reported as unreadable,
    // although the tool itself succeeded.
    auto tree = parse_json(base::unicode::trim(*output));
    if (!tree)
        return std::unexpected(
            BackendError::with_context("yt-dlp JSON parse", tree.error(), api::FailureKind::Unreadable));
    return std::move(*tree);
}

std::expected<json::Tree, BackendError> YtDlpBackend::print_batch(std::span<const std::string_view> fields,
                                                                  std::optional<std::string_view> selector,
                                                                  std::string url)
{
    // --no-playlist keeps a watch link that also names a playlist to the one video, so one line is
    // printed. The placeholder is set explicitly to the same constant is_null_part compares with.
    std::vector<std::string> args{"--no-warnings", "--no-playlist", "--output-na-placeholder",
                                  std::string(missing_placeholder)};
    if (selector) {
        args.emplace_back("-f");
        args.emplace_back(*selector);
    }
    // --print makes the tool simulate, so the fields are printed and no media is downloaded.
    args.emplace_back("--print");
    args.push_back(print_template(fields));
    args.push_back(std::move(url));
    auto output = run_ytdlp(settings_.program, args, 45s);
    if (!output) return std::unexpected(std::move(output.error()));
    return print_batch_object(*output, fields);
}

std::expected<std::string, BackendError> YtDlpBackend::watch_url(std::string_view video_id) const
{
    // The id goes into the URL without escaping, so this check has to come first.
    if (!valid_video_id(video_id)) return std::unexpected(invalid_id("video", video_id));
    return fmt::format("{}/watch?v={}", settings_.endpoints.web_origin, video_id);
}

// Takes a link, a UC id or a handle, tested in that order: "UCabc" gives /channel/UCabc/videos,
// and both "@name" and "name" give /@name/videos. A handle that itself begins with "UC" or "http"
// is read as a handle if it carries its "@".
std::expected<std::string, BackendError> YtDlpBackend::channel_videos_url(std::string_view channel_id) const
{
    const std::string& origin = settings_.endpoints.web_origin;
    std::string url;
    if (starts_with(channel_id, "http")) {
        // A link is handed to the tool nearly as it came, so it must lie on the configured origin;
        // otherwise the caller could send the tool to another site.
        if (!on_web_origin(channel_id, origin)) return std::unexpected(invalid_id("channel", channel_id));
        std::string_view link = channel_id;
        while (!link.empty() && link.back() == '/') link.remove_suffix(1);
        url = std::string(link);
    } else if (starts_with(channel_id, "UC")) {
        if (!valid_video_id(channel_id)) return std::unexpected(invalid_id("channel", channel_id));
        url = fmt::format("{}/channel/{}", origin, channel_id);
    } else {
        std::string_view handle = channel_id;
        if (starts_with(handle, "@")) handle.remove_prefix(1);
        // Catches both empty input and a lone "@", which would give a URL with no name in it.
        if (handle.empty()) return std::unexpected(invalid_id("channel", channel_id));
        url = fmt::format("{}/@{}", origin, percent_encode_segment(handle));
    }
    // A link may already point at the videos tab. Trailing slashes were removed above, so
    // ".../videos/" is recognised too and the suffix is not doubled.
    if (!url.ends_with("/videos")) url += "/videos";
    return url;
}

std::expected<std::string, BackendError> YtDlpBackend::playlist_url(std::string_view playlist_id) const
{
    if (starts_with(playlist_id, "http")) {
        if (!on_web_origin(playlist_id, settings_.endpoints.web_origin))
            return std::unexpected(invalid_id("playlist", playlist_id));
        return std::string(playlist_id);
    }
    if (playlist_id.empty()) return std::unexpected(invalid_id("playlist", playlist_id));
    // Encoding keeps the id one parameter value: "a&b" becomes "a%26b", so the "&" cannot start a
    // second parameter.
    return fmt::format("{}/playlist?list={}", settings_.endpoints.web_origin,
                       kesto_net::http::form_encode(playlist_id));
}

std::expected<api::Feed, BackendError> YtDlpBackend::search(std::string_view query)
{
    // The results page on the configured web origin, not the tool's "ytsearch" prefix, which
    // always asks the public host.
    auto result = listing(listing_args(fmt::format("{}/results?search_query={}", settings_.endpoints.web_origin,
                                                   kesto_net::http::form_encode(query)),
                                       true),
                          30s);
    if (!result) return std::unexpected(std::move(result.error()));
    // The clock is read once, after the tool has finished, so all entries of a reply are dated
    // against the same moment.
    return api::feed::Videos{entries(*result, "Search", settings_.endpoints, settings_.now())};
}

std::expected<api::Feed, BackendError> YtDlpBackend::trending()
{
    auto result = listing(listing_args(settings_.endpoints.web_origin + "/feed/trending", true), 30s);
    if (!result) return std::unexpected(std::move(result.error()));
    return api::feed::Videos{entries(*result, "Trending", settings_.endpoints, settings_.now())};
}

// An empty feed is a success, so callers see no related videos rather than an error, and no
// process is started.
std::expected<api::Feed, BackendError> YtDlpBackend::related(std::string_view) { return api::feed::Videos{}; }

std::expected<api::Feed, BackendError> YtDlpBackend::video(std::string_view video_id)
{
    auto url = watch_url(video_id);
    if (!url) return std::unexpected(std::move(url.error()));
    auto fields = print_batch(video_fields, std::nullopt, std::move(*url));
    if (!fields) return std::unexpected(std::move(fields.error()));
    Video video = entry_to_video(*fields, "Video", settings_.endpoints, settings_.now());
    // Marks the record as read from the video's own page. The listings in this file do not set
    // this flag.
    video.from_watch_page = true;
    return api::feed::Video{std::move(video)};
}

std::expected<api::Feed, BackendError> YtDlpBackend::channel(std::string_view channel_id)
{
    auto url = channel_videos_url(channel_id);
    if (!url) return std::unexpected(std::move(url.error()));
    auto result = listing(listing_args(std::move(*url), true), 90s);
    if (!result) return std::unexpected(std::move(result.error()));
    // The record and the uploads come from the same tree. The record must be complete before
    // adopt_channel copies from it, and both are moved away in the return.
    Channel record = channel_record(*result);
    std::vector<Video> uploads = entries(*result, "Channel", settings_.endpoints, settings_.now());
    adopt_channel(uploads, record);
    return api::feed::Channel{std::move(record), std::move(uploads)};
}

std::expected<api::PlaylistPage, BackendError> YtDlpBackend::playlist(std::string_view playlist_id)
{
    auto url = playlist_url(playlist_id);
    if (!url) return std::unexpected(std::move(url.error()));
    auto result = listing(listing_args(std::move(*url), true), 60s);
    if (!result) return std::unexpected(std::move(result.error()));
    // The requested id goes along so that the page still has one when the reply names none. The
    // listing stops at 30 videos, so the count stated by the reply can be larger than the list.
    return playlist_page(*result, playlist_id, entries(*result, "Playlist", settings_.endpoints, settings_.now()));
}

std::expected<api::StreamSource, BackendError> YtDlpBackend::resolve_stream(std::string_view video_id)
{
    auto url = watch_url(video_id);
    if (!url) return std::unexpected(std::move(url.error()));
    auto fields = print_batch(stream_fields, stream_format_selector, std::move(*url));
    if (!fields) return std::unexpected(std::move(fields.error()));
    // A run can succeed without yielding a URL, since an absent field becomes null. Stopping here
    // gives the player a clear error in place of a source it cannot open.
    if (text(*fields, "url").empty())
        return std::unexpected(BackendError{
            fmt::format("no directly-playable https format for {} (DRM-only or extraction changed)", video_id)});
    return stream_source(*fields);
}

} // namespace ambro::backend::ytdlp
