#pragma once

#include "probes/probe_settings.hpp"

#include <fake_ytdlp/fake_ytdlp.hpp>
#include <loopback/server.hpp>
#include <test_support/scoped_env.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace ambro::probes::testing {

struct ProbeRun {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// The fake yt-dlp and one loopback server standing in for every web service: InnerTube under
// "/web", "/music", "/mobile" and "/api", pictures and streams anywhere else. No Invidious
// instance is known, so nothing leaves the machine.
class ProbeFakes {
public:
    ProbeFakes();

    // Runs the command line (the program name is put in front) through the developer modes.
    ProbeRun run(std::vector<std::string> args) const;

    // Answers InnerTube calls with these pages (searches, the watch page, browse by id).
    void serve_search(std::string page);
    void serve_watch(std::string page);
    void serve_browse(std::string browse_id_text, std::string page);

    fake_ytdlp::FakeYtDlp ytdlp;
    loopback::Server server;
    ProbeSettings settings;

private:
    test_support::ScopedEnv no_invidious_{"KESTO_AMBRO_INVIDIOUS", std::nullopt};
};

// A search reply page holding the given items.
std::string search_page(std::string_view items);
// A search-result video item with a channel and the channel's avatar.
std::string video_item(std::string_view id, std::string_view title, std::string_view channel_id,
                       std::string_view channel_name, std::string_view avatar_url, std::string_view views_text);
std::string channel_item(std::string_view id, std::string_view name, std::string_view avatar_url);

// A skelda test fixture by name.
std::string skelda_fixture(std::string_view name);

// One print-batch line of yt-dlp: the values as JSON literals, TABs between.
std::string print_line(const std::vector<std::string_view>& values);

// The text's lines, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The line with every run of digits written as "#": its shape, whatever the timing gave.
std::string shape(std::string_view line);

} // namespace ambro::probes::testing
