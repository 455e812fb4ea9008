/*
 * Gives a truss or pipe member its geometry, its mesh and its joints to other members. Sizes are
 * read from the linked equipment through profile(), and the centre line, chords, braces and end
 * faces are derived from them and the world matrix on each call; the mesh is the part that is
 * cached. Ends are stored as id links and resolved through the owning document, and a joint
 * consists of two links, one on each member, which the joining and freeing code writes together.
 * The free functions at the end walk those links, or the whole document, to find spans and open
 * faces.
 */
#include "scene/data/rig/RigMemberObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/SceneObject3D.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace VRO {

namespace {

constexpr double minSize = 1e-9;
constexpr double defaultLength = 20000.0;
constexpr double defaultTrussSize = 3000.0;
constexpr double defaultChordDiameter = 500.0;
constexpr double defaultPipeDiameter = 483.0;

glm::dvec3 transformPoint(const glm::dmat4 &m, const glm::dvec3 &p)
{
    return glm::dvec3(m * glm::dvec4(p, 1.0));
}

RigMemberObject *memberById(Document *document, const UniqueId &id)
{
    return (document && !id.isNull()) ? qobject_cast<RigMemberObject *>(document->objectById(id)) : nullptr;
}

} // namespace

RigMemberObject::RigMemberObject()
{
    addAttribute(&m_startConnection, QStringLiteral("StartConnection"));
    addAttribute(&m_endConnection, QStringLiteral("EndConnection"));
}

QString RigMemberObject::typeName() const
{
    return QStringLiteral("RigMemberObject");
}

EquipmentObject *RigMemberObject::equipment() const
{
    return qobject_cast<EquipmentObject *>(m_object2D.linkedObject());
}

// Without equipment the default profile is returned: a truss of length 0, which the geometry
// methods turn into empty results.
RigMemberObject::Profile RigMemberObject::profile() const
{
    Profile p;
    const EquipmentObject *eq = equipment();
    if (!eq)
        return p;
    // The type name decides, in any letter case: a name such as "Straight Truss" gives Truss and a
    // name without that word gives Pipe.
    p.kind = eq->equipmentTypeName().contains(QLatin1String("Truss"), Qt::CaseInsensitive) ? Truss : Pipe;
    // Scans read every member: the attributes are found once, not by name each time.
    const EquipmentObject::RigSizeAttributes &sizes = eq->rigSizeAttributes();
    p.length = EquipmentObject::schemaFloatValue(sizes.length, defaultLength);
    if (p.kind == Truss) {
        p.width = EquipmentObject::schemaFloatValue(sizes.width, defaultTrussSize);
        p.height = EquipmentObject::schemaFloatValue(sizes.height, defaultTrussSize);
        p.chordDiameter = EquipmentObject::schemaFloatValue(sizes.chordDiameter, defaultChordDiameter);
    } else {
        const double diameter = EquipmentObject::schemaFloatValue(sizes.diameter, defaultPipeDiameter);
        p.width = p.height = p.chordDiameter = diameter;
    }
    p.shape = RigMesh::shapeFromName(sizes.crossSectionShape ? sizes.crossSectionShape->value() : QString());
    return p;
}

RigMemberObject::Kind RigMemberObject::kind() const
{
    return profile().kind;
}

double RigMemberObject::memberLength() const
{
    return profile().length;
}

double RigMemberObject::memberWidth() const
{
    return profile().width;
}

double RigMemberObject::memberHeight() const
{
    return profile().height;
}

double RigMemberObject::memberChordDiameter() const
{
    return profile().chordDiameter;
}

RigMesh::Shape RigMemberObject::crossSectionShape() const
{
    return profile().shape;
}

glm::dvec3 RigMemberObject::upNormalWorld() const
{
    // The zero w component drops the translation, and dividing by the length removes scale; a
    // collapsed matrix falls back to world Z.
    const glm::dvec3 up(worldMatrix() * glm::dvec4(0.0, 0.0, 1.0, 0.0));
    const double length = glm::length(up);
    return length > 1e-12 ? up / length : glm::dvec3(0.0, 0.0, 1.0);
}

std::vector<glm::dvec3> RigMemberObject::centreLineLocal() const
{
    const double length = memberLength();
    if (!equipment() || !(length > minSize))
        return {};
    return {{-length / 2.0, 0.0, 0.0}, {length / 2.0, 0.0, 0.0}};
}

std::vector<glm::dvec3> RigMemberObject::centreLineWorld() const
{
    std::vector<glm::dvec3> line = centreLineLocal();
    if (line.empty())
        return line;
    const glm::dmat4 world = worldMatrix();
    for (glm::dvec3 &p : line)
        p = transformPoint(world, p);
    return line;
}

// A pipe yields its centre line for either side. A truss yields the chords at the highest or
// lowest member Z: a 3000 by 3000 triangular section has one Top chord at (0, 1500) and two Bottom
// chords at (-1500, -1500) and (1500, -1500), while a flat one gives the same two for both sides.
std::vector<RigMemberObject::AttachmentChord> RigMemberObject::attachmentChordsWorld(ChordSide side) const
{
    std::vector<AttachmentChord> out;
    const Profile p = profile();
    if (!(p.length > minSize))
        return out;
    const glm::dmat4 world = worldMatrix();
    const double radius = p.chordDiameter / 2.0;
    const double x0 = -p.length / 2.0;
    const double x1 = p.length / 2.0;
    if (p.kind == Pipe) {
        out.push_back({transformPoint(world, {x0, 0.0, 0.0}), transformPoint(world, {x1, 0.0, 0.0}), radius, {0.0, 0.0}});
        return out;
    }
    const std::vector<glm::dvec2> layout = RigMesh::chordLayout(p.shape, p.width, p.height);
    if (layout.empty())
        return out;
    double extreme = layout.front().y;
    for (const glm::dvec2 &c : layout)
        extreme = side == Top ? std::max(extreme, c.y) : std::min(extreme, c.y);
    out.reserve(2);
    for (const glm::dvec2 &c : layout) {
        // The tolerance keeps both chords of a circular section, whose heights come from separate
        // sine calls and may differ in the last bits.
        if (std::abs(c.y - extreme) > 1e-6)
            continue;
        out.push_back({transformPoint(world, {x0, c.x, c.y}), transformPoint(world, {x1, c.x, c.y}), radius, c});
    }
    return out;
}

std::vector<RigMesh::BraceInstance> RigMemberObject::braceInstancesWorld() const
{
    const Profile p = profile();
    if (p.kind == Pipe)
        return {};
    std::vector<RigMesh::BraceInstance> braces =
        RigMesh::trussBraceInstances(p.shape, p.length, p.width, p.height, p.chordDiameter);
    if (braces.empty())
        return braces;
    const glm::dmat4 world = worldMatrix();
    for (RigMesh::BraceInstance &brace : braces) {
        brace.from = transformPoint(world, brace.from);
        brace.to = transformPoint(world, brace.to);
    }
    return braces;
}

RigMemberObject *RigMemberObject::resolveEnd(int end) const
{
    // An id that finds no member in the owning document gives null, so the end then counts as
    // free.
    return memberById(ownerDocument(), endLink(end).linkedId());
}

std::vector<ConnectionFace> RigMemberObject::connectionFaces() const
{
    std::vector<ConnectionFace> faces;
    const std::vector<glm::dvec3> line = centreLineWorld();
    if (line.size() < 2)
        return faces;
    glm::dvec3 axis = line[1] - line[0];
    const double length = glm::length(axis);
    if (length > 1e-12)
        axis /= length;
    const glm::dvec3 up = upNormalWorld();
    const Profile p = profile();
    faces.reserve(2);
    for (int face = 0; face < 2; ++face) {
        ConnectionFace f;
        f.memberId = id();
        f.face = face;
        f.centre = line[std::size_t(face)];
        f.normal = face == 0 ? -axis : axis;
        f.up = up;
        f.width = p.width;
        f.height = p.height;
        f.free = resolveEnd(face) == nullptr;
        faces.push_back(f);
    }
    return faces;
}

RigMemberObject *RigMemberObject::connectedMember(int end) const
{
    // endLink() takes any value other than 0 as end 1, so the range is checked before it is
    // called.
    if (end != 0 && end != 1)
        return nullptr;
    return resolveEnd(end);
}

bool RigMemberObject::isFaceFree(int end) const
{
    if (end != 0 && end != 1)
        return false;
    return resolveEnd(end) == nullptr;
}

std::vector<RigConnectionPoint> RigMemberObject::rigConnectionPoints() const
{
    std::vector<RigConnectionPoint> points;
    for (const ConnectionFace &face : connectionFaces()) {
        RigConnectionPoint point;
        point.objectId = id();
        point.index = face.face;
        point.face = face.face;
        point.position = face.centre;
        point.role = 0;
        points.push_back(point);
    }
    return points;
}

// Stretches the member between the opposite end and the drop point. With the fixed end at (0, 0,
// 0) and end 1 dropped at (3000, 4000, 0), the length becomes 5000, the axis (0.6, 0.8, 0), the
// yaw about 53.13 degrees, the pitch 0 and the new centre (1500, 2000, 0).
void RigMemberObject::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    if (index != 0 && index != 1)
        return;
    const std::vector<glm::dvec3> line = centreLineWorld();
    if (line.size() < 2)
        return;
    const glm::dvec3 fixed = line[std::size_t(index ^ 1)];
    const glm::dvec3 &dropped = target.point;
    const double distance = glm::length(dropped - fixed);
    // Too short a span has no usable direction, and NaN or infinity would spoil the transform, so
    // the member stays as it was.
    if (!(distance >= 1e-6) || !std::isfinite(distance))
        return;

    // The axis runs from end 0 to end 1 whichever end is dragged, so the ends do not swap.
    const glm::dvec3 axis = index == 1 ? (dropped - fixed) / distance : (fixed - dropped) / distance;
    const double yaw = std::atan2(axis.y, axis.x);
    // Rounding can push axis.z just past 1, where asin gives NaN, hence the clamp.
    const double pitch = std::asin(std::clamp(axis.z, -1.0, 1.0));
    // The roll about the member's own axis and the scale are kept; the pitch is negated because a
    // right-handed turn about Y tips +X downwards.
    const Transform3D world = worldTransform();
    const Transform3D aimed{(dropped + fixed) / 2.0, {world.rotation.x, -pitch, yaw}, world.scale};

    // The parent's matrix is recovered from the current world and local ones, so both must be read
    // before the setters below change them.
    const glm::dmat4 localNow = localTransform().toMatrix();
    const glm::dmat4 parent = worldMatrix() * glm::inverse(localNow);
    const Transform3D local = Transform3D::fromMatrix(glm::inverse(parent) * aimed.toMatrix());
    setLocation(local.location);
    setRotation(local.rotation);
    setScale(local.scale);

    // The new length has to reach the equipment before the mesh is rebuilt, since regenerateMesh()
    // reads it back through profile().
    if (EquipmentObject *eq = equipment())
        eq->setSchemaFloat(QStringLiteral("length"), distance);
    regenerateMesh();

    if (!commit)
        return;
    Document *document = ownerDocument();
    // Dropped on no face, the end is just freed. The class's own static disconnect() hides
    // QObject's, so this call clears links and not signals.
    if (!document || target.face < 0) {
        disconnect(this, index);
        return;
    }
    RigMemberObject *other = memberById(document, target.targetId);
    // The end is freed before the target is tested: if it was already joined to that same face,
    // both links are cleared here and the face then tests as free. When one of the tests below
    // fails, the end stays unjoined.
    disconnect(this, index);
    if (!other || other == this || (target.face != 0 && target.face != 1))
        return;
    if (other->resolveEnd(target.face))
        return;
    endLink(index).setLink(other);
    other->endLink(target.face).setLink(this);
}

void RigMemberObject::regenerateMesh()
{
    EquipmentObject *eq = equipment();
    SceneObject3D *mesh = threeD();
    if (!eq || !mesh)
        return;
    const Profile p = profile();
    // The content hash catches a mesh that something else has changed since the last build, which
    // the profile alone would not show.
    if (m_builtValid && p == m_builtProfile && mesh->meshContentHash() == m_builtMeshHash)
        return;
    if (!(p.length > minSize)) {
        mesh->setMesh({}, {});
    } else if (p.kind == Pipe) {
        // A pipe's sizes are all its diameter.
        mesh->setMesh(RigMesh::buildPipe(p.length, p.chordDiameter), RigMesh::buildPipeEdges(p.length, p.chordDiameter));
    } else {
        // The mesh holds the rails alone; the braces are delivered separately by
        // braceInstancesWorld().
        mesh->setMesh(RigMesh::buildTrussRails(p.shape, p.length, p.width, p.height, p.chordDiameter),
                      RigMesh::buildTrussRailEdges(p.shape, p.length, p.width, p.height, p.chordDiameter));
    }
    m_builtProfile = p;
    m_builtMeshHash = mesh->meshContentHash();
    m_builtValid = true;
}

SceneObject *RigMemberObject::duplicate(Document *document) const
{
    SceneObject *copy = ComputedGeometryObject::duplicate(document);
    if (auto *member = qobject_cast<RigMemberObject *>(copy)) {
        // Any links carried over would name the source's partners, which still link back to the
        // source, so both are dropped.
        member->m_startConnection.clearLink();
        member->m_endConnection.clearLink();
        member->regenerateMesh();
    }
    return copy;
}

void RigMemberObject::onReferencedObjectRemoved(DocumentObject *removed)
{
    ComputedGeometryObject::onReferencedObjectRemoved(removed);
    if (!removed)
        return;
    if (m_startConnection.linkedId() == removed->id())
        m_startConnection.clearLink();
    if (m_endConnection.linkedId() == removed->id())
        m_endConnection.clearLink();
}

// Overwrites the two ends without telling earlier partners, so free them with disconnect() first.
void RigMemberObject::connect(RigMemberObject *a, int endA, RigMemberObject *b, int endB)
{
    if (!a || !b)
        return;
    a->endLink(endA).setLink(b);
    b->endLink(endB).setLink(a);
}

void RigMemberObject::disconnect(RigMemberObject *member, int end)
{
    if (!member || (end != 0 && end != 1))
        return;
    // The link does not say which end of the partner it meets, so both of the partner's links are
    // compared with this member's id.
    if (RigMemberObject *partner = member->resolveEnd(end)) {
        if (partner->m_startConnection.linkedId() == member->id())
            partner->m_startConnection.clearLink();
        if (partner->m_endConnection.linkedId() == member->id())
            partner->m_endConnection.clearLink();
    }
    // Cleared even when no partner was found, which removes an id that no longer resolves.
    member->endLink(end).clearLink();
}

RigMemberObject *RigMemberObject::wrapGeneric(Document *document, EquipmentObject *equipment,
                                              const glm::dvec3 &position, double rotation)
{
    if (!document || !equipment || document->objectById(equipment->id()) != equipment)
        return nullptr;
    auto *type = qobject_cast<ObjectType *>(equipment->objectTypeLink().linkedObject());
    if (!type) {
        type = ensureEquipmentObjectType(document, QStringLiteral("Straight Truss"));
        if (!type)
            return nullptr;
        // The equipment is classified too, so it reads as a truss with the
        // type's schema values rather than as a pipe without any.
        equipment->objectTypeLink().setLink(type);
        if (equipment->dynamicAttributes().empty())
            equipment->applySchemaFromType(type);
    }

    auto *mesh = document->addObject<SceneObject3D>(nullptr, type);
    auto *member = document->addObject<RigMemberObject>(nullptr, type);
    member->setLabel(equipment->label());
    member->setLocation(position);
    member->setRotation({0.0, 0.0, rotation});
    // The pair must be set before regenerateMesh(), which does nothing unless both halves are
    // there.
    member->setPair(equipment, mesh);
    member->regenerateMesh();
    return member;
}

// Depth-first walk with a stack. For three members in a row, starting at the middle one, the
// result is the middle, then the neighbour at its end 1, then the one at its end 0, because the
// last one pushed is taken first.
std::vector<UniqueId> connectedSpanIds(Document *document, const UniqueId &memberId, bool throughConnections)
{
    std::vector<UniqueId> result;
    RigMemberObject *start = memberById(document, memberId);
    if (!start)
        return result;
    std::unordered_set<UniqueId> visited{memberId};
    std::vector<RigMemberObject *> stack{start};
    const auto visit = [&](const UniqueId &id) {
        if (id.isNull() || visited.count(id))
            return;
        if (RigMemberObject *member = memberById(document, id)) {
            // Marked when pushed, not when popped, so members joined in a ring are listed once and
            // the walk ends.
            visited.insert(id);
            stack.push_back(member);
        }
    };
    while (!stack.empty()) {
        RigMemberObject *member = stack.back();
        stack.pop_back();
        result.push_back(member->id());
        if (member->ownerDocument()) {
            visit(member->startConnectionLink().linkedId());
            visit(member->endConnectionLink().linkedId());
        }
        if (!throughConnections)
            continue;
        for (const UniqueId &dependent : document->dependencyGraph().dependents(member->id())) {
            const auto *connection = qobject_cast<const Connection *>(document->objectById(dependent));
            if (!connection)
                continue;
            // The partner is whichever end of the connection is not this member; visit() ignores
            // it if it is not a rig member.
            const UniqueId partner = connection->fromObject().linkedId() == member->id()
                                         ? connection->toObject().linkedId()
                                         : connection->fromObject().linkedId();
            visit(partner);
        }
    }
    return result;
}

std::vector<ConnectionFace> freeConnectionFacesInSpan(Document *document, const UniqueId &memberId)
{
    std::vector<ConnectionFace> out;
    for (const UniqueId &id : connectedSpanIds(document, memberId, false)) {
        if (const RigMemberObject *member = memberById(document, id)) {
            for (const ConnectionFace &face : member->connectionFaces()) {
                if (face.free)
                    out.push_back(face);
            }
        }
    }
    return out;
}

std::vector<ConnectionFace> collectFreeConnectionFaces(Document *document)
{
    std::vector<ConnectionFace> out;
    if (!document)
        return out;
    for (const auto &object : document->objects()) {
        if (const auto *member = qobject_cast<const RigMemberObject *>(object.get())) {
            for (const ConnectionFace &face : member->connectionFaces()) {
                if (face.free)
                    out.push_back(face);
            }
        }
    }
    return out;
}

} // namespace VRO
