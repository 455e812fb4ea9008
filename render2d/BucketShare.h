#pragma once

#include "render2d/TileBatch.h"

#include <QtGlobal>

#include <vector>

namespace VRO {

struct Renderable2D;

// The bucket of records wider than a tile, with no bake yet, baked a share
// of records a turn where the view spreads its work and shown once whole:
// its records in the order one bake takes them, how many of them the build
// holds, and their curve level. Any change of the bucket meanwhile makes the
// shares stale: they start over.
class BucketShare
{
public:
    // Starts shares of `records`, in the order one bake takes them, made at
    // curve `level`.
    void start(std::vector<Renderable2D *> records, qint32 level);
    // Starts the shares over at `level` from the bucket's `records` to bake,
    // put here in the order one bake takes them.
    void restart(std::vector<Renderable2D *> records, qint32 level);
    // No shares under way.
    void reset() { *this = BucketShare(); }
    bool active() const { return m_active; }
    // The bucket changed: shares under way start over.
    void markChanged() { m_stale = m_active; }
    // Whether the shares under way go on at curve `level`: nothing changed
    // and every record queued still lies in the bucket, shown, not lifted.
    bool holds(qint32 level) const;

    // The next share of at most `most` records (at least one, while any is
    // left), to bake into build() and then `advance` past.
    std::vector<Renderable2D *> nextShare(qint32 most) const;
    void advance(size_t records) { m_baked += records; }
    TileBuild &build() { return m_build; }
    qint32 level() const { return m_level; }
    size_t queued() const { return m_queue.size(); }
    bool whole() const { return m_baked == m_queue.size(); }

private:
    std::vector<Renderable2D *> m_queue;
    size_t m_baked = 0;
    TileBuild m_build;
    qint32 m_level = 0;
    bool m_active = false;
    bool m_stale = false;
};

} // namespace VRO
