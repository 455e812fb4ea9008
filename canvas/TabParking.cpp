#include "canvas/TabParking.h"

#include "canvas/ProviderTable.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace VRO {

struct ParkedCanvasView
{
    ~ParkedCanvasView()
    {
        if (releaseBegun)
            TabParking::releaseSome(*this, -1);
        for (const QMetaObject::Connection &c : std::as_const(watches))
            QObject::disconnect(c);
        renderer.clearAfter([this] { ProviderTable::destroy(providers.values()); });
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
    // What releaseSome has still to delete, groups let go of their members
    // first; `released` counts those gone.
    QList<ViewProvider *> releasing;
    qsizetype ungrouped = 0;
    qsizetype released = 0;
    bool releaseBegun = false;
};

std::shared_ptr<ParkedCanvasView> TabParking::park()
{
    const Shown shown = port.shown();
    Document *const document = shown.document;
    if (!document || !shown.container || shown.renderer.bulkIndexDepth != 0) {
        port.unbind();
        return {};
    }
    // A sheet viewport's render belongs to the canvases it was made for.
    // Told apart once per class met, not cast per provider of a large drawing.
    ClassKinds<1> viewports({&ViewportViewProvider::staticMetaObject});
    for (ViewProvider *p : std::as_const(shown.providers))
        if (viewports.of(p)) {
            port.unbind();
            return {};
        }
    port.endGestures();

    auto parked = std::make_shared<ParkedCanvasView>();
    ParkedCanvasView *raw = parked.get();
    parked->document = document;
    parked->container = shown.container;
    parked->assetStore = shown.assetStore;
    parked->paperworkMode = shown.paperwork;
    parked->selection = shown.selection.values();
    for (const UniqueId &id : std::as_const(shown.selection))
        if (ViewProvider *p = shown.providers.value(id))
            p->setSelected(false);
    parked->providers = std::move(shown.providers);
    shown.providers.clear();
    for (ViewProvider *p : std::as_const(parked->providers))
        p->moveToRenderer(&parked->renderer);
    parked->renderer.swapContent(shown.renderer);
    auto markStale = [raw] { raw->stale = true; };
    parked->watches << QObject::connect(document, &Document::objectAdded, markStale)
                    << QObject::connect(document, &Document::bulkObjectsAdded, markStale)
                    << QObject::connect(document, &Document::aboutToRemoveObject, markStale)
                    << QObject::connect(document, &Document::objectRemoved, markStale);
    if (CategoryFilterSettings *filters = CategoryFilterSettings::instance())
        parked->watches << QObject::connect(filters, &CategoryFilterSettings::changed, markStale);
    // Unbinds what is left as usual, with nothing left to delete.
    port.unbind();
    // After the unbinding, which drops the canvas's connections to the
    // document: the kept objects' edits still reach the canvas, as they did
    // through a connection per object.
    parked->watches << QObject::connect(parked->document, &Document::objectChangeAnnounced, shown.receiver,
                                        [this, raw](DocumentObject *object) { port.forwardChange(object, raw->document); });
    return parked;
}

QList<UniqueId> TabParking::selectionOf(const ParkedCanvasView &parked)
{
    return parked.selection;
}

bool TabParking::releaseSome(ParkedCanvasView &parked, qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    if (!parked.releaseBegun) {
        parked.releaseBegun = true;
        parked.stale = true;
        for (const QMetaObject::Connection &c : std::as_const(parked.watches))
            QObject::disconnect(c);
        parked.watches.clear();
        parked.renderer.beginDropping();
        parked.releasing = parked.providers.values();
        parked.providers.clear();
    }
    const auto spent = [&](qsizetype done) {
        return budgetNs >= 0 && (done & 63) == 0 && clock.nsecsElapsed() >= budgetNs;
    };
    // Every group lets go of its members before any provider goes, as in a
    // destroy of all of them at once.
    while (parked.ungrouped < parked.releasing.size()) {
        if (auto *group = qobject_cast<GroupViewProvider *>(parked.releasing[parked.ungrouped]))
            group->abandonChildren();
        if (spent(++parked.ungrouped))
            return false;
    }
    while (parked.released < parked.releasing.size()) {
        delete std::exchange(parked.releasing[parked.released], nullptr);
        if (spent(++parked.released))
            return false;
    }
    parked.releasing.clear();
    return parked.renderer.clearSome(budgetNs < 0 ? -1 : std::max<qint64>(0, budgetNs - clock.nsecsElapsed()));
}

bool TabParking::take(Document *document)
{
    if (!pendingView)
        return false;
    ParkedCanvasView &parked = *pendingView;
    const Shown shown = port.shown();
    if (parked.stale || parked.document != document || !parked.container)
        return false;
    shown.renderer.swapContent(parked.renderer);
    shown.providers = std::move(parked.providers);
    parked.providers.clear();
    for (ViewProvider *p : std::as_const(shown.providers))
        p->moveToRenderer(&shown.renderer);
    shown.container = parked.container;
    shown.assetStore = parked.assetStore;
    if (parked.paperworkMode != shown.paperwork)
        for (ViewProvider *p : std::as_const(shown.providers))
            if (auto *flat = qobject_cast<SceneObject2DViewProvider *>(p))
                flat->setPaperworkContext(shown.paperwork);
    port.taken();
    return true;
}

} // namespace VRO
