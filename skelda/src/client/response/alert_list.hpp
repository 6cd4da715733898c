#pragma once

#include "skelda/response/badge.hpp"

#include "json/decode.hpp"

#include <optional>
#include <vector>

namespace skelda::response {

// Alerts are decoration: `null` gives none, and a list that fails as a whole gives an empty one.
struct AlertList {
    static json::Status decode(const json::Value& value, std::optional<std::vector<Alert>>& out)
    {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        std::vector<Alert> alerts;
        if (!json::decode_into(value, alerts)) alerts.clear();
        out = std::move(alerts);
        return {};
    }
};

} // namespace skelda::response
