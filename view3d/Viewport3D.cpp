#include "view3d/Viewport3D.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/soup/MeshSoupCache.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/Boolean2DTool.h"
#include "tools/InputHintHub.h"
#include "tools/Tool.h"
#include "tools/TransformTool.h"
#include "view3d/FirstFrameHold.h"
#include "view3d/FrameInFlightGate.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshModelList.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInputPort.h"
#include "view3d/Viewport3DPorts.h"
#include "view3d/Viewport3DRebuildPort.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DRebuildSteps.h"
#include "widgets/theme/ThemeManager.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QResizeEvent>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace VRO {

using namespace v3d_detail;
using namespace rebuild_steps;

namespace {

static_assert(Viewport3D::kChunkArrays == Viewport3DBakeCache::kArrays);
static_assert(Viewport3D::kEdgeQuadClasses == kEdgeClasses);

} // namespace

static_assert(Viewport3D::kChunks == Viewport3DBakeCache::kChunks);

QString Viewport3D::chunkGeometryName(int array, int chunk)
{
    constexpr int quadsFrom = Viewport3DBakeCache::kFirstEdgeQuads;
    static const char *const kBuckets[quadsFrom] = {"geomFillsOpaque%1", "geomFillsBlend%1", "geomEdges%1",
                                                    "geomFillsClosed%1"};
    return array < quadsFrom ? QString::fromLatin1(kBuckets[array]).arg(chunk)
                             : QStringLiteral("geomEdgeQuads%1_%2").arg(chunk).arg(array - quadsFrom);
}

namespace {

// A transform tool that works only here hears of no canvas otherwise, and the
// Boolean 2D tool's hint is read from its selection.
void handSelectionTo(Tool *tool, const QList<DocumentObject *> &objects)
{
    if (qobject_cast<TransformTool *>(tool) || qobject_cast<Boolean2DTool *>(tool))
        tool->setSelection(objects);
}

} // namespace

Viewport3D::Viewport3D(QWidget *parent)
    : QWidget(parent)
    , m_testExtrude(qEnvironmentVariable("VRO_3D_TEST_EXTRUDE").toDouble())
    , m_gestures([this](const UniqueId &id) -> DocumentObject * {
        if (!m_sourceObject || !m_sourceRenderer)
            return nullptr;
        const Renderable2D *record = m_sourceRenderer->records.value(id);
        return record ? sceneObjectForRecord(id, *record) : nullptr;
    })
    , m_bakeCache(std::make_unique<Viewport3DBakeCache>())
    , m_firstFrameHold(std::make_shared<FirstFrameHold>())
    , m_meshRowMemo(std::make_unique<MeshRowMemo>())
    , m_instancing(InstancingSettings::fromEnvironment())
    , m_meshModels(new MeshModelList(this))
    , m_hlInstances(new HlModelInstances(this))
    , m_look([this] { return ViewLook::Frame{m_sceneRadius, size(), bakeOrigin, viewBackground()}; })
{
    m_ports = std::make_unique<Viewport3DPorts>(*this);
    m_inputPort = std::make_unique<Viewport3DInputPort>(*this);
    m_camera = std::make_unique<CameraRig>(*m_ports);
    m_pick = std::make_unique<PickService>(*m_ports);
    m_pivot = std::make_unique<OrbitPivot>(*m_ports, *m_pick);
    Viewport3DPorts &ports = *m_ports;
    m_gestures.make({ports, ports, ports, ports, ports, ports, ports, ports, ports, ports, ports, ports}, *m_camera,
                    *m_pick);
    m_router = std::make_unique<InputRouter3D>(*m_inputPort, *this, m_gestures.session, m_gestures.readout,
                                               m_gestures.acquire);
    m_router->setGestures(m_gestures.routed());
    connect(m_gestures.draw.get(), &DrawInPlane3D::previewChanged, this, &Viewport3D::drawPreviewChanged);
    connect(m_gestures.gizmo.get(), &GizmoGesture3D::changed, this, &Viewport3D::gizmoChanged);
    connect(m_gestures.origin.get(), &OriginTool::stateChanged, this, &Viewport3D::originStateChanged);
    m_selecting = std::make_unique<SelectionPresenter>(*m_ports, *m_ports, *m_pick);
    connect(m_gestures.reshape.get(), &Reshape3D::changed, this, &Viewport3D::reshapeChanged);
    connect(m_selecting.get(), &SelectionPresenter::maskChanged, this, &Viewport3D::selectionMaskChanged);
    connect(m_gestures.drop.get(), &DropPlacement::libraryItemPlaceRequested, this,
            &Viewport3D::libraryItemPlaceRequested);
    connect(m_gestures.drop.get(), &DropPlacement::dropFailed, this, &Viewport3D::dropFailed);
    // A mask node per row would double the nodes a large rig makes.
    m_selectedMeshModels = new QSortFilterProxyModel(this);
    m_selectedMeshModels->setSourceModel(m_meshModels);
    m_selectedMeshModels->setFilterRole(MeshModelList::SelectedRole);
    m_selectedMeshModels->setFilterFixedString(QStringLiteral("true"));
    SceneGeometry3D::registerQmlType();
    m_spread = std::make_unique<SpreadRebuild>();
    m_rebuildPort = std::make_unique<Viewport3DRebuildPort>(*this);
    m_pace = std::make_unique<RebuildScheduler>(*m_rebuildPort);
    setupSceneSource();
    setFocusPolicy(Qt::StrongFocus);
    m_text = std::make_unique<TextQuadDrain>(
        TextQuadDrain::Source{[this] { return m_sourceRenderer; }, [this] { return m_document; },
                              [this](const UniqueId &id) { m_bakeCache->dropEntry(id); }});
    // Once no text waits for its picture, one debounced rebuild shows them all.
    connect(m_text.get(), &TextQuadDrain::drained, this, [this] { m_pace->scheduleDebounced(); });
    connect(m_text.get(), &TextQuadDrain::quadsChanged, this, &Viewport3D::textQuadsChanged);
    // A mode or settings change drops the art baked before it, then tells
    // the scene, then rebuilds.
    connect(&m_hl, &HiddenLineArt::artStale, this, &Viewport3D::invalidateHiddenLineBake);
    connect(&m_hl, &HiddenLineArt::renderModeChanged, this, &Viewport3D::renderModeChanged);
    connect(&m_hl, &HiddenLineArt::renderModeChanged, this, &Viewport3D::scheduleStructuralRebuild);
    connect(&m_hl, &HiddenLineArt::edgeBiasChanged, this, &Viewport3D::edgeBiasChanged);
    connect(&m_hl, &HiddenLineArt::edgeBiasChanged, this, &Viewport3D::scheduleRebuild);
    connect(&m_hl, &HiddenLineArt::silhouetteChanged, this, &Viewport3D::silhouetteChanged);
    connect(&m_gestures.acquire, &AcquiredPoints3D::changed, this, &Viewport3D::updateDrawPreview);
    connect(m_camera.get(), &CameraRig::edited, this, &Viewport3D::cameraEdited);
    connect(m_camera.get(), &CameraRig::editModeChanged, this, &Viewport3D::cameraEditModeChanged);
    connect(m_camera.get(), &CameraRig::flyActiveChanged, this, &Viewport3D::flyActiveChanged);
    connect(m_camera.get(), &CameraRig::flyActiveChanged, this, &Viewport3D::publishInputHints);
    connect(&m_look, &ViewLook::environmentChanged, this, &Viewport3D::environmentChanged);
    connect(&m_gestures.readout, &Readout3D::changed, this, &Viewport3D::readoutChanged);
    // The grid's depth offset and its extent before the camera reports follow the scene's size.
    connect(this, &Viewport3D::sceneMetricsChanged, &m_look, &ViewLook::rebuildGrid);
    connect(this, &Viewport3D::renderModeChanged, this,
            [this] { updateMeshModelNodesWanted(m_meshModels && m_meshModels->rowCount() > 0); });
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
        Q_EMIT backgroundColorChanged();
        if (m_quickView && !m_captureMode)
            m_quickView->setColor(backgroundColor());
        // Baked ink was chosen to read on the old background, and lone
        // meshes take the theme's colours: bake everything again.
        m_bakeCache->dropAll();
        m_bakeCache->invalidateChunks();
        scheduleStructuralRebuild();
    });
    // A finished conversion adds its model's row: a full rebuild.
    connect(&BalsamCache::instance(), &BalsamCache::assetConverted, this, [this] {
        // A conversion can bring a model's file and bounds: no row is kept.
        m_meshRowMemo->rows.clear();
        m_assetsArrived = true;
        scheduleStructuralRebuild();
    });
    // The hidden-line bake waits on the models' triangles.
    connect(MeshSoupCache::instance(), &MeshSoupCache::soupReady, this, [this] {
        if (m_hl.renderMode() == 1) {
            m_assetsArrived = true;
            scheduleRebuild();
        }
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ghost previews and the numbering route.
    connectGhostPreviews();
}

Viewport3D::~Viewport3D()
{
    lifecycle::mark(QStringLiteral("shutdown: ~Viewport3D"));
    // An edit still open when the view goes is kept, as leaving the editor would.
    endTextEdit3D(true);
    InputHintHub::instance().withdraw(this);
    if ((flyActive() || dragFilterInstalled()) && qApp)
        qApp->removeEventFilter(this);
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    for (const auto &c : std::as_const(m_documentConnections))
        disconnect(c);
    // The scene windows signal while they go (a lost scene graph): they go
    // while this is still a whole view, never from QWidget's teardown.
    if (m_quickView)
        disconnect(m_quickView, nullptr, this, nullptr);
    delete m_container;
    m_container = nullptr;
    m_quickView = nullptr;
    // The capture view has no widget parent.
    delete m_captureView;
    m_captureView = nullptr;
}

void Viewport3D::setDocument(Document *document)
{
    // A face gesture ends on the document it began on.
    if (m_gestures.face->gestureActive)
        faceCancel();
    setFlyActive(false, 0.0);
    endTextEdit3D(false);
    gizmoCancel();
    clearFaceChrome();
    if (m_gestures.reshape->held())
        reshapeCancel();
    m_router->session().forgetSnap();
    clearAcquired3D();
    clearFaceChrome();
    for (const auto &c : std::as_const(m_documentConnections))
        disconnect(c);
    m_documentConnections.clear();
    if (document != m_document)
        m_pace->documentReplaced();
    m_document = document;
    m_bakeCache->dropAll();
    m_bakeCache->invalidateChunks();
    m_bakeCache->soupClass.clear();
    m_meshRowMemo->rows.clear();
    // Another drawing's rows are all new: its nodes are wanted only as it
    // wants them.
    m_meshRowsMeasure = false;
    if (std::exchange(m_meshModelNodesWanted, false))
        Q_EMIT meshModelNodesWantedChanged();
    m_bakeOriginValid = false;
    m_camera->cancelPendingRestore();
    if (document) {
        m_documentConnections << connect(document, &Document::objectAdded, this, &Viewport3D::scheduleStructuralRebuild)
                              << connect(document, &Document::objectRemoved, this, &Viewport3D::scheduleStructuralRebuild)
                              << connect(document, &Document::transactionCommitted, this,
                                         &Viewport3D::scheduleEditRebuild)
                              << connect(document, &Document::objectChangeAnnounced, this,
                                         [this](DocumentObject *object) { m_pace->announce(object->id()); })
                              << connect(document, &Document::undone, this,
                                         [this] {
                                             m_pace->noteLinksStale();
                                             scheduleRebuild();
                                         })
                              << connect(document, &Document::redone, this,
                                         [this] {
                                             m_pace->noteLinksStale();
                                             scheduleRebuild();
                                         })
                              << connect(document, &QObject::destroyed, this, [this] {
                                     m_document = nullptr;
                                     m_pace->documentReplaced();
                                     m_pace->noteStale();
                                     m_bakeCache->dropAll();
                                     m_bakeCache->invalidateChunks();
                                 });
        const Document::ViewState3D &saved = document->viewState3D();
        if (saved.valid)
            applyDocCamera(saved.yaw, saved.pitch, saved.distance, {saved.targetX, saved.targetY, saved.targetZ},
                           saved.ortho);
    }
    // The view shows a document the way it was saved; hidden line without one.
    setRenderMode3D(document ? document->viewRenderMode() : 1);
    scheduleStructuralRebuild();
    // A hidden view that has its scene bakes the new drawing ahead, so the
    // first switch to 3D finds it ready; a drawing of many models waits for
    // the switch.
    if (!m_pace->warmScheduled() && document && !modelHeavyForWarmBake() && !testAttribute(Qt::WA_DontShowOnScreen))
        m_pace->scheduleWarm();
}

void Viewport3D::setAssetStore(DocumentAssetStore *store)
{
    if (store == m_assetStore)
        return;
    m_assetStore = store;
    // What was read from the old store says nothing of the new one.
    m_modelAssets.forgetStore();
    m_reportedModelBounds.clear();
    m_meshRowMemo->rows.clear();
    scheduleRebuild();
}

void Viewport3D::attachSource(Canvas2DView *view, QObject *object, Scene2DRenderer *renderer)
{
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_sceneSource = view;
    m_sourceObject = object;
    m_sourceRenderer = renderer;
    m_bakeCache->dropAll();
    m_bakeCache->invalidateChunks();
    if (object) {
        if (object->metaObject()->indexOfSignal("contentChanged()") >= 0)
            m_sourceConnections << connect(object, SIGNAL(contentChanged()), this, SLOT(scheduleEditRebuild()));
        if (object->metaObject()->indexOfSignal("selectionChanged(QList<VRO::DocumentObject*>)") >= 0)
            m_sourceConnections << connect(object, SIGNAL(selectionChanged(QList<VRO::DocumentObject*>)), this,
                                           SLOT(onSourceSelectionChanged(QList<VRO::DocumentObject*>)));
        if (object->metaObject()->indexOfSignal("containerEditModeChanged()") >= 0)
            m_sourceConnections << connect(object, SIGNAL(containerEditModeChanged()), this,
                                           SLOT(onSourceContainerEditChanged()));
        // The canvas may go first: its renderer goes with it.
        m_sourceConnections << connect(object, &QObject::destroyed, this, [this] {
            m_sourceRenderer = nullptr;
            m_sceneSource = nullptr;
            m_snapEngine = nullptr;
            m_selectOnSource = nullptr;
        });
        // Numbering preview: the route follows the canvas's order.
        if (object->metaObject()->indexOfSignal("numberingPreviewChanged()") >= 0)
            m_sourceConnections << connect(object, SIGNAL(numberingPreviewChanged()), this,
                                           SLOT(rebuildNumberingPreview()));
        scheduleStructuralRebuild();
    }
}

void Viewport3D::setActiveTool(Tool *tool)
{
    if (tool == m_activeTool)
        return;
    // A face gesture belongs to the tool that began it.
    if (m_gestures.face->gestureActive)
        faceCancel();
    if (tool != m_activeTool) {
        gizmoCancel();
        clearAcquired3D();
        // A lock or typed value shown for the old tool says nothing of the new one.
        hideReadout();
    }
    clearFaceChrome();
    m_router->session().forgetSnap();
    m_activeTool = tool;
    // A tool taken up after the selection was made acts on it at once.
    if (tool && m_sourceObject && m_sourceEdit.selectedObjects)
        handSelectionTo(tool, m_sourceEdit.selectedObjects());
    // Drawing in 3D: a new tool ends the latched plane and follows its insertions.
    followDrawTool3D(tool);
    emit originStateChanged();
    m_router->followTool(tool);
    m_gestures.gizmo->clearActiveHandle();
    m_gestures.boolean->follow(tool);
    // Tool hover highlight.
    m_gestures.hover->follow(tool);
    updateGizmo();
    updateReshapeHandles();
    publishInputHints();
}

void Viewport3D::invalidateHiddenLineBake()
{
    m_bakeCache->dropAll();
    m_bakeCache->hlAssetArt.clear();
}

bool Viewport3D::cameraState(double &yaw, double &pitch, double &distance, glm::dvec3 &target,
                             bool &orthographic) const
{
    CameraRig::Pose pose;
    if (!m_camera->state(pose))
        return false;
    yaw = pose.yaw;
    pitch = pose.pitch;
    distance = pose.distance;
    target = pose.target;
    orthographic = pose.ortho;
    return true;
}

void Viewport3D::requestCameraEditDone()
{
    if (cameraEditMode())
        Q_EMIT cameraEditDoneRequested();
}

void Viewport3D::requestCameraEditEscape()
{
    if (cameraEditMode())
        Q_EMIT cameraEditEscapeRequested();
}

QVector3D Viewport3D::bakedFromDoc(double x, double y, double z) const
{
    return QVector3D(float(x - bakeOrigin.x()), float(z), float(y - bakeOrigin.y()));
}

glm::dvec3 Viewport3D::bakedCameraTargetToDoc(const QVector3D &baked) const
{
    return {double(baked.x()) + bakeOrigin.x(), double(baked.z()) + bakeOrigin.y(), double(baked.y())};
}

void Viewport3D::cancelLiveGesture()
{
    m_router->cancelLive();
}

void Viewport3D::setCameraEditMode(bool on)
{
    if (cameraEditMode() == on)
        return;
    if (!on) {
        hideReadout();
        if (m_container)
            m_container->setFocusPolicy(Qt::ClickFocus);
    }
    m_camera->setEditMode(on);
    if (!on)
        hideReadout();
}

void Viewport3D::setCaptureMode(bool on)
{
    if (m_captureMode == on)
        return;
    m_captureMode = on;
    Q_EMIT captureModeChanged();
    if (m_quickView)
        m_quickView->setColor(on ? QColor(Qt::transparent) : backgroundColor());
}

bool Viewport3D::isHiddenForCapture(const SceneObject *object) const
{
    if (m_hiddenForCapture.isEmpty())
        return false;
    // The object and at most 63 containers above it.
    const SceneObject *at = object;
    for (int depth = 0; at && depth < 64; ++depth) {
        if (m_hiddenForCapture.contains(at->id()))
            return true;
        at = qobject_cast<const SceneObject *>(at->parentGroupLink().linkedObject());
    }
    return false;
}

void Viewport3D::frameSceneNow()
{
    if (m_quickView && m_quickView->rootObject())
        // A QML function's arguments are variants, the optional least
        // distance too: without one the call finds no method.
        QMetaObject::invokeMethod(m_quickView->rootObject(), "frameScene", Q_ARG(QVariant, QVariant()));
}

void Viewport3D::onSourceContainerEditChanged()
{
    // Entering or leaving a container dims or restores everything else.
    m_bakeCache->dropAll();
    scheduleRebuild();
    Q_EMIT containerEditChanged();
}

void Viewport3D::onSourceSelectionChanged(const QList<DocumentObject *> &objects)
{
    const auto update = qScopeGuard([this] {
        updateGizmo();
        rebuildSelection();
        if (m_gestures.boolean->previewLive())
            bakeBoolean3DPreview();
        showBoolean2DHint(false);
    });
    m_selected.set(objects);
    handSelectionTo(m_activeTool, m_selected.present());
}

QRect Viewport3D::selectionScreenRect() const
{
    if (m_selected.ids().isEmpty() || !m_bakeOriginValid || width() <= 0 || height() <= 0)
        return QRect();
    // The camera of the scene, rebuilt here so no round trip to QML is needed.
    const QMatrix4x4 mvp = m_camera->viewProjection(float(width()) / float(height()));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto &[id, entry] : m_bakeCache->entries) {
        if (!m_selected.ids().contains(id))
            continue;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D p = entry.boundsCenter
                + QVector3D(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1) * entry.boundsHalf;
            const QVector4D c = mvp * QVector4D(p, 1.0f);
            if (c.w() <= 1e-6f)
                continue;
            const double sx = (c.x() / c.w() + 1) * 0.5 * width();
            const double sy = (1 - c.y() / c.w()) * 0.5 * height();
            x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        }
    }
    if (x1 < x0)
        return QRect();
    // Far off the view only its side matters; kept within what a QRect holds.
    const auto near = [](double v) { return std::clamp(v, -1e6, 1e6); };
    const QRect drawn = QRectF(QPointF(near(x0), near(y0)), QPointF(near(x1), near(y1))).toAlignedRect();
    // Out of sight, it is still known where: the caller can tell it from a
    // selection not drawn yet.
    const QRect shown = drawn.intersects(rect()) ? drawn.intersected(rect()) : drawn;
    return QRect(mapToGlobal(shown.topLeft()), mapToGlobal(shown.bottomRight()));
}

QQuickView *Viewport3D::makeSceneView(QWindow *parent, bool capture)
{
    // The scene ships inside the program: a compiled copy of it in the
    // user's cache folder would only be a file left behind.
    if (!qEnvironmentVariableIsSet("QML_DISABLE_DISK_CACHE"))
        qputenv("QML_DISABLE_DISK_CACHE", "1");
    auto *view = new QQuickView(parent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->rootContext()->setContextProperty(QStringLiteral("viewport"), this);
    // Scene objects belong to one window: a capture scene draws copies.
    view->rootContext()->setContextProperty(QStringLiteral("captureScene"), capture);
    view->setSource(m_sceneUrl);
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError &error : view->errors())
            qWarning().noquote() << "[Viewport3D]" << error.toString();
    }
    return view;
}

bool Viewport3D::bindGeometry(QQuickItem *root, ChunkGeometries &out) const
{
    bool all = true;
    for (int b = 0; b < kChunkArrays; ++b)
        for (int k = 0; k < kChunks; ++k) {
            SceneGeometry3D *found = root ? root->findChild<SceneGeometry3D *>(chunkGeometryName(b, k)) : nullptr;
            out[size_t(b)][size_t(k)] = found;
            all = all && found;
        }
    return all;
}

bool Viewport3D::ensureScene()
{
    if (m_chunkGeoms[0][0])
        return true;
    if (!m_quickView) {
        m_quickView = makeSceneView(nullptr, false);
        m_quickView->setColor(m_captureMode ? QColor(Qt::transparent) : backgroundColor());
        connect(m_quickView, &QQuickWindow::sceneGraphInvalidated, this, &Viewport3D::noteSceneGraphInvalidated);
        // The render thread says which frame took which geometry.
        const std::shared_ptr<FirstFrameHold> hold = m_firstFrameHold;
        connect(m_quickView, &QQuickWindow::afterSynchronizing, this, [hold] { hold->synchronized(); },
                Qt::DirectConnection);
        connect(m_quickView, &QQuickWindow::afterFrameEnd, this, [hold] { hold->frameEnded(); }, Qt::DirectConnection);
        connect(m_quickView, &QQuickWindow::afterFrameEnd, this, &Viewport3D::noteFrameForHold, Qt::QueuedConnection);
        m_frameGate = new FrameInFlightGate(m_quickView);
        m_container = QWidget::createWindowContainer(m_quickView, this);
        m_container->setFocusPolicy(Qt::StrongFocus);
        layout()->addWidget(m_container);
        // The scene's QML handles only the mouse: every key decision is ours.
        m_quickView->installEventFilter(this);
        m_container->installEventFilter(this);
        pushCamera(m_quickView->rootObject(), nullptr);
    }
    // A scene without its chunk geometries bakes nothing: try again next time.
    bindSceneGeometry();
    return m_chunkGeoms[0][0] != nullptr;
}

void Viewport3D::noteSceneGraphInvalidated()
{
    m_sceneGraphInvalidated = true;
    scheduleRebuild();
}

void Viewport3D::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureScene();
    if (m_selecting->maskPending())
        rebuildSelectionMask();
    if (m_firstFrameHold->shown())
        Q_EMIT contentHeldChanged();
    m_pace->viewShown();
}

void Viewport3D::noteFrameForHold()
{
    if (m_firstFrameHold->noteFrame())
        Q_EMIT contentHeldChanged();
    if (m_firstFrameHold->lastFrameWhole())
        Q_EMIT wholeFrameDrawn();
}

bool Viewport3D::contentHeld() const
{
    return m_firstFrameHold->held();
}

void Viewport3D::setDebugFirstFrameHoldBudget(qint64 bytes)
{
    m_firstFrameHold->setBudget(bytes);
}

void Viewport3D::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void Viewport3D::scheduleRebuild()
{
    m_pace->schedule();
}

void Viewport3D::scheduleEditRebuild()
{
    m_pace->scheduleEdit();
}

bool Viewport3D::spreadRebuildWaiting() const
{
    return m_spread->waiting;
}

bool Viewport3D::spreadRebuildPushDue() const
{
    return m_spread->waiting && m_spread->chunksListed;
}

void Viewport3D::scheduleStructuralRebuild()
{
    m_pace->scheduleStructural();
}

bool Viewport3D::refreshWaiting() const
{
    return m_pace->pending() || m_pace->debouncing() || m_text->draining() || m_boundsRebuildPending
        || m_spread->waiting;
}

void Viewport3D::rebuildUnlessCurrent(bool mayYield)
{
    m_pace->unlessCurrent(mayYield);
}

void Viewport3D::forceRebuildNow()
{
    m_pace->force();
}

bool Viewport3D::modelHeavyForWarmBake() const
{
    if (!m_document)
        return false;
    // Each document change walks the whole drawing: the class is looked up
    // once per class met instead of two casts per object.
    ClassKinds<2> carrierKinds({&SceneObject3D::staticMetaObject, &EquipmentObject::staticMetaObject});
    int carriers = 0;
    for (const auto &owned : m_document->objects()) {
        DocumentObject *object = owned.get();
        const unsigned kinds = carrierKinds.of(object);
        if (!kinds)
            continue;
        const auto *mesh = kinds & ClassKinds<2>::bit(0) ? ClassKinds<2>::as<const SceneObject3D>(object) : nullptr;
        const auto *equipment = kinds & ClassKinds<2>::bit(1) ? ClassKinds<2>::as<const EquipmentObject>(object) : nullptr;
        if ((mesh && !mesh->meshAssetId().isEmpty()) || (equipment && !equipment->model3DAssetId().isEmpty()))
            if (++carriers > 24)
                return true;
    }
    return false;
}

void Viewport3D::setSynchronousModelConversion(bool on)
{
    BalsamCache::instance().setSynchronous(on);
}

QImage Viewport3D::grabHeadless(const QSize &size, const HeadlessPose *pose)
{
    // Before a rebuild that baked something there is no scene to render.
    if (!m_bakeCache->chunksBuilt || size.isEmpty()) {
        qWarning().noquote() << QStringLiteral(
            "[Viewport3D] grabHeadless: no baked geometry \u2014 call forceRebuildNow() first");
        return QImage();
    }
    if (!m_captureView) {
        // A scene that did not load is dropped, so the next capture loads
        // it again.
        std::unique_ptr<QQuickView> view(makeSceneView(nullptr, true));
        if (view->status() != QQuickView::Ready) {
            qWarning() << "[Viewport3D] grabHeadless: Viewport3DScene.qml not Ready, status=" << view->status()
                       << "errors=" << view->errors();
            return QImage();
        }
        if (!view->rootObject()) {
            qWarning().noquote() << "[Viewport3D] grabHeadless: no root object";
            return QImage();
        }
        QSurfaceFormat format = view->format();
        format.setAlphaBufferSize(8);
        format.setSamples(4);
        view->setFormat(format);
        // A geometry the scene lacks is skipped: the image then lacks it.
        bindGeometry(view->rootObject(), m_captureGeoms);
        m_captureView = view.release();
    }
    m_captureView->resize(size);
    m_captureView->setColor(m_captureMode ? QColor(Qt::transparent) : palette().color(QPalette::Window));
    QQuickItem *root = m_captureView->rootObject();
    root->setSize(QSizeF(size));
    root->setProperty("backgroundColor", palette().color(QPalette::Window));
    pushCamera(root, pose);
    std::array<bool, kChunks> every;
    every.fill(true);
    mergeAndPushChunks(every, {}, m_captureGeoms);
    copyInstancingInto(root);
    QImage image = m_captureView->grabWindow();
    if (image.size() != size && !image.isNull())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace VRO
