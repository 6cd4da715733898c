/*
 * Connects controls that carry their intent as `std::any` to the typed queue.
 */
#include "widgets/pending_invocations.hpp"

#include <string>

namespace ambro {

void PendingInvocations::push_intent(const std::any& intent)
{
    // The pointer form of `any_cast` yields null on another type instead of throwing.
    if (const auto* control = std::any_cast<ControlIntent>(&intent)) push_invocation(*control);
}

SharedPendingInvocations new_pending_invocations() { return std::make_shared<PendingInvocations>(); }

kesto_ui::widget::flex::Flex bind_control_intent(kesto_ui::widget::flex::Flex control,
                                                 const SharedPendingInvocations& pending, ControlIntent intent)
{
    // Must be read before the next line moves the intent away.
    std::string title(action_title(intent));
    return std::move(control).bind_intent(pending, std::any(std::move(intent)), std::move(title));
}

} // namespace ambro
