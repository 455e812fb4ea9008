#pragma once

// Include after Qt and GoogleTest: X11 defines macros they use as names.
// For suites that press keys through the X server's test extension: the
// focus has to be where the keys should go first.
#include "support/WaitUntil.h"

#include <X11/Xlib.h>

namespace VRO::test {

// Gives `window` the input focus once it is mapped; false if it never is.
inline bool focusWindow(Display *display, Window window)
{
    return waitUntil([&] {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == window;
    }, 2000);
}

} // namespace VRO::test
