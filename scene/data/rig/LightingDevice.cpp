/*
 * Keeps a fixture's angles, joints, channel count and single hanging point in agreement. A
 * recompute runs the base step, writes the clamped pan and tilt into the joint children, then
 * looks up the footprint of the chosen mode. A duplicate needs its joint links moved to its own
 * children before the angles are applied. A drag reads the anchor from the hanging connection,
 * then either moves the device alone as a preview or hands the same anchor over for re-hanging.
 */
#include "scene/data/rig/LightingDevice.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMemberObject.h"

#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace VRO {

namespace {

const QString kHanging = QStringLiteral("hanging");

glm::dmat4 parentWorldMatrix(const SceneObject *object)
{
    // Equal to world × inverse(local), without inverting a local matrix that
    // a zero scale has made singular.
    const SceneObject *parent = object->placementParent();
    // An object that is its own placement parent counts as standing in the world; otherwise its
    // frame would be built from the very placement being solved for.
    return parent && parent != object ? parent->worldMatrix() : glm::dmat4(1.0);
}

// Moves `object` (rotation and scale kept) so that its local point `anchor`
// lands on the world point `target`.
void moveAnchorTo(SceneObject *object, const glm::dvec3 &anchor, const glm::dvec3 &target)
{
    // Solves target = parent × (location + rotation × (scale × anchor)) for location. With an
    // identity parent, no rotation, scale 1, anchor (0, 0, 2) and target (5, 0, 6), the location
    // becomes (5, 0, 4).
    const Transform3D local = object->localTransform();
    const glm::dvec3 p = glm::dvec3(glm::inverse(parentWorldMatrix(object)) * glm::dvec4(target, 1.0));
    Transform3D rotationOnly;
    rotationOnly.rotation = local.rotation;
    // The w of 0 makes the anchor an offset that is turned but not translated.
    const glm::dvec3 turned = glm::dvec3(rotationOnly.toMatrix() * glm::dvec4(local.scale * anchor, 0.0));
    const glm::dvec3 location = p - turned;
    // A parent scaled to nothing has no frame to solve in; the object stays.
    if (std::isfinite(location.x) && std::isfinite(location.y) && std::isfinite(location.z))
        object->setLocation(location);
}

// Pairs source and copy children by position, to any depth; the first entry
// of an id stays.
void mapCopies(const SceneGroup *source, SceneGroup *copy, std::unordered_map<UniqueId, SceneObject *> &map)
{
    const auto &from = source->childrenLink().linkedObjects();
    const auto &to = copy->childrenLink().linkedObjects();
    // The tail of a longer list stays unpaired. An entry that is no scene object is skipped on
    // both sides, so later pairs do not shift.
    const size_t n = std::min(from.size(), to.size());
    for (size_t i = 0; i < n; ++i) {
        const auto *a = qobject_cast<const SceneObject *>(from[i]);
        auto *b = qobject_cast<SceneObject *>(to[i]);
        if (!a || !b)
            continue;
        // A source group met again (a damaged file) is not walked twice.
        if (!map.emplace(a->id(), b).second)
            continue;
        const auto *groupA = qobject_cast<const SceneGroup *>(a);
        auto *groupB = qobject_cast<SceneGroup *>(b);
        if (groupA && groupB)
            mapCopies(groupA, groupB, map);
    }
}

void turnJoint(const AttributeLink &link, int axis, double angle)
{
    auto *joint = qobject_cast<SceneObject *>(link.linkedObject());
    if (!joint)
        return;
    // Only one component is replaced, so the joint keeps its other two angles; an equal angle
    // writes nothing.
    glm::dvec3 rotation = joint->rotation();
    if (rotation[axis] == angle) // false for NaN on either side
        return;
    rotation[axis] = angle;
    joint->setRotation(rotation);
}

void clampInto(AttributeFloat &value, double minimum, double maximum)
{
    // Equal, inverted or NaN limits mean no limit, which is why the test is negated. With limits 0
    // and 0 a value of 1.5 stays; with -1 and 1 it becomes 1.
    if (!(maximum > minimum))
        return;
    if (value.value() < minimum)
        value.setValue(minimum);
    else if (value.value() > maximum)
        value.setValue(maximum);
}

EditableAttribute angleRow(const QString &label, AttributeFloat *attribute, double minimum, double maximum)
{
    EditableAttribute row;
    row.label = label;
    row.attribute = attribute;
    row.hint = EditorHint::Rotation;
    // The same condition as in clampInto, so the row shows a range exactly when the value would be
    // clamped to it.
    if (maximum > minimum) {
        row.hasRange = true;
        row.minimum = minimum;
        row.maximum = maximum;
    }
    return row;
}

} // namespace

LightingDevice::LightingDevice()
{
    addAttribute(&m_pan, QStringLiteral("Pan"));
    addAttribute(&m_tilt, QStringLiteral("Tilt"));
    addAttribute(&m_panMin, QStringLiteral("PanMin"));
    addAttribute(&m_panMax, QStringLiteral("PanMax"));
    addAttribute(&m_tiltMin, QStringLiteral("TiltMin"));
    addAttribute(&m_tiltMax, QStringLiteral("TiltMax"));
    addAttribute(&m_panJoint, QStringLiteral("PanJoint"));
    addAttribute(&m_tiltJoint, QStringLiteral("TiltJoint"));
}

QString LightingDevice::typeName() const
{
    return QStringLiteral("LightingDevice");
}

void LightingDevice::recompute()
{
    CompositeObject::recompute();
    applyPanTilt();
    applyModeFootprint();
}

QList<EditableAttribute> LightingDevice::editableAttributes() const
{
    // The rows hand out writable attributes from a const method: an edit through a row changes
    // this device, not a copy.
    auto *self = const_cast<LightingDevice *>(this);
    return {angleRow(QStringLiteral("Pan"), &self->m_pan, m_panMin.value(), m_panMax.value()),
            angleRow(QStringLiteral("Tilt"), &self->m_tilt, m_tiltMin.value(), m_tiltMax.value())};
}

SceneObject *LightingDevice::duplicate(Document *document) const
{
    auto *copy = qobject_cast<LightingDevice *>(CompositeObject::duplicate(document));
    if (!copy)
        return nullptr;

    std::unordered_map<UniqueId, SceneObject *> map;
    // The device itself goes in first, so a joint link that names the device leads to the copy.
    map.emplace(id(), copy);
    mapCopies(this, copy, map);

    // A link that is null or leads outside the device is cleared on the copy, so that the copy
    // cannot turn a joint belonging to something else.
    const auto relink = [&map](const AttributeLink &source, AttributeLink &target) {
        const auto it = source.linkedId().isNull() ? map.end() : map.find(source.linkedId());
        if (it != map.end())
            target.setLink(it->second);
        else
            target.clearLink();
    };
    relink(m_panJoint, copy->m_panJoint);
    relink(m_tiltJoint, copy->m_tiltJoint);
    // Has to follow the relinking, because the angles are written through the joint links.
    copy->applyPanTilt();
    return copy;
}

void LightingDevice::onReferencedObjectRemoved(DocumentObject *removed)
{
    CompositeObject::onReferencedObjectRemoved(removed);
    if (!removed)
        return;
    const UniqueId removedId = removed->id();
    if (m_panJoint.linkedId() == removedId)
        m_panJoint.clearLink();
    if (m_tiltJoint.linkedId() == removedId)
        m_tiltJoint.clearLink();
}

std::vector<RigConnectionPoint> LightingDevice::rigConnectionPoints() const
{
    // Exactly one point is returned, hung or free; moveRigConnectionPoint relies on that when it
    // takes the front.
    RigConnectionPoint point;
    point.objectId = id();
    point.index = 0;
    point.role = 1;
    point.face = -1;
    glm::dvec3 anchor(0.0, 0.0, 0.0);
    if (Document *doc = document()) {
        for (const Connection *connection : rigConnectionsOf(doc, id())) {
            if (connection->connectionType() != kHanging)
                continue;
            point.connectionId = connection->id();
            // The from point is in the local space of the connection's "from" object. If the
            // device is at the other end, the connection is still reported but the anchor stays at
            // the local origin.
            if (connection->fromObject().linkedId() == id())
                anchor = connection->fromPoint();
            break;
        }
    }
    point.position = glm::dvec3(worldMatrix() * glm::dvec4(anchor, 1.0));
    return {point};
}

void LightingDevice::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    if (index != 0)
        return;
    const RigConnectionPoint point = rigConnectionPoints().front();
    // The point carries only a world position, so the local anchor is read again from its
    // connection; a free device is held by its origin.
    glm::dvec3 anchor(0.0, 0.0, 0.0);
    Document *doc = document();
    if (doc && !point.connectionId.isNull()) {
        const auto *connection = qobject_cast<const Connection *>(doc->objectById(point.connectionId));
        if (connection && connection->fromObject().linkedId() == id())
            anchor = connection->fromPoint();
    }
    if (commit) {
        // Hangs the device by its single hanging connection, or unhangs it
        // for a drop in free space; a refused host leaves it untouched.
        rehostHangingConnection(doc, this, target, anchor, true, {});
        return;
    }
    // The preview stands where the hang will put it.
    moveAnchorTo(this, anchor, hangingSeat(doc, *this, target, anchor));
}

void LightingDevice::applyPanTilt()
{
    // Clamping comes first and is stored, so the joints never see a value outside valid limits. A
    // pan of 4 with limits -3 and 3 is kept as 3, and widening the limits later does not bring 4
    // back.
    clampInto(m_pan, m_panMin.value(), m_panMax.value());
    clampInto(m_tilt, m_tiltMin.value(), m_tiltMax.value());
    turnJoint(m_panJoint, 2, m_pan.value());
    turnJoint(m_tiltJoint, 0, m_tilt.value());
}

void LightingDevice::applyModeFootprint()
{
    // These attributes are found by name; one that is absent or of another kind gives null and
    // leaves the footprint as it was.
    const auto *mode = dynamic_cast<const AttributeString *>(attributeByName(QStringLiteral("mode")));
    const auto *modes = dynamic_cast<const AttributeStringList *>(attributeByName(QStringLiteral("dmxModes")));
    const auto *footprints = dynamic_cast<const AttributeIntList *>(attributeByName(QStringLiteral("modeFootprints")));
    auto *footprint = dynamic_cast<AttributeInt *>(attributeByName(QStringLiteral("footprint")));
    if (!mode || !modes || !footprints || !footprint || mode->value().isEmpty())
        return;
    const std::vector<QString> &names = modes->value();
    const std::vector<int> &counts = footprints->value();
    // Names and counts match by index. With names A, B and counts 16, 24, mode B gives 24; with
    // the single count 16, B is not reached and the footprint stays.
    const size_t n = std::min(names.size(), counts.size());
    for (size_t i = 0; i < n; ++i) {
        if (names[i] != mode->value())
            continue;
        // Only the first entry of the name counts, whatever it holds.
        if (counts[i] > 0)
            footprint->setValue(counts[i]);
        return;
    }
}

void LightingDevice::applySchemaFromType(const ObjectType *type)
{
    if (type)
        applySharedSchema(type->sharedAttributeDefinitions());
}

void LightingDevice::setPanLimits(double minimum, double maximum)
{
    // Pan itself is not touched here; it is clamped to the new limits by applyPanTilt.
    m_panMin.setValue(minimum);
    m_panMax.setValue(maximum);
}

void LightingDevice::setTiltLimits(double minimum, double maximum)
{
    m_tiltMin.setValue(minimum);
    m_tiltMax.setValue(maximum);
}

} // namespace VRO
