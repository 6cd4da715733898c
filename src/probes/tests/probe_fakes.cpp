/*
 * Sets up the surroundings the probe tests share and the helpers that build replies and read
 * output. The constructor points the service addresses in the settings at one loopback server,
 * with a path prefix for each service, so routes and request counts can tell them apart. Tests
 * then add pages or change the settings, and run passes those settings to the real entry point
 * while capturing both streams. The page builders paste text into JSON templates, and the line
 * helpers make the captured output comparable.
 */
#include "probe_fakes.hpp"

#include "probes/probes.hpp"

#include <test_support/files.hpp>

#include <fmt/format.h>

#include <sstream>

namespace ambro::probes::testing {

using loopback::RecordedRequest;
using loopback::Reply;

ProbeFakes::ProbeFakes()
{
    // The same script is served under three origins, so a client version can be read from each of
    // them.
    const std::string sw = R"(var x={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};)";
    for (const char* prefix : {"/web", "/music", "/mobile"})
        server.route(std::string(prefix) + "/sw.js", Reply::text(200, sw));
    server.route("/music", Reply{200, "", {{"Set-Cookie", "__Secure-YEC=VisitorA; Path=/"}}, "", {}});
    settings.ytdlp_program = ytdlp.program();
    settings.endpoints.web_origin = server.url("/web");
    settings.endpoints.music_origin = server.url("/music");
    settings.endpoints.mobile_origin = server.url("/mobile");
    settings.endpoints.innertube_api_origin = server.url("/api");
    settings.endpoints.image_origin = server.url("/img");
    settings.endpoints.invidious_instances.clear();
    settings.engine.audio = kesto_player::engine::AudioOutput::Fake;
    // Short limits make a request without an answer fail within seconds instead of holding up the
    // tests.
    settings.engine.network_timeout = std::chrono::seconds(2);
    settings.http_timeout = std::chrono::seconds(5);
}

ProbeRun ProbeFakes::run(std::vector<std::string> args) const
{
    args.insert(args.begin(), "ambro");
    std::ostringstream out;
    std::ostringstream err;
    // The status is optional. An empty one equals no number, so a test that expects 0 also fails
    // when no status came back.
    auto status = probes::run(args, settings, out, err);
    return {status, out.str(), err.str()};
}

void ProbeFakes::serve_search(std::string page)
{
    server.route("/web/youtubei/v1/search", Reply::text(200, std::move(page)));
}

void ProbeFakes::serve_watch(std::string page)
{
    server.route("/web/youtubei/v1/next", Reply::text(200, std::move(page)));
}

void ProbeFakes::serve_browse(std::string browse_id_text, std::string page)
{
    // The needle has no closing quote, so the id matches as a prefix: "UCchan" answers for UCchanA
    // and UCchanB. Other ids get a 404. The lambda holds its own copies because requests arrive
    // after this function has returned.
    server.route("/web/youtubei/v1/browse",
                 [needle = "\"browseId\":\"" + browse_id_text, page](const RecordedRequest& r) {
                     return r.body.find(needle) != std::string::npos ? Reply::text(200, page) : Reply::text(404, "{}");
                 });
}

std::string search_page(std::string_view items)
{
    // Doubled braces are literal ones for fmt; the single {} takes the items, which the caller
    // joins with commas. Empty text gives a valid page without results.
    return fmt::format(
        R"({{"responseContext":{{}},"contents":{{"twoColumnSearchResultsRenderer":{{"primaryContents":{{"sectionListRenderer":{{"contents":[{{"itemSectionRenderer":{{"contents":[{}]}}}}]}}}}}}}}}})",
        items);
}

std::string video_item(std::string_view id, std::string_view title, std::string_view channel_id,
                       std::string_view channel_name, std::string_view avatar_url, std::string_view views_text)
{
    // Values are pasted in unescaped: JSON escapes in a title stay escapes, and a bare quote would
    // break the page. The template names the channel before its id, so the arguments are not in
    // parameter order.
    return fmt::format(
        R"({{"videoRenderer":{{"videoId":"{}","title":{{"simpleText":"{}"}},"thumbnail":{{"thumbnails":[]}},)"
        R"("shortBylineText":{{"runs":[{{"text":"{}","navigationEndpoint":{{"browseEndpoint":{{"browseId":"{}"}}}}}}]}},)"
        R"("channelThumbnailSupportedRenderers":{{"channelThumbnailWithLinkRenderer":{{"thumbnail":{{"thumbnails":[{{"url":"{}","width":68,"height":68}}]}}}}}},)"
        R"("viewCountText":{{"simpleText":"{}"}}}}}})",
        id, title, channel_name, channel_id, avatar_url, views_text);
}

std::string channel_item(std::string_view id, std::string_view name, std::string_view avatar_url)
{
    return fmt::format(
        R"({{"channelRenderer":{{"channelId":"{}","title":{{"simpleText":"{}"}},"thumbnail":{{"thumbnails":[{{"url":"{}","width":88,"height":88}}]}},)"
        R"("subscriberCountText":{{"simpleText":"1.5K subscribers"}}}}}})",
        id, name, avatar_url);
}

std::string skelda_fixture(std::string_view name)
{
    return test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
}

std::string print_line(const std::vector<std::string_view>& values)
{
    std::string line;
    // A TAB goes before each value but the first: 20 and "240p" become 20, a TAB and "240p" with
    // its quotes.
    for (std::size_t i = 0; i < values.size(); ++i) line += (i ? "\t" : "") + std::string(values[i]);
    return line + "\n";
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line break adds no empty entry, but blank lines inside the text are kept: "a\n\nb\n"
    // gives three entries.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string shape(std::string_view line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        // A digit is written as "#" just when it starts a run, so "320x240 pts=40ms" becomes "#x#
        // pts=#ms". Signs and decimal points stay, so "1.5" becomes "#.#".
        if (!digit)
            out.push_back(line[i]);
        else if (i == 0 || line[i - 1] < '0' || line[i - 1] > '9')
            out.push_back('#');
    }
    return out;
}

} // namespace ambro::probes::testing
