#pragma once

// The Library panel's widgets: built together with the panel, living as
// long as it, and owned by Qt through their parents.
#include "app/panels/LibraryPanelFwd.h"

class QWidget;

namespace VRO {

struct LibraryPanelControls
{
    // The top row.
    QToolButton *back = nullptr;
    QToolButton *forward = nullptr;
    QLineEdit *search = nullptr;
    QToolButton *savedSearches = nullptr;
    QComboBox *scope = nullptr;
    QComboBox *sort = nullptr;
    QToolButton *inUse = nullptr;
    QToolButton *unused = nullptr;
    QComboBox *viewMode = nullptr;
    QSlider *thumbSize = nullptr;
    QHBoxLayout *topRow = nullptr;
    // The catalogue's developer menu at the end of the top row; null
    // without a catalogue.
    QToolButton *devButton = nullptr;
    QAction *devEditAction = nullptr;
    // Below it: the path of the folder shown, the tree beside the grid.
    QWidget *breadcrumb = nullptr;
    QHBoxLayout *breadcrumbLayout = nullptr;
    QSplitter *splitter = nullptr;
    LibraryTreeWidget *tree = nullptr;
    LibraryTypeFilter *types = nullptr;
    LibraryGridWidget *grid = nullptr;
    LibraryItemDelegate *delegate = nullptr;
    QLabel *count = nullptr;
    // The catalogue's downloads.
    QProgressBar *progress = nullptr;

    QListWidget *itemList() const;
    QTreeWidget *folderTree() const;
};

} // namespace VRO
