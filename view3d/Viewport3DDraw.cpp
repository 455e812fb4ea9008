// Drawing tools in the 3D view: the scene's pointer rays land on a drawing
// plane, are snapped there and handed to the tool as plan points of that
// plane; what the tool inserts is then carried onto the plane.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "tools/DraftingTools.h"
#include "tools/DrawingTool.h"
#include "tools/SnapEngine.h"
#include "view3d/Environment3D.h"
#include "view3d/Viewport3D.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>
#include <optional>

namespace VRO {

namespace {

// Indexed by the axis lock: 0 is x, 1 is y and 2 is z.
const glm::dvec3 kWorldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr int kSnapRadiusPx = 12;
constexpr double kSnapBudgetMs = 6.0;

// Where the ray meets the plane in front of its origin; nothing for a ray
// along the plane or away from it.
std::optional<glm::dvec3> meetPlane(const DrawPlane3D &plane, const glm::dvec3 &o, const glm::dvec3 &d)
{
    const double denominator = glm::dot(d, plane.normal);
    // A ray almost parallel to the plane would give a huge or undefined distance.
    if (std::abs(denominator) < 1e-9)
        return std::nullopt;
    const double t = glm::dot(plane.origin - o, plane.normal) / denominator;
    // The negated test turns away NaN along with points behind the ray's origin.
    if (!(t >= 0.0))
        return std::nullopt;
    return o + t * d;
}

QPointF planeCoords(const DrawPlane3D &plane, const glm::dvec3 &p)
{
    // The distance from the plane is lost here; callers that need it must work it out first.
    return {glm::dot(p - plane.origin, plane.uAxis), glm::dot(p - plane.origin, plane.vAxis)};
}

// The 2D engine's score of a snap, as the canvas weighs its kinds.
double weightOf2DKind(const SnapEngine &engine, int kind)
{
    switch (kind) {
    case SnapEngine::Endpoint:
    case SnapEngine::Center:
        return engine.endpointStrength;
    case SnapEngine::Midpoint:
        return engine.midpointStrength;
    case SnapEngine::Intersection:
        return engine.intersectionStrength;
    case SnapEngine::AxisExtension:
    case SnapEngine::AxisCrossing:
        return 2.0 * engine.onLineStrength;
    default:
        return engine.onLineStrength;
    }
}

// Only these point-like kinds may become a source of axis guides; a snap along a line may not.
bool acquirable2D(int kind)
{
    return kind == SnapEngine::Endpoint || kind == SnapEngine::Midpoint || kind == SnapEngine::Center
           || kind == SnapEngine::Intersection;
}

glm::dmat3 rotationOf(const glm::dvec3 &angles)
{
    // Goes through Transform3D so that the angles mean the same here as on scene objects.
    Transform3D t;
    t.rotation = angles;
    return glm::dmat3(t.toMatrix());
}

} // namespace

// Builds a right-handed frame on a face, with u as the world x axis laid into the plane. A normal
// of (0, 0, 1) gives u (1, 0, 0) and v (0, 1, 0). The normal must not be zero. A level face is
// still not ground, so it snaps to face edges and not to the plan.
DrawPlane3D DrawPlane3D::face(const glm::dvec3 &point, const glm::dvec3 &normal)
{
    DrawPlane3D plane;
    plane.origin = point;
    plane.normal = glm::normalize(normal);
    glm::dvec3 u = kWorldAxes[0] - glm::dot(kWorldAxes[0], plane.normal) * plane.normal;
    // The normal runs along x, so nothing of x is left in the plane; z is laid into it instead.
    if (glm::length(u) < 1e-6)
        u = kWorldAxes[2] - glm::dot(kWorldAxes[2], plane.normal) * plane.normal;
    plane.uAxis = glm::normalize(u);
    plane.vAxis = glm::cross(plane.normal, plane.uAxis);
    plane.isGround = false;
    return plane;
}

double Viewport3D::cameraYawRad() const
{
    return m_camera->shownYawRad();
}

// Picks the plane in order of preference: the surface that was hit, the upward axis of the plan
// object under the hit point, then the working plane.
DrawPlane3D Viewport3D::resolveDrawPlaneFor(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal) const
{
    if (hit) {
        const glm::dvec3 p = docFromBakedPoint(scenePos);
        const glm::dvec3 n = docFromBakedDir(sceneNormal);
        // A missing or zero normal fails this test, and the plan below the point is asked instead.
        if (glm::length(n) > 0.5)
            return DrawPlane3D::face(p, n);
        if (m_sourceObject && m_sourceHitTest && m_document) {
            const UniqueId id = m_sourceHitTest(QPointF(p.x, p.y));
            if (auto *object = qobject_cast<SceneObject *>(id.isNull() ? nullptr : m_document->objectById(id)))
                return DrawPlane3D::face(p, rotationOf(object->worldTransform().rotation) * kWorldAxes[2]);
        }
    }
    const Environment3D *environment = Environment3D::instance();
    // Switching the working plane off drops only its height to 0; its axis still counts.
    const double h = environment->workingPlaneEnabled() ? environment->workingPlaneHeight() : 0.0;
    const double yaw = cameraYawRad();
    DrawPlane3D plane;
    switch (environment->workingPlaneAxis()) {
    case Environment3D::XZ: {
        // The upright plane turns with the camera's yaw. Flipping u and the normal together keeps
        // the frame right-handed: at yaw 0, u is +x and the normal is -y.
        const double s = std::cos(yaw) < 0.0 ? -1.0 : 1.0;
        plane = {{0, h, 0}, {s, 0, 0}, {0, 0, 1}, {0, -s, 0}, false};
        break;
    }
    case Environment3D::YZ: {
        const double t = std::sin(yaw) <= 0.0 ? 1.0 : -1.0;
        plane = {{h, 0, 0}, {0, t, 0}, {0, 0, 1}, {t, 0, 0}, false};
        break;
    }
    default:
        // Counts as ground at any height, so plan snapping also works on a raised working plane.
        plane = {{0, 0, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true};
        break;
    }
    return plane;
}

// A face of an extruded shape latches its plane though the scene's own
// pick never meets the baked plan. Baked space in and out.
bool Viewport3D::surfaceUnderRay(bool hit, const QVector3D &hitPos, const QVector3D &hitNormal,
                                 const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp, QVector3D &scenePos,
                                 QVector3D &sceneNormal) const
{
    glm::dvec3 o, d;
    // Without a usable ray the scene's own pick stands, and the outputs keep what the caller put
    // in them.
    if (!rayFromBaked(rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d))
        return hit;
    const RayEntry entry = rayEntry(o, d, wpp, {hit, hitPos, hitNormal, {}});
    if (entry.scene) {
        scenePos = hitPos;
        sceneNormal = hitNormal;
        return true;
    }
    // Flat drawings lie on the working plane: drawing over them stays on it,
    // with the plan's own snapping.
    if (!entry.entered || entry.flat)
        return false;
    scenePos = bakedFromDoc(entry.point);
    // Baked space has y and z swapped against the document.
    sceneNormal = QVector3D(float(entry.normal.x), float(entry.normal.z), float(entry.normal.y));
    return true;
}

void Viewport3D::drawPress(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                           const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                           double screenX, double screenY)
{
    if (!drawToolActive() || !m_document)
        return;
    QVector3D pos = scenePos, normal = sceneNormal;
    const bool surface = surfaceUnderRay(hit, scenePos, sceneNormal, rayOrigin, rayDir, wpp, pos, normal);
    // The first press fixes the plane for the gesture. It stays until the tool inserts an object
    // or is changed, so later presses on other surfaces do not move it.
    if (!drawPlaneLatched) {
        drawPlane = resolveDrawPlaneFor(surface, pos, normal);
        drawPlaneLatched = true;
        drawFirstPress = true;
        drawHoverShown = false;
        if (!drawPlane.isGround)
            buildFacePlaneSnapCache();
    }
    feedDrawEvent(QEvent::MouseButtonPress, rayOrigin, rayDir, Qt::LeftButton, modifiers, wpp, screenX, screenY,
                  surface, pos, normal);
}

void Viewport3D::drawMove(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                          const QVector3D &rayOrigin, const QVector3D &rayDir, int buttons, int modifiers, double wpp,
                          double screenX, double screenY)
{
    QVector3D pos = scenePos, normal = sceneNormal;
    // A hover resolves a plane from the surface; in a gesture the surface
    // still tells the snap query where a raised point under the pointer
    // stands in plan. A held move without a latch is dropped anyway.
    const bool fed = (drawPlaneLatched || buttons == 0) && drawToolActive() && m_document;
    // Skips the ray query when feedDrawEvent would drop the move anyway.
    const bool surface = fed ? surfaceUnderRay(hit, scenePos, sceneNormal, rayOrigin, rayDir, wpp, pos, normal) : hit;
    feedDrawEvent(QEvent::MouseMove, rayOrigin, rayDir, buttons, modifiers, wpp, screenX, screenY, surface, pos,
                  normal);
}

void Viewport3D::drawRelease(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                             int modifiers, double wpp, double screenX, double screenY)
{
    QVector3D pos = scenePos, normal;
    const bool fed = drawPlaneLatched && drawToolActive() && m_document;
    const bool surface = fed ? surfaceUnderRay(hit, scenePos, QVector3D(), rayOrigin, rayDir, wpp, pos, normal) : hit;
    // A release needs no normal, because the latched plane is already settled.
    feedDrawEvent(QEvent::MouseButtonRelease, rayOrigin, rayDir, 0, modifiers, wpp, screenX, screenY, surface, pos,
                  QVector3D());
}

void Viewport3D::drawDoubleClick(const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                                 double screenX, double screenY)
{
    // Sent without a hit, so the snap query gets no hover point. Without a latched plane,
    // feedDrawEvent ignores it.
    feedDrawEvent(QEvent::MouseButtonDblClick, rayOrigin, rayDir, Qt::LeftButton, modifiers, wpp, screenX, screenY,
                  false, QVector3D(), QVector3D());
}

void Viewport3D::drawHoverEnd()
{
    // Comes before the early return, so a pending acquisition ends even if no hover was shown.
    disarmAcquire3D();
    if (!drawHoverShown)
        return;
    drawHoverShown = false;
    updateDrawPreview();
}

bool Viewport3D::toolWheel(double angleDeltaY, double angleDeltaX, int modifiers)
{
    if (!m_activeTool || !m_document)
        return false;
    // The horizontal angle stands in only when the vertical one is zero.
    const double delta = angleDeltaY != 0.0 ? angleDeltaY : angleDeltaX;
    // One wheel notch is 120, so 240 gives 2 steps and a fine wheel's 60 gives 0.5.
    const double steps = delta / 120.0;
    if (steps == 0.0)
        return false;
    // False tells the caller that the tool did not use the wheel.
    if (!m_activeTool->toolWheelEvent(steps, Qt::KeyboardModifiers(modifiers), m_document))
        return false;
    // A turned placement follows at once, where the pointer is.
    if (drawHoverStash.valid && drawToolActive())
        refreshSnapPreviewAfterSettingChange();
    updateDrawPreview();
    return true;
}

void Viewport3D::refreshSnapPreviewAfterSettingChange()
{
    if (!drawHoverStash.valid || !drawToolActive())
        return;
    // Copied because feedDrawEvent takes references and overwrites the stash on a move; its
    // arguments would otherwise change under it.
    const DrawHoverStash s = drawHoverStash;
    feedDrawEvent(QEvent::MouseMove, s.rayOrigin, s.rayDir, s.buttons, s.modifiers, s.wpp, s.screenX, s.screenY,
                  s.hit, s.scenePos, s.sceneNormal);
}

void Viewport3D::followDrawTool3D(Tool *tool)
{
    // The old tool is cut off first, also when the new one is null, so its late signals cannot end
    // a latch or redraw here.
    disconnect(drawInsertConnection);
    disconnect(drawPreviewConnection);
    if (tool) {
        drawInsertConnection = connect(tool, &Tool::objectInserted, this, &Viewport3D::onToolObjectInserted3D);
        // An option or a typed value changes the preview outside our input.
        drawPreviewConnection = connect(tool, &Tool::previewChanged, this, &Viewport3D::updateDrawPreview);
    }
    // A plane latched for the old tool must not catch the new tool's first press.
    drawPlaneLatched = false;
    drawFirstPress = false;
    drawHoverShown = false;
    m_gesture.axisLock = -1;
    axisGuide3D.index = -1;
    updateDrawPreview();
}

// Carries one pointer event from the baked ray to the tool. The ray meets the draw plane, an axis
// lock may constrain the point, the 2D and 3D snaps compete by score, and the tool gets the winner
// in plane coordinates. Without a latched plane only moves with no button held get through, and
// they pick a fresh plane each time. Along the way it records the guides and markers that
// updateDrawPreview may need, and the call to the tool comes last because it can end the gesture.
void Viewport3D::feedDrawEvent(QEvent::Type type, const QVector3D &rayOrigin, const QVector3D &rayDir, int buttons,
                               int modifiers, double wpp, double screenX, double screenY, bool hit,
                               const QVector3D &scenePos, const QVector3D &sceneNormal)
{
    if (!m_activeTool || !drawToolActive() || !m_document)
        return;
    lastDrawViewPos = QPointF(screenX, screenY);
    // The axis-lock readout shows where the drawing is.
    m_gesture.lastScreenPos = lastDrawViewPos;
    const bool move = type == QEvent::MouseMove;
    const bool press = type == QEvent::MouseButtonPress;
    if (move)
        drawHoverStash = {true, buttons, modifiers, hit, scenePos, sceneNormal, rayOrigin, rayDir, wpp, screenX, screenY};
    // Read before the tool is called, since an insert inside that call clears the latch.
    const bool inGesture = drawPlaneLatched;
    if (!inGesture) {
        if (!move || buttons != 0)
            return;
        drawPlane = resolveDrawPlaneFor(hit, scenePos, sceneNormal);
    }

    const glm::dvec3 o = docFromBakedPoint(rayOrigin);
    glm::dvec3 d = docFromBakedDir(rayDir);
    // Drops a zero direction, and NaN too, before it is normalised.
    if (!(glm::length(d) >= 1e-12))
        return;
    d = glm::normalize(d);
    drawRayDir = d;
    const std::optional<glm::dvec3> meet = meetPlane(drawPlane, o, d);
    // The pointer is past the plane's horizon or looks along it; a hover preview is taken down
    // instead of being left at its old place.
    if (!meet) {
        if (!inGesture && drawHoverShown) {
            drawHoverShown = false;
            updateDrawPreview();
        }
        return;
    }
    const QPointF raw = planeCoords(drawPlane, *meet);
    // Marker and guides are worked out anew for each event, so nothing stays from the last
    // position.
    drawSnapShown = false;
    offPlaneSnap = {};
    axisGuide2D = {};
    axisGuide3D = {};
    // wpp is document units per pixel: 20 gives 0.05 pixels a unit. A scale near zero falls back
    // to 1.
    const double pxPerUnit = wpp > 1e-12 ? 1.0 / wpp : 1.0;

    const SnapEngine *engine = m_sourceObject ? m_snapEngine : nullptr;
    const bool snapping = engine && engine->enabled;
    const bool axisExtensions = snapping && engine->axisExtensions;

    std::optional<QPointF> anchor;
    if (inGesture) {
        const QLineF line = m_activeTool->previewLine();
        // A preview line without length means the tool has no start point yet, so there is nothing
        // to lock or guide from.
        if (line.p1() != line.p2())
            anchor = line.p1();
    }

    // A world axis lock pulls the point onto the axis through the anchor,
    // swinging the plane upright when the axis stands across it.
    bool lockApplies = false;
    QPointF constrained = raw;
    glm::dvec3 lockOrigin(0.0), lockDir(0.0);
    if (inGesture && anchor && m_gesture.axisLock >= 0 && m_gesture.axisLock <= 2) {
        const glm::dvec3 &a = kWorldAxes[m_gesture.axisLock];
        const QPointF A = *anchor;
        // The locked axis as seen in plane coordinates; it is shorter than 1 when the axis leans
        // out of the plane.
        QPointF e(glm::dot(a, drawPlane.uAxis), glm::dot(a, drawPlane.vAxis));
        QPointF onPlane = raw;
        bool usable = true;
        // The axis stands square to the plane, as z does on the ground, so no movement in the
        // plane could follow it.
        if (QPointF::dotProduct(e, e) <= 1e-9) {
            // The part of the view direction across the axis. It becomes the upright plane's
            // normal, which turns that plane as squarely to the viewer as the axis allows. Looking
            // straight along the axis leaves nothing, and the lock is not applied.
            const glm::dvec3 w = d - glm::dot(d, a) * a;
            if (glm::length(w) <= 1e-9) {
                usable = false;
            } else {
                const glm::dvec3 anchorDoc = drawPlane.localToDoc(A, 0.0);
                DrawPlane3D upright;
                upright.vAxis = a;
                upright.uAxis = glm::normalize(glm::cross(a, w));
                upright.normal = glm::cross(upright.uAxis, upright.vAxis);
                // Puts the origin where the anchor keeps its old coordinates. The tool stores its
                // points in plane coordinates, so its start point would jump otherwise.
                upright.origin = anchorDoc - A.x() * upright.uAxis - A.y() * upright.vAxis;
                upright.isGround = false;
                drawPlane = upright;
                // The cached edges belong to the plane just replaced.
                buildFacePlaneSnapCache();
                const std::optional<glm::dvec3> again = meetPlane(drawPlane, o, d);
                if (!again)
                    return;
                onPlane = planeCoords(drawPlane, *again);
                e = QPointF(glm::dot(a, drawPlane.uAxis), glm::dot(a, drawPlane.vAxis));
            }
        }
        if (usable) {
            // Projects onto the line through the anchor. The division is needed because e need not
            // be of unit length: with the anchor at 0, e (0.5, 0) and the point (10, 4), the
            // result is (10, 0).
            constrained = A + (QPointF::dotProduct(onPlane - A, e) / QPointF::dotProduct(e, e)) * e;
            lockApplies = true;
            lockOrigin = drawPlane.localToDoc(A, 0.0);
            lockDir = glm::normalize(e.x() * drawPlane.uAxis + e.y() * drawPlane.vAxis);
            axisGuide3D = {m_gesture.axisLock, lockOrigin};
        }
    }

    // The plan engine on the ground, the face's own edges on any other plane.
    bool found2D = false;
    double score2D = 0.0;
    QPointF point2D = raw;
    int guide2D = -1;
    QPointF guide2DOrigin;
    bool canAcquire2D = false;
    UniqueId source2D = UniqueId::createNull();
    // Under an axis lock the 2D snap is not asked, because its point could lie off the axis; a 3D
    // snap is still asked and then projected onto it.
    if (snapping && !lockApplies) {
        if (drawPlane.isGround) {
            if (m_sourceRenderer) {
                // A copy, so that the anchor set for this query does not stay in the shared
                // engine.
                SnapEngine query = *engine;
                query.axisFromActive = axisExtensions && anchor.has_value();
                if (query.axisFromActive) {
                    query.axisFrom = *anchor;
                    query.axisFromWeight = engine->endpointStrength;
                }
                const SnapEngine::SnapResult r = query.snap(m_sourceRenderer, raw, pxPerUnit, kSnapRadiusPx, nullptr,
                                                            nullptr, kSnapBudgetMs, nullptr, false, nullptr);
                if (r.kind != SnapEngine::None) {
                    const QPointF gap = r.point - raw;
                    const double px = std::hypot(gap.x(), gap.y()) * pxPerUnit;
                    found2D = true;
                    point2D = r.point;
                    // Nearness raises the score, but below 0.75 pixels it stops growing, which
                    // also avoids a division by zero. A weight of 2 scores 0.5 at 4 pixels.
                    score2D = weightOf2DKind(*engine, r.kind) / std::max(px, 0.75);
                    canAcquire2D = acquirable2D(r.kind);
                    source2D = r.sourceId;
                    if (r.kind == SnapEngine::AxisExtension) {
                        guide2D = r.axisIndexA;
                        guide2DOrigin = r.axisOriginA;
                    }
                }
            }
        } else if (inGesture) {
            // Faces are snapped to only within a gesture, as their edge cache is built when a
            // plane is latched or swung.
            int axisKind = -1;
            const QPointF anchorPoint = anchor.value_or(QPointF());
            point2D = snapOnFacePlane(raw, pxPerUnit, found2D, axisKind, &score2D, anchor ? &anchorPoint : nullptr);
            guide2D = axisKind;
            guide2DOrigin = anchorPoint;
        }
    }

    Snap3DResult r3;
    if (snapping) {
        const QPointF at = lockApplies ? constrained : raw;
        const glm::dvec3 cursor = drawPlane.localToDoc(at, 0.0);
        const glm::dvec3 hitDoc = docFromBakedPoint(scenePos);
        const QPointF hover(hitDoc.x, hitDoc.y);
        const glm::dvec3 anchorDoc = anchor ? drawPlane.localToDoc(*anchor, 0.0) : glm::dvec3(0.0);
        // The hover point is passed only for a real hit; the default position would name a false
        // place in plan.
        r3 = snap3DQuery(o, d, std::max(wpp, 1e-9), &cursor, hit ? &hover : nullptr, anchor ? &anchorDoc : nullptr);
    }

    QPointF point;
    // A tie goes to the 2D snap. Under a lock the 3D snap wins whatever its score.
    if (r3.snapped && (r3.score > score2D || lockApplies)) {
        glm::dvec3 U = r3.point;
        if (lockApplies)
            U = lockOrigin + glm::dot(U - lockOrigin, lockDir) * lockDir;
        const double dist = glm::dot(U - drawPlane.origin, drawPlane.normal);
        // The foot of the snapped point on the plane. On the ground at height 0, a snap at (5, 7,
        // 300) has distance 300 and foot (5, 7, 0).
        glm::dvec3 F = U - dist * drawPlane.normal;
        // A lock is set but could not be applied, for instance before there is an anchor. The
        // point then reaches the plane along the locked axis instead of the normal, unless that
        // axis runs in the plane.
        if (m_gesture.axisLock >= 0 && m_gesture.axisLock <= 2 && !lockApplies) {
            const glm::dvec3 &axis = kWorldAxes[m_gesture.axisLock];
            const double along = glm::dot(axis, drawPlane.normal);
            if (std::abs(along) > 1e-6)
                F = U - (dist / along) * axis;
        }
        point = planeCoords(drawPlane, F);
        drawSnapShown = true;
        // Keeps both the real point and its foot when they are more than one unit apart.
        if (std::abs(dist) > 1.0)
            offPlaneSnap = {true, U, F};
        const int kind = int(r3.kind);
        if (!lockApplies && (kind == 5 || kind == 6))
            axisGuide3D = {r3.axis, r3.guideOrigin};
        if (press && drawFirstPress) {
            // A first click on a point off the plane carries the plane there.
            if (!lockApplies && offPlaneSnap.set) {
                // Moves the plane along its normal only, so u and v keep their meaning. A snap at
                // height 300 lifts a ground plane from 0 to 300, and the inserted object follows
                // it there.
                drawPlane.origin += glm::dot(U - drawPlane.origin, drawPlane.normal) * drawPlane.normal;
                point = planeCoords(drawPlane, U);
                offPlaneSnap = {};
                if (!drawPlane.isGround)
                    buildFacePlaneSnapCache();
            }
        }
        // Any press that gets this far uses up the chance to carry the plane, whether it snapped
        // off the plane or not.
        if (press)
            drawFirstPress = false;
        if (move && axisExtensions) {
            if (kind == 1 || kind == 2 || kind == 4 || kind == 6)
                armAcquire3D(QPoint(int(screenX), int(screenY)), r3.point, engine->endpointStrength, r3.source);
            else
                disarmAcquire3D();
        }
    } else {
        if (press)
            drawFirstPress = false;
        if (found2D) {
            point = point2D;
            drawSnapShown = true;
            axisGuide2D = {guide2D, guide2DOrigin};
        } else {
            point = lockApplies ? constrained : raw;
        }
        if (move && axisExtensions) {
            // In plan only a snap on the ground can be acquired; face edges have no source id to
            // go with it.
            if (drawPlane.isGround && found2D && canAcquire2D)
                armAcquire3D(QPoint(int(screenX), int(screenY)), drawPlane.localToDoc(point, 0.0),
                             engine->endpointStrength, source2D);
            else
                disarmAcquire3D();
        }
    }

    drawPxPerUnit = pxPerUnit;
    drawLocalPoint = point;
    // Kept for the comparison after the call, as m_activeTool may have changed by then.
    Tool *tool = m_activeTool;
    if (pxPerUnit > 0.0)
        tool->viewScale = pxPerUnit;
    tool->snappingEnabled = snapping;
    // The tool sees the unsnapped point here, while the snapped one is passed with the event.
    tool->rawPoint = raw;
    tool->cursorPoint = raw;
    Tool::PlacementFrame frame;
    // Only a plane facing up, within about 2.6 degrees, can be described by plan axes; for the
    // others the tool is told that the frame is not planar.
    if (drawPlane.normal.z >= 0.999) {
        frame.origin = QPointF(drawPlane.origin.x, drawPlane.origin.y);
        frame.xAxis = QPointF(drawPlane.uAxis.x, drawPlane.uAxis.y);
        frame.yAxis = QPointF(drawPlane.vAxis.x, drawPlane.vAxis.y);
        frame.planar = true;
    } else {
        frame.planar = false;
    }
    tool->placementFrame = frame;
    const QPointF at(screenX, screenY);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (!inGesture) {
        drawHoverShown = true;
        // The hover point and snap marker are kept up for every tool, but only one that asks for
        // it gets the event.
        if (tool->wantsPlacementHover()) {
            QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, mods,
                              QPointingDevice::primaryPointingDevice());
            tool->mouseMoveEvent(&event, point, m_document);
        }
    } else {
        // Qt names no button as the cause of a move; the held ones go in the buttons argument.
        const Qt::MouseButton button = move ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, button, Qt::MouseButtons(buttons), mods,
                          QPointingDevice::primaryPointingDevice());
        // The tool may insert (and so end the latch) inside the call.
        switch (type) {
        case QEvent::MouseButtonPress:
            tool->mousePressEvent(&event, point, m_document);
            break;
        case QEvent::MouseButtonRelease:
            tool->mouseReleaseEvent(&event, point, m_document);
            break;
        case QEvent::MouseButtonDblClick:
            tool->mouseDoubleClickEvent(&event, point, m_document);
            break;
        default:
            tool->mouseMoveEvent(&event, point, m_document);
            break;
        }
    }
    // The tool may have gone with the call (a tool switch from its signal).
    if (m_activeTool == tool)
        tool->placementFrame = Tool::PlacementFrame();
    // Runs even if the tool was switched or the latch ended, so the preview shows the state after
    // the call.
    updateDrawPreview();
}

// Carries an object the tool inserted in plane coordinates to its place on the latched plane. An
// insert without a latch did not come from drawing here and is left alone.
void Viewport3D::onToolObjectInserted3D(DocumentObject *object)
{
    if (!drawPlaneLatched)
        return;
    // Copied before the latch ends, since the signals and updates that follow may set drawPlane
    // anew.
    const DrawPlane3D plane = drawPlane;
    drawPlaneLatched = false;
    drawFirstPress = false;
    if (m_gesture.axisLock >= 0) {
        m_gesture.axisLock = -1;
        axisGuide3D.index = -1;
        hideReadout();
    }
    updateDrawPreview();
    auto *placed = qobject_cast<SceneObject *>(object);
    if (!placed || !m_document)
        return;
    // On the ground at height 0 plane and document coordinates agree, so no edit is made.
    if (!(plane.isGround && plane.origin.z == 0.0)) {
        // The placement joins the tool's own step; a tool that is still
        // inside its transaction gets the edit in that one.
        const bool inOpen = m_document->hasActiveTransaction();
        bool opened = false;
        // Three cases: a transaction already open is used as it is, else the last one is reopened,
        // and only if that fails does the move get a step of its own.
        if (!inOpen && !m_document->reopenLastTransaction()) {
            m_document->openTransaction(tr("Place on Work Plane"));
            opened = true;
        }
        const glm::dvec3 p = placed->location();
        // The object's location is read as u, v and height above the plane. On a ground plane
        // raised to 300, (5, 7, 0) becomes (5, 7, 300).
        placed->setLocation(plane.origin + p.x * plane.uAxis + p.y * plane.vAxis + p.z * plane.normal);
        if (!plane.isGround) {
            const glm::dmat3 B(plane.uAxis, plane.vAxis, plane.normal);
            // The object's own turn is applied first and the plane's after it, so a rotated symbol
            // keeps its angle within the face.
            const glm::dmat3 M = B * rotationOf(placed->rotation());
            // Takes the angles back out of a matrix that turns about x, then y, then z; this order
            // must agree with Transform3D. glm indexes the column first. Working x out from the z
            // already found keeps it defined when y is at 90 degrees and z comes out as 0.
            const double z = std::atan2(M[0][1], M[0][0]);
            const double y = std::atan2(-M[0][2], std::sqrt(M[1][2] * M[1][2] + M[2][2] * M[2][2]));
            const double x = std::atan2(std::sin(z) * M[2][0] - std::cos(z) * M[2][1],
                                        std::cos(z) * M[1][1] - std::sin(z) * M[1][0]);
            placed->setRotation({x, y, z});
        }
        // A transaction that was open on entry is left for its owner to commit.
        if (!inOpen || opened)
            m_document->commitTransaction();
    }
    // Comes last, so that editing starts with the text already in its final place.
    if (auto *text = qobject_cast<TextObject *>(placed))
        beginTextEdit3D(text);
}

} // namespace VRO
