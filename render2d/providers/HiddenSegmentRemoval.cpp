/*
 * Cleans up projected line art against the faces of the same geometry, working with samples along
 * each line. One entry point cuts away the parts of segments that faces hide; the other removes
 * lines that run along the edge of the covered area and draws an outline there instead. Both
 * gather the faces into a flat triangle list, hand it to an occluder and count the candidate tests
 * ahead against a budget. When the budget runs out they return false, and segments not yet handled
 * stay as they were.
 */
#include "render2d/providers/HiddenSegmentRemoval.h"

#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/geometry/ProjectedOccluder.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace VRO {

namespace {

constexpr int kMinPieces = 12;
constexpr int kMaxPieces = 1024;
constexpr double kPieceLength = 100.0;
// Scene units: a tenth of a millimetre.
constexpr double kOutlineProbe = 2.0;
constexpr int kTurnSteps = 10;

int pieceCount(double length)
{
    // std::clamp would pass NaN through, and converting that to int is undefined. Other lengths
    // give one piece per 100 units within the limits: 300 gives 12, 2500 gives 25, and 200000 or
    // infinity gives 1024.
    if (std::isnan(length))
        return kMinPieces;
    const double n = std::ceil(length / kPieceLength);
    return int(std::clamp(n, double(kMinPieces), double(kMaxPieces)));
}

struct FaceSoup
{
    // Three entries in a row make one triangle. The ranges start inverted so that the first point
    // sets both ends.
    std::vector<glm::dvec3> points;
    double minDepth = 1e300, maxDepth = -1e300;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// The geometry's usable faces; none when it has none.
std::optional<FaceSoup> faceSoup(const Renderable2D::ProjectedGeometry &geometry)
{
    FaceSoup soup;
    const qsizetype vertexCount = geometry.faceVertices.size();
    soup.points.reserve(std::size_t(geometry.faceIndices.size()));
    // One or two indices left over at the end name no triangle and are ignored.
    for (qsizetype t = 0; t + 2 < geometry.faceIndices.size(); t += 3) {
        const quint32 i[3] = {geometry.faceIndices[t], geometry.faceIndices[t + 1], geometry.faceIndices[t + 2]};
        // A triangle naming no face vertex is skipped rather than read past the list.
        if (qsizetype(i[0]) >= vertexCount || qsizetype(i[1]) >= vertexCount || qsizetype(i[2]) >= vertexCount)
            continue;
        for (quint32 k : i) {
            const auto &v = geometry.faceVertices[k];
            soup.points.emplace_back(double(v.x), double(v.y), double(v.z));
            soup.minDepth = std::min(soup.minDepth, double(v.z));
            soup.maxDepth = std::max(soup.maxDepth, double(v.z));
            soup.minX = std::min(soup.minX, double(v.x));
            soup.maxX = std::max(soup.maxX, double(v.x));
            soup.minY = std::min(soup.minY, double(v.y));
            soup.maxY = std::max(soup.maxY, double(v.y));
        }
    }
    if (soup.points.empty())
        return std::nullopt;
    return soup;
}

// Calls visit(t0, t1) for each stretch of a line (t from 0 to 1) where
// `holds` does, from n samples; where it turns between two samples the turn
// is found by halving, to a small fraction of their spacing.
template <class Holds, class Visit>
void alongStretches(int n, Holds &&holds, Visit &&visit)
{
    // The state at lo stays atLo throughout, so the turn remains between lo and hi. Ten halvings
    // shrink the gap to 1/1024 of the sample spacing.
    const auto turn = [&holds](double lo, double hi, bool atLo) {
        for (int k = 0; k < kTurnSteps; ++k) {
            const double mid = 0.5 * (lo + hi);
            (holds(mid) == atLo ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    };
    // A negative start means that no stretch is open.
    double start = -1.0;
    bool previous = false;
    for (int i = 0; i < n; ++i) {
        // Samples sit in the middle of their pieces: four give 0.125, 0.375, 0.625 and 0.875. A
        // stretch that falls between two samples goes unseen. One that holds at the first or last
        // sample is taken to reach exactly 0 or 1, which callers compare against.
        const double t = (double(i) + 0.5) / n;
        const bool now = holds(t);
        if (now && start < 0.0) {
            start = i == 0 ? 0.0 : turn(t - 1.0 / n, t, previous);
        } else if (!now && start >= 0.0) {
            visit(start, turn(t - 1.0 / n, t, previous));
            start = -1.0;
        }
        previous = now;
    }
    if (start >= 0.0)
        visit(start, 1.0);
}

} // namespace

bool removeHiddenSegments(Renderable2D::ProjectedGeometry &geometry, std::size_t maxTests)
{
    using Segment = Renderable2D::ProjectedGeometry::Segment;
    if (geometry.segments.isEmpty())
        return true;
    std::optional<FaceSoup> faces = faceSoup(geometry);
    if (!faces)
        return true;
    std::vector<glm::dvec3> &soup = faces->points;
    const double minDepth = faces->minDepth, maxDepth = faces->maxDepth;
    // The tolerance grows with the depth of the geometry: a range of 500 gives 0.5, and a range of
    // 1 or less gives the floor of 0.001.
    const double tolerance = std::max(0.001, 0.001 * (maxDepth - minDepth));
    const MeshLineArt::ProjectedOccluder occluder(std::move(soup), tolerance);

    QList<Segment> kept;
    kept.reserve(geometry.segments.size());
    std::size_t tests = 0;
    bool whole = true;
    for (const Segment &s : std::as_const(geometry.segments)) {
        // Once the budget has run out, the remaining segments are copied unchanged so that none is
        // lost.
        if (!whole) {
            kept.append(s);
            continue;
        }
        const glm::dvec3 a(s.x0, s.y0, s.z0);
        const glm::dvec3 b(s.x1, s.y1, s.z1);
        const int n = pieceCount(glm::length(b - a));
        // The ends are returned as they are, since a + (b - a) * 1 can round to something other
        // than b; a segment visible throughout keeps its exact ends.
        auto at = [&a, &b](double t) { return t == 0.0 ? a : t == 1.0 ? b : a + (b - a) * t; };
        auto keep = [&kept, &s, &at](double t0, double t1) {
            Segment piece = s;
            setSegmentEnds(piece, at(t0), at(t1));
            kept.append(piece);
        };
        // A segment is cut whole or not at all, so the budget is checked
        // before it; a single segment's samples stay within a small bound.
        for (int i = 0; i < n; ++i) {
            const glm::dvec3 mid = at((double(i) + 0.5) / n);
            // The count runs on over all segments, so maxTests bounds the whole call and not one
            // line.
            tests += occluder.candidates(mid.x, mid.y);
        }
        if (tests > maxTests) {
            whole = false;
            kept.append(s);
            continue;
        }
        // Visible samples are joined into runs that begin and end on piece borders. With 12 pieces
        // of which 4 to 7 are hidden, the parts from 0 to 4/12 and from 8/12 to 1 are kept; with
        // every piece hidden, nothing is.
        int runStart = -1;
        for (int i = 0; i < n; ++i) {
            const glm::dvec3 mid = at((double(i) + 0.5) / n);
            const bool hidden = occluder.occluded(mid.x, mid.y, mid.z);
            if (!hidden && runStart < 0) {
                runStart = i;
            } else if (hidden && runStart >= 0) {
                keep(double(runStart) / n, double(i) / n);
                runStart = -1;
            }
        }
        if (runStart >= 0)
            keep(double(runStart) / n, 1.0);
    }
    geometry.segments = kept;
    return whole;
}

bool appendSymbolOutline(Renderable2D::ProjectedGeometry &geometry, const QColor &ink, std::size_t maxTests)
{
    using Segment = Renderable2D::ProjectedGeometry::Segment;
    std::optional<FaceSoup> faces = faceSoup(geometry);
    if (!faces)
        return true;
    const float top = float(faces->maxDepth);
    const double extent = std::hypot(faces->maxX - faces->minX, faces->maxY - faces->minY);
    // A side is probed a fifth of a millimetre away, below anything a plan
    // shows yet past the rounding of its floats.
    const double probe = std::max(kOutlineProbe, 1e-5 * extent);
    // Compared below with twice a triangle's area, and scaled by the extent squared so that it
    // means the same at any drawing size: an extent of 1000 gives 1e-6.
    const double sliver = 1e-12 * extent * extent;
    const MeshLineArt::ProjectedOccluder cover(std::move(faces->points), 0.0);
    // With a height below every face, the occlusion test only asks whether some face covers the
    // point in plan.
    constexpr double kAnyHeight = -1e300;
    const auto bareAt = [&cover](const glm::dvec2 &p) { return !cover.occluded(p.x, p.y, kAnyHeight); };

    std::size_t tests = 0;
    // Samples along a line of `length` from `a` in direction `d`, probed at
    // `off`, within the budget; zero when it ran out.
    const auto samples = [&](double length, const glm::dvec2 &a, const glm::dvec2 &d, const glm::dvec2 &off) {
        const int n = int(std::clamp(std::ceil(length / kPieceLength), 1.0, double(kMaxPieces)));
        for (int i = 0; i < n; ++i) {
            const glm::dvec2 p = a + d * ((double(i) + 0.5) / n);
            // Each sample is charged eleven times, for itself and for the ten halvings that may
            // follow it. The count is never lowered, so after one zero every later call gives zero
            // too.
            tests += (cover.candidates(p.x + off.x, p.y + off.y) + cover.candidates(p.x - off.x, p.y - off.y))
                     * (1 + kTurnSteps);
        }
        return tests > maxTests ? 0 : n;
    };

    // The line art along the edge (faces on one side of it only) gives way to
    // the outline drawn over it; lines off every face stay.
    QList<Segment> art;
    art.reserve(geometry.segments.size());
    qsizetype reached = 0;
    for (const Segment &s : std::as_const(geometry.segments)) {
        const glm::dvec3 a(s.x0, s.y0, s.z0), b(s.x1, s.y1, s.z1);
        const glm::dvec2 d(b - a);
        const double length = std::hypot(d.x, d.y);
        // A line seen end on has no direction in plan to probe across, so it is kept, as is one
        // with a damaged end.
        if (!(length > 0.0) || !std::isfinite(length)) {
            art.append(s);
            ++reached;
            continue;
        }
        // The plan direction turned a quarter and scaled to the probe distance, giving one point
        // on each side of the line.
        const glm::dvec2 off = glm::dvec2(-d.y, d.x) * (probe / length);
        const int n = samples(length, glm::dvec2(a), d, off);
        if (n == 0)
            break;
        ++reached;
        const auto onEdge = [&](double t) {
            const glm::dvec2 p = glm::dvec2(a) + d * t;
            // Exactly one bare side marks the edge; a line inside the faces has none and a line
            // clear of them has two.
            return bareAt(p + off) != bareAt(p - off);
        };
        // The end of the last stretch removed. An edge stretch from 0.3 to 0.6 leaves 0 to 0.3 and
        // 0.6 to 1; one from 0 to 1 leaves two empty pieces, which keep drops, so the segment
        // disappears.
        double kept = 0.0;
        bool cut = false;
        auto keep = [&](double t0, double t1) {
            if (!(t1 > t0))
                return;
            Segment piece = s;
            setSegmentEnds(piece, t0 == 0.0 ? a : a + (b - a) * t0, t1 == 1.0 ? b : a + (b - a) * t1);
            art.append(piece);
        };
        alongStretches(n, onEdge, [&](double t0, double t1) {
            cut = true;
            keep(kept, t0);
            kept = t1;
        });
        if (!cut)
            art.append(s);
        else
            keep(kept, 1.0);
    }
    const bool whole = reached == geometry.segments.size();
    // Segments the budget did not reach follow uncut. In that case whole is false and the loop
    // below builds no outline.
    art.append(geometry.segments.mid(reached));

    QList<Segment> outline;
    // The points were moved into the occluder, so the triangles are read back from there.
    const std::vector<glm::dvec3> &corners = cover.triangles;
    for (std::size_t t = 0; whole && t + 2 < corners.size(); t += 3) {
        const glm::dvec2 c[3] = {glm::dvec2(corners[t]), glm::dvec2(corners[t + 1]), glm::dvec2(corners[t + 2])};
        const double area = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
        // Edge-on faces cover nothing; a damaged corner makes the area no number.
        if (!(std::abs(area) > sliver) || !std::isfinite(area))
            continue;
        // The sign gives the winding, which faces may have either way. For (0,0), (1,0), (0,1) the
        // area is 1, and the first edge is probed towards negative y, outside the triangle.
        const double side = area > 0.0 ? 1.0 : -1.0;
        for (int e = 0; e < 3; ++e) {
            const glm::dvec2 a = c[e], b = c[(e + 1) % 3];
            const glm::dvec2 d = b - a;
            const double length = std::hypot(d.x, d.y);
            if (!(length > 0.0))
                continue;
            // Away from the face's own side of the edge.
            const glm::dvec2 away = glm::dvec2(d.y, -d.x) * (side * probe / length);
            const int n = samples(length, a, d, away);
            if (n == 0)
                break;
            // Only stretches with nothing just beyond the edge are drawn, so an edge shared with a
            // neighbouring face adds no line inside the symbol.
            alongStretches(n, [&](double u) { return bareAt(a + d * u + away); }, [&](double t0, double t1) {
                Segment s;
                const glm::dvec2 p = t0 == 0.0 ? a : a + d * t0, q = t1 == 1.0 ? b : a + d * t1;
                s.x0 = float(p.x);
                s.y0 = float(p.y);
                s.x1 = float(q.x);
                s.y1 = float(q.y);
                // The outline lies flat at the greatest depth value among the faces, whatever the
                // height of the edge it came from.
                s.z0 = s.z1 = top;
                s.width = kSymbolOutlineInkPx;
                s.color = ink;
                s.primary = true;
                outline.append(s);
            });
        }
        // The break above leaves only the three edges, so the budget is checked again here to end
        // the walk over the faces. The outline found so far is still added.
        if (tests > maxTests)
            break;
    }
    art.append(outline);
    geometry.segments = art;
    return whole && tests <= maxTests;
}

} // namespace VRO
