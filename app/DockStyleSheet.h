#pragma once

#include "widgets/theme/UiTheme.h"

#include <QString>

namespace VRO {

// Style sheet of the docking widgets (areas, title bars, tabs, splitter
// handles, title-bar buttons) for a theme palette.
QString buildAdsStyleSheet(const UiTheme::Palette &palette);

} // namespace VRO
