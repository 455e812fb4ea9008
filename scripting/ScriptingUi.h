#pragma once

class QMainWindow;

namespace VRO::Scripting {

// Wires scripting to the main window once it is built: a menu host as the
// window's child, the "&Scripts" menu before "&Help" (last without one), the
// script manager's start-up, and its shutdown when the application quits.
// Does nothing for a null window.
void installScriptingUi(QMainWindow *window);

} // namespace VRO::Scripting
