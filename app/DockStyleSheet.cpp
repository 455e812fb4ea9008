/*
 * Fills one fixed style sheet pattern with colours from the palette, so a changed theme needs a
 * new call and its result applied again.
 */
#include "app/DockStyleSheet.h"

namespace VRO {

QString buildAdsStyleSheet(const UiTheme::Palette &palette)
{
    // The role is an index into a table of pointers to palette members, so reordering
    // UiTheme::k_roles would silently recolour the docks.
    const auto colour = [&palette](int role) { return UiTheme::rgba(palette.*UiTheme::k_roles[role]); };
    static const QString pattern = QStringLiteral(
        "ads--CDockContainerWidget { background: %1; }"
        "ads--CDockAreaWidget { background: %2; border: 1px solid %3; }"
        "ads--CDockAreaTitleBar { background: %4; border-bottom: 1px solid %3;   padding: 0 %6px; min-height: 18px; }"
        "ads--CDockSplitter::handle { background: %3; }"
        "ads--CDockWidgetTab { background: %4; border: none; padding: 1px %5px; }"
        "ads--CDockWidgetTab[activeTab=\"true\"] { background: %2;   border-top: 2px solid %7; }"
        "ads--CDockWidgetTab QLabel { color: %8; background: transparent; %9 }"
        "ads--CDockWidgetTab[activeTab=\"true\"] QLabel { color: %10; }"
        "ads--CTitleBarButton { background: transparent; border: none;   border-radius: %11px; padding: 1px; "
        "qproperty-iconSize: 12px 12px; }"
        "ads--CTitleBarButton:hover { background: %12; }");
    // Arguments match the markers by position: %3, the border and splitter colour, takes
    // colour(2), and %7, the active tab's top line, takes colour(21). A new marker in the middle
    // shifts all that follow.
    return pattern.arg(colour(0), colour(9), colour(2), colour(10), QStringLiteral("8"), QStringLiteral("8"),
                       colour(21), colour(15), QString(), colour(14), QStringLiteral("3"), colour(18));
}

} // namespace VRO
