/*
 * Converts the placement of objects between the frame of a group and that of the group's parent.
 * groupCentre picks the location of a new group, placeInGroup subtracts it from the members, and
 * placeOutOfGroup folds a group's placement back into one child.
 */
#include "ops/GroupPlacement.h"

#include "scene/data/document/SceneObject.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace VRO::Ops {
namespace {

bool hung(const SceneObject *member)
{
    return member->attachParentLink().linkedObject() != nullptr;
}

} // namespace

glm::dvec3 groupCentre(const QList<SceneObject *> &members, const SceneObject *parent)
{
    // An empty list gives the origin rather than a division by zero.
    if (members.isEmpty())
        return {};
    const glm::dmat4 fromWorld = parent ? glm::inverse(parent->worldMatrix()) : glm::dmat4(1.0);
    double cx = 0.0, cy = 0.0;
    for (const SceneObject *member : members) {
        const glm::dvec3 at = hung(member) ? glm::dvec3(fromWorld * member->worldMatrix()[3]) : member->location();
        cx += at.x;
        cy += at.y;
    }
    return {cx / double(members.size()), cy / double(members.size()), 0.0};
}

void placeInGroup(const QList<SceneObject *> &members, const glm::dvec3 &centre)
{
    for (SceneObject *member : members)
        if (!hung(member))
            member->setLocation(member->location() - centre);
}

void placeOutOfGroup(const SceneObject &group, SceneObject *child)
{
    if (hung(child))
        return;
    const glm::dvec3 gl = group.location();
    const double theta = group.rotation().z;
    const glm::dvec3 gs = group.scale();
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const glm::dvec3 l = child->location();
    const glm::dvec3 r = child->rotation();
    const glm::dvec3 k = child->scale();
    // Scale, then turn, then shift: with a quarter turn, scale 2 and the group at (100, 0), local
    // (10, 0) lands at (100, 20).
    child->setLocation(
        {gl.x + gs.x * c * l.x - gs.y * s * l.y, gl.y + gs.x * s * l.x + gs.y * c * l.y, l.z + gl.z});
    child->setRotation({r.x, r.y, r.z + theta});
    child->setScale({k.x * gs.x, k.y * gs.y, k.z * gs.z});
}

} // namespace VRO::Ops
