#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "render2d/providers/ViewportViewProvider.h"

#include "settings/AppConfig.h"
#include "settings/GridSettings.h"
#include "canvas/SelectionModel.h"
#include "tools/AlignDistributePreview.h"
#include "tools/CanvasTextEditor.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/soup/MeshSoupCache.h"
#include "platform/turns/TurnQueue.h"
#include "platform/rhi/Rhi.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/DrawingTool.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/InputHintHub.h"
#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RescaleTool.h"
#include "tools/SelectTool.h"
#include "tools/TransformTool.h"
#include "widgets/theme/ThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <memory>
#include <utility>

namespace VRO {

// Set by the main window while a file opens.
std::function<void(int, int)> Canvas2DView::s_vpBuildProgress;

namespace {

// Framing of the first show: a sheet fills 88 % of the view, model space
// shows 20 m about the origin.
constexpr double kSheetFirstShowMargin = 0.06;
constexpr double kModelFirstShowMargin = 0.02;
constexpr double kModelFirstShowHalf = 100000.0;

// What onObjectAdded asks of each object, in ClassKinds' bit order.
enum AddedKind : unsigned {
    kViewportKind = 1u << 0,
    kSceneKind = 1u << 1,
    kOrganisationKinds = 7u << 2, // object type, design layer, department
};

unsigned addedKinds(const DocumentObject *object)
{
    static ClassKinds<5> kinds({&Viewport::staticMetaObject, &SceneObject::staticMetaObject,
                                &ObjectType::staticMetaObject, &DesignLayer::staticMetaObject,
                                &Department::staticMetaObject});
    return kinds.of(object);
}

// Passes a change of an object of `shown` on to the canvas (all of a
// document's objects reach it, through one connection); false for any other
// object.
bool forwardObjectChange(Canvas2DView &view, DocumentObject *object, const Document *shown)
{
    if (!shown || shown->objectById(object->id()) != object)
        return false;
    view.notifyViewportSourceChanged(object->id());
    view.update();
    view.scheduleContentChanged();
    return true;
}

// Once a 3D object joins a group, its provider hangs under the group's, or
// goes where the group's composite draws it.
void watchGroupJoin(Canvas2DView &view, DocumentObject *object)
{
    auto handle = std::make_shared<QMetaObject::Connection>();
    const UniqueId id = object->id();
    *handle = QObject::connect(object, &DocumentObject::objectChanged, &view, [&view, handle, id] {
        auto *scene = view.document ? qobject_cast<SceneObject *>(view.document->objectById(id)) : nullptr;
        if (!scene || !scene->parentGroupLink().linkedObject() || !view.viewProviders.contains(id))
            return;
        QObject::disconnect(*handle);
        QTimer::singleShot(0, &view, [&view, id] {
            ViewProvider *provider = view.viewProviders.value(id);
            auto *obj = view.document ? qobject_cast<SceneObject *>(view.document->objectById(id)) : nullptr;
            if (!provider || !obj)
                return;
            if (Canvas2DView::compositeOwns2DRep(obj)) {
                view.onObjectRemoved(id);
                return;
            }
            DocumentObject *parent = obj->parentGroupLink().linkedObject();
            if (auto *group = qobject_cast<GroupViewProvider *>(parent ? view.viewProviders.value(parent->id()) : nullptr))
                group->adoptChild(provider, true);
        });
    });
}

// An object that joined an asset is drawn by the asset's instances from now on.
void runAssetWatch(Canvas2DView &view, const UniqueId &id)
{
    auto *scene = view.document ? qobject_cast<SceneObject *>(view.document->objectById(id)) : nullptr;
    ViewProvider *provider = view.viewProviders.value(id);
    if (!scene || !scene->parentAssetLink().linkedObject() || !provider)
        return;
    provider->setWatchesAssetJoin(false);
    // A group's members draw on their own once the group's provider is
    // gone; they belong to the asset with it.
    QList<UniqueId> gone{id};
    if (auto *group = qobject_cast<SceneGroup *>(scene))
        for (const SceneObject *member : group->descendantSceneObjects())
            gone.append(member->id());
    for (const UniqueId &each : std::as_const(gone))
        if (view.viewProviders.contains(each))
            view.onObjectRemoved(each);
    // Undo takes the object out of the asset again: it is drawn again,
    // with whatever of its members was hidden with it.
    auto back = std::make_shared<QMetaObject::Connection>();
    *back = QObject::connect(scene, &DocumentObject::objectChanged, &view, [&view, back, id] {
        DocumentObject *object = view.document ? view.document->objectById(id) : nullptr;
        if (!object || view.viewProviders.contains(id) || view.shouldSkipObject(object))
            return;
        QObject::disconnect(*back);
        view.onObjectAdded(object);
        if (auto *group = qobject_cast<SceneGroup *>(object))
            for (SceneObject *member : group->descendantSceneObjects())
                if (!view.viewProviders.contains(member->id()) && !view.shouldSkipObject(member))
                    view.onObjectAdded(member);
    });
}

} // namespace

Canvas2DView::Canvas2DView(QWidget *parent)
    : QRhiWidget(parent)
    , parts(std::make_unique<CanvasParts>(
          *this, renderer, camera, [this](const SceneObject *actor) { return ContentFraming::framedBounds(renderer, actor); },
          [this](const QRectF &content) { frameContent(*this, content, CanvasNavigator::kFrameMargin); }))
    , viewProviders(parts->providers.providers())
    , paperworkMode(parts->paper.paperwork())
    , paperProperties(parts->paper.paper())
    , contentContainer(parts->paper.container())
    , textEditor(parts->overlayWidgets.textEditor())
    , overlayHost(parts->overlayWidgets.host())
    , rebuildingProviders(parts->providers.rebuilding())
    , activeTool(parts->toolLink.tool())
    , axisLock(parts->snapping.axisLock())
    , snapEngine(parts->snapping.engine())
    , selection(parts->selection.ids())
    , editStack(parts->editStack.contexts())
    , editScopeIds(parts->editStack.scopeIds())
    , viewportSourceCanvas(parts->viewportSources.canvas())
    , viewportSource3D(parts->viewportSources.capture())
{
    setApi(activeRhiBackend() == AppConfig::RhiBackend::Direct3D12 ? Api::Direct3D12 : Api::Direct3D11);
    // On OpenGL the renderer keeps the records multisampled and resolves only
    // what a frame changed; the widget's own target then needs no samples.
    const int antialias = Scene2DRenderer::canvasAntialias();
    renderer.ensureKnobs();
    renderer.selfResolveSamples = antialias;
    const bool openGL = api() != Api::Direct3D12 && api() != Api::Vulkan && api() != Api::Null;
    setSampleCount(Scene2DRenderer::targetSamplesFor(antialias, openGL, !renderer.knobNoKeptImage));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (qApp)
        qApp->installEventFilter(this);
    setAcceptDrops(true);
    parts->navigator.syncViewportSize(size());

    backgroundColor = ThemeManager::instance().palette().background;
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
        backgroundColor = ThemeManager::instance().palette().background;
        update();
    });
    connect(&GridSettings::instance(), &GridSettings::changed, this, [this] { update(); });
    connect(&parts->viewportViewEdit, &ViewportViewEdit::cropChanged, this, [this](const UniqueId &id) {
        if (auto *provider = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
            provider->refreshCropEdit();
        scheduleContentChanged();
        update();
    });
    connect(&parts->viewportViewEdit, &ViewportViewEdit::cropRejected, this, &Canvas2DView::toolErrorRaised);
    connect(&parts->editBanner, &EditBanner::toggleClicked, this, [this] { parts->viewportEditFlow.switchEdit(); });
    connect(&parts->editBanner, &EditBanner::doneClicked, this, &Canvas2DView::finishEditSession);
    connect(&parts->sharedSelection, &SharedSelectionLink::syncWanted, this, &Canvas2DView::syncSharedSelectionNow);
    // A model's triangles come after the import that placed it: its provider
    // redraws it on their arrival (some over later turns), and no edit
    // follows that would repaint the view. Queued, then posted, the repaint
    // comes after the providers' own work.
    connect(
        MeshSoupCache::instance(), &MeshSoupCache::soupReady, this,
        [this] { turns::post(this, [this] { update(); }); }, Qt::QueuedConnection);
    if (SceneUnits *units = SceneUnits::instance())
        connect(units, &SceneUnits::changed, this, [this] { update(); });
    if (CategoryFilterSettings *filters = CategoryFilterSettings::instance())
        connect(filters, &CategoryFilterSettings::changed, this, [this] { refreshCategoryVisibility(); });
    connect(this, &Canvas2DView::viewTransformChanged, this, &Canvas2DView::refreshToolWarning);

    connect(&parts->acquisition, &PointAcquisition::dwellEnded, this, &Canvas2DView::onAcquireDwellTimeout);

    createOverlayWidgets(*this);
    connect(this, &Canvas2DView::viewTransformChanged, this, [this] {
        if (parts->overlayWidgets.readoutShown())
            updateMoveReadout();
    });
    // The pending align and array operations' ghosts are drawn by
    // buildOverlay; they repaint as the operations change.
    connect(&AlignDistributePreview::instance(), &AlignDistributePreview::changed, this, [this] { update(); });
    connect(&DuplicateArrayPreview::instance(), &DuplicateArrayPreview::changed, this, [this] { update(); });
    connect(this, &Canvas2DView::viewTransformChanged, this, &Canvas2DView::positionViewportCameraEditor);
    connect(this, &Canvas2DView::tagFieldEditRequested, this, &Canvas2DView::openTagFieldEditPopup);
    parts->viewportDetails.bind(
        [this] {
            QList<ViewportViewProvider *> shown;
            if (document)
                for (const UniqueId &id : parts->sheetViewports.ids(*document))
                    if (auto *p = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
                        shown.append(p);
            return shown;
        },
        [this] {
            // Views drawn off screen (the render host, headless exports) show
            // the retained renders as prints do.
            const bool onScreen = isVisible() && !testAttribute(Qt::WA_DontShowOnScreen);
            return ViewportDetailSchedule::View{camera, devicePixelRatioF(),
                                                onScreen && paperworkMode && !offscreenRenderHost};
        });
    connect(this, &Canvas2DView::framePainted, &parts->viewportDetails, [this] { parts->viewportDetails.frameDrawn(); });
}

CanvasParts &Canvas2DView::owners()
{
    return *parts;
}

void CanvasParkPort::forwardChange(DocumentObject *object, const Document *shown)
{
    forwardObjectChange(view, object, shown);
}

Canvas2DView::~Canvas2DView()
{
    if (qApp)
        qApp->removeEventFilter(this);
    InputHintHub::instance().withdraw(this);
    // Providers of other canvases must not keep rendering through this one.
    parts->viewportRenders.detachAll();
    parts->toolLink.release();
    if (document)
        disconnect(document, nullptr, this, nullptr);
    {
        lifecycle::Span span(QStringLiteral("shutdown canvas teardown"), QString::number(viewProviders.size()));
        // Providers first: some let go of their render records as they go,
        // which must still exist then.
        renderer.clearAfter([this] { parts->providers.clear(); });
    }
    renderer.releaseResources();
    // The parts go before the fields, as they did when declared after them.
    parts.reset();
}

void Canvas2DView::setDocument(Document *newDocument)
{
    // Armed across the unbinding before it; the next document takes or drops it.
    const bool resuming = parts->parking.pending() && newDocument;
    GeneralSceneDescription *const shownBefore = contentContainer;
    cancelQuickDuplicate();
    parts->textEditing.cancel();
    parts->viewportEditFlow.endAll();
    exitContainerEdit();
    // Guides belong to the document being looked at.
    if (newDocument != document)
        parts->guides.clear();
    if (activeTool) {
        activeTool->cancelGesture(document);
        activeTool->setSelection({});
    }
    if (document)
        disconnect(document, nullptr, this, nullptr);
    parts->sheetViewports.markStale();
    renderer.clearAfter([this] { parts->providers.clear(); });
    selection.clear();
    parts->sharedSelection.clear();
    parts->snapping.hideMarker();
    clearAcquiredPoints();
    parts->band.end();
    contentContainer = nullptr;
    assetStore = nullptr;
    document = newDocument;
    if (offscreenRenderHost && !parts->viewportRenders.isEmpty())
        invalidateViewportRenders(true);

    if (document) {
        if (!(resuming && parts->parking.take(document))) {
            // No container is shown yet, so no object gets a provider, and the
            // document's own index says which objects' changes reach this
            // canvas: only viewport consumers hear of each object.
            if (!parts->viewportRenders.isEmpty())
                for (const auto &owned : document->objects())
                    if (owned)
                        notifyViewportSourceChanged(owned->id());
            parts->tagHighlights.invalidate();
        }
        connect(document, &Document::objectAdded, this, &Canvas2DView::onObjectAdded);
        connect(document, &Document::bulkObjectsAdded, this, &Canvas2DView::onBulkObjectsAdded);
        connect(document, &Document::aboutToRemoveObject, this, &Canvas2DView::onObjectAboutToBeRemoved);
        connect(document, &Document::objectRemoved, this, &Canvas2DView::onObjectRemoved);
        // An acquired point guides the gesture at hand; once a step is put
        // down (a move released, a shape drawn), its mark goes from the plan.
        connect(document, &Document::transactionCommitted, this, [this] {
            if (!snapEngine.acquired.isEmpty())
                clearAcquiredPoints();
        });
        connect(document, &Document::objectChangeAnnounced, this, [this](DocumentObject *object) {
            if (!forwardObjectChange(*this, object, document))
                return;
            const ViewProvider *provider = viewProviders.value(object->id());
            if (provider && provider->watchesAssetJoin())
                runAssetWatch(*this, object->id());
        });
        auto onActive = [this](CategoryFilterSettings::Category category) {
            CategoryFilterSettings *filters = CategoryFilterSettings::instance();
            if (filters && filters->mode(category) != CategoryFilterSettings::AllVisible)
                refreshCategoryVisibility();
        };
        connect(document, &Document::activeDesignLayerChanged, this,
                [onActive] { onActive(CategoryFilterSettings::DesignLayers); });
        connect(document, &Document::activeObjectTypeChanged, this,
                [onActive] { onActive(CategoryFilterSettings::ObjectTypes); });
        connect(document, &Document::activeDepartmentChanged, this,
                [onActive] { onActive(CategoryFilterSettings::Departments); });
    }
    if (newDocument)
        parts->parking.dropPending();
    // A warning about the last document's viewport does not belong to this one.
    refreshToolWarning();
    update();
    if (contentContainer != shownBefore)
        Q_EMIT contentContainerChanged();
}

void Canvas2DView::onObjectAdded(DocumentObject *object)
{
    if (!object)
        return;
    parts->tagHighlights.invalidate();
    const unsigned kinds = addedKinds(object);
    if (kinds & kViewportKind)
        parts->sheetViewports.markStale();
    notifyViewportSourceChanged(object->id());
    const UniqueId id = object->id();
    // The cheaper test first: at binding no container is shown yet.
    if (shouldSkipObject(object) || (kinds & kOrganisationKinds))
        return;
    const auto make = [this, object] {
        ViewProvider *made = makeViewProviderForObject(object);
        if (auto *flat = qobject_cast<SceneObject2DViewProvider *>(made)) {
            if (assetStore)
                flat->setAssetStore(assetStore);
            flat->setPaperworkContext(paperworkMode);
        }
        return made;
    };
    ViewProvider *provider = make();
    if (!provider)
        return;
    // Announced twice: neither provider is kept, the object is built afresh.
    if (!parts->providers.insertFresh(id, provider)) {
        provider = make();
        if (!provider)
            return;
        viewProviders.insert(id, provider);
    }
    if (auto *scene = kinds & kSceneKind ? ClassKinds<5>::as<SceneObject>(object) : nullptr) {
        parts->providers.hangInGroup(*scene, provider);
        if (qobject_cast<SceneObject3DViewProvider *>(provider))
            watchGroupJoin(*this, object);
        if (scene->typeName() != QLatin1String("Actor"))
            provider->setWatchesAssetJoin(true);
    }
    // A rebuild schedules once when it ends.
    if (rebuildingProviders)
        return;
    scheduleContentChanged();
    update();
}

void Canvas2DView::onBulkObjectsAdded(const QList<DocumentObject *> &objects)
{
    renderer.beginBulkIndex();
    for (DocumentObject *object : objects)
        onObjectAdded(object);
    renderer.endBulkIndex();
    update();
    scheduleContentChanged();
}

void Canvas2DView::onObjectAboutToBeRemoved(DocumentObject *object)
{
    if (activeTool)
        activeTool->onObjectAboutToBeRemoved(object);
    if (auto *viewport = object ? qobject_cast<ViewportViewProvider *>(viewProviders.value(object->id())) : nullptr)
        viewport->detachFromSource();
}

void Canvas2DView::onObjectRemoved(const UniqueId &id)
{
    parts->tagHighlights.invalidate();
    // The open "Duplicate" step stays for its owner to close.
    if (parts->quickDuplicate.owns(id))
        parts->quickDuplicate.end();
    if (id == parts->viewportViewEdit.cropViewport())
        finishViewportCropEdit(false);
    if (id == parts->viewportViewEdit.cameraViewport())
        finishViewportCameraEdit(false);
    unwindEditStackForRemoval(id);
    notifyViewportSourceChanged(id);
    parts->sheetViewports.forget(id);
    parts->textEditing.forget(id);
    if (activeTool)
        activeTool->onObjectRemoved(id);
    cancelAcquireDwell();
    if (parts->acquisition.dropSource(id)) {
        syncAcquireSourceConnections();
        parts->snapping.sourceDropped();
    }
    parts->providers.remove(id);
    const bool wasSelected = selection.remove(id);
    parts->sharedSelection.remove(id);
    if (wasSelected && parts->selection.armRemovalNotice()) {
        QTimer::singleShot(0, this, [this] {
            parts->selection.removalNoticed();
            onSelectionChanged();
        });
    }
    scheduleContentChanged();
    update();
}

void Canvas2DView::onBulkRenderSuppress(bool on)
{
    renderer.bulkRenderSuppressed = on;
}

void Canvas2DView::onBulkRenderTransform(const QTransform &transform, const QList<UniqueId> &ids)
{
    renderer.transformRenderables(ids, transform);
    renderer.previewTransform.setToIdentity();
    update();
}

void Canvas2DView::scheduleContentChanged()
{
    update();
    if (contentChangePending)
        return;
    contentChangePending = true;
    // A sheet's change can move or re-scale its viewports: the render host
    // renders them again now rather than at its next idle flush.
    if (paperworkMode && viewportSourceCanvas)
        QTimer::singleShot(0, this, [source = viewportSourceCanvas] {
            if (source)
                source->notifyViewportRenderOpportunity();
        });
    QTimer::singleShot(0, this, [this] {
        contentChangePending = false;
        Q_EMIT contentChanged();
    });
}

void Canvas2DView::repaintViewport()
{
    update();
}

void Canvas2DView::initialize(QRhiCommandBuffer *)
{
    parts->navigator.syncViewportSize(size());
    renderer.initialize(rhi(), renderTarget()->renderPassDescriptor(), renderTarget()->sampleCount());
    positionViewportCameraEditor();
}

void Canvas2DView::render(QRhiCommandBuffer *cb)
{
    QElapsedTimer timer;
    timer.start();
    parts->navigator.syncViewportSize(size());
    QList<OverlayItem> overlays;
    QList<OverlayItem> grid;
    if (!offscreenRenderHost) {
        if (parts->tileFlashes.shown())
            parts->tileFlashes.advance(renderer.tileDebugSnapshot());
        overlays = buildOverlay();
        grid = buildGridBatch();
    }
    renderer.fillsFollowCanvas = !paperworkMode;
    // The window's frames may spread a long redraw over the event loop's
    // turns; an image made of the view is drawn whole at once.
    renderer.spreadWholeRedraws = spreadsLongRedraws && !offscreenRenderHost && !isGrabbing();
    renderer.render(cb, renderTarget(), camera, backgroundColor, renderTarget()->pixelSize(), devicePixelRatio(),
                    overlays, grid);
    // Where the renderer cannot resolve its samples itself, the target takes them.
    if (renderer.passSamplesWanted() > sampleCount())
        setSampleCount(renderer.passSamplesWanted());
    // A frame that showed the records unfinished is not yet the painted one;
    // the next share waits for the events and timers queued meanwhile.
    if (!renderer.frameWhole()) {
        QTimer::singleShot(0, this, [this] { update(); });
        return;
    }
    Q_EMIT framePainted(timer.nsecsElapsed());
    if (renderer.moreFramesWanted || renderer.deferredTilesPending || parts->tileFlashes.animating())
        update();
}

void Canvas2DView::releaseResources()
{
    renderer.releaseResources();
}

void Canvas2DView::resizeEvent(QResizeEvent *event)
{
    QRhiWidget::resizeEvent(event);
    parts->navigator.syncViewportSize(size());
    refreshOverlayWidgetPositions();
    positionEditBanner();
    positionViewportCameraEditor();
    update();
}

void Canvas2DView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    positionSnapOverlay();
    if (!viewInitialized) {
        viewInitialized = true;
        const QRectF sheet = paperSceneRect();
        if (paperProperties && paperworkMode && sheet.width() > 0.0 && sheet.height() > 0.0)
            parts->navigator.frameExactly(size(), sheet, kSheetFirstShowMargin);
        else
            parts->navigator.frameExactly(size(),
                                          QRectF(-kModelFirstShowHalf, -kModelFirstShowHalf, 2.0 * kModelFirstShowHalf,
                                                 2.0 * kModelFirstShowHalf),
                                          kModelFirstShowMargin);
    }
    Q_EMIT viewTransformChanged();
    update();
}

void Canvas2DView::hideEvent(QHideEvent *event)
{
    QRhiWidget::hideEvent(event);
    // A full-view multisampled image per open tab adds up; a hidden view
    // draws nothing, so it gives the image back until it is shown again.
    // A handler of this view's own frame (framePainted) may hide it while
    // the frame's commands, which still use the image, wait to run: give it
    // back once the frame has ended.
    // Its viewports' screen pictures, a screen's worth each, go as well.
    if (rhi() && rhi()->isRecordingFrame()) {
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) {
                renderer.releaseKeptImageWhileHidden();
                parts->viewportDetails.viewHidden();
            }
        });
        return;
    }
    renderer.releaseKeptImageWhileHidden();
    parts->viewportDetails.viewHidden();
}

bool Canvas2DView::event(QEvent *e)
{
    // A letter typed to start a text belongs to it, not to a tool shortcut.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *text = qobject_cast<TextTool *>(activeTool);
        if (text && document && text->takesKeyAsText(static_cast<QKeyEvent *>(e))) {
            e->accept();
            return true;
        }
    }
    const bool result = QRhiWidget::event(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Wheel:
        publishInputHints();
        break;
    default:
        break;
    }
    return result;
}

void Canvas2DView::leaveEvent(QEvent *e)
{
    parts->router.leave(e);
}

bool Canvas2DView::eventFilter(QObject *watched, QEvent *e)
{
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched != this
        && parts->router.foreignKey(static_cast<QKeyEvent *>(e)))
        return true;
    return QRhiWidget::eventFilter(watched, e);
}

bool Canvas2DView::focusNextPrevChild(bool)
{
    return false;
}

} // namespace VRO
