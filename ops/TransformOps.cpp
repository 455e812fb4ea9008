#include "ops/TransformOps.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/RigConnections.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <unordered_set>

namespace VRO::Ops {

namespace {

SceneObject *parentGroupOf(const SceneObject *object)
{
    return qobject_cast<SceneObject *>(object->parentGroupLink().linkedObject());
}

// Whether the object is placed through another object of the set (a group
// member or a hung object whose host is transformed too): it follows that
// one, and transforming it as well would move it twice.
bool followsAnotherOf(const SceneObject *object, const std::unordered_set<const SceneObject *> &set)
{
    std::unordered_set<const SceneObject *> seen{object};
    for (const SceneObject *parent = object->placementParent(); parent; parent = parent->placementParent()) {
        if (!seen.insert(parent).second)
            return false;
        if (set.count(parent))
            return true;
    }
    return false;
}

// Hoists and drapes re-fit to their host whenever it changes. Moved before
// their host, they already sit where the host's move asks them to be; moved
// after it, they would be moved a second time.
bool refitsToItsHost(const SceneObject *object)
{
    const RigConnectable *rig = asRigConnectable(object);
    return rig && !rig->followsHostRigidly();
}

// The roots, less those that hang (directly or further up) from another
// root, so that no object is moved both by itself and by its host.
QList<SceneObject *> transformRoots(const QList<DocumentObject *> &objects)
{
    const QList<SceneObject *> roots = selectionRoots(objects);
    const std::unordered_set<const SceneObject *> set(roots.cbegin(), roots.cend());
    QList<SceneObject *> out;
    for (SceneObject *root : roots) {
        if (!followsAnotherOf(root, set))
            out.append(root);
    }
    std::stable_partition(out.begin(), out.end(), refitsToItsHost);
    return out;
}

// The mean of every selection root's world origin, hung ones included: they
// are left to follow their host, but they are still part of the set.
glm::dvec3 defaultPivot(const QList<DocumentObject *> &objects)
{
    const QList<SceneObject *> roots = selectionRoots(objects);
    glm::dvec3 sum(0.0);
    for (const SceneObject *root : roots)
        sum += root->worldTransform().location;
    return roots.isEmpty() ? sum : sum / double(roots.size());
}

// Moves the object where the world matrix D moves it, rewriting its local
// placement in the frame its "Location" is measured in.
void applyWorldDelta(SceneObject *object, const glm::dmat4 &delta)
{
    const SceneObject *parent = object->placementParent();
    const glm::dmat4 parentFrame = parent && parent != object ? parent->worldMatrix() : glm::dmat4(1.0);
    const glm::dmat4 local = glm::inverse(parentFrame) * delta * object->worldMatrix();
    object->setLocalTransform(Transform3D::fromMatrix(local));
}

QList<SceneObject *> sceneObjectsOf(const QList<DocumentObject *> &objects)
{
    QList<SceneObject *> out;
    for (DocumentObject *object : objects) {
        if (auto *scene = qobject_cast<SceneObject *>(object))
            out.append(scene);
    }
    return out;
}

glm::dmat4 aboutPivot(const glm::dvec3 &pivot, const glm::dmat4 &m)
{
    return glm::translate(glm::dmat4(1.0), pivot) * m * glm::translate(glm::dmat4(1.0), -pivot);
}

bool finitePivot(const std::optional<glm::dvec3> &pivot)
{
    return !pivot || allFinite(*pivot);
}

} // namespace

QList<SceneObject *> selectionRoots(const QList<DocumentObject *> &objects)
{
    QList<SceneObject *> candidates;
    std::unordered_set<const SceneObject *> set;
    for (DocumentObject *object : objects) {
        auto *scene = qobject_cast<SceneObject *>(object);
        if (scene && !scene->isOnLockedDesignLayer() && set.insert(scene).second)
            candidates.append(scene);
    }
    QList<SceneObject *> roots;
    for (SceneObject *candidate : candidates) {
        bool root = true;
        std::unordered_set<const SceneObject *> seen{candidate};
        for (const SceneObject *group = parentGroupOf(candidate); group; group = parentGroupOf(group)) {
            if (set.count(group)) {
                root = false;
                break;
            }
            // A group cycle from a bad file ends the walk.
            if (!seen.insert(group).second)
                break;
        }
        if (root)
            roots.append(candidate);
    }
    return roots;
}

glm::dmat4 reflectionMatrix(const glm::dvec3 &point, const glm::dvec3 &normal)
{
    const double length = glm::length(normal);
    if (!(length >= 1e-12))
        return glm::dmat4(1.0);
    const glm::dvec3 n = normal / length;
    glm::dmat4 m(1.0);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            m[column][row] = (row == column ? 1.0 : 0.0) - 2.0 * n[row] * n[column];
    }
    const glm::dvec3 t = 2.0 * glm::dot(point, n) * n;
    m[3] = glm::dvec4(t, 1.0);
    return m;
}

bool translate(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &delta,
               TransformSpace space)
{
    if (!document || !allFinite(delta))
        return false;
    const QList<SceneObject *> roots = transformRoots(objects);
    if (roots.isEmpty())
        return false;
    if (space == TransformSpace::Local) {
        OperationTransaction transaction(document, QStringLiteral("Transform Translate (Local)"));
        for (SceneObject *root : roots)
            root->setLocation(root->location() + delta);
    } else {
        OperationTransaction transaction(document, QStringLiteral("Transform Translate"));
        const glm::dmat4 d = glm::translate(glm::dmat4(1.0), delta);
        for (SceneObject *root : roots)
            applyWorldDelta(root, d);
    }
    return true;
}

bool rotate(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &angles,
            TransformSpace space, const std::optional<glm::dvec3> &pivot)
{
    if (!document || !allFinite(angles) || !finitePivot(pivot))
        return false;
    const QList<SceneObject *> roots = transformRoots(objects);
    if (roots.isEmpty())
        return false;
    if (space == TransformSpace::Local) {
        OperationTransaction transaction(document, QStringLiteral("Transform Rotate (Local)"));
        for (SceneObject *root : roots)
            root->setRotation(root->rotation() + angles);
    } else {
        OperationTransaction transaction(document, QStringLiteral("Transform Rotate"));
        Transform3D turn;
        turn.rotation = angles;
        const glm::dmat4 d = aboutPivot(pivot ? *pivot : defaultPivot(objects), turn.toMatrix());
        for (SceneObject *root : roots)
            applyWorldDelta(root, d);
    }
    return true;
}

bool scale(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &factors,
           TransformSpace space, const std::optional<glm::dvec3> &pivot)
{
    // "not above 0" also refuses NaN, which fails every comparison.
    if (!document || !allFinite(factors) || !finitePivot(pivot) || !(factors.x > 0.0) || !(factors.y > 0.0)
        || !(factors.z > 0.0))
        return false;
    const QList<SceneObject *> roots = transformRoots(objects);
    if (roots.isEmpty())
        return false;
    if (space == TransformSpace::Local) {
        OperationTransaction transaction(document, QStringLiteral("Transform Scale (Local)"));
        for (SceneObject *root : roots)
            root->setScale(root->scale() * factors);
    } else {
        OperationTransaction transaction(document, QStringLiteral("Transform Scale"));
        const glm::dmat4 d =
            aboutPivot(pivot ? *pivot : defaultPivot(objects), glm::scale(glm::dmat4(1.0), factors));
        for (SceneObject *root : roots)
            applyWorldDelta(root, d);
    }
    return true;
}

QList<SceneObject *> duplicate(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &offset)
{
    QList<SceneObject *> copies;
    if (!document || !allFinite(offset))
        return copies;
    const QList<SceneObject *> sources = sceneObjectsOf(objects);
    if (sources.isEmpty())
        return copies;
    OperationTransaction transaction(document, QStringLiteral("Duplicate"));
    RigClonePairs pairs;
    for (const SceneObject *source : sources) {
        SceneObject *copy = source->duplicate(document);
        if (!copy)
            continue;
        if (offset != glm::dvec3(0.0))
            copy->setLocation(copy->location() + offset);
        copies.append(copy);
        pairs.emplace_back(source, copy);
    }
    relinkRigClones(document, pairs);
    return copies;
}

QList<SceneObject *> arrayLinear(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &step,
                                 int count)
{
    QList<SceneObject *> copies;
    if (!document || count <= 0 || !allFinite(step))
        return copies;
    const QList<SceneObject *> sources = sceneObjectsOf(objects);
    if (sources.isEmpty())
        return copies;
    OperationTransaction transaction(document, QStringLiteral("Array"));
    const std::vector<const SceneObject *> recorded(sources.cbegin(), sources.cend());
    const std::vector<RigConnectionRecord> records = internalRigConnections(document, recorded);
    for (int k = 1; k <= count; ++k) {
        RigClonePairs pairs;
        for (const SceneObject *source : sources) {
            SceneObject *copy = source->duplicate(document);
            if (!copy)
                continue;
            copy->setLocation(copy->location() + double(k) * step);
            copies.append(copy);
            pairs.emplace_back(source, copy);
        }
        relinkRigClones(document, pairs, records);
        hangClonesOnCarriers(document, pairs);
    }
    return copies;
}

QList<SceneObject *> mirror(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &planePoint,
                            const glm::dvec3 &planeNormal, bool copy)
{
    QList<SceneObject *> targets;
    if (!document || !allFinite(planePoint) || !allFinite(planeNormal) || !(glm::length(planeNormal) >= 1e-12))
        return targets;
    const QList<SceneObject *> sources = sceneObjectsOf(objects);
    if (sources.isEmpty())
        return targets;
    const glm::dmat4 reflection = reflectionMatrix(planePoint, planeNormal);
    const std::unordered_set<const SceneObject *> set(sources.cbegin(), sources.cend());
    OperationTransaction transaction(document, QStringLiteral("Mirror"));
    RigClonePairs pairs;
    // Copies stand alone until they are relinked; in place, hoists and
    // drapes are mirrored before the host they re-fit to.
    QList<SceneObject *> order = sources;
    if (!copy)
        std::stable_partition(order.begin(), order.end(), refitsToItsHost);
    for (SceneObject *source : order) {
        SceneObject *target = source;
        if (copy) {
            target = source->duplicate(document);
            if (!target)
                continue;
            pairs.emplace_back(source, target);
        } else if (followsAnotherOf(source, set)) {
            // Its local placement is relative to an object mirrored in this
            // call; reflecting it too would mirror it twice.
            continue;
        }
        target->setLocalTransform(Transform3D::fromMatrix(reflection * target->localTransform().toMatrix()));
        targets.append(target);
    }
    relinkRigClones(document, pairs);
    // In place the targets are the sources, given back in their own order.
    return copy ? targets : sources;
}

} // namespace VRO::Ops
