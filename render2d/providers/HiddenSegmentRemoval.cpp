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
constexpr double kOutlineProbeFloor = 1.0;
constexpr int kTurnSteps = 10;

int pieceCount(double length)
{
    if (std::isnan(length))
        return kMinPieces;
    const double n = std::ceil(length / kPieceLength);
    return int(std::clamp(n, double(kMinPieces), double(kMaxPieces)));
}

struct FaceSoup
{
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
    const double tolerance = std::max(0.001, 0.001 * (maxDepth - minDepth));
    const MeshLineArt::ProjectedOccluder occluder(std::move(soup), tolerance);

    QList<Segment> kept;
    kept.reserve(geometry.segments.size());
    std::size_t tests = 0;
    bool whole = true;
    for (const Segment &s : std::as_const(geometry.segments)) {
        if (!whole) {
            kept.append(s);
            continue;
        }
        const glm::dvec3 a(s.x0, s.y0, s.z0);
        const glm::dvec3 b(s.x1, s.y1, s.z1);
        const int n = pieceCount(glm::length(b - a));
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
            tests += occluder.candidates(mid.x, mid.y);
        }
        if (tests > maxTests) {
            whole = false;
            kept.append(s);
            continue;
        }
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
    // An edge's outer side is probed a thousandth of the faces' extent away:
    // past rounding, yet a narrow gap between parts stays a gap.
    const double probe = std::max(kOutlineProbeFloor, 1e-3 * extent);
    const double sliver = 1e-12 * extent * extent;
    const MeshLineArt::ProjectedOccluder cover(std::move(faces->points), 0.0);
    const std::vector<glm::dvec3> &corners = cover.triangles;
    constexpr double kAnyHeight = -1e300;

    QList<Segment> outline;
    std::size_t tests = 0;
    bool whole = true;
    auto addStretch = [&](const glm::dvec2 &a, const glm::dvec2 &b) {
        Segment s;
        s.x0 = float(a.x);
        s.y0 = float(a.y);
        s.x1 = float(b.x);
        s.y1 = float(b.y);
        s.z0 = s.z1 = top;
        s.width = kSymbolOutlineInkPx;
        s.color = ink;
        s.primary = true;
        outline.append(s);
    };
    for (std::size_t t = 0; whole && t + 2 < corners.size(); t += 3) {
        const glm::dvec2 c[3] = {glm::dvec2(corners[t]), glm::dvec2(corners[t + 1]), glm::dvec2(corners[t + 2])};
        const double area = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].x - c[0].x);
        // Edge-on faces cover nothing; a damaged corner makes the area no number.
        if (!(std::abs(area) > sliver) || !std::isfinite(area))
            continue;
        const double side = area > 0.0 ? 1.0 : -1.0;
        for (int e = 0; e < 3; ++e) {
            const glm::dvec2 a = c[e], b = c[(e + 1) % 3];
            const glm::dvec2 d = b - a;
            const double length = std::hypot(d.x, d.y);
            if (!(length > 0.0))
                continue;
            // Away from the face's own side of the edge.
            const glm::dvec2 away = glm::dvec2(d.y, -d.x) * (side * probe / length);
            const int n = pieceCount(length);
            auto bareAt = [&](double t) {
                const glm::dvec2 p = a + d * t + away;
                return !cover.occluded(p.x, p.y, kAnyHeight);
            };
            // Where the edge turns from covered to bare between two samples,
            // found to a small fraction of a sample's spacing.
            auto turnBetween = [&](double lo, double hi, bool loBare) {
                for (int k = 0; k < kTurnSteps; ++k) {
                    const double mid = 0.5 * (lo + hi);
                    (bareAt(mid) == loBare ? lo : hi) = mid;
                }
                return 0.5 * (lo + hi);
            };
            for (int i = 0; i < n; ++i) {
                const glm::dvec2 p = a + d * ((double(i) + 0.5) / n) + away;
                tests += cover.candidates(p.x, p.y) * (1 + 2 * kTurnSteps);
            }
            if (tests > maxTests) {
                whole = false;
                break;
            }
            double runStart = -1.0;
            bool previous = false;
            for (int i = 0; i < n; ++i) {
                const double t = (double(i) + 0.5) / n;
                const bool bare = bareAt(t);
                if (bare && runStart < 0.0)
                    runStart = i == 0 ? 0.0 : turnBetween(t - 1.0 / n, t, previous);
                else if (!bare && runStart >= 0.0) {
                    addStretch(runStart == 0.0 ? a : a + d * runStart, a + d * turnBetween(t - 1.0 / n, t, previous));
                    runStart = -1.0;
                }
                previous = bare;
            }
            if (runStart >= 0.0)
                addStretch(runStart == 0.0 ? a : a + d * runStart, b);
        }
    }
    geometry.segments.append(outline);
    return whole;
}

} // namespace VRO
