#include "scene/data/geometry/PlacedMeshBox.h"

#include <glm/vec4.hpp>

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace VRO {

namespace {

// Lists this short are measured whole: keeping them costs more than it saves.
constexpr size_t kFewestKept = 16;
// Placements farther out than this are measured whole: the points kept are
// those that can bound the box under any nearer translation.
constexpr double kFarthest = 1e9;
// Kept per thread before all is forgotten.
constexpr size_t kMostKept = 4096;

struct Key
{
    const void *points;
    // The pivot, then the x and y rows of the linear part.
    std::array<double, 9> terms;

    bool operator==(const Key &other) const
    {
        return points == other.points && std::memcmp(terms.data(), other.terms.data(), sizeof(terms)) == 0;
    }
};

struct KeyHash
{
    size_t operator()(const Key &key) const
    {
        return qHashBits(key.terms.data(), sizeof(key.terms), qHash(quintptr(key.points)));
    }
};

struct Kept
{
    std::weak_ptr<const std::vector<glm::dvec3>> points;
    // Rounding of the placement can lift any of these to the box's edge;
    // no other point comes within reach of it. Ascending, as a walk over
    // every point meets them: of equal values (0 and -0) the first wins.
    std::array<std::vector<uint32_t>, 4> bounding; // least x, most x, least y, most y
    // Points or terms that are not finite: measured whole.
    bool whole = false;
};

// The error bound of the placement's rounding, with a wide margin: four
// terms, each rounded at most three times.
double slack(double magnitude)
{
    return 16.0 * DBL_EPSILON * magnitude;
}

bool finite(double v)
{
    return std::isfinite(v);
}

Kept keep(const shared_points::List &mesh, const glm::dvec3 &pivot, const glm::dmat4 &world)
{
    Kept kept;
    kept.points = mesh;
    const std::vector<glm::dvec3> &points = *mesh;
    const size_t n = points.size();
    std::vector<double> along[2] = {std::vector<double>(n), std::vector<double>(n)};
    double reach[2] = {0.0, 0.0};
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec3 d = points[i] - pivot;
        for (int axis = 0; axis < 2; ++axis) {
            const double a = world[0][axis] * d.x, b = world[1][axis] * d.y, c = world[2][axis] * d.z;
            along[axis][i] = (a + b) + c;
            reach[axis] = std::max(reach[axis], std::abs(a) + std::abs(b) + std::abs(c));
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<double> &s = along[axis];
        if (!finite(reach[axis]) || !std::all_of(s.begin(), s.end(), finite)) {
            kept.whole = true;
            return kept;
        }
        const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
        const double window = slack(reach[axis] + kFarthest);
        for (size_t i = 0; i < n; ++i) {
            if (s[i] <= *lo + window)
                kept.bounding[size_t(2 * axis)].push_back(uint32_t(i));
            if (s[i] >= *hi - window)
                kept.bounding[size_t(2 * axis + 1)].push_back(uint32_t(i));
        }
    }
    return kept;
}

} // namespace

QRectF placedMeshPlanBoxByPoints(const std::vector<glm::dvec3> &points, const glm::dvec3 &pivot,
                                 const glm::dmat4 &world)
{
    if (points.empty())
        return QRectF(0.0, 0.0, 0.0, 0.0);
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    bool first = true;
    for (const glm::dvec3 &v : points) {
        const glm::dvec4 p = world * glm::dvec4(v - pivot, 1.0);
        if (first) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            first = false;
            continue;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF placedMeshPlanBox(const shared_points::List &mesh, const glm::dvec3 &pivot, const glm::dmat4 &world)
{
    const std::vector<glm::dvec3> &points = shared_points::of(mesh);
    const Key key{mesh.get(),
                  {pivot.x, pivot.y, pivot.z, world[0][0], world[1][0], world[2][0], world[0][1], world[1][1],
                   world[2][1]}};
    const double tx = world[3][0], ty = world[3][1];
    if (points.size() < kFewestKept || !std::all_of(key.terms.begin(), key.terms.end(), finite) || !finite(tx)
        || !finite(ty) || std::abs(tx) > kFarthest || std::abs(ty) > kFarthest || points.size() > UINT32_MAX)
        return placedMeshPlanBoxByPoints(points, pivot, world);

    thread_local std::unordered_map<Key, Kept, KeyHash> kept;
    auto it = kept.find(key);
    // The weak pointer holds the list's block: its address is not reused
    // while the entry lives, and an expired entry is made anew.
    if (it == kept.end() || it->second.points.expired()) {
        if (it == kept.end() && kept.size() >= kMostKept)
            kept.clear();
        it = kept.insert_or_assign(key, keep(mesh, pivot, world)).first;
    }
    const Kept &box = it->second;
    if (box.whole)
        return placedMeshPlanBoxByPoints(points, pivot, world);

    // The same sum, point for point, as the whole walk makes.
    auto placed = [&](uint32_t i, int axis) { return (world * glm::dvec4(points[i] - pivot, 1.0))[axis]; };
    double edges[4];
    for (int side = 0; side < 4; ++side) {
        const int axis = side / 2;
        const bool most = side % 2;
        const std::vector<uint32_t> &which = box.bounding[size_t(side)];
        double edge = placed(which.front(), axis);
        for (size_t k = 1; k < which.size(); ++k) {
            const double v = placed(which[k], axis);
            edge = most ? std::max(edge, v) : std::min(edge, v);
        }
        edges[side] = edge;
    }
    return QRectF(edges[0], edges[2], edges[1] - edges[0], edges[3] - edges[2]);
}

} // namespace VRO
