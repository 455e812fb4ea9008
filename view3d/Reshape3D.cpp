/*
 * Offers grips for the selected objects and turns pointer rays on those grips into document edits.
 * updateHandles places the grips in baked space and notes the target's id, so it has to run before
 * press, insert or removeHovered can find an object. press freezes a plane or an axis in m_gesture
 * together with the values at the grab, drag meets that plane or axis with each new ray, and end
 * commits or rolls back and resets the gesture. The gesture holds ids rather than pointers, and
 * the object is looked up again at each step. Rays are converted from baked to document space on
 * the way in, and grip positions the other way on the way out.
 */
#include "view3d/Reshape3D.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "tools/RigDrop.h"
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

// The id built here is what press, insert and removeHovered split again at the colons, so a type
// must not contain one. Vertex, run end and rig point grips pass kind 0, edge and height grips
// pass kind 1.
QVariantMap grip(const QString &type, int number, const QVector3D &baked, int kind)
{
    return {{QStringLiteral("id"), QStringLiteral("reshape:%1:%2").arg(type).arg(number)},
            {QStringLiteral("x"), baked.x()},
            {QStringLiteral("y"), baked.y()},
            {QStringLiteral("z"), baked.z()},
            {QStringLiteral("kind"), kind}};
}

glm::dvec3 transformPoint(const glm::dmat4 &m, double x, double y, double z)
{
    return glm::dvec3(m * glm::dvec4(x, y, z, 1.0));
}

// The ray o + d * t meets the plane where t = dot(point - o, normal) / dot(normal, d). With the
// plane z = 0, o = (0, 0, 10) and d = (0, 0, -1) that is -10 / -1 = 10, so hit is (0, 0, 0). hit
// is left untouched when the result is false.
bool planeHit(const glm::dvec3 &point, const glm::dvec3 &normal, const glm::dvec3 &o, const glm::dvec3 &d,
              glm::dvec3 &hit)
{
    const double denominator = glm::dot(normal, d);
    // A ray along the plane has no single meeting point, and dividing by a value this small would
    // throw the hit far away.
    if (std::abs(denominator) < 1e-9)
        return false;
    hit = o + d * (glm::dot(point - o, normal) / denominator);
    return true;
}

// Parameter along the axis a through a0 of the point nearest the ray.
bool heightParam(const glm::dvec3 &a0, const glm::dvec3 &a, const glm::dvec3 &p, const glm::dvec3 &d, double &s)
{
    // b is the cosine between axis and ray; the formula below holds only when both a and d have
    // length 1.
    const double b = glm::dot(a, d);
    // With the ray parallel to the axis every point of the axis is equally near, so there is no
    // height to read.
    if (std::abs(1.0 - b * b) < 1e-9)
        return false;
    const glm::dvec3 w = a0 - p;
    // For the z axis through (0, 0, 0) and a ray from (5, 0, 2) along (-1, 0, 0), b is 0, w is
    // (-5, 0, -2) and s becomes 2, the height at which the ray crosses the axis.
    s = (glm::dot(d, w) * b - glm::dot(a, w)) / (1.0 - b * b);
    return std::isfinite(s);
}

// Grips carry the handle's own index, which need not be its place in the list, so the handle is
// searched for. Nothing is returned when the object no longer has that index.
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
    // A shape outside a pair gives a null cast here and needs no mesh.
    if (auto *pair = qobject_cast<ComputedGeometryObject *>(shape->parentGroupLink().linkedObject()))
        pair->regenerateMesh();
}

double extrudeOf(const SceneObject2D *object)
{
    return object ? object->extrudeHeight() : 0.0;
}

} // namespace

// What the rig point and run end drags share between steps, defined here because the header only
// declares it.
struct Reshape3D::Rig
{
    // The number in an "rc" grip's id is an index into this list, so list and grips are made
    // together in updateHandles.
    std::vector<RigConnectionPoint> points;
    RigMemberCache cache;
    // The drop of the latest run end step, which end() hands on with commit set; valid only while
    // hasLastDrop is true.
    RigDropTarget lastDrop;
    bool hasLastDrop = false;
};

Reshape3D::Reshape3D(ReshapeHost &host) : m_host(host), m_rig(std::make_unique<Rig>()) {}

// Defaulted here and not in the header, because the unique_ptr can delete Rig only where the
// struct is complete.
Reshape3D::~Reshape3D() = default;

SoftGoodsObject *Reshape3D::softGoodsTarget() const
{
    const QList<QPointer<DocumentObject>> &selected = m_host.selectedObjects();
    if (!m_host.document() || !m_host.inSelectMode() || selected.size() != 1)
        return nullptr;
    return qobject_cast<SoftGoodsObject *>(selected.first().data());
}

SceneObject2D *Reshape3D::targetObject() const
{
    const QList<QPointer<DocumentObject>> &selected = m_host.selectedObjects();
    if (!m_host.document() || !m_host.inSelectMode() || selected.size() != 1)
        return nullptr;
    DocumentObject *object = selected.first().data();
    // Soft-goods runs have end grips of their own through softGoodsTarget, so they are turned away
    // before the casts below could accept them.
    if (!object || qobject_cast<SoftGoodsObject *>(object) || object->typeName() == QLatin1String("DataTagInstance"))
        return nullptr;
    auto *shape = qobject_cast<SceneObject2D *>(object);
    // For a selected pair the grips belong to its 2D shape; regenerateContainer then brings the
    // pair's mesh along.
    if (!shape)
        if (auto *pair = qobject_cast<ComputedGeometryObject *>(object))
            shape = pair->twoD();
    // A shape with neither vertices nor edges to edit has nothing to grip, and counting it as a
    // target would leave the view active without grips.
    if (!shape || (shape->editHandles().isEmpty() && shape->editEdgesLocal().isEmpty()))
        return nullptr;
    return shape;
}

void Reshape3D::updateHandles()
{
    QVariantList handles;
    if (SoftGoodsObject *run = softGoodsTarget()) {
        m_gesture.target = run->id();
        const QList<QPointF> ends = run->planEndpointsWorld();
        const double z = run->worldTransform().location.z;
        for (int i = 0; i < ends.size() && i < 2; ++i) {
            // While one end is dragged the other end's grip is hidden.
            if (m_gesture.kind == ReshapeKind::SoftGoodsEnd && m_gesture.index != i)
                continue;
            handles.append(grip(QStringLiteral("sg"), i, m_host.bakedFromDoc(glm::dvec3(ends[i].x(), ends[i].y(), z)), 0));
        }
        m_active = true;
        m_handles = handles;
        Q_EMIT changed();
        return;
    }
    m_rig->points.clear();
    const QList<QPointer<DocumentObject>> &selected = m_host.selectedObjects();
    // Rig grips disappear while any grip is held, which also empties the point list; a rig point
    // drag goes on because press copied the owner, index and role into the gesture.
    if (m_host.inSelectMode() && m_host.document() && !m_host.gizmoLive() && m_gesture.kind == ReshapeKind::None
        && selected.size() <= kMaxRigGripObjects) {
        for (const QPointer<DocumentObject> &entry : selected) {
            if (!entry || qobject_cast<SoftGoodsObject *>(entry.data()))
                continue;
            if (const RigConnectable *rigged = asRigConnectable(entry.data())) {
                const std::vector<RigConnectionPoint> points = rigged->rigConnectionPoints();
                m_rig->points.insert(m_rig->points.end(), points.begin(), points.end());
            }
        }
    }
    QVariantList rigGrips;
    for (size_t i = 0; i < m_rig->points.size(); ++i)
        rigGrips.append(grip(QStringLiteral("rc"), int(i), m_host.bakedFromDoc(m_rig->points[i].position), 0));

    if (SceneObject2D *shape = targetObject()) {
        // Press, insert and removeHovered find their object through this id, as the grip ids name
        // only a type and a number.
        m_gesture.target = shape->id();
        const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(shape);
        if (xf.valid) {
            // Only a shape that belongs to a pair is drawn with a height here; any other gets
            // grips on its own plane alone.
            const double h = qobject_cast<ComputedGeometryObject *>(shape->parentGroupLink().linkedObject())
                                 ? shape->extrudeHeight()
                                 : 0.0;
            const QList<SceneObject2D::EditHandle> vertices = shape->editHandles();
            const QList<QLineF> edges = shape->editEdgesLocal();
            const auto at = [&](const QPointF &p, double z) {
                return m_host.bakedFromDoc(transformPoint(xf.M, p.x(), p.y(), z));
            };
            for (const SceneObject2D::EditHandle &v : vertices)
                handles.append(grip(QStringLiteral("v"), v.index, at(v.position, 0.0), 0));
            for (int i = 0; i < edges.size(); ++i)
                handles.append(grip(QStringLiteral("e"), i, at(edges[i].center(), 0.0), 1));
            // An extruded shape gets its vertex and edge grips again at the top, and a height grip
            // halfway up at each vertex. With 4 vertices, 4 edges and a height of 2 that makes 8
            // grips at 0, 8 at 2 and 4 at 1, 20 in all.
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
        m_active = true;
        m_handles = handles;
        Q_EMIT changed();
        return;
    }
    // No single shape or run is the target any more, so a later press on an old vertex or edge
    // grip must not find the former one.
    m_gesture.target = UniqueId::createNull();
    if (!rigGrips.isEmpty()) {
        m_active = true;
        // Telling the view only of a real change keeps an unchanged set of rig grips from being
        // announced again.
        if (rigGrips != m_handles) {
            m_handles = rigGrips;
            Q_EMIT changed();
        }
        return;
    }
    m_activeHandle.clear();
    if (m_active || !m_handles.isEmpty()) {
        m_active = false;
        m_handles.clear();
        Q_EMIT changed();
    }
}

void Reshape3D::hover(const QString &id)
{
    // Once a drag has changed something, the highlighted grip stays the one being dragged,
    // whatever the pointer passes over.
    if (m_gesture.transactionOpen)
        return;
    // Ids of other things in the scene count as no grip, so hovering them clears the highlight.
    const QString value = id.startsWith(QLatin1String("reshape:")) ? id : QString();
    if (value == m_activeHandle)
        return;
    m_activeHandle = value;
    Q_EMIT changed();
}

bool Reshape3D::ray(double ox, double oy, double oz, double dx, double dy, double dz, glm::dvec3 &origin,
                    glm::dvec3 &dir) const
{
    return v3d_detail::rayFromBaked(m_host.bakeOrigin(), ox, oy, oz, dx, dy, dz, origin, dir);
}

void Reshape3D::press(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz, double,
                      double)
{
    Document *document = m_host.document();
    if (!document)
        return;
    // The gesture is replaced further down with transactionOpen false; a transaction still open
    // would then be left with nothing to commit or abort it.
    if (m_gesture.transactionOpen)
        cancel();
    const QStringList parts = id.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts[0] != QLatin1String("reshape"))
        return;
    const QString &type = parts[1];
    bool fits = false;
    int number = parts[2].toInt(&fits, 10);
    if (!fits)
        number = 0;
    glm::dvec3 o, d;
    if (!ray(ox, oy, oz, dx, dy, dz, o, d))
        return;
    // The new gesture is gathered in a local and stored only at the end, so each early return
    // leaves m_gesture as it was.
    Gesture g;
    g.target = m_gesture.target;
    if (type == QLatin1String("rc")) {
        if (number < 0 || size_t(number) >= m_rig->points.size())
            return;
        const RigConnectionPoint &point = m_rig->points[size_t(number)];
        const glm::dvec3 horizontal(-d.x, -d.y, 0.0);
        g.planePoint = point.position;
        // The drag plane stands upright and faces the viewer, so the point can be moved in height
        // as well as sideways: a ray along (0.6, 0, -0.8) gives the normal (-1, 0, 0). Looking
        // straight up or down leaves no horizontal part to normalize, and a level plane is used.
        g.planeNormal = glm::length(horizontal) <= 1e-6 ? glm::dvec3(0, 0, 1) : glm::normalize(horizontal);
        g.rigOwner = point.objectId;
        g.rigIndex = point.index;
        g.rigRole = point.role;
        g.kind = ReshapeKind::RigPoint;
    } else if (type == QLatin1String("sg")) {
        auto *run = qobject_cast<SoftGoodsObject *>(document->objectById(m_gesture.target));
        if (!run)
            return;
        g.planePoint = glm::dvec3(0, 0, run->worldTransform().location.z);
        g.planeNormal = glm::dvec3(0, 0, 1);
        // A ray parallel to the floor plane could not be followed, so the grip is not taken at
        // all.
        if (std::abs(glm::dot(d, g.planeNormal)) < 1e-9 || (number != 0 && number != 1))
            return;
        const QList<QPointF> ends = run->planEndpointsWorld();
        if (ends.size() < 2)
            return;
        // The end that stays put is read once: with end 1 grabbed it is ends[0], with end 0 it is
        // ends[1].
        g.fixedEnd = ends[1 - number];
        g.kind = ReshapeKind::SoftGoodsEnd;
    } else {
        auto *shape = qobject_cast<SceneObject2D *>(document->objectById(m_gesture.target));
        if (!shape)
            return;
        const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(shape);
        if (!xf.valid)
            return;
        const double h = extrudeOf(shape);
        // The inverse is taken at the press and kept, so all steps of a drag are measured in one
        // frame.
        g.toLocal = glm::inverse(xf.M);
        g.planeNormal = xf.n;
        const bool top = type == QLatin1String("tv") || type == QLatin1String("te");
        // A top grip is dragged in the plane of the top face, where it is drawn; in the base plane
        // a slanted ray would meet a different point. The edit is in local x and y, so it moves
        // the same vertex or edge as the base grip does.
        g.planePoint = transformPoint(xf.M, 0, 0, top ? h : 0.0);
        if (type == QLatin1String("zv")) {
            const std::optional<SceneObject2D::EditHandle> handle = handleWithIndex(*shape, number);
            if (!handle)
                return;
            // The same place as the height grip in updateHandles, halfway up. The drag uses only
            // the distance travelled from s0, so the height changes by as much as the pointer
            // moves along the axis.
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
            const glm::dvec3 local = transformPoint(g.toLocal, hit.x, hit.y, hit.z);
            // The spot grabbed is seldom the grip's exact centre. Keeping it lets drag apply the
            // difference, so the shape does not jump to the pointer at the first move.
            g.grab = QPointF(local.x, local.y);
            if (type == QLatin1String("e") || type == QLatin1String("te")) {
                const QList<QLineF> edges = shape->editEdgesLocal();
                if (number < 0 || number >= edges.size())
                    return;
                // Both ends as they stood at the press; each step offsets these, so rounding does
                // not add up over a long drag.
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
    // For a rig point this is the place in m_rig->points, while rigIndex is the owner's own number
    // for it.
    g.index = number;
    g.transactionOpen = false;
    m_gesture = g;
    m_activeHandle = id;
    // Paired with releaseEvents in end(), which both release and cancel go through.
    m_host.holdEvents();
    Q_EMIT changed();
}

// Called by each drag step after its checks have passed, and does something only the first time. A
// click, or a drag whose rays miss the plane, therefore leaves no empty undo step. Labels arrive
// marked with QT_TR_NOOP, since tr on a variable gives the translation tools no text to collect.
void Reshape3D::openTransaction(const char *label)
{
    if (m_gesture.transactionOpen)
        return;
    m_host.document()->openTransaction(tr(label));
    m_gesture.transactionOpen = true;
}

void Reshape3D::touch(const UniqueId &id)
{
    if (!id.isNull())
        m_host.touched(id);
}

void Reshape3D::afterEdit()
{
    // A step at most every 30 ms: a fast drag does not queue rebuilds.
    if (!m_rebuildClock.isValid() || m_rebuildClock.elapsed() > 29) {
        // A step left out here has already changed the document; only the redraw waits. The clock
        // restarts after the rebuild, so a slow rebuild is still followed by a pause of 30 ms.
        m_host.rebuildNow();
        m_rebuildClock.restart();
    }
}

void Reshape3D::drag(double ox, double oy, double oz, double dx, double dy, double dz, double, double)
{
    Document *document = m_host.document();
    if (m_gesture.kind == ReshapeKind::None || !document)
        return;
    glm::dvec3 o, d;
    if (!ray(ox, oy, oz, dx, dy, dz, o, d))
        return;
    switch (m_gesture.kind) {
    case ReshapeKind::Vertex:
    case ReshapeKind::Edge: {
        auto *shape = qobject_cast<SceneObject2D *>(document->objectById(m_gesture.target));
        glm::dvec3 hit;
        if (!shape || !planeHit(m_gesture.planePoint, m_gesture.planeNormal, o, d, hit))
            return;
        const glm::dvec3 local = transformPoint(m_gesture.toLocal, hit.x, hit.y, hit.z);
        // Measured from the grab and not from the last step. With start (4, 0), grab (4.1, 0.1)
        // and the ray now at (5.1, 0.1), delta is (1, 0) and the vertex goes to (5, 0).
        const QPointF delta = QPointF(local.x, local.y) - m_gesture.grab;
        if (m_gesture.kind == ReshapeKind::Vertex) {
            openTransaction(QT_TR_NOOP("Edit Vertex"));
            shape->moveEditVertex(m_gesture.index, m_gesture.start + delta);
        } else {
            openTransaction(QT_TR_NOOP("Offset Edge"));
            shape->moveEditEdge(m_gesture.index, m_gesture.edgeA + delta, m_gesture.edgeB + delta);
        }
        regenerateContainer(shape);
        touch(shape->id());
        break;
    }
    case ReshapeKind::Height: {
        auto *shape = qobject_cast<SceneObject2D *>(document->objectById(m_gesture.target));
        double s = 0.0;
        if (!shape || !heightParam(m_gesture.heightAnchor, m_gesture.heightAxis, o, d, s))
            return;
        openTransaction(QT_TR_NOOP("Change Height"));
        // With h0 = 2, s0 = 0.1 and s = 0.6 the height becomes 2.5. Dragging below the base stops
        // at 0.001, so the height never reaches zero or turns over.
        shape->setExtrudeHeight(std::max(s - m_gesture.s0 + m_gesture.h0, 0.001));
        regenerateContainer(shape);
        touch(shape->id());
        break;
    }
    case ReshapeKind::SoftGoodsEnd: {
        auto *run = qobject_cast<SoftGoodsObject *>(document->objectById(m_gesture.target));
        glm::dvec3 hit;
        if (!run || !planeHit(m_gesture.planePoint, m_gesture.planeNormal, o, d, hit))
            return;
        openTransaction(QT_TR_NOOP("Resize Soft Goods"));
        // The drop may differ from the raw hit, so the run follows the drop's point. It is stored
        // because end() has no ray of its own for this kind and passes on the same drop.
        m_rig->lastDrop = resolveRigDrop(hit, document, m_rig->cache, 1, run->id(), true);
        m_rig->hasLastDrop = true;
        const QPointF moved(m_rig->lastDrop.point.x, m_rig->lastDrop.point.y);
        if (m_gesture.index == 0)
            run->setRunEnds(moved, m_gesture.fixedEnd);
        else
            run->setRunEnds(m_gesture.fixedEnd, moved);
        if (SceneObject2D *flat = run->twoD())
            touch(flat->id());
        break;
    }
    case ReshapeKind::RigPoint:
        // Kept before the step runs, as end() repeats the last ray with commit set.
        m_gesture.lastOrigin = o;
        m_gesture.lastDir = d;
        if (!driveRigPoint(o, d, false))
            return;
        break;
    default:
        return;
    }
    afterEdit();
}

// Drag calls this with commit false at each step and end() once more with true. The owner is
// looked up and the plane met before the transaction opens, so a false result has changed nothing.
bool Reshape3D::driveRigPoint(const glm::dvec3 &origin, const glm::dvec3 &direction, bool commit)
{
    Document *document = m_host.document();
    if (!document)
        return false;
    DocumentObject *owner = document->objectById(m_gesture.rigOwner);
    RigConnectable *rigged = asRigConnectable(owner);
    glm::dvec3 hit;
    if (!rigged || !planeHit(m_gesture.planePoint, m_gesture.planeNormal, origin, direction, hit))
        return false;
    openTransaction(QT_TR_NOOP("Move Connection Point"));
    const RigDropTarget drop =
        resolveRigDrop(hit, document, m_rig->cache, m_gesture.rigRole, m_gesture.rigOwner, false);
    rigged->moveRigConnectionPoint(m_gesture.rigIndex, drop, commit);
    // The redraw is asked for the pair's 2D object; an owner that is no pair reports nothing here.
    if (auto *pair = qobject_cast<ComputedGeometryObject *>(owner))
        if (SceneObject2D *flat = pair->twoD())
            touch(flat->id());
    return true;
}

void Reshape3D::end(bool commit)
{
    m_host.releaseEvents();
    Document *document = m_host.document();
    // Read before the gesture is reset below, because the host is told at the end whether the drag
    // had edited anything.
    const bool opened = m_gesture.transactionOpen;
    if (opened && commit) {
        // The final move with commit set has to come before commitTransaction, so that it belongs
        // to the same undo step as the drag.
        if (m_gesture.kind == ReshapeKind::RigPoint) {
            driveRigPoint(m_gesture.lastOrigin, m_gesture.lastDir, true);
        } else if (m_gesture.kind == ReshapeKind::SoftGoodsEnd && m_rig->hasLastDrop) {
            if (auto *run = qobject_cast<SoftGoodsObject *>(document->objectById(m_gesture.target))) {
                run->moveRigConnectionPoint(m_gesture.index, m_rig->lastDrop, true);
                if (SceneObject2D *flat = run->twoD())
                    touch(flat->id());
            }
        }
        m_rig->hasLastDrop = false;
        if (auto *shape = qobject_cast<SceneObject2D *>(document->objectById(m_gesture.target))) {
            // Tidying the shape belongs to the same transaction, so one undo takes it back with
            // the drag; after an abort it is not needed.
            shape->normalizeAfterEdit();
            regenerateContainer(shape);
        }
        document->commitTransaction();
    } else if (opened) {
        document->abortTransaction();
    }
    m_rig->hasLastDrop = false;
    const UniqueId target = m_gesture.target;
    m_gesture = Gesture();
    // The grips may still be on show, and the next press finds its object only through this id.
    m_gesture.target = target;
    m_host.reshapeEnded(opened);
}

void Reshape3D::insert(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz)
{
    Document *document = m_host.document();
    if (!document || m_gesture.transactionOpen)
        return;
    auto *shape = qobject_cast<SceneObject2D *>(document->objectById(m_gesture.target));
    const QStringList parts = id.split(QLatin1Char(':'));
    // Only base edge grips take a new vertex; a "te" id from the top face is turned down.
    if (!shape || parts.size() != 3 || parts[0] != QLatin1String("reshape") || parts[1] != QLatin1String("e"))
        return;
    bool ok = false;
    const int edge = parts[2].toInt(&ok, 10);
    const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(shape);
    glm::dvec3 o, d, hit;
    if (!ok || !xf.valid || !ray(ox, oy, oz, dx, dy, dz, o, d)
        || !planeHit(transformPoint(xf.M, 0, 0, 0), xf.n, o, d, hit))
        return;
    const glm::dvec3 local = transformPoint(glm::inverse(xf.M), hit.x, hit.y, hit.z);
    // Opened and closed within this call, so the gesture's own transactionOpen flag stays out of
    // it. An insert the shape refuses is aborted and leaves no undo step.
    document->openTransaction(tr("Insert Vertex"));
    if (shape->insertEditVertex(edge, QPointF(local.x, local.y))) {
        regenerateContainer(shape);
        document->commitTransaction();
    } else {
        document->abortTransaction();
    }
    m_host.reshaped();
}

bool Reshape3D::removeHovered()
{
    Document *document = m_host.document();
    // The prefix with its closing colon lets through base vertices only: "reshape:tv:3" and
    // "reshape:e:3" do not match, while "reshape:v:3" gives number 3 below.
    if (!document || m_gesture.transactionOpen || !m_activeHandle.startsWith(QLatin1String("reshape:v:")))
        return false;
    auto *shape = qobject_cast<SceneObject2D *>(document->objectById(m_gesture.target));
    if (!shape)
        return false;
    const int number = m_activeHandle.section(QLatin1Char(':'), 2, 2).toInt();
    const std::optional<SceneObject2D::EditHandle> handle = handleWithIndex(*shape, number);
    // Asked before the transaction opens, so a vertex that must stay costs no rollback.
    if (!handle || !handle->removable)
        return false;
    document->openTransaction(tr("Remove Vertex"));
    if (!shape->removeEditVertex(number)) {
        document->abortTransaction();
        return false;
    }
    regenerateContainer(shape);
    document->commitTransaction();
    // The id names a vertex that is gone; left in place, a second call could act on whatever holds
    // that number next.
    m_activeHandle.clear();
    m_host.reshaped();
    return true;
}

} // namespace VRO
