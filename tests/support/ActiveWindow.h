#pragma once

#include "support/WaitUntil.h"

#include <QWidget>

namespace VRO::test {

// Makes `window` the active window for key presses. Windows of suites
// sharing the X server may take the activation back, so it asks again until
// the window has it, within the bound; false if it never does.
inline bool activateWindow(QWidget &window, int ms = 20000)
{
    return waitUntil([&] {
        window.activateWindow();
        return window.isActiveWindow();
    }, ms);
}

} // namespace VRO::test
