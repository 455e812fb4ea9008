/*
 * Tells which objects belong to the innermost edit level. computeScope() gathers their ids into a
 * set that outsideScope() looks up, so it has to run after a change to the levels or to what the
 * container holds; until then the answers describe the earlier state.
 */
#include "canvas/EditContextStack.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"

namespace VRO {

namespace {

constexpr int kMaxNesting = 64;

void collectDescendants(const SceneGroup *group, QSet<UniqueId> &ids, int depth)
{
    if (depth > kMaxNesting)
        return;
    for (DocumentObject *child : group->childrenLink().linkedObjects()) {
        const auto *s = qobject_cast<const SceneObject *>(child);
        // An id already gathered is skipped, so a child linked twice is walked once and a cycle of
        // groups ends.
        if (!s || ids.contains(s->id()))
            continue;
        ids.insert(s->id());
        if (const auto *g = qobject_cast<const SceneGroup *>(s))
            collectDescendants(g, ids, depth + 1);
    }
}

} // namespace

qsizetype EditContextStack::levelOf(const UniqueId &id) const
{
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const EditContext &c = levels[i];
        // An asset level answers to its actor's id as well, but an unset actor id never matches.
        if (c.containerId == id || (c.kind == EditContext::Asset && !c.actorId.isNull() && c.actorId == id))
            return i;
    }
    return -1;
}

void EditContextStack::computeScope()
{
    scope.reset();
    if (levels.isEmpty())
        return;
    const EditContext &top = levels.last();
    auto ids = std::make_unique<QSet<UniqueId>>();
    if (top.kind == EditContext::Group) {
        if (top.group)
            collectDescendants(top.group, *ids, 0);
    } else {
        for (const UniqueId &id : top.childProviderIds)
            ids->insert(id);
    }
    scope = std::move(ids);
}

// With no level open nothing is outside; with one open and no scope computed, everything is.
bool EditContextStack::outsideScope(const UniqueId &id) const
{
    return !levels.isEmpty() && (!scope || !scope->contains(id));
}

SceneGroup *EditContextStack::editedGroup() const
{
    return levels.isEmpty() ? nullptr : levels.last().group;
}

VRO::Asset *EditContextStack::editedAsset() const
{
    if (levels.isEmpty() || levels.last().kind != EditContext::Asset)
        return nullptr;
    return levels.last().asset;
}

} // namespace VRO
