// Reshape grips in 3D: the vertices, edges and heights of one selected 2D
// object, the ends of a soft-goods run and the rig points of rig objects,
// each drag one undo step.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "tools/RigDrop.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include <QVariantMap>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <optional>

namespace VRO {

namespace {

// Rig point grips of more objects than this would crowd the view.
constexpr int kMaxRigGripObjects = 300;

// Describes one grip for the scene. The id joins a type and a number, as in "reshape:v:3", and
// reshapePress splits it at the colons again, so a type must not hold a colon itself.
QVariantMap grip(const QString &type, int number, const QVector3D &baked, int kind)
{
    return {{QStringLiteral("id"), QStringLiteral("reshape:%1:%2").arg(type).arg(number)},
            {QStringLiteral("x"), baked.x()},
            {QStringLiteral("y"), baked.y()},
            {QStringLiteral("z"), baked.z()},
            {QStringLiteral("kind"), kind}};
}

// The fourth coordinate is 1 so that the matrix's translation applies; a direction put through
// here would be shifted as well.
glm::dvec3 transformPoint(const glm::dmat4 &m, double x, double y, double z)
{
    return glm::dvec3(m * glm::dvec4(x, y, z, 1.0));
}

// Meets the ray o + d * t with the plane. From (0, 0, 10) along (0, 0, -1) to the plane z = 0, t
// is -10 / -1 = 10 and the hit is (0, 0, 0). A ray nearly parallel to the plane gives false and
// leaves hit unset.
bool planeHit(const glm::dvec3 &point, const glm::dvec3 &normal, const glm::dvec3 &o, const glm::dvec3 &d,
              glm::dvec3 &hit)
{
    const double denominator = glm::dot(normal, d);
    if (std::abs(denominator) < 1e-9)
        return false;
    hit = o + d * (glm::dot(point - o, normal) / denominator);
    return true;
}

// Parameter along the axis a through a0 of the point nearest the ray.
bool heightParam(const glm::dvec3 &a0, const glm::dvec3 &a, const glm::dvec3 &p, const glm::dvec3 &d, double &s)
{
    // Both a and d must be unit vectors, as the formula leaves out their lengths. With a0 at the
    // origin, a = (0, 0, 1), p = (5, 0, 3) and d = (-1, 0, 0), b is 0, w is (-5, 0, -3) and s
    // comes to 3, the height at which the ray passes the axis.
    const double b = glm::dot(a, d);
    // A ray along the axis has no single nearest point, and the division below would be by almost
    // zero.
    if (std::abs(1.0 - b * b) < 1e-9)
        return false;
    const glm::dvec3 w = a0 - p;
    s = (glm::dot(d, w) * b - glm::dot(a, w)) / (1.0 - b * b);
    return std::isfinite(s);
}

// Looks a handle up by the index it carries, not by its place in the list, because that index is
// what the grip ids hold.
std::optional<SceneObject2D::EditHandle> handleWithIndex(const SceneObject2D &object, int index)
{
    for (const SceneObject2D::EditHandle &h : object.editHandles())
        if (h.index == index)
            return h;
    return std::nullopt;
}

// The extruded mesh of the pair the shape belongs to follows the shape.
void regenerateContainer(SceneObject2D *shape)
{
    if (auto *pair = qobject_cast<ComputedGeometryObject *>(shape->parentGroupLink().linkedObject()))
        pair->regenerateMesh();
}

double extrudeOf(const SceneObject2D *object)
{
    return object ? object->extrudeHeight() : 0.0;
}

} // namespace

// What reshaping keeps between calls beyond the gesture itself, defined here so that the header
// needs no more than the name.
struct Viewport3D::ReshapeState
{
    // The number in an "rc" grip id is a place in this list, so the list and the grips must be
    // refilled together.
    std::vector<RigConnectionPoint> rigPoints;
    RigMemberCache rigCache;
    // Where the dragged soft-goods end last landed; endReshape attaches the end there on commit.
    // It counts only while hasLastDrop is set.
    RigDropTarget lastDrop;
    bool hasLastDrop = false;
    // Runs from the end of the last rebuild made during a drag; see afterReshapeEdit.
    QElapsedTimer rebuildClock;
};

// Made on first use. The deleter is supplied here because this is where the type is complete.
Viewport3D::ReshapeState &Viewport3D::reshapeState()
{
    if (!m_reshapeState)
        m_reshapeState = {new ReshapeState, [](ReshapeState *state) { delete state; }};
    return *m_reshapeState;
}

// Answers only when exactly one object is selected in select mode; an entry whose object has been
// deleted gives null through the cast.
SoftGoodsObject *Viewport3D::reshapeSoftGoodsTarget() const
{
    if (!m_document || !sourceInSelectMode() || m_selected.objects().size() != 1)
        return nullptr;
    return qobject_cast<SoftGoodsObject *>(m_selected.objects().first().data());
}

// Finds the 2D shape to edit for a single selected object: the object itself, or the 2D half of a
// pair. Soft goods are turned away because they have end grips of their own, and a shape with
// neither edit handles nor edges has nothing to grip.
SceneObject2D *Viewport3D::reshapeTargetObject() const
{
    if (!m_document || !sourceInSelectMode() || m_selected.objects().size() != 1)
        return nullptr;
    DocumentObject *object = m_selected.objects().first().data();
    if (!object || qobject_cast<SoftGoodsObject *>(object) || object->typeName() == QLatin1String("DataTagInstance"))
        return nullptr;
    auto *shape = qobject_cast<SceneObject2D *>(object);
    if (!shape)
        if (auto *pair = qobject_cast<ComputedGeometryObject *>(object))
            shape = pair->twoD();
    if (!shape || (shape->editHandles().isEmpty() && shape->editEdgesLocal().isEmpty()))
        return nullptr;
    return shape;
}

// Rebuilds the list of grips from the selection, trying three cases in order: a soft-goods run
// shows its two ends, a reshapeable shape shows its own grips followed by the rig points, and
// otherwise the rig points stand alone. It also sets m_reshape.target, which the press, insert and
// remove methods rely on to find the object.
void Viewport3D::updateReshapeHandles()
{
    ReshapeState &state = reshapeState();
    QVariantList handles;
    if (SoftGoodsObject *run = reshapeSoftGoodsTarget()) {
        m_reshape.target = run->id();
        const QList<QPointF> ends = run->planEndpointsWorld();
        const double z = run->worldTransform().location.z;
        for (int i = 0; i < ends.size() && i < 2; ++i) {
            // While one end is being dragged, the grip of the fixed end is left out.
            if (m_reshape.kind == ReshapeKind::SoftGoodsEnd && m_reshape.index != i)
                continue;
            handles.append(grip(QStringLiteral("sg"), i, bakedFromDoc(ends[i].x(), ends[i].y(), z), 0));
        }
        m_reshapeActive = true;
        m_reshapeHandles = handles;
        Q_EMIT reshapeChanged();
        return;
    }
    state.rigPoints.clear();
    // The rig points are collected only between gestures. A drag does not miss them, since
    // reshapePress has already copied the owner, index and role it needs into the gesture.
    if (sourceInSelectMode() && m_document && !m_gizmo.live() && m_reshape.kind == ReshapeKind::None
        && m_selected.objects().size() <= kMaxRigGripObjects) {
        for (const QPointer<DocumentObject> &entry : m_selected.objects()) {
            if (!entry || qobject_cast<SoftGoodsObject *>(entry.data()))
                continue;
            if (const RigConnectable *rigged = asRigConnectable(entry.data())) {
                const std::vector<RigConnectionPoint> points = rigged->rigConnectionPoints();
                state.rigPoints.insert(state.rigPoints.end(), points.begin(), points.end());
            }
        }
    }
    QVariantList rigGrips;
    for (size_t i = 0; i < state.rigPoints.size(); ++i)
        rigGrips.append(grip(QStringLiteral("rc"), int(i), bakedFromDoc(state.rigPoints[i].position), 0));

    if (SceneObject2D *shape = reshapeTargetObject()) {
        m_reshape.target = shape->id();
        const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(shape);
        if (xf.valid) {
            // Only a shape that belongs to a pair has an extruded body. For others h stays 0, and
            // the top and height grips below are not made.
            const double h = qobject_cast<ComputedGeometryObject *>(shape->parentGroupLink().linkedObject())
                                 ? shape->extrudeHeight()
                                 : 0.0;
            const QList<SceneObject2D::EditHandle> vertices = shape->editHandles();
            const QList<QLineF> edges = shape->editEdgesLocal();
            const auto at = [&](const QPointF &p, double z) {
                return bakedFromDoc(transformPoint(xf.M, p.x(), p.y(), z));
            };
            for (const SceneObject2D::EditHandle &v : vertices)
                handles.append(grip(QStringLiteral("v"), v.index, at(v.position, 0.0), 0));
            for (int i = 0; i < edges.size(); ++i)
                handles.append(grip(QStringLiteral("e"), i, at(edges[i].center(), 0.0), 1));
            // With a height h, each vertex and edge gets a second grip on the top face, at local z
            // = h, and each vertex a height grip halfway up, at h / 2. A negative height counts
            // too.
            if (std::abs(h) > 1e-9) {
                for (const SceneObject2D::EditHandle &v : vertices)
                    handles.append(grip(QStringLiteral("tv"), v.index, at(v.position, h), 0));
                for (int i = 0; i < edges.size(); ++i)
                    handles.append(grip(QStringLiteral("te"), i, at(edges[i].center(), h), 1));
                for (const SceneObject2D::EditHandle &v : vertices)
                    handles.append(grip(QStringLiteral("zv"), v.index, at(v.position, h / 2.0), 1));
            }
        }
        handles.append(rigGrips);
        m_reshapeActive = true;
        m_reshapeHandles = handles;
        Q_EMIT reshapeChanged();
        return;
    }
    // Without a shape the target is null, so an insert or remove finds no object. Rig grips work
    // regardless, as they carry their owner in state.rigPoints.
    m_reshape.target = UniqueId::createNull();
    if (!rigGrips.isEmpty()) {
        m_reshapeActive = true;
        // With rig grips alone, the signal goes out only when the list differs, which spares the
        // scene needless updates.
        if (rigGrips != m_reshapeHandles) {
            m_reshapeHandles = rigGrips;
            Q_EMIT reshapeChanged();
        }
        return;
    }
    m_reshapeActiveHandle.clear();
    if (m_reshapeActive || !m_reshapeHandles.isEmpty()) {
        m_reshapeActive = false;
        m_reshapeHandles.clear();
        Q_EMIT reshapeChanged();
    }
}

// Marks the grip under the pointer as active. Ids of other things in the scene clear it, and
// during an open transaction the dragged grip stays active whatever the pointer crosses.
void Viewport3D::reshapeHover(const QString &id)
{
    if (m_reshape.transactionOpen)
        return;
    const QString value = id.startsWith(QLatin1String("reshape:")) ? id : QString();
    if (value == m_reshapeActiveHandle)
        return;
    m_reshapeActiveHandle = value;
    Q_EMIT reshapeChanged();
}

// Adds the view's bakeOrigin to the shared conversion from baked to document coordinates. The
// press, drag and insert below give up when it returns false.
bool Viewport3D::rayFromBaked(double ox, double oy, double oz, double dx, double dy, double dz, glm::dvec3 &origin,
                              glm::dvec3 &dir) const
{
    return v3d_detail::rayFromBaked(bakeOrigin, ox, oy, oz, dx, dy, dz, origin, dir);
}

// Starts a gesture from a grip id and a pointer ray. Everything is gathered in a local gesture
// that replaces m_reshape only once all checks have passed, so a grip that no longer fits starts
// nothing. The document is not changed until the first drag.
void Viewport3D::reshapePress(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz,
                              double sx, double sy)
{
    if (!m_document)
        return;
    // A gesture still open would leave its transaction hanging once m_reshape is overwritten, so
    // it is rolled back first.
    if (m_reshape.transactionOpen)
        reshapeCancel();
    const QStringList parts = id.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts[0] != QLatin1String("reshape"))
        return;
    const QString &type = parts[1];
    bool fits = false;
    int number = parts[2].toInt(&fits, 10);
    if (!fits)
        number = 0;
    glm::dvec3 o, d;
    if (!rayFromBaked(ox, oy, oz, dx, dy, dz, o, d))
        return;
    ReshapeState &state = reshapeState();
    ReshapeGesture g;
    g.target = m_reshape.target;
    g.lastPointer = QPointF(sx, sy);
    if (type == QLatin1String("rc")) {
        if (number < 0 || size_t(number) >= state.rigPoints.size())
            return;
        const RigConnectionPoint &point = state.rigPoints[size_t(number)];
        // A rig point moves in an upright plane that faces the viewer. For d = (0.6, 0, -0.8) the
        // normal is (-1, 0, 0), so y and z can change while x stays. Looking straight down leaves
        // no horizontal part to normalize, and the plane is then level through the point.
        const glm::dvec3 horizontal(-d.x, -d.y, 0.0);
        g.planePoint = point.position;
        g.planeNormal = glm::length(horizontal) <= 1e-6 ? glm::dvec3(0, 0, 1) : glm::normalize(horizontal);
        g.rigOwner = point.objectId;
        g.rigIndex = point.index;
        g.rigRole = point.role;
        g.kind = ReshapeKind::RigPoint;
    } else if (type == QLatin1String("sg")) {
        auto *run = qobject_cast<SoftGoodsObject *>(m_document->objectById(m_reshape.target));
        if (!run)
            return;
        // The ends of a run slide in the level plane at the run's own height.
        g.planePoint = glm::dvec3(0, 0, run->worldTransform().location.z);
        g.planeNormal = glm::dvec3(0, 0, 1);
        // The number must be 0 or 1 before it is used below as ends[1 - number], and a level ray
        // would never meet the level plane.
        if (std::abs(glm::dot(d, g.planeNormal)) < 1e-9 || (number != 0 && number != 1))
            return;
        const QList<QPointF> ends = run->planEndpointsWorld();
        if (ends.size() < 2)
            return;
        // The opposite end stays put: dragging end 0 keeps ends[1], and dragging end 1 keeps
        // ends[0].
        g.fixedEnd = ends[1 - number];
        g.kind = ReshapeKind::SoftGoodsEnd;
    } else {
        auto *shape = qobject_cast<SceneObject2D *>(m_document->objectById(m_reshape.target));
        if (!shape)
            return;
        const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(shape);
        if (!xf.valid)
            return;
        const double h = extrudeOf(shape);
        // The inverse is taken once, at the press. The drag measures every pointer position with
        // it, so its offsets stay comparable with the grab point even if the edit shifts the
        // shape's own transform.
        g.toLocal = glm::inverse(xf.M);
        g.planeNormal = xf.n;
        const bool top = type == QLatin1String("tv") || type == QLatin1String("te");
        // Grips on the top face drag in the plane of that face, so the grab point lies under the
        // pointer; the others use the base plane.
        g.planePoint = transformPoint(xf.M, 0, 0, top ? h : 0.0);
        if (type == QLatin1String("zv")) {
            const std::optional<SceneObject2D::EditHandle> handle = handleWithIndex(*shape, number);
            if (!handle)
                return;
            // The axis starts at the grip, halfway up the body, and s0 records where along it the
            // press fell. That is seldom exactly 0, since the pointer may hit the grip off its
            // centre.
            g.heightAnchor = transformPoint(xf.M, handle->position.x(), handle->position.y(), h / 2.0);
            g.heightAxis = xf.n;
            g.h0 = h;
            if (!heightParam(g.heightAnchor, g.heightAxis, o, d, g.s0))
                return;
            g.kind = ReshapeKind::Height;
        } else {
            glm::dvec3 hit;
            if (!planeHit(g.planePoint, g.planeNormal, o, d, hit))
                return;
            // The grab point is kept in the shape's local coordinates, where the vertices and
            // edges are stored as well.
            const glm::dvec3 local = transformPoint(g.toLocal, hit.x, hit.y, hit.z);
            g.grab = QPointF(local.x, local.y);
            if (type == QLatin1String("e") || type == QLatin1String("te")) {
                const QList<QLineF> edges = shape->editEdgesLocal();
                if (number < 0 || number >= edges.size())
                    return;
                // The edge as it was at the press; the drag adds its whole offset to these ends
                // each time, so rounding and skipped moves do not add up.
                g.edgeA = edges[number].p1();
                g.edgeB = edges[number].p2();
                g.kind = ReshapeKind::Edge;
            } else {
                const std::optional<SceneObject2D::EditHandle> handle = handleWithIndex(*shape, number);
                if (!handle)
                    return;
                g.start = handle->position;
                g.kind = ReshapeKind::Vertex;
            }
        }
    }
    g.index = number;
    // No transaction is opened yet, so a press and release without a move leaves no undo step.
    g.transactionOpen = false;
    m_reshape = g;
    m_reshapeActiveHandle = id;
    // Stays installed until endReshape removes it, so each gesture must end through there.
    installGizmoDragFilter();
    Q_EMIT reshapeChanged();
}

// Called on each move of a drag but opens a transaction only the first time, which makes the whole
// drag one undo step. The label must be marked with QT_TR_NOOP at the call, as it is translated
// only here.
void Viewport3D::openReshapeTransaction(const char *label)
{
    if (m_reshape.transactionOpen)
        return;
    m_document->openTransaction(tr(label));
    m_reshape.transactionOpen = true;
}

// Does nothing without a source renderer or for a null id, so callers need not check either.
void Viewport3D::touchInSource(const UniqueId &id)
{
    if (m_sourceRenderer && !id.isNull())
        m_sourceRenderer->touch(id);
}

// Limits the rebuilds during a drag. The first edit rebuilds at once; after that a move rebuilds
// only when at least 30 ms have passed. The clock restarts after the rebuild, so a slow one does
// not use up the pause. Moves passed over here are shown at the latest by the rebuild in
// endReshape.
void Viewport3D::afterReshapeEdit()
{
    ReshapeState &state = reshapeState();
    if (!state.rebuildClock.isValid() || state.rebuildClock.elapsed() > 29) {
        rebuildNow();
        state.rebuildClock.restart();
    }
}

// Applies one pointer move to the document. Each case checks its object and its ray before it
// opens the transaction, so a move that cannot be used changes nothing and returns without a
// rebuild.
void Viewport3D::reshapeDrag(double ox, double oy, double oz, double dx, double dy, double dz, double, double sx,
                             double sy)
{
    if (m_reshape.kind == ReshapeKind::None || !m_document)
        return;
    m_reshape.lastPointer = QPointF(sx, sy);
    glm::dvec3 o, d;
    if (!rayFromBaked(ox, oy, oz, dx, dy, dz, o, d))
        return;
    ReshapeState &state = reshapeState();
    switch (m_reshape.kind) {
    case ReshapeKind::Vertex:
    case ReshapeKind::Edge: {
        auto *shape = qobject_cast<SceneObject2D *>(m_document->objectById(m_reshape.target));
        glm::dvec3 hit;
        if (!shape || !planeHit(m_reshape.planePoint, m_reshape.planeNormal, o, d, hit))
            return;
        const glm::dvec3 local = transformPoint(m_reshape.toLocal, hit.x, hit.y, hit.z);
        // The offset is always measured from the press. Grabbed at (2, 1) with the vertex at (2.1,
        // 1), a pointer at (5, 1) gives (3, 0) and puts the vertex at (5.1, 1), so it does not
        // jump to the pointer.
        const QPointF delta = QPointF(local.x, local.y) - m_reshape.grab;
        if (m_reshape.kind == ReshapeKind::Vertex) {
            openReshapeTransaction(QT_TR_NOOP("Edit Vertex"));
            shape->moveEditVertex(m_reshape.index, m_reshape.start + delta);
        } else {
            openReshapeTransaction(QT_TR_NOOP("Offset Edge"));
            shape->moveEditEdge(m_reshape.index, m_reshape.edgeA + delta, m_reshape.edgeB + delta);
        }
        // The pair's mesh is made from the shape, so it must be regenerated after the shape has
        // changed and before the view rebuilds.
        regenerateContainer(shape);
        touchInSource(shape->id());
        break;
    }
    case ReshapeKind::Height: {
        auto *shape = qobject_cast<SceneObject2D *>(m_document->objectById(m_reshape.target));
        double s = 0.0;
        if (!shape || !heightParam(m_reshape.heightAnchor, m_reshape.heightAxis, o, d, s))
            return;
        openReshapeTransaction(QT_TR_NOOP("Change Height"));
        // The height follows the pointer's travel along the axis: from h0 = 3 and s0 = 0.2, s =
        // 1.2 gives 4. The lower bound of 0.001 keeps a drag below the base from making the height
        // zero or negative.
        shape->setExtrudeHeight(std::max(s - m_reshape.s0 + m_reshape.h0, 0.001));
        regenerateContainer(shape);
        touchInSource(shape->id());
        break;
    }
    case ReshapeKind::SoftGoodsEnd: {
        auto *run = qobject_cast<SoftGoodsObject *>(m_document->objectById(m_reshape.target));
        glm::dvec3 hit;
        if (!run || !planeHit(m_reshape.planePoint, m_reshape.planeNormal, o, d, hit))
            return;
        openReshapeTransaction(QT_TR_NOOP("Resize Soft Goods"));
        // The drop may land elsewhere than the raw hit, so the run is given the resolved point. It
        // is kept for endReshape, which attaches the end at this very place.
        state.lastDrop = resolveRigDrop(hit, m_document, state.rigCache, 1, run->id(), true);
        state.hasLastDrop = true;
        const QPointF moved(state.lastDrop.point.x, state.lastDrop.point.y);
        // setRunEnds takes end 0 first, so the moved point goes first or second according to the
        // grip; swapping them would reverse the run.
        if (m_reshape.index == 0)
            run->setRunEnds(moved, m_reshape.fixedEnd);
        else
            run->setRunEnds(m_reshape.fixedEnd, moved);
        if (SceneObject2D *flat = run->twoD())
            touchInSource(flat->id());
        break;
    }
    case ReshapeKind::RigPoint:
        // Kept because endReshape has no ray of its own and repeats the last move with these when
        // it commits.
        m_reshape.lastOrigin = o;
        m_reshape.lastDir = d;
        if (!driveRigPointDrag(o, d, false))
            return;
        break;
    default:
        return;
    }
    afterReshapeEdit();
}

// Moves a rig point to where the ray meets the gesture's plane. It serves both the moves of a drag
// and, with commit set, the final one, and returns false when the owner is gone or the ray misses.
bool Viewport3D::driveRigPointDrag(const glm::dvec3 &origin, const glm::dvec3 &direction, bool commit)
{
    if (!m_document)
        return false;
    DocumentObject *owner = m_document->objectById(m_reshape.rigOwner);
    RigConnectable *rigged = asRigConnectable(owner);
    glm::dvec3 hit;
    if (!rigged || !planeHit(m_reshape.planePoint, m_reshape.planeNormal, origin, direction, hit))
        return false;
    openReshapeTransaction(QT_TR_NOOP("Move Connection Point"));
    const RigDropTarget drop =
        resolveRigDrop(hit, m_document, reshapeState().rigCache, m_reshape.rigRole, m_reshape.rigOwner, false);
    rigged->moveRigConnectionPoint(m_reshape.rigIndex, drop, commit);
    if (auto *pair = qobject_cast<ComputedGeometryObject *>(owner))
        if (SceneObject2D *flat = pair->twoD())
            touchInSource(flat->id());
    return true;
}

// Ends a gesture in either way. The final attachment and the tidying of the shape must come before
// commitTransaction, so that they belong to the same undo step as the drag.
void Viewport3D::endReshape(bool commit)
{
    removeGizmoDragFilter();
    ReshapeState &state = reshapeState();
    const bool opened = m_reshape.transactionOpen;
    if (opened && commit) {
        if (m_reshape.kind == ReshapeKind::RigPoint) {
            driveRigPointDrag(m_reshape.lastOrigin, m_reshape.lastDir, true);
        } else if (m_reshape.kind == ReshapeKind::SoftGoodsEnd && state.hasLastDrop) {
            if (auto *run = qobject_cast<SoftGoodsObject *>(m_document->objectById(m_reshape.target))) {
                run->moveRigConnectionPoint(m_reshape.index, state.lastDrop, true);
                if (SceneObject2D *flat = run->twoD())
                    touchInSource(flat->id());
            }
        }
        state.hasLastDrop = false;
        // Looked up by id again, since the gesture holds no pointer. A target that is no 2D shape,
        // such as a soft-goods run that fails the cast, skips this.
        if (auto *shape = qobject_cast<SceneObject2D *>(m_document->objectById(m_reshape.target))) {
            shape->normalizeAfterEdit();
            regenerateContainer(shape);
        }
        m_document->commitTransaction();
    } else if (opened) {
        m_document->abortTransaction();
    }
    state.hasLastDrop = false;
    // The gesture is reset, but the target is kept: the grips still on show refer to it, and the
    // next press reads it.
    const UniqueId target = m_reshape.target;
    m_reshape = ReshapeGesture();
    m_reshape.target = target;
    hideReadout();
    // An aborted drag needs the rebuild as much as a committed one, because the view may still
    // show its last intermediate state.
    if (opened) {
        rebuildNow();
        rebuildSelection();
    }
    publishInputHints();
}

void Viewport3D::reshapeRelease()
{
    endReshape(true);
}

void Viewport3D::reshapeCancel()
{
    endReshape(false);
}

// Adds a vertex to a base edge at the point under the pointer. Only "e" grips qualify, not the
// "te" ones of the top face, so the ray is met with the base plane through the local origin.
void Viewport3D::reshapeInsert(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz)
{
    if (!m_document || m_reshape.transactionOpen)
        return;
    auto *shape = qobject_cast<SceneObject2D *>(m_document->objectById(m_reshape.target));
    const QStringList parts = id.split(QLatin1Char(':'));
    if (!shape || parts.size() != 3 || parts[0] != QLatin1String("reshape") || parts[1] != QLatin1String("e"))
        return;
    bool ok = false;
    const int edge = parts[2].toInt(&ok, 10);
    const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(shape);
    glm::dvec3 o, d, hit;
    if (!ok || !xf.valid || !rayFromBaked(ox, oy, oz, dx, dy, dz, o, d)
        || !planeHit(transformPoint(xf.M, 0, 0, 0), xf.n, o, d, hit))
        return;
    const glm::dvec3 local = transformPoint(glm::inverse(xf.M), hit.x, hit.y, hit.z);
    m_document->openTransaction(tr("Insert Vertex"));
    // If the shape refuses the vertex, the transaction is aborted, and no empty undo step remains.
    if (shape->insertEditVertex(edge, QPointF(local.x, local.y))) {
        regenerateContainer(shape);
        m_document->commitTransaction();
    } else {
        m_document->abortTransaction();
    }
    rebuildNow();
    rebuildSelection();
}

// Removes the vertex whose base grip is active and returns true only if it is gone. The prefix
// test leaves out the "tv" and "zv" grips, and a drag under way blocks the removal.
bool Viewport3D::reshapeRemoveHovered()
{
    if (!m_document || m_reshape.transactionOpen || !m_reshapeActiveHandle.startsWith(QLatin1String("reshape:v:")))
        return false;
    auto *shape = qobject_cast<SceneObject2D *>(m_document->objectById(m_reshape.target));
    if (!shape)
        return false;
    const int number = m_reshapeActiveHandle.section(QLatin1Char(':'), 2, 2).toInt();
    const std::optional<SceneObject2D::EditHandle> handle = handleWithIndex(*shape, number);
    // The shape itself decides which vertices may go; asking first avoids opening a transaction
    // for nothing.
    if (!handle || !handle->removable)
        return false;
    m_document->openTransaction(tr("Remove Vertex"));
    if (!shape->removeEditVertex(number)) {
        m_document->abortTransaction();
        return false;
    }
    regenerateContainer(shape);
    m_document->commitTransaction();
    // The id is dropped because its number may now belong to another vertex, and a second call
    // would remove that one without a new hover.
    m_reshapeActiveHandle.clear();
    rebuildNow();
    rebuildSelection();
    return true;
}

} // namespace VRO
