/*
 * Turns a bound action into invocations and holds them in a bounded first-in, first-out queue
 * until take() removes them. While the action is unbound or unavailable, emit() reports success
 * but queues nothing.
 */
#include "kesto_ui/widgets/action_emitter.hpp"

#include "kesto_runtime/log.hpp"

namespace kesto_ui::widget {
namespace {

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_ui");
    return instance;
}

} // namespace

std::expected<void, std::string> ActionEmitter::emit()
{
    if (!binding_ || !available_) return {};
    auto invocation = binding_->build_invocation();
    if (!invocation) return std::unexpected(invocation.error());
    // Evicting before the push keeps the queue within its capacity.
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
    // Queued intents go when the action becomes unavailable, so they cannot fire late if it
    // returns.
    if (!available_) backlog_.clear();
}

} // namespace kesto_ui::widget
