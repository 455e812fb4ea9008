#include "render2d/providers/HiddenSegmentRemoval.h"

#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/geometry/ProjectedOccluder.h"

#include <glm/geometric.hpp>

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

// The faces the geometry's lines may lie along or under; none when it has
// no lines or no usable face.
std::optional<FaceSoup> facesUnderLines(const Renderable2D::ProjectedGeometry &geometry)
{
    if (geometry.segments.isEmpty() || geometry.faceIndices.size() < 3)
        return std::nullopt;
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
    std::optional<FaceSoup> faces = facesUnderLines(geometry);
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

bool liftOuterOutline(Renderable2D::ProjectedGeometry &geometry, std::size_t maxTests)
{
    using Segment = Renderable2D::ProjectedGeometry::Segment;
    std::optional<FaceSoup> faces = facesUnderLines(geometry);
    if (!faces)
        return true;
    const double top = faces->maxDepth;
    // A side is probed a thousandth of the faces' extent away: far enough
    // past rounding, near enough that a narrow gap between parts stays one.
    const double extent = std::hypot(faces->maxX - faces->minX, faces->maxY - faces->minY);
    const double probe = std::max(kOutlineProbeFloor, 1e-3 * extent);
    const MeshLineArt::ProjectedOccluder cover(std::move(faces->points), 0.0);
    constexpr double kAnyHeight = -1e300;
    const auto bare = [&cover](double x, double y) { return !cover.occluded(x, y, kAnyHeight); };

    QList<Segment> out;
    out.reserve(geometry.segments.size());
    std::size_t tests = 0;
    bool whole = true;
    for (const Segment &s : std::as_const(geometry.segments)) {
        const double dx = double(s.x1) - s.x0, dy = double(s.y1) - s.y0;
        const double length = std::hypot(dx, dy);
        if (!whole || !(length > 0.0) || !std::isfinite(length)) {
            out.append(s);
            continue;
        }
        const glm::dvec3 a(s.x0, s.y0, s.z0);
        const glm::dvec3 b(s.x1, s.y1, s.z1);
        const int n = pieceCount(length);
        auto at = [&a, &b](double t) { return t == 0.0 ? a : t == 1.0 ? b : a + (b - a) * t; };
        const double nx = -dy / length * probe, ny = dx / length * probe;
        for (int i = 0; i < n; ++i) {
            const glm::dvec3 mid = at((double(i) + 0.5) / n);
            tests += cover.candidates(mid.x + nx, mid.y + ny) + cover.candidates(mid.x - nx, mid.y - ny);
        }
        if (tests > maxTests) {
            whole = false;
            out.append(s);
            continue;
        }
        auto outer = [&](int i) {
            const glm::dvec3 mid = at((double(i) + 0.5) / n);
            return bare(mid.x + nx, mid.y + ny) || bare(mid.x - nx, mid.y - ny);
        };
        auto keep = [&](double t0, double t1, bool lifted) {
            Segment piece = s;
            setSegmentEnds(piece, at(t0), at(t1));
            if (lifted) {
                piece.z0 = std::max(piece.z0, float(top));
                piece.z1 = std::max(piece.z1, float(top));
                piece.width = std::max(piece.width, kSymbolOutlineInkPx);
                piece.primary = true;
            }
            out.append(piece);
        };
        int runStart = 0;
        bool runOuter = outer(0);
        for (int i = 1; i < n; ++i) {
            const bool o = outer(i);
            if (o != runOuter) {
                keep(double(runStart) / n, double(i) / n, runOuter);
                runStart = i;
                runOuter = o;
            }
        }
        if (runStart == 0 && !runOuter)
            out.append(s);
        else
            keep(double(runStart) / n, 1.0, runOuter);
    }
    geometry.segments = out;
    return whole;
}

} // namespace VRO
