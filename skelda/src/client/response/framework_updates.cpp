#include "skelda/response/framework_updates.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {

json::Status MutationOrError::Good::json_decode(const json::Value& value, Good& out)
{
    static constexpr auto schema =
        json::variant_record<Good>("MutationOrError::Good", json::required<&Good::entity_key>("entityKey"),
                                   json::required<&Good::payload>("payload"))
            .object_only();
    return schema.decode(value, out);
}

json::Status MutationOrError::json_decode(const json::Value& value, MutationOrError& out)
{
    static constexpr auto schema = json::untagged<&MutationOrError::value>("MutationOrError");
    return schema.decode(value, out);
}

json::Status EntityMutations::json_decode(const json::Value& value, EntityMutations& out)
{
    if (value.kind() != json::Kind::array) {
        return std::unexpected(json::invalid_type(value, "sequence of entity mutations"));
    }
    out.entries.clear();
    out.warnings.clear();
    out.entries.reserve(value.size());
    for (json::Value element : value.items()) {
        MutationOrError mutation;
        if (auto status = MutationOrError::json_decode(element, mutation); !status) return status;
        if (auto* good = std::get_if<MutationOrError::Good>(&mutation.value)) {
            out.entries.insert_or_assign(std::move(good->entity_key), std::move(good->payload));
        } else {
            // Why the good form failed is not kept; the element's own text is the warning.
            out.warnings.push_back(json::dropped_item_warning(element));
        }
    }
    return {};
}

json::Status EntityBatchUpdate::json_decode(const json::Value& value, EntityBatchUpdate& out)
{
    static constexpr auto schema = json::record<EntityBatchUpdate>(
        "EntityBatchUpdate", json::required<&EntityBatchUpdate::mutations>("mutations"));
    return schema.decode(value, out);
}

json::Status FrameworkUpdates::json_decode(const json::Value& value, FrameworkUpdates& out)
{
    static constexpr auto schema = json::record<FrameworkUpdates>(
        "FrameworkUpdates", json::required<&FrameworkUpdates::entity_batch_update>("entityBatchUpdate"));
    return schema.decode(value, out);
}

} // namespace skelda::response
