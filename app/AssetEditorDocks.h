#pragma once

#include "library/AssetEditorPanels.h"

namespace VRO {

// The asset editor's canvas with its rulers, palettes, document controls,
// attributes panel and stroke and fill bar, built from the window's own
// panel classes.
AssetEditorPanels assetEditorPanels();

} // namespace VRO
