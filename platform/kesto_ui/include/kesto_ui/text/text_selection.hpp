#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The system clipboard as the widgets see it. The launcher installs the window's clipboard; until
// then (tests, still images) a private in-process one holds the text.
namespace kesto_ui::text_selection {

class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    virtual bool set_text(std::string_view text) = 0;
    virtual std::optional<std::string> text() = 0;
};

// An empty pointer puts the in-process clipboard back.
void install_clipboard(std::shared_ptr<ClipboardBackend> backend);

bool clipboard_copy(std::string_view text);
std::optional<std::string> clipboard_paste();

} // namespace kesto_ui::text_selection
