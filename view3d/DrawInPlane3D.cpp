/*
 * Turns pointer rays in the 3D view into points on a drawing plane and plays them to the active 2D
 * tool as mouse events. The first press latches a plane, which holds until an object is inserted,
 * the drawing is cancelled or the tool changes; before that, each hover move resolves a plane of
 * its own. Press, move, release and double click all end in feed(), which meets the plane, applies
 * the axis lock, weighs plan snaps against 3D snaps and calls the tool. When the tool inserts its
 * object, objectInserted() carries it from plane coordinates into the document. updatePreview()
 * redraws the guide lines from the state feed() left behind.
 */
#include "view3d/DrawInPlane3D.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "tools/DraftingTools.h"
#include "tools/DrawingTool.h"
#include "tools/SnapEngine.h"
#include "scene/data/rig/ChordSnap.h"
#include "view3d/AcquiredPoints3D.h"
#include "view3d/Environment3D.h"
#include "view3d/GestureSession.h"
#include "view3d/PickService.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Snap3DService.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include <QMouseEvent>
#include <QPainterPath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace VRO {

namespace {

// Indexed by the gesture's axis lock: 0 is X, 1 is Y, 2 is Z, and -1 means no lock, so the index
// must be checked before use.
const glm::dvec3 kWorldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr int kSnapRadiusPx = 12;
constexpr double kSnapBudgetMs = 6.0;

// Where the ray meets the plane in front of its origin; nothing for a ray
// along the plane or away from it.
std::optional<glm::dvec3> meetPlane(const DrawPlane3D &plane, const glm::dvec3 &o, const glm::dvec3 &d)
{
    // With a unit direction this is the cosine between the ray and the normal. Near zero the ray
    // runs along the plane, and the division below would throw the point out to a huge distance.
    const double denominator = glm::dot(d, plane.normal);
    if (std::abs(denominator) < 1e-9)
        return std::nullopt;
    // From (0,0,1000) looking along (0,0,-1) at a plane through the origin: the denominator is -1,
    // the numerator -1000, so t is 1000 and the point lands on (0,0,0).
    const double t = glm::dot(plane.origin - o, plane.normal) / denominator;
    // Written as a negation so that a NaN is turned away along with planes behind the ray's
    // origin.
    if (!(t >= 0.0))
        return std::nullopt;
    return o + t * d;
}

// Projects onto the plane's two axes, which must be unit length and at right angles. The offset
// along the normal is lost: with the origin at (0,0,500) and X and Y as axes, (30,40,700) gives
// (30,40).
QPointF planeCoords(const DrawPlane3D &plane, const glm::dvec3 &p)
{
    return {glm::dot(p - plane.origin, plane.uAxis), glm::dot(p - plane.origin, plane.vAxis)};
}

// The 2D engine's score of a snap, as the canvas weighs its kinds.
double weightOf2DKind(const SnapEngine &engine, int kind)
{
    // Axis guides count double an ordinary on-line snap. feed() divides this weight by the
    // distance in pixels, and the result must stay comparable with the score of the 3D snap query.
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

// Only kinds that name one fixed point qualify. A snap that slides along a line or a guide has no
// position worth keeping as an acquired point.
bool acquirable2D(int kind)
{
    return kind == SnapEngine::Endpoint || kind == SnapEngine::Midpoint || kind == SnapEngine::Center
           || kind == SnapEngine::Intersection;
}

// Baked space has its Y and Z swapped against the document, so baked (0,1,0) is document up,
// (0,0,1). No origin is added, so this suits directions only; positions go through docFromBaked().
glm::dvec3 docDir(const QVector3D &d)
{
    return {d.x(), d.z(), d.y()};
}

// The other members of the transform keep their defaults, so the upper 3x3 part holds the
// rotation.
glm::dmat3 rotationOf(const glm::dvec3 &angles)
{
    Transform3D t;
    t.rotation = angles;
    return glm::dmat3(t.toMatrix());
}


struct Rgb
{
    float r, g, b;
};

constexpr Rgb kInk{0 / 255.f, 174 / 255.f, 255 / 255.f};
constexpr Rgb kChord{255 / 255.f, 170 / 255.f, 0 / 255.f};
// Same order as kAxes, so one axis index picks both the direction and the colour of a guide.
constexpr Rgb kAxisColours[3] = {{230 / 255.f, 80 / 255.f, 80 / 255.f},
                                 {90 / 255.f, 200 / 255.f, 110 / 255.f},
                                 {90 / 255.f, 150 / 255.f, 255 / 255.f}};
constexpr Rgb kLink{235 / 255.f, 235 / 255.f, 235 / 255.f};
constexpr Rgb kAcquired{255 / 255.f, 190 / 255.f, 60 / 255.f};
const glm::dvec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Segments of one rebuild, in baked space.
struct ChromeLines
{
    // Vertices and indices gather here until rebuildPreview() loads them in one go. The origin
    // must be set before the first line, because every vertex is written relative to it.
    v3d_detail::Accum acc;
    QPointF origin;
    int segments = 0;

    void solid(const glm::dvec3 &a, const glm::dvec3 &b, const Rgb &c, float alpha)
    {
        const glm::dvec3 up(0, 0, 1);
        // Each segment adds its own two vertices and two indices, so the indices form a plain line
        // list and segments share nothing.
        acc.idx.push_back(v3d_detail::addDocV(acc, a, origin, up, c.r, c.g, c.b, alpha));
        acc.idx.push_back(v3d_detail::addDocV(acc, b, origin, up, c.r, c.g, c.b, alpha));
        ++segments;
    }
    void dashed(const glm::dvec3 &a, const glm::dvec3 &b, double dash, const Rgb &c, float alpha)
    {
        const float colour[4] = {c.r, c.g, c.b, alpha};
        v3d_detail::addDashes(acc, origin, a, b, dash, colour, segments);
    }
    void cross3D(const glm::dvec3 &at, double half, const Rgb &c, float alpha)
    {
        for (const glm::dvec3 &axis : kAxes)
            solid(at - half * axis, at + half * axis, c, alpha);
    }
};

} // namespace

// Builds a right-handed frame from a normal that must not be zero. U is world X flattened into the
// plane, so normal (0,0,1) gives U (1,0,0) and V (0,1,0). isGround stays false even for a level
// face, which sends snapping to the face's edges and not to the plan.
DrawPlane3D DrawPlane3D::face(const glm::dvec3 &point, const glm::dvec3 &normal)
{
    DrawPlane3D plane;
    plane.origin = point;
    plane.normal = glm::normalize(normal);
    glm::dvec3 u = kWorldAxes[0] - glm::dot(kWorldAxes[0], plane.normal) * plane.normal;
    // A normal along X leaves nothing of X in the plane, and normalizing that would give NaN. Z
    // stands in: normal (1,0,0) gives U (0,0,1) and V (0,-1,0).
    if (glm::length(u) < 1e-6)
        u = kWorldAxes[2] - glm::dot(kWorldAxes[2], plane.normal) * plane.normal;
    plane.uAxis = glm::normalize(u);
    plane.vAxis = glm::cross(plane.normal, plane.uAxis);
    plane.isGround = false;
    return plane;
}

DrawInPlane3D::DrawInPlane3D(DrawHost &host, const PickSource &source, const PickService &pick, Snap3DService &snap,
                             AcquiredPoints3D &acquire, GestureSession &gesture, DrawPlane3D &plane)
    : m_host(host), m_source(source), m_pick(pick), m_snap(snap), m_acquire(acquire), m_gesture(gesture),
      m_plane(plane)
{
}

// With no tool set both casts give null and the answer is false, so callers need no check of their
// own.
bool DrawInPlane3D::toolActive() const
{
    Tool *tool = m_host.activeTool();
    // Freehand strokes draw on the plane too.
    if (qobject_cast<FreehandTool *>(tool))
        return true;
    return qobject_cast<DrawingTool *>(tool) != nullptr;
}

// m_plane keeps its last value. The next hover move or first press overwrites it.
void DrawInPlane3D::letGoOfPlane()
{
    planeLatched = false;
    firstPress = false;
}

// Returns true only when the tool took the key, so the caller can offer an unused key elsewhere.
bool DrawInPlane3D::key(QKeyEvent *event, bool cancels)
{
    Tool *tool = m_host.activeTool();
    Document *document = m_source.document();
    if (!tool || !document || !tool->keyPressEvent(event, document))
        return false;
    // A cancelled drawing lets go of its plane: the next press latches afresh.
    if (cancels)
        letGoOfPlane();
    updatePreview();
    return true;
}

// With a stored pointer position the last move is replayed, so plane and snap are worked out
// again. Without one, only the lines are redrawn.
void DrawInPlane3D::refresh()
{
    if (toolActive() && hoverStash.valid)
        refreshSnapPreview();
    else
        updatePreview();
}

// Tries three sources in turn: the normal of the surface hit, the rotation of the plan object at
// that spot, and at last the working plane from the environment settings.
DrawPlane3D DrawInPlane3D::planeFor(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal) const
{
    if (hit) {
        const glm::dvec3 p = m_source.docFromBaked(scenePos);
        const glm::dvec3 n = docDir(sceneNormal);
        // A usable normal is about unit length and a missing one is zero, so half a unit tells
        // them apart.
        if (glm::length(n) > 0.5)
            return DrawPlane3D::face(p, n);
        Document *document = m_source.document();
        UniqueId id;
        if (m_source.renderer() && document && m_source.planHit(QPointF(p.x, p.y), id)) {
            // The object's own Z axis, turned by its world rotation, serves as the normal, so
            // drawing on a tilted flat object follows its tilt.
            if (auto *object = qobject_cast<SceneObject *>(id.isNull() ? nullptr : document->objectById(id)))
                return DrawPlane3D::face(p, rotationOf(object->worldTransform().rotation) * kWorldAxes[2]);
        }
    }
    const Environment3D *environment = Environment3D::instance();
    // Switching the working plane off only drops its offset to zero. Its axis choice below still
    // applies.
    const double h = environment->workingPlaneEnabled() ? environment->workingPlaneHeight() : 0.0;
    const double yaw = m_host.shownYawRad();
    DrawPlane3D plane;
    switch (environment->workingPlaneAxis()) {
    case Environment3D::XZ: {
        // U and the normal flip together with the shown yaw, which keeps the frame right-handed.
        // With a cosine of zero or more U is +X and the normal -Y; otherwise U is -X and the
        // normal +Y.
        const double s = std::cos(yaw) < 0.0 ? -1.0 : 1.0;
        plane = {{0, h, 0}, {s, 0, 0}, {0, 0, 1}, {0, -s, 0}, false};
        break;
    }
    case Environment3D::YZ: {
        // The same flip on the sine: at zero or below U is +Y and the normal +X, above it both are
        // reversed.
        const double t = std::sin(yaw) <= 0.0 ? 1.0 : -1.0;
        plane = {{h, 0, 0}, {0, t, 0}, {0, 0, 1}, {t, 0, 0}, false};
        break;
    }
    default:
        // The only plane marked as ground. Its axes are the document's X and Y, so plane
        // coordinates equal plan coordinates at any height and the 2D snap engine can be asked
        // directly.
        plane = {{0, 0, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true};
        break;
    }
    return plane;
}

// A face of an extruded shape latches its plane though the scene's own
// pick never meets the baked plan. Baked space in and out.
bool DrawInPlane3D::surfaceUnderRay(bool hit, const QVector3D &hitPos, const QVector3D &hitNormal,
                                 const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp, QVector3D &scenePos,
                                 QVector3D &sceneNormal) const
{
    // The outputs are written only where a surface is found, so callers fill them with the scene's
    // own hit beforehand. If the ray can't be converted, that hit stands as it came.
    glm::dvec3 o, d;
    if (!v3d_detail::rayFromBaked(m_host.bakeOrigin(), rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(),
                                  rayDir.y(), rayDir.z(), o, d))
        return hit;
    const PickService::RayEntry entry = m_pick.rayEntry(o, d, wpp, {hit, hitPos, hitNormal, {}});
    if (entry.scene) {
        scenePos = hitPos;
        sceneNormal = hitNormal;
        return true;
    }
    // Flat drawings lie on the working plane: drawing over them stays on it,
    // with the plan's own snapping.
    if (!entry.entered || entry.flat)
        return false;
    // Converted back to baked space because planeFor() and feed() expect the form in which the
    // scene reports its hits.
    scenePos = m_host.bakedFromDoc(entry.point);
    sceneNormal = QVector3D(float(entry.normal.x), float(entry.normal.z), float(entry.normal.y));
    return true;
}

// Latches a plane on the first press of a drawing; later clicks of the same drawing keep it,
// whatever surface they land on. The latch must come before feed(), which drops a press without
// one.
void DrawInPlane3D::press(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                           const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                           double screenX, double screenY)
{
    if (!toolActive() || !m_source.document())
        return;
    QVector3D pos = scenePos, normal = sceneNormal;
    const bool surface = surfaceUnderRay(hit, scenePos, sceneNormal, rayOrigin, rayDir, wpp, pos, normal);
    if (!planeLatched) {
        m_plane = planeFor(surface, pos, normal);
        planeLatched = true;
        firstPress = true;
        hoverShown = false;
        // Ground drawings snap through the plan engine, so only other planes need their edges
        // gathered. The cache follows m_plane, so the plane is set first.
        if (!m_plane.isGround)
            m_snap.buildFacePlaneCache();
    }
    feed(QEvent::MouseButtonPress, rayOrigin, rayDir, Qt::LeftButton, modifiers, wpp, screenX, screenY,
                  surface, pos, normal);
}

void DrawInPlane3D::move(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                          const QVector3D &rayOrigin, const QVector3D &rayDir, int buttons, int modifiers, double wpp,
                          double screenX, double screenY)
{
    QVector3D pos = scenePos, normal = sceneNormal;
    // A hover resolves a plane from the surface; in a gesture the surface
    // still tells the snap query where a raised point under the pointer
    // stands in plan. A held move without a latch is dropped anyway.
    const bool fed = (planeLatched || buttons == 0) && toolActive() && m_source.document();
    // When feed() would drop the event anyway, the query along the ray is skipped and the scene's
    // hit passes through.
    const bool surface = fed ? surfaceUnderRay(hit, scenePos, sceneNormal, rayOrigin, rayDir, wpp, pos, normal) : hit;
    feed(QEvent::MouseMove, rayOrigin, rayDir, buttons, modifiers, wpp, screenX, screenY, surface, pos,
                  normal);
}

// No normal is passed. Only a hover resolves a plane from it, and a release counts only while a
// plane is latched.
void DrawInPlane3D::release(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                             int modifiers, double wpp, double screenX, double screenY)
{
    QVector3D pos = scenePos, normal;
    const bool fed = planeLatched && toolActive() && m_source.document();
    const bool surface = fed ? surfaceUnderRay(hit, scenePos, QVector3D(), rayOrigin, rayDir, wpp, pos, normal) : hit;
    feed(QEvent::MouseButtonRelease, rayOrigin, rayDir, 0, modifiers, wpp, screenX, screenY, surface, pos,
                  QVector3D());
}

void DrawInPlane3D::doubleClick(const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                                 double screenX, double screenY)
{
    // Reports no surface, so the snap query gets no plan position under the pointer. Like the
    // other button events, it reaches the tool only while a plane is latched.
    feed(QEvent::MouseButtonDblClick, rayOrigin, rayDir, Qt::LeftButton, modifiers, wpp, screenX, screenY,
                  false, QVector3D(), QVector3D());
}

// Disarms even when no hover is shown, so a point the pointer was resting on can't be acquired
// after it has left. A latched drawing stays visible.
void DrawInPlane3D::hoverEnd()
{
    m_acquire.disarm();
    if (!hoverShown)
        return;
    hoverShown = false;
    updatePreview();
}

bool DrawInPlane3D::wheel(double angleDeltaY, double angleDeltaX, int modifiers)
{
    if (!m_host.activeTool() || !m_source.document())
        return false;
    // A wheel turned with a modifier can arrive as horizontal movement, so that is used when the
    // vertical part is zero.
    const double delta = angleDeltaY != 0.0 ? angleDeltaY : angleDeltaX;
    // Qt reports 120 per notch, so -240 is -2 steps and a fine touchpad delta of 30 is a quarter
    // step.
    const double steps = delta / 120.0;
    if (steps == 0.0)
        return false;
    if (!m_host.activeTool()->toolWheelEvent(steps, Qt::KeyboardModifiers(modifiers), m_source.document()))
        return false;
    // A turned placement follows at once, where the pointer is.
    if (hoverStash.valid && toolActive())
        refreshSnapPreview();
    updatePreview();
    return true;
}

// Replays the last pointer move through feed(), so a changed option, key or wheel turn shows its
// new snap without the mouse moving.
void DrawInPlane3D::refreshSnapPreview()
{
    if (!hoverStash.valid || !toolActive())
        return;
    // Copied first: feed() takes its vectors by reference and rewrites hoverStash from them.
    const HoverStash s = hoverStash;
    feed(QEvent::MouseMove, s.rayOrigin, s.rayDir, s.buttons, s.modifiers, s.wpp, s.screenX, s.screenY,
                  s.hit, s.scenePos, s.sceneNormal);
}

// Moves the signal connections to the new tool, which may be null. Without the disconnects a tool
// that was left and picked again would report each insertion twice.
void DrawInPlane3D::follow(Tool *tool)
{
    disconnect(m_insertConnection);
    disconnect(m_previewConnection);
    if (tool) {
        m_insertConnection = connect(tool, &Tool::objectInserted, this, &DrawInPlane3D::objectInserted);
        // An option or a typed value changes the preview outside our input.
        m_previewConnection = connect(tool, &Tool::previewChanged, this, &DrawInPlane3D::updatePreview);
    }
    // Latch, hover and axis lock belong to the drawing of the previous tool, so none of them may
    // reach the next one.
    planeLatched = false;
    firstPress = false;
    hoverShown = false;
    m_gesture.axisLock = -1;
    axisGuide3D.index = -1;
    updatePreview();
}

// Every pointer event passes through here. In order: meet the plane, apply the axis lock, ask for
// a 2D and a 3D snap, choose one, then call the tool with the point in plane coordinates. It
// returns early, without calling the tool, when the ray misses the plane.
void DrawInPlane3D::feed(QEvent::Type type, const QVector3D &rayOrigin, const QVector3D &rayDir, int buttons,
                               int modifiers, double wpp, double screenX, double screenY, bool hit,
                               const QVector3D &scenePos, const QVector3D &sceneNormal)
{
    if (!m_host.activeTool() || !toolActive() || !m_source.document())
        return;
    lastViewPos = QPointF(screenX, screenY);
    // The axis-lock readout shows where the drawing is.
    m_gesture.lastScreenPos = lastViewPos;
    const bool move = type == QEvent::MouseMove;
    const bool press = type == QEvent::MouseButtonPress;
    // Only moves are kept, since refreshSnapPreview() replays the stash as a move.
    if (move)
        hoverStash = {true, buttons, modifiers, hit, scenePos, sceneNormal, rayOrigin, rayDir, wpp, screenX, screenY};
    // Taken once at the start. The tool may insert its object during the call below, which clears
    // planeLatched halfway through.
    const bool inGesture = planeLatched;
    if (!inGesture) {
        // Without a latch only a move with no button held means anything: it is a hover and gets a
        // plane for this one event.
        if (!move || buttons != 0)
            return;
        m_plane = planeFor(hit, scenePos, sceneNormal);
    }

    const glm::dvec3 o = m_source.docFromBaked(rayOrigin);
    glm::dvec3 d = docDir(rayDir);
    // Negated so that a NaN direction is dropped too, before normalize() spreads it into every
    // point.
    if (!(glm::length(d) >= 1e-12))
        return;
    d = glm::normalize(d);
    this->rayDir = d;
    const std::optional<glm::dvec3> meet = meetPlane(m_plane, o, d);
    if (!meet) {
        // A hover whose ray leaves the plane, such as one above the horizon, takes its preview
        // away. A latched drawing keeps the last one.
        if (!inGesture && hoverShown) {
            hoverShown = false;
            updatePreview();
        }
        return;
    }
    const QPointF raw = planeCoords(m_plane, *meet);
    snapShown = false;
    offPlaneSnap = {};
    axisGuide2D = {};
    axisGuide3D = {};
    // wpp is document units per pixel, so 0.5 gives 2 pixels per unit. A scale near zero falls
    // back to 1.
    const double pxPerUnit = wpp > 1e-12 ? 1.0 / wpp : 1.0;

    // The engine's enabled switch governs both the plan snaps and the 3D snaps below.
    const SnapEngine *engine = m_source.renderer() ? m_host.snapEngine() : nullptr;
    const bool snapping = engine && engine->enabled;
    const bool axisExtensions = snapping && engine->axisExtensions;

    std::optional<QPointF> anchor;
    if (inGesture) {
        // A line with equal ends means the tool has no point to start from yet. Otherwise its
        // first end is the anchor for axis locks and axis guides.
        const QLineF line = m_host.activeTool()->previewLine();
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
        // The locked axis in plane coordinates. It comes out near zero when the axis stands square
        // to the plane, as Z does on the ground.
        QPointF e(glm::dot(a, m_plane.uAxis), glm::dot(a, m_plane.vAxis));
        QPointF onPlane = raw;
        bool usable = true;
        if (QPointF::dotProduct(e, e) <= 1e-9) {
            // The part of the view direction across the axis. It becomes the upright plane's
            // normal, so the plane turns toward the pointer's ray. If nothing is left, the view
            // runs along the axis and the lock can't be used.
            const glm::dvec3 w = d - glm::dot(d, a) * a;
            if (glm::length(w) <= 1e-9) {
                usable = false;
            } else {
                const glm::dvec3 anchorDoc = m_plane.localToDoc(A, 0.0);
                DrawPlane3D upright;
                upright.vAxis = a;
                upright.uAxis = glm::normalize(glm::cross(a, w));
                upright.normal = glm::cross(upright.uAxis, upright.vAxis);
                // Shifted so that the anchor keeps its coordinates: with A at (300,200), 300 along
                // the new U plus 200 along the new V lands on the same document point. The tool's
                // stored start stays valid.
                upright.origin = anchorDoc - A.x() * upright.uAxis - A.y() * upright.vAxis;
                upright.isGround = false;
                m_plane = upright;
                m_snap.buildFacePlaneCache();
                // The ray has to be met again, because the first meeting lies on the plane just
                // replaced.
                const std::optional<glm::dvec3> again = meetPlane(m_plane, o, d);
                if (!again)
                    return;
                onPlane = planeCoords(m_plane, *again);
                e = QPointF(glm::dot(a, m_plane.uAxis), glm::dot(a, m_plane.vAxis));
            }
        }
        if (usable) {
            // Projects the pointer onto the axis through the anchor. With A (100,100), e (1,0) and
            // the pointer at (160,130), the dot product is 60 and the result is (160,100).
            constrained = A + (QPointF::dotProduct(onPlane - A, e) / QPointF::dotProduct(e, e)) * e;
            lockApplies = true;
            lockOrigin = m_plane.localToDoc(A, 0.0);
            lockDir = glm::normalize(e.x() * m_plane.uAxis + e.y() * m_plane.vAxis);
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
    // A lock leaves the point one degree of freedom, so 2D snaps, which could pull it off the
    // axis, are not asked for.
    if (snapping && !lockApplies) {
        if (m_plane.isGround) {
            if (Scene2DRenderer *records = m_source.renderer()) {
                // A copy, so the axis settings for this one query don't stick to the canvas's own
                // engine.
                SnapEngine query = *engine;
                query.axisFromActive = axisExtensions && anchor.has_value();
                if (query.axisFromActive) {
                    query.axisFrom = *anchor;
                    query.axisFromWeight = engine->endpointStrength;
                }
                const SnapEngine::SnapResult r = query.snap(records, raw, pxPerUnit, kSnapRadiusPx, nullptr,
                                                            nullptr, kSnapBudgetMs, nullptr, false, nullptr);
                if (r.kind != SnapEngine::None) {
                    const QPointF gap = r.point - raw;
                    const double px = std::hypot(gap.x(), gap.y()) * pxPerUnit;
                    found2D = true;
                    point2D = r.point;
                    // Score falls with distance in pixels: the same kind scores half as much at 6
                    // pixels as at 3. The floor of 0.75 avoids a division by zero and stops closer
                    // snaps from gaining without end.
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
            int axisKind = -1;
            const QPointF anchorPoint = anchor.value_or(QPointF());
            // Runs only in a gesture, since hovering doesn't gather the face's edges. With no
            // anchor a null pointer is passed, and the query has no start point to work from.
            point2D = m_snap.snapOnFacePlane(raw, pxPerUnit, found2D, axisKind, &score2D, anchor ? &anchorPoint : nullptr);
            guide2D = axisKind;
            guide2DOrigin = anchorPoint;
        }
    }

    Snap3DResult r3;
    if (snapping) {
        // Under a lock the query is centred on the locked point, not on the bare pointer.
        const QPointF at = lockApplies ? constrained : raw;
        const glm::dvec3 cursor = m_plane.localToDoc(at, 0.0);
        const glm::dvec3 hitDoc = m_source.docFromBaked(scenePos);
        // Where the surface under the pointer stands in plan. It is passed only on a hit, because
        // without one the scene position means nothing.
        const QPointF hover(hitDoc.x, hitDoc.y);
        const glm::dvec3 anchorDoc = anchor ? m_plane.localToDoc(*anchor, 0.0) : glm::dvec3(0.0);
        r3 = m_snap.query(o, d, std::max(wpp, 1e-9), &cursor, hit ? &hover : nullptr, anchor ? &anchorDoc : nullptr);
    }

    QPointF point;
    // The 3D snap must score strictly higher, so a tie goes to the plan. Under a lock no 2D snap
    // was sought and any 3D snap is taken.
    if (r3.snapped && (r3.score > score2D || lockApplies)) {
        glm::dvec3 U = r3.point;
        // Keeps only the snap's distance along the axis: locked to X through the origin, a snap at
        // (500,200,300) gives (500,0,0). That line lies in the plane, so the offset below comes
        // out as about zero.
        if (lockApplies)
            U = lockOrigin + glm::dot(U - lockOrigin, lockDir) * lockDir;
        const double dist = glm::dot(U - m_plane.origin, m_plane.normal);
        glm::dvec3 F = U - dist * m_plane.normal;
        // Reached when a lock is set but can't act, for instance before the first point. The foot
        // is then found along the axis instead of the normal: on a plane tilted 45 degrees, an
        // offset of 7.07 moves it 10 along Z.
        if (m_gesture.axisLock >= 0 && m_gesture.axisLock <= 2 && !lockApplies) {
            const glm::dvec3 &axis = kWorldAxes[m_gesture.axisLock];
            const double along = glm::dot(axis, m_plane.normal);
            if (std::abs(along) > 1e-6)
                F = U - (dist / along) * axis;
        }
        point = planeCoords(m_plane, F);
        snapShown = true;
        // Offsets of up to one document unit count as lying on the plane and draw no link.
        if (std::abs(dist) > 1.0)
            offPlaneSnap = {true, U, F};
        const int kind = int(r3.kind);
        if (!lockApplies && (kind == 5 || kind == 6))
            axisGuide3D = {r3.axis, r3.guideOrigin};
        if (press && firstPress) {
            // A first click on a point off the plane carries the plane there.
            if (!lockApplies && offPlaneSnap.set) {
                // Moves the origin along the normal only, so the axes and existing plane
                // coordinates stay as they were. The snap point then lies in the plane, and the
                // link to its foot is dropped.
                m_plane.origin += glm::dot(U - m_plane.origin, m_plane.normal) * m_plane.normal;
                point = planeCoords(m_plane, U);
                offPlaneSnap = {};
                if (!m_plane.isGround)
                    m_snap.buildFacePlaneCache();
            }
        }
        // Any press ends the chance to carry the plane, snapped or not. Later clicks off the plane
        // are projected onto it.
        if (press)
            firstPress = false;
        if (move && axisExtensions) {
            if (kind == 1 || kind == 2 || kind == 4 || kind == 6)
                m_acquire.arm(QPoint(int(screenX), int(screenY)), r3.point, engine->endpointStrength, r3.source);
            else
                m_acquire.disarm();
        }
    } else {
        if (press)
            firstPress = false;
        if (found2D) {
            point = point2D;
            snapShown = true;
            axisGuide2D = {guide2D, guide2DOrigin};
        } else {
            point = lockApplies ? constrained : raw;
        }
        if (move && axisExtensions) {
            // Only ground snaps of a fixed kind can be acquired here. Any other move disarms, so a
            // stale candidate isn't kept once the pointer has left it.
            if (m_plane.isGround && found2D && canAcquire2D)
                m_acquire.arm(QPoint(int(screenX), int(screenY)), m_plane.localToDoc(point, 0.0),
                             engine->endpointStrength, source2D);
            else
                m_acquire.disarm();
        }
    }

    // Stored for rebuildPreview(), which runs later and outside this call, to size its marks in
    // pixels.
    this->pxPerUnit = pxPerUnit;
    localPoint = point;
    Tool *tool = m_host.activeTool();
    if (pxPerUnit > 0.0)
        tool->viewScale = pxPerUnit;
    tool->snappingEnabled = snapping;
    tool->rawPoint = raw;
    tool->cursorPoint = raw;
    Tool::PlacementFrame frame;
    // A normal within about 2.5 degrees of straight up counts as level, and only then can the
    // plane's axes be given to the tool as 2D plan directions.
    if (m_plane.normal.z >= 0.999) {
        frame.origin = QPointF(m_plane.origin.x, m_plane.origin.y);
        frame.xAxis = QPointF(m_plane.uAxis.x, m_plane.uAxis.y);
        frame.yAxis = QPointF(m_plane.vAxis.x, m_plane.vAxis.y);
        frame.planar = true;
    } else {
        frame.planar = false;
    }
    tool->placementFrame = frame;
    const QPointF at(screenX, screenY);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (!inGesture) {
        hoverShown = true;
        // Most of a hover is drawn here without the tool. Only a tool that previews its placement
        // before the first click gets the move.
        if (tool->wantsPlacementHover()) {
            QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, mods,
                              QPointingDevice::primaryPointingDevice());
            tool->mouseMoveEvent(&event, point, m_source.document());
        }
    } else {
        // Qt's move events name no button of their own; held buttons travel in the separate mask.
        const Qt::MouseButton button = move ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, button, Qt::MouseButtons(buttons), mods,
                          QPointingDevice::primaryPointingDevice());
        // The tool may insert (and so end the latch) inside the call.
        switch (type) {
        case QEvent::MouseButtonPress:
            tool->mousePressEvent(&event, point, m_source.document());
            break;
        case QEvent::MouseButtonRelease:
            tool->mouseReleaseEvent(&event, point, m_source.document());
            break;
        case QEvent::MouseButtonDblClick:
            tool->mouseDoubleClickEvent(&event, point, m_source.document());
            break;
        default:
            tool->mouseMoveEvent(&event, point, m_source.document());
            break;
        }
    }
    // The tool may have gone with the call (a tool switch from its signal).
    if (m_host.activeTool() == tool)
        tool->placementFrame = Tool::PlacementFrame();
    updatePreview();
}

// Called from inside the tool's own event handler, while feed() is still running. An insertion
// without a latched plane did not come from drawing here and is left alone.
void DrawInPlane3D::objectInserted(DocumentObject *object)
{
    if (!planeLatched)
        return;
    const DrawPlane3D plane = m_plane;
    // Cleared before anything else, so the next press latches a plane of its own.
    planeLatched = false;
    firstPress = false;
    if (m_gesture.axisLock >= 0) {
        m_gesture.axisLock = -1;
        axisGuide3D.index = -1;
        m_host.hideReadout();
    }
    updatePreview();
    auto *placed = qobject_cast<SceneObject *>(object);
    if (!placed || !m_source.document())
        return;
    // On the ground at height zero, plane and document coordinates are the same, so the object
    // already stands right and no edit is recorded.
    if (!(plane.isGround && plane.origin.z == 0.0)) {
        // The placement joins the tool's own step; a tool that is still
        // inside its transaction gets the edit in that one.
        const bool inOpen = m_source.document()->hasActiveTransaction();
        bool opened = false;
        if (!inOpen && !m_source.document()->reopenLastTransaction()) {
            m_source.document()->openTransaction(tr("Place on Work Plane"));
            opened = true;
        }
        const glm::dvec3 p = placed->location();
        // The tool placed the object in plane coordinates. With the working plane at 500, a
        // location of (30,40,0) becomes (30,40,500).
        placed->setLocation(plane.origin + p.x * plane.uAxis + p.y * plane.vAxis + p.z * plane.normal);
        if (!plane.isGround) {
            // The plane's axes as columns turn plane directions into document directions.
            // Multiplying from the left applies the object's own rotation first, then the plane's.
            const glm::dmat3 B(plane.uAxis, plane.vAxis, plane.normal);
            const glm::dmat3 M = B * rotationOf(placed->rotation());
            // Reads the angles back as a turn about X, then Y, then Z; glm indexes column first,
            // so M[0][1] is the X axis's Y part. X uses the sine and cosine of the Z angle found
            // here, which keeps it defined when Y is at 90 degrees.
            const double z = std::atan2(M[0][1], M[0][0]);
            const double y = std::atan2(-M[0][2], std::sqrt(M[1][2] * M[1][2] + M[2][2] * M[2][2]));
            const double x = std::atan2(std::sin(z) * M[2][0] - std::cos(z) * M[2][1],
                                        std::cos(z) * M[1][1] - std::sin(z) * M[1][0]);
            placed->setRotation({x, y, z});
        }
        // Commits only what was opened or reopened here. A transaction the tool still holds is
        // left for the tool to close.
        if (!inOpen || opened)
            m_source.document()->commitTransaction();
    }
    if (auto *text = qobject_cast<TextObject *>(placed))
        m_host.editText(text);
}


// The signal goes out after the rebuild, so listeners find the new geometry in place.
void DrawInPlane3D::updatePreview()
{
    rebuildPreview();
    Q_EMIT previewChanged();
}

// Rebuilds all guide lines from scratch out of the state feed() left. Sizes are given in pixels
// and multiplied by px, so marks keep their size on screen at any zoom.
void DrawInPlane3D::rebuildPreview()
{
    if (!toolActive()) {
        // A gizmo or move drag draws its own snap guide here.
        if (!m_host.gizmoLive()) {
            m_host.setPreviewSegments(0);
            if (SceneGeometry3D *geometry = m_host.previewGeometry())
                geometry->clearMeshData();
        }
        return;
    }
    ChromeLines lines;
    lines.origin = m_host.bakeOrigin();
    if (planeLatched || hoverShown) {
        const double px = pxPerUnit < 1e-12 ? 1e12 : 1.0 / pxPerUnit;
        // Shifts the lines two pixels' worth toward the viewer, so the surface they lie on doesn't
        // swallow them.
        const glm::dvec3 lift = -rayDir * (2.0 * px);
        const auto onPlane = [&](const QPointF &q) { return m_plane.localToDoc(q, 0.0) + lift; };
        const auto planeSegment = [&](const QPointF &a, const QPointF &b) {
            lines.solid(onPlane(a), onPlane(b), kInk, 0.95f);
        };
        const Tool *tool = m_host.activeTool();

        if (planeLatched || tool->wantsPlacementHover()) {
            // Curves are flattened into polygons, one per subpath, so separate parts are not
            // joined by a stray line.
            for (const QPolygonF &polygon : tool->previewPath(pxPerUnit).toSubpathPolygons())
                for (qsizetype i = 0; i + 1 < polygon.size(); ++i)
                    planeSegment(polygon[i], polygon[i + 1]);
            const QLineF line = tool->previewLine();
            if (line.p1() != line.p2())
                planeSegment(line.p1(), line.p2());
        }

        if (const auto *provider = dynamic_cast<const ChordSnapProvider *>(tool)) {
            const std::optional<ChordSnap> *active = provider->activeChordSnap();
            // Both a null pointer and an empty optional mean there is no chord to show.
            if (active && active->has_value()) {
                const ChordSnap &chord = **active;
                const double diameter = 2.0 * chord.radius;
                // Lifts the marks clear of the chord's thickness: radius 25 at 0.5 units per pixel
                // gives 2 * 50 + 2 = 102 units.
                const glm::dvec3 lift2 = -rayDir * (2.0 * diameter + 4.0 * px);
                if (chord.outline.size() >= 4) {
                    // Corners 0 and 3 sit at the chord's start and 1 and 2 at its end, so a
                    // sloping chord gets a sloping outline.
                    const double zs[4] = {chord.chordStart.z, chord.chordEnd.z, chord.chordEnd.z, chord.chordStart.z};
                    for (int i = 0; i < 4; ++i) {
                        const QPointF a = chord.outline[i], b = chord.outline[(i + 1) % 4];
                        lines.solid(glm::dvec3(a.x(), a.y(), zs[i]) + lift2,
                                    glm::dvec3(b.x(), b.y(), zs[(i + 1) % 4]) + lift2, kInk, 0.95f);
                    }
                }
                lines.solid(chord.chordStart + lift2, chord.chordEnd + lift2, kChord, 1.0f);
                // Grows with the chord but stays readable when zoomed out: radius 25 gives 75
                // units, until 8 pixels span more than that.
                const double radius = std::max(8.0 * px, 1.5 * diameter);
                for (int i = 0; i < 24; ++i) {
                    const double a0 = 2.0 * M_PI * i / 24.0, a1 = 2.0 * M_PI * (i + 1) / 24.0;
                    lines.solid(chord.point + glm::dvec3(radius * std::cos(a0), radius * std::sin(a0), 0.0) + lift2,
                                chord.point + glm::dvec3(radius * std::cos(a1), radius * std::sin(a1), 0.0) + lift2,
                                kChord, 1.0f);
                }
                const glm::dvec3 cursor = m_plane.localToDoc(localPoint, 0.0);
                if (glm::length(chord.point - cursor) > 1e-6)
                    lines.dashed(cursor, chord.point + lift2, 6.0 * px, kChord, 0.7f);
            }
        }

        if (snapShown) {
            const QPointF c = localPoint;
            const double h = 7.0 * px;
            planeSegment(c + QPointF(-h, -h), c + QPointF(h, h));
            planeSegment(c + QPointF(-h, h), c + QPointF(h, -h));
        }

        if (axisGuide2D.index >= 0) {
            // Makes the diagonal directions unit length, so the guide's reach is the same in all
            // four.
            const double r = std::sqrt(0.5);
            const QPointF directions[4] = {{1, 0}, {0, 1}, {r, r}, {r, -r}};
            const QPointF D = directions[std::min(axisGuide2D.index, 3)];
            const QPointF O = axisGuide2D.origin;
            // Runs 30 percent and 60 pixels past the point: 200 units along at 0.5 units per pixel
            // gives 290 each way from the origin.
            const double t = std::abs(QPointF::dotProduct(localPoint - O, D)) * 1.3 + 60.0 * px;
            planeSegment(O - t * D, O + t * D);
        }

        if (axisGuide3D.index >= 0 && axisGuide3D.index <= 2) {
            const glm::dvec3 &axis = kAxes[axisGuide3D.index];
            const glm::dvec3 &anchor = axisGuide3D.anchor;
            const glm::dvec3 cursor = m_plane.localToDoc(localPoint, 0.0);
            // The longest of three reaches wins, so the guide crosses the view at any zoom. A
            // cursor 500 along, 0.5 units per pixel and a scene radius of 3000 give 1000, 4000 and
            // 12000, so 12000.
            const double t = std::max({2.0 * std::abs(glm::dot(cursor - anchor, axis)), 8000.0 * px,
                                       4.0 * double(m_host.sceneRadius())});
            lines.dashed(anchor + t * axis, anchor - t * axis, 6.0 * px, kAxisColours[axisGuide3D.index], 0.85f);
        }

        if (offPlaneSnap.set) {
            // Ties the snapped point in space to the spot on the plane where the drawing goes,
            // since the two can look far apart.
            lines.dashed(offPlaneSnap.point, offPlaneSnap.foot, 6.0 * px, kLink, 0.8f);
            lines.cross3D(offPlaneSnap.point, 5.0 * px, kLink, 0.9f);
        }

        for (const AcquiredPoint3D &q : std::as_const(m_acquire.points()))
            lines.cross3D(q.position, 6.0 * px, kAcquired, 0.9f);
    }
    // With neither latch nor hover this loads an empty set, which takes the old lines away.
    m_host.setPreviewSegments(lines.segments);
    v3d_detail::loadAccum(m_host.previewGeometry(), lines.acc, true);
}

// A camera move brings no pointer event, yet the lift and the pixel sizes depend on the view.
// Direction and scale are renewed here and the lines redrawn; the drawn point itself stays until
// the next move.
void DrawInPlane3D::refreshChromeForCamera(const QVector3D &viewDirBaked, double viewScale)
{
    if (!toolActive() || !(planeLatched || hoverShown))
        return;
    const glm::dvec3 direction = docDir(viewDirBaked);
    // A direction or scale near zero is ignored and the last good value stays in use.
    if (glm::length(direction) > 1e-12)
        rayDir = glm::normalize(direction);
    if (viewScale > 1e-12)
        pxPerUnit = viewScale;
    updatePreview();
}

} // namespace VRO
