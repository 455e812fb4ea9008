/*
 * Hands out grid and tree as Qt base classes, where their types are complete.
 */
#include "app/panels/LibraryPanelControls.h"

#include "app/panels/LibraryPanelWidgets.h"

namespace VRO {

QListWidget *LibraryPanelControls::itemList() const
{
    return grid;
}

QTreeWidget *LibraryPanelControls::folderTree() const
{
    return tree;
}

} // namespace VRO
