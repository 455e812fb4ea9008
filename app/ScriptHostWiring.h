#pragma once

namespace VRO {

class MainWindow;

// Fills the scripting host record with the window's document, save, import,
// sheet export and idle-wait actions; clearScriptHost empties it again before
// the window goes.
void installScriptHost(MainWindow *window);
void clearScriptHost();

} // namespace VRO
