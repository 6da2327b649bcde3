/*
 * Works out the smallest scroll that brings a rectangle into the viewport, with y up and positions
 * growing downwards.
 */
#include "platform/engine/Scrollable.h"

#include <algorithm>

namespace velquin::platform {

void Scrollable::Reveal(const Rect& rect)
{
    const Rect view = Viewport();
    // The margin shrinks for a tall control: 380 high in a view of 400 leaves 10 on each side, not
    // 24.
    const float room = std::min(kRevealRoom, std::max(0.0f, (view.size.y - rect.size.y) / 2));
    const float viewTop = view.centre.y + view.size.y / 2 - room;
    const float viewBottom = view.centre.y - view.size.y / 2 + room;
    const float top = rect.centre.y + rect.size.y / 2;
    const float bottom = rect.centre.y - rect.size.y / 2;
    if (top > viewTop || rect.size.y > viewTop - viewBottom)
        ScrollBy(viewTop - top); // above (or taller than) what shows: its top to the top
    else if (bottom < viewBottom)
        ScrollBy(viewBottom - bottom);
}

} // namespace velquin::platform
