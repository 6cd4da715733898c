/*
 * Connects the typed actions to the platform's action system. On the way out, a value is encoded
 * as its contract name and JSON, with a label made from its variant name. On the way in, the
 * decoder registered for a contract parses the JSON and returns the action bound to a document
 * writer, or an error with the path to the bad field. Applying the result then hands the action
 * and the transaction to that writer.
 */
#include "actions/action_contracts.hpp"

#include "actions/action_json.hpp"

#include "kesto_actions/document_action.hpp"
#include "kesto_actions/humanize.hpp"

#include <memory>
#include <string>
#include <variant>

namespace ambro {
namespace {

// A decoded action bound to the writer of its document.
template <class Action>
class WrittenAction final : public kesto_actions::DocumentAction {
public:
    // Takes over the action but keeps a reference to the writer, so it must not outlive it.
    WrittenAction(Action action, const DocumentWriter<Action>& writer, bool collaborative)
        : action_(std::move(action)), writer_(writer), collaborative_(collaborative)
    {
    }
    // Uses the debug text, which keeps an action's fields readable by name.
    std::string fmt() const override { return debug_text(action_); }
    std::expected<void, kesto_actions::ActionError> apply(automerge::Transaction& transaction) const override
    {
        return writer_.apply(action_, transaction);
    }
    bool is_collaborative() const override { return collaborative_; }

private:
    Action action_;
    const DocumentWriter<Action>& writer_;
    bool collaborative_;
};

using Decoded = std::expected<std::unique_ptr<kesto_actions::DocumentAction>, kesto_actions::ActionError>;

// Flattens the error path into dotted text: the key "items" followed by index 2 becomes "items.2".
// An error at the root leaves the path empty.
kesto_actions::ActionError decode_error(const json::Error& error)
{
    kesto_actions::ActionError out{kesto_actions::ActionError::Kind::Decode, error.text()};
    for (const json::PathStep& step : error.path) {
        if (!out.path.empty()) out.path += '.';
        if (const auto* key = std::get_if<std::string>(&step))
            out.path += *key;
        else
            out.path += std::to_string(std::get<std::size_t>(step));
    }
    // The position is copied when the decoder knows it and otherwise stays unset.
    if (error.position)
        out.position = kesto_actions::ActionError::PayloadPosition{error.position->line, error.position->column};
    return out;
}

kesto_actions::ActionContext context_for(std::string_view app_id, std::string_view actor, std::string_view name)
{
    std::string label = kesto_actions::humanize_identifier(name);
    // Keeps the label from being empty when the name yields no words.
    if (label.empty()) label = "Update";
    return {std::string(app_id), std::string(actor), std::move(label)};
}

} // namespace

kesto_actions::EncodedAction encode_action(const AmbroAction& action)
{
    return {std::string(action_contract), to_json(action)};
}

kesto_actions::EncodedAction encode_operation(const AmbroOperation& operation)
{
    return {std::string(operation_contract), to_json(operation)};
}

kesto_actions::EncodedAction encode_owner_history_action(const OwnerHistoryAction& action)
{
    return {std::string(owner_history_contract), to_json(action)};
}

kesto_actions::ActionContext action_label(std::string_view app_id, std::string_view actor, const AmbroAction& action)
{
    return context_for(app_id, actor, name_of(action));
}

kesto_actions::ActionContext owner_history_label(std::string_view app_id, const OwnerHistoryAction& action)
{
    // The actor is fixed here, so callers cannot choose another one for owner history.
    return context_for(app_id, owner_history_actor, name_of(action));
}

void register_action_contracts(kesto_actions::ActionRegistry& registry, const DocumentWriter<AmbroAction>& library)
{
    // The decoder captures the writer by reference and runs later, once per payload.
    registry.register_contract(std::string(action_contract), [&library](std::string_view json) -> Decoded {
        auto action = decode_action_payload(json);
        if (!action) return std::unexpected(decode_error(action.error()));
        // Read before the action is moved. Inside the call below, the move could come first, as
        // argument order is not fixed.
        const bool collaborative = is_collaborative(*action);
        return std::make_unique<WrittenAction<AmbroAction>>(std::move(*action), library, collaborative);
    });
}

void register_owner_history_contract(kesto_actions::ActionRegistry& registry,
                                     const DocumentWriter<OwnerHistoryAction>& history)
{
    registry.register_contract(std::string(owner_history_contract), [&history](std::string_view json) -> Decoded {
        auto action = decode_owner_history_payload(json);
        if (!action) return std::unexpected(decode_error(action.error()));
        // Owner history is always marked as not collaborative.
        return std::make_unique<WrittenAction<OwnerHistoryAction>>(std::move(*action), history, false);
    });
}

} // namespace ambro
