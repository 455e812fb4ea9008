// Tab parking: a tab that goes to the back keeps its view providers and
// render records, so coming back to it builds none of them again.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "tools/CanvasTextEditor.h"
#include "tools/Tool.h"

namespace VRO {

struct ParkedCanvasView
{
    ~ParkedCanvasView()
    {
        for (const QMetaObject::Connection &c : std::as_const(watches))
            QObject::disconnect(c);
        // Groups let go of their children first, whatever the hash order.
        for (ViewProvider *p : std::as_const(providers))
            if (auto *group = qobject_cast<GroupViewProvider *>(p))
                group->abandonChildren();
        qDeleteAll(providers);
    }

    // Declared first, so that it outlives the providers drawing into it.
    Scene2DRenderer renderer;
    QPointer<Document> document;
    QPointer<GeneralSceneDescription> container;
    DocumentAssetStore *assetStore = nullptr;
    bool paperworkMode = false;
    QHash<UniqueId, ViewProvider *> providers;
    QList<UniqueId> selection;
    // Objects that came or went, or a changed category filter, while parked:
    // the kept providers no longer match, and the canvas builds them anew.
    bool stale = false;
    QList<QMetaObject::Connection> watches;
};

std::shared_ptr<ParkedCanvasView> Canvas2DView::parkDocument()
{
    if (!document || !contentContainer || renderer.bulkIndexDepth != 0) {
        setDocument(nullptr);
        return {};
    }
    // A sheet viewport's render belongs to the canvases it was made for.
    for (ViewProvider *p : std::as_const(viewProviders))
        if (qobject_cast<ViewportViewProvider *>(p)) {
            setDocument(nullptr);
            return {};
        }
    // What a gesture or an edit mode holds ends first, as on any unbinding.
    cancelQuickDuplicate();
    if (isTextEditing())
        textEditor->finish(false);
    endViewportViewEdits();
    exitContainerEdit();
    if (activeTool)
        activeTool->cancelGesture(document);

    auto parked = std::make_shared<ParkedCanvasView>();
    ParkedCanvasView *raw = parked.get();
    parked->document = document;
    parked->container = contentContainer;
    parked->assetStore = assetStore;
    parked->paperworkMode = paperworkMode;
    parked->selection = selection.values();
    for (const UniqueId &id : std::as_const(selection))
        if (ViewProvider *p = viewProviders.value(id))
            p->setSelected(false);
    parked->providers = std::move(viewProviders);
    viewProviders.clear();
    for (ViewProvider *p : std::as_const(parked->providers))
        p->moveToRenderer(&parked->renderer);
    parked->renderer.swapContent(renderer);
    auto markStale = [raw] { raw->stale = true; };
    parked->watches << connect(document, &Document::objectAdded, markStale)
                    << connect(document, &Document::bulkObjectsAdded, markStale)
                    << connect(document, &Document::aboutToRemoveObject, markStale)
                    << connect(document, &Document::objectRemoved, markStale);
    if (CategoryFilterSettings *filters = CategoryFilterSettings::instance())
        parked->watches << connect(filters, &CategoryFilterSettings::changed, markStale);
    // Unbinds what is left as usual, with nothing left to delete.
    setDocument(nullptr);
    // After the unbinding, which drops this canvas's connections to the
    // document: the kept objects' edits still reach this canvas, as they did
    // through a connection per object.
    parked->watches << connect(parked->document, &Document::objectChangeAnnounced, this,
                               [this, raw](DocumentObject *object) { dispatchObjectChange(object, raw->document); });
    return parked;
}

void Canvas2DView::resumeDocument(std::shared_ptr<ParkedCanvasView> parked)
{
    resumePending = std::move(parked);
}

QList<UniqueId> Canvas2DView::parkedSelection(const ParkedCanvasView &parked)
{
    return parked.selection;
}

bool Canvas2DView::takeParkedView(Document *newDocument)
{
    ParkedCanvasView &parked = *resumePending;
    if (parked.stale || parked.document != newDocument || !parked.container)
        return false;
    renderer.swapContent(parked.renderer);
    viewProviders = std::move(parked.providers);
    parked.providers.clear();
    for (ViewProvider *p : std::as_const(viewProviders))
        p->moveToRenderer(&renderer);
    contentContainer = parked.container;
    assetStore = parked.assetStore;
    if (parked.paperworkMode != paperworkMode)
        for (ViewProvider *p : std::as_const(viewProviders))
            if (auto *flat = qobject_cast<SceneObject2DViewProvider *>(p))
                flat->setPaperworkContext(paperworkMode);
    parts->sheetViewports.markStale();
    scheduleContentChanged();
    return true;
}

} // namespace VRO
