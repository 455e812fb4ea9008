/*
 * Hands calls made on the 3D view to the objects that do the work, nearly always as a single call
 * with the arguments passed on in their given order. Picking, selection, camera, baking and models
 * are reached through m_parts, the tools and drags through m_gestures, and the grid update through
 * m_look. The pointers are followed without a test, so the owners have to be built before a
 * forwarder that uses them runs. Results come back as return values, as references into an owner's
 * data, or through out parameters. The few bodies that compute something turn baked coordinates
 * into document ones.
 */
#include "view3d/Viewport3D.h"

#include "view3d/BakePipeline.h"
#include "view3d/Boolean3D.h"
#include "view3d/CameraRig.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/DropPlacement.h"
#include "view3d/FaceTools3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/InputRouter3D.h"
#include "view3d/ModelAssets.h"
#include "view3d/ModelScene.h"
#include "view3d/OrbitPivot.h"
#include "view3d/OriginTool.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/PickService.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/Reshape3D.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/Snap3DService.h"
#include "view3d/TextEdit3D.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/ToolHover3D.h"
#include "view3d/View3DParts.h"
#include "view3d/ViewInputMap3D.h"

// The 3D view's forwarders to its owners, out of the header so that it needs
// none of their headers.
namespace VRO {

// The origin tool answers this, although the question is a general one about an object. Test the
// returned bool before reading min and max, because nothing here gives them a value of their own.
bool Viewport3D::worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const
{
    return m_gestures.origin->worldMeshBounds(object, min, max);
}

// A miss is passed on as well, with the ray beside pos, so what a click on nothing means is
// settled in the origin tool and not here.
void Viewport3D::originPick(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir, double wpp,
                            const QString &meshId)
{
    m_gestures.origin->pick(hit, pos, origin, dir, wpp, meshId);
}

// Takes the same input as resolvePickedObject plus the distance out parameter, which that call
// can't deliver. The ray is in double precision while pos is a float vector, so the two carry
// different rounding.
DocumentObject *Viewport3D::resolvePickedLeaf(bool hit, const QVector3D &pos, const glm::dvec3 &origin,
                                              const glm::dvec3 &dir, double wpp, const QString &meshId,
                                              double *distance) const
{
    return m_parts->pick->leaf(hit, pos, origin, dir, wpp, meshId, distance);
}

// Asks the pick service for object() and not leaf(), so the same ray may give a different result
// from resolvePickedLeaf. Callers have to choose the level they mean.
DocumentObject *Viewport3D::resolvePickedObject(bool hit, const QVector3D &pos, const glm::dvec3 &origin,
                                                const glm::dvec3 &dir, double wpp, const QString &meshId) const
{
    return m_parts->pick->object(hit, pos, origin, dir, wpp, meshId);
}

// The ray arrives as six loose doubles, origin first and then direction. They share one type, so
// the compiler would accept a swap of oz and dx; keep the order the same all the way down.
void Viewport3D::pickSelect(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx, double dy,
                            double dz, double wpp, int modifiers, const QString &meshId)
{
    m_parts->selection->pickSelect(hit, pos, ox, oy, oz, dx, dy, dz, wpp, modifiers, meshId);
}

// The entries of cornerRays are not read here. Their layout is agreed between the caller and the
// selection owner, so a change to it has to be made at both ends.
void Viewport3D::marqueeSelect(const QVariantList &cornerRays, bool crossing, int modifiers)
{
    m_parts->selection->marqueeSelect(cornerRays, crossing, modifiers);
}

bool Viewport3D::objectDoubleClick(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx,
                                   double dy, double dz, double wpp, const QString &meshId)
{
    return m_parts->selection->objectDoubleClick(hit, pos, ox, oy, oz, dx, dy, dz, wpp, meshId);
}

// hit stands after the ray here, not first as in faceHover and facePick. Swapping it with wpp
// would still compile: a wpp of 0.02 would turn into true, and a hit of true into 1.0. The face is
// delivered through out, so look at the returned bool first.
bool Viewport3D::resolveFaceHit(const QVector3D &pos, const QVector3D &normal, const glm::dvec3 &origin,
                                const glm::dvec3 &dir, bool hit, double wpp, FaceHit &out) const
{
    return m_gestures.face->resolveHit(pos, normal, origin, dir, hit, wpp, out);
}

void Viewport3D::faceHover(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                           const QVector3D &dir, double wpp)
{
    m_gestures.face->hover(hit, pos, normal, origin, dir, wpp);
}

// The unnamed int is accepted but not handed to the face tool. It still holds the sixth place, so
// screenX and screenY have to be passed as the seventh and eighth arguments.
void Viewport3D::facePress(const QVector3D &pos, const QVector3D &normal, const QVector3D &origin, const QVector3D &dir,
                           double wpp, int, double screenX, double screenY)
{
    m_gestures.face->press(pos, normal, origin, dir, wpp, screenX, screenY);
}

// Brings no hit, surface point or normal, so anything a drag needs to know about the pressed face
// has to have been kept by the face tool since facePress.
void Viewport3D::faceDrag(const QVector3D &origin, const QVector3D &dir, double wpp, double screenX, double screenY)
{
    m_gestures.face->drag(origin, dir, wpp, screenX, screenY);
}

QVariantMap Viewport3D::facePick(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                                 const QVector3D &dir, double wpp) const
{
    return m_gestures.face->pick(hit, pos, normal, origin, dir, wpp);
}

// acquire is called with a dot, not through a pointer as the face and draw tools are, so its full
// type has to be known here.
void Viewport3D::armAcquire3D(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source)
{
    m_gestures.acquire.arm(screenPos, point, weight, source);
}

bool Viewport3D::drawToolActive() const { return m_gestures.draw->toolActive(); }
bool Viewport3D::originToolActive() const { return m_gestures.origin->active(); }
int Viewport3D::originModeInt() const { return m_gestures.origin->mode(); }
// The mode crosses as a plain int, here and in originModeInt(), with no range check on the way. A
// value outside the tool's modes would reach setMode() unchanged.
void Viewport3D::setOriginMode(int mode) { m_gestures.origin->setMode(mode); }
void Viewport3D::applyOriginPreset(int preset) { m_gestures.origin->applyPreset(preset); }
SceneObject *Viewport3D::currentOriginTarget() const { return m_gestures.origin->target(); }
void Viewport3D::updateGhostPreviews() { m_gestures.overlays->updateGhosts(); }
void Viewport3D::rebuildNumberingPreview() { m_gestures.overlays->rebuildNumbering(); }
bool Viewport3D::groupOwnsRenderable3D(const SceneGroup *group, int depth) const { return m_parts->pick->groupOwnsRenderable3D(group, depth); }
UniqueId Viewport3D::blockedPickId() const { return m_parts->pick->blockedId(); }
void Viewport3D::popContainerLevel() { m_parts->selection->popContainerLevel(); }
bool Viewport3D::hasSelection() const { return m_parts->selection->hasSelection(); }
bool Viewport3D::containerEditActive() const { return m_parts->selection->containerEditActive(); }
QString Viewport3D::containerEditBreadcrumb() const { return m_parts->selection->containerEditBreadcrumb(); }
// Takes a hit that has already been resolved, where faceHover takes the raw ray and surface data.
// Use it after resolveFaceHit, so that the same ray isn't resolved twice.
void Viewport3D::updateFaceHover(const FaceHit *hit) { m_gestures.face->showHover(hit); }
void Viewport3D::faceRelease() { m_gestures.face->release(); }
void Viewport3D::faceCancel() { m_gestures.face->cancel(); }
void Viewport3D::faceDoubleClick() { m_gestures.face->doubleClick(); }
void Viewport3D::bakeFaceGhost(SceneObject2D *object) { m_gestures.face->bakeGhost(object); }
void Viewport3D::clearFaceChrome() { m_gestures.face->clearChrome(); }
// This overload and the mouse one ask the same input object, so a key press and a mouse press are
// judged for cancelling in one place.
bool Viewport3D::matchesCancel(const QKeyEvent *event) const { return m_parts->router->input().cancels(event); }
bool Viewport3D::matchesCancel(const QMouseEvent *event) const { return m_parts->router->input().cancels(event); }
bool Viewport3D::flyNavMatches(const QKeyEvent *event) const { return m_parts->router->input().flyKey(event); }
void Viewport3D::frameSceneNow() { m_parts->camera->frameScene(); }
QImage Viewport3D::grabHeadless(const QSize &size, const HeadlessPose *pose) { return m_parts->capture->grab(size, pose); }
void Viewport3D::setOrbitCamera(double yaw, double pitch, double dist, const QVector3D &target) { m_parts->camera->setOrbit(yaw, pitch, dist, target); }
bool Viewport3D::flyActive() const { return m_parts->camera->flyActive(); }
Viewport3D::Boolean3DPlan Viewport3D::computeBoolean3DPlan() { return m_gestures.boolean->plan(); }
void Viewport3D::applyBoolean3D() { m_gestures.boolean->apply(); }
void Viewport3D::bakeBoolean3DPreview() { m_gestures.boolean->bakePreview(); }
// Joins data from two places: the view's bakeOrigin and the radius held by the bake pipeline. The
// radius is read at the time of the call, so after a bake that changes the scene's size this has
// to be called again to pass on the new one.
void Viewport3D::renderMoveAxisSnapChrome() { m_gestures.guides.showMoveAxis(bakeOrigin, m_parts->bake->sceneRadius()); }
// Returns a reference into the router's session, not a copy. Later changes to the list show
// through it, and iterators into a vector can become invalid when it grows, so don't keep them
// across input events.
const std::vector<DragSnapCandidate> &Viewport3D::dragSnapCandidates() const { return m_parts->router->session().snapCandidates; }
void Viewport3D::updateDrawPreview() { m_gestures.draw->updatePreview(); }
void Viewport3D::buildFacePlaneSnapCache() { m_gestures.snap->buildFacePlaneCache(); }
void Viewport3D::drawHoverEnd() { m_gestures.draw->hoverEnd(); }
// The draw tool does this refresh; the snap service under m_gestures.snap is not called here.
void Viewport3D::refreshSnapPreviewAfterSettingChange() { m_gestures.draw->refreshSnapPreview(); }
void Viewport3D::onToolObjectInserted3D(VRO::DocumentObject *object) { m_gestures.draw->objectInserted(object); }
// Reads shownYawRad() while yaw() reads the camera's pose, so the two come from different sources
// and one shouldn't be put in place of the other.
double Viewport3D::cameraYawRad() const { return m_parts->camera->shownYawRad(); }
QVariantList Viewport3D::reshapeHandles() const { return m_gestures.reshape->handles(); }
bool Viewport3D::reshapeActive() const { return m_gestures.reshape->active(); }
QString Viewport3D::reshapeActiveHandle() const { return m_gestures.reshape->activeHandle(); }
SceneObject2D *Viewport3D::reshapeTargetObject() const { return m_gestures.reshape->targetObject(); }
SoftGoodsObject *Viewport3D::reshapeSoftGoodsTarget() const { return m_gestures.reshape->softGoodsTarget(); }
void Viewport3D::updateReshapeHandles() { m_gestures.reshape->updateHandles(); }
void Viewport3D::reshapeHover(const QString &id) { m_gestures.reshape->hover(id); }
void Viewport3D::reshapeRelease() { m_gestures.reshape->release(); }
void Viewport3D::reshapeCancel() { m_gestures.reshape->cancel(); }
bool Viewport3D::reshapeRemoveHovered() { return m_gestures.reshape->removeHovered(); }
void Viewport3D::beginTextEdit3D(TextObject *text) { m_gestures.textEdit->begin(text); }
void Viewport3D::endTextEdit3D(bool commit) { m_gestures.textEdit->end(commit); }
QTextEdit *Viewport3D::textEditor() const { return m_gestures.textEdit->editor(); }

void Viewport3D::drawPress(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                           const QVector3D &dir, int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->press(hit, pos, normal, origin, dir, modifiers, wpp, sx, sy);
}

// buttons comes before modifiers and both are plain ints, so a swapped pair would compile without
// complaint. drawPress has no buttons argument, which makes its list unsuitable for copying here.
void Viewport3D::drawMove(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                          const QVector3D &dir, int buttons, int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->move(hit, pos, normal, origin, dir, buttons, modifiers, wpp, sx, sy);
}

// Unlike drawPress and drawMove, a release carries no surface normal. If the tool needs one to
// finish a shape, it has to use what it kept from the earlier events.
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

// The vertical delta comes first, the reverse of the x, y order in QWheelEvent::angleDelta(). A
// plain wheel notch of (0, 120) therefore has to be passed as 120, 0; in the other order it would
// look like a sideways scroll.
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

// One entry point for several kinds of event, told apart by type. hit, pos and normal stand at the
// end here, not among the first arguments as in drawPress and drawMove.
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

// The seventh argument is dropped, since the reshape tool's drag() takes no such value. Its place
// keeps the argument list in step with gizmoDrag and moveDrag, which do pass theirs on.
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

// Takes typed Qt modifiers and returns a bool, whereas gizmoPress takes them as an int, adds a
// screen position and returns nothing.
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

// The five values are matched by position when the braces build the argument. yaw, pitch and
// distance are all doubles, so reordering them in the receiving type would still compile and send
// the camera to a wrong pose; change both lists together.
void Viewport3D::applyDocCamera(double yaw, double pitch, double distance, const glm::dvec3 &target, bool orthographic)
{
    m_parts->camera->applyDocCamera({yaw, pitch, distance, target, orthographic});
}

void Viewport3D::bakeSceneMesh3D(const SceneObject3D *mesh, const QColor &fill, const QColor &edge, double px,
                                 double opacity, Viewport3DBakeEntry &entry, double creaseDeg)
{
    m_parts->bake->bakeSceneMesh3D(mesh, fill, edge, px, opacity, entry, creaseDeg);
}

// The method is const and yet writes to entry, because const covers the view's own members and not
// an object the caller passes by reference. The result is delivered there, as nothing is returned.
void Viewport3D::bakeHiddenLineMesh(const std::vector<glm::dvec3> &soup, double creaseDeg, const QColor &fill,
                                    const QColor &edge, double px, double opacity, Viewport3DBakeEntry &entry,
                                    bool outward, double secondDeg, const Viewport3DHlEdgeSource *reuse,
                                    bool noSmooth) const
{
    m_parts->bake->bakeHiddenLineMesh(soup, creaseDeg, fill, edge, px, opacity, entry, outward, secondDeg, reuse, noSmooth);
}

// The result is a shared_ptr, so the art can outlive the soup and options it was built from at the
// call site, and it is freed with its last holder.
std::shared_ptr<Viewport3DHlAssetArt> Viewport3D::buildHlAssetArt(const std::vector<glm::dvec3> &soup,
                                                                  const MeshLineArt::Options &options) const
{
    return m_parts->bake->buildHlAssetArt(soup, options);
}

void Viewport3D::emitHiddenLineEdgeQuads(const Viewport3DHlEdgeSource &source, v3d_detail::EdgeQuadAccum &out,
                                         const QPointF *origin) const
{
    m_parts->bake->emitHiddenLineEdgeQuads(source, out, origin);
}

// Assets are reached through the models owner, so that has to exist even when just a file's bounds
// are wanted. The lookup takes the format as well as the id, where glbMeshFor takes the id alone.
ModelAabb Viewport3D::modelBoundsFor(const QString &assetId, const QString &format)
{
    return m_parts->models->assets().boundsOf(assetId, format);
}

// Holding the returned pointer keeps the mesh alive. Its target is const, so a caller that wants
// to alter vertices has to work on a copy.
std::shared_ptr<const GlbMeshData> Viewport3D::glbMeshFor(const QString &assetId)
{
    return m_parts->models->assets().glbMesh(assetId);
}

// Expects an object id, where modelBoundsFor expects an asset id. Both are QString, so mixing them
// up compiles.
void Viewport3D::reportModelBounds(const QString &objectId, const QVector3D &localMin, const QVector3D &localMax)
{
    m_parts->models->reportBounds(objectId, localMin, localMax);
}

// The target is narrowed to float while dist and wpp stay double. A float holds 24 significant
// bits, so a coordinate of 16777217.0 arrives as 16777216; far from zero, small camera steps can
// vanish.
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

// viewDir is given beside dir because they can differ: under perspective the ray through the
// cursor leaves the view's axis as soon as the cursor is off centre.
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

// A QVariant can be empty, so check that it holds a value before converting it to a point.
QVariant Viewport3D::orbitPivotUnderCursor(bool hit, const QVector3D &pos, const QVector3D &origin,
                                           const QVector3D &dir, double wpp) const
{
    return m_parts->pivot->bakedUnderCursor(hit, pos, origin, dir, wpp);
}

// Visibility, centre and frame are separate reads of one pose. Take them without an updateGizmo()
// in between, or a new centre may be paired with an old frame.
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
// Calls a static function, so it needs no gizmo instance. handleGizmoTypedKey is the one that
// gives the event to the live gizmo.
bool Viewport3D::isGizmoTypedKey(const QKeyEvent *event) { return GizmoGesture3D::isTypedKey(event); }
// Pairs with removeGizmoDragFilter: the router is told to hold events here and to release them
// there, so each path that ends a drag has to reach the second call.
void Viewport3D::installGizmoDragFilter() { m_parts->router->holdEvents(); }
void Viewport3D::removeGizmoDragFilter() { m_parts->router->releaseEvents(); }
void Viewport3D::gizmoHover(const QString &handleId) { m_gestures.gizmo->hover(handleId); }
void Viewport3D::gizmoRelease() { m_gestures.gizmo->release(); }
void Viewport3D::gizmoCancel() { m_gestures.gizmo->cancel(); }
bool Viewport3D::cameraEditMode() const { return m_parts->camera->editMode(); }
QVector3D Viewport3D::bakedFromDoc(const glm::dvec3 &p) const { return bakedFromDoc(p.x, p.y, p.z); }
// Goes through bakedCameraTargetToDoc and not the overload with three doubles. A change to the
// mapping has to reach both, or the same point would land in two places depending on how it was
// passed.
glm::dvec3 Viewport3D::docFromBakedPoint(const QVector3D &b) const { return bakedCameraTargetToDoc(b); }
// Baked y is the document's z, and baked z its y; bakeOrigin is added to the document's x and y
// but not to its height. With bakeOrigin at (10, 20), the baked point (1, 2, 3) gives (1 + 10, 3 +
// 20, 2) = (11, 23, 2).
glm::dvec3 Viewport3D::docFromBakedPoint(double x, double y, double z) const { return {x + bakeOrigin.x(), z + bakeOrigin.y(), y}; }
// A direction has no position, so bakeOrigin is left out and just y and z trade places: (1, 2, 3)
// becomes (1, 3, 2). Length is kept, so a unit vector stays one, but the swap mirrors space, and a
// cross product taken before it comes out with the opposite sign from one taken after.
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
const QSet<UniqueId> &Viewport3D::suppressedActorIds() const { return m_parts->models->suppressedActorIds(); }
void Viewport3D::rebuildAssetInstanceGroups() { m_parts->models->rebuildAssetInstanceGroups(); }
QVariantList Viewport3D::assetInstanceGroups() const { return m_parts->models->assetInstanceGroups(); }
void Viewport3D::rebuildRigBraceInstances() { m_parts->models->rebuildRigBraceInstances(); }
bool Viewport3D::rigBracesTranslucent() const { return m_parts->models->rigBracesTranslucent(); }
QAbstractItemModel *Viewport3D::meshModels() const { return m_parts->models->rows(); }
QAbstractItemModel *Viewport3D::selectedMeshModels() const { return m_parts->models->selectedRows(); }
void Viewport3D::rebuildMeshModels() { m_parts->models->rebuildRows(); }
bool Viewport3D::boundsRebuildPending() const { return m_parts->models->boundsRebuildPending(); }
bool Viewport3D::measuresModelBounds(const QString &objectId) const { return m_parts->models->measuresBounds(objectId); }
bool Viewport3D::meshModelNodesWanted() const { return m_parts->models->nodesWanted(); }
// Returned by reference without a copy. Finish a loop over the boxes before calling anything that
// rebuilds the models, since a changed vector can invalidate its iterators.
const std::vector<MeshPickBox> &Viewport3D::meshPickBoxes() const { return m_parts->models->pickBoxes(); }
const std::vector<std::array<float, 6>> &Viewport3D::modelBakedBoxes() const { return m_parts->models->bakedBoxes(); }
const QSet<UniqueId> &Viewport3D::meshModelObjectIds() const { return m_parts->models->meshObjectIds(); }
const QHash<UniqueId, ProcPickAabb> &Viewport3D::procPickCache() const { return m_parts->models->procPickCache(); }
QVariantList Viewport3D::meshInstanceGroups() const { return m_parts->models->meshInstanceGroups(); }
QString Viewport3D::ensureBalsamModel(const QString &assetId, const QString &format) { return m_parts->models->assets().convertedModel(assetId, format); }
// Built from the id by a static function, without going through m_parts as ensureBalsamModel does,
// so it takes no format.
QString Viewport3D::balsamOutDir(const QString &assetId) const { return ModelAssets::convertedDir(assetId); }
QQuaternion Viewport3D::bakedRotationQuat(const glm::dvec3 &rotation) { return ModelScene::bakedRotationQuat(rotation); }
bool Viewport3D::toolHoverHighlightActive() const { return m_gestures.hover->active(); }
void Viewport3D::bakeToolHoverHighlight() { m_gestures.hover->bake(); }
void Viewport3D::clearToolHoverHighlight() { m_gestures.hover->clear(); }
bool Viewport3D::transformToolActive() const { return m_gestures.gizmo->moveToolActive(); }
// Needs just a ray, with no hit, surface point or wpp, so it can be asked when
// orbitPivotUnderCursor has nothing to work from.
QVariant Viewport3D::orbitPivotFallback(const QVector3D &origin, const QVector3D &dir) const { return m_parts->pivot->bakedBoxHit(origin, dir); }
QVector3D Viewport3D::clampOrbitPivot(const QVector3D &bakedPivot) const { return m_parts->pivot->bakedClamp(bakedPivot); }
glm::dvec3 Viewport3D::clampOrbitPivotToNearestObject(const glm::dvec3 &pivot) const { return m_parts->pivot->clampToNearestObject(pivot); }

// Passes ortho along with the pose; reportCamera has no such argument, so a change of projection
// can't be told through that one.
void Viewport3D::reportCameraEditState(double yaw, double pitch, double dist, QVector3D target, bool ortho)
{
    m_parts->camera->reportEditState(yaw, pitch, dist, target, ortho);
}

void Viewport3D::dragPlacePreview(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                  const QVector3D &rayDir, const QString &symbolId)
{
    m_gestures.drop->preview(hit, scenePos, rayOrigin, rayDir, symbolId);
}

// Takes the same arguments as dragPlacePreview, and they are passed on afresh. For the drop to
// match the last preview, the caller has to send the same hit and ray.
void Viewport3D::dragPlaceCommit(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                 const QVector3D &rayDir, const QString &symbolId)
{
    m_gestures.drop->commit(hit, scenePos, rayOrigin, rayDir, symbolId);
}

// payload fills the place that symbolId has in dragPlaceCommit. Both are QString, so sending one
// to the wrong method is not caught at compile time.
void Viewport3D::dragPlaceLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir, const QString &payload)
{
    m_gestures.drop->placeLibraryItem(hit, scenePos, rayOrigin, rayDir, payload);
}

glm::dvec3 Viewport3D::resolveDropDoc(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir) const
{
    return m_gestures.drop->dropPoint(hit, scenePos, rayOrigin, rayDir);
}

void Viewport3D::reportCamera(double yaw, double pitch, double dist, QVector3D target) { m_parts->camera->report(yaw, pitch, dist, target); }
void Viewport3D::cancelPendingCameraRestore() { m_parts->camera->cancelPendingRestore(); }
void Viewport3D::requestCameraEditDone() { m_parts->camera->requestEditDone(); }
void Viewport3D::requestCameraEditEscape() { m_parts->camera->requestEditEscape(); }
// dist has to be supplied when switching off as well as on, since it is passed on in both cases.
void Viewport3D::setFlyActive(bool on, double dist) { m_parts->camera->setFlyActive(on, dist); }
void Viewport3D::adjustFlySpeed(double steps) { m_parts->camera->adjustFlySpeed(steps); }
// No elapsed time is passed, so the camera rig has to know or measure the length of a step itself.
void Viewport3D::flyTick() { m_parts->camera->flyTick(); }
void Viewport3D::dragPlaceEnd() { m_gestures.drop->end(); }
void Viewport3D::updateDragGhost() { m_gestures.drop->updateGhost(); }
void Viewport3D::buildFixtureGhostMesh(const QString &symbolId) { m_gestures.drop->buildFixtureGhostMesh(symbolId); }

} // namespace VRO
