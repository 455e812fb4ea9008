#pragma once

// The least forms of the dock panels and controls the main window places
// and binds. Each keeps what the window hands it, under the names the
// window calls, so the panels' own subsystems can fill them in.
#include "widgets/panels/DocumentPanel.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/Scene.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "ui/attributes/AttributesPanel.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/organisation/DocumentControlsPanel.h"
#include "ui/organisation/ModeSwitchWidget.h"
#include "ui/organisation/ObjectOrganizationPanel.h"
#include "ui/organisation/ObjectStackPanel.h"
#include "ui/organisation/UndoRedoPanel.h"
#include "ui/dmx/DmxPatchPanel.h"
#include "ui/schedule/SchedulePanel.h"
#include "tools/snapping/SnapControls.h"
#include "paperwork/ui/SheetControls.h"
#include "library/LibraryItem.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;
class Asset;
class DocumentAssetStore;
class CloudCatalogSource;
class DocumentAssetCatalog;
class DocumentSource;
class GeneralSceneDescription;
class GlobalLibrarySource;
class LibrarySource;
class LibraryTypeFilter;
class TitleBlockLayout;
class VROFolderSource;
class PaperProperties;
class Scene;
class SnapEngine;
class TextViewProvider;
class UserLibraryStore;

class LibraryPanel : public DocumentPanel
{
    Q_OBJECT
public:
    explicit LibraryPanel(QWidget *parent = nullptr);
    UserLibraryStore *userLibrary() const { return library; }
    void setUserLibrary(UserLibraryStore *store);

    // Placing items (bodies in LibraryPanelPlacement.cpp).
    void addLibrarySource(std::shared_ptr<LibrarySource> source);
    QList<LibrarySource *> librarySources() const;
    LibrarySource *librarySource(const QString &sourceId) const;
    // The open document's asset store; fixtures are built from the
    // archives it holds, so without one no fixture is placed.
    void setAssetStore(DocumentAssetStore *store);
    // The open document's folders, colours and tags of its library items.
    void setAssetCatalog(DocumentAssetCatalog *catalogue);
    DocumentAssetStore *assetStore() const { return assets; }
    // Places the item at the scene point as a drop would: inside the open
    // transaction, or as its own step. Lighting devices of the user library
    // and the document's fixture resources become fixtures.
    void placeItemAt(const QString &sourceId, const QString &itemId, const QPointF &at);
    // Writes the point (and the asset store) into a source that places
    // rows, then imports; (0, 0) keeps a rebuilt row's stored positions.
    bool importItemAt(LibrarySource *source, const QString &itemId, const QPointF &at);
    // Only a catalogue's items may need a download.
    bool itemNeedsDownload(const QString &sourceId, const QString &itemId) const;
    // Starts a download only for an item that needs one.
    void prefetchItem(const QString &sourceId, const QString &itemId);
    // Downloads an item that is not local yet and waits for it; true when
    // the item is available afterwards.
    bool ensureItemLocalNow(const QString &sourceId, const QString &itemId);
    // The layout a dropped title block item names: for now those of the
    // document itself (source "document", item = the layout's id).
    TitleBlockLayout *titleBlockLayoutFor(const QString &sourceId, const QString &itemId) const;
    // The item's definition in the document: for "document" the object of
    // that id, otherwise the one imported earlier from the item or, failing
    // that, imported now (bodies in LibraryPanelDefinitions.cpp).
    DocumentObject *importDefinition(const QString &sourceId, const QString &itemId);
    DocumentObject *importDefinitionNow(LibrarySource *source, const QString &itemId);

    // Browsing (bodies in LibraryPanelBrowse.cpp): the document's assets,
    // the user library and the workgroup folder, listed under a search field.
    DocumentSource *documentSource();
    GlobalLibrarySource *userLibrarySource();
    VROFolderSource *workgroupSource() const { return workgroup; }
    // Mounts the shared folder as "Workgroup Library", replacing the one
    // mounted before; empty unmounts it.
    void setWorkgroupDir(const QString &folder);
    // Shows and selects the item; false when its source does not list it.
    bool revealItem(const QString &sourceId, const QString &itemId);
    void focusSearch();
    void refreshAssets();
    void refreshUserLibrary();
    // Built on first use, like the rest of the listing.
    QLineEdit *searchField();
    QListWidget *itemList();
    LibraryTypeFilter *typeFilter();
signals:
    void placementFailed(const QString &message);
    void itemDownloadFinished(const QString &sourceId, const QString &itemId, bool ok);
    void actorDoubleClicked(VRO::Asset *asset);
    void actorExportToLibraryRequested(VRO::Asset *asset);
    void titleBlockLayoutExportRequested(const QString &layoutId);

private:
    void ensureBrowser();
    void rebuildList();
    void applySearch();

    // The document's own fixture resource placed as a fixture; null for
    // any other item.
    DocumentObject *placeFixture(const QString &itemId, const QPointF &at);
    CloudCatalogSource *catalogueOf(const QString &sourceId) const;

    UserLibraryStore *library = nullptr;
    DocumentAssetStore *assets = nullptr;
    DocumentAssetCatalog *catalog = nullptr;
    std::vector<std::shared_ptr<LibrarySource>> sources;
    DocumentSource *docSource = nullptr;
    GlobalLibrarySource *globalSource = nullptr;
    VROFolderSource *workgroup = nullptr;
    QLineEdit *search = nullptr;
    QListWidget *list = nullptr;
    LibraryTypeFilter *types = nullptr;
    // What each row of the list shows, by row.
    QList<LibraryItem> listed;
};

// The built-in questions under a search field (bodies in HelpFaqPanel.cpp).
class HelpFaqPanel : public PanelBase
{
    Q_OBJECT
public:
    struct Row
    {
        QWidget *container = nullptr;
        QToolButton *header = nullptr;
        QLabel *answerLabel = nullptr;
        QString question;
        QString answer;
    };

    explicit HelpFaqPanel(QWidget *parent = nullptr);
    QString helpDescription() const override;
    QString answerHtml(const QString &answer) const;
    const QList<Row> &rows() const { return entries; }
    QLineEdit *searchField() const { return search; }

public slots:
    void applyFilter(const QString &text);
    void onThemeChanged();
    // Opens the help card of a "topic:" link at the pointer; other links
    // and unknown topics do nothing.
    void openGlossaryTopic(const QString &link);

private:
    void buildEntries();
    void applyHeaderStyle(QToolButton *header) const;
    void applyLinkColour(QLabel *label) const;

    QLineEdit *search = nullptr;
    QList<Row> entries;
};

} // namespace VRO
