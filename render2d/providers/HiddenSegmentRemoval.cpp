#include "render2d/providers/HiddenSegmentRemoval.h"

#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/geometry/ProjectedOccluder.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr int kMinPieces = 12;
constexpr int kMaxPieces = 1024;
constexpr double kPieceLength = 100.0;

int pieceCount(double length)
{
    if (std::isnan(length))
        return kMinPieces;
    const double n = std::ceil(length / kPieceLength);
    return int(std::clamp(n, double(kMinPieces), double(kMaxPieces)));
}

} // namespace

bool removeHiddenSegments(Renderable2D::ProjectedGeometry &geometry, std::size_t maxTests)
{
    using Segment = Renderable2D::ProjectedGeometry::Segment;
    if (geometry.segments.isEmpty() || geometry.faceIndices.size() < 3)
        return true;
    const qsizetype vertexCount = geometry.faceVertices.size();
    std::vector<glm::dvec3> soup;
    soup.reserve(std::size_t(geometry.faceIndices.size()));
    double minDepth = 1e300, maxDepth = -1e300;
    for (qsizetype t = 0; t + 2 < geometry.faceIndices.size(); t += 3) {
        const quint32 i[3] = {geometry.faceIndices[t], geometry.faceIndices[t + 1], geometry.faceIndices[t + 2]};
        // A triangle naming no face vertex is skipped rather than read past the list.
        if (qsizetype(i[0]) >= vertexCount || qsizetype(i[1]) >= vertexCount || qsizetype(i[2]) >= vertexCount)
            continue;
        for (quint32 k : i) {
            const auto &v = geometry.faceVertices[k];
            soup.emplace_back(double(v.x), double(v.y), double(v.z));
            minDepth = std::min(minDepth, double(v.z));
            maxDepth = std::max(maxDepth, double(v.z));
        }
    }
    if (soup.empty())
        return true;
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

} // namespace VRO
