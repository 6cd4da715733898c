// Placeholder pages until the real builders land; each answers an empty page.
#include "screens/screens.hpp"

namespace ambro::screens {

// A bare column without children; the model and the width passed in have no effect on it.
Flex nav_rail(const AmbroModel&, const LayoutContext&, double) { return Flex::column(); }
// Returns a row, not a column. Nothing is bound to the pending invocations, so this bar queues no
// intent.
Flex top_bar(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, bool, const TextCell&, bool)
{
    return Flex::row();
}
// Wraps an empty column, so the caller still receives a real Scrollable to place.
Scrollable home_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&)
{
    return Scrollable::with_child(Flex::column());
}
Scrollable trending_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&)
{
    return Scrollable::with_child(Flex::column());
}
Scrollable subscriptions_screen(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&,
                                const Images&)
{
    return Scrollable::with_child(Flex::column());
}

} // namespace ambro::screens
