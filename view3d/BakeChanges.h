#pragma once

#include "render2d/Scene2DRenderer.h"

namespace VRO {

// The renderer keeps one set of what changed since the 3D bake last took
// it. The bake reads and clears it through this alone, so that what a
// rebuild has taken, and what it leaves for the next, is decided in one
// place. Without a renderer there is nothing to take.
class BakeChanges
{
public:
    explicit BakeChanges(Scene2DRenderer *renderer) : m_renderer(renderer) {}

    // The record table was replaced: only a full rebuild shows it.
    bool needsFullRebuild() const { return m_renderer && m_renderer->bake3dNeedsFullRebuild; }
    // Every record came after a clear, unlisted.
    bool allDirty() const { return m_renderer && m_renderer->bake3dAllDirty; }
    // The records changed one by one since the last take.
    const QSet<UniqueId> &ids() const { return m_renderer ? m_renderer->bake3dDirtyIds : none(); }
    bool nothingChanged() const { return !needsFullRebuild() && !allDirty() && ids().isEmpty(); }

    // A rebuild that baked the listed records again.
    void takeIds()
    {
        if (m_renderer)
            m_renderer->bake3dDirtyIds.clear();
    }
    // A full rebuild: everything is taken.
    void takeAll()
    {
        if (!m_renderer)
            return;
        m_renderer->bake3dDirtyIds.clear();
        m_renderer->bake3dAllDirty = false;
        m_renderer->bake3dNeedsFullRebuild = false;
    }
    // Records to bake again: a record baked in place that the next rebuild
    // must walk again, or the records of edited objects that the plan kept.
    void add(const UniqueId &id)
    {
        if (m_renderer)
            m_renderer->bake3dDirtyIds.insert(id);
    }
    void add(const QSet<UniqueId> &ids)
    {
        if (m_renderer)
            m_renderer->bake3dDirtyIds.unite(ids);
    }

private:
    static const QSet<UniqueId> &none()
    {
        static const QSet<UniqueId> empty;
        return empty;
    }
    Scene2DRenderer *m_renderer;
};

} // namespace VRO
