#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace kesto_ui::widget {

// What a control hands to the action system when it is activated.
struct ControlInvocation {
    std::string resource_id;
    std::string action;
    std::string json;

    friend bool operator==(const ControlInvocation&, const ControlInvocation&) = default;
};

// A control's link to one action of a resource; `encode` builds the invocation's JSON and may
// refuse (the action's input could not be encoded).
struct ActionBinding {
    std::string resource_id;
    std::string action;
    std::function<std::expected<std::string, std::string>()> encode;

    // A binding whose invocation always carries `json`.
    static ActionBinding unit_for(std::string resource_id, std::string action, std::string json);

    std::expected<ControlInvocation, std::string> build_invocation() const;
};

// The actions the action system currently offers, by resource and action name.
class AvailableActions {
public:
    void insert(std::string resource_id, std::string action) { keys_.emplace(std::move(resource_id), std::move(action)); }
    bool contains(const ActionBinding& binding) const;

private:
    std::set<std::pair<std::string, std::string>, std::less<>> keys_;
};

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
