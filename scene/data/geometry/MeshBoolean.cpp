#include "scene/data/geometry/MeshBoolean.h"

#include "scene/data/document/ThreadHandover.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

namespace VRO::MeshBoolean {

namespace {

constexpr double kPlaneTolerance = 1e-4;
constexpr double kDegenerateNormal = 1e-12;
// Above this many polygons in both operands together, each solid is
// classified through a grid of small trees: one tree of all faces of a convex
// solid is a chain as deep as its face count, which makes the plain tree
// sequence quadratic.
constexpr std::size_t kGridThreshold = 512;

enum Side : int { Coplanar = 0, Front = 1, Back = 2, Spanning = 3 };

struct Plane
{
    glm::dvec3 normal{0.0};
    double w = 0.0;
    bool valid = false;

    void flip()
    {
        normal = -normal;
        w = -w;
    }
};

struct Polygon
{
    std::vector<glm::dvec3> vertices;
    Plane plane;

    void flip()
    {
        std::reverse(vertices.begin(), vertices.end());
        plane.flip();
    }
};

using PolygonList = std::vector<Polygon>;

PolygonList toPolygons(const std::vector<glm::dvec3> &soup)
{
    PolygonList polygons;
    if (soup.size() < 3)
        return polygons;
    polygons.reserve(soup.size() / 3);
    for (std::size_t i = 0; i + 2 < soup.size(); i += 3) {
        const glm::dvec3 &a = soup[i];
        const glm::dvec3 &b = soup[i + 1];
        const glm::dvec3 &c = soup[i + 2];
        const glm::dvec3 n = glm::cross(b - a, c - a);
        const double length = glm::length(n);
        // Non-finite corners give a non-finite normal and are dropped with the
        // degenerate triangles rather than poisoning every plane test.
        if (!(length >= kDegenerateNormal) || !std::isfinite(length))
            continue;
        Polygon p;
        p.vertices = {a, b, c};
        p.plane.normal = n / length;
        p.plane.w = glm::dot(p.plane.normal, a);
        p.plane.valid = true;
        polygons.push_back(std::move(p));
    }
    return polygons;
}

int classify(const Plane &plane, const glm::dvec3 &v)
{
    const double t = glm::dot(plane.normal, v) - plane.w;
    return t < -kPlaneTolerance ? Back : (t > kPlaneTolerance ? Front : Coplanar);
}

// The side of each vertex of a polygon and of the whole polygon; most
// polygons are small enough for the buffer on the stack.
class Sides
{
public:
    Sides(const Plane &plane, const glm::dvec3 *vertices, std::size_t count)
    {
        signed char *sides = m_small;
        if (count > sizeof m_small) {
            m_large.resize(count);
            sides = m_large.data();
        }
        for (std::size_t i = 0; i < count; ++i) {
            sides[i] = static_cast<signed char>(classify(plane, vertices[i]));
            m_type |= sides[i];
        }
        m_sides = sides;
    }

    int type() const { return m_type; }
    const signed char *data() const { return m_sides; }

private:
    signed char m_small[32];
    std::vector<signed char> m_large;
    const signed char *m_sides = nullptr;
    int m_type = Coplanar;
};

// One piece of a convex polygon that the plane crosses: the vertices not on
// the dropped side, and the cut points, which both pieces share exactly.
template<typename Out>
void keepSide(const Plane &plane, const glm::dvec3 *vertices, const signed char *sides, std::size_t count, int drop,
              Out &out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = i + 1 == count ? 0 : i + 1;
        const glm::dvec3 &vi = vertices[i];
        const glm::dvec3 &vj = vertices[j];
        if (sides[i] != drop)
            out.push_back(vi);
        if ((sides[i] | sides[j]) == Spanning) {
            const double t = (plane.w - glm::dot(plane.normal, vi)) / glm::dot(plane.normal, vj - vi);
            out.push_back(vi + t * (vj - vi));
        }
    }
}

// The two pieces of a polygon that the plane crosses (a piece of fewer than
// three vertices is empty).
void splitSpanning(const Plane &plane, const Polygon &polygon, const signed char *sides, Polygon &front, Polygon &back)
{
    for (Polygon *piece : {&front, &back}) {
        piece->plane = polygon.plane;
        piece->vertices.clear();
        piece->vertices.reserve(polygon.vertices.size() + 1);
    }
    keepSide(plane, polygon.vertices.data(), sides, polygon.vertices.size(), Back, front.vertices);
    keepSide(plane, polygon.vertices.data(), sides, polygon.vertices.size(), Front, back.vertices);
}

void splitSpanning(const Plane &plane, const Polygon &polygon, Polygon &front, Polygon &back)
{
    const Sides sides(plane, polygon.vertices.data(), polygon.vertices.size());
    splitSpanning(plane, polygon, sides.data(), front, back);
}

// The output lists may alias one another.
void splitPolygon(const Plane &plane, Polygon &&polygon, PolygonList &coplanarFront, PolygonList &coplanarBack,
                  PolygonList &front, PolygonList &back)
{
    const Sides sides(plane, polygon.vertices.data(), polygon.vertices.size());
    switch (sides.type()) {
    case Coplanar:
        if (glm::dot(plane.normal, polygon.plane.normal) > 0.0)
            coplanarFront.push_back(std::move(polygon));
        else
            coplanarBack.push_back(std::move(polygon));
        return;
    case Front:
        front.push_back(std::move(polygon));
        return;
    case Back:
        back.push_back(std::move(polygon));
        return;
    default:
        break;
    }
    Polygon f;
    Polygon b;
    splitSpanning(plane, polygon, sides.data(), f, b);
    if (f.vertices.size() >= 3)
        front.push_back(std::move(f));
    if (b.vertices.size() >= 3)
        back.push_back(std::move(b));
}

// Clips both pieces of a split polygon; when no part of either is dropped,
// the polygon goes back whole in their place, so that a needless cut leaves
// no extra vertices or triangles.
template<typename ClipPiece>
bool keepWholeOrPieces(Polygon &&polygon, Polygon (&pieces)[2], PolygonList &result, ClipPiece clipPiece)
{
    const std::size_t mark = result.size();
    bool whole = true;
    for (Polygon &piece : pieces)
        if (piece.vertices.size() >= 3)
            whole = clipPiece(std::move(piece)) && whole;
    if (whole) {
        result.resize(mark);
        result.push_back(std::move(polygon));
    }
    return whole;
}

// Fragments of one convex polygon, cut by planes that never reach the
// kept region, come back as far fewer convex polygons: two that share an
// edge (the same cut points) are joined where their union stays convex, and
// vertices left on a straight line are dropped.
class FragmentMerger
{
public:
    void merge(PolygonList &polygons, std::size_t first)
    {
        bool joined = true;
        while (joined) {
            joined = false;
            for (std::size_t i = first; i < polygons.size() && !joined; ++i)
                for (std::size_t j = i + 1; j < polygons.size() && !joined; ++j)
                    if (join(polygons[i], polygons[j])) {
                        polygons[j] = std::move(polygons.back());
                        polygons.pop_back();
                        joined = true;
                    }
        }
    }

private:
    static constexpr double kStraight = 1e-10;

    // The turn at b, relative to the lengths around it: positive for a convex
    // corner, near zero on a straight line.
    static double turn(const glm::dvec3 &normal, const glm::dvec3 &a, const glm::dvec3 &b, const glm::dvec3 &c)
    {
        const glm::dvec3 u = b - a, v = c - b;
        const double scale = glm::length(u) * glm::length(v);
        return scale > 0.0 ? glm::dot(normal, glm::cross(u, v)) / scale : 0.0;
    }

    bool join(Polygon &p, Polygon &q)
    {
        const std::size_t n = p.vertices.size(), m = q.vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const glm::dvec3 &a = p.vertices[i], &b = p.vertices[(i + 1) % n];
            for (std::size_t j = 0; j < m; ++j) {
                if (q.vertices[j] != b || q.vertices[(j + 1) % m] != a)
                    continue;
                // p from b round to a, then q from a round to b.
                m_joined.clear();
                for (std::size_t k = 1; k <= n - 1; ++k)
                    m_joined.push_back(p.vertices[(i + k) % n]);
                for (std::size_t k = 1; k <= m - 1; ++k)
                    m_joined.push_back(q.vertices[(j + k) % m]);
                // m_joined now runs b … a … (q's side) … back before b.
                if (!simplifyConvex(p.plane.normal))
                    return false;
                p.vertices.assign(m_joined.begin(), m_joined.end());
                return true;
            }
        }
        return false;
    }

    // Drops straight-line vertices; false when a corner turns the wrong way.
    bool simplifyConvex(const glm::dvec3 &normal)
    {
        m_kept.clear();
        const std::size_t n = m_joined.size();
        for (std::size_t k = 0; k < n; ++k) {
            const double t = turn(normal, m_joined[(k + n - 1) % n], m_joined[k], m_joined[(k + 1) % n]);
            if (t < -kStraight)
                return false;
            if (t > kStraight)
                m_kept.push_back(m_joined[k]);
        }
        if (m_kept.size() < 3)
            return false;
        std::swap(m_joined, m_kept);
        return true;
    }

    std::vector<glm::dvec3> m_joined, m_kept;
};

// A BSP tree whose nodes live in one arena, so that trees as deep as the
// polygon count are walked and destroyed without recursion.
class Tree
{
public:
    explicit Tree(PolygonList polygons)
    {
        m_nodes.emplace_back();
        build(std::move(polygons));
    }

    void build(PolygonList polygons)
    {
        // The polygons stay in one pool and move down the tree as indices;
        // pieces of split ones join the pool.
        PolygonList pool = std::move(polygons);
        std::vector<std::pair<int, std::vector<std::uint32_t>>> work;
        work.emplace_back(0, std::vector<std::uint32_t>(pool.size()));
        std::iota(work.back().second.begin(), work.back().second.end(), 0u);
        std::vector<signed char> types;
        while (!work.empty()) {
            auto [index, list] = std::move(work.back());
            work.pop_back();
            if (list.empty())
                continue;
            std::size_t first = 0;
            Node &node = m_nodes[std::size_t(index)];
            if (!node.plane.valid) {
                // The polygon that gives the node its plane lies in it by
                // definition; testing it against its own plane could, with
                // rounding on large coordinates, split it and never shrink
                // the list.
                node.plane = pool[list.front()].plane;
                node.polygons.push_back(std::move(pool[list.front()]));
                first = 1;
            }
            // Sides first, so that each child's list is allocated once and
            // an empty one not at all.
            types.resize(list.size());
            std::size_t toFront = 0, toBack = 0;
            for (std::size_t i = first; i < list.size(); ++i) {
                const Polygon &polygon = pool[list[i]];
                types[i] = static_cast<signed char>(
                    Sides(node.plane, polygon.vertices.data(), polygon.vertices.size()).type());
                toFront += types[i] & Front ? 1 : 0;
                toBack += types[i] & Back ? 1 : 0;
            }
            std::vector<std::uint32_t> front, back;
            front.reserve(toFront);
            back.reserve(toBack);
            for (std::size_t i = first; i < list.size(); ++i) {
                Polygon &polygon = pool[list[i]];
                switch (types[i]) {
                case Coplanar:
                    node.polygons.push_back(std::move(polygon));
                    break;
                case Front:
                    front.push_back(list[i]);
                    break;
                case Back:
                    back.push_back(list[i]);
                    break;
                default: {
                    Polygon pieces[2];
                    splitSpanning(node.plane, polygon, pieces[0], pieces[1]);
                    for (int side = 0; side < 2; ++side) {
                        if (pieces[side].vertices.size() < 3)
                            continue;
                        (side == 0 ? front : back).push_back(std::uint32_t(pool.size()));
                        pool.push_back(std::move(pieces[side]));
                    }
                }
                }
            }
            const int frontChild = front.empty() ? -1 : child(index, true);
            const int backChild = back.empty() ? -1 : child(index, false);
            if (frontChild >= 0)
                work.emplace_back(frontChild, std::move(front));
            if (backChild >= 0)
                work.emplace_back(backChild, std::move(back));
        }
    }

    // The parts of the polygons that lie outside this solid, in tree order:
    // everything reaching the front subtree's result, then the back's.
    PolygonList clipPolygons(PolygonList polygons) const
    {
        if (!m_nodes.front().plane.valid)
            return polygons;
        return clipPolygonsFrom(0, std::move(polygons));
    }

    PolygonList clipPolygonsFrom(int start, PolygonList polygons) const
    {
        PolygonList result;
        std::vector<std::pair<int, PolygonList>> work;
        work.emplace_back(start, std::move(polygons));
        while (!work.empty()) {
            auto [index, list] = std::move(work.back());
            work.pop_back();
            const Node &node = m_nodes[std::size_t(index)];
            if (!node.plane.valid) {
                std::move(list.begin(), list.end(), std::back_inserter(result));
                continue;
            }
            PolygonList front;
            PolygonList back;
            for (Polygon &p : list)
                splitPolygon(node.plane, std::move(p), front, back, front, back);
            // Last pushed is handled first: the front part comes out first.
            if (node.back >= 0 && !back.empty())
                work.emplace_back(node.back, std::move(back));
            if (node.front >= 0) {
                if (!front.empty())
                    work.emplace_back(node.front, std::move(front));
            } else {
                std::move(front.begin(), front.end(), std::back_inserter(result));
            }
        }
        return result;
    }

    // Appends the parts of the polygon outside this solid and tells whether
    // that is all of it; a split whose pieces all stay is undone.
    bool clipOne(Polygon &&polygon, PolygonList &result) const
    {
        if (!m_nodes.front().plane.valid) {
            result.push_back(std::move(polygon));
            return true;
        }
        return clipAt(0, std::move(polygon), result, 0);
    }

    void clipTo(const Tree &other)
    {
        for (Node &node : m_nodes)
            node.polygons = other.clipPolygons(std::move(node.polygons));
    }

    void invert()
    {
        for (Node &node : m_nodes) {
            for (Polygon &p : node.polygons)
                p.flip();
            node.plane.flip();
            std::swap(node.front, node.back);
        }
    }

    // Node first, then the front subtree, then the back subtree.
    template<typename Visit>
    void visitPolygons(Visit visit) const
    {
        std::vector<int> stack{0};
        while (!stack.empty()) {
            const Node &node = m_nodes[std::size_t(stack.back())];
            stack.pop_back();
            for (const Polygon &p : node.polygons)
                visit(p);
            if (node.back >= 0)
                stack.push_back(node.back);
            if (node.front >= 0)
                stack.push_back(node.front);
        }
    }

    // Inside when the point ends in an empty back cell. Only meaningful away
    // from the surface, where both sides of a plane through the point agree.
    bool containsPoint(const glm::dvec3 &p) const
    {
        int index = 0;
        for (;;) {
            const Node &node = m_nodes[std::size_t(index)];
            if (!node.plane.valid)
                return false;
            const bool front = glm::dot(node.plane.normal, p) - node.plane.w >= 0.0;
            const int next = front ? node.front : node.back;
            if (next < 0)
                return !front;
            index = next;
        }
    }

    PolygonList allPolygons() const
    {
        PolygonList out;
        visitPolygons([&out](const Polygon &p) { out.push_back(p); });
        return out;
    }

private:
    struct Node
    {
        Plane plane;
        int front = -1;
        int back = -1;
        PolygonList polygons;
    };

    // Trees of thousands of faces in one cell are chains that deep; below
    // this depth the rest is clipped without undoing splits.
    static constexpr int kMaxUnsplitDepth = 256;

    bool clipAt(int index, Polygon &&polygon, PolygonList &result, int depth) const
    {
        const Node &node = m_nodes[std::size_t(index)];
        if (depth >= kMaxUnsplitDepth) {
            PolygonList kept = clipPolygonsFrom(index, PolygonList{std::move(polygon)});
            std::move(kept.begin(), kept.end(), std::back_inserter(result));
            return false;
        }
        const Sides sides(node.plane, polygon.vertices.data(), polygon.vertices.size());
        const int type = sides.type();
        auto toSide = [&](bool front, Polygon &&p) {
            const int next = front ? node.front : node.back;
            if (next >= 0)
                return clipAt(next, std::move(p), result, depth + 1);
            if (front)
                result.push_back(std::move(p));
            return front;
        };
        switch (type) {
        case Coplanar:
            return toSide(glm::dot(node.plane.normal, polygon.plane.normal) > 0.0, std::move(polygon));
        case Front:
            return toSide(true, std::move(polygon));
        case Back:
            return toSide(false, std::move(polygon));
        default:
            break;
        }
        Polygon pieces[2];
        splitSpanning(node.plane, polygon, sides.data(), pieces[0], pieces[1]);
        int side = 0;
        return keepWholeOrPieces(std::move(polygon), pieces, result,
                                 [&](Polygon &&piece) { return toSide(side++ == 0, std::move(piece)); });
    }

    int child(int index, bool front)
    {
        int existing = front ? m_nodes[std::size_t(index)].front : m_nodes[std::size_t(index)].back;
        if (existing >= 0)
            return existing;
        const int created = int(m_nodes.size());
        m_nodes.emplace_back();
        (front ? m_nodes[std::size_t(index)].front : m_nodes[std::size_t(index)].back) = created;
        return created;
    }

    std::vector<Node> m_nodes;
};

struct Box
{
    glm::dvec3 lo{std::numeric_limits<double>::max()};
    glm::dvec3 hi{std::numeric_limits<double>::lowest()};

    void add(const glm::dvec3 &p)
    {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

Box boundsOf(const Polygon &p)
{
    Box b;
    for (const glm::dvec3 &v : p.vertices)
        b.add(v);
    return b;
}

Plane axisPlane(int axis, double at, double direction)
{
    Plane p;
    p.normal[axis] = direction;
    p.w = direction * at;
    p.valid = true;
    return p;
}

// Large operands: the solid is classified through a grid of cells, each with
// a BSP tree of only the faces within half a cell of it (clipped to that
// reach). Such a tree answers correctly for every point within the reach, so
// a polygon is cut at grid lines until each piece fits one cell's reach, and
// the per-cell trees stay small. Cells that no face reaches are wholly inside
// or outside; that is found by flooding from the grid's border, which lies
// outside the solid.
class GridClassifier
{
public:
    explicit GridClassifier(const PolygonList &solid)
    {
        Box bounds;
        double area = 0.0;
        for (const Polygon &p : solid) {
            for (const glm::dvec3 &v : p.vertices)
                bounds.add(v);
            area += polygonArea(p);
        }
        const glm::dvec3 extent = bounds.hi - bounds.lo;
        // About kFacesPerCell faces in a cell that the surface crosses.
        m_size = std::sqrt(kFacesPerCell * area / double(std::max<std::size_t>(solid.size(), 1)));
        m_size = std::max({m_size, kMinCell, 1e-6 * glm::length(extent)});
        // Faces of very different sizes would ask for far more cells than
        // faces; coarser cells then hold more faces each.
        const double maxCells = std::clamp(kCellsPerFace * double(solid.size()), kMinMaxCells, kMaxMaxCells);
        for (;;) {
            for (int a = 0; a < 3; ++a)
                m_count[a] = int(std::ceil(extent[a] / m_size)) + 2 * kPadding;
            if (double(m_count[0]) * m_count[1] * m_count[2] <= maxCells)
                break;
            m_size *= 1.25;
        }
        m_margin = m_size / 2;
        m_origin = bounds.lo - glm::dvec3(kPadding * m_size);
        m_cells.resize(std::size_t(m_count[0]) * m_count[1] * m_count[2]);

        // Which faces reach which cell, as runs of face indices per cell; the
        // clipped faces themselves are made only for the trees a clip asks for.
        m_solid.reserve(solid.size());
        for (const Polygon &p : solid) {
            m_solid.push_back(Face{boundsOf(p), p.plane, std::uint32_t(m_corners.size()), std::uint32_t(p.vertices.size())});
            m_corners.insert(m_corners.end(), p.vertices.begin(), p.vertices.end());
        }
        // Runs of faces on the pool, joined in order: the same list as one
        // pass over all faces makes.
        std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> reaches; // cell, face
        forEachRun(m_solid.size(), reaches, [&](std::size_t first, std::size_t last, Scratch &scratch,
                                                std::vector<std::pair<std::uint32_t, std::uint32_t>> &reach) {
            reach.reserve(16 * (last - first));
            for (std::size_t f = first; f < last; ++f)
                addReach(std::uint32_t(f), scratch, reach);
        });
        std::vector<std::pair<std::uint32_t, std::uint32_t>> reach;
        {
            std::size_t total = 0;
            for (const auto &part : reaches)
                total += part.size();
            reach.reserve(total);
            for (const auto &part : reaches)
                reach.insert(reach.end(), part.begin(), part.end());
        }
        // Counting sort by cell keeps each cell's faces in solid order.
        std::vector<std::uint32_t> start(m_cells.size() + 1, 0);
        for (const auto &[cell, face] : reach)
            ++start[cell + 1];
        for (std::size_t c = 0; c < m_cells.size(); ++c) {
            if (start[c + 1] > 0) {
                m_cells[c].tree = int(m_runs.size());
                m_runs.push_back({start[c], start[c] + start[c + 1], std::uint32_t(c)});
            }
            start[c + 1] += start[c];
        }
        m_reachFaces.resize(reach.size());
        {
            std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
            for (const auto &[cell, face] : reach)
                m_reachFaces[next[cell]++] = face;
        }
        m_trees.resize(m_runs.size());
        m_built = std::make_unique<std::once_flag[]>(m_runs.size());
        classifyEmptyCells();
    }

    void invert()
    {
        for (auto &t : m_trees)
            if (t)
                t->invert();
        m_inverted = !m_inverted;
    }

    // The parts of the polygons outside the solid, as a full tree's
    // clipPolygons would give them (up to where they are cut). Each polygon
    // is clipped alone, so runs of them go to the pool and their parts are
    // joined in order.
    PolygonList clip(PolygonList polygons)
    {
        std::vector<PolygonList> parts;
        forEachRun(polygons.size(), parts, [&](std::size_t first, std::size_t last, Scratch &scratch, PolygonList &part) {
            part.reserve(last - first);
            for (std::size_t i = first; i < last; ++i) {
                const std::size_t mark = part.size();
                if (!clipOne(std::move(polygons[i]), 0, part, scratch) && part.size() - mark > 1)
                    scratch.merger.merge(part, mark);
            }
        });
        if (parts.size() == 1)
            return std::move(parts.front());
        PolygonList result;
        std::size_t total = 0;
        for (const PolygonList &part : parts)
            total += part.size();
        result.reserve(total);
        for (PolygonList &part : parts)
            std::move(part.begin(), part.end(), std::back_inserter(result));
        return result;
    }

private:
    static constexpr double kFacesPerCell = 6.0;
    static constexpr double kMinCell = 100 * kPlaneTolerance;
    static constexpr double kCellsPerFace = 16.0;
    static constexpr double kMinMaxCells = 4096;
    static constexpr double kMaxMaxCells = 1 << 20;
    static constexpr int kPadding = 2;
    static constexpr int kMaxSplitDepth = 96;

    struct Cell
    {
        int tree = -1;
        signed char known = 0;
        bool inside = false;
    };

    // What one thread cuts with.
    struct Scratch
    {
        std::vector<glm::dvec3> piece, cut;
        FragmentMerger merger;
    };

    // Below this many items a run is not worth a thread.
    static constexpr std::size_t kItemsPerRun = 128;
    static constexpr std::size_t kMaxRuns = 256;

    // fn(first, last, scratch, out) over [0, count) in runs, on the pool and
    // the calling thread; outs[r] is run r's.
    template<typename Out, typename Fn>
    static void forEachRun(std::size_t count, std::vector<Out> &outs, Fn fn)
    {
        const std::size_t runs = std::clamp<std::size_t>((count + kItemsPerRun - 1) / kItemsPerRun, 1, kMaxRuns);
        outs.assign(runs, Out());
        // Each run fills an output of its own and hands it over at the end:
        // neighbouring outputs would share cache lines while they grow.
        const auto one = [&](std::size_t r) {
            Scratch scratch;
            Out out;
            fn(count * r / runs, count * (r + 1) / runs, scratch, out);
            outs[r] = std::move(out);
        };
        if (runs == 1) {
            one(0);
            return;
        }
        blockingForEachIndexHandedOver(QThreadPool::globalInstance(), runs, one);
    }

    // The cells face f reaches, as (cell, face) pairs.
    void addReach(std::uint32_t face, Scratch &scratch, std::vector<std::pair<std::uint32_t, std::uint32_t>> &reach)
    {
        const Box &bb = m_solid[face].bounds;
        int lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = cellIndex(axis, bb.lo[axis] - m_margin);
            hi[axis] = cellIndex(axis, bb.hi[axis] + m_margin);
        }
        // A reach (half extent one cell) that the face's plane misses by
        // more than the tolerance and rounding holds nothing of it.
        const Plane &plane = m_solid[face].plane;
        const glm::dvec3 &n = plane.normal;
        const double across = (std::abs(n.x) + std::abs(n.y) + std::abs(n.z)) * m_size
                              + 8 * kPlaneTolerance + 1e-9 * (glm::length(bb.hi - m_origin) + glm::length(m_origin));
        // The terms of dot(n, centre) in its own order, each made once
        // per row of cells: the same sums, to the bit.
        const auto term = [&](int axis, int index) { return n[axis] * (m_origin[axis] + (double(index) + 0.5) * m_size); };
        for (int k = lo[2]; k <= hi[2]; ++k) {
            const double z = term(2, k);
            for (int j = lo[1]; j <= hi[1]; ++j) {
                const double y = term(1, j);
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    if (std::abs(term(0, i) + y + z - plane.w) > across)
                        continue;
                    if (clipToReach(face, i, j, k, scratch, false) >= 3)
                        reach.emplace_back(std::uint32_t(cellOf(i, j, k)), face);
                }
            }
        }
    }

    static double polygonArea(const Polygon &p)
    {
        glm::dvec3 sum(0.0);
        for (std::size_t i = 2; i < p.vertices.size(); ++i)
            sum += glm::cross(p.vertices[i - 1] - p.vertices[0], p.vertices[i] - p.vertices[0]);
        return glm::length(sum) / 2.0;
    }

    int cellIndex(int axis, double v) const
    {
        const double f = std::floor((v - m_origin[axis]) / m_size);
        if (!(f >= 0.0))
            return 0;
        return int(std::min(f, double(m_count[axis] - 1)));
    }

    std::size_t cellOf(int i, int j, int k) const
    {
        return (std::size_t(k) * std::size_t(m_count[1]) + std::size_t(j)) * std::size_t(m_count[0]) + std::size_t(i);
    }

    double cellLo(int axis, int index) const { return m_origin[axis] + index * m_size; }

    // A vertex behind every bound of the reach stays in each cut, with two
    // neighbours or cut points beside it: the clip keeps at least three.
    bool hasVertexWithin(const glm::dvec3 *vertices, std::size_t count, const int *idx) const
    {
        // Behind the axis planes of the reach's bounds, as classify() finds it
        // for them: v - hi and lo - v are the distances it computes.
        double lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            hi[a] = cellLo(a, idx[a] + 1) + m_margin;
            lo[a] = cellLo(a, idx[a]) - m_margin;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const glm::dvec3 &v = vertices[i];
            bool within = true;
            for (int a = 0; a < 3 && within; ++a)
                within = v[a] - hi[a] < -kPlaneTolerance && lo[a] - v[a] < -kPlaneTolerance;
            if (within)
                return true;
        }
        return false;
    }

    // Leaves in out the part of a face within half a cell of cell (i, j, k)
    // and gives its vertex count (below 3: nothing); when the piece itself is
    // not wanted, out may hold the whole face instead.
    std::size_t clipToReach(std::uint32_t face, int i, int j, int k, Scratch &scratch, bool wantPiece) const
    {
        std::vector<glm::dvec3> &out = scratch.piece;
        const Face &f = m_solid[face];
        const int idx[3] = {i, j, k};
        if (!wantPiece && hasVertexWithin(&m_corners[f.first], f.count, idx))
            return f.count;
        out.assign(m_corners.begin() + f.first, m_corners.begin() + f.first + f.count);
        for (int a = 0; a < 3 && out.size() >= 3; ++a) {
            const double lo = cellLo(a, idx[a]) - m_margin;
            const double hi = cellLo(a, idx[a] + 1) + m_margin;
            if (f.bounds.lo[a] >= lo && f.bounds.hi[a] <= hi)
                continue;
            for (const Plane &bound : {axisPlane(a, hi, 1.0), axisPlane(a, lo, -1.0)}) {
                // The front of a bound is beyond the reach.
                const Sides sides(bound, out.data(), out.size());
                if (sides.type() == Front)
                    return 0;
                if (!(sides.type() & Front))
                    continue;
                scratch.cut.clear();
                keepSide(bound, out.data(), sides.data(), out.size(), Front, scratch.cut);
                if (scratch.cut.size() < 3)
                    return 0;
                std::swap(out, scratch.cut);
            }
        }
        return out.size();
    }

    // The axis to cut along, or −1 when the polygon fits the reach of the
    // cell holding its centre.
    int splitAxis(const Box &b, const int *c) const
    {
        int best = -1;
        double widest = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double lo = cellLo(a, c[a]) - m_margin + 2 * kPlaneTolerance;
            const double hi = cellLo(a, c[a] + 1) + m_margin - 2 * kPlaneTolerance;
            const bool fits = (b.lo[a] >= lo || c[a] == 0) && (b.hi[a] <= hi || c[a] == m_count[a] - 1);
            const double span = b.hi[a] - b.lo[a];
            if (!fits && span > widest) {
                widest = span;
                best = a;
            }
        }
        if (best < 0)
            return -1;
        // Only a grid line strictly inside the span makes progress.
        const double line = cutLine(best, b);
        if (line - b.lo[best] <= 2 * kPlaneTolerance || b.hi[best] - line <= 2 * kPlaneTolerance)
            return -1;
        return best;
    }

    // The grid line nearest the middle of the span, kept within the grid so
    // that a polygon reaching far beyond it is first cut at its edge.
    double cutLine(int axis, const Box &b) const
    {
        const double middle = ((b.lo[axis] + b.hi[axis]) / 2 - m_origin[axis]) / m_size;
        return m_origin[axis] + m_size * std::clamp(std::round(middle), 0.0, double(m_count[axis]));
    }

    // Appends the parts of the polygon outside the solid and tells whether
    // that is all of it. Pieces cut at grid lines that all stay whole are
    // put back as the one polygon they came from.
    bool clipOne(Polygon &&polygon, int depth, PolygonList &result, Scratch &scratch)
    {
        const Box b = boundsOf(polygon);
        const glm::dvec3 centre = (b.lo + b.hi) / 2.0;
        int c[3];
        for (int a = 0; a < 3; ++a)
            c[a] = cellIndex(a, centre[a]);
        const int split = depth < kMaxSplitDepth ? splitAxis(b, c) : -1;
        int outside = -1;
        if (split < 0) {
            const Cell &cell = m_cells[cellOf(c[0], c[1], c[2])];
            if (cell.tree >= 0)
                return tree(cell.tree, scratch).clipOne(std::move(polygon), result);
            outside = cell.inside == m_inverted;
        } else {
            outside = uniformRange(b);
        }
        if (outside >= 0) {
            if (outside)
                result.push_back(std::move(polygon));
            return outside;
        }
        Polygon pieces[2];
        splitSpanning(axisPlane(split, cutLine(split, b), 1.0), polygon, pieces[0], pieces[1]);
        return keepWholeOrPieces(std::move(polygon), pieces, result,
                                 [&](Polygon &&piece) { return clipOne(std::move(piece), depth + 1, result, scratch); });
    }

    // Whether the polygon over cells that no face reaches is outside (1) or
    // inside (0) the solid; −1 when those cells differ or a face reaches one.
    int uniformRange(const Box &b) const
    {
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = cellIndex(a, b.lo[a]);
            hi[a] = cellIndex(a, b.hi[a]);
        }
        if (double(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1) > 4096)
            return -1;
        bool first = true, inside = false;
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    const Cell &cell = m_cells[cellOf(i, j, k)];
                    if (cell.tree >= 0 || (!first && cell.inside != inside))
                        return -1;
                    inside = cell.inside;
                    first = false;
                }
        return inside == m_inverted;
    }

    void classifyEmptyCells()
    {
        Scratch scratch;
        std::vector<std::size_t> queue;
        auto flood = [&](std::size_t start, bool inside) {
            m_cells[start].known = 1;
            m_cells[start].inside = inside;
            queue.assign(1, start);
            while (!queue.empty()) {
                const std::size_t c = queue.back();
                queue.pop_back();
                const int i = int(c % std::size_t(m_count[0]));
                const int j = int(c / std::size_t(m_count[0]) % std::size_t(m_count[1]));
                const int k = int(c / (std::size_t(m_count[0]) * std::size_t(m_count[1])));
                const int n[6][3] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k}, {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
                for (const auto &q : n) {
                    if (q[0] < 0 || q[1] < 0 || q[2] < 0 || q[0] >= m_count[0] || q[1] >= m_count[1] || q[2] >= m_count[2])
                        continue;
                    Cell &next = m_cells[cellOf(q[0], q[1], q[2])];
                    if (next.tree >= 0 || next.known)
                        continue;
                    next.known = 1;
                    next.inside = inside;
                    queue.push_back(cellOf(q[0], q[1], q[2]));
                }
            }
        };
        // The corner cell lies beyond the solid's bounds.
        if (m_cells.front().tree < 0)
            flood(0, false);
        // Enclosed empty regions take their state from a neighbouring tree,
        // asked at a point inside the empty cell but within the tree's reach.
        for (int k = 0; k < m_count[2]; ++k)
            for (int j = 0; j < m_count[1]; ++j)
                for (int i = 0; i < m_count[0]; ++i) {
                    const std::size_t c = cellOf(i, j, k);
                    if (m_cells[c].tree >= 0 || m_cells[c].known)
                        continue;
                    const glm::dvec3 centre = m_origin + (glm::dvec3(i, j, k) + 0.5) * m_size;
                    const int idx[3] = {i, j, k};
                    bool inside = false;
                    for (int a = 0; a < 3; ++a)
                        for (int step : {-1, 1}) {
                            int q[3] = {i, j, k};
                            q[a] += step;
                            if (q[a] < 0 || q[a] >= m_count[a])
                                continue;
                            const Cell &other = m_cells[cellOf(q[0], q[1], q[2])];
                            if (other.tree < 0)
                                continue;
                            glm::dvec3 probe = centre;
                            probe[a] = cellLo(a, idx[a] + (step > 0 ? 1 : 0)) - step * m_size / 4;
                            inside = tree(other.tree, scratch).containsPoint(probe);
                            a = 3;
                            break;
                        }
                    flood(c, inside);
                }
    }

    // Most cells are never asked: their trees are built on first use, by
    // whichever thread asks first.
    const Tree &tree(int index, Scratch &scratch)
    {
        auto &slot = m_trees[std::size_t(index)];
        std::call_once(m_built[std::size_t(index)], [&] {
            const auto [first, last, cell] = m_runs[std::size_t(index)];
            const int i = int(cell % std::size_t(m_count[0]));
            const int j = int(cell / std::size_t(m_count[0]) % std::size_t(m_count[1]));
            const int k = int(cell / (std::size_t(m_count[0]) * std::size_t(m_count[1])));
            PolygonList faces;
            faces.reserve(last - first);
            for (std::uint32_t r = first; r < last; ++r) {
                const std::uint32_t face = m_reachFaces[r];
                clipToReach(face, i, j, k, scratch, true);
                Polygon p;
                p.vertices = scratch.piece;
                p.plane = m_solid[face].plane;
                faces.push_back(std::move(p));
            }
            slot = std::make_unique<Tree>(std::move(faces));
            if (m_inverted)
                slot->invert();
        });
        return *slot;
    }

    glm::dvec3 m_origin{0.0};
    double m_size = 1.0;
    double m_margin = 0.5;
    int m_count[3] = {1, 1, 1};
    bool m_inverted = false;
    std::vector<Cell> m_cells;
    struct Face
    {
        Box bounds;
        Plane plane;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    std::vector<Face> m_solid;
    std::vector<glm::dvec3> m_corners;
    struct Run
    {
        std::uint32_t first, last; // into m_reachFaces
        std::uint32_t cell;
    };
    std::vector<Run> m_runs;
    std::vector<std::uint32_t> m_reachFaces;
    std::vector<std::unique_ptr<Tree>> m_trees;
    std::unique_ptr<std::once_flag[]> m_built;
};

// Cell arithmetic needs spans that stay finite.
bool gridFits(const PolygonList &polygons)
{
    Box b;
    for (const Polygon &p : polygons)
        for (const glm::dvec3 &v : p.vertices)
            b.add(v);
    const glm::dvec3 extent = b.hi - b.lo;
    return std::isfinite(extent.x + extent.y + extent.z) && std::isfinite(glm::length(extent));
}

PolygonList flipped(PolygonList polygons)
{
    for (Polygon &p : polygons)
        p.flip();
    return polygons;
}

void appendTriangles(std::vector<glm::dvec3> &out, const PolygonList &polygons)
{
    for (const Polygon &p : polygons) {
        const auto &q = p.vertices;
        for (std::size_t i = 2; i < q.size(); ++i) {
            out.push_back(q[0]);
            out.push_back(q[i - 1]);
            out.push_back(q[i]);
        }
    }
}

// Same surfaces as the tree sequence of the small path, with each solid
// classified through its grid instead of one tree of all its faces.
std::vector<glm::dvec3> applyByGrid(Op op, PolygonList a, PolygonList b)
{
    // Each solid's classifier serves only the other solid's faces, so the
    // two halves run side by side; each is the same as in sequence. Both
    // policies let the call run inline where no thread can be started.
    constexpr auto kPolicy = std::launch::async | std::launch::deferred;
    std::optional<GridClassifier> ca, cb;
    {
        auto buildB = std::async(kPolicy, [&] { cb.emplace(b); });
        ca.emplace(a);
        buildB.get();
    }
    auto clipA = std::async(kPolicy, [&] {
        if (op == Op::Union)
            return cb->clip(std::move(a));
        if (op == Op::Intersection)
            cb->invert();
        return flipped(cb->clip(flipped(std::move(a))));
    });
    if (op != Op::Union)
        ca->invert();
    PolygonList keepB = ca->clip(flipped(ca->clip(std::move(b))));
    if (op != Op::Difference)
        keepB = flipped(std::move(keepB));
    const PolygonList keepA = clipA.get();
    std::vector<glm::dvec3> out;
    appendTriangles(out, keepA);
    appendTriangles(out, keepB);
    return out;
}

std::vector<glm::dvec3> toTriangles(const Tree &tree)
{
    std::vector<glm::dvec3> out;
    tree.visitPolygons([&out](const Polygon &p) {
        const auto &q = p.vertices;
        for (std::size_t i = 2; i < q.size(); ++i) {
            out.push_back(q[0]);
            out.push_back(q[i - 1]);
            out.push_back(q[i]);
        }
    });
    return out;
}

} // namespace

Result apply(Op op, const std::vector<glm::dvec3> &a, const std::vector<glm::dvec3> &b)
{
    if (op != Op::Union && op != Op::Difference && op != Op::Intersection)
        return {};
    PolygonList polygonsA = toPolygons(a);
    PolygonList polygonsB = toPolygons(b);
    if (polygonsA.empty() || polygonsB.empty())
        return {};

    Result result;
    if (polygonsA.size() + polygonsB.size() > kGridThreshold && gridFits(polygonsA) && gridFits(polygonsB)) {
        result.triangles = applyByGrid(op, std::move(polygonsA), std::move(polygonsB));
        result.ok = !result.triangles.empty();
        return result;
    }

    Tree ta(std::move(polygonsA));
    Tree tb(std::move(polygonsB));
    switch (op) {
    case Op::Union:
        ta.clipTo(tb);
        tb.clipTo(ta);
        tb.invert();
        tb.clipTo(ta);
        tb.invert();
        ta.build(tb.allPolygons());
        break;
    case Op::Difference:
        ta.invert();
        ta.clipTo(tb);
        tb.clipTo(ta);
        tb.invert();
        tb.clipTo(ta);
        tb.invert();
        ta.build(tb.allPolygons());
        ta.invert();
        break;
    case Op::Intersection:
        ta.invert();
        tb.clipTo(ta);
        tb.invert();
        ta.clipTo(tb);
        tb.clipTo(ta);
        ta.build(tb.allPolygons());
        ta.invert();
        break;
    }

    result.triangles = toTriangles(ta);
    result.ok = !result.triangles.empty();
    return result;
}

Result apply(Op op, const std::vector<std::vector<glm::dvec3>> &meshes)
{
    Result result;
    if (meshes.empty())
        return result;
    result.triangles = meshes.front();
    for (std::size_t i = 1; i < meshes.size(); ++i) {
        Result step = apply(op, result.triangles, meshes[i]);
        if (!step.ok) {
            result.ok = false;
            return result;
        }
        result.triangles = std::move(step.triangles);
    }
    result.ok = !result.triangles.empty();
    return result;
}

} // namespace VRO::MeshBoolean
