#pragma once

#include "render2d/Renderable2D.h"
#include "render2d/providers/MeshPartClassification.h"

#include <QList>
#include <QPainterPath>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace VRO {

// The plan ink of assemblies whose parts stand the same way to one another
// (every fixture of one type and pose): one projected geometry and one hit
// path in the frame of the first part, which each placement puts where it
// stands with its own turn and shift. A plan of thousands of fixtures then
// holds a few copies of their ink instead of one each.
class SharedAssemblyInk
{
public:
    struct Ink
    {
        std::shared_ptr<const Renderable2D::ProjectedGeometry> geometry;
        std::shared_ptr<const QPainterPath> hitPath;
        Renderable2D::ProjectedPlacement placement;
    };

    static SharedAssemblyInk &instance();

    // Empty geometry when no part has ink. A symbol's outline (the outer
    // edge of its top view) draws over its own faces, heavier than its inner
    // lines; a carrier's lattice is drawn as it stands.
    Ink inkFor(const QList<ClassifiedPart> &parts, const ProjectionAppearance &appearance, bool symbolOutline);
    // Geometries some placement still draws.
    qsizetype liveCount() const;
    void clear();

private:
    struct PartKey
    {
        const void *art = nullptr;
        std::int64_t cosZ = 0, sinZ = 0, x = 0, y = 0, z = 0;
        friend bool operator==(const PartKey &, const PartKey &) = default;
    };
    struct Key
    {
        std::vector<PartKey> parts;
        quint32 stroke = 0;
        quint32 fill = 0;
        std::int64_t fillOpacity = 0;
        bool symbolOutline = false;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &key) const;
    };
    struct Shared;

    mutable std::mutex m_mutex;
    std::unordered_map<Key, std::weak_ptr<const Shared>, KeyHash> m_entries;
};

} // namespace VRO
