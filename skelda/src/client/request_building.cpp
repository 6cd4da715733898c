/*
 * Builds what is sent to the service: the client context, the JSON bodies around it, and the POST
 * request with its headers. build_client_context picks the values for a client type, and to_tree
 * turns them into the "context" member that each body function puts first. build_innertube_request
 * works separately on URL, headers and login, and leaves the body to its caller. Both have to be
 * given the same client type, or the headers and the body would describe different clients.
 */
#include "client/request_building.hpp"

#include "client/discovery.hpp"
#include "client/oauth.hpp"
#include "client/skelda_inner.hpp"

#include <fmt/format.h>

namespace skelda::client {

namespace {

json::Tree text(std::string value) { return json::Tree{std::move(value)}; }

// Leaves an empty value out altogether instead of sending an empty string. Client types can
// therefore leave fields unset without these turning up in the JSON.
void put_text(json::Tree::Object& members, const char* key, const std::string& value)
{
    if (!value.empty()) members.push_back({key, text(value)});
}

// Common start of the request bodies; the callers append their own members behind it.
json::Tree::Object with_context(const InnertubeContext& context)
{
    json::Tree::Object members;
    members.push_back({"context", context.to_tree()});
    return members;
}

// Decides the kind of login: these types sign in with a cookie, the TV client with a bearer token.
bool is_browser(ClientType type)
{
    return type == ClientType::Desktop || type == ClientType::DesktopMusic || type == ClientType::Mobile;
}

} // namespace

// Fields pushed directly are present for each client type; those passed through put_text, and the
// conditional ones, appear only when they have been set.
json::Tree InnertubeContext::to_tree() const
{
    json::Tree::Object c;
    c.push_back({"clientName", text(client.client_name)});
    c.push_back({"clientVersion", text(client.client_version)});
    put_text(c, "clientScreen", client.client_screen);
    put_text(c, "deviceModel", client.device_model);
    put_text(c, "osName", client.os_name);
    put_text(c, "osVersion", client.os_version);
    if (client.android_sdk_version) {
        // Sent as a JSON number, unlike the OS version, which is text.
        c.push_back({"androidSdkVersion", json::Tree{static_cast<std::uint64_t>(*client.android_sdk_version)}});
    }
    c.push_back({"platform", text(client.platform)});
    put_text(c, "originalUrl", client.original_url);
    put_text(c, "visitorData", client.visitor_data);
    c.push_back({"hl", text(std::string(language_code(client.hl)))});
    c.push_back({"gl", text(std::string(country_code(client.gl)))});
    c.push_back({"timeZone", text(client.time_zone)});
    c.push_back({"utcOffsetMinutes", json::Tree{static_cast<std::int64_t>(client.utc_offset_minutes)}});

    json::Tree::Object members;
    members.push_back({"client", json::Tree{std::move(c)}});
    // Set by build_client_context for the browser and TV types; the two app types send no request
    // block.
    if (request) {
        members.push_back(
            {"request", json::Tree{json::Tree::Object{{"internalExperimentFlags", json::Tree{json::Tree::Array{}}},
                                                      {"useSsl", json::Tree{true}}}}});
    }
    members.push_back({"user", json::Tree{json::Tree::Object{{"lockedSafetyMode", json::Tree{false}}}}});
    // Among the client types only the TV one names an embedding page, so for the others this
    // member is absent.
    if (!third_party.empty()) {
        members.push_back({"thirdParty", json::Tree{json::Tree::Object{{"embedUrl", text(third_party)}}}});
    }
    return json::Tree{std::move(members)};
}

// Fills in only what a client type needs and leaves the rest empty, which to_tree then omits. The
// settings supply the origins, so changing them there reaches the context as well as the request
// URL.
InnertubeContext build_client_context(const SkeldaQuery& query, ClientType type, bool localized,
                                      const std::string& visitor_data)
{
    const auto& options = query.options();
    const auto& settings = query.client().inner()->settings;
    InnertubeContext context;
    auto& c = context.client;
    // An unlocalized request is pinned to English and the United States whatever the user's
    // options say, which keeps language-dependent texts in the reply predictable. Time zone and
    // offset follow the options in both cases.
    c.hl = localized ? options.lang : language_en;
    c.gl = localized ? options.country : country_us;
    // Name and offset are separate options: the name falls back to UTC if unset, while the offset
    // is taken as it is and not derived from the name.
    c.time_zone = options.timezone.value_or("UTC");
    c.utc_offset_minutes = options.utc_offset_minutes;
    c.visitor_data = visitor_data;
    switch (type) {
    case ClientType::Desktop:
        c.client_name = "WEB";
        c.platform = "DESKTOP";
        c.original_url = settings.web_origin;
        break;
    case ClientType::DesktopMusic:
        c.client_name = "WEB_REMIX";
        c.platform = "DESKTOP";
        c.original_url = settings.music_origin;
        break;
    case ClientType::Mobile:
        c.client_name = "MWEB";
        c.platform = "MOBILE";
        c.original_url = settings.mobile_origin;
        break;
    case ClientType::Tv:
        c.client_name = "TVHTML5";
        c.platform = "TV";
        c.client_screen = "WATCH";
        c.device_model = "SmartTV";
        context.third_party = settings.tv_page;
        break;
    case ClientType::Android:
        c.client_name = "ANDROID";
        c.platform = "MOBILE";
        c.os_name = "Android";
        c.os_version = "11";
        c.android_sdk_version = 30;
        break;
    case ClientType::Ios:
        c.client_name = "IOS";
        c.platform = "MOBILE";
        c.device_model = "iPhone16,2";
        c.os_name = "iPhone";
        c.os_version = "18.2.1.22C161";
        break;
    }
    context.request = type == ClientType::Desktop || type == ClientType::DesktopMusic || type == ClientType::Mobile ||
                      type == ClientType::Tv;
    // Needs the request flag set just above. Types with a request block ask the client for a
    // current version, while the apps use a fixed one, so the order of these two statements
    // matters.
    c.client_version =
        context.request ? query.client().get_client_version(type) : std::string(fixed_client_version(type));
    return context;
}

// Produces a request without a body. It can fail only in the login part, when the cookie or the
// token is not to be had; the error is then passed on and the headers collected so far are
// discarded.
std::expected<kesto_net::http::Request, error::Error>
build_innertube_request(const SkeldaQuery& query, ClientType type, std::string_view endpoint,
                        const std::optional<std::string>& visitor_data)
{
    const auto& settings = query.client().inner()->settings;
    std::string base;
    switch (type) {
    case ClientType::Desktop:
    case ClientType::Tv: base = settings.web_origin; break;
    case ClientType::DesktopMusic: base = settings.music_origin; break;
    case ClientType::Mobile: base = settings.mobile_origin; break;
    case ClientType::Android:
    case ClientType::Ios: base = settings.api_origin; break;
    }
    kesto_net::http::Request request;
    request.method = kesto_net::http::Method::Post;
    // For the endpoint "next" this gives the base, then /youtubei/v1/next?prettyPrint=false, which
    // asks for compact JSON.
    request.url = fmt::format("{}/youtubei/v1/{}?{}", base, endpoint, "prettyPrint=false");
    auto& h = request.headers;

    switch (type) {
    case ClientType::Desktop:
    case ClientType::DesktopMusic:
    case ClientType::Mobile: {
        const std::string& origin = type == ClientType::Desktop ? settings.web_origin : settings.music_origin;
        h.push_back({"Origin", origin});
        h.push_back({"Referer", origin});
        h.push_back({"Cookie", "SOCS=CAISAiAD"});
        h.push_back({"X-YouTube-Client-Name", type == ClientType::Desktop  ? "1"
                                              : type == ClientType::Mobile ? "2"
                                                                           : "67"});
        h.push_back({"X-YouTube-Client-Version", query.client().get_client_version(type)});
        break;
    }
    case ClientType::Tv:
        h.push_back({"Origin", settings.web_origin});
        h.push_back({"Referer", settings.tv_page});
        h.push_back({"X-YouTube-Client-Name", "7"});
        // Comes from the same source as the version in the body's context, so the two agree.
        h.push_back({"X-YouTube-Client-Version", query.client().get_client_version(type)});
        break;
    case ClientType::Android:
    case ClientType::Ios:
        // The app types send neither origin nor referer, and their version appears only in the
        // body and not as a header.
        h.push_back({"X-YouTube-Client-Name", type == ClientType::Android ? "3" : "5"});
        h.push_back({"X-Goog-Api-Format-Version", "2"});
        break;
    }
    h.push_back({"Content-Type", "application/json"});
    h.push_back({"User-Agent", query.user_agent(type)});
    const auto& own = query.options().visitor_data;
    // Visitor data set in the query's options outranks the value passed in, so a caller's own
    // choice holds for follow-up pages too. With neither present the header is left out.
    if (own) {
        h.push_back({"X-Goog-EOM-Visitor-Id", *own});
    } else if (visitor_data) {
        h.push_back({"X-Goog-EOM-Visitor-Id", *visitor_data});
    }

    std::optional<std::string> login_cookie;
    // Login is used only when asked for. The Android and iOS types match neither branch below, so
    // their requests go out without credentials even then.
    if (query.options().auth == true) {
        if (is_browser(type)) {
            auto cookie = query.client().user_auth_cookie();
            if (!cookie) return std::unexpected(cookie.error());
            // The hash is optional: if none can be made from the cookie, the request carries on
            // without this header instead of failing.
            if (auto hash = query.sapisidhash_header(cookie->cookie, type)) h.push_back({"Authorization", *hash});
            if (cookie->session_index) h.push_back({"X-Goog-AuthUser", *cookie->session_index});
            if (cookie->channel_syncid) h.push_back({"X-Goog-PageId", *cookie->channel_syncid});
            login_cookie = cookie->cookie;
        } else if (type == ClientType::Tv) {
            // May renew the token first, so building a TV request can wait for a network call or
            // for a renewal started by another thread.
            auto token = access_token(query.client());
            if (!token) return std::unexpected(token.error());
            h.push_back({"Authorization", fmt::format("Bearer {}", *token)});
        }
    }
    if (is_browser(type)) h.push_back({"Cookie", login_cookie.value_or("SOCS=CAISAiAD")});
    return request;
}

// Each tab has a fixed parameter string, which goes into the body unchanged.
std::string_view channel_tab_params(ChannelTab tab)
{
    switch (tab) {
    case ChannelTab::Videos: return "EgZ2aWRlb3PyBgQKAjoA";
    case ChannelTab::Shorts: return "EgZzaG9ydHPyBgUKA5oBAA%3D%3D";
    case ChannelTab::Streams: return "EgdzdHJlYW1z8gYECgJ6AA%3D%3D";
    case ChannelTab::Playlists: return "EglwbGF5bGlzdHMgAQ%3D%3D";
    case ChannelTab::Search: return "EgZzZWFyY2jyBgQKAloA";
    }
    // Reached only by a value outside the enumeration; without this line such a call would run off
    // the end of the function.
    return {};
}

// Besides the id, the body confirms the content checks in advance, so that the reply need not stop
// at a confirmation prompt.
json::Tree video_request_body(const InnertubeContext& context, const std::string& video_id)
{
    auto members = with_context(context);
    members.push_back({"video_id", text(video_id)});
    members.push_back({"content_check_ok", json::Tree{true}});
    members.push_back({"racy_check_ok", json::Tree{true}});
    return json::Tree{std::move(members)};
}

// The token is the only input next to the context: it stands for the listing and the position in
// it, so no id or query is repeated.
json::Tree continuation_request_body(const InnertubeContext& context, const std::string& continuation)
{
    auto members = with_context(context);
    members.push_back({"continuation", text(continuation)});
    return json::Tree{std::move(members)};
}

json::Tree search_request_body(const InnertubeContext& context, const std::string& query, const std::string& params)
{
    auto members = with_context(context);
    members.push_back({"query", text(query)});
    // Added even when it is empty, unlike the optional context fields, because it does not pass
    // through put_text.
    members.push_back({"params", text(params)});
    return json::Tree{std::move(members)};
}

json::Tree browse_request_body(const InnertubeContext& context, const std::string& browse_id)
{
    auto members = with_context(context);
    members.push_back({"browseId", text(browse_id)});
    return json::Tree{std::move(members)};
}

// Same as browse_request_body plus a parameter string, for pages where the id alone does not
// select the view.
json::Tree browse_params_request_body(const InnertubeContext& context, const std::string& browse_id,
                                      const std::string& params)
{
    auto members = with_context(context);
    members.push_back({"browseId", text(browse_id)});
    members.push_back({"params", text(params)});
    return json::Tree{std::move(members)};
}

json::Tree channel_browse_request_body(const InnertubeContext& context, const std::string& browse_id, ChannelTab tab,
                                       const std::optional<std::string>& query)
{
    auto members = with_context(context);
    members.push_back({"browseId", text(browse_id)});
    members.push_back({"params", text(std::string(channel_tab_params(tab)))});
    // An absent query leaves the member out, while a present but empty one is sent as an empty
    // string. The choice of tab does not affect this, so a caller using the search tab has to pass
    // the query itself.
    if (query) members.push_back({"query", text(*query)});
    return json::Tree{std::move(members)};
}

} // namespace skelda::client
