#pragma once

#include <QPoint>

namespace VRO {

// After a dock or window resize the window system may keep showing the
// resize cursor over widgets that never asked for it. When the cursor of
// the top-level window under the pointer (or the override cursor) is a
// resize or move shape and the widget under the pointer shows none of
// those itself, the window's cursor goes back to the arrow.
void clearStaleNativeResizeCursor();

// The same at a global position; true when the cursor was reset.
bool clearStaleNativeResizeCursorAt(const QPoint &globalPos);

} // namespace VRO
