#pragma once

#include "scene/data/document/UniqueId.h"
#include "tools/InputMap.h"
#include "view3d/ViewInputMap3D.h"
#include "view3d/AcquiredPoints3D.h"
#include "view3d/BakeStats.h"
#include "view3d/BakePipeline.h"
#include "view3d/Boolean3D.h"
#include "view3d/CameraRig.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/DropPlacement.h"
#include "view3d/FaceTools3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/Gestures3D.h"
#include "view3d/InputRouter3D.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/InstancingSettings.h"
#include "view3d/ModelAssets.h"
#include "view3d/ModelScene.h"
#include "view3d/OrbitPivot.h"
#include "view3d/ViewStyle3D.h"
#include "view3d/OriginTool.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/PickService.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/Readout3D.h"
#include "view3d/ReexposeGate.h"
#include "view3d/SceneHost.h"
#include "view3d/Reshape3D.h"
#include "view3d/SourceLink.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/Snap3DService.h"
#include "view3d/SourceSelection3D.h"
#include "view3d/TextEdit3D.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/ToolHover3D.h"
#include "view3d/Snap3D.h"
#include "view3d/ViewLook.h"

#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QQuaternion>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVector3D>
#include <QWidget>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <vector>

class QAbstractItemModel;
class QKeyEvent;
class QMouseEvent;
class QTextEdit;
class QQuickView;
class QQuickItem;

namespace VRO {

class AssetInstanceTable;
class Viewport3DCapturePort;
class Viewport3DPorts;
class Viewport3DInputPort;
class Viewport3DRebuildPort;
class FirstFrameHold;
class FrameInFlightGate;
struct GlbMeshData;
struct ModelAabb;
class Canvas2DView;
class Document;
class DocumentObject;
class DocumentAssetStore;
class Scene2DRenderer;
class SceneGeometry3D;
class SceneObject;
class SceneObject3D;
class SnapEngine;
class SceneObject2D;
class SceneGroup;
class SoftGoodsObject;
class TextObject;
class RigMemberCache;
class Viewport3DModelPort;
struct RigConnectionPoint;
class Tool;
struct Renderable2D;
struct Viewport3DBakeCache;
class BakeChanges;
class Viewport3DBakePort;
struct Viewport3DBakeEntry;
struct Viewport3DHlAssetArt;
struct Viewport3DHlEdgeSource;
namespace MeshLineArt {
struct Options;
}
namespace v3d_detail {
struct Accum;
struct EdgeQuadAccum;
struct ModelSource;
}

// The 3D view of a document: bakes the scene source's render records and
// the document's meshes into chunks of a Qt Quick 3D scene, only
// re-baking changed records and re-uploading changed chunks; an orbit
// camera; off-screen captures. It also edits a sheet viewport's camera:
// dragging orbits, the wheel zooms, Return confirms and Escape cancels.
class Viewport3D : public QWidget
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/data/document/DocumentObject.h")
    Q_PROPERTY(int geomChunkCount READ geomChunkCount CONSTANT)
    Q_PROPERTY(int geomEdgeClassCount READ geomEdgeClassCount CONSTANT)
    Q_PROPERTY(QVector3D sceneCenter READ sceneCenter NOTIFY sceneMetricsChanged)
    Q_PROPERTY(float sceneRadius READ sceneRadius NOTIFY sceneMetricsChanged)
    Q_PROPERTY(bool hiddenLineMode READ hiddenLineMode NOTIFY renderModeChanged)
    Q_PROPERTY(bool captureMode READ captureMode WRITE setCaptureMode NOTIFY captureModeChanged)
    Q_PROPERTY(double edgeBias READ edgeBias NOTIFY edgeBiasChanged)
    Q_PROPERTY(double silhouetteEdgeThreshold READ silhouetteEdgeThreshold NOTIFY silhouetteChanged)
    Q_PROPERTY(double edgeWidthPx READ edgeWidthPx NOTIFY silhouetteChanged)
    Q_PROPERTY(bool cameraEditMode READ cameraEditMode WRITE setCameraEditMode NOTIFY cameraEditModeChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool effectsEnabled READ effectsEnabled NOTIFY effectsEnabledChanged)
    Q_PROPERTY(bool categoryFadeActive READ categoryFadeActive NOTIFY categoryFadeActiveChanged)
    Q_PROPERTY(QObject *rigBraceInstanceTable READ rigBraceInstanceTableObject CONSTANT)
    Q_PROPERTY(bool flyActive READ flyActive NOTIFY flyActiveChanged)
    Q_PROPERTY(QString readoutText READ readoutText NOTIFY readoutChanged)
    Q_PROPERTY(QPointF readoutPos READ readoutPos NOTIFY readoutChanged)
    Q_PROPERTY(bool readoutAnchored READ readoutAnchored NOTIFY readoutChanged)
    Q_PROPERTY(bool readoutEmphasis READ readoutEmphasis NOTIFY readoutChanged)
    Q_PROPERTY(QVariantList reshapeHandles READ reshapeHandles NOTIFY reshapeChanged)
    Q_PROPERTY(bool reshapeActive READ reshapeActive NOTIFY reshapeChanged)
    Q_PROPERTY(QString reshapeActiveHandle READ reshapeActiveHandle NOTIFY reshapeChanged)
    Q_PROPERTY(bool gizmoVisible READ gizmoVisible NOTIFY gizmoChanged)
    Q_PROPERTY(int gizmoMode READ gizmoModeInt NOTIFY gizmoChanged)
    Q_PROPERTY(QVector3D gizmoCenter READ gizmoCenter NOTIFY gizmoChanged)
    Q_PROPERTY(QQuaternion gizmoFrame READ gizmoFrame NOTIFY gizmoChanged)
    Q_PROPERTY(QString gizmoActiveHandle READ gizmoActiveHandle NOTIFY gizmoChanged)
    Q_PROPERTY(bool gizmoDuplicate READ gizmoDuplicate NOTIFY gizmoChanged)
    Q_PROPERTY(QVariantList textQuads READ textQuads NOTIFY textQuadsChanged)
    Q_PROPERTY(QAbstractItemModel *meshModels READ meshModels CONSTANT)
    Q_PROPERTY(QAbstractItemModel *selectedMeshModels READ selectedMeshModels CONSTANT)
    Q_PROPERTY(bool meshModelNodesWanted READ meshModelNodesWanted NOTIFY meshModelNodesWantedChanged)
    Q_PROPERTY(QVariantList assetInstanceGroups READ assetInstanceGroups NOTIFY assetInstanceGroupsChanged)
    Q_PROPERTY(QVariantList meshInstanceGroups READ meshInstanceGroups NOTIFY meshInstanceGroupsChanged)
    // Hidden-line models drawn through instance tables: their groups.
    Q_PROPERTY(QObject *hlModelInstances READ hlModelInstancesObject CONSTANT)
    Q_PROPERTY(bool rigBracesTranslucent READ rigBracesTranslucent NOTIFY rigBracesTranslucentChanged)
    Q_PROPERTY(bool lightingEnabled READ lightingEnabled NOTIFY environmentChanged)
    Q_PROPERTY(bool sunEnabled READ sunEnabled NOTIFY environmentChanged)
    Q_PROPERTY(bool ambientEnabled READ ambientEnabled NOTIFY environmentChanged)
    Q_PROPERTY(bool aoEnabled READ aoEnabled NOTIFY environmentChanged)
    Q_PROPERTY(double aoStrength READ aoStrength NOTIFY environmentChanged)
    Q_PROPERTY(double sunAzimuth READ sunAzimuth NOTIFY environmentChanged)
    Q_PROPERTY(double sunAltitude READ sunAltitude NOTIFY environmentChanged)
    Q_PROPERTY(double sunIntensity READ sunIntensity NOTIFY environmentChanged)
    Q_PROPERTY(double ambientBrightness READ ambientBrightness NOTIFY environmentChanged)
    Q_PROPERTY(bool workingPlaneVisible READ workingPlaneVisible NOTIFY environmentChanged)
    Q_PROPERTY(double workingPlaneY READ workingPlaneY NOTIFY environmentChanged)
    Q_PROPERTY(int workingPlaneAxis READ workingPlaneAxisInt NOTIFY environmentChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionMaskChanged)
    Q_PROPERTY(bool containerEditActive READ containerEditActive NOTIFY containerEditChanged)
    Q_PROPERTY(QString containerEditBreadcrumb READ containerEditBreadcrumb NOTIFY containerEditChanged)
    Q_PROPERTY(bool faceToolActive READ faceToolActive NOTIFY gizmoChanged)
    // The merged geometry kept out of the first frame after a show.
    Q_PROPERTY(bool contentHeld READ contentHeld NOTIFY contentHeldChanged)
    // Back to the plan: the scene's "2D" button asks, shown only while a
    // frame that can switch takes the request.
    Q_PROPERTY(bool exitTo2DOffered READ exitTo2DOffered NOTIFY exitTo2DOfferedChanged)

public:
    bool exitTo2DOffered() const { return m_host.exitTo2DOffered(); }
    void setExitTo2DOffered(bool offered) { m_host.setExitTo2DOffered(offered); }
    Q_INVOKABLE void requestExitTo2D() { Q_EMIT exitTo2DRequested(); }
Q_SIGNALS:
    void exitTo2DOfferedChanged();

public:
    static constexpr int kChunks = SceneBindings::kChunks;
    static constexpr int kEdgeQuadClasses = SceneBindings::kEdgeQuadClasses;
    static constexpr int kChunkArrays = SceneBindings::kChunkArrays;
    using ChunkGeometries = SceneBindings::ChunkGeometries;
    static constexpr double kMinDistance = CameraRig::kMinDistance;
    static constexpr double kMaxDistance = CameraRig::kMaxDistance;
    static constexpr double kDefaultDistance = CameraRig::kDefaultDistance;
    static constexpr double kPitchLimit = CameraRig::kPitchLimit;
    static constexpr double kDefaultEdgeBias = HiddenLineArt::kDefaultEdgeBias;
    using HeadlessPose = CameraRig::HeadlessPose;

    explicit Viewport3D(QWidget *parent = nullptr);
    ~Viewport3D() override;

    // The document, the source canvas (SceneSourceAttachment) and the tool: SourceLink.
    void setDocument(Document *document);
    void setAssetStore(DocumentAssetStore *store);
    template<typename View> void setSceneSource(View *source) { setSceneSource(sceneSourceAttachment(source)); }
    void setSceneSource(std::nullptr_t) { setSceneSource(SceneSourceAttachment()); }
    void setSceneSource(SceneSourceAttachment source);
    Canvas2DView *sceneSource() const { return m_link.canvas(); }
    void setActiveTool(Tool *tool);
    Tool *activeTool() const { return m_link.tool(); }
    bool drawToolActive() const { return m_gestures.draw->toolActive(); }
    bool faceToolActive() const { return InputRouter3D::isFaceTool(m_link.tool()); }

    // Set Origin, as the scene's panel and clicks drive it: OriginTool.
    Q_PROPERTY(bool originToolActive READ originToolActive NOTIFY originStateChanged)
    Q_PROPERTY(int originMode READ originModeInt NOTIFY originStateChanged)
    bool originToolActive() const { return m_gestures.origin->active(); }
    int originModeInt() const { return m_gestures.origin->mode(); }
    Q_INVOKABLE void setOriginMode(int mode) { m_gestures.origin->setMode(mode); }
    Q_INVOKABLE void applyOriginPreset(int preset) { m_gestures.origin->applyPreset(preset); }
    SceneObject *currentOriginTarget() const { return m_gestures.origin->target(); }
    bool worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const;
    Q_SIGNAL void originStateChanged();
    Q_INVOKABLE void originPick(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir, double wpp, const QString &meshId);

    // Ghost previews, quick duplicate and the numbering route: OverlayPreviews3D.
    Q_SLOT void updateGhostPreviews() { m_gestures.overlays->updateGhosts(); }
    void startQuickDuplicate3D();
    Q_SLOT void rebuildNumberingPreview() { m_gestures.overlays->rebuildNumbering(); }

    // Picking, in document space: PickService. Selection from the scene, rays in baked space: SelectionPresenter.
    Q_INVOKABLE void exitContainerEdit();
    DocumentObject *resolvePickedLeaf(bool, const QVector3D &, const glm::dvec3 &, const glm::dvec3 &, double, const QString & = QString(), double * = nullptr) const;
    DocumentObject *resolvePickedObject(bool, const QVector3D &, const glm::dvec3 &, const glm::dvec3 &, double, const QString & = QString()) const;
    bool groupOwnsRenderable3D(const SceneGroup *group, int depth) const { return m_pick->groupOwnsRenderable3D(group, depth); }
    UniqueId blockedPickId() const { return m_pick->blockedId(); }
    PickService &pick() const { return *m_pick; }
    Q_INVOKABLE void pickSelect(bool, const QVector3D &, double, double, double, double, double, double, double wpp, int, const QString & = QString());
    Q_INVOKABLE void marqueeSelect(const QVariantList &cornerRays, bool crossing, int modifiers);
    Q_INVOKABLE bool objectDoubleClick(bool, const QVector3D &, double, double, double, double, double, double, double wpp, const QString & = QString());
    Q_INVOKABLE void popContainerLevel() { m_selecting->popContainerLevel(); }
    bool hasSelection() const { return m_selecting->hasSelection(); }
    bool containerEditActive() const { return m_selecting->containerEditActive(); }
    QString containerEditBreadcrumb() const { return m_selecting->containerEditBreadcrumb(); }
    const SelectionPresenter &selection() const { return *m_selecting; }

    // Face picking, the face tools' gestures and their chrome, in baked space: FaceTools3D.
    using FaceHit = FaceTools3D::FaceHit;
    bool resolveFaceHit(const QVector3D &, const QVector3D &normal, const glm::dvec3 &, const glm::dvec3 &, bool hit, double, FaceHit &out) const;
    Q_INVOKABLE void faceHover(bool hit, const QVector3D &, const QVector3D &normal, const QVector3D &origin, const QVector3D &dir, double wpp);
    void updateFaceHover(const FaceHit *hit) { m_gestures.face->showHover(hit); }
    Q_INVOKABLE void facePress(const QVector3D &, const QVector3D &normal, const QVector3D &, const QVector3D &, double, int, double, double);
    Q_INVOKABLE void faceDrag(const QVector3D &origin, const QVector3D &dir, double wpp, double screenX, double screenY);
    Q_INVOKABLE void faceRelease() { m_gestures.face->release(); }
    Q_INVOKABLE void faceCancel() { m_gestures.face->cancel(); }
    Q_INVOKABLE void faceDoubleClick() { m_gestures.face->doubleClick(); }
    Q_INVOKABLE QVariantMap facePick(bool, const QVector3D &, const QVector3D &normal, const QVector3D &origin, const QVector3D &dir, double) const;
    void bakeFaceGhost(SceneObject2D *object) { m_gestures.face->bakeGhost(object); }
    void clearFaceChrome() { m_gestures.face->clearChrome(); }

    // The rebuild's pacing: RebuildScheduler.
    int currentSkips() const { return m_pace->currentSkips(); }

    // The scene's input: InputRouter3D and its map, ViewInputMap3D.
    Q_INVOKABLE void publishInputHints();
    Q_INVOKABLE bool mouseMatches(int action, int button, int modifiers) const;
    Q_INVOKABLE bool navMatchesOrbit(int button, int modifiers) const;
    Q_INVOKABLE bool navMatchesPan(int button, int modifiers) const;
    Q_INVOKABLE bool navMatchesFly(int button, int modifiers) const;
    Q_INVOKABLE bool selectHasModifier(int modifiers) const;
    const InputRouter3D &router() const { return *m_router; }
    bool matchesCancel(const QKeyEvent *event) const { return m_router->input().cancels(event); }
    bool matchesCancel(const QMouseEvent *event) const { return m_router->input().cancels(event); }
    bool flyNavMatches(const QKeyEvent *event) const { return m_router->input().flyKey(event); }
    Q_INVOKABLE void showContextMenu();

    // Render mode: HiddenLineArt. Camera and fly mode: CameraRig. Off-screen renders: CaptureRenderer.
    void setRenderMode3D(int mode) { m_hl.setRenderMode(mode); }
    bool hiddenLineMode() const { return m_hl.hiddenLine(); }
    bool cameraState(double &yaw, double &pitch, double &distance, glm::dvec3 &target, bool &orthographic) const;
    QRect selectionScreenRect() const;
    void setSelectedIds(const QSet<UniqueId> &ids) { m_selected.setIds(ids); }
    void cancelLiveGesture();
    void frameSceneNow() { m_camera->frameScene(); }
    QImage grabHeadless(const QSize &size, const HeadlessPose *pose) { return m_capture->grab(size, pose); }
    void setOrbitCamera(double yaw, double pitch, double dist, const QVector3D &target) { m_camera->setOrbit(yaw, pitch, dist, target); }
    CameraRig &camera() { return *m_camera; }
    const CameraRig &camera() const { return *m_camera; }
    bool flyActive() const { return m_camera->flyActive(); }

    // The Boolean tools: Boolean3D.
    using Boolean3DPlan = Boolean3D::Plan;
    Boolean3DPlan computeBoolean3DPlan() { return m_gestures.boolean->plan(); }
    void applyBoolean3D() { m_gestures.boolean->apply(); }
    void bakeBoolean3DPreview() { m_gestures.boolean->bakePreview(); }

    // 3D snapping over the source canvas's records, document coordinates: Snap3DService; acquired points: AcquiredPoints3D.
    using Seg3D = Snap3DService::Seg3D;
    using DragSnapCandidate = ::VRO::DragSnapCandidate;
    void collectSnapGeometry3D(const UniqueId &id, const Renderable2D &record, std::vector<Seg3D> &segs, std::vector<glm::dvec3> &centres) const;
    Snap3DResult snap3DQuery(const glm::dvec3 &, const glm::dvec3 &, double, const glm::dvec3 *cursor, const QPointF *hover, const glm::dvec3 *anchor) const;
    void buildDragSnapCandidates(const glm::dvec3 &origin, const glm::dvec3 &dir, const std::unordered_set<UniqueId> *moving, const UniqueId &dragged);
    double snapDragDelta(double value, double pixelSize, bool *snapped);
    void renderGestureSnapChrome(bool show) { m_gestures.guides.showSnap(show, bakeOrigin); }
    glm::dvec3 snapMoveDeltaToAxis(const glm::dvec3 &delta, const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDir, double pixelSize);
    void renderMoveAxisSnapChrome() { m_gestures.guides.showMoveAxis(bakeOrigin, m_bake->sceneRadius()); }
    const std::vector<DragSnapCandidate> &dragSnapCandidates() const { return m_router->session().snapCandidates; }
    void armAcquire3D(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source);
    void disarmAcquire3D() { m_gestures.acquire.disarm(); }
    void clearAcquired3D() { m_gestures.acquire.clear(); }
    void onAcquire3DTimeout() { m_gestures.acquire.dwellElapsed(); }
    void updateDrawPreview() { m_gestures.draw->updatePreview(); }
    using PlaneSeg = Snap3DService::PlaneSeg;
    void buildFacePlaneSnapCache() { m_gestures.snap->buildFacePlaneCache(); }
    QPointF snapOnFacePlane(const QPointF &p, double scale, bool &snapped, int &axisKind, double *score, const QPointF *anchor) const;

    // Drawing tools in 3D: the scene's pointer events as rays on a plane the
    // press latches, snapped and handed to the tool in plane coordinates.
    Q_PROPERTY(bool drawToolActive READ drawToolActive NOTIFY gizmoChanged)
    Q_INVOKABLE void drawPress(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                               const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                               double screenX, double screenY)
    {
        m_gestures.draw->press(hit, scenePos, sceneNormal, rayOrigin, rayDir, modifiers, wpp, screenX, screenY);
    }
    Q_INVOKABLE void drawMove(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                              const QVector3D &rayOrigin, const QVector3D &rayDir, int buttons, int modifiers,
                              double wpp, double screenX, double screenY)
    {
        m_gestures.draw->move(hit, scenePos, sceneNormal, rayOrigin, rayDir, buttons, modifiers, wpp, screenX, screenY);
    }
    Q_INVOKABLE void drawRelease(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                 const QVector3D &rayDir, int modifiers, double wpp, double screenX, double screenY)
    {
        m_gestures.draw->release(hit, scenePos, rayOrigin, rayDir, modifiers, wpp, screenX, screenY);
    }
    Q_INVOKABLE void drawDoubleClick(const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                                     double screenX, double screenY)
    {
        m_gestures.draw->doubleClick(rayOrigin, rayDir, modifiers, wpp, screenX, screenY);
    }
    Q_INVOKABLE void drawHoverEnd() { m_gestures.draw->hoverEnd(); }
    Q_INVOKABLE bool toolWheel(double angleDeltaY, double angleDeltaX, int modifiers)
    {
        return m_gestures.draw->wheel(angleDeltaY, angleDeltaX, modifiers);
    }
    Q_INVOKABLE void refreshDrawChromeForCamera(const QVector3D &viewDirBaked, double viewScale)
    {
        m_gestures.draw->refreshChromeForCamera(viewDirBaked, viewScale);
    }
    Q_SLOT void refreshSnapPreviewAfterSettingChange() { m_gestures.draw->refreshSnapPreview(); }
    void onToolObjectInserted3D(VRO::DocumentObject *object) { m_gestures.draw->objectInserted(object); }
    DrawPlane3D resolveDrawPlaneFor(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal) const
    {
        return m_gestures.draw->planeFor(hit, scenePos, sceneNormal);
    }
    void feedDrawEvent(QEvent::Type type, const QVector3D &rayOrigin, const QVector3D &rayDir, int buttons,
                       int modifiers, double wpp, double screenX, double screenY, bool hit,
                       const QVector3D &scenePos, const QVector3D &sceneNormal)
    {
        m_gestures.draw->feed(type, rayOrigin, rayDir, buttons, modifiers, wpp, screenX, screenY, hit, scenePos,
                              sceneNormal);
    }
    double cameraYawRad() const { return m_camera->shownYawRad(); }
    // What the last drawing event left, read by its chrome.
    DrawInPlane3D &drawing() { return *m_gestures.draw; }
    const DrawInPlane3D &drawing() const { return *m_gestures.draw; }

    // Reshape grips on the selection in select mode: vertices, edges and
    // heights of one 2D object, the ends of a soft-goods run, rig points.
    QVariantList reshapeHandles() const { return m_gestures.reshape->handles(); }
    bool reshapeActive() const { return m_gestures.reshape->active(); }
    QString reshapeActiveHandle() const { return m_gestures.reshape->activeHandle(); }
    SceneObject2D *reshapeTargetObject() const { return m_gestures.reshape->targetObject(); }
    SoftGoodsObject *reshapeSoftGoodsTarget() const { return m_gestures.reshape->softGoodsTarget(); }
    void updateReshapeHandles() { m_gestures.reshape->updateHandles(); }
    // The selection's chrome after the selection or the scene changed: the
    // converted model rows it highlights, the reshape grips and the
    // highlight's mask geometries.
    void rebuildSelection();
    Q_INVOKABLE void reshapeHover(const QString &id) { m_gestures.reshape->hover(id); }
    Q_INVOKABLE void reshapePress(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz,
                                  double sx, double sy)
    {
        m_gestures.reshape->press(id, ox, oy, oz, dx, dy, dz, sx, sy);
    }
    Q_INVOKABLE void reshapeDrag(double ox, double oy, double oz, double dx, double dy, double dz, double worldPerPixel,
                                 double sx, double sy)
    {
        m_gestures.reshape->drag(ox, oy, oz, dx, dy, dz, sx, sy);
    }
    Q_INVOKABLE void reshapeRelease() { m_gestures.reshape->release(); }
    Q_INVOKABLE void reshapeCancel() { m_gestures.reshape->cancel(); }
    Q_INVOKABLE void reshapeInsert(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz)
    {
        m_gestures.reshape->insert(id, ox, oy, oz, dx, dy, dz);
    }
    bool reshapeRemoveHovered() { return m_gestures.reshape->removeHovered(); }
    // One step of a rig point drag; false when the step moved nothing.
    bool driveRigPointDrag(const glm::dvec3 &origin, const glm::dvec3 &direction, bool commit)
    {
        return m_gestures.reshape->driveRigPoint(origin, direction, commit);
    }

    // In-place editing of a text in 3D: the camera turns to face it, a
    // floating editor opens over the view, and the rich text is written
    // back in one "Edit Text" step.
    void beginTextEdit3D(TextObject *text) { m_gestures.textEdit->begin(text); }
    void endTextEdit3D(bool commit) { m_gestures.textEdit->end(commit); }
    Q_INVOKABLE void textDoubleClick(bool hit, const QVector3D &scenePosition);
    QTextEdit *textEditor() const { return m_gestures.textEdit->editor(); }

    // The on-view readout; empty while none is shown. An anchored one sits
    // beside its widget point, the others in the middle of the view.
    QString readoutText() const { return m_gestures.readout.text(); }
    QPointF readoutPos() const { return m_gestures.readout.pos(); }
    bool readoutAnchored() const { return m_gestures.readout.anchored(); }
    bool readoutEmphasis() const { return m_gestures.readout.emphasis(); }
    void showReadout(const QString &text, const QPointF &widgetPos) { m_gestures.readout.show(text, widgetPos); }
    void hideReadout() { m_gestures.readout.hide(); }
    void setReadoutEmphasis(bool on) { m_gestures.readout.setEmphasis(on); }

    // The transform gizmo over the selection while a transform tool is
    // active; its drags drive the tool through the controller.
    bool gizmoVisible() const { return m_gestures.gizmo->pose().visible; }
    int gizmoModeInt() const { return m_gestures.gizmo->mode(); }
    QVector3D gizmoCenter() const { return m_gestures.gizmo->pose().center; }
    QQuaternion gizmoFrame() const { return m_gestures.gizmo->pose().frame; }
    QString gizmoActiveHandle() const { return m_gestures.gizmo->activeHandle(); }
    bool gizmoDuplicate() const { return m_gestures.gizmo->duplicate(); }
    int axisLock() const { return m_router->session().axisLock; }
    void updateGizmo() { m_gestures.gizmo->update(); }
    void gizmoCommitNow() { m_gestures.gizmo->commitNow(); }
    bool handleGizmoTypedKey(QKeyEvent *event) { return m_gestures.gizmo->typedKey(event); }
    static bool isGizmoTypedKey(const QKeyEvent *event) { return GizmoGesture3D::isTypedKey(event); }
    void installGizmoDragFilter() { m_router->holdEvents(); }
    void removeGizmoDragFilter() { m_router->releaseEvents(); }
    // A gizmo drag without the scene, the ray in document space.
    bool beginGizmoDragForTest(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                               Qt::KeyboardModifiers modifiers)
    {
        return m_gestures.gizmo->beginDragForTest(handleId, origin, direction, modifiers);
    }
    Q_INVOKABLE void gizmoHover(const QString &handleId) { m_gestures.gizmo->hover(handleId); }
    Q_INVOKABLE void gizmoPress(const QString &handleId, double rayOx, double rayOy, double rayOz, double rayDx,
                                double rayDy, double rayDz, int modifiers, double screenX, double screenY)
    {
        m_gestures.gizmo->press(handleId, rayOx, rayOy, rayOz, rayDx, rayDy, rayDz, modifiers, screenX, screenY);
    }
    Q_INVOKABLE void gizmoDrag(double rayOx, double rayOy, double rayOz, double rayDx, double rayDy, double rayDz,
                               double wpp, double screenX, double screenY)
    {
        m_gestures.gizmo->drag(rayOx, rayOy, rayOz, rayDx, rayDy, rayDz, wpp, screenX, screenY);
    }
    Q_INVOKABLE void gizmoRelease() { m_gestures.gizmo->release(); }
    Q_INVOKABLE void gizmoCancel() { m_gestures.gizmo->cancel(); }
    GizmoGesture3D &gizmoGesture() { return *m_gestures.gizmo; }
    const GizmoGesture3D &gizmoGesture() const { return *m_gestures.gizmo; }

    void setCameraEditMode(bool on);
    bool cameraEditMode() const { return m_camera->editMode(); }
    void applyDocCamera(double yaw, double pitch, double distance, const glm::dvec3 &target, bool orthographic)
    {
        m_camera->applyDocCamera({yaw, pitch, distance, target, orthographic});
    }
    glm::dvec3 bakedCameraTargetToDoc(const QVector3D &baked) const;
    // A document point in the baked scene's space: y up, relative to the
    // bake origin.
    QVector3D bakedFromDoc(double x, double y, double z) const;
    QVector3D bakedFromDoc(const glm::dvec3 &p) const { return bakedFromDoc(p.x, p.y, p.z); }
    Q_INVOKABLE QVector3D bakedScenePoint(double x, double y, double z) const { return bakedFromDoc(x, y, z); }
    glm::dvec3 docFromBakedPoint(const QVector3D &b) const { return bakedCameraTargetToDoc(b); }
    glm::dvec3 docFromBakedPoint(double x, double y, double z) const
    {
        return {x + bakeOrigin.x(), z + bakeOrigin.y(), y};
    }
    static glm::dvec3 docFromBakedDir(const QVector3D &d) { return {d.x(), d.z(), d.y()}; }
    static glm::dvec3 docFromBakedDir(double dx, double dy, double dz) { return {dx, dz, dy}; }

    Document *document() const { return m_link.document(); }
    double yaw() const { return m_camera->pose().yaw; }
    double pitch() const { return m_camera->pose().pitch; }
    double distance() const { return m_camera->pose().distance; }
    bool orthographic() const { return m_camera->pose().ortho; }
    // Document x and y of the baked scene's origin.
    QPointF bakeOrigin;

    // Capture.
    void setCaptureMode(bool on);
    bool captureMode() const { return m_capture->mode(); }
    // Off-screen renders, and the scene that draws them once one was made.
    const CaptureRenderer &capture() const { return *m_capture; }
    void setHiddenForCapture(const QSet<UniqueId> &ids) { m_capture->setHidden(ids); }
    bool isHiddenForCapture(const SceneObject *object) const { return m_capture->hides(object); }
    // The headless exports switch the post effects off before they bake.
    void setEffectsEnabled(bool on) { m_style.setEffectsEnabled(on); }
    bool effectsEnabled() const { return m_style.effectsEnabled(); }

    // What the scene reads and calls besides the bake: the theme's backdrop,
    // the shared lighting rig, the cursor of the pinned orbit.
    QColor backgroundColor() const { return m_style.background(); }
    bool categoryFadeActive() const { return m_style.categoryFadeActive(); }
    QObject *rigBraceInstanceTableObject() const;
    Q_INVOKABLE void setSunEnabled(bool on) { m_look.setSunEnabled(on); }
    Q_INVOKABLE void setAmbientEnabled(bool on) { m_look.setAmbientEnabled(on); }
    Q_INVOKABLE void setAoEnabled(bool on) { m_look.setAoEnabled(on); }
    Q_INVOKABLE void setSunAngles(double azimuthDeg, double altitudeDeg) { m_look.setSunAngles(azimuthDeg, altitudeDeg); }
    Q_INVOKABLE void setAmbientBrightness(double brightness) { m_look.setAmbientBrightness(brightness); }
    Q_INVOKABLE void setAoStrength(double strength) { m_look.setAoStrength(strength); }
    Q_INVOKABLE int dragThresholdPx() const;
    // Moves the system cursor; the point in the scene's own coordinates.
    Q_INVOKABLE QPointF warpCursorTo(int globalX, int globalY) { return m_host.warpCursorTo(QPoint(globalX, globalY)); }
    Q_INVOKABLE void setCursorHidden(bool hidden) { m_host.setCursorHidden(hidden); }
    Q_INVOKABLE bool middleButtonPhysicallyDown() const;
    // Finds the scene's named geometries again; warns when the scene did
    // not load or lacks them.
    void bindSceneGeometry();

    // Rebuild.
    int geomChunkCount() const { return kChunks; }
    int geomEdgeClassCount() const { return kEdgeQuadClasses; }
    // The name the scene gives the geometry of a chunk's array (as ordered
    // in kChunkArrays), by which the view finds it.
    static QString chunkGeometryName(int array, int chunk) { return SceneBindings::chunkName(array, chunk); }
    QVector3D sceneCenter() const { return m_bake->sceneCenter(); }
    float sceneRadius() const { return m_bake->sceneRadius(); }
    QVariantList textQuads() const { return m_text->quads(); }
    bool rebuildPending() const { return m_pace->pending(); }
    // Some rebuild, text picture or model row still waits its turn.
    bool refreshWaiting() const;
    // A rebuild queued, waiting on the debounce, or spread over turns and
    // not yet at its end.
    bool rebuildScheduled() const { return m_pace->scheduled(); }
    // The next document change is rebuilt on the next turn of the event
    // loop rather than after the debounce.
    bool nextChangeShowsAtOnce() const { return m_pace->nextChangeShowsAtOnce(); }
    qint64 lastRebuildMs() const { return m_pace->lastRebuildMs(); }
    // Queued rebuilds are spread over turns whatever they last took, each
    // slice of their work taking one piece of it.
    void setDebugSpreadRebuilds(bool on) { m_pace->setDebugSpread(on); }
    bool debugRecordHasBakedGeometry(const UniqueId &id) const;
    bool contentHeld() const;
    // The geometry not yet drawn above which the first frame after a show
    // is drawn without it.
    void setDebugFirstFrameHoldBudget(qint64 bytes);
    // Paints waiting texts for about `budgetMs`; true while some still wait.
    bool buildPendingTextRecords(qint64 budgetMs);
    // A text record whose picture the drain paints rather than the bake.
    bool textAwaitsPicture(const Renderable2D &record) const;
    // More than 24 objects carry a model: no bake ahead of the first show.
    bool modelHeavyForWarmBake() const;
    bool warmBakeScheduled() const { return m_pace->warmScheduled(); }
    // Model conversions finish inside the call that asks for them.
    static void setSynchronousModelConversion(bool on);
    // The bake: its cache, counts and steps (for tests).
    BakePipeline &bakePipeline() { return *m_bake; }
    const BakePipeline &bakePipeline() const { return *m_bake; }
    QQuickView *quickWindow() const { return m_host.view(); }
    // Carries a middle-button press made elsewhere (the plan, before it
    // switched to this view) into an orbit drag from `viewPos`, after the
    // next frame; the held button keeps orbiting until it is released.
    void beginOrbitHandoff(const QPointF &viewPos);
    // A hover over chrome that floats above the view, as if over the scene.
    void forwardHoverFromGlobal(const QPoint &globalPos);
    // Simulates what the Qt Quick window's scene-graph loss does.
    void noteSceneGraphInvalidated();

    // Baking, done by the bake; the outputs land in the entry given.
    SceneObject *sceneObjectForRecord(const UniqueId &id, const Renderable2D &record) const;
    void bakeRecord3D(const UniqueId &id, const Renderable2D &record, Viewport3DBakeEntry &entry)
    {
        m_bake->bakeRecord3D(id, record, entry);
    }
    void bakeSceneMesh3D(const SceneObject3D *mesh, const QColor &fill, const QColor &edge, double widthPx,
                         double opacity, Viewport3DBakeEntry &entry, double creaseDeg)
    {
        m_bake->bakeSceneMesh3D(mesh, fill, edge, widthPx, opacity, entry, creaseDeg);
    }
    void bakeHiddenLineMesh(const std::vector<glm::dvec3> &soup, double creaseDeg, const QColor &fill,
                            const QColor &edge, double widthPx, double opacity, Viewport3DBakeEntry &entry,
                            bool outward, double secondAngleDeg, const Viewport3DHlEdgeSource *reuse,
                            bool suppressSmooth) const
    {
        m_bake->bakeHiddenLineMesh(soup, creaseDeg, fill, edge, widthPx, opacity, entry, outward, secondAngleDeg, reuse,
                                   suppressSmooth);
    }
    std::shared_ptr<Viewport3DHlAssetArt> buildHlAssetArt(const std::vector<glm::dvec3> &soup,
                                                          const MeshLineArt::Options &options) const
    {
        return m_bake->buildHlAssetArt(soup, options);
    }
    void emitHiddenLineEdgeQuads(const Viewport3DHlEdgeSource &source, v3d_detail::EdgeQuadAccum &out,
                                 const QPointF *origin = nullptr) const
    {
        m_bake->emitHiddenLineEdgeQuads(source, out, origin);
    }
    // The render mode and the hidden-line art's settings.
    const HiddenLineArt &hiddenLineArt() const { return m_hl; }
    double contourThresholdDeg() const { return m_hl.contourThresholdDeg(); }
    double creaseFadeStartDeg() const { return m_hl.creaseFadeStartDeg(); }
    double endpointFade() const { return m_hl.endpointFade(); }
    double silhouetteEdgeThreshold() const { return m_hl.silhouetteEdgeThreshold(); }
    double edgeWidthPx() const { return m_hl.edgeWidthPx(); }
    void setSilhouetteEdgeThreshold(double threshold) { m_hl.setSilhouetteEdgeThreshold(threshold); }
    void setEdgeWidthPx(double width) { m_hl.setEdgeWidthPx(width); }
    void setContourThresholdDeg(double deg) { m_hl.setContourThresholdDeg(deg); }
    void setCreaseFadeStartDeg(double deg) { m_hl.setCreaseFadeStartDeg(deg); }
    void setEndpointFade(double fade) { m_hl.setEndpointFade(fade); }
    void setEdgeBiasOverride(double sceneUnits) { m_hl.setEdgeBiasOverride(sceneUnits); }
    double edgeBias() const { return m_hl.edgeBias(); }
    void invalidateHiddenLineBake();

    // Instancing of repeated symbol placements, read once from the
    // environment when the view is made.
    bool instancingEnabled() const { return m_models->instancing().enabled; }
    int minPlacements() const { return m_models->instancing().minPlacements; }
    int maxGroups() const { return m_models->instancing().maxGroups; }
    const QSet<UniqueId> &suppressedActorIds() const { return m_models->suppressedActorIds(); }
    void rebuildAssetInstanceGroups() { m_models->rebuildAssetInstanceGroups(); }
    QVariantList assetInstanceGroups() const { return m_models->assetInstanceGroups(); }
    void rebuildRigBraceInstances() { m_models->rebuildRigBraceInstances(); }
    AssetInstanceTable *rigBraceInstanceTable() const { return m_host.bindings().rigBraces; }
    bool rigBracesTranslucent() const { return m_models->rigBracesTranslucent(); }

    // Converted models, shown as rows of the model list, their repeats
    // drawn through instancing and their pick boxes: the model scene's.
    ModelScene &models() { return *m_models; }
    const ModelScene &models() const { return *m_models; }
    using MeshPickBox = ::VRO::MeshPickBox;
    using ProcPickAabb = ::VRO::ProcPickAabb;
    QAbstractItemModel *meshModels() const { return m_models->rows(); }
    QAbstractItemModel *selectedMeshModels() const { return m_models->selectedRows(); }
    QObject *hlModelInstancesObject() const;
    void rebuildMeshModels() { m_models->rebuildRows(); }
    bool boundsRebuildPending() const { return m_models->boundsRebuildPending(); }
    Q_INVOKABLE bool measuresModelBounds(const QString &objectId) const { return m_models->measuresBounds(objectId); }
    bool meshModelNodesWanted() const { return m_models->nodesWanted(); }
    const std::vector<MeshPickBox> &meshPickBoxes() const { return m_models->pickBoxes(); }
    const std::vector<std::array<float, 6>> &modelBakedBoxes() const { return m_models->bakedBoxes(); }
    const QSet<UniqueId> &meshModelObjectIds() const { return m_models->meshObjectIds(); }
    const QHash<UniqueId, ProcPickAabb> &procPickCache() const { return m_models->procPickCache(); }
    QVariantList meshInstanceGroups() const { return m_models->meshInstanceGroups(); }
    QString ensureBalsamModel(const QString &assetId, const QString &format)
    {
        return m_models->assets().convertedModel(assetId, format);
    }
    QString balsamOutDir(const QString &assetId) const { return ModelAssets::convertedDir(assetId); }
    ModelAabb modelBoundsFor(const QString &assetId, const QString &format)
    {
        return m_models->assets().boundsOf(assetId, format);
    }
    std::shared_ptr<const GlbMeshData> glbMeshFor(const QString &assetId)
    {
        return m_models->assets().glbMesh(assetId);
    }
    Q_INVOKABLE void reportModelBounds(const QString &objectId, const QVector3D &localMin, const QVector3D &localMax)
    {
        m_models->reportBounds(objectId, localMin, localMax);
    }
    static QQuaternion bakedRotationQuat(const glm::dvec3 &rotation) { return ModelScene::bakedRotationQuat(rotation); }


    // The reference grid and the working plane.
    void setGridEnabled(bool on) { m_look.setGridEnabled(on); }
    void rebuildGrid() { m_look.rebuildGrid(); }
    Q_INVOKABLE void updateGridForCamera(double sceneTargetX, double sceneTargetY, double sceneTargetZ, double dist,
                                         double wpp)
    {
        m_look.updateForCamera(QVector3D(float(sceneTargetX), float(sceneTargetY), float(sceneTargetZ)), dist, wpp);
    }
    Q_INVOKABLE void updateGridPlaneForCamera(double pitchDeg, double yawDeg)
    {
        m_look.updatePlaneForCamera(pitchDeg, yawDeg);
    }
    Q_INVOKABLE void setWorkPlaneForView(double pitchDeg, double yawDeg) { m_look.setWorkPlaneForView(pitchDeg, yawDeg); }
    int workingPlaneAxisInt() const { return m_look.workingPlaneAxis(); }
    bool lightingEnabled() const { return m_look.lightingEnabled(); }
    bool sunEnabled() const { return m_look.sunEnabled(); }
    bool ambientEnabled() const { return m_look.ambientEnabled(); }
    bool aoEnabled() const { return m_look.aoEnabled(); }
    double aoStrength() const { return m_look.aoStrength(); }
    double sunAzimuth() const { return m_look.sunAzimuth(); }
    double sunAltitude() const { return m_look.sunAltitude(); }
    double sunIntensity() const { return m_look.sunIntensity(); }
    double ambientBrightness() const { return m_look.ambientBrightness(); }
    bool workingPlaneVisible() const { return m_look.workingPlaneVisible(); }
    double workingPlaneY() const { return m_look.workingPlaneY(); }
    // The grid and the lighting rig themselves.
    const ViewLook &look() const { return m_look; }

    // Tool hover highlight, move drag and orbit pivot. A tool that is a
    // HoverHighlightProvider is told the object under the cursor and its
    // highlight is baked into "geomHoverHighlight" and "geomHoverOutline".
    Q_PROPERTY(bool toolHoverHighlightActive READ toolHoverHighlightActive NOTIFY gizmoChanged)
    Q_PROPERTY(bool transformToolActive READ transformToolActive NOTIFY gizmoChanged)
    bool toolHoverHighlightActive() const { return m_gestures.hover->active(); }
    Q_INVOKABLE void toolHoverProbe(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                    const QVector3D &rayDir, double wpp)
    {
        m_gestures.hover->probe(hit, scenePos, rayOrigin, rayDir, wpp);
    }
    void bakeToolHoverHighlight() { m_gestures.hover->bake(); }
    void clearToolHoverHighlight() { m_gestures.hover->clear(); }
    ToolHover3D &toolHover() { return *m_gestures.hover; }
    // A left drag on an object with a transform tool moves the selection in
    // the plane facing the camera, through the gizmo's controller; rays in
    // baked space, not normalised. False leaves the press to box selection.
    bool transformToolActive() const { return m_gestures.gizmo->moveToolActive(); }
    Q_INVOKABLE bool movePress(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                               const QVector3D &rayDir, double wpp, const QVector3D &viewDirBaked, int modifiers,
                               const QString &meshObjectId, double screenX, double screenY)
    {
        return m_gestures.gizmo->movePress(hit, scenePos, rayOrigin, rayDir, wpp, viewDirBaked, modifiers, meshObjectId,
                                  screenX, screenY);
    }
    Q_INVOKABLE void moveDrag(double rayOx, double rayOy, double rayOz, double rayDx, double rayDy, double rayDz,
                              double wpp, double screenX, double screenY)
    {
        m_gestures.gizmo->moveDrag(rayOx, rayOy, rayOz, rayDx, rayDy, rayDz, wpp, screenX, screenY);
    }
    // The orbit pivot when the scene's own pick found nothing: the nearest
    // pick box under the ray (baked), or an invalid value.
    Q_INVOKABLE QVariant orbitPivotFallback(const QVector3D &rayOrigin, const QVector3D &rayDir) const
    {
        return m_pivot->bakedBoxHit(rayOrigin, rayDir);
    }
    // The orbit pivot under the cursor (baked, or an invalid value): the
    // nearer of the scene's own hit and what the view's ray pick meets
    // first, since the scene's pick does not see what is drawn from
    // instances (a rig's fixtures and trusses) and finds the floor behind.
    Q_INVOKABLE QVariant orbitPivotUnderCursor(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                               const QVector3D &rayDir, double wpp) const
    {
        return m_pivot->bakedUnderCursor(hit, scenePos, rayOrigin, rayDir, wpp);
    }
    // A pivot pulled to within 20 m of the nearest object; baked, and in
    // document space.
    Q_INVOKABLE QVector3D clampOrbitPivot(const QVector3D &bakedPivot) const { return m_pivot->bakedClamp(bakedPivot); }
    glm::dvec3 clampOrbitPivotToNearestObject(const glm::dvec3 &pivot) const
    {
        return m_pivot->clampToNearestObject(pivot);
    }

public Q_SLOTS:
    void scheduleRebuild();
    // A rebuild for an edit of the document, or for the plan's answer to one.
    void scheduleEditRebuild();
    void scheduleStructuralRebuild();
    void rebuildNow();
    // A queued rebuild: nothing when a rebuild since it was queued showed
    // what asked for it.
    void rebuildIfStillPending();
    void forceRebuildNow();
    // The same, unless the scene already shows the drawing as it stands. One
    // that may yield is spread over turns when the drawing is large; a spread
    // one under way goes on.
    void rebuildUnlessCurrent(bool mayYield = false);
    Q_INVOKABLE void reportCameraEditState(double yaw, double pitch, double dist, QVector3D target, bool ortho)
    {
        m_camera->reportEditState(yaw, pitch, dist, target, ortho);
    }
    Q_INVOKABLE void reportCamera(double yaw, double pitch, double dist, QVector3D target)
    {
        m_camera->report(yaw, pitch, dist, target);
    }
    Q_INVOKABLE void cancelPendingCameraRestore() { m_camera->cancelPendingRestore(); }
    Q_INVOKABLE void requestCameraEditDone() { m_camera->requestEditDone(); }
    Q_INVOKABLE void requestCameraEditEscape() { m_camera->requestEditEscape(); }
    Q_INVOKABLE void setFlyActive(bool on, double dist) { m_camera->setFlyActive(on, dist); }
    Q_INVOKABLE void adjustFlySpeed(double steps) { m_camera->adjustFlySpeed(steps); }
    void flyTick() { m_camera->flyTick(); }
    void onSourceSelectionChanged(const QList<VRO::DocumentObject *> &objects);
    void onSourceContainerEditChanged();

Q_SIGNALS:
    // The scene asks to go back to the plan.
    void exitTo2DRequested();
    void cameraEdited(double yaw, double pitch, double distance, QVector3D target, bool orthographic);
    void cameraEditDoneRequested();
    void cameraEditEscapeRequested();
    void cameraEditModeChanged();
    void libraryItemPlaceRequested(QString source, QString item, QPointF point);
    void dropFailed(const QString &message);
    void sceneMetricsChanged();
    void textQuadsChanged();
    void renderModeChanged();
    void captureModeChanged();
    void edgeBiasChanged();
    void silhouetteChanged();
    void rebuilt();
    void contentHeldChanged();
    // A frame has ended that was drawn without the hold: with all the
    // geometry the scene had when it was synchronised.
    void wholeFrameDrawn();
    void environmentChanged();
    void flyActiveChanged();
    void readoutChanged();
    void assetInstanceGroupsChanged();
    void reshapeChanged();
    void drawPreviewChanged();
    void rigBracesTranslucentChanged();
    void meshInstanceGroupsChanged();
    void meshModelNodesWantedChanged();
    void gizmoChanged();
    void selectionMaskChanged();
    void containerEditChanged();
    void backgroundColorChanged();
    void effectsEnabledChanged();
    void categoryFadeActiveChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachSource(std::unique_ptr<SceneSourcePort> port, Canvas2DView *canvas);
    void connectSourceLink();
    bool ensureScene();
    void pushCamera(QQuickItem *root, const HeadlessPose *pose) const { m_camera->push(root, pose); }
    void applyPendingCameraRestore() { m_camera->applyPendingRestore(); }
    void reloadScene();
    // Hands the scene's named items to those that draw into them.
    void applySceneBindings();
    bool shownInBake(const SceneObject *object) const;
    // A slice of a spread rebuild's model rows; true once they are shown.
    bool rebuildMeshModelsSlice(MeshRowsPass &pass);

    SourceLink m_link;
    SceneSourcePort *sourcePort() const { return m_link.port(); }
    // The pick and Set Origin, reading the view through its ports.
    friend class Viewport3DPorts;
    std::unique_ptr<Viewport3DPorts> m_ports;
    // Keys, the chords that end a live gesture and the gestures' session.
    friend class Viewport3DInputPort;
    std::unique_ptr<Viewport3DInputPort> m_inputPort;
    std::unique_ptr<InputRouter3D> m_router;
    std::unique_ptr<PickService> m_pick;
    std::unique_ptr<OrbitPivot> m_pivot;
    std::unique_ptr<SelectionPresenter> m_selecting;
    // A test extrusion for every flat record (VRO_3D_TEST_EXTRUDE).
    double m_testExtrude = 0.0;

    std::unique_ptr<CameraRig> m_camera;
    // The gestures and what they share.
    Gestures3D m_gestures;

public:
    Gestures3D &gestures() { return m_gestures; }
    const Gestures3D &gestures() const { return m_gestures; }
    // The plane drawing in 3D runs on.
    DrawPlane3D &drawPlane = m_gestures.drawPlane;

private:

    SourceSelection3D m_selected;
    bool sourceInSelectMode() const
    {
        const SceneSourcePort *port = sourcePort();
        return port && port->offers().selectMode && port->inSelectMode();
    }
    bool rayFromBaked(double ox, double oy, double oz, double dx, double dy, double dz, glm::dvec3 &origin,
                      glm::dvec3 &dir) const;
    void touchInSource(const UniqueId &id);

    HiddenLineArt m_hl;

    // Scene.
    SceneHost m_host{this};
    // Off-screen renders, reading the view through their port.
    friend class Viewport3DCapturePort;
    std::unique_ptr<Viewport3DCapturePort> m_capturePort;
    std::unique_ptr<CaptureRenderer> m_capture;

    // Rebuild.
    // The bake, reading the view through its port.
    friend class Viewport3DBakePort;
    std::unique_ptr<Viewport3DBakePort> m_bakePort;
    std::unique_ptr<BakePipeline> m_bake;
public:
    // The model rows a spread rebuild makes a slice at a time, beside the bake.
    using RowsPass = MeshRowsPass;

private:
    // Shared with the scene window's render thread, which may outlast this.
    std::shared_ptr<FirstFrameHold> m_firstFrameHold;
    void noteFrameForHold();
    ReexposeGate m_reexposeGate;
    // Owned by the Qt Quick window.
    FrameInFlightGate *m_frameGate = nullptr;
    // When to rebuild, paced through the view's port.
    friend class Viewport3DRebuildPort;
    std::unique_ptr<Viewport3DRebuildPort> m_rebuildPort;
    std::unique_ptr<RebuildScheduler> m_pace;
    // The texts' pictures, painted a slice at a time, and their quads.
    std::unique_ptr<TextQuadDrain> m_text;

    // Models.
    friend class Viewport3DModelPort;
    std::unique_ptr<Viewport3DModelPort> m_modelPort;
    std::unique_ptr<ModelScene> m_models;

    // The lighting rig, working plane and grid.
    // The backdrop, post effects and category fade the scene is told.
    ViewStyle3D m_style{[this] { return palette().color(QPalette::Window); }};
    ViewLook m_look;

    // Drag placement of library items and its ghost.
public:
    Q_INVOKABLE void dragPlacePreview(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir, const QString &symbolId)
    {
        m_gestures.drop->preview(hit, scenePos, rayOrigin, rayDir, symbolId);
    }
    Q_INVOKABLE void dragPlaceCommit(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                     const QVector3D &rayDir, const QString &symbolId)
    {
        m_gestures.drop->commit(hit, scenePos, rayOrigin, rayDir, symbolId);
    }
    Q_INVOKABLE void dragPlaceLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                          const QVector3D &rayDir, const QString &payload)
    {
        m_gestures.drop->placeLibraryItem(hit, scenePos, rayOrigin, rayDir, payload);
    }
    Q_INVOKABLE void dragPlaceEnd() { m_gestures.drop->end(); }
    glm::dvec3 resolveDropDoc(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                              const QVector3D &rayDir) const
    {
        return m_gestures.drop->dropPoint(hit, scenePos, rayOrigin, rayDir);
    }
    void updateDragGhost() { m_gestures.drop->updateGhost(); }
    void buildFixtureGhostMesh(const QString &symbolId) { m_gestures.drop->buildFixtureGhostMesh(symbolId); }
};

} // namespace VRO
