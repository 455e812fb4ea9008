#include "scene/data/document/SceneGroup.h"

#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/WorldBoundsMemo.h"

#include <QVarLengthArray>

#include <glm/matrix.hpp>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace VRO {

namespace {

// Deeper nesting than this only comes from a damaged file; the walks stop
// there instead of overflowing the stack.
constexpr int kMaxGroupDepth = 1024;

// Groups already taken into the bounds walk under way on this thread. A
// group listed twice, or inside itself, is merged once: the union is the
// same and the walk stays linear in the groups.
struct BoundsWalk
{
    std::unordered_set<const SceneGroup *> seen;
    int depth = 0;
    // Groups the guards left out so far: a group whose walk left one out
    // measured less than it would alone, and is not kept in a memo.
    int leftOut = 0;
    // The deepest level a group of the walk was met at.
    int deepest = 0;
};
thread_local BoundsWalk *t_boundsWalk = nullptr;

// Groups whose duplication is under way (to refuse a group inside itself),
// and those copied already by the current duplication (a group listed
// twice is copied once).
QVarLengthArray<const SceneGroup *, 16> s_duplicating;
std::unordered_set<const SceneGroup *> s_duplicated;

// Every object is listed once, however many groups or entries hold it:
// callers move, hide or remove each listed object, and a leaf listed twice
// would be moved twice.
void appendDescendants(const SceneGroup *group, QList<SceneObject *> &out,
                       std::unordered_set<const DocumentObject *> &listed,
                       std::unordered_set<const SceneGroup *> &expanded, int depth)
{
    if (depth >= kMaxGroupDepth || !expanded.insert(group).second)
        return;
    for (DocumentObject *entry : group->childrenLink().linkedObjects()) {
        auto *child = qobject_cast<SceneObject *>(entry);
        if (!child || !listed.insert(child).second)
            continue;
        out.append(child);
        if (auto *childGroup = qobject_cast<const SceneGroup *>(child))
            appendDescendants(childGroup, out, listed, expanded, depth + 1);
    }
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
    BoundsWalk own;
    const bool outermost = t_boundsWalk == nullptr;
    if (outermost)
        t_boundsWalk = &own;
    BoundsWalk &walk = *t_boundsWalk;
    const int depth = walk.depth;
    // A kept measure stands where its own walk would not have met the
    // depth limit from here.
    if (const WorldBoundsMemo::Kept *kept = WorldBoundsMemo::find(this); kept && depth + kept->depth < kMaxGroupDepth) {
        walk.deepest = std::max(walk.deepest, depth + kept->depth);
        if (outermost)
            t_boundsWalk = nullptr;
        return kept->bounds;
    }
    if (depth >= kMaxGroupDepth || !walk.seen.insert(this).second) {
        ++walk.leftOut;
        if (outermost)
            t_boundsWalk = nullptr;
        return QRectF(0.0, 0.0, 0.0, 0.0);
    }
    ++walk.depth;
    const int leftOutBefore = walk.leftOut;
    const int deepestBefore = std::exchange(walk.deepest, depth);

    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    bool merged = false;
    // Told by C++ type, not qobject_cast: a walk over a drawing meets few
    // classes, and the cast reads each child's cold private data.
    thread_local ClassKinds<1> kinds({&SceneObject::staticMetaObject});
    for (DocumentObject *entry : m_children.linkedObjects()) {
        if (!kinds.of(entry))
            continue;
        const auto *child = ClassKinds<1>::as<const SceneObject>(entry);
        const QRectF r = child->worldBounds();
        if (r.width() == 0.0 && r.height() == 0.0)
            continue;
        minX = std::min(minX, r.x());
        minY = std::min(minY, r.y());
        maxX = std::max(maxX, r.x() + r.width());
        maxY = std::max(maxY, r.y() + r.height());
        merged = true;
    }

    --walk.depth;
    const bool whole = walk.leftOut == leftOutBefore;
    const int below = walk.deepest - depth;
    walk.deepest = std::max(deepestBefore, walk.deepest);
    if (outermost)
        t_boundsWalk = nullptr;
    const QRectF bounds = merged ? QRectF(minX, minY, maxX - minX, maxY - minY) : QRectF(0.0, 0.0, 0.0, 0.0);
    if (whole)
        WorldBoundsMemo::keep(this, bounds, below);
    return bounds;
}

QList<QPointF> SceneGroup::keyVertices() const
{
    const QRectF r = worldBounds();
    if (r.width() == 0.0 && r.height() == 0.0)
        return {};
    return {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()), QPointF(r.x() + r.width(), r.y() + r.height()),
            QPointF(r.x(), r.y() + r.height())};
}

SceneObject *SceneGroup::duplicate(Document *document) const
{
    if (!document)
        return nullptr;
    if (std::find(s_duplicating.cbegin(), s_duplicating.cend(), this) != s_duplicating.cend())
        return nullptr;
    if (s_duplicating.isEmpty())
        s_duplicated.clear();
    if (!s_duplicated.insert(this).second)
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
    if (s_duplicating.isEmpty())
        s_duplicated.clear();

    groupCopy->m_children.clearLinks();
    for (SceneObject *childCopy : std::as_const(childCopies))
        groupCopy->m_children.addLink(childCopy);

    finalizeClone(groupCopy, document);

    // Re-parent the copies, keeping their world placement.
    for (SceneObject *childCopy : std::as_const(childCopies)) {
        const glm::dmat4 childWorld = childCopy->worldMatrix();
        childCopy->parentGroupLink().setLink(groupCopy);
        const glm::dmat4 groupWorld = groupCopy->worldMatrix();
        childCopy->setLocalTransform(Transform3D::fromMatrix(glm::inverse(groupWorld) * childWorld));
    }
    return groupCopy;
}

QList<SceneObject *> SceneGroup::descendantSceneObjects() const
{
    QList<SceneObject *> out;
    std::unordered_set<const DocumentObject *> listed;
    std::unordered_set<const SceneGroup *> expanded;
    appendDescendants(this, out, listed, expanded, 0);
    return out;
}

} // namespace VRO
