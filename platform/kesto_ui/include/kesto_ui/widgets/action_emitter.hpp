#pragma once

#include "kesto_actions/binding.hpp"

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace kesto_ui::widget {

using kesto_actions::ActionBinding;
using kesto_actions::AvailableActions;
using kesto_actions::ControlInvocation;

// A binding as reported to the action system, under the control's key.
struct ControlBindingMetadata {
    std::string key;
    std::optional<ActionBinding> binding;
};

// Queues the invocations of one binding until the action system takes them.
class ActionEmitter {
public:
    static constexpr std::size_t backlog_capacity = 64;

    ActionEmitter() = default;
    explicit ActionEmitter(std::optional<ActionBinding> binding) : binding_(std::move(binding)) {}

    // Queues one invocation, evicting the oldest when the backlog is full. An emitter without a
    // binding, or one found unavailable, queues nothing and still succeeds; only a binding that
    // cannot build its invocation fails.
    std::expected<void, std::string> emit();
    std::optional<ControlInvocation> take();
    // An unavailable binding drops what was queued for it.
    void refresh_availability(const AvailableActions& available);

    const std::optional<ActionBinding>& binding() const { return binding_; }
    bool available() const { return available_; }
    std::size_t backlog_size() const { return backlog_.size(); }

private:
    std::optional<ActionBinding> binding_;
    std::deque<ControlInvocation> backlog_;
    bool available_ = true;
};

} // namespace kesto_ui::widget
