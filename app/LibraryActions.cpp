/*
 * Carries out the library panel's requests and the methods other code calls: placing or arming
 * assets, swapping the asset of placed actors, exporting definitions to the user library and
 * bringing items in. The document, panel, stores and tools are fetched through the port's
 * callbacks at the time of use, since the active tab can change between calls and while a dialog
 * is open. Double clicks and document assets chosen in the asset picker meet in
 * actorDoubleClicked, and both kinds of export end in storeRow. Imports first point the user
 * library source at the active document's asset store. The Place Actor tool and the open origin
 * window are kept from one call to the next.
 */
#include "app/LibraryActions.h"

#include "app/StatusOverlay.h"
#include "app/WorkbenchToolLookup.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibrarySource.h"
#include "library/LibraryOps.h"
#include "library/LibraryPickerDialog.h"
#include "library/PartOriginWindow.h"
#include "library/codec/LibraryAssetCodec.h"
#include "render2d/previews/AssetThumbnail.h"
#include "render2d/previews/TitleBlockLayoutThumbnail.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/PaperworkTools.h"
#include "tools/PlacementTools.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QMainWindow>

namespace VRO {

namespace {

// The source's name as the library shows it, else its id.
QString sourceDisplayName(LibraryPanel *library, const QString &sourceId)
{
    // Panel and source may each be missing; the id then still gives a message something to name.
    if (library)
        if (LibrarySource *source = library->librarySource(sourceId))
            return source->displayName();
    return sourceId;
}

// Writes one definition as a user library row and shows it in the panel;
// the store's error, or empty.
QString storeRow(UserLibraryStore *store, LibraryPanel *library, const DocumentObject *object, const QString &name,
                 const QString &record, const QPixmap &thumbnail, const QString &contentType)
{
    // Callers read an empty result as success, so the store's own error text is what marks a
    // failure. The panel is optional: without it the row is still written and just the refresh is
    // left out.
    if (!store->exportAsset(object->id().toString(), name, record, thumbnailPngBytes(thumbnail), contentType,
                            QString(), QByteArray(), QString()))
        return store->lastError();
    if (library)
        library->refreshUserLibrary();
    return {};
}

} // namespace

// The window becomes the QObject parent and so deletes this object. No port callback runs here;
// the panel's signals are hooked up later by connectPanel.
LibraryActions::LibraryActions(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

LibraryActions::~LibraryActions() = default;

// Needs the panel to exist already, otherwise nothing is connected. Call it once per panel: these
// connections are not unique, so a second call would run each handler twice per signal.
void LibraryActions::connectPanel()
{
    LibraryPanel *library = port.library();
    if (!library)
        return;
    connect(library, &LibraryPanel::actorDoubleClicked, this, &LibraryActions::actorDoubleClicked);
    connect(library, &LibraryPanel::actorExportToLibraryRequested, this, &LibraryActions::exportAsset);
    connect(library, &LibraryPanel::titleBlockLayoutExportRequested, this, &LibraryActions::exportTitleBlockLayout);
    // The signal carries an id, not a pointer, so the layout is looked up when the signal arrives.
    // An id that is unknown or belongs to another type makes the cast null and nothing opens.
    connect(library, &LibraryPanel::titleBlockLayoutActivated, this, [this](const QString &id) {
        Document *doc = port.boundDocument();
        if (!doc || !port.library() || id.isEmpty())
            return;
        if (auto *layout = qobject_cast<TitleBlockLayout *>(doc->objectById(UniqueId::fromString(id))))
            port.openLayoutEditor(layout);
    });
    connect(library, &LibraryPanel::groupsCreatedFromActors, this, [this](const QList<SceneGroup *> &groups) {
        if (Canvas2DView *canvas = port.designCanvas())
            canvas->adoptGroupChildren(groups);
    });
}

// Offers the document's own assets in a modal picker and gives the chosen one to the actors that
// still exist afterwards. With three actors passed in and one deleted while the picker is open,
// two are replaced.
void LibraryActions::replaceSymbol(const QList<Actor *> &actors)
{
    LibraryPanel *library = port.library();
    Document *document = port.document();
    DocumentSource *documents = library && document ? library->documentSource() : nullptr;
    if (!documents || actors.isEmpty())
        return;
    // The actors may go while the picker is open.
    QList<QPointer<Actor>> held;
    for (Actor *actor : actors)
        held << actor;
    LibraryPickerDialog picker({documents}, QStringLiteral("asset"),
                               actors.size() == 1 ? tr("Replace Instance With")
                                                  : tr("Replace %1 Instances With").arg(actors.size()),
                               window);
    // A single actor's current asset is left out, as choosing it would change nothing. Several
    // actors may have different assets, so for them the list stays whole.
    if (actors.size() == 1 && !actors.front()->assetDef().linkedId().isNull())
        picker.setExcludedItemId(actors.front()->assetDef().linkedId().toString());
    if (picker.exec() != QDialog::Accepted)
        return;
    // The id is resolved after the dialog closes; when it no longer matches an asset, the null
    // result ends the replacement below.
    Asset *replacement = documents->assetById(picker.selectedItemId());
    QList<Actor *> live;
    for (const QPointer<Actor> &actor : std::as_const(held))
        if (actor)
            live << actor.data();
    if (!replacement || live.isEmpty())
        return;
    // Read again: the picker's loop may have changed the active tab.
    LibraryOps::replaceActorsAsset(port.document(), live, replacement);
    documents->refresh();
}

// Sorts the asset into one of four cases, tested in order: data tag style, fixture with an archive
// id, fixture type without its archive, anything else. The first three return early, so the Place
// Actor tool is armed in the last case alone.
void LibraryActions::actorDoubleClicked(Asset *asset)
{
    // A data tag style becomes the Data Tags tool's style; nothing is placed.
    if (asset && asset->isDataTagStyle()) {
        // Listed first: a style just brought in from the library is new to the window.
        port.adoptDataTagStyle(asset);
        const auto [tagsSet, tagsTool] = firstToolOf<DataTagsTool>(port.workbench());
        if (tagsTool)
            port.activateTool(tagsSet, tagsTool);
        if (StatusOverlay *overlay = port.overlay())
            overlay->showInformation(
                tr("Data tag style \"%1\" is active for the Data Tags tool.").arg(asset->name()), 4000);
        return;
    }

    // A fixture with its GDTF archive is placed at once in the middle of the view.
    Document *document = port.document();
    // The cast gives null for a missing attribute and for one that is not a string. Both, like an
    // empty value, send the asset on to the tests below.
    auto *archiveId = asset ? dynamic_cast<AttributeString *>(asset->attributeByName(QStringLiteral("GdtfArchiveId")))
                            : nullptr;
    if (document && archiveId && !archiveId->value().isEmpty()) {
        // Tested before the transaction opens, so a refusal has no undo step to clean up.
        if (const QString refusal = lockedActiveLayerRefusal(*document); !refusal.isEmpty()) {
            port.showPlacementFailure(refusal);
            return;
        }
        // The view gives a 2D point and the height is passed as 0: a centre of (1200, 800) becomes
        // (1200, 800, 0).
        const QPointF centre = port.viewCentre();
        DocumentStore *documentStore = port.store();
        // An untitled document keeps its archives in its store until the first save.
        DocumentAssetStore *store = documentStore ? &documentStore->assetStore() : nullptr;
        // Groups the changes of the placement into one undo step. Each path from here must commit
        // or discard it, so don't add a return before that choice.
        document->openTransaction(tr("Place Fixture"));
        LightingDevice *device =
            GdtfLibraryImporter::placeFixtureHanging(document, asset, glm::dvec3(centre.x(), centre.y(), 0.0), store);
        // Nothing placed leaves no empty step behind.
        if (device)
            document->commitTransaction();
        else
            document->discardTransaction();
        if (Canvas2DView *canvas = port.designCanvas(); device && canvas)
            canvas->warnIfFilteredByObjectType(device);
        // Returns even when nothing was placed, so a failed placement doesn't go on to arm the
        // Place Actor tool.
        return;
    }

    // A fixture type whose archive was never kept would place a bare symbol.
    if (GdtfLibraryImporter::isUnstoredResource(asset)) {
        port.showPlacementFailure(GdtfLibraryImporter::unstoredSourceNote(asset->name()));
        return;
    }

    // Any other asset arms Place Actor: the next click places it.
    if (!placeActor)
        placeActor = new PlaceActorTool(window);
    // One tool is made on first use and reused, so it still holds the previous asset until this
    // call; set the new one before arming.
    placeActor->setAsset(asset);
    port.armDesignTool(placeActor);
}

// Picks the export by the object's type and returns an empty string on success, else the error
// text. No document, an unknown id and an object of another type all end in the same message,
// because qobject_cast passes null through.
QString LibraryActions::exportToUserLibrary(const QString &objectId)
{
    Document *document = port.document();
    DocumentObject *object = document ? document->objectById(UniqueId::fromString(objectId)) : nullptr;
    if (auto *layout = qobject_cast<TitleBlockLayout *>(object))
        return exportLayoutToUserLibrary(layout);
    auto *asset = qobject_cast<Asset *>(object);
    if (!asset)
        return tr("Not an asset or title block layout.");
    return storeRow(port.userLibrary(), port.library(), asset, asset->name(), LibraryAssetCodec::encodeAsset(asset),
                    renderAssetThumbnail(asset, 128), DocumentSource::contentTypeOf(asset));
}

// The layout must be the very object the active document holds under its id. A layout from another
// tab, or one already taken out of the document, fails the pointer comparison, which matters
// because encoding and thumbnail both read the layout together with that document.
QString LibraryActions::exportLayoutToUserLibrary(TitleBlockLayout *layout)
{
    Document *document = port.document();
    if (!document || !layout || document->objectById(layout->id()) != layout)
        return tr("Not an asset or title block layout.");
    return storeRow(port.userLibrary(), port.library(), layout, layout->name(),
                    LibraryAssetCodec::encodeLayout(document, layout),
                    renderTitleBlockLayoutThumbnail(document, layout, 128), QStringLiteral("title-block"));
}

void LibraryActions::exportAsset(Asset *asset)
{
    if (!asset)
        return;
    // Passes the id rather than the pointer, so the asset is looked up again in the active
    // document. Success is silent here; a failure opens a warning box.
    const QString error = exportToUserLibrary(asset->id().toString());
    if (!error.isEmpty())
        PlainMessageBox::warning(window, tr("Export Failed"), tr("Could not export asset to library:\n%1").arg(error));
}

void LibraryActions::exportTitleBlockLayout(const QString &layoutId)
{
    Document *document = port.document();
    auto *layout = document ? qobject_cast<TitleBlockLayout *>(document->objectById(UniqueId::fromString(layoutId)))
                            : nullptr;
    // An id that is not a layout is dropped without a message, unlike in exportToUserLibrary,
    // which returns an error text for it.
    if (!layout)
        return;
    const QString error = exportLayoutToUserLibrary(layout);
    if (!error.isEmpty())
        PlainMessageBox::warning(window, tr("Export Failed"),
                                 tr("Could not export title block to library:\n%1").arg(error));
}

// Call this before importing from the user library. Its callers here ignore the returned source
// and rely on the side effects; null means there is no panel.
GlobalLibrarySource *LibraryActions::preparedUserLibrarySource()
{
    LibraryPanel *library = port.library();
    if (!library)
        return nullptr;
    port.userLibrary(); // a real use: the library file may now appear
    GlobalLibrarySource *source = library->userLibrarySource();
    // Fixtures and 3D models land in the active document's asset store.
    DocumentStore *store = port.store();
    // The source keeps a plain pointer to the store, so it is set anew on each call to follow the
    // active document, and cleared when no store is open.
    source->activeAssetStore = store && store->isOpen() ? &store->assetStore() : nullptr;
    return source;
}

// Returns the id of the definition now in the document. A null id stands for every failure: no
// bound document, no panel, an empty id or an import that yields nothing.
UniqueId LibraryActions::importLibraryItem(const QString &sourceId, const QString &itemId)
{
    LibraryPanel *library = port.library();
    if (!port.boundDocument() || !library || sourceId.isEmpty() || itemId.isEmpty())
        return UniqueId::createNull();
    // Runs whatever the source id is, so an item from the user library finds its asset store
    // already set.
    preparedUserLibrarySource();
    DocumentObject *definition = library->importDefinition(sourceId, itemId);
    return definition ? definition->id() : UniqueId::createNull();
}

// Keeps at most one origin window: an earlier one is closed before the tool is armed and the new
// window made. View and actor are optional; without them the selection is left alone or the window
// is anchored to the main window.
void LibraryActions::openPartOriginWindow(Canvas2DView *view, Asset *asset, Actor *actor)
{
    Document *document = port.document();
    if (!document || !asset)
        return;
    if (LibraryPanel *library = port.library())
        library->refreshAssets();
    if (originWindow) {
        // The replacement re-arms the set-origin tool at once: the old
        // window's way back to Select would only flicker.
        disconnect(originWindow.data(), &QDialog::finished, this, nullptr);
        originWindow->close();
    }
    if (view && actor)
        view->setSelectedObjects({actor});
    // The tool is activated first and given the actor afterwards, so the selection reaches a tool
    // that is already active.
    const auto [set, originTool] = firstToolOf<SetOrigin2DTool>(port.workbench());
    if (originTool) {
        port.activateTool(set, originTool);
        if (actor)
            originTool->setSelection({actor});
    }
    auto *origin = new PartOriginWindow(document, asset, window);
    // The window deletes itself on closing, and the guarded pointer kept below then turns null by
    // itself, so nothing here deletes it.
    origin->setAttribute(Qt::WA_DeleteOnClose);
    // Goes back to Select if the set-origin tool is still the active one; a tool chosen in the
    // meantime stays active.
    connect(origin, &QDialog::finished, this, [this] {
        if (qobject_cast<SetOrigin2DTool *>(port.designTool()))
            port.selectTool();
    });
    QWidget *anchor = view ? static_cast<QWidget *>(view) : static_cast<QWidget *>(window);
    // A top-level window moves in screen coordinates, hence the mapping. With the anchor's top
    // left corner at (300, 120) on screen, the window opens at (324, 144).
    origin->move(anchor->mapToGlobal(QPoint(24, 24)));
    originWindow = origin;
    origin->show();
    origin->raise();
}

// Null before the first window is opened and again once the last one has been deleted.
PartOriginWindow *LibraryActions::partOriginWindow() const
{
    return originWindow.data();
}

// Nothing is imported or looked up here: the tool just receives the ids. True therefore means the
// tool is armed, not that the item exists. Each false return comes before the active tool is
// changed.
bool LibraryActions::armLightingPlacement(const QString &sourceId, const QString &itemId, const QString &displayName)
{
    Workbench *workbench = port.workbench();
    if (sourceId.isEmpty() || itemId.isEmpty() || !workbench)
        return false;
    const auto [set, fixtureTool] = firstToolOf<LightingDeviceTool>(workbench);
    if (!fixtureTool)
        return false;
    port.activateTool(set, fixtureTool);
    fixtureTool->setFixture(sourceId, itemId, displayName.isEmpty() ? itemId : displayName);
    return true;
}

// Lets the user choose from all of the panel's sources. An asset of the document is handled like a
// double click, while an item from elsewhere is imported first.
void LibraryActions::openAssetPicker()
{
    if (!port.library() || !port.boundDocument())
        return;
    // The picker lists what the panel lists: make sure its own sources are in.
    port.library()->documentSource();
    preparedUserLibrarySource();
    LibraryPickerDialog picker(port.library()->librarySources(), QString(), tr("Open Asset"), window);
    // The dialog runs its own event loop, in which the panel or the document may go, so both are
    // tested again.
    if (picker.exec() != QDialog::Accepted || !port.library() || !port.boundDocument())
        return;
    const QString sourceId = picker.selectedSourceId();
    const QString itemId = picker.selectedItemId();
    if (sourceId.isEmpty() || itemId.isEmpty())
        return;
    // Items of the document need no import. Those that are not assets have nothing to place and
    // are just shown in the panel.
    if (sourceId == QLatin1String("document")) {
        if (Asset *asset = port.library()->documentSource()->assetById(itemId))
            actorDoubleClicked(asset);
        else
            port.library()->revealItem(sourceId, itemId);
        return;
    }
    // The first source that has this id and can import decides the outcome: the loop returns after
    // its attempt, whether it worked or not.
    for (LibrarySource *source : port.library()->librarySources()) {
        if (source->sourceId() != sourceId || !source->canImport())
            continue;
        // Opened where it was stored, not at the point of the last drop.
        if (port.library()->importItemAt(source, itemId, QPointF())) {
            port.library()->documentSource()->refresh();
            port.library()->refreshAssets();
        } else if (port.overlay()) {
            port.overlay()->showWarning(tr("Couldn't bring the item into the document."), 4000);
        }
        return;
    }
    // Reached when no listed source with this id can import; a failed import has its own warning
    // above.
    if (port.overlay())
        port.overlay()->showWarning(
            tr("Items of \"%1\" cannot be opened in the document yet.").arg(sourceDisplayName(port.library(), sourceId)), 4000);
}

} // namespace VRO
