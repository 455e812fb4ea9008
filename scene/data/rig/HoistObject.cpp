/*
 * Keeps three descriptions of a chain hoist in step: the body position and chain end, the schema
 * values on the plan symbol, and the mesh. Changes to the hoist are written to the plan, changes
 * to the plan are applied back to the hoist, and changes to the host shift the body or hook so
 * that the chain still meets its anchor. Two flags stop these signal handlers from answering their
 * own writes. regenerateMesh() renews the plan and host subscriptions before it builds triangles,
 * so a recompute also picks up a changed hanging connection.
 */
#include "scene/data/rig/HoistObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMesh.h"
#include "scene/data/rig/SceneObject3D.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <array>
#include <cmath>

namespace VRO {

namespace {

constexpr double defaultChain = HoistObject::kDefaultChain;
constexpr double chainRadius = 120.0;
constexpr int chainSides = 6;
// Half extents about the body centre, so the box is 2000 by 2600 by 3500 and its underside lies at
// z = -1750.
constexpr double bodyHalfX = 1000.0;
constexpr double bodyHalfY = 1300.0;
constexpr double bodyHalfZ = 1750.0;

AttributeFloat *floatAttribute(const EquipmentObject *plan, const QString &name)
{
    return plan ? dynamic_cast<AttributeFloat *>(plan->attributeByName(name)) : nullptr;
}

bool isFinite(const glm::dvec3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::dvec3 transformPoint(const glm::dmat4 &m, const glm::dvec3 &p)
{
    return glm::dvec3(m * glm::dvec4(p, 1.0));
}

// The body box, then the chain from the centre of its underside to `hook`.
void buildHoistMesh(const glm::dvec3 &hook, std::vector<glm::dvec3> &triangles, std::vector<glm::dvec3> &edges)
{
    const std::array<glm::dvec3, 8> p{{
        {-bodyHalfX, -bodyHalfY, -bodyHalfZ},
        {bodyHalfX, -bodyHalfY, -bodyHalfZ},
        {bodyHalfX, bodyHalfY, -bodyHalfZ},
        {-bodyHalfX, bodyHalfY, -bodyHalfZ},
        {-bodyHalfX, -bodyHalfY, bodyHalfZ},
        {bodyHalfX, -bodyHalfY, bodyHalfZ},
        {bodyHalfX, bodyHalfY, bodyHalfZ},
        {-bodyHalfX, bodyHalfY, bodyHalfZ},
    }};
    // Each face runs counter-clockwise seen from outside, which makes its normal point outwards;
    // {0, 3, 2, 1} is the underside, facing down.
    static constexpr int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    static constexpr int boxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    triangles.reserve(36 + 12 * chainSides);
    edges.reserve(26);
    for (const auto &f : faces) {
        triangles.insert(triangles.end(), {p[f[0]], p[f[1]], p[f[2]], p[f[0]], p[f[2]], p[f[3]]});
    }
    for (const auto &e : boxEdges)
        edges.insert(edges.end(), {p[e[0]], p[e[1]]});

    const glm::dvec3 top(0.0, 0.0, -bodyHalfZ);
    // A hook at the centre of the underside gives the tube no direction, so the box is then drawn
    // alone, as it is for a non-finite hook.
    if (isFinite(hook) && glm::length(hook - top) > 1e-6) {
        RigMesh::appendTube(triangles, top, hook, chainRadius, chainSides, true);
        edges.insert(edges.end(), {top, hook});
    }
}

} // namespace

HoistObject::HoistObject()
{
    addAttribute(&m_chainEnd, QStringLiteral("ChainEnd"));
    connect(this, &DocumentObject::objectChanged, this, [this] { syncSchemaFromGeometry(); });
}

QString HoistObject::typeName() const
{
    return QStringLiteral("HoistObject");
}

EquipmentObject *HoistObject::equipment() const
{
    return qobject_cast<EquipmentObject *>(m_object2D.linkedObject());
}

void HoistObject::setPair(SceneObject2D *twoD, SceneObject3D *threeD)
{
    ComputedGeometryObject::setPair(twoD, threeD);
    syncPlanConnection();
}

double HoistObject::trimHeight() const
{
    return worldTransform().location.z;
}

// With an unrotated body at z = 8000 and the hook at z = 3000, the chain end is -5000; a height of
// 9000 keeps the hook at 3000 and stores -6000.
void HoistObject::setTrimHeight(double height)
{
    const glm::dmat4 world = worldMatrix();
    if (!std::isfinite(height) || std::abs(height - world[3].z) < 1e-6)
        return;
    // Taken before the move: without a stored chain end the hook may itself depend on the trim
    // height, and would shift with the body.
    const glm::dvec3 hook = transformPoint(world, chainEndLocal());
    setWorldLocation(this, glm::dvec3(world[3].x, world[3].y, height));
    // Stored explicitly, even when shorter than the default chain.
    m_chainEnd.setValue(transformPoint(glm::inverse(worldMatrix()), hook));
    regenerateMesh();
}

// A missing plan value falls back to the body's elevation, a chain reaching down to z = 0; a body
// at or below 0 gives 0.
double HoistObject::chainDrop() const
{
    if (const AttributeFloat *drop = floatAttribute(equipment(), QStringLiteral("chainDrop")))
        return std::abs(drop->value());
    const double z = trimHeight();
    return z > 0.0 ? z : 0.0;
}

glm::dvec3 HoistObject::chainEndLocal() const
{
    const glm::dvec3 &end = m_chainEnd.value();
    if (glm::length(end) > 1e-6)
        return end;
    // The default is also the minimum here: a drop of 3000 gives -5000, one of 8000 gives -8000. A
    // stored chain end is returned above and may be shorter.
    const double drop = chainDrop();
    // "!(drop >= ...)" also sends a non-finite drop to the default chain.
    return glm::dvec3(0.0, 0.0, !(drop >= defaultChain) || !std::isfinite(drop) ? -defaultChain : -drop);
}

bool HoistObject::isHouseRiggingPoint() const
{
    const EquipmentObject *plan = equipment();
    return plan && plan->schemaBool(QStringLiteral("houseRiggingPoint"), false);
}

// Drop is the vertical part and length the straight distance: an end of (3000, 0, -4000) gives
// chainDrop 4000 and chainLength 5000.
void HoistObject::syncSchemaFromGeometry()
{
    EquipmentObject *plan = equipment();
    if (!plan || m_syncingSchema)
        return;
    // While this is set, a change signal from the plan finds applySchemaToGeometry() closed, so
    // half-written values are not read back.
    m_syncingSchema = true;
    const glm::dvec3 v = chainEndLocal();
    const glm::dvec3 &stored = m_chainEnd.value();
    const double drop = glm::length(stored) > 1e-6 ? std::abs(stored.z) : std::abs(v.z);
    plan->setSchemaFloat(QStringLiteral("chainDrop"), drop);
    plan->setSchemaFloat(QStringLiteral("chainLength"), glm::length(v));
    const double z = trimHeight();
    if (floatAttribute(plan, QStringLiteral("insertHeight")))
        plan->setSchemaFloat(QStringLiteral("insertHeight"), z);
    else
        plan->setSchemaFloat(QStringLiteral("trimHeight"), z);
    m_syncingSchema = false;
}

void HoistObject::applySchemaToGeometry()
{
    EquipmentObject *plan = equipment();
    if (!plan || m_syncingSchema)
        return;
    m_syncingSchema = true;
    const AttributeFloat *heightAttribute = floatAttribute(plan, QStringLiteral("insertHeight"));
    if (!heightAttribute)
        heightAttribute = floatAttribute(plan, QStringLiteral("trimHeight"));
    const AttributeFloat *dropAttribute = floatAttribute(plan, QStringLiteral("chainDrop"));
    const double drop = dropAttribute ? std::abs(dropAttribute->value()) : 0.0;
    // Decided before the height is applied, since setTrimHeight() rewrites the chain end. If only
    // the height goes from 8000 to 9000 with a drop of 5000, the chain becomes 6000; comparing
    // after that would take the plan's old 5000 for an edit and pull the hook up.
    const double current = std::abs(chainEndLocal().z);
    const bool chainChanges = dropAttribute && std::isfinite(drop) && std::abs(drop - current) > 1e-6;

    // Height first, so that a chain set together with it keeps its new drop.
    if (heightAttribute && std::abs(heightAttribute->value() - trimHeight()) > 1e-6)
        setTrimHeight(heightAttribute->value());
    if (chainChanges) {
        glm::dvec3 end = m_chainEnd.value();
        if (glm::length(end) <= 1e-6)
            end = glm::dvec3(0.0);
        m_chainEnd.setValue(glm::dvec3(end.x, end.y, -drop));
    }
    regenerateMesh();
    // Cleared before the write-back, which would otherwise return at once and leave the plan with
    // the old drop.
    m_syncingSchema = false;
    syncSchemaFromGeometry();
}

Connection *HoistObject::hangingConnection() const
{
    Document *doc = ownerDocument();
    if (!doc)
        return nullptr;
    for (Connection *connection : rigConnectionsOf(doc, id())) {
        if (connection->connectionType() == QLatin1String("hanging") && connection->fromObject().linkedId() == id())
            return connection;
    }
    return nullptr;
}

void HoistObject::syncPlanConnection()
{
    if (EquipmentObject *plan = equipment()) {
        // A live handle tests true, so repeated calls from regenerateMesh() do not add a second
        // handler.
        if (m_planConnection)
            return;
        m_planConnection = connect(plan, &DocumentObject::objectChanged, this, [this] { applySchemaToGeometry(); });
        return;
    }
    disconnect(m_planConnection);
    m_planConnection = QMetaObject::Connection();
}

void HoistObject::syncHostConnection()
{
    // With an attach parent left in place, a host move could carry the hoist through its frame and
    // again through followHost().
    flattenAttachParent(this);
    subscribeToHost();
}

void HoistObject::subscribeToHost()
{
    SceneObject *wanted = nullptr;
    if (Document *doc = ownerDocument()) {
        if (const Connection *connection = hangingConnection())
            wanted = qobject_cast<SceneObject *>(doc->objectById(connection->toObject().linkedId()));
    }
    // Hanging from oneself would feed the hoist's own moves back to it.
    if (wanted == this)
        wanted = nullptr;
    SceneObject *current = m_host.data();
    // The handle is compared too: m_host turns null when the host is destroyed, and a null host
    // must also mean no connection.
    if (wanted == current && bool(m_hostConnection) == (wanted != nullptr))
        return;
    disconnect(m_hostConnection);
    m_hostConnection = QMetaObject::Connection();
    m_host = wanted;
    if (wanted)
        m_hostConnection = connect(wanted, &DocumentObject::objectChanged, this, [this] { followHost(); });
}

// Works from the anchor, the connection's point on the host in world space. A house rigging point
// keeps its body fixed and only the chain end moves; other hoists shift sideways with the anchor.
void HoistObject::followHost()
{
    if (m_followingHost || !m_host)
        return;
    const Connection *connection = hangingConnection();
    if (!connection)
        return;
    const glm::dvec3 anchor = transformPoint(m_host->worldMatrix(), connection->toPoint());
    if (!isFinite(anchor))
        return;
    m_followingHost = true;
    if (!isHouseRiggingPoint()) {
        const glm::dmat4 world = worldMatrix();
        const glm::dvec3 origin(world[3]);
        const glm::dvec3 hook = transformPoint(world, chainEndLocal());
        // A truss raised to the body or past it is still lifted from above:
        // the body goes one default chain over it, as when placed there.
        const double height = anchor.z < origin.z ? origin.z : anchor.z + kDefaultChain;
        // Subtracting the hook's offset from the body keeps the slant of the chain. With the body
        // at z = 8000, an anchor at 6000 leaves the height alone, while one at 9000 puts the body
        // at 14000.
        const glm::dvec3 wanted(anchor.x - (hook.x - origin.x), anchor.y - (hook.y - origin.y), height);
        const glm::dvec3 local = transformPoint(glm::inverse(hangingParentFrame(this)), wanted);
        if (glm::length(local - location()) > 1e-6)
            setLocation(local);
    }
    glm::dvec3 end = transformPoint(glm::inverse(worldMatrix()), anchor);
    // The hook never rises above the body centre.
    if (end.z >= 0.0)
        end.z = 0.0;
    if (glm::length(end - m_chainEnd.value()) > 1e-6)
        m_chainEnd.setValue(end);
    regenerateMesh();
    m_followingHost = false;
}

void HoistObject::recompute()
{
    // Syncs the plan and host connections first.
    regenerateMesh();
    syncSchemaFromGeometry();
}

void HoistObject::regenerateMesh()
{
    // Done even without a 3D half, so a hoist with no mesh still follows its plan and host.
    syncPlanConnection();
    syncHostConnection();
    SceneObject3D *mesh = threeD();
    if (!mesh)
        return;
    std::vector<glm::dvec3> triangles;
    std::vector<glm::dvec3> edges;
    buildHoistMesh(chainEndLocal(), triangles, edges);
    mesh->setMesh(triangles, edges);
}

void HoistObject::onLinksRestored()
{
    ComputedGeometryObject::onLinksRestored();
    syncPlanConnection();
    // Subscribes without flattening, so this step does not rewrite the hoist's placement while
    // links are being restored.
    subscribeToHost();
}

std::vector<RigConnectionPoint> HoistObject::rigConnectionPoints() const
{
    RigConnectionPoint point;
    point.objectId = id();
    point.index = 0;
    point.position = transformPoint(worldMatrix(), chainEndLocal());
    point.role = 2;
    if (const Connection *connection = hangingConnection())
        point.connectionId = connection->id();
    point.face = -1;
    return {point};
}

// Drags the hook while the body stays. Without commit the work ends at the chain end and mesh; a
// commit also writes the plan and moves the hanging connection to the target, or drops it when the
// target names no object.
void HoistObject::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    if (index != 0 || !isFinite(target.point))
        return;
    glm::dvec3 end = transformPoint(glm::inverse(worldMatrix()), target.point);
    if (end.z >= 0.0)
        end.z = 0.0;
    m_chainEnd.setValue(end);
    regenerateMesh();
    if (!commit)
        return;
    syncSchemaFromGeometry();
    rehostHangingConnection(ownerDocument(), this, target, end, false, {});
    syncHostConnection();
}

bool HoistObject::followsHostRigidly() const
{
    return false;
}

} // namespace VRO
