/*
 * Declares Qt widget classes and VRO types without including their headers, which is enough for
 * pointers and references. Code that calls into one of them, or holds it by value, must include
 * its full definition.
 */
#pragma once

// The types the Library panel's header names by pointer or reference only.
class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace VRO {

class Asset;
class CloudCatalogSource;
struct ContentTypeDescriptor;
class Document;
class DocumentAssetCatalog;
class DocumentAssetStore;
class DocumentObject;
class DocumentSource;
class GlobalLibrarySource;
// Defined in LibraryPanelGrid.cpp, so other files can only pass it by reference or pointer.
struct GridListing;
class LibraryGridWidget;
class LibraryItemDelegate;
class LibrarySource;
class LibraryTreeWidget;
class LibraryTypeFilter;
class SceneGroup;
class TitleBlockLayout;
class UserLibraryStore;
class VROFolderSource;

} // namespace VRO
