#pragma once

#include "backend/live/botguard.hpp"
#include "backend/live/live_catalogue.hpp"
#include "backend/live/reply_memo.hpp"
#include "library/service_endpoints.hpp"

#include "skelda/client/skelda.hpp"

#include <memory>

namespace kesto_tasks {
class Runtime;
}

namespace ambro::backend::live {

// The catalogue through the InnerTube client. Each operation blocks its caller until the client's
// calls are done; the client's own work runs on the backend's runtime.
class LiveBackend final : public LiveCatalogue {
public:
    LiveBackend(std::shared_ptr<kesto_tasks::Runtime> runtime, skelda::Skelda client, std::string_view label,
                ServiceEndpoints endpoints);
    ~LiveBackend() override;
    LiveBackend(const LiveBackend&) = delete;
    LiveBackend& operator=(const LiveBackend&) = delete;

    std::string_view name() const override { return label_; }
    std::expected<api::Feed, api::BackendError> search(std::string_view query) override;
    std::expected<api::Feed, api::BackendError> video(std::string_view video_id) override;
    std::expected<api::Feed, api::BackendError> channel(std::string_view channel_id) override;
    std::expected<api::Feed, api::BackendError> related(std::string_view video_id) override;
    std::expected<api::Feed, api::BackendError> trending() override;
    std::expected<std::vector<Comment>, api::BackendError> comments(std::string_view video_id) override;
    std::expected<api::Feed, api::BackendError> popular_search(std::string_view seed) override;

    std::expected<SearchItems, api::BackendError> search_items(std::string_view query) override;
    std::expected<api::PlaylistPage, api::BackendError> live_playlist(std::string_view playlist_id) override;
    void begin_need() override;

private:
    using Details = std::expected<skelda::model::VideoDetails, skelda::error::Error>;
    using Found = std::expected<skelda::model::SearchResult, skelda::error::Error>;
    Details details_of(std::string_view video_id);
    Found search_of(std::string_view query);

    std::shared_ptr<kesto_tasks::Runtime> runtime_;
    skelda::Skelda client_;
    std::string_view label_;
    ServiceEndpoints endpoints_;
    ReplyMemo<Details> watch_pages_{std::chrono::seconds(30)};
    ReplyMemo<Found> searches_{std::chrono::seconds(30)};
};

inline constexpr std::string_view botguard_label = "botguard enabled (streams available)";
inline constexpr std::string_view metadata_only_label = "no_botguard (metadata only)";
// Comments kept of the first page.
inline constexpr std::size_t max_comments = 60;

std::expected<std::unique_ptr<LiveBackend>, api::BackendError>
build_skelda_backend(std::unique_ptr<BotguardProvider> botguard, const ServiceEndpoints& endpoints = {});
std::expected<std::unique_ptr<LiveBackend>, api::BackendError>
build_metadata_only_backend(const ServiceEndpoints& endpoints = {});

// The client's settings for the given endpoints.
skelda::SkeldaSettings skelda_settings(const ServiceEndpoints& endpoints);

} // namespace ambro::backend::live
