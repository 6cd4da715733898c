/*
 * Turns a control's activation into an invocation that waits in a bounded queue. `emit` encodes
 * the payload at that moment and appends it, `take` hands out the oldest first, and
 * `refresh_availability` opens or shuts the way in by looking the binding up among the available
 * actions.
 */
#include "kesto_ui/widget/action_emitter.hpp"

#include "kesto_runtime/log.hpp"

namespace kesto_ui::widget {
namespace {

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_ui");
    return instance;
}

} // namespace

ActionBinding ActionBinding::unit_for(std::string resource_id, std::string action, std::string json)
{
    // The encoder owns the text and returns a copy, so the same binding can be emitted repeatedly.
    return {std::move(resource_id), std::move(action),
            [json = std::move(json)]() -> std::expected<std::string, std::string> { return json; }};
}

std::expected<ControlInvocation, std::string> ActionBinding::build_invocation() const
{
    if (!encode) return std::unexpected("action binding has no encoder");
    auto json = encode();
    if (!json) return std::unexpected(json.error());
    return ControlInvocation{resource_id, action, std::move(*json)};
}

bool AvailableActions::contains(const ActionBinding& binding) const
{
    return keys_.contains(std::pair{binding.resource_id, binding.action});
}

std::expected<void, std::string> ActionEmitter::emit()
{
    // Unbound or unavailable counts as success with nothing queued; an error means the encoding
    // failed.
    if (!binding_ || !available_) return {};
    auto invocation = binding_->build_invocation();
    if (!invocation) return std::unexpected(invocation.error());
    // Checked after encoding, so a failed encoding evicts nothing.
    if (backlog_.size() >= backlog_capacity) {
        logger().warn("control invocation backlog full; evicting oldest intent",
                      {kesto_runtime::log::field("capacity", backlog_capacity)});
        backlog_.pop_front();
    }
    backlog_.push_back(std::move(*invocation));
    return {};
}

std::optional<ControlInvocation> ActionEmitter::take()
{
    if (backlog_.empty()) return std::nullopt;
    ControlInvocation oldest = std::move(backlog_.front());
    backlog_.pop_front();
    return oldest;
}

void ActionEmitter::refresh_availability(const AvailableActions& available)
{
    available_ = binding_ && available.contains(*binding_);
    // Intents still waiting are dropped, so they cannot surface once the action returns.
    if (!available_) backlog_.clear();
}

} // namespace kesto_ui::widget
