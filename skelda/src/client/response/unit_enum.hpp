#pragma once

#include "json/enums.hpp"

namespace skelda::response {

// Some enums also come as {"NAME": {}}; the framework's unit enums take only {"NAME": null}.
template <class Schema, class E>
json::Status decode_unit_or_empty_payload(const Schema& schema, const json::Value& value, E& out)
{
    if (value.kind() == json::Kind::object && value.size() == 1) {
        json::Member member = *value.members().begin();
        if (member.value.kind() == json::Kind::object && member.value.size() == 0) {
            auto position = schema.table.identify(member.key);
            if (!position) return std::unexpected(std::move(position.error()));
            return schema.table.visit_at(*position, [&](const auto& variant) -> json::Status {
                out = variant.tag;
                return {};
            });
        }
    }
    return schema.decode(value, out);
}

} // namespace skelda::response
