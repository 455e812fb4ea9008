// The view's forwarders to its gestures, the pick, the selection, the input
// router, the camera and the capture, out of the header so that it needs
// none of their headers.
#include "view3d/Viewport3D.h"

#include "view3d/BakePipeline.h"
#include "view3d/Boolean3D.h"
#include "view3d/CameraRig.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/FaceTools3D.h"
#include "view3d/InputRouter3D.h"
#include "view3d/OriginTool.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/PickService.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/Reshape3D.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/Snap3DService.h"
#include "view3d/TextEdit3D.h"
#include "view3d/View3DParts.h"
#include "view3d/ViewInputMap3D.h"

namespace VRO {

// min and max are outputs as well as the bool, so a caller should read the corners after a true
// result and not count on them otherwise.
bool Viewport3D::worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const
{
    return m_gestures.origin->worldMeshBounds(object, min, max);
}

void Viewport3D::originPick(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir, double wpp,
                            const QString &meshId)
{
    m_gestures.origin->pick(hit, pos, origin, dir, wpp, meshId);
}

// distance is a pointer handed on as it is, for callers that compare this hit with another along
// the same ray. resolvePickedObject offers no such output.
DocumentObject *Viewport3D::resolvePickedLeaf(bool hit, const QVector3D &pos, const glm::dvec3 &origin,
                                              const glm::dvec3 &dir, double wpp, const QString &meshId,
                                              double *distance) const
{
    return m_parts->pick->leaf(hit, pos, origin, dir, wpp, meshId, distance);
}

DocumentObject *Viewport3D::resolvePickedObject(bool hit, const QVector3D &pos, const glm::dvec3 &origin,
                                                const glm::dvec3 &dir, double wpp, const QString &meshId) const
{
    return m_parts->pick->object(hit, pos, origin, dir, wpp, meshId);
}

// Origin and direction come as separate doubles and not as vectors, which leaves their order as
// the sole thing that tells them apart. The modifiers are an int and are not turned into Qt flags
// here.
void Viewport3D::pickSelect(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx, double dy,
                            double dz, double wpp, int modifiers, const QString &meshId)
{
    m_parts->selection->pickSelect(hit, pos, ox, oy, oz, dx, dy, dz, wpp, modifiers, meshId);
}

void Viewport3D::marqueeSelect(const QVariantList &cornerRays, bool crossing, int modifiers)
{
    m_parts->selection->marqueeSelect(cornerRays, crossing, modifiers);
}

// Gives the selection owner's answer back to the caller, which pickSelect does not. No modifiers
// are passed, so held keys can't reach the owner through this call.
bool Viewport3D::objectDoubleClick(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx,
                                   double dy, double dz, double wpp, const QString &meshId)
{
    return m_parts->selection->objectDoubleClick(hit, pos, ox, oy, oz, dx, dy, dz, wpp, meshId);
}

// Mind the order: the ray comes before hit, and hit before wpp. A bool and a double convert into
// each other silently, so exchanging the last two inputs would go unnoticed by the compiler.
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

// The int between wpp and the screen position is unnamed because it is not used. Callers still
// have to fill it, or the coordinates after it would no longer line up.
void Viewport3D::facePress(const QVector3D &pos, const QVector3D &normal, const QVector3D &origin, const QVector3D &dir,
                           double wpp, int, double screenX, double screenY)
{
    m_gestures.face->press(pos, normal, origin, dir, wpp, screenX, screenY);
}

// Works from the ray and the screen position alone, so it depends on an earlier facePress having
// given the face tool the surface it acts on.
void Viewport3D::faceDrag(const QVector3D &origin, const QVector3D &dir, double wpp, double screenX, double screenY)
{
    m_gestures.face->drag(origin, dir, wpp, screenX, screenY);
}

QVariantMap Viewport3D::facePick(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                                 const QVector3D &dir, double wpp) const
{
    return m_gestures.face->pick(hit, pos, normal, origin, dir, wpp);
}

void Viewport3D::armAcquire3D(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source)
{
    m_gestures.acquire.arm(screenPos, point, weight, source);
}

bool Viewport3D::drawToolActive() const { return m_gestures.draw->toolActive(); }
bool Viewport3D::originToolActive() const { return m_gestures.origin->active(); }
int Viewport3D::originModeInt() const { return m_gestures.origin->mode(); }
// The int goes straight to the origin tool without a check or a conversion, so the meaning and
// limits of the numbers are set there; applyOriginPreset does the same with its preset.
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
// The argument is a resolved hit passed by pointer. It is the caller's object, so it has to stay
// alive at least until this call returns.
void Viewport3D::updateFaceHover(const FaceHit *hit) { m_gestures.face->showHover(hit); }
void Viewport3D::faceRelease() { m_gestures.face->release(); }
void Viewport3D::faceCancel() { m_gestures.face->cancel(); }
void Viewport3D::faceDoubleClick() { m_gestures.face->doubleClick(); }
void Viewport3D::bakeFaceGhost(SceneObject2D *object) { m_gestures.face->bakeGhost(object); }
void Viewport3D::clearFaceChrome() { m_gestures.face->clearChrome(); }
bool Viewport3D::matchesCancel(const QKeyEvent *event) const { return m_parts->router->input().cancels(event); }
// Shares its name with the key overload and is chosen by the static type of the event. A plain
// QEvent pointer has to be cast to one of the two first.
bool Viewport3D::matchesCancel(const QMouseEvent *event) const { return m_parts->router->input().cancels(event); }
bool Viewport3D::flyNavMatches(const QKeyEvent *event) const { return m_parts->router->input().flyKey(event); }
void Viewport3D::frameSceneNow() { m_parts->camera->frameScene(); }
// pose is a pointer to const, so the capture can read the caller's pose but not change it through
// that pointer. The image is returned by value.
QImage Viewport3D::grabHeadless(const QSize &size, const HeadlessPose *pose) { return m_parts->capture->grab(size, pose); }
void Viewport3D::setOrbitCamera(double yaw, double pitch, double dist, const QVector3D &target) { m_parts->camera->setOrbit(yaw, pitch, dist, target); }
bool Viewport3D::flyActive() const { return m_parts->camera->flyActive(); }
Viewport3D::Boolean3DPlan Viewport3D::computeBoolean3DPlan() { return m_gestures.boolean->plan(); }
void Viewport3D::applyBoolean3D() { m_gestures.boolean->apply(); }
void Viewport3D::bakeBoolean3DPreview() { m_gestures.boolean->bakePreview(); }
// Both inputs are fetched at the moment of the call, bakeOrigin from the view and the radius from
// the bake pipeline, so the bake should be up to date before the guides are shown.
void Viewport3D::renderMoveAxisSnapChrome() { m_gestures.guides.showMoveAxis(bakeOrigin, m_parts->bake->sceneRadius()); }
// No copy is made, so the reference follows the router's session as it changes. Copy the vector if
// the candidates have to outlast the current drag step.
const std::vector<DragSnapCandidate> &Viewport3D::dragSnapCandidates() const { return m_parts->router->session().snapCandidates; }
void Viewport3D::updateDrawPreview() { m_gestures.draw->updatePreview(); }
void Viewport3D::buildFacePlaneSnapCache() { m_gestures.snap->buildFacePlaneCache(); }
void Viewport3D::drawHoverEnd() { m_gestures.draw->hoverEnd(); }
void Viewport3D::refreshSnapPreviewAfterSettingChange() { m_gestures.draw->refreshSnapPreview(); }
void Viewport3D::onToolObjectInserted3D(VRO::DocumentObject *object) { m_gestures.draw->objectInserted(object); }
// This doesn't go through the camera's pose, so it may differ from a yaw read there; keep to one
// source within a calculation.
double Viewport3D::cameraYawRad() const { return m_parts->camera->shownYawRad(); }
QVariantList Viewport3D::reshapeHandles() const { return m_gestures.reshape->handles(); }
bool Viewport3D::reshapeActive() const { return m_gestures.reshape->active(); }
QString Viewport3D::reshapeActiveHandle() const { return m_gestures.reshape->activeHandle(); }
SceneObject2D *Viewport3D::reshapeTargetObject() const { return m_gestures.reshape->targetObject(); }
// The soft goods target has its own type and its own getter, apart from reshapeTargetObject().
// Code that handles both kinds has to ask both.
SoftGoodsObject *Viewport3D::reshapeSoftGoodsTarget() const { return m_gestures.reshape->softGoodsTarget(); }
void Viewport3D::updateReshapeHandles() { m_gestures.reshape->updateHandles(); }
void Viewport3D::reshapeHover(const QString &id) { m_gestures.reshape->hover(id); }
void Viewport3D::reshapeRelease() { m_gestures.reshape->release(); }
void Viewport3D::reshapeCancel() { m_gestures.reshape->cancel(); }
bool Viewport3D::reshapeRemoveHovered() { return m_gestures.reshape->removeHovered(); }
void Viewport3D::beginTextEdit3D(TextObject *text) { m_gestures.textEdit->begin(text); }
// commit is passed straight to the text tool, so a caller leaving the editor has to say explicitly
// whether the edit is to be kept.
void Viewport3D::endTextEdit3D(bool commit) { m_gestures.textEdit->end(commit); }
// A raw pointer carries no ownership, so treat the editor as borrowed: ask for it again after
// beginTextEdit3D or endTextEdit3D instead of storing it.
QTextEdit *Viewport3D::textEditor() const { return m_gestures.textEdit->editor(); }

} // namespace VRO
