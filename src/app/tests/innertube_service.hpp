#pragma once

// The service's InnerTube API on loopback, answering with the client's recorded replies of the
// real shapes (search, watch page, comments, channel, playlist, trending); a test replaces an
// endpoint's answer to make it fail or to change what a reply holds. Behind it, the live
// application over the real fetch worker and backends, every origin at the service.

#include "app_harness.hpp"

#include <loopback/server.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::app::testing {

// A recorded reply of the client's tests (skelda/tests/fixtures), read whole.
std::string recorded_reply(std::string_view name);

class InnertubeService {
public:
    InnertubeService();

    // The InnerTube calls of one endpoint ("next", "browse", "search") so far whose body holds
    // `naming` (a page's id); the comment pages, which the watch page's `next` names by a
    // continuation, are left out of "next".
    std::vector<loopback::RecordedRequest> calls(std::string_view endpoint, std::string_view naming = {}) const;

    loopback::Server server;
};

// The live application over the real fetch worker, its services started; yt-dlp is `ytdlp`, a
// program that is not there when empty. `adjust` may point some origins elsewhere.
AmbroApp app_over_service(Harness& harness, const InnertubeService& service, std::string ytdlp = {},
                          const std::function<void(ServiceEndpoints&)>& adjust = {});

// Types `query` into the search route and submits it, as the search box does.
void search_for(Harness& harness, AmbroApp& app, const std::string& query);

// Applies the worker's events until `done` holds; false once the bound passes.
bool settle(AmbroApp& app, const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60));

// The texts of the whole window once laid out at 1280×800; with a `picture` name the frame is also
// left as "{picture}.png" in the folder AMBRO_SCREEN_SHOTS names, to be looked at.
std::vector<std::string> window_texts(Harness& harness, AmbroApp& app, const std::string& picture = {});
bool shows(const std::vector<std::string>& texts, std::string_view text);
bool shows_part(const std::vector<std::string>& texts, std::string_view part);
// Whether the window lists any video card.
bool has_cards(const AmbroApp& app);

} // namespace ambro::app::testing
