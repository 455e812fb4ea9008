#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>

namespace VRO {

class DocumentObject;
class GroupViewProvider;
class SceneGroup;
class SceneObject;
class ViewProvider;

// The view providers a canvas owns, one per shown object, and how they hang
// in the providers of their groups.
class ProviderTable
{
public:
    using Providers = QHash<UniqueId, ViewProvider *>;

    ProviderTable() = default;
    ProviderTable(const ProviderTable &) = delete;
    ProviderTable &operator=(const ProviderTable &) = delete;
    // Deletes the providers still held.
    ~ProviderTable();

    Providers &providers() { return table; }
    const Providers &providers() const { return table; }
    // Set while a rebuild makes every provider afresh: a group then takes
    // its members quietly, and nobody hears of each new one.
    bool &rebuilding() { return rebuildRunning; }

    ViewProvider *of(const DocumentObject *object) const;
    // Keeps `provider` for `id`. An object announced twice keeps neither
    // provider: both draw into one record, which goes with whichever is
    // deleted, so both go and false asks the caller to build it afresh.
    bool insertFresh(const UniqueId &id, ViewProvider *provider);
    // Hangs `provider` under the provider of the group `scene` sits in.
    void hangInGroup(const SceneObject &scene, ViewProvider *provider) const;
    // Hangs the providers of `group`'s members under `provider`; false when
    // the group has no member yet.
    bool adoptMembers(GroupViewProvider &provider, const SceneGroup &group) const;
    // For each group, hangs its scene members' providers under its own.
    void adoptGroupChildren(const QList<SceneGroup *> &groups) const;
    // Takes out and deletes the provider of `id`, off its group; false when
    // there was none.
    bool remove(const UniqueId &id);
    // Takes out and deletes every provider.
    void clear();
    // Deletes `providers`, groups letting go of their members first, so
    // that none is left pointing at a member deleted before it.
    static void destroy(const QList<ViewProvider *> &providers);

private:
    Providers table;
    bool rebuildRunning = false;
};

} // namespace VRO
