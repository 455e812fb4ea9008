/*
 * Keeps the line art of meshes seen straight from above, so that equal meshes in equal poses share
 * one build. artFor takes the turn about Z out of the placement, rounds what is left and looks it
 * up together with the mesh hash and the drawing options; the turn goes back to the caller as a
 * cosine and sine. A miss transforms the triangles, builds the art and may push out the least
 * recently used entry. Callers reach either a cache local to their thread or the one shared by the
 * process.
 */
#include "render2d/providers/ProjectedLineArtCache.h"

#include "scene/data/geometry/MeshHash.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VRO {

namespace {

// Equal doubles must hash alike, so −0 hashes as +0.
size_t hashDouble(double value, size_t seed)
{
    if (value == 0.0)
        value = 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return ::qHash(quint64(bits), seed);
}

} // namespace

// Mixes in each field that artFor fills. A new option that changes the art must join the key, or
// two different drawings would share an entry.
size_t qHash(const ProjectedLineArtCache::Key &key, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    size_t h = seed;
    h = combine(h, quint64(key.meshHash));
    h = combine(h, key.generated);
    for (double v : key.rotation)
        h = combine(h, hashDouble(v, 0));
    h = combine(h, hashDouble(key.creaseAngle, 0));
    h = combine(h, key.noSilhouetteFade);
    h = combine(h, hashDouble(key.featureThreshold, 0));
    h = combine(h, key.smoothContours);
    return h;
}

namespace {
thread_local ProjectedLineArtCache *t_localCache = nullptr;
} // namespace

ProjectedLineArtCache::LocalScope::LocalScope() : ThreadCacheScope(t_localCache, new ProjectedLineArtCache) {}

ProjectedLineArtCache &ProjectedLineArtCache::instance()
{
    // artFor changes entries and counters without a lock, so threads that run at once each need a
    // local cache.
    if (t_localCache)
        return *t_localCache;
    static ProjectedLineArtCache cache;
    return cache;
}

// Hashes the address, not the triangles, so the key holds only while that soup stays in place
// unchanged. The false flag keeps it apart from a content hash of equal value.
ProjectedLineArtCache::MeshKey ProjectedLineArtCache::sharedMesh(const void *soup)
{
    return MeshKey{splitMix64(std::uint64_t(reinterpret_cast<std::uintptr_t>(soup)) ^ 0x5EED0001ull), false};
}

std::uint64_t ProjectedLineArtCache::hashTriangleSoup(const std::vector<glm::dvec3> &soup)
{
    return hashTriangleSoupContent(soup);
}

ProjectedLineArtCache::MeshKey ProjectedLineArtCache::generatedMesh(const std::vector<glm::dvec3> &soup)
{
    return MeshKey{hashTriangleSoup(soup), true};
}

ProjectedLineArtCache::MeshKey ProjectedLineArtCache::generatedMeshFromHash(std::uint64_t hash)
{
    return MeshKey{hash, true};
}

// The matrix is stored by columns, and the turn is read from where the X axis lands. For 90
// degrees m[0] = 0 and m[1] = 1, so c = 0, s = 1, and the columns (0, 1) and (-1, 0) become (1, 0)
// and (0, 1). If the X axis lands upright there is no such angle, and the matrix is handed on
// whole.
bool ProjectedLineArtCache::stripZRotation(const Matrix3 &m, Matrix3 &stripped, double &angle)
{
    const double r = std::hypot(m[0], m[1]);
    if (!(r >= 1e-12)) {
        stripped = m;
        angle = 0.0;
        return false;
    }
    angle = std::atan2(m[1], m[0]);
    const double c = m[0] / r;
    const double s = m[1] / r;
    for (int col = 0; col < 3; ++col) {
        const double x = m[col * 3];
        const double y = m[col * 3 + 1];
        stripped[col * 3] = c * x + s * y;
        stripped[col * 3 + 1] = -s * x + c * y;
        stripped[col * 3 + 2] = m[col * 3 + 2];
    }
    return true;
}

void ProjectedLineArtCache::snapRotation(Matrix3 &m)
{
    // Turns about the vertical leave the stripped matrix off by rounding in
    // its last bits; on a grid of 2^-36 of its largest entry placements of
    // one pose meet at one art. The grid is a power of two, so it does not
    // itself move with that rounding.
    double largest = 0.0;
    for (double v : m)
        largest = std::max(largest, std::fabs(v));
    if (!(largest > 0.0) || !std::isfinite(largest))
        return;
    // A largest entry of 1 gives a step of 2^-36, about 1.46e-11, so an entry of 1e-12 becomes 0.
    const double step = std::ldexp(1.0, std::ilogb(largest) - 36);
    for (double &v : m)
        v = std::round(v / step) * step + 0.0;
}

ProjectedLineArtCache::Lookup ProjectedLineArtCache::artFor(const MeshKey &mesh, const Matrix3 &placement,
                                                            double creaseAngle, const std::vector<glm::dvec3> &soup,
                                                            bool noSilhouetteFade, double featureThreshold,
                                                            bool smoothContours)
{
    Lookup result;
    Key key;
    double angle = 0.0;
    // The call fills key.rotation even when it returns false, so the key is complete either way.
    if (stripZRotation(placement, key.rotation, angle) && std::fabs(angle) > 1e-12) {
        result.cosZ = std::cos(angle);
        result.sinZ = std::sin(angle);
        result.rotated = true;
    }
    snapRotation(key.rotation);
    key.meshHash = mesh.hash;
    key.generated = mesh.generated;
    key.creaseAngle = creaseAngle;
    key.noSilhouetteFade = noSilhouetteFade;
    key.featureThreshold = featureThreshold;
    key.smoothContours = smoothContours;

    ++tick;
    const auto found = entries.find(key);
    if (found != entries.end()) {
        found->lastUse = tick;
        ++hits;
        result.art = found->art;
        return result;
    }
    ++misses;
    std::vector<glm::dvec3> transformed;
    transformed.reserve(soup.size());
    // Uses the rounded key matrix, not the placement, so the art does not depend on which
    // placement asked first.
    const Matrix3 &k = key.rotation;
    for (const glm::dvec3 &p : soup)
        transformed.emplace_back(k[0] * p.x + k[3] * p.y + k[6] * p.z, k[1] * p.x + k[4] * p.y + k[7] * p.z,
                                 k[2] * p.x + k[5] * p.y + k[8] * p.z);
    MeshLineArt::Options options;
    options.smoothAngleRad = creaseAngle;
    options.removeHidden = false;
    options.keepHidden = false;
    options.minSamples = 12;
    options.sampleSpacing = 100.0;
    options.maxSamples = 1024;
    options.contourThresholdDeg = 85.0;
    // A negative threshold selects 20 degrees.
    options.bendLineSpacingDeg = featureThreshold >= 0.0 ? featureThreshold : 20.0;
    options.cullBackFacing = true;
    options.smoothSilhouettes = smoothContours;
    options.uniformSilhouetteWeight = noSilhouetteFade;
    const glm::dvec3 down(0.0, 0.0, -1.0);
    auto art = std::make_shared<Art>();
    art->frontFaces = MeshLineArt::frontFaces(transformed, down);
    art->segments = MeshLineArt::build(transformed, down, options);
    result.art = art;
    // Result and cache share the art, so a later eviction or clear leaves the caller's art alive.
    entries.insert(key, Entry{art, tick});
    evictIfNeeded();
    return result;
}

void ProjectedLineArtCache::evictIfNeeded()
{
    // Scans the entries for the smallest lastUse; the one just added carries the highest tick, so
    // older ones go first.
    while (entries.size() > kMaxEntries) {
        auto oldest = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        entries.erase(oldest);
    }
}

void ProjectedLineArtCache::clear()
{
    // Printed before the counters are reset, and only if there were lookups.
    if (hits != 0 || misses != 0) {
        std::printf("[ProjectedLineArtCache] hits=%llu misses=%llu entries=%lld\n", (unsigned long long)hits,
                    (unsigned long long)misses, (long long)entries.size());
        std::fflush(stdout);
    }
    entries.clear();
    hits = 0;
    misses = 0;
    tick = 0;
}

} // namespace VRO
