/*
 * Lets a group act as one scene object: its bounds, key vertices, copies and descendant lists are
 * all worked out by walking its child links. Links can form a loop, so each recursive walk has its
 * own guard: a depth count for bounds, a list of groups in progress for duplication and the
 * current path for descendants. Copying builds the child copies first, then finalizes the group
 * copy, and only then re-parents the children.
 */
#include "scene/data/SceneGroup.h"

#include "scene/data/Document.h"

#include <QVarLengthArray>

#include <glm/matrix.hpp>

#include <algorithm>

namespace VRO {

namespace {

// Deeper nesting than this only comes from a group that contains itself
// (a damaged file); the walks stop there instead of overflowing the stack.
constexpr int kMaxGroupDepth = 1024;

// Counts the nested worldBounds() calls on this thread, so walks on different threads don't add to
// each other's depth.
thread_local int t_boundsDepth = 0;

// Groups whose duplication is under way, to refuse a group inside itself.
QVarLengthArray<const SceneGroup *, 16> s_duplicating;

// Appends children depth first, each parent before its own children. The path holds just the
// current branch, so a group that contains itself is listed once but not entered again, while a
// group reached through two branches is listed and expanded in both.
void appendDescendants(const SceneGroup *group, QList<SceneObject *> &out, QVarLengthArray<const SceneGroup *, 16> &path)
{
    path.append(group);
    for (DocumentObject *entry : group->childrenLink().linkedObjects()) {
        auto *child = qobject_cast<SceneObject *>(entry);
        if (!child)
            continue;
        out.append(child);
        auto *childGroup = qobject_cast<const SceneGroup *>(child);
        if (childGroup && std::find(path.cbegin(), path.cend(), childGroup) == path.cend())
            appendDescendants(childGroup, out, path);
    }
    path.removeLast();
}

} // namespace

SceneGroup::SceneGroup(QObject *parent)
    : SceneObject(parent)
{
    addAttribute(&m_children, QStringLiteral("Children"));
}

SceneGroup::~SceneGroup() = default;

QString SceneGroup::typeName() const
{
    return QStringLiteral("SceneGroup");
}

void SceneGroup::onReferencedObjectRemoved(DocumentObject *removed)
{
    SceneObject::onReferencedObjectRemoved(removed);
    // Dropped quietly: the prior list is recorded for undo, but the group
    // itself does not signal a change.
    if (removed && m_children.contains(removed->id()))
        m_children.removeLinkWithoutNotify(removed);
}

QRectF SceneGroup::worldBounds() const
{
    if (t_boundsDepth >= kMaxGroupDepth)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    ++t_boundsDepth;

    // The limits start inverted, so the first child that counts replaces all four. Children (0, 0,
    // 10, 5) and (20, -5, 10, 5) merge to (0, -5, 30, 10).
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    bool merged = false;
    for (DocumentObject *entry : m_children.linkedObjects()) {
        const auto *child = qobject_cast<const SceneObject *>(entry);
        if (!child)
            continue;
        const QRectF r = child->worldBounds();
        // Skips a child only when both sides are zero, which is also how an empty group reports
        // itself; otherwise it would pull the bounds towards the origin. A flat line, with one
        // zero side, still counts.
        if (r.width() == 0.0 && r.height() == 0.0)
            continue;
        minX = std::min(minX, r.x());
        minY = std::min(minY, r.y());
        maxX = std::max(maxX, r.x() + r.width());
        maxY = std::max(maxY, r.y() + r.height());
        merged = true;
    }

    // Must match the increment above on every path, so no return may be added in between.
    --t_boundsDepth;
    if (!merged)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QList<QPointF> SceneGroup::keyVertices() const
{
    const QRectF r = worldBounds();
    if (r.width() == 0.0 && r.height() == 0.0)
        return {};
    // The corners run round the rectangle, so neighbours in the list share an edge.
    return {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()), QPointF(r.x() + r.width(), r.y() + r.height()),
            QPointF(r.x(), r.y() + r.height())};
}

SceneObject *SceneGroup::duplicate(Document *document) const
{
    if (!document)
        return nullptr;
    // Reached again for a group still being copied, so the inner call returns null and the outer
    // one leaves that child out.
    if (std::find(s_duplicating.cbegin(), s_duplicating.cend(), this) != s_duplicating.cend())
        return nullptr;

    SceneObject *cloned = createUnaddedClone();
    auto *groupCopy = qobject_cast<SceneGroup *>(cloned);
    if (!groupCopy) {
        delete cloned;
        return nullptr;
    }

    s_duplicating.append(this);
    QList<SceneObject *> childCopies;
    childCopies.reserve(m_children.size());
    for (DocumentObject *entry : m_children.linkedObjects()) {
        const auto *child = qobject_cast<const SceneObject *>(entry);
        if (!child)
            continue;
        if (SceneObject *childCopy = child->duplicate(document))
            childCopies.append(childCopy);
    }
    s_duplicating.removeLast();

    // The copy must list only the copied children, so any links the clone came with are dropped
    // first.
    groupCopy->m_children.clearLinks();
    for (SceneObject *childCopy : std::as_const(childCopies))
        groupCopy->m_children.addLink(childCopy);

    finalizeClone(groupCopy, document);

    // Re-parent the copies, keeping their world placement.
    for (SceneObject *childCopy : std::as_const(childCopies)) {
        // Read before the parent link changes, because the new parent can alter what worldMatrix()
        // returns.
        const glm::dmat4 childWorld = childCopy->worldMatrix();
        childCopy->parentGroupLink().setLink(groupCopy);
        const glm::dmat4 groupWorld = groupCopy->worldMatrix();
        // World is group times local, so local is the inverse group matrix times world. With no
        // rotation or scale, a child at x 700 in a group at x 500 gets local x 200.
        childCopy->setLocalTransform(Transform3D::fromMatrix(glm::inverse(groupWorld) * childWorld));
    }
    return groupCopy;
}

QList<SceneObject *> SceneGroup::descendantSceneObjects() const
{
    QList<SceneObject *> out;
    QVarLengthArray<const SceneGroup *, 16> path;
    appendDescendants(this, out, path);
    return out;
}

} // namespace VRO
