/*
 * Sends text copy and paste through one process-wide backend that can be swapped at run time and
 * starts out in memory. The mutex guards only the pointer: a call works on its own shared_ptr
 * copy, so a backend replaced meanwhile lives until that call ends.
 */
#include "kesto_ui/text/text_selection.hpp"

#include <mutex>

namespace kesto_ui::text_selection {
namespace {

class MemoryClipboard final : public ClipboardBackend {
public:
    bool set_text(std::string_view text) override
    {
        text_ = text;
        return true;
    }
    std::optional<std::string> text() override { return text_; }

private:
    std::optional<std::string> text_;
};

std::mutex clipboard_mutex;
std::shared_ptr<ClipboardBackend>& current()
{
    static std::shared_ptr<ClipboardBackend> backend = std::make_shared<MemoryClipboard>();
    return backend;
}

std::shared_ptr<ClipboardBackend> backend()
{
    std::lock_guard lock(clipboard_mutex);
    return current();
}

} // namespace

void install_clipboard(std::shared_ptr<ClipboardBackend> backend)
{
    std::lock_guard lock(clipboard_mutex);
    // Null puts back a new, empty in-memory clipboard, so callers can use the pointer unchecked.
    current() = backend ? std::move(backend) : std::make_shared<MemoryClipboard>();
}

bool clipboard_copy(std::string_view text) { return backend()->set_text(text); }

std::optional<std::string> clipboard_paste() { return backend()->text(); }

} // namespace kesto_ui::text_selection
