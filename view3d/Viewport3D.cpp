#include "view3d/Viewport3D.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/model/BalsamCache.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/AlignDistributePreview.h"
#include "tools/Boolean2DTool.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/InputHintHub.h"
#include "tools/Tool.h"
#include "tools/TransformTool.h"
#include "view3d/FirstFrameHold.h"
#include "view3d/OrbitPivot.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3DBakePort.h"
#include "view3d/Viewport3DCapturePort.h"
#include "view3d/Viewport3DInputPort.h"
#include "view3d/Viewport3DModelPort.h"
#include "view3d/Viewport3DPorts.h"
#include "view3d/Viewport3DPortSet.h"
#include "view3d/Viewport3DRebuildPort.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DRebuildSteps.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QResizeEvent>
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

static_assert(SceneBindings::kChunkArrays == Viewport3DBakeCache::kArrays);
static_assert(SceneBindings::kEdgeQuadClasses == kEdgeClasses);

void connectGhostPreviews(Viewport3D &view)
{
    QObject::connect(&AlignDistributePreview::instance(), &AlignDistributePreview::changed, &view,
                     &Viewport3D::updateGhostPreviews);
    QObject::connect(&DuplicateArrayPreview::instance(), &DuplicateArrayPreview::changed, &view,
                     &Viewport3D::updateGhostPreviews);
    // A rebuild may have bound the scene for the first time or moved what
    // the ghosts and the route are drawn from.
    QObject::connect(&view, &Viewport3D::rebuilt, &view, &Viewport3D::updateGhostPreviews);
    QObject::connect(&view, &Viewport3D::rebuilt, &view, &Viewport3D::rebuildNumberingPreview);
}

} // namespace

static_assert(SceneBindings::kChunks == Viewport3DBakeCache::kChunks);

static_assert(SceneBindings::kFirstEdgeQuads == Viewport3DBakeCache::kFirstEdgeQuads);

// The 3D view of a document: bakes the scene source's render records and
// the document's meshes into chunks of a Qt Quick 3D scene, only
// re-baking changed records and re-uploading changed chunks; an orbit
// camera; off-screen captures. It also edits a sheet viewport's camera:
// dragging orbits, the wheel zooms, Return confirms and Escape cancels.
Viewport3D::Viewport3D(QWidget *parent)
    : QWidget(parent)
    , m_parts(std::make_unique<View3DParts>())
    , m_gestures([this](const UniqueId &id) -> DocumentObject * {
        if (!m_link.sourceObject() || !m_link.renderer())
            return nullptr;
        const Renderable2D *record = m_link.renderer()->records.value(id);
        return record ? sceneObjectForRecord(id, *record) : nullptr;
    })
    , m_firstFrameHold(std::make_shared<FirstFrameHold>())
    , m_look([this] { return ViewLook::Frame{m_parts->bake->sceneRadius(), size(), bakeOrigin, m_style.background()}; })
{
    m_ports = std::make_unique<Viewport3DPortSet>(*this);
    m_parts->models = std::make_unique<ModelScene>(*m_ports->model);
    connect(m_parts->models.get(), &ModelScene::assetInstanceGroupsChanged, this,
            &Viewport3D::assetInstanceGroupsChanged);
    connect(m_parts->models.get(), &ModelScene::meshInstanceGroupsChanged, this,
            &Viewport3D::meshInstanceGroupsChanged);
    connect(m_parts->models.get(), &ModelScene::nodesWantedChanged, this, &Viewport3D::meshModelNodesWantedChanged);
    connect(m_parts->models.get(), &ModelScene::rigBracesTranslucentChanged, this,
            &Viewport3D::rigBracesTranslucentChanged);
    // A finished conversion adds its model's row: a full rebuild.
    connect(m_parts->models.get(), &ModelScene::modelConverted, this, &Viewport3D::scheduleStructuralRebuild);
    connect(m_parts->models.get(), &ModelScene::trianglesArrived, this, &Viewport3D::scheduleRebuild);
    m_parts->bake = std::make_unique<BakePipeline>(*m_ports->bake);
    connect(m_parts->bake.get(), &BakePipeline::sceneMetricsChanged, this, &Viewport3D::sceneMetricsChanged);
    connect(m_parts->bake.get(), &BakePipeline::rebuilt, this, &Viewport3D::rebuilt);
    m_parts->capture = std::make_unique<CaptureRenderer>(*m_ports->capture);
    connect(m_parts->capture.get(), &CaptureRenderer::modeChanged, this, &Viewport3D::captureModeChanged);
    Viewport3DPortSet::Hosts &ports = *m_ports->hosts;
    m_parts->camera = std::make_unique<CameraRig>(ports);
    m_parts->pick = std::make_unique<PickService>(ports);
    m_parts->pivot = std::make_unique<OrbitPivot>(ports, *m_parts->pick);
    m_gestures.make({ports, ports, ports, ports, ports, ports, ports, ports, ports, ports, ports, ports},
                    *m_parts->camera, *m_parts->pick);
    m_parts->router = std::make_unique<InputRouter3D>(*m_ports->input, *this, m_gestures.session,
                                                      m_gestures.readout, m_gestures.acquire);
    m_parts->router->setGestures(m_gestures.routed());
    connect(m_gestures.gizmo.get(), &GizmoGesture3D::changed, this, &Viewport3D::gizmoChanged);
    connect(m_gestures.origin.get(), &OriginTool::stateChanged, this, &Viewport3D::originStateChanged);
    m_parts->selection = std::make_unique<SelectionPresenter>(ports, ports, *m_parts->pick);
    connect(m_gestures.reshape.get(), &Reshape3D::changed, this, &Viewport3D::reshapeChanged);
    connect(m_parts->selection.get(), &SelectionPresenter::maskChanged, this, &Viewport3D::selectionMaskChanged);
    connect(m_gestures.drop.get(), &DropPlacement::libraryItemPlaceRequested, this,
            &Viewport3D::libraryItemPlaceRequested);
    connect(m_gestures.drop.get(), &DropPlacement::dropFailed, this, &Viewport3D::dropFailed);
    SceneGeometry3D::registerQmlType();
    m_parts->rebuilds = std::make_unique<RebuildScheduler>(*m_ports->rebuild);
    connect(&m_host, &SceneHost::sceneFileSaved, this, &Viewport3D::reloadScene);
    connect(&m_host, &SceneHost::exitTo2DOfferedChanged, this, &Viewport3D::exitTo2DOfferedChanged);
    setFocusPolicy(Qt::StrongFocus);
    m_parts->text = std::make_unique<TextQuadDrain>(
        TextQuadDrain::Source{[this] { return m_link.renderer(); }, [this] { return m_link.document(); },
                              [this](const UniqueId &id) { m_parts->bake->cache().dropEntry(id); },
                              [this] { return m_parts->bake->sceneTextScale(); }});
    // Once no text waits for its picture, one debounced rebuild shows them all.
    connect(m_parts->text.get(), &TextQuadDrain::drained, this, [this] { m_parts->rebuilds->scheduleDebounced(); });
    connect(m_parts->text.get(), &TextQuadDrain::quadsChanged, this, &Viewport3D::textQuadsChanged);
    // A mode or settings change drops the art baked before it, then tells
    // the scene, then rebuilds.
    connect(&m_hl, &HiddenLineArt::artStale, this, &Viewport3D::invalidateHiddenLineBake);
    connect(&m_hl, &HiddenLineArt::renderModeChanged, this, &Viewport3D::renderModeChanged);
    connect(&m_hl, &HiddenLineArt::renderModeChanged, this, &Viewport3D::scheduleStructuralRebuild);
    connect(&m_hl, &HiddenLineArt::edgeBiasChanged, this, &Viewport3D::edgeBiasChanged);
    connect(&m_hl, &HiddenLineArt::edgeBiasChanged, this, &Viewport3D::scheduleRebuild);
    connect(&m_hl, &HiddenLineArt::silhouetteChanged, this, &Viewport3D::silhouetteChanged);
    connect(&m_gestures.acquire, &AcquiredPoints3D::changed, this, &Viewport3D::updateDrawPreview);
    connectSourceLink();
    connect(m_parts->camera.get(), &CameraRig::edited, this, &Viewport3D::cameraEdited);
    connect(m_parts->camera.get(), &CameraRig::editModeChanged, this, &Viewport3D::cameraEditModeChanged);
    connect(m_parts->camera.get(), &CameraRig::editDoneRequested, this, &Viewport3D::cameraEditDoneRequested);
    connect(m_parts->camera.get(), &CameraRig::editEscapeRequested, this, &Viewport3D::cameraEditEscapeRequested);
    connect(m_parts->camera.get(), &CameraRig::flyActiveChanged, this, &Viewport3D::flyActiveChanged);
    connect(m_parts->camera.get(), &CameraRig::flyActiveChanged, this, &Viewport3D::publishInputHints);
    connect(&m_look, &ViewLook::environmentChanged, this, &Viewport3D::environmentChanged);
    connect(&m_gestures.readout, &Readout3D::changed, this, &Viewport3D::readoutChanged);
    // The grid's depth offset and its extent before the camera reports follow the scene's size.
    connect(this, &Viewport3D::sceneMetricsChanged, &m_look, &ViewLook::rebuildGrid);
    connect(this, &Viewport3D::renderModeChanged, m_parts->models.get(), &ModelScene::followRenderMode);
    // The bake drops smooth edges only with effects on.
    connect(&m_style, &ViewStyle3D::effectsEnabledChanged, this, &Viewport3D::invalidateHiddenLineBake);
    connect(&m_style, &ViewStyle3D::effectsEnabledChanged, this, &Viewport3D::effectsEnabledChanged);
    connect(&m_style, &ViewStyle3D::categoryFadeActiveChanged, this, &Viewport3D::categoryFadeActiveChanged);
    connect(&m_style, &ViewStyle3D::backgroundChanged, this, &Viewport3D::backgroundColorChanged);
    connect(&m_style, &ViewStyle3D::backgroundChanged, this, [this] {
        if (m_host.view() && !captureMode())
            m_host.view()->setColor(backgroundColor());
        // Baked ink was chosen to read on the old background, and lone
        // meshes take the theme's colours: bake everything again.
        m_parts->bake->cache().dropAll();
        m_parts->bake->cache().invalidateChunks();
        scheduleStructuralRebuild();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ghost previews and the numbering route.
    connectGhostPreviews(*this);
}

Viewport3D::~Viewport3D()
{
    lifecycle::mark(QStringLiteral("shutdown: ~Viewport3D"));
    // An edit still open when the view goes is kept, as leaving the editor would.
    endTextEdit3D(true);
    InputHintHub::instance().withdraw(this);
    if ((flyActive() || m_parts->router->holdingEvents()) && qApp)
        qApp->removeEventFilter(this);
    m_link.disconnectAll();
    // The scene windows signal while they go (a lost scene graph): they go
    // while this is still a whole view, never from QWidget's teardown.
    m_host.destroyShown();
    m_parts->capture.reset();
}

void Viewport3D::invalidateHiddenLineBake()
{
    m_parts->bake->dropHiddenLineArt();
}

void Viewport3D::applyPendingCameraRestore()
{
    m_parts->camera->applyPendingRestore();
}

// The camera in document coordinates; false, outputs untouched, before the
// first bake and while a restore waits for one.
bool Viewport3D::cameraState(double &yaw, double &pitch, double &distance, glm::dvec3 &target,
                             bool &orthographic) const
{
    CameraRig::Pose pose;
    if (!m_parts->camera->state(pose))
        return false;
    yaw = pose.yaw;
    pitch = pose.pitch;
    distance = pose.distance;
    target = pose.target;
    orthographic = pose.ortho;
    return true;
}

// A document point in the baked scene's space: y up, relative to the bake
// origin.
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
    m_parts->router->cancelLive();
}

void Viewport3D::setCameraEditMode(bool on)
{
    if (cameraEditMode() == on)
        return;
    if (!on) {
        hideReadout();
        if (m_host.container())
            m_host.container()->setFocusPolicy(Qt::ClickFocus);
    }
    m_parts->camera->setEditMode(on);
    if (!on)
        hideReadout();
}

void Viewport3D::setCaptureMode(bool on)
{
    if (!m_parts->capture->setMode(on))
        return;
    if (m_host.view())
        m_host.view()->setColor(on ? QColor(Qt::transparent) : backgroundColor());
}

// Global screen rectangle of the selected objects' baked bounds, within the
// view, or wholly outside it while they are out of sight; invalid with
// nothing selected or nothing baked.
QRect Viewport3D::selectionScreenRect() const
{
    if (m_selected.ids().isEmpty() || !m_parts->bake->originValid() || width() <= 0 || height() <= 0)
        return QRect();
    // The camera of the scene, rebuilt here so no round trip to QML is needed.
    const QMatrix4x4 mvp = m_parts->camera->viewProjection(float(width()) / float(height()));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto &[id, entry] : m_parts->bake->cache().entries) {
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

bool Viewport3D::ensureScene()
{
    if (m_host.bindings().chunks[0][0])
        return true;
    if (!m_host.view()) {
        m_host.createShown(this);
        m_firstFrameHold->windowMade();
        m_host.view()->setColor(captureMode() ? QColor(Qt::transparent) : backgroundColor());
        connect(m_host.view(), &QQuickWindow::sceneGraphInvalidated, this, [this] {
            m_parts->bake->noteSceneGraphInvalidated();
            scheduleRebuild();
        });
        // The render thread says which frame took which geometry.
        const std::shared_ptr<FirstFrameHold> hold = m_firstFrameHold;
        connect(m_host.view(), &QQuickWindow::afterSynchronizing, this, [hold] { hold->synchronized(); },
                Qt::DirectConnection);
        connect(m_host.view(), &QQuickWindow::afterFrameEnd, this, [hold] { hold->frameEnded(); }, Qt::DirectConnection);
        connect(m_host.view(), &QQuickWindow::afterFrameEnd, this, [this] {
            if (m_firstFrameHold->noteFrame())
                Q_EMIT contentHeldChanged();
            if (m_firstFrameHold->lastFrameWhole())
                Q_EMIT wholeFrameDrawn();
        }, Qt::QueuedConnection);
        m_host.container()->setFocusPolicy(Qt::StrongFocus);
        layout()->addWidget(m_host.container());
        // The scene's QML handles only the mouse: every key decision is ours.
        m_host.view()->installEventFilter(this);
        m_host.container()->installEventFilter(this);
        m_parts->camera->push(m_host.view()->rootObject(), nullptr);
    }
    // A scene without its chunk geometries bakes nothing: try again next time.
    bindSceneGeometry();
    return m_host.bindings().chunks[0][0] != nullptr;
}

void Viewport3D::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureScene();
    if (m_parts->selection->maskPending())
        m_parts->selection->rebuildMask();
    if (m_firstFrameHold->shown())
        Q_EMIT contentHeldChanged();
    m_parts->rebuilds->viewShown();
}

bool Viewport3D::contentHeld() const
{
    return m_firstFrameHold->held();
}

bool Viewport3D::wholeSceneHeld() const
{
    return m_firstFrameHold->wholeSceneHeld();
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
    m_parts->rebuilds->schedule();
}

void Viewport3D::scheduleStructuralRebuild()
{
    m_parts->rebuilds->scheduleStructural();
}

void Viewport3D::forceRebuildNow()
{
    m_parts->rebuilds->force();
}

// More than 24 objects carry a model: no bake ahead of the first show.
bool Viewport3D::modelHeavyForWarmBake() const
{
    if (!m_link.document())
        return false;
    // Each document change walks the whole drawing: the class is looked up
    // once per class met instead of two casts per object.
    ClassKinds<2> carrierKinds({&SceneObject3D::staticMetaObject, &EquipmentObject::staticMetaObject});
    int carriers = 0;
    for (const auto &owned : m_link.document()->objects()) {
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

// Model conversions finish inside the call that asks for them.
void Viewport3D::setSynchronousModelConversion(bool on)
{
    BalsamCache::instance().setSynchronous(on);
}

} // namespace VRO
