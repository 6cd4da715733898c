#include "kesto_ui/window/launch.hpp"

#include "compose_cache.hpp"
#include "loop.hpp"
#include "quit_signals.hpp"
#include "window_presenter.hpp"

#include "kesto_ui/text/text_selection.hpp"
#include "kesto_ui/window/wake.hpp"

#include "kesto_locations/locations.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <fmt/format.h>
#include <langinfo.h>
#include <link.h>

#include <clocale>

namespace kesto_ui::launch {
namespace {

class SdlClipboard final : public text_selection::ClipboardBackend {
public:
    bool set_text(std::string_view text) override { return SDL_SetClipboardText(std::string(text).c_str()) == 0; }
    std::optional<std::string> text() override
    {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* raw = SDL_GetClipboardText();
        if (!raw) return std::nullopt;
        std::string out = raw;
        SDL_free(raw);
        return out;
    }
};

LaunchError window_error(std::string what)
{
    return LaunchError{LaunchError::Kind::Window, fmt::format("{}: {}", what, SDL_GetError()), nullptr};
}

// Xlib hands window names over in the locale's encoding: under the C locale a name that is not
// ASCII (a video's title, a dash) is refused whole. The user's own locale when it is UTF-8, else C.UTF-8.
void use_utf8_ctype()
{
    const char* chosen = std::setlocale(LC_CTYPE, "");
    const char* codeset = chosen ? nl_langinfo(CODESET) : nullptr;
    if (!codeset || std::string_view(codeset) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string program_word(std::string_view app_id)
{
    auto dot = app_id.rfind('.');
    return std::string(dot == std::string_view::npos ? app_id : app_id.substr(dot + 1));
}

// Under LeakSanitizer, keeps every library loaded so far (the video drivers SDL pulled in among
// them) resident to exit: the driver roots its allocations in its own globals, and once SDL_Quit unloads
// it they read as leaks of an unknown module.
void keep_loaded_libraries_resident()
{
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name) ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

// SDL and the process-wide hooks, released in reverse on every way out.
struct SdlSession {
    SDL_Window* window = nullptr;
    ~SdlSession()
    {
        wake::set_loop_waker({});
        text_selection::install_clipboard(nullptr);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

} // namespace

std::expected<void, LaunchError> run(const LaunchSpec& spec)
{
    auto args = spec.args ? *spec.args : process_args();
    LaunchArgs parsed = parse_launch_args(args, spec.switches, spec.value_flags);

    auto path = spec.library_path ? spec.library_path : persist::library_path(program_word(spec.app_id));
    if (!path)
        return std::unexpected(LaunchError{LaunchError::Kind::RecordOpen, "no data folder for the library", nullptr});
    auto opener = spec.open_persistence ? spec.open_persistence : PersistenceOpener(persist::open);
    auto record = opener(*path);
    if (!record) {
        auto cause = std::make_shared<const LaunchError>(
            LaunchError{LaunchError::Kind::RecordOpen, record.error().message, nullptr});
        return std::unexpected(LaunchError{LaunchError::Kind::RecordOpen, "the library could not be opened", cause});
    }

    App app;
    if (spec.register_actions) spec.register_actions(app);
    kesto_actions::ActionHost host(app.actions());

    WindowSize size{1280, 800};
    if (spec.initial_window_size) size = spec.initial_window_size(parsed);
    if (parsed.size && !spec.initial_window_size) size = *parsed.size;

    widget::WidgetBox root;
    if (parsed.any() && spec.make_app_from_args) {
        auto made = spec.make_app_from_args(parsed);
        if (!made) return std::unexpected(made.error());
        root = std::move(*made);
    } else if (spec.make_app) {
        root = spec.make_app();
    }
    if (!root)
        return std::unexpected(LaunchError{LaunchError::Kind::App, "the application built no root widget", nullptr});

    use_compose_cache(kesto_locations::cache_dir(), program_word(spec.app_id));
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    prefer_software_framebuffer();
    // Ours below: SDL's handler misses a signal that comes as the loop goes to sleep.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    use_utf8_ctype();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(window_error("SDL"));
    SdlSession session;
    session.window =
        SDL_CreateWindow(window_title(spec).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(size.width),
                         int(size.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!session.window) return std::unexpected(window_error("window"));
    keep_loaded_libraries_resident();

    install_loop_waker();
    text_selection::install_clipboard(std::make_shared<SdlClipboard>());
    SDL_StartTextInput();
    QuitSignals quit_signals([] {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    });
    if (!quit_signals.active())
        logger().warn("SIGINT and SIGTERM will end the program at once, without the save at exit");

    Loop loop(spec, std::move(root), std::move(*record), std::move(host), session.window);
    return loop.run();
}

} // namespace kesto_ui::launch
