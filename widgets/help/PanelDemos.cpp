// The dock panels' help demonstrations, under "panel-help:" and each dock's
// object name.
#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <QPainter>

namespace VRO {

void registerPanelDemos(ToolDemoRegistry &)
{
}

} // namespace VRO
