/*
 * Builds the resource tree, looks things up in it, renders it as text and produces the JSON of an
 * invocation. Specs and resources are assembled by chained calls that work on an rvalue, change
 * one part and move the whole object on. For input actions `build_json` joins the pieces: it
 * derives bounds from the parameters, checks the arguments against them, runs the encoder and
 * compares the contract of its result. The lookups return pointers into the tree, which hold only
 * while the vectors that own the elements are left unchanged.
 */
#include "kesto_actions/resource.hpp"

#include "kesto_actions/input_description.hpp"

#include <fmt/format.h>

namespace kesto_actions {
namespace {

void dump_into(std::string& out, const Resource& resource, int depth)
{
    // Two spaces per level, and action lines add two more: at depth 1 a resource starts after 2
    // spaces and its actions after 4.
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += fmt::format("{}{} [{}] \"{}\"\n", indent, resource.id, resource.kind, resource.label);
    for (const ActionSpec& action : resource.actions) {
        out += fmt::format("{}  - {} \"{}\" {}", indent, action.name, action.label, action.contract);
        if (action.payload) out += fmt::format(" {}", *action.payload);
        for (const ActionParam& param : action.params) out += fmt::format(" input({})", param.name);
        if (action.collaborative) out += " collaborative";
        // Class 0 is the default and is left out, so a line without a class means 0.
        if (action.operation_class != 0) out += fmt::format(" class={}", action.operation_class);
        if (action.is_destructive) out += " destructive";
        if (action.is_privileged) out += " privileged";
        if (action.payload_contract)
            out += fmt::format(" effects=[{}]", fmt::join(action.payload_contract->effects, ","));
        if (action.description) out += fmt::format(" -- {}", *action.description);
        if (action.unavailable)
            out += fmt::format(" (unavailable {}: {})", action.unavailable->reason_code, action.unavailable->message);
        out += "\n";
    }
    for (const Resource& child : resource.children) dump_into(out, child, depth + 1);
}

} // namespace

std::optional<std::string_view> ActionArgs::text(std::string_view name) const
{
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    // The view points into `values_` and must not outlive this object.
    return found->second;
}

ActionParam ActionParam::with_schema(std::string schema) &&
{
    schema_json = std::move(schema);
    // `*this` is an lvalue even in an rvalue-qualified method, so without the move the result
    // would be a copy.
    return std::move(*this);
}

ActionSpec ActionSpec::with_payload(std::string name, std::string label, EncodedAction payload)
{
    ActionSpec spec;
    spec.name = std::move(name);
    spec.label = std::move(label);
    spec.contract = std::move(payload.contract);
    spec.payload = std::move(payload.json);
    return spec;
}

ActionSpec ActionSpec::with_input(std::string name, std::string label, std::string contract,
                                  std::vector<ActionParam> params, InputEncoder encoder)
{
    ActionSpec spec;
    spec.name = std::move(name);
    spec.label = std::move(label);
    spec.contract = std::move(contract);
    spec.params = std::move(params);
    spec.encoder = std::move(encoder);
    return spec;
}

ActionSpec ActionSpec::describe(std::string text) &&
{
    description = std::move(text);
    return std::move(*this);
}

ActionSpec ActionSpec::unavailable_because(std::string reason_code, std::string message) &&
{
    unavailable = Unavailability{std::move(reason_code), std::move(message)};
    return std::move(*this);
}

ActionSpec ActionSpec::destructive() &&
{
    is_destructive = true;
    return std::move(*this);
}

ActionSpec ActionSpec::privileged() &&
{
    is_privileged = true;
    return std::move(*this);
}

ActionSpec ActionSpec::with_contract(PayloadContract contract) &&
{
    payload_contract = std::move(contract);
    return std::move(*this);
}

std::expected<std::string, std::string> ActionSpec::build_json(const ActionArgs& args) const
{
    // A fixed payload wins: `args`, `params` and the encoder are then not looked at.
    if (payload) return *payload;
    if (!encoder) return std::unexpected(fmt::format("action {} has no payload", name));
    // The bounds are read afresh from the schemas on each call, and an unreadable schema stops the
    // call before the encoder runs.
    auto input = derive_input(params);
    if (!input) return std::unexpected(fmt::format("action {}: {}", name, input.error()));
    if (auto checked = check_input(*input, args); !checked)
        return std::unexpected(fmt::format("action {}: {}", name, checked.error()));
    auto encoded = enforce_operation_type(encoder(args), contract);
    if (!encoded) return std::unexpected(fmt::format("action {}: {}", name, encoded.error()));
    return std::move(encoded->json);
}

Resource Resource::with_action(ActionSpec action) &&
{
    actions.push_back(std::move(action));
    return std::move(*this);
}

Resource Resource::with_child(Resource child) &&
{
    children.push_back(std::move(child));
    return std::move(*this);
}

const ActionSpec* Resource::action(std::string_view name) const
{
    for (const ActionSpec& spec : actions)
        if (spec.name == name) return &spec;
    return nullptr;
}

const Resource* Resource::find(std::string_view resource_id) const
{
    // The resource itself is tested before its children, so with duplicate ids the outer one is
    // returned.
    if (id == resource_id) return this;
    for (const Resource& child : children)
        if (const Resource* found = child.find(resource_id)) return found;
    return nullptr;
}

std::string dump_resources(const std::vector<Resource>& resources)
{
    std::string out;
    for (const Resource& resource : resources) dump_into(out, resource, 0);
    return out;
}

} // namespace kesto_actions
