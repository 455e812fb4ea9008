#include "render2d/BucketShare.h"

#include "render2d/Renderable2D.h"

#include <algorithm>

namespace VRO {

void BucketShare::start(std::vector<Renderable2D *> records, qint32 level)
{
    reset();
    m_queue = std::move(records);
    m_level = level;
    m_active = true;
}

void BucketShare::restart(std::vector<Renderable2D *> records, qint32 level)
{
    m_queue = std::move(records);
    m_baked = 0;
    m_build = {};
    m_level = level;
    m_stale = false;
    // In the order a bake of the bucket in one go takes them.
    std::sort(m_queue.begin(), m_queue.end(),
              [](const Renderable2D *a, const Renderable2D *b) { return a->depth > b->depth; });
}

bool BucketShare::holds(qint32 level) const
{
    // Until the shares start over, no record of the queue has gone (that
    // marks the bucket): each may be read.
    bool holds = !m_stale && m_level == level;
    for (size_t i = 0; holds && i < m_queue.size(); ++i) {
        const Renderable2D *r = m_queue[i];
        holds = r->tileKey == TileKeys::kOversized && r->isShown() && !r->lifted;
    }
    return holds;
}

std::vector<Renderable2D *> BucketShare::nextShare(qint32 most) const
{
    const size_t end = std::min(m_queue.size(), m_baked + size_t(std::max<qint32>(most, 1)));
    return std::vector<Renderable2D *>(m_queue.begin() + qsizetype(m_baked), m_queue.begin() + qsizetype(end));
}

} // namespace VRO
