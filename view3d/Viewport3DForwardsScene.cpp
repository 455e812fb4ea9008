/*
 * Passes calls made on the 3D viewport to the objects that own the work: the draw, reshape, gizmo
 * and hover gestures in m_gestures, and the camera, baking, models, capture, text, pivot and event
 * routing in m_parts. Most arguments go through as they come and results come straight back, so
 * the state lives in those owners. The exceptions are the grid update, which narrows its target to
 * float for m_look, and the baked-to-document helpers, which swap axes and shift the origin
 * themselves. The owners are used without a null check, so both groups must be filled before a
 * call arrives.
 */
#include "view3d/Viewport3D.h"

#include "view3d/BakePipeline.h"
#include "view3d/CameraRig.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/InputRouter3D.h"
#include "view3d/ModelAssets.h"
#include "view3d/ModelScene.h"
#include "view3d/OrbitPivot.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/Reshape3D.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/ToolHover3D.h"
#include "view3d/View3DParts.h"

namespace VRO {

// The surface point and the ray both go along whatever hit says. Nothing is chosen here, so the
// draw gesture itself has to look at hit before it relies on pos and normal.
void Viewport3D::drawPress(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                           const QVector3D &dir, int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->press(hit, pos, normal, origin, dir, modifiers, wpp, sx, sy);
}

void Viewport3D::drawMove(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                          const QVector3D &dir, int buttons, int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->move(hit, pos, normal, origin, dir, buttons, modifiers, wpp, sx, sy);
}

// A release carries pos but, unlike a move, neither a normal nor a button mask. Whatever the draw
// gesture needs of those at the end of a stroke has to come from somewhere other than this call.
void Viewport3D::drawRelease(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir,
                             int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->release(hit, pos, origin, dir, modifiers, wpp, sx, sy);
}

void Viewport3D::drawDoubleClick(const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                                 double screenX, double screenY)
{
    m_gestures.draw->doubleClick(rayOrigin, rayDir, modifiers, wpp, screenX, screenY);
}

// The vertical delta comes first and the horizontal second, the reverse of the x and y order of a
// QPoint. Both are doubles, so a swapped pair would compile and turn the wheel along the wrong
// axis. The result is the draw gesture's own answer.
bool Viewport3D::toolWheel(double angleDeltaY, double angleDeltaX, int modifiers)
{
    return m_gestures.draw->wheel(angleDeltaY, angleDeltaX, modifiers);
}

void Viewport3D::refreshDrawChromeForCamera(const QVector3D &viewDirBaked, double viewScale)
{
    m_gestures.draw->refreshChromeForCamera(viewDirBaked, viewScale);
}

DrawPlane3D Viewport3D::resolveDrawPlaneFor(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal) const
{
    return m_gestures.draw->planeFor(hit, scenePos, sceneNormal);
}

// Here hit, pos and normal come last, while drawPress() and drawMove() take them first. The ray
// and the surface point share the type QVector3D, so the compiler does not notice when one is
// passed for the other.
void Viewport3D::feedDrawEvent(QEvent::Type type, const QVector3D &origin, const QVector3D &dir, int buttons,
                               int modifiers, double wpp, double sx, double sy, bool hit, const QVector3D &pos,
                               const QVector3D &normal)
{
    m_gestures.draw->feed(type, origin, dir, buttons, modifiers, wpp, sx, sy, hit, pos, normal);
}

void Viewport3D::reshapePress(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz,
                              double sx, double sy)
{
    m_gestures.reshape->press(id, ox, oy, oz, dx, dy, dz, sx, sy);
}

// The seventh argument has no name and goes no further: the reshape gesture works from the ray and
// the screen position. A caller still has to supply it, because sx and sy come after it.
void Viewport3D::reshapeDrag(double ox, double oy, double oz, double dx, double dy, double dz, double /*worldPerPixel*/,
                             double sx, double sy)
{
    m_gestures.reshape->drag(ox, oy, oz, dx, dy, dz, sx, sy);
}

void Viewport3D::reshapeInsert(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz)
{
    m_gestures.reshape->insert(id, ox, oy, oz, dx, dy, dz);
}

bool Viewport3D::driveRigPointDrag(const glm::dvec3 &origin, const glm::dvec3 &direction, bool commit)
{
    return m_gestures.reshape->driveRigPoint(origin, direction, commit);
}

bool Viewport3D::beginGizmoDragForTest(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                                       Qt::KeyboardModifiers modifiers)
{
    return m_gestures.gizmo->beginDragForTest(handleId, origin, direction, modifiers);
}

void Viewport3D::gizmoPress(const QString &handleId, double ox, double oy, double oz, double dx, double dy, double dz,
                            int modifiers, double sx, double sy)
{
    m_gestures.gizmo->press(handleId, ox, oy, oz, dx, dy, dz, modifiers, sx, sy);
}

void Viewport3D::gizmoDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double sx,
                           double sy)
{
    m_gestures.gizmo->drag(ox, oy, oz, dx, dy, dz, wpp, sx, sy);
}

// The braces fill the camera value by position: yaw, pitch, distance, target, orthographic. The
// first three are all doubles, so reordering them in that type would still compile here and could
// turn a distance of 500 into a pitch.
void Viewport3D::applyDocCamera(double yaw, double pitch, double distance, const glm::dvec3 &target, bool orthographic)
{
    m_parts->camera->applyDocCamera({yaw, pitch, distance, target, orthographic});
}

void Viewport3D::bakeSceneMesh3D(const SceneObject3D *mesh, const QColor &fill, const QColor &edge, double px,
                                 double opacity, Viewport3DBakeEntry &entry, double creaseDeg)
{
    m_parts->bake->bakeSceneMesh3D(mesh, fill, edge, px, opacity, entry, creaseDeg);
}

// The const covers this object's own members only: the baker is reached through a pointer, and the
// result is written into the caller's entry. The crease angle is the second argument here but the
// last one in bakeSceneMesh3D().
void Viewport3D::bakeHiddenLineMesh(const std::vector<glm::dvec3> &soup, double creaseDeg, const QColor &fill,
                                    const QColor &edge, double px, double opacity, Viewport3DBakeEntry &entry,
                                    bool outward, double secondDeg, const Viewport3DHlEdgeSource *reuse,
                                    bool noSmooth) const
{
    m_parts->bake->bakeHiddenLineMesh(soup, creaseDeg, fill, edge, px, opacity, entry, outward, secondDeg, reuse, noSmooth);
}

std::shared_ptr<Viewport3DHlAssetArt> Viewport3D::buildHlAssetArt(const std::vector<glm::dvec3> &soup,
                                                                  const MeshLineArt::Options &options) const
{
    return m_parts->bake->buildHlAssetArt(soup, options);
}

// The quads go into the caller's accumulator. The origin is passed on as a pointer, null included,
// so what a null origin means is settled in the baker.
void Viewport3D::emitHiddenLineEdgeQuads(const Viewport3DHlEdgeSource &source, v3d_detail::EdgeQuadAccum &out,
                                         const QPointF *origin) const
{
    m_parts->bake->emitHiddenLineEdgeQuads(source, out, origin);
}

ModelAabb Viewport3D::modelBoundsFor(const QString &assetId, const QString &format)
{
    return m_parts->models->assets().boundsOf(assetId, format);
}

// The shared pointer lets a caller hold the mesh for as long as it needs it, and the const keeps
// that caller from editing data other holders may be reading.
std::shared_ptr<const GlbMeshData> Viewport3D::glbMeshFor(const QString &assetId)
{
    return m_parts->models->assets().glbMesh(assetId);
}

void Viewport3D::reportModelBounds(const QString &objectId, const QVector3D &localMin, const QVector3D &localMax)
{
    m_parts->models->reportBounds(objectId, localMin, localMax);
}

// The target is narrowed to float while dist and wpp stay double. A float holds every whole number
// only up to 16777216, so a target of 16777217 arrives as 16777216.
void Viewport3D::updateGridForCamera(double sceneTargetX, double sceneTargetY, double sceneTargetZ, double dist,
                                     double wpp)
{
    m_look.updateForCamera(QVector3D(float(sceneTargetX), float(sceneTargetY), float(sceneTargetZ)), dist, wpp);
}

void Viewport3D::toolHoverProbe(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                const QVector3D &rayDir, double wpp)
{
    m_gestures.hover->probe(hit, scenePos, rayOrigin, rayDir, wpp);
}

bool Viewport3D::movePress(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir, double wpp,
                           const QVector3D &viewDir, int modifiers, const QString &meshId, double sx, double sy)
{
    return m_gestures.gizmo->movePress(hit, pos, origin, dir, wpp, viewDir, modifiers, meshId, sx, sy);
}

void Viewport3D::moveDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double sx,
                          double sy)
{
    m_gestures.gizmo->moveDrag(ox, oy, oz, dx, dy, dz, wpp, sx, sy);
}

// A QVariant leaves room for an answer without a point. Test it for validity before converting: an
// invalid one converts to (0, 0, 0), which looks just like a real pivot at the baked origin.
QVariant Viewport3D::orbitPivotUnderCursor(bool hit, const QVector3D &pos, const QVector3D &origin,
                                           const QVector3D &dir, double wpp) const
{
    return m_parts->pivot->bakedUnderCursor(hit, pos, origin, dir, wpp);
}

// Each pose getter asks for the pose again, so visibility, centre and frame belong together only
// if no gizmo update runs between the reads.
bool Viewport3D::gizmoVisible() const { return m_gestures.gizmo->pose().visible; }
int Viewport3D::gizmoModeInt() const { return m_gestures.gizmo->mode(); }
QVector3D Viewport3D::gizmoCenter() const { return m_gestures.gizmo->pose().center; }
QQuaternion Viewport3D::gizmoFrame() const { return m_gestures.gizmo->pose().frame; }
QString Viewport3D::gizmoActiveHandle() const { return m_gestures.gizmo->activeHandle(); }
bool Viewport3D::gizmoDuplicate() const { return m_gestures.gizmo->duplicate(); }
int Viewport3D::axisLock() const { return m_parts->router->session().axisLock; }
void Viewport3D::updateGizmo() { m_gestures.gizmo->update(); }
void Viewport3D::gizmoCommitNow() { m_gestures.gizmo->commitNow(); }
bool Viewport3D::handleGizmoTypedKey(QKeyEvent *event) { return m_gestures.gizmo->typedKey(event); }
bool Viewport3D::isGizmoTypedKey(const QKeyEvent *event) { return GizmoGesture3D::isTypedKey(event); }
// Pairs with removeGizmoDragFilter(): the router is told to hold events here and to release them
// there, so every way of ending a drag has to reach the second call.
void Viewport3D::installGizmoDragFilter() { m_parts->router->holdEvents(); }
void Viewport3D::removeGizmoDragFilter() { m_parts->router->releaseEvents(); }
void Viewport3D::gizmoHover(const QString &handleId) { m_gestures.gizmo->hover(handleId); }
void Viewport3D::gizmoRelease() { m_gestures.gizmo->release(); }
void Viewport3D::gizmoCancel() { m_gestures.gizmo->cancel(); }
bool Viewport3D::cameraEditMode() const { return m_parts->camera->editMode(); }
QVector3D Viewport3D::bakedFromDoc(const glm::dvec3 &p) const { return bakedFromDoc(p.x, p.y, p.z); }
glm::dvec3 Viewport3D::docFromBakedPoint(const QVector3D &b) const { return bakedCameraTargetToDoc(b); }
// Undoes the bake: the scene's height y becomes the document's z, and x and z get the bakeOrigin
// offset back. With bakeOrigin (1000, 2000), the baked point (5, 30, 7) gives (1005, 2007, 30).
// The arithmetic stays in double, so a point far from the origin keeps its fractions.
glm::dvec3 Viewport3D::docFromBakedPoint(double x, double y, double z) const { return {x + bakeOrigin.x(), z + bakeOrigin.y(), y}; }
// A direction has no position, so bakeOrigin is left out and only y and z trade places: up in the
// scene, (0, 1, 0), becomes (0, 0, 1). Adding the origin would bend the ray. The swap keeps the
// length but mirrors the space, so a cross product taken before it has the opposite sign to one
// taken after it.
glm::dvec3 Viewport3D::docFromBakedDir(const QVector3D &d) { return {d.x(), d.z(), d.y()}; }
glm::dvec3 Viewport3D::docFromBakedDir(double dx, double dy, double dz) { return {dx, dz, dy}; }
double Viewport3D::yaw() const { return m_parts->camera->pose().yaw; }
double Viewport3D::pitch() const { return m_parts->camera->pose().pitch; }
double Viewport3D::distance() const { return m_parts->camera->pose().distance; }
bool Viewport3D::orthographic() const { return m_parts->camera->pose().ortho; }
bool Viewport3D::captureMode() const { return m_parts->capture->mode(); }
bool Viewport3D::isHiddenForCapture(const SceneObject *object) const { return m_parts->capture->hides(object); }
QVector3D Viewport3D::sceneCenter() const { return m_parts->bake->sceneCenter(); }
float Viewport3D::sceneRadius() const { return m_parts->bake->sceneRadius(); }
QVariantList Viewport3D::textQuads() const { return m_parts->text->quads(); }
bool Viewport3D::rebuildPending() const { return m_parts->rebuilds->pending(); }
void Viewport3D::bakeRecord3D(const UniqueId &id, const Renderable2D &record, Viewport3DBakeEntry &entry) { m_parts->bake->bakeRecord3D(id, record, entry); }
bool Viewport3D::instancingEnabled() const { return m_parts->models->instancing().enabled; }
int Viewport3D::minPlacements() const { return m_parts->models->instancing().minPlacements; }
int Viewport3D::maxGroups() const { return m_parts->models->instancing().maxGroups; }
// Hands on a reference instead of a copy, as the pick box and id set getters below do. Copy the
// contents before starting anything that may rebuild the models, or a loop over them may see them
// change.
const QSet<UniqueId> &Viewport3D::suppressedActorIds() const { return m_parts->models->suppressedActorIds(); }
void Viewport3D::rebuildAssetInstanceGroups() { m_parts->models->rebuildAssetInstanceGroups(); }
QVariantList Viewport3D::assetInstanceGroups() const { return m_parts->models->assetInstanceGroups(); }
void Viewport3D::rebuildRigBraceInstances() { m_parts->models->rebuildRigBraceInstances(); }
bool Viewport3D::rigBracesTranslucent() const { return m_parts->models->rigBracesTranslucent(); }
QAbstractItemModel *Viewport3D::meshModels() const { return m_parts->models->rows(); }
QAbstractItemModel *Viewport3D::selectedMeshModels() const { return m_parts->models->selectedRows(); }
void Viewport3D::rebuildMeshModels() { m_parts->models->rebuildRows(); }
// A different flag from rebuildPending(), which asks the rebuild scheduler: this one is kept by
// the models, so a false from one does not answer for the other.
bool Viewport3D::boundsRebuildPending() const { return m_parts->models->boundsRebuildPending(); }
bool Viewport3D::measuresModelBounds(const QString &objectId) const { return m_parts->models->measuresBounds(objectId); }
bool Viewport3D::meshModelNodesWanted() const { return m_parts->models->nodesWanted(); }
const std::vector<MeshPickBox> &Viewport3D::meshPickBoxes() const { return m_parts->models->pickBoxes(); }
const std::vector<std::array<float, 6>> &Viewport3D::modelBakedBoxes() const { return m_parts->models->bakedBoxes(); }
const QSet<UniqueId> &Viewport3D::meshModelObjectIds() const { return m_parts->models->meshObjectIds(); }
const QHash<UniqueId, ProcPickAabb> &Viewport3D::procPickCache() const { return m_parts->models->procPickCache(); }
QVariantList Viewport3D::meshInstanceGroups() const { return m_parts->models->meshInstanceGroups(); }
QString Viewport3D::ensureBalsamModel(const QString &assetId, const QString &format) { return m_parts->models->assets().convertedModel(assetId, format); }
// Only the asset id goes in, while ensureBalsamModel() also passes the format. Two formats under
// one id are therefore not told apart by this path.
QString Viewport3D::balsamOutDir(const QString &assetId) const { return ModelAssets::convertedDir(assetId); }
QQuaternion Viewport3D::bakedRotationQuat(const glm::dvec3 &rotation) { return ModelScene::bakedRotationQuat(rotation); }
bool Viewport3D::toolHoverHighlightActive() const { return m_gestures.hover->active(); }
void Viewport3D::bakeToolHoverHighlight() { m_gestures.hover->bake(); }
void Viewport3D::clearToolHoverHighlight() { m_gestures.hover->clear(); }
bool Viewport3D::transformToolActive() const { return m_gestures.gizmo->moveToolActive(); }
QVariant Viewport3D::orbitPivotFallback(const QVector3D &origin, const QVector3D &dir) const { return m_parts->pivot->bakedBoxHit(origin, dir); }
// Takes and returns a baked point in floats, while clampOrbitPivotToNearestObject() works in
// double vectors. Neither converts between spaces here, so a pivot must already be in the form its
// function expects.
QVector3D Viewport3D::clampOrbitPivot(const QVector3D &bakedPivot) const { return m_parts->pivot->bakedClamp(bakedPivot); }
glm::dvec3 Viewport3D::clampOrbitPivotToNearestObject(const glm::dvec3 &pivot) const { return m_parts->pivot->clampToNearestObject(pivot); }

} // namespace VRO
