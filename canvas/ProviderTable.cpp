/*
 * Holds a canvas's view providers by object id and links them to the providers of their groups. A
 * provider and its group can arrive in either order: hangInGroup links a new child upwards,
 * adoptMembers links a new group downwards. Deletions made here go through destroy, after the
 * entries have left the table, so a look-up made while a provider is being deleted does not find
 * it.
 */
#include "canvas/ProviderTable.h"

#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"

#include <utility>

namespace VRO {

ProviderTable::~ProviderTable()
{
    clear();
}

ViewProvider *ProviderTable::of(const DocumentObject *object) const
{
    return object ? table.value(object->id()) : nullptr;
}

bool ProviderTable::insertFresh(const UniqueId &id, ViewProvider *provider)
{
    // One look-up: on a large drawing each is a miss in a large table.
    ViewProvider *old = std::exchange(table[id], provider);
    // On a miss table[id] creates a null entry, so null here means the id was new and the provider
    // is now stored.
    if (!old)
        return true;
    table.remove(id);
    destroy({old, provider});
    return false;
}

void ProviderTable::hangInGroup(const SceneObject &scene, ViewProvider *provider) const
{
    // Without a provider for the group yet, nothing happens; adoptMembers can still pick this one
    // up later.
    if (DocumentObject *parent = scene.parentGroupLink().linkedObject())
        if (auto *group = qobject_cast<GroupViewProvider *>(table.value(parent->id())))
            group->adoptChild(provider, !rebuildRunning);
}

bool ProviderTable::adoptMembers(GroupViewProvider &provider, const SceneGroup &group) const
{
    bool empty = true;
    for (DocumentObject *child : group.childrenLink().linkedObjects()) {
        if (!child)
            continue;
        // Counts members, not providers: a group whose members have no provider yet still returns
        // true.
        empty = false;
        if (ViewProvider *childProvider = table.value(child->id()))
            provider.adoptChild(childProvider, !rebuildRunning);
    }
    return !empty;
}

void ProviderTable::adoptGroupChildren(const QList<SceneGroup *> &groups) const
{
    for (SceneGroup *group : groups) {
        if (!group)
            continue;
        auto *provider = qobject_cast<GroupViewProvider *>(table.value(group->id()));
        if (!provider)
            continue;
        for (DocumentObject *child : group->childrenLink().linkedObjects()) {
            if (!qobject_cast<SceneObject *>(child))
                continue;
            // Passes true whatever rebuildRunning says, unlike the two methods above.
            if (ViewProvider *childProvider = table.value(child->id()))
                provider->adoptChild(childProvider, true);
        }
    }
}

bool ProviderTable::remove(const UniqueId &id)
{
    ViewProvider *provider = table.take(id);
    if (!provider)
        return false;
    // The group would otherwise keep a pointer to the deleted provider.
    if (GroupViewProvider *group = provider->parentGroup())
        group->abandonChild(provider);
    destroy({provider});
    return true;
}

void ProviderTable::clear()
{
    const QList<ViewProvider *> providers = table.values();
    table.clear();
    destroy(providers);
}

void ProviderTable::destroy(const QList<ViewProvider *> &providers)
{
    for (ViewProvider *p : providers)
        if (auto *group = qobject_cast<GroupViewProvider *>(p))
            group->abandonChildren();
    qDeleteAll(providers);
}

} // namespace VRO
