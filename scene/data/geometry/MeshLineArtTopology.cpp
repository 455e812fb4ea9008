#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/geometry/WeldGrid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

namespace VRO::MeshLineArt {

namespace {

constexpr double kMinWeldEps = 1e-4;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr std::size_t kWeldSampleLimit = 599999;
constexpr std::size_t kWeldSampleTarget = 300000;
// A face spanning more bend levels than this only arises from absurdly small
// spacings; drawing them would never finish.
constexpr double kMaxBendLevelsPerFace = 1024.0;
// A face this flat to all its neighbours lies on no curved region. Its corner
// values still mix in the walk values of faces across sharp edges, which
// would draw bend lines over the flat faces of any subdivided box.
constexpr double kFlatFaceBendDeg = 1e-3;
struct EdgeKey
{
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
};

struct EdgeFaces
{
    std::int32_t first = -1;
    std::int32_t second = -1;
    std::int32_t count = 0;
};

inline bool finitePoint(const glm::dvec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Median edge length of (a sample of) the soup, scaled to a weld grid step.
double estimateWeldEps(const std::vector<glm::dvec3>& soup, std::size_t triangleCount)
{
    const std::size_t stride = soup.size() <= kWeldSampleLimit ? 1 : soup.size() / kWeldSampleTarget;
    std::vector<double> lengths;
    lengths.reserve(3 * (triangleCount / stride + 1));
    for (std::size_t t = 0; t < triangleCount; t += stride) {
        for (int k = 0; k < 3; ++k) {
            const glm::dvec3 d = soup[3 * t + (k + 1) % 3] - soup[3 * t + k];
            if (!finitePoint(d))
                continue;
            const double len = glm::length(d);
            if (std::isfinite(len) && len > 0.0)
                lengths.push_back(len);
        }
    }
    if (lengths.empty())
        return kMinWeldEps;
    const auto mid = lengths.begin() + std::ptrdiff_t(lengths.size() / 2);
    std::nth_element(lengths.begin(), mid, lengths.end());
    const double step = *mid * 0.001;
    return step > kMinWeldEps ? step : kMinWeldEps;
}

inline void sortThree(std::uint32_t (&v)[3])
{
    if (v[1] < v[0])
        std::swap(v[0], v[1]);
    if (v[2] < v[1])
        std::swap(v[1], v[2]);
    if (v[1] < v[0])
        std::swap(v[0], v[1]);
}

inline double clampedAngleDeg(double dot)
{
    return std::acos(std::clamp(dot, -1.0, 1.0)) * kRadToDeg;
}

} // namespace

Topology buildTopology(const std::vector<glm::dvec3>& soup, const Options& options)
{
    Topology topo;
    topo.weldEps = kMinWeldEps;
    topo.triangleCount = soup.size() / 3;
    topo.contourThresholdDeg = options.contourThresholdDeg;
    if (soup.size() < 3)
        return topo;

    const std::size_t triCount = topo.triangleCount;

    // Weld. The grid step follows the mesh's scale so that millimetre and
    // metre models weld alike. The bounds and the faces with a non-finite
    // corner are read in the same pass, so the soup is walked once.
    const double eps = estimateWeldEps(soup, triCount);
    topo.weldEps = eps;
    topo.indices.resize(soup.size());
    topo.faceNormals.assign(triCount, glm::dvec3(0.0));
    topo.faceValid.assign(triCount, 0);
    topo.vertices.reserve(soup.size());
    std::vector<std::uint8_t> faceFinite(triCount, 1);
    {
        bool haveBounds = false;
        weld::DenseIndex<weld::Key, weld::KeyHash> grid(soup.size());
        weld::weldPoints(soup, eps, grid, [&](std::size_t i, std::uint32_t index, bool inserted) {
            const glm::dvec3& p = soup[i];
            const bool finite = finitePoint(p);
            if (!finite) {
                if (i / 3 < triCount)
                    faceFinite[i / 3] = 0;
            } else if (!haveBounds) {
                topo.boundsMin = topo.boundsMax = p;
                haveBounds = true;
            } else {
                topo.boundsMin = glm::min(topo.boundsMin, p);
                topo.boundsMax = glm::max(topo.boundsMax, p);
            }
            if (inserted)
                topo.vertices.push_back(p);
            else if (finite && !finitePoint(topo.vertices[index]))
                topo.vertices[index] = p; // a stray NaN must not swallow a real vertex
            topo.indices[i] = index;
        });
    }

    // Faces first; only valid faces give edges, so a sliver next to a good
    // face never hides that face's edge.
    std::size_t validCount = 0;
    for (std::size_t t = 0; t < triCount; ++t) {
        const std::uint32_t i0 = topo.indices[3 * t];
        const std::uint32_t i1 = topo.indices[3 * t + 1];
        const std::uint32_t i2 = topo.indices[3 * t + 2];
        if (i0 == i1 || i1 == i2 || i2 == i0)
            continue;
        // Non-finite corners were welded as if at 0; the face they describe
        // does not exist.
        if (!faceFinite[t])
            continue;
        const glm::dvec3& p0 = topo.vertices[i0];
        const glm::dvec3 n = glm::cross(topo.vertices[i1] - p0, topo.vertices[i2] - p0);
        const double len = glm::length(n);
        // Coordinates near the double range overflow the cross product.
        if (!(len >= 1e-20) || !std::isfinite(len))
            continue;
        topo.faceNormals[t] = n / len;
        topo.faceValid[t] = 1;
        ++validCount;
    }

    // Edges number in order of first use. Each is filed under its lower
    // vertex, whose few edges are searched directly: welded vertices number
    // in soup order, so neighbouring faces touch neighbouring buckets where
    // a hash table would scatter every probe.
    const std::size_t weldedCount = topo.vertices.size();
    std::vector<std::uint32_t> bucketStart(weldedCount + 1, 0);
    auto forEachFaceEdge = [&](auto&& fn) {
        for (std::size_t t = 0; t < triCount; ++t) {
            if (!topo.faceValid[t])
                continue;
            const std::uint32_t* idx = &topo.indices[3 * t];
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t a = idx[k];
                const std::uint32_t b = idx[(k + 1) % 3];
                fn(t, k, a < b ? EdgeKey{a, b} : EdgeKey{b, a});
            }
        }
    };
    forEachFaceEdge([&](std::size_t, int, EdgeKey key) { ++bucketStart[key.lo + 1]; });
    for (std::size_t v = 0; v < weldedCount; ++v)
        bucketStart[v + 1] += bucketStart[v];
    struct BucketEntry
    {
        std::uint32_t hi;
        std::uint32_t edge;
    };
    // Each slot is written before it is read, and a bucket fills only as far
    // as its vertex has distinct edges: left unfilled, the rest of the
    // buckets' pages are never touched.
    std::unique_ptr<BucketEntry[]> buckets(new BucketEntry[bucketStart[weldedCount]]);
    std::vector<std::uint32_t> bucketUsed(weldedCount, 0);
    std::vector<EdgeKey> edgeKeys;
    std::vector<EdgeFaces> edgeFaces;
    edgeKeys.reserve(3 * validCount / 2 + 16);
    edgeFaces.reserve(3 * validCount / 2 + 16);
    // The edge each valid face's corner k starts, for the bend-line pass.
    std::vector<std::uint32_t> faceEdges(options.bendLineSpacingDeg > 0.0 ? 3 * triCount : 0);
    forEachFaceEdge([&](std::size_t t, int k, EdgeKey key) {
        BucketEntry* first = &buckets[bucketStart[key.lo]];
        BucketEntry* last = first + bucketUsed[key.lo];
        BucketEntry* it = first;
        while (it != last && it->hi != key.hi)
            ++it;
        if (it == last) {
            *it = {key.hi, std::uint32_t(edgeKeys.size())};
            ++bucketUsed[key.lo];
            edgeKeys.push_back(key);
            edgeFaces.emplace_back();
        }
        EdgeFaces& ef = edgeFaces[it->edge];
        const auto face = std::int32_t(t);
        if (ef.count == 0)
            ef.first = face;
        else if (ef.count == 1)
            ef.second = face;
        ++ef.count;
        if (!faceEdges.empty())
            faceEdges[3 * t + std::size_t(k)] = it->edge;
    });
    buckets.reset();

    if (options.smoothSilhouettes) {
        topo.vertexNormals.assign(topo.vertices.size(), glm::dvec3(0.0));
        for (std::size_t t = 0; t < triCount; ++t) {
            if (!topo.faceValid[t])
                continue;
            const std::uint32_t* idx = &topo.indices[3 * t];
            const glm::dvec3& p0 = topo.vertices[idx[0]];
            const glm::dvec3 n = glm::cross(topo.vertices[idx[1]] - p0, topo.vertices[idx[2]] - p0);
            for (int k = 0; k < 3; ++k)
                topo.vertexNormals[idx[k]] += n;
        }
        for (glm::dvec3& n : topo.vertexNormals) {
            const double len = glm::length(n);
            if (len > 1e-12)
                n /= len;
        }
    }

    // Accumulated bend per face along a breadth-first walk over manifold
    // edges; bend lines are then the iso-lines of that value.
    const double spacing = options.bendLineSpacingDeg;
    const bool withBendLines = spacing > 0.0 && triCount > 0;
    std::vector<double> faceBendValue;
    std::vector<double> faceMaxBend;
    // The bend across each manifold edge, kept for classifying it below.
    std::vector<double> edgeBend;
    if (withBendLines) {
        faceMaxBend.assign(triCount, 0.0);
        edgeBend.resize(edgeFaces.size());
        for (std::size_t e = 0; e < edgeFaces.size(); ++e) {
            const EdgeFaces& ef = edgeFaces[e];
            if (ef.count != 2)
                continue;
            const double bend = clampedAngleDeg(
                glm::dot(topo.faceNormals[std::size_t(ef.first)], topo.faceNormals[std::size_t(ef.second)]));
            edgeBend[e] = bend;
            const auto a = std::size_t(ef.first);
            const auto b = std::size_t(ef.second);
            faceMaxBend[a] = std::max(faceMaxBend[a], bend);
            faceMaxBend[b] = std::max(faceMaxBend[b], bend);
        }

        faceBendValue.assign(triCount, 0.0);
        std::vector<char> reached(triCount, 0);
        std::vector<std::int32_t> queue;
        queue.reserve(triCount);
        for (std::size_t start = 0; start < triCount; ++start) {
            if (!topo.faceValid[start] || reached[start])
                continue;
            reached[start] = 1;
            faceBendValue[start] = 0.0;
            queue.clear();
            queue.push_back(std::int32_t(start));
            for (std::size_t head = 0; head < queue.size(); ++head) {
                const auto f = std::size_t(queue[head]);
                // Neighbours in edge order: the walk order decides the bend values.
                std::uint32_t edges[3] = {faceEdges[3 * f], faceEdges[3 * f + 1], faceEdges[3 * f + 2]};
                sortThree(edges);
                for (const std::uint32_t e : edges) {
                    const EdgeFaces& ef = edgeFaces[e];
                    if (ef.count != 2)
                        continue;
                    const auto g = std::size_t(ef.first == std::int32_t(f) ? ef.second : ef.first);
                    if (reached[g])
                        continue;
                    reached[g] = 1;
                    faceBendValue[g] = faceBendValue[f] + edgeBend[e];
                    queue.push_back(std::int32_t(g));
                }
            }
        }
    }

    // Bend lines are found before the mesh edges are classified, so that the
    // edge list, by far the largest, is sized once for both.
    std::vector<Edge> bendEdges;
    // Room for one a face, freed on return: growing it would copy it over.
    if (withBendLines)
        bendEdges.reserve(triCount);
    if (withBendLines) {
        const std::size_t vertexCount = topo.vertices.size();
        std::vector<double> vertexValue(vertexCount, 0.0);
        std::vector<std::uint32_t> vertexUses(vertexCount, 0);
        for (std::size_t t = 0; t < triCount; ++t) {
            if (!topo.faceValid[t])
                continue;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = topo.indices[3 * t + k];
                vertexValue[v] += faceBendValue[t];
                ++vertexUses[v];
            }
        }
        for (std::size_t v = 0; v < vertexCount; ++v) {
            if (vertexUses[v])
                vertexValue[v] /= double(vertexUses[v]);
        }

        // Crossing points are shared by the faces on either side of an edge.
        // Each edge crossed gets a block of slots, one per level its two
        // values can straddle (with a level of margin either side), so a
        // crossing is found by index rather than by hashing.
        constexpr std::uint32_t kNoCrossing = 0xffffffffu;
        std::vector<std::uint32_t> crossBlock(edgeFaces.size(), kNoCrossing);
        std::vector<long long> crossFirstLevel(edgeFaces.size(), 0);
        std::vector<std::uint32_t> crossings;
        auto crossingSlot = [&](std::uint32_t edge, std::uint32_t small, std::uint32_t large,
                                long long k) -> std::uint32_t& {
            if (crossBlock[edge] == kNoCrossing) {
                const double a = vertexValue[small] / spacing;
                const double b = vertexValue[large] / spacing;
                const auto first = (long long)std::floor(std::min(a, b)) - 1;
                const auto last = (long long)std::ceil(std::max(a, b)) + 1;
                crossBlock[edge] = std::uint32_t(crossings.size());
                crossFirstLevel[edge] = first;
                crossings.resize(crossings.size() + std::size_t(last - first + 1), kNoCrossing);
            }
            return crossings[crossBlock[edge] + std::size_t(k - crossFirstLevel[edge])];
        };
        const auto bendLineAngle = float(options.contourThresholdDeg);
        for (std::size_t j = 0; j < triCount; ++j) {
            if (!topo.faceValid[j] || faceMaxBend[j] > 0.5 * spacing || faceMaxBend[j] < kFlatFaceBendDeg)
                continue;
            const std::uint32_t* idx = &topo.indices[3 * j];
            if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount)
                continue;
            const double value[3] = {vertexValue[idx[0]], vertexValue[idx[1]], vertexValue[idx[2]]};
            const double lo = std::min({value[0], value[1], value[2]});
            const double hi = std::max({value[0], value[1], value[2]});
            if (hi - lo < 0.001)
                continue;
            const double firstLevel = std::ceil(lo / spacing);
            const double lastLevel = std::floor(hi / spacing);
            if (!(lastLevel - firstLevel < kMaxBendLevelsPerFace) || firstLevel < double(INT_MIN)
                || lastLevel > double(INT_MAX))
                continue;
            for (long long k = (long long)firstLevel; k <= (long long)lastLevel; ++k) {
                const double level = double(k) * spacing;
                std::uint32_t found[3] = {0, 0, 0};
                int foundCount = 0;
                for (int pair = 0; pair < 3 && foundCount < 3; ++pair) {
                    const int c0 = pair;
                    const int c1 = (pair + 1) % 3;
                    const double d0 = value[c0] - level;
                    const double d1 = value[c1] - level;
                    if (!((d0 < 0.0 && d1 > 0.0) || (d0 > 0.0 && d1 < 0.0)))
                        continue;
                    const bool firstIsSmall = idx[c0] < idx[c1];
                    const std::uint32_t small = firstIsSmall ? idx[c0] : idx[c1];
                    const std::uint32_t large = firstIsSmall ? idx[c1] : idx[c0];
                    std::uint32_t& slot = crossingSlot(faceEdges[3 * j + std::size_t(pair)], small, large, k);
                    if (slot == kNoCrossing) {
                        const double vs = vertexValue[small];
                        const double vl = vertexValue[large];
                        const double t = std::clamp((level - vs) / (vl - vs), 0.0, 1.0);
                        const glm::dvec3 ps = topo.vertices[small];
                        const glm::dvec3 pl = topo.vertices[large];
                        topo.vertices.push_back(ps + (pl - ps) * t);
                        slot = std::uint32_t(topo.vertices.size() - 1);
                    }
                    found[foundCount++] = slot;
                }
                if (foundCount != 2 || found[0] == found[1])
                    continue;
                if (glm::length(topo.vertices[found[1]] - topo.vertices[found[0]]) < eps)
                    continue;
                Edge edge;
                edge.vertexA = found[0];
                edge.vertexB = found[1];
                edge.faceA = edge.faceB = std::int32_t(j);
                edge.kind = EdgeClass::Crease;
                edge.angleDeg = bendLineAngle;
                edge.bendLine = true;
                bendEdges.push_back(edge);
            }
        }
    }

    // Classify the mesh edges.
    const double smoothAngle = options.smoothAngleRad;
    const double cosLimit = smoothAngle < 0.0 ? 1.0
                            : smoothAngle > std::numbers::pi ? -1.0
                                                             : std::cos(smoothAngle);
    const auto contourThreshold = float(options.contourThresholdDeg);
    topo.edges.reserve(edgeFaces.size() + bendEdges.size());
    for (std::size_t i = 0; i < edgeFaces.size(); ++i) {
        const EdgeFaces& ef = edgeFaces[i];
        if (ef.first < 0 || !topo.faceValid[std::size_t(ef.first)])
            continue;
        Edge edge;
        edge.vertexA = edgeKeys[i].lo;
        edge.vertexB = edgeKeys[i].hi;
        edge.faceA = ef.first;
        edge.faceB = ef.second;
        if (ef.count != 2) {
            edge.kind = EdgeClass::Silhouette;
        } else {
            if (ef.second < 0 || !topo.faceValid[std::size_t(ef.second)])
                continue;
            const double d = glm::dot(topo.faceNormals[std::size_t(ef.first)],
                                      topo.faceNormals[std::size_t(ef.second)]);
            if (d >= cosLimit) {
                edge.kind = EdgeClass::Silhouette;
                edge.smooth = true;
            } else {
                edge.angleDeg = float(edgeBend.empty() ? clampedAngleDeg(d) : edgeBend[i]);
                edge.kind = edge.angleDeg >= contourThreshold ? EdgeClass::Contour : EdgeClass::Crease;
            }
        }
        topo.edges.push_back(edge);
    }

    topo.edges.insert(topo.edges.end(), bendEdges.begin(), bendEdges.end());

    if (!options.removeHidden && !options.smoothSilhouettes)
        std::vector<std::uint32_t>().swap(topo.indices);
    // The welded count is usually far below the reserved point count, and
    // stored topologies live as long as their bakes.
    topo.vertices.shrink_to_fit();
    return topo;
}

} // namespace VRO::MeshLineArt
