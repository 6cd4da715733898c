#pragma once

// Declarations for headers that only pass these types along.
namespace kesto_ui {

class Scene;
struct Theme;

namespace text_render {
class TextRenderer;
}

namespace widget {
class Widget;
}

} // namespace kesto_ui
