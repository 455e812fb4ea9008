#include "scene/data/geometry/ProjectedOccluder.h"

#include <algorithm>
#include <cmath>

namespace VRO::MeshLineArt {

namespace {

constexpr int kMaxGrid = 128;

// Cell of an offset along one axis, truncated and clamped; NaN lands in cell 0
// instead of going through an undefined float-to-int conversion.
inline int cellOf(double offset, double size, int n)
{
    const double c = offset / size;
    if (!(c >= 0.0))
        return 0;
    if (c >= double(n - 1))
        return n - 1;
    return int(c);
}

inline bool finitePoint(const glm::dvec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The greatest depth occluded() can find on the triangle, rounding and its
// edge tolerance included: the corners' greatest, raised by far more than the
// barycentric weights (each at least -1e-9, summing to 1) and the sums' own
// rounding can add to it.
inline double topBound(const glm::dvec3* p)
{
    const double top = std::max({p[0].z, p[1].z, p[2].z});
    const double bottom = std::min({p[0].z, p[1].z, p[2].z});
    return top + (1e-8 * (top - bottom) + 1e-14 * std::max(std::abs(top), std::abs(bottom)) + 1e-300);
}

} // namespace

ProjectedOccluder::ProjectedOccluder(std::vector<glm::dvec3> soup, double tolerance)
    : triangles(std::move(soup)), depthEps(tolerance)
{
    triangles.resize(triangles.size() - triangles.size() % 3);
    const std::size_t triCount = triangles.size() / 3;

    // A single non-finite corner would stretch the bounds to infinity and
    // collapse the whole grid, so such triangles are kept but never listed.
    std::vector<char> usable(triCount, 0);
    std::size_t usableCount = 0;
    glm::dvec2 lo(1e300), hi(-1e300);
    for (std::size_t t = 0; t < triCount; ++t) {
        const glm::dvec3* p = &triangles[3 * t];
        if (!finitePoint(p[0]) || !finitePoint(p[1]) || !finitePoint(p[2]))
            continue;
        usable[t] = 1;
        ++usableCount;
        for (int k = 0; k < 3; ++k) {
            lo.x = std::min(lo.x, p[k].x);
            lo.y = std::min(lo.y, p[k].y);
            hi.x = std::max(hi.x, p[k].x);
            hi.y = std::max(hi.y, p[k].y);
        }
    }
    if (usableCount == 0)
        return;

    boundsMin = lo;
    boundsMax = hi;
    int n = std::clamp(int(std::floor(std::sqrt(double(usableCount)))), 1, kMaxGrid);

    struct Range { int c0, c1, r0, r1; };
    std::vector<Range> ranges(triCount);
    const auto place = [&](int grid) {
        cellSize = glm::dvec2(std::max(1e-9, hi.x - lo.x) / grid, std::max(1e-9, hi.y - lo.y) / grid);
        std::size_t entries = 0;
        for (std::size_t t = 0; t < triCount; ++t) {
            if (!usable[t])
                continue;
            const glm::dvec3* p = &triangles[3 * t];
            const double x0 = std::min({p[0].x, p[1].x, p[2].x});
            const double x1 = std::max({p[0].x, p[1].x, p[2].x});
            const double y0 = std::min({p[0].y, p[1].y, p[2].y});
            const double y1 = std::max({p[0].y, p[1].y, p[2].y});
            Range& r = ranges[t];
            r.c0 = cellOf(x0 - lo.x, cellSize.x, grid);
            r.c1 = cellOf(x1 - lo.x, cellSize.x, grid);
            r.r0 = cellOf(y0 - lo.y, cellSize.y, grid);
            r.r1 = cellOf(y1 - lo.y, cellSize.y, grid);
            entries += std::size_t(r.c1 - r.c0 + 1) * std::size_t(r.r1 - r.r0 + 1);
        }
        return entries;
    };
    while (place(n) > kMaxCellEntries && n > 1)
        n /= 2;
    columns = rows = n;

    std::vector<int> counts(std::size_t(n) * n, 0);
    for (std::size_t t = 0; t < triCount; ++t) {
        if (!usable[t])
            continue;
        const Range& r = ranges[t];
        for (int row = r.r0; row <= r.r1; ++row)
            for (int col = r.c0; col <= r.c1; ++col)
                ++counts[std::size_t(row) * n + col];
    }

    // Each cell lists its triangles highest first, so that a query stops at
    // the first one that cannot reach above its point: where many triangles
    // share a cell (parts stacked on one spot, or a grid made coarse by one
    // far part) most queries then read a few of them instead of all.
    tops.assign(triCount, 0.0);
    std::vector<int> order;
    order.reserve(usableCount);
    for (std::size_t t = 0; t < triCount; ++t) {
        if (!usable[t])
            continue;
        tops[t] = topBound(&triangles[3 * t]);
        order.push_back(int(t));
    }
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return tops[a] > tops[b] || (tops[a] == tops[b] && a < b); });

    // Counted first so every cell is allocated once at its final size.
    cells.resize(std::size_t(n) * n);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i].reserve(counts[i]);
    for (const int t : order) {
        const Range& r = ranges[t];
        for (int row = r.r0; row <= r.r1; ++row)
            for (int col = r.c0; col <= r.c1; ++col)
                cells[std::size_t(row) * n + col].push_back(int(t));
    }
}

const std::vector<int>* ProjectedOccluder::cellAt(double x, double y) const
{
    // Written so that NaN coordinates also count as outside.
    if (cells.empty() || !(x >= boundsMin.x && x <= boundsMax.x && y >= boundsMin.y && y <= boundsMax.y))
        return nullptr;
    return &cells[std::size_t(cellOf(y - boundsMin.y, cellSize.y, rows)) * columns
                  + cellOf(x - boundsMin.x, cellSize.x, columns)];
}

std::size_t ProjectedOccluder::candidates(double x, double y) const
{
    const std::vector<int>* cell = cellAt(x, y);
    return cell ? cell->size() : 0;
}

bool ProjectedOccluder::occludes(int t, double x, double y, double above) const
{
    const glm::dvec3& p0 = triangles[3 * std::size_t(t)];
    const glm::dvec3& p1 = triangles[3 * std::size_t(t) + 1];
    const glm::dvec3& p2 = triangles[3 * std::size_t(t) + 2];
    const double det = (p1.y - p2.y) * (p0.x - p2.x) + (p2.x - p1.x) * (p0.y - p2.y);
    if (std::abs(det) < 1e-12)
        return false;
    const double l0 = ((p1.y - p2.y) * (x - p2.x) + (p2.x - p1.x) * (y - p2.y)) / det;
    const double l1 = ((p2.y - p0.y) * (x - p2.x) + (p0.x - p2.x) * (y - p2.y)) / det;
    const double l2 = 1.0 - l0 - l1;
    // The small negative tolerance closes cracks along shared edges.
    if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9)
        return false;
    return l0 * p0.z + l1 * p1.z + l2 * p2.z > above;
}

bool ProjectedOccluder::occluded(double x, double y, double depth) const
{
    const std::vector<int>* cell = cellAt(x, y);
    if (!cell)
        return false;
    const double above = depthEps + depth;
    for (const int t : *cell) {
        // Neither this triangle nor any after it reaches above the point.
        if (tops[std::size_t(t)] <= above)
            return false;
        if (occludes(t, x, y, above))
            return true;
    }
    return false;
}

} // namespace VRO::MeshLineArt
