/*
 * Joins a changing set of library sources to one dock, where strings name an item: a source id
 * plus an item id, looked up again when a command runs. Listing the sources is paced, and tiles
 * enter the grid before their pictures, which wait in a queue. Helper objects hold the state of
 * the history, collections, downloads and drag hover, so many methods here only forward to them.
 * The catalogue's signals reach the download bar, a running drag and the document source.
 * Declaration order matters, because two helpers are initialised from other parts of the panel.
 */
#pragma once

// The Library dock: every library source in a folder tree beside a
// searchable grid of tiles, the drags those tiles start and the placing and
// importing of their items.
#include "widgets/panels/DocumentPanel.h"
#include "app/panels/LibraryAssetRequest.h"
#include "app/panels/LibraryCollections.h"
#include "app/panels/LibraryDownloadBar.h"
#include "app/panels/LibraryDragHover.h"
#include "app/panels/LibraryNavigation.h"
#include "app/panels/LibraryPanelControls.h"
#include "app/panels/LibraryPanelFwd.h"
#include "app/panels/LibraryPrompts.h"
#include "app/panels/LibraryRebuildPacing.h"
#include "library/LibraryItem.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace VRO {

// A QWidget, so it must be used on the GUI thread only. Its methods hand out raw pointers to
// sources, tiles and assets, and none of these pointers keeps its object alive. Ids are the form
// to hold on to across a dialog or a rebuild.
class LibraryPanel : public DocumentPanel
{
    Q_OBJECT
public:
    using NavLoc = LibraryPlace;

    explicit LibraryPanel(QWidget *parent = nullptr);
    // After its body runs, members go in reverse order of declaration: hover, popup and downloads
    // before the sources. Child widgets are deleted later still, by the QWidget base, so code run
    // from their destruction must not use a source.
    ~LibraryPanel() override;
    QString helpDescription() const override;

    // Sources (LibraryPanelSources.cpp).
    UserLibraryStore *userLibrary() const { return library; }
    void setUserLibrary(UserLibraryStore *store);
    void setDocument(VRO::Document *document) override;
    // Takes a shared pointer, so the panel shares ownership and a caller that keeps its own copy
    // extends the source's life past removal from the panel.
    void addLibrarySource(std::shared_ptr<LibrarySource> source);
    QList<LibrarySource *> librarySources() const;
    // Null for an id no source has. Callers test for that, since a tile holds only the id of its
    // source and may outlast it.
    LibrarySource *librarySource(const QString &sourceId) const;
    LibrarySource *sourceById(const QString &sourceId) const { return librarySource(sourceId); }
    void setAssetStore(DocumentAssetStore *store);
    DocumentAssetStore *assetStore() const { return assets; }
    void setAssetCatalog(DocumentAssetCatalog *catalogue);
    DocumentSource *documentSource();
    GlobalLibrarySource *userLibrarySource();
    // Null when no catalogue is among the sources, so menu actions and slots ask again on each run
    // instead of keeping the pointer.
    CloudCatalogSource *catalogueSource() const;
    VROFolderSource *workgroupSource() const { return workgroup; }
    void setWorkgroupDir(const QString &folder);
    void mountLibraryDir(const QString &path, bool connectNow);
    void addLibraryFolderInteractive();
    void removeLibraryMount(const QString &sourceId);
    void refreshAssets();
    void refreshUserLibrary();
    void focusSearch();

    // Tree and navigation (LibraryPanelTree.cpp); the history: LibraryNavigation.
    void rebuildTree();
    LibrarySource *currentSource() const;
    QString currentFolder() const;
    QTreeWidgetItem *findTreeFolder(const QString &sourceId, const QString &folder) const;
    void navigateToFolder(const QString &sourceId, const QString &folder);
    void rebuildBreadcrumb();
    void recordNavigation();
    void navigateHistory(int step);
    const QList<NavLoc> &history() const { return nav.history(); }
    int historyIndex() const { return nav.index(); }
    bool revealItem(const QString &sourceId, const QString &itemId);
    static QStringList immediateSubfolders(const LibrarySource *source, const QString &folder);

    // Grid (LibraryPanelGrid.cpp).
    void populateGrid();
    // Fills the listing it is given instead of returning one. Being const, it cannot assign to the
    // panel's own members while it gathers items.
    void listItems(GridListing &listing) const;
    QList<LibraryItem> allItemsOf(const LibrarySource *source) const;
    bool passesPills(const LibraryItem &item) const;
    // The In Use and Unused toggles' test of an item placed `quantity`
    // times: each on shows its own kind, both on show either.
    bool passesUse(std::uint32_t quantity) const;
    void rebuildTypePills();
    QListWidgetItem *addAssetTile(const LibraryItem &item, const LibrarySource *source);
    void updateCountLabel();
    QSet<QString> documentItemIds() const;
    // Sorts the list in place. It is static, so the order comes from `mode` and not from the
    // panel's sortMode.
    static void sortItems(QList<LibraryItem> &items, int mode);
    QPixmap resolveThumbnail(LibrarySource *source, const QString &sourceId, const QString &itemId, int size) const;
    void resolveNextThumbnailBatch();
    void scheduleThumbnailResolve();
    // When the sources are listed again: LibraryRebuildPacing.
    const LibraryRebuildPacing &rebuildPacing() const { return pacing; }

    // Placing and downloads (LibraryPanelPlacement.cpp).
    // With `hangOnRig` (a drop) a fixture put down over a truss or pipe
    // hangs on its chord there; without it, it stands at the point.
    void placeItemAt(const QString &sourceId, const QString &itemId, const QPointF &at, bool hangOnRig = false);
    bool importItemAt(LibrarySource *source, const QString &itemId, const QPointF &at, bool hangOnRig = false);
    QString ensureDraggedFixtureResource(const QString &sourceId, const QString &itemId);
    // An empty result means there is nothing to draw yet. onDownloadFinished() then leaves the
    // drag card up instead of replacing it with an empty preview.
    QByteArray draggedItemPreview(const QString &sourceId, const QString &itemId) const;
    bool itemNeedsDownload(const QString &sourceId, const QString &itemId) const;
    void prefetchItem(const QString &sourceId, const QString &itemId);
    bool ensureItemLocalNow(const QString &sourceId, const QString &itemId);
    // In milliseconds: 120000 / 1000 = 120 seconds, or two minutes. It is a public, writable
    // member, so the limit can be set for each panel.
    int syncDownloadLimitMs = 120000;
    TitleBlockLayout *titleBlockLayoutFor(const QString &sourceId, const QString &itemId);
    // Replaces any earlier callback. An empty function may be stored too, and calling an empty
    // std::function throws, so test placementPoint before the call.
    void setPlacementPointCallback(std::function<QPointF()> callback) { placementPoint = std::move(callback); }

    // Importing (LibraryPanelDefinitions.cpp).
    struct DocumentImportScope
    {
        // Null in a scope that was only default constructed.
        Document *document = nullptr;
        QString folder;
        QSet<QString> knownIds;
    };
    enum class NameClashAnswer { Yes, No, Cancel };
    DocumentObject *importDefinition(const QString &sourceId, const QString &itemId);
    DocumentObject *importDefinitionNow(LibrarySource *source, const QString &itemId);
    void importItemsInteractive(LibrarySource *source, const QList<QString> &itemIds);
    // Asks the name clash question; tests answer it themselves.
    std::function<NameClashAnswer(const QString &name, const QString &offered)> askNameClash;
    // Pass the taken names in lower case. A QSet matches strings exactly, so "Truss" in the set
    // would not be found by a search for "truss".
    static QString offeredName(const QString &name, const QSet<QString> &takenLowerCase);
    void activateItem(QListWidgetItem *tile);
    Asset *assetForItem(const QString &itemId) const;
    // Const and returning by value, so the panel itself does not remember an open import: the
    // caller keeps the scope and hands it to finishDocumentImport() afterwards.
    DocumentImportScope beginDocumentImport() const;
    void finishDocumentImport(const DocumentImportScope &scope);

    // The catalogue's downloads (LibraryPanelCatalogue.cpp), shown by LibraryDownloadBar.
    void togglePreviewPopup();
    void closePreviewPopup();
    QWidget *previewPopup() const { return popup; }
    void showDragCard(const QPixmap &image) { hover.showCard(image); }
    // Separate from showDragCard(), so the card can follow the cursor without being given its
    // picture again.
    void positionDragCard();
    void hideDragCard() { hover.hideCard(); }

    // The questions the commands ask: LibraryPrompts, by default the standard dialogs.
    using Prompts = LibraryPrompts;
    // Must stay declared above `lists`, whose initialiser takes it. Members are constructed in
    // declaration order, so moving it below would hand over an object that does not exist yet.
    Prompts prompts;

    // Context menus (LibraryPanelMenus.cpp).
    void showGridContextMenu(const QPoint &pos);
    void showTreeContextMenu(const QPoint &pos);
    // The caller owns the menu and must keep the pointer while the menu is open, since letting it
    // go deletes the menu with its actions.
    std::unique_ptr<QMenu> buildGridContextMenu(const QPoint &pos);
    std::unique_ptr<QMenu> buildTreeContextMenu(const QPoint &pos);

    // Item and folder commands (LibraryPanelCommands.cpp).
    QList<QListWidgetItem *> selectedAssetItems() const;
    Asset *assetForItem(QListWidgetItem *tile) const;
    void renameItemInteractive(QListWidgetItem *tile);
    void renameFolderInteractive(LibrarySource *source, const QString &path);
    QString createFolderUnder(LibrarySource *source, const QString &parent);
    void setFolderColourInteractive(LibrarySource *source, const QString &path);
    void editTagsInteractive(LibrarySource *source, const QStringList &itemIds, const QStringList &startTags);
    void duplicateSelected();
    void replaceInstancesInteractive(const QString &itemId);
    void refreshFromSourceInteractive(const QString &itemId);
    void exportToDocumentFileInteractive(const QStringList &itemIds);
    void extractImagesInteractive();
    // What a tile says, taken before any dialog can rebuild the grid.
    struct TileData
    {
        QString itemId;
        QString sourceId;
        QString caption;
        QStringList tags;
    };
    static TileData tileData(const QListWidgetItem *tile);
    QList<TileData> selectedTileData() const;
    // Works from copied strings, so it does not depend on the tile still existing by the time the
    // user has answered.
    void renameItemInteractive(const TileData &tile);
    void duplicateTiles(const QList<TileData> &tiles);
    void extractImages(const QList<TileData> &tiles);
    void deleteTiles(const QList<TileData> &tiles);

    // Deleting and purging (LibraryPanelCommands.cpp).
    void deleteSelected();
    void deleteSymbolInteractive(const QString &itemId);
    void purgeUnusedInteractive();

    // Favourites, collections and saved searches: LibraryCollections.
    LibraryCollections &collections() { return lists; }
    QStringList favoriteEntries() const { return lists.favourites(); }
    // The setters in this group pass straight on to `lists`, and nothing in their bodies
    // repopulates the grid.
    void setFavoriteEntries(const QList<QString> &entries) { lists.setFavourites(entries); }
    QStringList collectionNames() const { return lists.names(); }
    QStringList collectionMembers(const QString &name) const { return lists.members(name); }
    void setCollectionMembers(const QString &name, const QList<QString> &members) { lists.setMembers(name, members); }
    void addToCollection(const QString &name, const QString &sourceId, const QList<QString> &itemIds);
    void newCollectionInteractive(const QString &sourceId, const QList<QString> &itemIds);
    void populateCollectionGrid(const QString &name);
    void rebuildSavedFilterMenu();
    void pushRecentSearch();

    // The asset request tile (LibraryPanelCollections.cpp); the mail: LibraryAssetRequest.
    void addRequestAssetTile(const QString &text);
    void openAssetRequest(QListWidgetItem *tile);

    // Drag and drop (LibraryPanelDrag.cpp); the hover and its card: LibraryDragHover.
    LibraryDragHover &dragHover() { return hover; }
    void beginAssetDragHover(const QString &sourceId);
    void updateDragHover();
    void clearDragHover();
    void finishAssetDrag(const QString &sourceId, const QStringList &itemIds);
    bool moveLibraryItem(const QString &sourceId, const QStringList &itemIds, const QString &folder);

    // Built with the panel: LibraryPanelControls.
    const LibraryPanelControls &controls() const { return ui; }
    QLineEdit *searchField() const { return ui.search; }
    QListWidget *itemList() const { return ui.itemList(); }
    QTreeWidget *folderTree() const { return ui.folderTree(); }

signals:
    void titleBlockLayoutActivated(const QString &itemId);
    void titleBlockLayoutExportRequested(const QString &layoutId);
    void placementFailed(const QString &message);
    void actorDoubleClicked(VRO::Asset *asset);
    void actorEditRequested(VRO::Asset *asset);
    void actorExportToLibraryRequested(VRO::Asset *asset);
    // Sent for failures too, with `ok` false. After a success the document source, if there is
    // one, has been refreshed before this goes out. Compare both ids, as the item id alone does
    // not name the source.
    void itemDownloadFinished(const QString &sourceId, const QString &itemId, bool ok);
    void groupsCreatedFromActors(const QList<VRO::SceneGroup *> &groups);

protected:
    // Returning true stops an event from reaching the watched object, so events the panel does not
    // handle have to go on to the base class.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWidgets();
    void createSources();
    void connectSource(LibrarySource *source);
    void onSourceStructureChanged();
    void scheduleRebuildIfVisible();
    LibraryRebuildPacing::Hooks rebuildHooks();
    void rebuildNow();
    void rebuildListing();
    void applyViewMode(int mode);
    void applyThumbSize(int px);
    void applyTheme();
    void paintSourceRows();
    void paintTreeIcons();
    void onTopLevelChanged(bool topLevel);
    void addFolderTiles(LibrarySource *source, const QString &folder, int thumb);
    // For a caller that already has the descriptor of the item's content type.
    QListWidgetItem *addAssetTile(const LibraryItem &item, const LibrarySource *source,
                                  const ContentTypeDescriptor *type);
    void removeSource(LibrarySource *source);
    void connectCatalogue(CloudCatalogSource *catalogue);
    void buildDeveloperButton();
    void onDevEditingToggled(bool on);
    void askDeleteLocalCopy();
    void onDownloadFinished(CloudCatalogSource *catalogue, const QString &itemId, bool ok);
    void addFolderEditEntries(QMenu *menu, LibrarySource *source, const QString &path);

    // These three start null and are set from outside, so userLibrary() and assetStore() can
    // return null.
    UserLibraryStore *library = nullptr;
    DocumentAssetStore *assets = nullptr;
    DocumentAssetCatalog *catalog = nullptr;
    // Holds the panel's share of each source. The typed pointers below are raw and keep nothing
    // alive, so one must be cleared when its source leaves this list.
    std::vector<std::shared_ptr<LibrarySource>> sources;
    DocumentSource *docSource = nullptr;
    GlobalLibrarySource *globalSource = nullptr;
    VROFolderSource *workgroup = nullptr;
    std::function<QPointF()> placementPoint;

    LibraryPanelControls ui;
    LibraryCollections lists{prompts};
    QTimer *thumbTimer = nullptr;
    // Not valid until it is started. Check isValid() first, because elapsed() on an invalid timer
    // is undefined.
    QElapsedTimer lastActivation;
    LibraryAssetRequest request;
    // A raw tile pointer, like those in pendingThumbs. Clearing the grid deletes the tiles, so
    // neither may be dereferenced after that.
    QListWidgetItem *lastActivated = nullptr;

    LibraryNavigation nav;
    int sortMode = 0;
    int lastDockedHeight = 0;
    // rebuildHooks() runs here during construction, before pendingThumbs, downloads, popup and
    // hover exist and before the constructor's body. It may return callbacks that use them later,
    // but must not touch them itself.
    LibraryRebuildPacing pacing{rebuildHooks()};
    // Asset tiles of this population not yet asked for their picture, with
    // their place in the grid; a tile whose source gave none is not asked
    // again until the next population.
    std::vector<std::pair<QListWidgetItem *, int>> pendingThumbs;

    LibraryDownloadBar downloads;
    // A QPointer because the preview window deletes itself on close: if something other than the
    // panel closes it, this turns null instead of dangling.
    QPointer<QWidget> popup;
    LibraryDragHover hover;
};

} // namespace VRO
