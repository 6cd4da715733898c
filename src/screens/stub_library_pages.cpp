// Placeholder pages until the real builders land; each answers an empty page.
#include "screens/screens.hpp"

namespace ambro::screens {

// Answers no widget at all, not an empty one, so a caller must test the optional before using it.
std::optional<Flex> command_palette(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&,
                                    const TextCell&)
{
    return std::nullopt;
}
// The parameters are unnamed because none is read; the signature alone has to match the
// declaration.
Scrollable channel_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&,
                          const std::string&)
{
    return Scrollable::with_child(Flex::column());
}
Scrollable playlist_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&,
                           const std::string&)
{
    return Scrollable::with_child(Flex::column());
}
Scrollable history_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&)
{
    return Scrollable::with_child(Flex::column());
}
// Takes the whole AmbroModel, whereas the settings page in settings_screen.cpp takes a
// LibraryProjection. The differing first parameter makes these two separate overloads, so both can
// be linked together.
Scrollable settings_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&,
                           const SyncStatus&, const InviteBuffer&)
{
    return Scrollable::with_child(Flex::column());
}

} // namespace ambro::screens
