// Placeholder pages until the real builders land; each answers an empty page.
#include "screens/screens.hpp"

namespace ambro::screens {

// The trailing number is ignored like the other arguments, so the result is the same for each
// call.
Scrollable queue_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&,
                        double)
{
    return Scrollable::with_child(Flex::column());
}
// The shared player is accepted but neither placed in the returned tree nor touched, so calling
// this leaves playback as it was.
Scrollable watch_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&,
                        const std::string&, const widgets::player_host::SharedPlayer&, double, double)
{
    return Scrollable::with_child(Flex::column());
}
Scrollable search_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&,
                         const std::string&)
{
    return Scrollable::with_child(Flex::column());
}

} // namespace ambro::screens
