/*
 * Turns plan outlines, fill meshes, edges and triangle lists into vertex and index buffers for the
 * 3D view, and measures the result. Builders append to an accumulator; later steps work on what
 * was added since a mark, or reorder, weld, split or slim whole buffers, and loadAccum or
 * loadUnlitAccum hands the bytes to a SceneGeometry3D. Baked points lie relative to an origin,
 * with height on the second axis and plan y on the third. That swap of axes flips handedness,
 * which is why caps and walls reverse corners that run counter-clockwise in plan.
 */
#include "view3d/Viewport3DInternal.h"

#include "render2d/PathTessellator.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "view3d/SceneGeometry3D.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace VRO::v3d_detail {

// The rest of the code reads this layout by offset: position at 0, normal at 3, colour at 6, alpha
// at 9. Bounds grow here, so code that writes corners straight into v must see to the bounds
// itself, as weldedForUnlit and moveSince do.
uint32_t Accum::addV(float x, float y, float z, float nx, float ny, float nz, float r, float g, float b, float a)
{
    bounds.grow(x, y, z);
    const uint32_t index = vertexCount();
    v.insert(v.end(), {x, y, z, nx, ny, nz, r, g, b, a});
    return index;
}

// Layout of one corner: P at 0, Q at 3, the two normals at 6 and 9, side at 12, width at 13,
// smooth at 14, diagonal at 15, colour at 16 and alpha at 19. Four corners make a quad.
uint32_t EdgeQuadAccum::addV(const QVector3D &p, const QVector3D &q, const QVector3D &n1, const QVector3D &n2,
                             float side, float width, float smooth, float diagonal, float r, float g, float b,
                             float a)
{
    bounds.grow(p.x(), p.y(), p.z());
    bounds.grow(q.x(), q.y(), q.z());
    const uint32_t index = vertexCount();
    v.insert(v.end(), {p.x(), p.y(), p.z(), q.x(), q.y(), q.z(), n1.x(), n1.y(), n1.z(), n2.x(), n2.y(), n2.z(),
                       side, width, smooth, diagonal, r, g, b, a});
    return index;
}

// Groups the quads so that each size class is one run of the buffers. classes[c].end counts the
// quads up to and including class c: with 3, 0 and 2 quads in the first three classes, the ends
// are 3, 3 and 5. Quads added afterwards lie in no run until the next call.
void EdgeQuadAccum::sortByClass()
{
    classes = {};
    const uint32_t quads = quadCount();
    // Needs whole quads, with six indices each. Otherwise the classes stay reset and the buffers
    // keep their order.
    if (v.size() != size_t(quads) * kQuadFloats || idx.size() != size_t(6) * quads)
        return;
    std::array<std::vector<uint32_t>, kEdgeClasses> members;
    for (uint32_t q = 0; q < quads; ++q) {
        const float *corner = v.data() + size_t(q) * kQuadFloats;
        // Diagonal and width are read from the first corner and stand for the whole quad.
        const float key = edgeSizeKey(corner[15], corner[13]);
        const int c = edgeClassOfKey(key);
        members[size_t(c)].push_back(q);
        Class &cls = classes[size_t(c)];
        // A key that is no number never hides its class: the shader draws it.
        cls.keyMax = std::isnan(key) ? std::numeric_limits<float>::infinity() : std::max(cls.keyMax, key);
        cls.edgeKeyMax = std::max(cls.edgeKeyMax, edgeLengthKey(corner));
        cls.spanMax = std::isnan(corner[15]) ? cls.spanMax : std::max(cls.spanMax, corner[15]);
        cls.bounds.grow(corner[0], corner[1], corner[2]);
        cls.bounds.grow(corner[3], corner[4], corner[5]);
    }
    // A quad already in place has the number end + i. Where that holds for all of them, the copy
    // below is spared.
    bool inOrder = true;
    uint32_t end = 0;
    for (size_t c = 0; c < members.size(); ++c) {
        for (size_t i = 0; i < members[c].size(); ++i)
            inOrder = inOrder && members[c][i] == end + i;
        end += uint32_t(members[c].size());
        classes[c].end = end;
    }
    if (inOrder)
        return;
    std::vector<float> sortedV;
    sortedV.reserve(v.size());
    for (const auto &list : members)
        for (uint32_t q : list) {
            const auto from = v.begin() + ptrdiff_t(size_t(q) * kQuadFloats);
            sortedV.insert(sortedV.end(), from, from + kQuadFloats);
        }
    v = std::move(sortedV);
    // Every quad's corners are its own, in the order they were added.
    for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t k0 = 4 * q;
        std::copy_n(std::array<uint32_t, 6>{k0, k0 + 1, k0 + 2, k0, k0 + 2, k0 + 3}.begin(), 6,
                    idx.begin() + ptrdiff_t(6 * size_t(q)));
    }
}

// The size key of the shorter of the edge's own length and its diagonal, so a tiny edge of a large
// object gets a small key. A key that is no number becomes infinity and ranks with the largest.
float edgeLengthKey(const float *corner)
{
    const float dx = corner[3] - corner[0], dy = corner[4] - corner[1], dz = corner[5] - corner[2];
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz), diagonal = corner[15];
    // std::min would hide a diagonal that is no number: the comparison is false and the length
    // would come back. Hence the test before it.
    const float key = edgeSizeKey(std::isnan(length) || std::isnan(diagonal) ? std::numeric_limits<float>::quiet_NaN()
                                                                             : std::min(length, diagonal),
                                  corner[13]);
    return std::isnan(key) ? std::numeric_limits<float>::infinity() : key;
}

// Splits the quads into one accumulator per class, each class reaching down to a quarter of the
// one before, and the last taking all the rest. With a longest key of 100 the first bounds are 25
// and 6.25: a key of 60 stays in class 0, a key of 20 goes to class 1.
EdgeLengthClasses edgeQuadsByLength(const EdgeQuadAccum &all)
{
    EdgeLengthClasses out;
    const uint32_t quads = all.quadCount();
    if (all.v.size() != size_t(quads) * EdgeQuadAccum::kQuadFloats || all.idx.size() != size_t(6) * quads)
        return out;
    float longest = 0;
    for (uint32_t q = 0; q < quads; ++q) {
        const float *corner = all.v.data() + size_t(q) * EdgeQuadAccum::kQuadFloats;
        // Infinite keys must not count here, or the bounds would be infinite too and the finite
        // edges would all sink into the last class.
        if (const float key = edgeLengthKey(corner); key < std::numeric_limits<float>::infinity())
            longest = std::max(longest, key);
        if (!std::isnan(corner[15]))
            out.diagonalMax = std::max(out.diagonalMax, corner[15]);
    }
    for (uint32_t q = 0; q < quads; ++q) {
        const float *corner = all.v.data() + size_t(q) * EdgeQuadAccum::kQuadFloats;
        const float key = edgeLengthKey(corner);
        int c = 0;
        // An infinite key passes no bound and so stays in class 0.
        for (float bound = longest * 0.25f; c + 1 < kEdgeClasses && key <= bound; bound *= 0.25f)
            ++c;
        EdgeQuadAccum &to = out.classes[size_t(c)];
        const uint32_t k0 = to.vertexCount();
        to.v.insert(to.v.end(), corner, corner + EdgeQuadAccum::kQuadFloats);
        to.idx.insert(to.idx.end(), {k0, k0 + 1, k0 + 2, k0, k0 + 2, k0 + 3});
        for (int i = 0; i < 4; ++i) {
            const float *at = corner + i * EdgeQuadAccum::kFloats;
            to.bounds.grow(at[0], at[1], at[2]);
        }
        // These accumulators are not sorted by class, so their first entry carries the largest key
        // of the whole accumulator.
        to.classes[0].keyMax = std::max(to.classes[0].keyMax, key);
    }
    return out;
}

// Merges corners that agree in position and colour, whatever their normals. The first of them is
// kept with its own normal, so the result suits drawing without light only.
Accum weldedForUnlit(const Accum &acc)
{
    using Corner = CornerBits<7>;
    Accum out;
    const uint32_t n = acc.vertexCount();
    weld::DenseIndex<Corner, Corner::Hash> shared(n);
    std::vector<uint32_t> to(n);
    for (uint32_t i = 0; i < n; ++i) {
        const float *f = acc.v.data() + size_t(i) * Accum::kFloats;
        // The returned index must count the new keys in the order in which corners are appended to
        // out.v. An append left out or doubled here would shift the later indices.
        const auto [index, added] = shared.findOrInsert(Corner::of({f[0], f[1], f[2], f[6], f[7], f[8], f[9]}));
        if (added)
            out.v.insert(out.v.end(), f, f + Accum::kFloats);
        to[i] = index;
    }
    out.idx.reserve(acc.idx.size());
    // An index beyond the corners passes through unchanged instead of reading past the table.
    for (uint32_t i : acc.idx)
        out.idx.push_back(i < n ? to[i] : i);
    out.bounds = acc.bounds;
    return out;
}

// Reorders triangles so that neighbours in the list share corners, then renumbers the corners in
// order of first use. Each step places the best triangle touching one of the last two placed.
// Triangles keep their own corner order, and so their facing. Broken input, such as an index out
// of range, comes back as it is.
Accum orderedForCornerReuse(const Accum &acc)
{
    const uint32_t n = acc.vertexCount();
    const size_t triangles = acc.idx.size() / 3;
    if (acc.idx.size() % 3 != 0 || acc.v.size() != size_t(n) * Accum::kFloats
        || std::any_of(acc.idx.begin(), acc.idx.end(), [n](uint32_t i) { return i >= n; }))
        return acc;
    // The triangles at each corner, in order.
    std::vector<uint32_t> first(size_t(n) + 1, 0), at(acc.idx.size());
    // Counts, then running sums, then a fill: afterwards at[first[i]] up to at[first[i + 1]] lists
    // the triangles at corner i. For the indices 0 1 2, 2 1 3, first becomes 0, 1, 3, 5, 6 and at
    // becomes 0, 0, 1, 0, 1, 1.
    for (uint32_t i : acc.idx)
        ++first[size_t(i) + 1];
    for (size_t i = 0; i < n; ++i)
        first[i + 1] += first[i];
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t k = 0; k < acc.idx.size(); ++k)
        at[fill[acc.idx[k]]++] = uint32_t(k / 3);
    // Where each corner's list of triangles still holds one not placed: a
    // corner shared by thousands is walked past once, not at every step.
    std::vector<uint32_t> from(first.begin(), first.end() - 1);
    std::vector<char> placed(triangles, 0), used(n, 0);
    // Triangles not yet placed at each corner: among as good, the one whose
    // corners have the fewest left goes first, so that the placed region
    // stays round instead of leaving corners behind half used.
    std::vector<uint32_t> left(n);
    for (size_t i = 0; i < n; ++i)
        left[i] = first[i + 1] - first[i];
    std::vector<uint32_t> order;
    order.reserve(triangles);
    // The corners of the last two triangles placed, newest first. With equal scores the first one
    // found wins, so the newest corners have the say.
    std::array<uint32_t, 6> recent{};
    size_t recentCount = 0, lowest = 0;
    constexpr int kLooks = 8;
    while (order.size() < triangles) {
        size_t best = triangles;
        int64_t bestScore = std::numeric_limits<int64_t>::min();
        for (size_t r = 0; r < recentCount; ++r) {
            const uint32_t corner = recent[r];
            // A reference, so that the steps past placed triangles are kept for later visits to
            // this corner.
            uint32_t &k = from[corner];
            while (k < first[size_t(corner) + 1] && placed[at[k]])
                ++k;
            // A few candidates a corner, and a few more entries passed over,
            // keep a step short however many triangles meet there.
            int looked = 0;
            const auto end = uint32_t(std::min<uint64_t>(first[size_t(corner) + 1], uint64_t(k) + 4 * kLooks));
            for (uint32_t j = k; j < end && looked < kLooks; ++j) {
                const uint32_t t = at[j];
                if (placed[t])
                    continue;
                ++looked;
                const uint32_t *c = acc.idx.data() + size_t(t) * 3;
                // Corners already used weigh first, the triangles left at the corners break ties.
                // Three 32-bit counts add up to less than 2^34, so they cannot outweigh one used
                // corner at 2^36.
                const int64_t score = ((int64_t(used[c[0]]) + used[c[1]] + used[c[2]]) << 36)
                    - (int64_t(left[c[0]]) + left[c[1]] + left[c[2]]);
                if (score > bestScore) {
                    bestScore = score;
                    best = t;
                }
            }
        }
        // Nothing unplaced was found near the recent corners, so a new region starts at the lowest
        // unplaced triangle. The cursor never goes back, which keeps all these searches together
        // linear.
        if (best == triangles) {
            while (placed[lowest])
                ++lowest;
            best = lowest;
        }
        placed[best] = 1;
        order.push_back(uint32_t(best));
        const uint32_t *c = acc.idx.data() + best * 3;
        std::copy(recent.begin(), recent.begin() + 3, recent.begin() + 3);
        std::copy(c, c + 3, recent.begin());
        recentCount = std::min<size_t>(recentCount + 3, recent.size());
        for (int i = 0; i < 3; ++i) {
            used[c[i]] = 1;
            --left[c[i]];
        }
    }
    Accum out;
    out.bounds = acc.bounds;
    out.v.reserve(acc.v.size());
    out.idx.reserve(acc.idx.size());
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> to(n, kNone);
    // Gives a corner its new number at first use and copies its floats at that moment, so numbers
    // and positions in out.v stay in step.
    const auto number = [&](uint32_t i) {
        if (to[i] == kNone) {
            to[i] = out.vertexCount();
            const auto f = acc.v.begin() + ptrdiff_t(size_t(i) * Accum::kFloats);
            out.v.insert(out.v.end(), f, f + Accum::kFloats);
        }
        return to[i];
    };
    for (uint32_t t : order)
        for (int i = 0; i < 3; ++i)
            out.idx.push_back(number(acc.idx[size_t(t) * 3 + size_t(i)]));
    // Corners no triangle uses stay, after the rest.
    for (uint32_t i = 0; i < n; ++i)
        number(i);
    return out;
}

// Packs each edge quad into one triangle of three corners: P, Q, width, role 0, 1 or 2, then the
// alpha at P and at Q. It is all or nothing: a single quad that does not fit gives an empty
// result, and the caller has to keep the full quads.
SlimEdges slimEdgeQuads(const EdgeQuadAccum &quads, float diagonal)
{
    SlimEdges out;
    const uint32_t count = quads.quadCount();
    // A diagonal that is no number makes the full shader's fades no number
    // too; the row could not carry it alike.
    if (quads.v.size() != size_t(count) * EdgeQuadAccum::kQuadFloats || !std::isfinite(diagonal))
        return out;
    out.v.reserve(size_t(count) * 3 * kSlimEdgeFloats);
    out.idx.reserve(size_t(count) * 3);
    // Compares bits, not values: 0 and -0 differ, and a value that is no number equals itself.
    const auto same = [](const float *a, const float *b, int n) {
        for (int i = 0; i < n; ++i)
            if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
                return false;
        return true;
    };
    for (uint32_t q = 0; q < count; ++q) {
        const float *c = quads.v.data() + size_t(q) * EdgeQuadAccum::kQuadFloats;
        const float *c1 = c + EdgeQuadAccum::kFloats, *c2 = c1 + EdgeQuadAccum::kFloats,
                    *c3 = c2 + EdgeQuadAccum::kFloats;
        bool fits = quads.idx.size() == size_t(count) * 6;
        // A slim corner has no room for smooth, diagonal or colour, so these must be 0, the shared
        // diagonal and white on all four corners, and the width must be the same across the quad.
        for (const float *k : {c, c1, c2, c3})
            fits = fits && k[14] == 0.0f && std::bit_cast<uint32_t>(k[15]) == std::bit_cast<uint32_t>(diagonal)
                && k[13] >= 0.0f && std::isfinite(k[13]) && k[16] == 1.0f && k[17] == 1.0f && k[18] == 1.0f
                && same(k + 13, c + 13, 1);
        // As the bake makes a quad: both sides at P, then both at Q, the
        // ends and alpha alike at each.
        fits = fits && c[12] == -1.0f && c1[12] == 1.0f && c2[12] == -1.0f && c3[12] == 1.0f && same(c, c1, 6)
            && same(c2, c3, 6) && same(c, c2 + 3, 3) && same(c + 3, c2, 3) && same(c + 19, c1 + 19, 1)
            && same(c2 + 19, c3 + 19, 1);
        if (!fits) {
            out = SlimEdges();
            return out;
        }
        const uint32_t k0 = uint32_t(out.v.size() / kSlimEdgeFloats);
        // c holds the alpha at P and c2 the alpha at Q, as the check above has made sure.
        for (float role : {0.0f, 1.0f, 2.0f})
            out.v.insert(out.v.end(), {c[0], c[1], c[2], c[3], c[4], c[5], c[13], role, c[19], c2[19]});
        out.idx.insert(out.idx.end(), {k0, k0 + 1, k0 + 2});
    }
    return out;
}

// Tells whether the map's linear part is a turn, perhaps mirrored, times one scale. Scales 2, 2, 2
// give scale 2 and handedness 1; 2, 2, -2 give scale 2 and handedness -1; 2, 2, 3 fail. The two
// outputs are written on success alone.
bool uniformRigidLinear(const glm::dmat4 &m, double &scale, double &handedness)
{
    const glm::dvec3 c[3] = {glm::dvec3(m[0]), glm::dvec3(m[1]), glm::dvec3(m[2])};
    const double l[3] = {glm::length(c[0]), glm::length(c[1]), glm::length(c[2])};
    // Written as a negated >= so that a length that is no number fails as well.
    for (double li : l)
        if (!(li >= 1e-12))
            return false;
    const double s = (l[0] + l[1] + l[2]) / 3;
    // The tolerance is relative to the scale. Dot products grow with its square, hence tol * s
    // below.
    const double tol = 1e-6 * s;
    for (double li : l)
        if (std::abs(li - s) > tol)
            return false;
    if (std::abs(glm::dot(c[0], c[1])) > tol * s || std::abs(glm::dot(c[0], c[2])) > tol * s
        || std::abs(glm::dot(c[1], c[2])) > tol * s)
        return false;
    scale = s;
    handedness = glm::dot(c[2], glm::cross(c[0], c[1])) < 0 ? -1.0 : 1.0;
    return true;
}

// Splits the linear part into turn times stretch and rounds the stretch to a grid, so that maps
// that differ by a turn, or by little rounding noise, tend to yield the same stretch and name.
// Fails for a map that is flat or does not settle.
bool roundedStretchOf(const glm::dmat4 &m, glm::dmat3 &stretch, QString &name)
{
    const glm::dmat3 linear(m);
    const double det = glm::determinant(linear);
    if (!std::isfinite(det) || std::abs(det) < 1e-300)
        return false;
    // Newton's iteration for the orthogonal factor converges quadratically
    // from the map itself, mirror included.
    glm::dmat3 turn = linear;
    bool settled = false;
    for (int i = 0; i < 40 && !settled; ++i) {
        const glm::dmat3 next = 0.5 * (turn + glm::transpose(glm::inverse(turn)));
        double change = 0.0, size = 0.0;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                change = std::max(change, std::abs(next[c][r] - turn[c][r]));
                size = std::max(size, std::abs(next[c][r]));
            }
        turn = next;
        settled = std::isfinite(change) && change <= 1e-15 * size;
    }
    if (!settled)
        return false;
    // With the turn taken off, what remains is symmetric up to rounding. A mirror stays in the
    // turn, so the stretch has a positive determinant.
    const glm::dmat3 p = glm::transpose(turn) * linear;
    double largest = 0.0;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            largest = std::max(largest, std::abs(p[c][r]));
    if (!(largest > 0.0) || !std::isfinite(largest))
        return false;
    // The grid is a power of two, 30 binary places below the leading bit of the largest entry. A
    // stretch of 3, 1, 1 gives exponent -29 and the name -29,1610612736,0,0,536870912,0,536870912.
    const int exponent = std::ilogb(largest) - 30;
    const double step = std::ldexp(1.0, exponent);
    name = QString::number(exponent);
    for (int c = 0; c < 3; ++c)
        for (int r = c; r < 3; ++r) {
            // The two mirrored entries are averaged and written back as one value, so the result
            // is exactly symmetric. Six integers then name all nine entries.
            const long long q = std::llround(0.5 * (p[c][r] + p[r][c]) / step);
            stretch[c][r] = stretch[r][c] = double(q) * step;
            name += QLatin1Char(',') + QString::number(q);
        }
    return glm::determinant(stretch) > 0.0;
}

// Finds a frame in which objects can share baked art although their maps stretch unevenly: the
// stretch goes into the art and its name, the turn and position into place. On failure frame and
// name keep their defaults, and place is the plain one.
bool sharedArtFrameOf(const glm::dmat4 &world, const glm::dvec3 &pivot, SharedArtFrame &out)
{
    out = SharedArtFrame();
    out.place = world * glm::translate(glm::dmat4(1.0), -pivot);
    if (uniformRigidLinear(world, out.scale, out.handedness))
        return true;
    glm::dmat3 stretch(1.0);
    QString name;
    if (!roundedStretchOf(world, stretch, name))
        return false;
    // Undoes the stretch that meshInArtFrame puts into the points: place times the stretched point
    // lands where world put the point less the pivot.
    const glm::dmat4 place = out.place * glm::dmat4(glm::inverse(stretch));
    // Checked again, because rounding the stretch leaves a small remainder in place.
    if (!uniformRigidLinear(place, out.scale, out.handedness))
        return false;
    out.frame = stretch;
    out.place = place;
    // An evenly scaled object has no such suffix, so its art is never taken for stretched art of
    // the same mesh.
    out.name = QLatin1Char('~') + name;
    return true;
}

// Built from the address, so it identifies the soup only as long as that soup is alive; a later
// one may get the same address.
QString modelArtIdentity(const void *soup, const SharedArtFrame &frame)
{
    return QString::number(quintptr(soup), 16) + frame.name;
}

QString meshArtIdentity(quint64 contentHash, size_t vertexCount, const SharedArtFrame &frame)
{
    // Hash 255 and 36 corners without a frame give mesh:ff:36.
    return QStringLiteral("mesh:%1:%2").arg(contentHash, 0, 16).arg(qulonglong(vertexCount)) + frame.name;
}

std::vector<glm::dvec3> meshInArtFrame(const std::vector<glm::dvec3> &local, const SharedArtFrame &frame)
{
    // An empty name stands for an unstretched frame, so the points are passed on as they are.
    if (frame.name.isEmpty())
        return local;
    std::vector<glm::dvec3> stretched;
    stretched.reserve(local.size());
    for (const glm::dvec3 &p : local)
        stretched.push_back(frame.frame * p);
    return stretched;
}

namespace {

void translateFloats(std::vector<float> &v, size_t stride, size_t at, const QVector3D &d)
{
    // Stops where fewer than three floats are left. Normals need no change, since a shift does not
    // turn them.
    for (size_t i = at; i + 2 < v.size(); i += stride) {
        v[i] += d.x();
        v[i + 1] += d.y();
        v[i + 2] += d.z();
    }
}

void translateBounds(Bounds3 &b, const QVector3D &d)
{
    for (int i = 0; i < 3; ++i) {
        b.mn[i] += d[i];
        b.mx[i] += d[i];
    }
}

} // namespace

void translateAccum(Accum &acc, const QVector3D &d)
{
    if (acc.v.empty())
        return;
    translateFloats(acc.v, Accum::kFloats, 0, d);
    translateBounds(acc.bounds, d);
}

void translateEdgeQuads(EdgeQuadAccum &acc, const QVector3D &d)
{
    if (acc.v.empty())
        return;
    // Both ends of every edge: P and Q.
    translateFloats(acc.v, EdgeQuadAccum::kFloats, 0, d);
    // Q starts three floats into the corner, right after P.
    translateFloats(acc.v, EdgeQuadAccum::kFloats, 3, d);
    translateBounds(acc.bounds, d);
    for (EdgeQuadAccum::Class &c : acc.classes)
        translateBounds(c.bounds, d);
}

bool isClosedPolygon(const QPolygonF &polygon)
{
    // Closed means that the first point is repeated at the end, which the functions below rely on
    // when they count corners. QPointF compares with a small tolerance, so nearly equal ends count
    // too. A single point is not closed.
    return polygon.size() >= 2 && polygon.first() == polygon.last();
}

uint32_t addDocV(Accum &acc, const glm::dvec3 &p, const QPointF &origin, const glm::dvec3 &n, float r, float g,
                 float b, float a)
{
    // Converts from document to baked axes. The normal goes through the conversion for directions,
    // as the origin must not shift it.
    const QVector3D bp = bakedPoint(p, origin);
    const QVector3D bn = bakedDir(n);
    return acc.addV(bp.x(), bp.y(), bp.z(), bn.x(), bn.y(), bn.z(), r, g, b, a);
}

// Replaces the geometry's mesh, or clears it when there is nothing to draw. The byte arrays hold
// copies, so the accumulator may change or go afterwards. A given bounds takes the place of the
// accumulator's own.
void loadAccum(SceneGeometry3D *geometry, const Accum &acc, bool lines, const Bounds3 *bounds)
{
    if (!geometry)
        return;
    if (acc.empty()) {
        geometry->clearMeshData();
        return;
    }
    const Bounds3 &box = bounds ? *bounds : acc.bounds;
    geometry->setMeshData(
        QByteArray(reinterpret_cast<const char *>(acc.v.data()), qsizetype(acc.v.size() * sizeof(float))),
        QByteArray(reinterpret_cast<const char *>(acc.idx.data()), qsizetype(acc.idx.size() * sizeof(uint32_t))),
        lines, box.minimum(), box.maximum());
}

// As loadAccum, but leaves the normals out: ten floats a corner become seven, position then colour
// and alpha.
void loadUnlitAccum(SceneGeometry3D *geometry, const Accum &acc, const Bounds3 &bounds)
{
    if (!geometry)
        return;
    if (acc.empty()) {
        geometry->clearMeshData();
        return;
    }
    constexpr int kFloats = SceneGeometry3D::kUnlitMeshStride / int(sizeof(float));
    // The buffer starts with undefined bytes, so the loop must fill each corner completely. That
    // holds while kUnlitMeshStride comes to seven floats.
    QByteArray vertices(qsizetype(acc.vertexCount()) * SceneGeometry3D::kUnlitMeshStride, Qt::Uninitialized);
    auto *to = reinterpret_cast<float *>(vertices.data());
    for (uint32_t i = 0; i < acc.vertexCount(); ++i) {
        const float *f = acc.v.data() + size_t(i) * Accum::kFloats;
        std::copy(f, f + 3, to + size_t(i) * kFloats);
        std::copy(f + 6, f + 10, to + size_t(i) * kFloats + 3);
    }
    geometry->setUnlitMeshData(
        std::move(vertices),
        QByteArray(reinterpret_cast<const char *>(acc.idx.data()), qsizetype(acc.idx.size() * sizeof(uint32_t))),
        bounds.minimum(), bounds.maximum());
}

// Adds the outline as separate line segments and does not close it: a square given as five points
// with the first repeated yields five corners and four segments.
void addRing(Accum &acc, const QPolygonF &poly, const QPointF &origin, double height, float r, float g, float b,
             float a)
{
    if (poly.size() < 2)
        return;
    auto vertex = [&](const QPointF &p) {
        // The origin is taken off in double before the value is narrowed. 100000000.25 less
        // 100000000 gives 0.25, while floats of that size lie 8 apart.
        return acc.addV(float(p.x() - origin.x()), float(height), float(p.y() - origin.y()), 0, 1, 0, r, g, b, a);
    };
    uint32_t previous = vertex(poly.first());
    for (int i = 1; i < poly.size(); ++i) {
        const uint32_t current = vertex(poly[i]);
        acc.idx.insert(acc.idx.end(), {previous, current});
        previous = current;
    }
}

namespace {

// A corner turning by more than about 20 degrees.
bool sharp(const QPointF &prev, const QPointF &p, const QPointF &next)
{
    const QPointF d1 = p - prev;
    const QPointF d2 = next - p;
    const double l1 = std::hypot(d1.x(), d1.y());
    const double l2 = std::hypot(d2.x(), d2.y());
    // A doubled point has no direction, so it never counts as a corner.
    if (l1 < 1e-9 || l2 < 1e-9)
        return false;
    // The left side is the cosine of the turn: 1 straight on, 0 at a right angle.
    return (d1.x() * d2.x() + d1.y() * d2.y()) / (l1 * l2) <= 0.94;
}

} // namespace

// Adds upright lines between the two heights where the outline turns sharply. An open outline also
// gets one at its first point, which has no turn to measure.
void addSharpVerticals(Accum &acc, const QPolygonF &poly, const QPointF &origin, double heightA, double heightB,
                       float r, float g, float b, float a)
{
    const int n = int(poly.size());
    if (n < 3)
        return;
    auto vertical = [&](const QPointF &p) {
        const float x = float(p.x() - origin.x());
        const float z = float(p.y() - origin.y());
        const uint32_t i0 = acc.addV(x, float(heightA), z, 0, 1, 0, r, g, b, a);
        const uint32_t i1 = acc.addV(x, float(heightB), z, 0, 1, 0, r, g, b, a);
        acc.idx.insert(acc.idx.end(), {i0, i1});
    };
    if (isClosedPolygon(poly)) {
        for (int i = 0; i <= n - 2; ++i) {
            // The last point repeats the first, so the one before corner 0 is n - 2. Using n - 1
            // would give a side of no length and lose that corner.
            const QPointF &prev = i == 0 ? poly[n - 2] : poly[i - 1];
            if (sharp(prev, poly[i], poly[i + 1]))
                vertical(poly[i]);
        }
        return;
    }
    vertical(poly[0]);
    for (int i = 1; i < n; ++i) {
        const QPointF &next = i + 1 < n ? poly[i + 1] : poly[i];
        if (sharp(poly[i - 1], poly[i], next))
            vertical(poly[i]);
    }
}

// Adds a quad per side between the two heights. Sides share no corners, so each keeps its own flat
// normal and its shade baked into the colour.
void addWalls(Accum &acc, const QPolygonF &poly, const QPointF &origin, double heightA, double heightB,
              const QColor &color, double alpha)
{
    const int n = int(poly.size());
    if (n < 2)
        return;
    // Twice the signed area for a closed outline. The square 0,0 1,0 1,1 0,1 0,0 gives 2, and a
    // reversed square gives -2.
    double s = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        s += poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
    // Reversing the outline and exchanging the heights each turn the triangles over. One of the
    // two needs a flip, both together cancel out.
    const bool flip = (s > 0) != (heightA > heightB);
    // The winding faces away from the outline's inside whichever way it
    // runs; the normal must follow, or a clockwise outline lights inside out.
    const float outward = s < 0 ? -1.0f : 1.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF a = poly[i] - origin;
        const QPointF b = poly[i + 1] - origin;
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double len = std::hypot(dx, dy);
        if (len < 1e-9)
            continue;
        // For the first side of that square, dx is 1 and dy is 0, so the normal is 0, -1 in plan
        // and points away from the inside.
        const float nx = outward * float(dy / len);
        const float nz = outward * float(-dx / len);
        // Runs from 0.58 to about 0.96 by the direction of the side. The absolute value shades
        // opposite walls alike. A side along x gets 0.58 + 0.38 * 0.868, about 0.91.
        const double shade = 0.58 + 0.38 * std::abs(0.496 * dy / len - 0.868 * dx / len);
        const float cr = float(color.redF() * shade);
        const float cg = float(color.greenF() * shade);
        const float cb = float(color.blueF() * shade);
        const float ca = float(alpha);
        const uint32_t aA = acc.addV(float(a.x()), float(heightA), float(a.y()), nx, 0, nz, cr, cg, cb, ca);
        const uint32_t bA = acc.addV(float(b.x()), float(heightA), float(b.y()), nx, 0, nz, cr, cg, cb, ca);
        const uint32_t bB = acc.addV(float(b.x()), float(heightB), float(b.y()), nx, 0, nz, cr, cg, cb, ca);
        const uint32_t aB = acc.addV(float(a.x()), float(heightB), float(a.y()), nx, 0, nz, cr, cg, cb, ca);
        if (flip)
            acc.idx.insert(acc.idx.end(), {aA, bB, bA, aA, aB, bB});
        else
            acc.idx.insert(acc.idx.end(), {aA, bA, bB, aA, bB, aB});
    }
}

namespace {

// Appends a cap's triangles after its vertices at `base`. The first
// triangle whose facing (positive along the cap's normal) reaches the limit
// decides the corner order of all of them.
template<typename Facing>
void appendCapTriangles(Accum &acc, const SolidFillMesh &mesh, uint32_t base, double limit, Facing facing)
{
    const qsizetype points = mesh.vertices.size() / 2;
    // Drops a last, incomplete triangle.
    const qsizetype count = mesh.indices.size() / 3 * 3;
    if (count < 3)
        return;
    // A mesh naming a vertex it lacks would read past the buffer on the GPU.
    const auto named = [&](qsizetype t) {
        return qsizetype(std::max({mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]})) < points;
    };
    // One decision serves the whole mesh, so its triangles must be wound alike. Triangles below
    // the limit are too thin for a reliable sign; if none reaches it, the order stays as given.
    bool swap = false;
    for (qsizetype t = 0; t < count; t += 3) {
        if (!named(t))
            continue;
        const double e = facing(mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]);
        if (std::abs(e) >= limit) {
            swap = e > 0;
            break;
        }
    }
    for (qsizetype t = 0; t < count; t += 3) {
        if (!named(t))
            continue;
        const quint32 i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (swap)
            acc.idx.insert(acc.idx.end(), {base + i0, base + i2, base + i1});
        else
            acc.idx.insert(acc.idx.end(), {base + i0, base + i1, base + i2});
    }
}

} // namespace

// Adds a flat fill at one height, with side 1 facing up and -1 facing down. The mesh holds its
// points as x, y pairs.
void addCap(Accum &acc, const SolidFillMesh &mesh, const QPointF &origin, double height, const QColor &color,
            double shade, double alpha, float side)
{
    // Must be read before the corners are added, as the mesh's indices count from here.
    const uint32_t base = acc.vertexCount();
    const float cr = float(color.redF() * shade);
    const float cg = float(color.greenF() * shade);
    const float cb = float(color.blueF() * shade);
    const qsizetype points = mesh.vertices.size() / 2;
    for (qsizetype i = 0; i < points; ++i)
        acc.addV(float(mesh.vertices[2 * i] - origin.x()), float(height), float(mesh.vertices[2 * i + 1] - origin.y()),
                 0, side, 0, cr, cg, cb, float(alpha));
    appendCapTriangles(acc, mesh, base, 1e-12, [&](quint32 i0, quint32 i1, quint32 i2) {
        const double ax = mesh.vertices[2 * i1] - mesh.vertices[2 * i0];
        const double ay = mesh.vertices[2 * i1 + 1] - mesh.vertices[2 * i0 + 1];
        const double bx = mesh.vertices[2 * i2] - mesh.vertices[2 * i0];
        const double by = mesh.vertices[2 * i2 + 1] - mesh.vertices[2 * i0 + 1];
        // Twice the plan area, signed by side. The triangle 0,0 1,0 0,1 gives 1 for side 1 and is
        // swapped, since it would face down in baked axes; for side -1 it keeps its order.
        return side * (ax * by - ay * bx);
    });
}

// Prepares the way from plan points to a tilted object's own plane. Without an object the defaults
// come back.
TiltedXf TiltedXf::from(const SceneObject *object)
{
    TiltedXf xf;
    if (!object)
        return xf;
    const Transform3D t = object->worldTransform();
    xf.M = t.toMatrix();
    const double c = std::cos(t.rotation.z), s = std::sin(t.rotation.z);
    // The object's placement as the plan sees it: scale, turn about z and position, with the tilt
    // left out. Its inverse recovers local points from plan points.
    const QTransform plan(c * t.scale.x, s * t.scale.x, -s * t.scale.y, c * t.scale.y, t.location.x, t.location.y);
    bool invertible = false;
    // Qt returns the identity where there is no inverse, so valid has to be asked before the
    // result is used.
    xf.planInverse = plan.inverted(&invertible);
    xf.valid = invertible;
    // The third column is where the local z axis points. One shrunk to nothing falls back to
    // straight up, so n always has length 1 for a finite matrix.
    const glm::dvec3 up(xf.M[2]);
    const double length = glm::length(up);
    xf.n = length < 1e-12 ? glm::dvec3(0.0, 0.0, 1.0) : up / length;
    return xf;
}

// Takes the plan point back to the object's local plane, then through the full matrix, tilt
// included. Height runs along the unit normal in document units and is not scaled by the object.
glm::dvec3 TiltedXf::docPoint(const QPointF &plan, double height) const
{
    const QPointF local = planInverse.map(plan);
    return glm::dvec3(M * glm::dvec4(local.x(), local.y(), 0.0, 1.0)) + height * n;
}

RecordFrame::RecordFrame(const SceneObject *object)
{
    if (!object)
        return;
    const Transform3D t = object->worldTransform();
    base = t.location.z;
    if (const auto *shape = qobject_cast<const SceneObject2D *>(object))
        h = shape->extrudeHeight();
    // An exact test: an object turned about z alone is not rotated out and skips all the matrix
    // work below.
    rotatedOut = t.rotation.x != 0.0 || t.rotation.y != 0.0;
    if (rotatedOut) {
        xf = TiltedXf::from(object);
        tilted = xf.valid;
        // tilted needs the flat inverse only. planOf also needs the full matrix inverted, so that
        // has a flag of its own.
        invertible = tilted && std::abs(glm::determinant(xf.M)) > 1e-300;
        if (invertible)
            plan = xf.planInverse.inverted();
    }
}

// The way back from TiltedXf::docPoint: with the same height, planOf returns the plan point that
// went in. Call it only where invertible is set, since it inverts the matrix without a check.
QPointF RecordFrame::planOf(const glm::dvec3 &world, double z) const
{
    const glm::dvec4 local = glm::inverse(xf.M) * glm::dvec4(world - z * xf.n, 1.0);
    return plan.map(QPointF(local.x, local.y));
}

// As addRing, with each point lifted onto the object's tilted plane.
void addRingTilted(Accum &acc, const QPolygonF &poly, const QPointF &origin, const TiltedXf &xf, double height,
                   float r, float g, float b, float a)
{
    if (poly.size() < 2)
        return;
    const glm::dvec3 up(0.0, 0.0, 1.0);
    uint32_t previous = addDocV(acc, xf.docPoint(poly.first(), height), origin, up, r, g, b, a);
    for (int i = 1; i < poly.size(); ++i) {
        const uint32_t current = addDocV(acc, xf.docPoint(poly[i], height), origin, up, r, g, b, a);
        acc.idx.insert(acc.idx.end(), {previous, current});
        previous = current;
    }
}

void addSharpVerticalsTilted(Accum &acc, const QPolygonF &poly, const QPointF &origin, const TiltedXf &xf,
                             double height, float r, float g, float b, float a)
{
    if (poly.size() < 3 || height == 0.0)
        return;
    QPolygonF points = poly;
    const bool closed = isClosedPolygon(points);
    // Without the repeated point the neighbours can simply wrap around. Left in, it would put a
    // side of no length next to the first corner.
    if (closed)
        points.removeLast();
    const int n = int(points.size());
    const glm::dvec3 up(0.0, 0.0, 1.0);
    auto vertical = [&](const QPointF &p) {
        const glm::dvec3 base = xf.docPoint(p, 0.0);
        const uint32_t i0 = addDocV(acc, base, origin, up, r, g, b, a);
        const uint32_t i1 = addDocV(acc, base + height * xf.n, origin, up, r, g, b, a);
        acc.idx.insert(acc.idx.end(), {i0, i1});
    };
    for (int i = 0; i < n; ++i) {
        if (!closed && i == 0) {
            vertical(points[0]);
            continue;
        }
        const QPointF &prev = i == 0 ? points[n - 1] : points[i - 1];
        const QPointF &next = i + 1 < n ? points[i + 1] : closed ? points[0] : points[i];
        // The turn is measured in plan, before the tilt, so tilting an object does not change
        // which corners get a line.
        if (sharp(prev, points[i], next))
            vertical(points[i]);
    }
}

// As addWalls, but the walls rise along the object's normal instead of straight up. A negative
// height builds them to the other side.
void addWallsTilted(Accum &acc, const QPolygonF &poly, const QPointF &origin, const TiltedXf &xf, double height,
                    const QColor &color, double alpha)
{
    const int count = int(poly.size());
    if (count < 2 || height == 0.0)
        return;
    std::vector<glm::dvec3> base(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        base[size_t(i)] = xf.docPoint(poly[i], 0.0);
    // Twice the area seen along the normal. Measured from the first point, the missing closing
    // side of an open outline would add nothing.
    double t = 0.0;
    for (int i = 0; i + 1 < count; ++i)
        t += glm::dot(glm::cross(base[size_t(i)] - base[0], base[size_t(i + 1)] - base[0]), xf.n);
    const bool flip = (t < 0) == (height < 0);
    // As in addWalls: the normal faces out of the outline whichever way it runs.
    const double outward = t < 0 ? -1.0 : 1.0;
    for (int i = 0; i + 1 < count; ++i) {
        const glm::dvec3 &b0 = base[size_t(i)], &b1 = base[size_t(i + 1)];
        const glm::dvec3 d = b1 - b0;
        if (glm::length(d) < 1e-9)
            continue;
        glm::dvec3 normal = glm::cross(d, xf.n);
        // A side running along the normal spans no wall, and normalizing its zero normal would
        // give no number.
        if (glm::length(normal) < 1e-12)
            continue;
        normal = outward * glm::normalize(normal);
        const double shade = 0.58
            + 0.38
                * std::abs(0.4524184236648466 * normal.x + 0.7917322414134815 * normal.y
                           + 0.4104602634056068 * normal.z);
        const float cr = float(color.redF() * shade), cg = float(color.greenF() * shade),
                    cb = float(color.blueF() * shade), ca = float(alpha);
        const uint32_t k0 = addDocV(acc, b0, origin, normal, cr, cg, cb, ca);
        const uint32_t k1 = addDocV(acc, b1, origin, normal, cr, cg, cb, ca);
        const uint32_t k2 = addDocV(acc, b1 + height * xf.n, origin, normal, cr, cg, cb, ca);
        const uint32_t k3 = addDocV(acc, b0 + height * xf.n, origin, normal, cr, cg, cb, ca);
        if (flip)
            acc.idx.insert(acc.idx.end(), {k0, k2, k1, k0, k3, k2});
        else
            acc.idx.insert(acc.idx.end(), {k0, k1, k2, k0, k2, k3});
    }
}

void addCapTilted(Accum &acc, const SolidFillMesh &mesh, const QPointF &origin, const TiltedXf &xf, double height,
                  const QColor &color, double shade, double alpha, double side)
{
    const uint32_t base = acc.vertexCount();
    const float cr = float(color.redF() * shade), cg = float(color.greenF() * shade),
                cb = float(color.blueF() * shade);
    const qsizetype points = mesh.vertices.size() / 2;
    const glm::dvec3 normal = side * xf.n;
    // Kept in double and document axes, so the facing test does not suffer from narrowing to
    // float.
    std::vector<glm::dvec3> corners(static_cast<size_t>(points));
    for (qsizetype i = 0; i < points; ++i) {
        corners[size_t(i)] = xf.docPoint(QPointF(mesh.vertices[2 * i], mesh.vertices[2 * i + 1]), height);
        addDocV(acc, corners[size_t(i)], origin, normal, cr, cg, cb, float(alpha));
    }
    appendCapTriangles(acc, mesh, base, 1e-18, [&](quint32 i0, quint32 i1, quint32 i2) {
        return glm::dot(glm::cross(corners[i1] - corners[i0], corners[i2] - corners[i0]), normal);
    });
}

// Gives everything added since the mark a back side: the same corners with reversed normals and
// triangles wound the other way. Triangles since the mark must use corners since the mark, as
// their indices are moved on by the number of added corners. Line indices whose count is no
// multiple of three are left alone.
void mirrorSince(Accum &acc, const AccumMark &mark)
{
    const size_t addedFloats = acc.v.size() - mark.floats;
    const size_t addedIndices = acc.idx.size() - mark.indices;
    if (addedFloats == 0 || addedIndices == 0 || addedIndices % 3 != 0)
        return;
    const uint32_t m = uint32_t(addedFloats / Accum::kFloats);
    // No exact reserve: this runs once per mirrored object into one
    // accumulator. The values are read before each append.
    for (size_t f = mark.floats; f < mark.floats + addedFloats; f += Accum::kFloats) {
        // Fetched anew each time round, because the append below may move the buffer.
        const float *s = acc.v.data() + f;
        acc.addV(s[0], s[1], s[2], -s[3], -s[4], -s[5], s[6], s[7], s[8], s[9]);
    }
    for (size_t i = mark.indices; i < mark.indices + addedIndices; i += 3) {
        const uint32_t a = acc.idx[i], b = acc.idx[i + 1], c = acc.idx[i + 2];
        // With corners 4, 5, 6 added, m is 3 and the triangle 4 5 6 gains the back 7 9 8.
        acc.idx.insert(acc.idx.end(), {a + m, c + m, b + m});
    }
}

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

uint64_t cornerKey(const glm::dvec3 &p)
{
    // Corners are told apart to a hundredth of a unit: 1.0 and 1.004 both round to 100, while
    // 1.006 rounds to 101. This lets corners meet despite small rounding differences.
    uint64_t h = uint64_t(std::llround(p.x * 100.0)) ^ 0x14650fb0739d0383ULL;
    h *= kFnvPrime;
    h ^= uint64_t(std::llround(p.y * 100.0));
    h *= kFnvPrime;
    h ^= uint64_t(std::llround(p.z * 100.0));
    return h * kFnvPrime;
}

// Calls f(key, way, triangle) for each edge of each triangle: the key is
// the same for both ways along an edge, way is +1 along one and -1 along
// the other. False, and the walk ends, at an edge whose corners meet; a
// walk that is not strict passes such an edge over.
template<typename F>
bool forEachSoupEdge(const std::vector<glm::dvec3> &corners, F &&f, bool strict = true)
{
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        const uint64_t k[3] = {cornerKey(corners[t]), cornerKey(corners[t + 1]), cornerKey(corners[t + 2])};
        for (int e = 0; e < 3; ++e) {
            const uint64_t a = k[e], b = k[(e + 1) % 3];
            if (a == b && strict)
                return false;
            if (a == b)
                continue;
            // Ordering the two keys makes both ways along an edge give one key, while the
            // comparison of a and b keeps the direction.
            const uint64_t lo = std::min(a, b), hi = std::max(a, b);
            f((lo >> 17) + (hi << 7) + ((hi * kFnvPrime) ^ lo), a < b ? 1 : -1, uint32_t(t / 3));
        }
    }
    return true;
}

} // namespace

// Closed means that each edge is walked as often one way as the other, so the ways sum to zero.
// Four triangles, 12 corners, are the least that can enclose a volume. A triangle with two corners
// that meet makes the answer false.
bool isClosedTriangleSoup(const std::vector<glm::dvec3> &corners)
{
    if (corners.size() < 12 || corners.size() % 3 != 0)
        return false;
    std::unordered_map<uint64_t, int> counts;
    counts.reserve(corners.size());
    return forEachSoupEdge(corners, [&](uint64_t key, int way, uint32_t) { counts[key] += way; })
        && std::all_of(counts.begin(), counts.end(), [](const auto &c) { return c.second == 0; });
}

// Six times the enclosed volume: the corner tetrahedron with sides of length 1 gives 1 or -1, by
// its winding. Only a closed soup has a value that does not depend on the reference point.
double signedVolume6(const std::vector<glm::dvec3> &corners)
{
    if (corners.empty())
        return 0.0;
    // Measuring from a corner keeps the products small where the mesh lies far from zero.
    const glm::dvec3 o = corners.front();
    double v = 0.0;
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
        v += glm::dot(corners[t] - o, glm::cross(corners[t + 1] - o, corners[t + 2] - o));
    return v;
}

namespace {

// The turn of each triangle's piece (triangles joined by their edges): +1
// or -1 where the piece is closed and wound counter-clockwise, or the other
// way, seen from outside, 0 where it is open or flat to within the rounding
// of its corners. False when a strict walk meets an edge whose corners meet.
bool pieceTurns(const std::vector<glm::dvec3> &corners, bool strict, std::vector<int8_t> &turns)
{
    const size_t triangles = corners.size() / 3;
    std::vector<uint32_t> parent(triangles);
    for (size_t t = 0; t < triangles; ++t)
        parent[t] = uint32_t(t);
    const auto root = [&](uint32_t t) {
        // Shortens the path while walking it, so later lookups stay quick.
        while (parent[t] != t)
            t = parent[t] = parent[parent[t]];
        return t;
    };
    std::unordered_map<uint64_t, std::pair<int, uint32_t>> edges; // ways summed, first triangle
    edges.reserve(corners.size());
    const bool sound = forEachSoupEdge(
        corners,
        [&](uint64_t key, int way, uint32_t t) {
            // An edge remembers the first triangle that met it, and later ones join that
            // triangle's piece. The map is walked again below, once the pieces are final.
            const auto [it, added] = edges.try_emplace(key, 0, t);
            it->second.first += way;
            if (!added)
                parent[root(t)] = root(it->second.second);
        },
        strict);
    if (!sound)
        return false;
    // A piece is open where one of its edges is met more often one way.
    std::vector<char> open(triangles, 0);
    for (const auto &[key, e] : edges)
        if (e.first != 0)
            open[root(e.second)] = 1;
    std::vector<double> volume(triangles, 0.0), scale(triangles, 0.0); // by piece: volume, size cubed
    // Needs at least one corner, which both callers ensure by asking for 12. A closed piece has
    // the same volume from any point, so one serves all pieces.
    const glm::dvec3 &o = corners[0];
    for (size_t t = 0; t < triangles; ++t) {
        const glm::dvec3 a = corners[3 * t] - o, b = corners[3 * t + 1] - o, c = corners[3 * t + 2] - o;
        const uint32_t r = root(uint32_t(t));
        volume[r] += glm::dot(a, glm::cross(b, c));
        // The longest side cubed gives the piece's size in the unit of volume. With a longest side
        // of 10, the summed value must exceed 0.001 to count.
        const double l = std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)});
        scale[r] = std::max(scale[r], l * l * l);
    }
    turns.assign(triangles, 0);
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t r = root(uint32_t(t));
        // A piece flat to within the rounding of its corners has no side.
        if (!open[r])
            turns[t] = volume[r] > 1e-6 * scale[r] ? 1 : volume[r] < -1e-6 * scale[r] ? -1 : 0;
    }
    return true;
}

} // namespace

// Gives one answer for the whole soup: 1 or -1 where all pieces are closed and turn the same way,
// 0 for mixed, open, flat or degenerate ones.
int closedSoupTurn(const std::vector<glm::dvec3> &corners)
{
    if (corners.size() < 12 || corners.size() % 3 != 0)
        return 0;
    std::vector<int8_t> turns;
    if (!pieceTurns(corners, true, turns))
        return 0;
    const int8_t turn = turns.front();
    return std::all_of(turns.begin(), turns.end(), [turn](int8_t t) { return t == turn; }) ? turn : 0;
}

// Sorts whole pieces into those closed and wound outward and the rest: open, flat or wound inward.
// Sides whose corners meet are passed over here instead of failing the whole soup. No triangle is
// lost, and order is kept within both lists.
SoupSplit splitOutwardClosedPieces(const std::vector<glm::dvec3> &corners)
{
    SoupSplit out;
    std::vector<int8_t> turns;
    if (corners.size() < 12 || corners.size() % 3 != 0 || !pieceTurns(corners, false, turns)) {
        out.rest = corners;
        return out;
    }
    for (size_t t = 0; t < turns.size(); ++t) {
        std::vector<glm::dvec3> &to = turns[t] > 0 ? out.outwardClosed : out.rest;
        to.insert(to.end(), corners.begin() + std::ptrdiff_t(3 * t), corners.begin() + std::ptrdiff_t(3 * t + 3));
    }
    return out;
}

// Writes out the indexed triangles since the mark as plain corners, the form that the soup
// functions above take. The points are in baked axes.
std::vector<glm::dvec3> cornersSince(const Accum &acc, const AccumMark &mark)
{
    std::vector<glm::dvec3> out;
    out.reserve(acc.idx.size() - mark.indices);
    for (size_t i = mark.indices; i < acc.idx.size(); ++i) {
        const float *p = acc.v.data() + size_t(acc.idx[i]) * Accum::kFloats;
        out.emplace_back(p[0], p[1], p[2]);
    }
    return out;
}

float outlineWidthStamp(double widthPx)
{
    // Packs a width into the alpha channel: 2 px gives 0.96875. Clamped widths lie between
    // 0.765625 and 0.9921875, so 0.75 stays free to mean that no width was given.
    return widthPx > 0 ? float(1.0 - std::clamp(widthPx, 0.5, 15.0) / 64.0) : 0.75f;
}

void stampOutlineWidthSince(Accum &acc, const AccumMark &mark, float stamp)
{
    // Alpha is the tenth float of a corner. The mark must lie on a corner boundary, or other
    // values would be overwritten.
    for (size_t f = mark.floats + 9; f < acc.v.size(); f += Accum::kFloats)
        acc.v[f] = stamp;
}

void stampOutlineWidth(Accum &acc, float stamp) { stampOutlineWidthSince(acc, AccumMark(), stamp); }

// Cuts everything since the mark out of one accumulator and appends it to another, which must be a
// different one. Moved triangles have to use moved corners only.
void moveSince(Accum &from, const AccumMark &mark, Accum &to)
{
    const uint32_t first = uint32_t(mark.floats / Accum::kFloats);
    const uint32_t base = to.vertexCount();
    for (size_t f = mark.floats; f < from.v.size(); f += Accum::kFloats)
        to.bounds.grow(from.v[f], from.v[f + 1], from.v[f + 2]);
    to.v.insert(to.v.end(), from.v.begin() + std::ptrdiff_t(mark.floats), from.v.end());
    // From numbering in the old buffer to the new: with first 4 and base 10, index 6 becomes 12.
    for (size_t i = mark.indices; i < from.idx.size(); ++i)
        to.idx.push_back(from.idx[i] - first + base);
    from.v.resize(mark.floats);
    from.idx.resize(mark.indices);
    // What stays keeps the bounds it had before the moved part.
    from.bounds = {};
    for (size_t f = 0; f < from.v.size(); f += Accum::kFloats)
        from.bounds.grow(from.v[f], from.v[f + 1], from.v[f + 2]);
}

namespace {

void unionMetrics(const std::vector<ObjBound> &bounds, const std::vector<char> *keep, QVector3D &center,
                  float &radius)
{
    double mn[3] = {1e300, 1e300, 1e300}, mx[3] = {-1e300, -1e300, -1e300};
    bool any = false;
    for (size_t i = 0; i < bounds.size(); ++i) {
        // A given keep list must have one entry for each bound; none at all means that all count.
        if (keep && !(*keep)[i])
            continue;
        any = true;
        for (int a = 0; a < 3; ++a) {
            mn[a] = std::min(mn[a], double(bounds[i].center[a]) - bounds[i].half[a]);
            mx[a] = std::max(mx[a], double(bounds[i].center[a]) + bounds[i].half[a]);
        }
    }
    if (!any) {
        center = QVector3D();
        radius = 0.0f;
        return;
    }
    center = QVector3D(float((mn[0] + mx[0]) / 2), float((mn[1] + mx[1]) / 2), float((mn[2] + mx[2]) / 2));
    const double d[3] = {mx[0] - mn[0], mx[1] - mn[1], mx[2] - mn[2]};
    const double s = std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
    // Half the box's diagonal, taken relative to the longest side so that squaring very large or
    // small values neither overflows nor vanishes. A box of 3 by 4 by 0 gives 2.5.
    radius = s == 0.0 ? 0.0f
                      : float(s * std::sqrt((d[0] / s) * (d[0] / s) + (d[1] / s) * (d[1] / s) + (d[2] / s) * (d[2] / s)) / 2);
}

} // namespace

void unionSceneMetrics(const std::vector<ObjBound> &bounds, QVector3D &center, float &radius)
{
    unionMetrics(bounds, nullptr, center, radius);
}

ObjBound modelBoxBound(const std::array<float, 6> &box)
{
    // The box holds its three minimums first, then its three maximums.
    return {QVector3D((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2),
            QVector3D((box[3] - box[0]) / 2, (box[4] - box[1]) / 2, (box[5] - box[2]) / 2)};
}

// Centre and radius of the scene without far strays, so that one lost object does not blow up the
// view's extent. With eight objects or fewer all of them count.
void robustSceneMetrics(std::vector<ObjBound> &bounds, QVector3D &center, float &radius)
{
    const size_t n = bounds.size();
    if (n <= 8) {
        unionMetrics(bounds, nullptr, center, radius);
        return;
    }
    // Kept between calls on a thread to spare allocations; each call sets size and contents again.
    thread_local std::vector<float> scratch;
    thread_local std::vector<float> dist;
    float m[3];
    for (int a = 0; a < 3; ++a) {
        scratch.resize(n);
        for (size_t i = 0; i < n; ++i)
            scratch[i] = bounds[i].center[a];
        std::nth_element(scratch.begin(), scratch.begin() + n / 2, scratch.end());
        // The middle value on each axis, which a few far objects cannot pull away as they would a
        // mean.
        m[a] = scratch[n / 2];
    }
    dist.resize(n);
    for (size_t i = 0; i < n; ++i) {
        float reach = 0.0f;
        // Half the size is added, so an object counts by its farthest side and a huge one near the
        // middle can be dropped as well.
        for (int a = 0; a < 3; ++a)
            reach = std::max(reach, std::abs(bounds[i].center[a] - m[a]) + bounds[i].half[a]);
        dist[i] = reach;
    }
    // A copy, because nth_element reorders its input, while dist must stay in step with bounds for
    // the keep list.
    scratch = dist;
    // The 90th percentile of n values sits at 9(n - 1)/10; min(n - 1, 9n/10)
    // would pick the largest for small n and so never drop an outlier.
    const size_t at = 9 * (n - 1) / 10;
    std::nth_element(scratch.begin(), scratch.begin() + at, scratch.end());
    // Four times the usual reach, and at least 1, so that a scene gathered in one point does not
    // drop everything beside it. With ten objects reaching 5 and one reaching 1000, the limit is
    // 20 and the last one goes.
    const double limit = std::max(1.0, 4.0 * scratch[at]);
    std::vector<char> keep(n);
    for (size_t i = 0; i < n; ++i)
        keep[i] = dist[i] <= limit;
    unionMetrics(bounds, &keep, center, radius);
}

} // namespace VRO::v3d_detail
