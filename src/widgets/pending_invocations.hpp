#pragma once

#include "actions/intent.hpp"

#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/intent_sink.hpp"

#include <any>
#include <memory>
#include <utility>
#include <vector>

namespace ambro {

// The intents queued by controls while one event is routed, in push order. Shared between the
// application and every control that can queue; UI thread only.
class PendingInvocations final : public kesto_ui::widget::IntentSink {
public:
    void push_invocation(ControlIntent intent) { queued_.push_back(std::move(intent)); }

    // All queued intents in push order; the queue is left empty.
    std::vector<ControlIntent> take_invocations() { return std::exchange(queued_, {}); }

    // What a bound control pushes; anything that is not a `ControlIntent` was bound by mistake
    // and is dropped.
    void push_intent(const std::any& intent) override;

private:
    std::vector<ControlIntent> queued_;
};

using SharedPendingInvocations = std::shared_ptr<PendingInvocations>;

SharedPendingInvocations new_pending_invocations();

// Makes `control` queue `intent` into `pending` when activated, titled with the intent's title.
kesto_ui::widget::flex::Flex bind_control_intent(kesto_ui::widget::flex::Flex control,
                                                 const SharedPendingInvocations& pending, ControlIntent intent);

} // namespace ambro
