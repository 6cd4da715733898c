#pragma once

#include <any>

namespace kesto_ui::widget {

// The application's pending list of control intents, as intent-mode controls see it: they push
// a copy of the intent they were bound to. The kit never looks inside an intent.
class IntentSink {
public:
    virtual ~IntentSink() = default;
    virtual void push_intent(const std::any& intent) = 0;
};

} // namespace kesto_ui::widget
