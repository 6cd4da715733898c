#pragma once

#include "library/backend.hpp"
#include "library/model.hpp"

#include <memory>

namespace ambro {

// The library model as a catalogue: answers from copies of its own records, never changing them.
class ModelBackend final : public api::Backend {
public:
    explicit ModelBackend(AmbroModel model) : model_(std::move(model)) {}

    std::string_view name() const override { return "offline sample"; }
    std::expected<api::Feed, api::BackendError> search(std::string_view query) override;
    std::expected<api::Feed, api::BackendError> video(std::string_view video_id) override;
    std::expected<api::Feed, api::BackendError> channel(std::string_view channel_id) override;
    std::expected<api::Feed, api::BackendError> related(std::string_view video_id) override;
    // Every video by view count, highest first; equal counts keep model order.
    std::expected<api::Feed, api::BackendError> trending() override;

    const AmbroModel& model() const { return model_; }

private:
    AmbroModel model_;
};

} // namespace ambro
