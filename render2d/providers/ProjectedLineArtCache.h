#pragma once

#include "mesh/model/ThreadCacheScope.h"
#include "scene/data/geometry/MeshLineArt.h"

#include <QHash>
#include <QList>

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace VRO {

// Process-wide cache of the plan line art and upward faces of meshes, shared
// between placements that differ by position and by rotation about the
// vertical axis: that rotation is stripped from the placement before the
// lookup and handed back to the caller. GUI thread only; no lock: work on
// other threads brings a cache of its own (LocalScope).
class ProjectedLineArtCache
{
public:
    // While it lives, instance() on the thread that made it returns a cache
    // of that thread's own, so that work off the GUI thread never shares the
    // process-wide one. Scopes nest; each is ended on its own thread.
    class LocalScope : public ThreadCacheScope<ProjectedLineArtCache>
    {
    public:
        LocalScope();
    };

    using Matrix3 = std::array<double, 9>; // column by column

    struct MeshKey
    {
        std::uint64_t hash = 0;
        bool generated = false;
    };

    struct Key
    {
        std::uint64_t meshHash = 0;
        bool generated = false;
        Matrix3 rotation{};
        double creaseAngle = 0.0;
        bool noSilhouetteFade = false;
        double featureThreshold = 0.0;
        bool smoothContours = false;

        friend bool operator==(const Key &a, const Key &b)
        {
            return a.meshHash == b.meshHash && a.generated == b.generated && a.rotation == b.rotation &&
                   a.creaseAngle == b.creaseAngle && a.noSilhouetteFade == b.noSilhouetteFade &&
                   a.featureThreshold == b.featureThreshold && a.smoothContours == b.smoothContours;
        }
    };

    // Immutable once built; x, y in the plan, z the height, before the
    // stripped rotation and the translation are applied.
    struct Art
    {
        std::vector<glm::dvec3> frontFaces;
        QList<MeshLineArt::Segment> segments;
    };

    struct Entry
    {
        std::shared_ptr<const Art> art;
        std::uint64_t lastUse = 0;
    };

    struct Lookup
    {
        std::shared_ptr<const Art> art;
        double cosZ = 1.0;
        double sinZ = 0.0;
        bool rotated = false;
    };

    static constexpr int kMaxEntries = 4096;

    static ProjectedLineArtCache &instance();
    static MeshKey sharedMesh(const void *soup);
    static std::uint64_t hashTriangleSoup(const std::vector<glm::dvec3> &soup);
    static MeshKey generatedMesh(const std::vector<glm::dvec3> &soup);
    static MeshKey generatedMeshFromHash(std::uint64_t hash);
    // Rounds the last bits away, so that equal poses give equal keys.
    static void snapRotation(Matrix3 &m);
    static bool stripZRotation(const Matrix3 &placement, Matrix3 &stripped, double &angle);

    // The soup is read only on a miss.
    Lookup artFor(const MeshKey &mesh, const Matrix3 &placement, double creaseAngle,
                  const std::vector<glm::dvec3> &soup, bool noSilhouetteFade, double featureThreshold,
                  bool smoothContours);
    void evictIfNeeded();
    // Prints the statistics line when the cache was used, then empties it.
    void clear();

    int size() const { return int(entries.size()); }
    std::uint64_t hitCount() const { return hits; }
    std::uint64_t missCount() const { return misses; }

private:
    QHash<Key, Entry> entries;
    std::uint64_t tick = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

size_t qHash(const ProjectedLineArtCache::Key &key, size_t seed = 0) noexcept;

} // namespace VRO
