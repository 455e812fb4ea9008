/*
 * Decides whether a point or a selection band touches what a render record draws. Both record
 * tests first sort the record by visible fill and visible stroke, then pick the matching geometry:
 * a triangle mesh, a path, texture pixels or projected faces and segments. Cheap or decisive tests
 * come first and the first hit returns. A record with neither fill nor stroke can still be hit, by
 * its area or its bounds.
 */
#include "canvas/CanvasHitTests.h"

#include "render2d/Renderable2D.h"

#include <QLineF>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace VRO::hit {

namespace {

// Pixels with an alpha below this, out of 255, count as empty.
constexpr int kInkAlpha = 9;

// Cross product whose sign tells the side of the line a-b on which p lies, zero being on it. For a
// = (0,0), b = (4,0), the point (1,2) gives 8 and (1,-2) gives -8.
double edge(const QPointF &a, const QPointF &b, const QPointF &p)
{
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

bool triangleContains(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &p)
{
    const double e0 = edge(a, b, p);
    const double e1 = edge(b, c, p);
    const double e2 = edge(c, a, p);
    // Accepting all signs positive or all negative makes the winding order irrelevant; zero counts
    // for both, so edges are inside.
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

bool isFilled(const Renderable2D &r)
{
    // The colour matters to solid fills alone; other kinds count as filled once their opacity is
    // above zero.
    if (r.fillKind == Renderable2D::FillNone || !(r.fillOpacity > 0.0))
        return false;
    return r.fillKind != Renderable2D::FillSolid || (r.fillColor.isValid() && r.fillColor.alpha() > 0);
}

bool strokeVisible(const Renderable2D &r)
{
    return r.strokeWidthPx > 0.0 && r.strokeColor.isValid() && r.strokeColor.alpha() > 0;
}

// The area within `tol` of the outline, hence the doubled width. It does not include the path's
// interior.
QPainterPath widened(const QPainterPath &path, double tol)
{
    QPainterPathStroker stroker;
    stroker.setWidth(2.0 * tol);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath closedFillPath(const Renderable2D &r)
{
    // Works on a copy: the closing line belongs to the fill, and the stroke tests on worldPath
    // must not see it.
    QPainterPath path = r.worldPath;
    if (r.hasFillClosePoint)
        path.lineTo(r.fillClosePoint);
    return path;
}

// Requires r.projected to be set, as it is dereferenced at once; the callers check it first.
bool projectedContains(const Renderable2D &r, const QPointF &at, double tol)
{
    const Renderable2D::ProjectedGeometry &g = *r.projected;
    // The geometry may be shared by many placements: the point goes to it.
    const QPointF p = r.projectedPlacement.unmap(at);
    for (qsizetype i = 0; i + 2 < g.faceIndices.size(); i += 3) {
        const quint32 ia = g.faceIndices[i], ib = g.faceIndices[i + 1], ic = g.faceIndices[i + 2];
        // A triangle with an index past the vertices is skipped, and the rest are still tested.
        if (ia >= quint32(g.faceVertices.size()) || ib >= quint32(g.faceVertices.size())
            || ic >= quint32(g.faceVertices.size()))
            continue;
        const auto &a = g.faceVertices[ia];
        const auto &b = g.faceVertices[ib];
        const auto &c = g.faceVertices[ic];
        if (triangleContains(QPointF(a.x, a.y), QPointF(b.x, b.y), QPointF(c.x, c.y), p))
            return true;
    }
    for (const auto &s : g.segments) {
        const QPointF a(s.x0, s.y0);
        const QPointF d = QPointF(s.x1, s.y1) - a;
        const double len2 = QPointF::dotProduct(d, d);
        // Nearest point of the segment. Clamping keeps it between the ends: for (0,0)-(10,0) and p
        // = (13,4) the share 1.3 becomes 1, the foot (10,0) and the distance 5. A segment of
        // almost no length is treated as its start point, which avoids dividing by zero.
        QPointF foot = a;
        if (len2 >= 1e-18)
            foot = a + d * std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0);
        if (QLineF(foot, p).length() <= tol)
            return true;
    }
    // The bounds are in world units, so this takes the unmapped point. Anywhere within them is a
    // hit, even between the faces and segments.
    return r.worldBounds.normalized().contains(at);
}

bool textureHasInkNear(const Renderable2D &r, const QPointF &p, double tol, double zoom)
{
    if (!r.hasTextureQuad)
        return false;
    const QPointF O = r.textureQuad[0];
    const QPointF U = r.textureQuad[1];
    const QPointF V = r.textureQuad[2];
    // The quad is given by a corner O and its neighbours U and V. J is its signed area; near zero
    // it has collapsed and cannot be inverted.
    const double J = (U.x() - O.x()) * (V.y() - O.y()) - (V.x() - O.x()) * (U.y() - O.y());
    if (std::abs(J) <= 1e-12)
        return false;
    // Position along O-U and O-V, from 0 to 1. With O = (0,0), U = (10,0), V = (0,20), the point
    // (5,5) gives s = 0.5 and t = 0.25.
    const double s = ((V.y() - O.y()) * (p.x() - O.x()) - (V.x() - O.x()) * (p.y() - O.y())) / J;
    const double t = ((p.y() - O.y()) * (U.x() - O.x()) - (p.x() - O.x()) * (U.y() - O.y())) / J;
    if (s < 0.0 || s > 1.0 || t < 0.0 || t > 1.0)
        return false;
    const QImage &img = r.textureImage;
    const int W = img.width();
    const int H = img.height();
    const int px = int(std::lround((W - 1) * s));
    const int py = int(std::lround((H - 1) * t));
    const double reach = 3.0 / zoom + tol;
    // Least search radius in texels, 4% of the shorter side held to 3..24. A 200 by 100 image
    // gives 4.
    const int N = std::clamp(int(std::lround(0.04 * std::min(W, H))), 3, 24);
    const double texelU = QLineF(O, U).length() / std::max(W, 1);
    const double texelV = QLineF(O, V).length() / std::max(H, 1);
    // World reach turned into texels, capped at 16 but never below N. With zoom 2 and tol 1 the
    // reach is 2.5; at 0.5 units a texel that is 5 texels.
    auto radius = [&](double texel) {
        int r0 = texel > 0.0 ? int(std::min(16.0, std::ceil(reach / texel))) : 0;
        return std::max(r0, N);
    };
    const int rx = radius(texelU);
    const int ry = radius(texelV);
    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && img.pixelColor(x, y).alpha() >= kInkAlpha; };
    for (int y = py - ry; y <= py + ry; ++y)
        for (int x = px - rx; x <= px + rx; ++x)
            if (ink(x, y))
                return true;
    // Enclosed by ink on all four sides counts as inside the drawing.
    const int scan = 4 * std::max(rx, ry);
    auto found = [&](int dx, int dy) {
        // Starts one step out, since the loop above has already tested the centre. Reaching the
        // image's border before any ink means that side is open.
        for (int k = 1; k <= scan; ++k) {
            const int x = px + dx * k;
            const int y = py + dy * k;
            if (x < 0 || y < 0 || x >= W || y >= H)
                return false;
            if (ink(x, y))
                return true;
        }
        return false;
    };
    return found(-1, 0) && found(1, 0) && found(0, -1) && found(0, 1);
}

bool segmentsCross(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d)
{
    const double d1 = edge(c, d, a);
    const double d2 = edge(c, d, b);
    const double d3 = edge(a, b, c);
    const double d4 = edge(a, b, d);
    // Strict signs: the ends of each segment must lie on opposite sides of the other. Mere contact
    // gives zero and does not count here; the band test's corner and vertex checks include edges.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

QPainterPath rectPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

} // namespace

bool solidMeshContains(const SolidFillMesh &mesh, const QPointF &point)
{
    if (mesh.indices.size() < 3)
        return false;
    // Vertices are a flat run of x, y pairs, so vertex n sits at 2n and 2n + 1.
    const quint32 vertexCount = quint32(mesh.vertices.size() / 2);
    for (qsizetype i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const quint32 ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
        if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount)
            continue;
        const QPointF a(mesh.vertices[2 * ia], mesh.vertices[2 * ia + 1]);
        const QPointF b(mesh.vertices[2 * ib], mesh.vertices[2 * ib + 1]);
        const QPointF c(mesh.vertices[2 * ic], mesh.vertices[2 * ic + 1]);
        if (triangleContains(a, b, c, point))
            return true;
    }
    return false;
}

bool rectContainsRect(const QRectF &outer, const QRectF &inner)
{
    // Normalized first, because a rectangle dragged up or left has a negative size. Shared edges
    // count as contained.
    const QRectF o = outer.normalized();
    const QRectF i = inner.normalized();
    return i.left() >= o.left() && i.top() >= o.top() && i.right() <= o.right() && i.bottom() <= o.bottom();
}

bool recordContainsPoint(const Renderable2D &r, const QPointF &p, double tol, double zoom)
{
    const bool projected = r.projected != nullptr;
    auto projectedTest = [&]() { return projected && projectedContains(r, p, tol); };
    if (isFilled(r)) {
        if (r.fillKind == Renderable2D::FillTexture && !r.textureImage.isNull()) {
            if (r.textureIsInk && r.hasTextureQuad) {
                // The whole quad draws ink: inside the parallelogram is a hit.
                QPolygonF quad({r.textureQuad[0], r.textureQuad[1],
                                r.textureQuad[1] + r.textureQuad[2] - r.textureQuad[0], r.textureQuad[2]});
                if (quad.containsPoint(p, Qt::OddEvenFill))
                    return true;
            } else if (textureHasInkNear(r, p, tol, zoom)) {
                return true;
            }
        } else {
            // A solid fill uses its mesh when it has one; other fills, and a texture without an
            // image, fall back to the closed path.
            const bool inside = (r.fillKind == Renderable2D::FillSolid && !r.fineFill().indices.isEmpty())
                                    ? solidMeshContains(r.fineFill(), p)
                                    : closedFillPath(r).contains(p);
            if (inside)
                return true;
        }
        if (strokeVisible(r) && widened(r.worldPath, tol).contains(p))
            return true;
        return projectedTest();
    }
    // With a stroke and no fill, the path's interior is not a hit; projected geometry may still
    // be.
    if (strokeVisible(r)) {
        if (widened(r.worldPath, tol).contains(p))
            return true;
        return projectedTest();
    }
    if (projected && r.projected->hasContent())
        return projectedContains(r, p, tol);
    // Nothing visible and no projected content: the path's area stands in, so that the record can
    // still be picked.
    return r.worldPath.contains(p);
}

bool bandHitsVisibleInk(const Renderable2D &r, const QRectF &bandIn, double zoom)
{
    const QRectF band = bandIn.normalized();
    const QRectF bounds = r.worldBounds.normalized();
    // Compared by hand with inclusive edges because QRectF::intersects is false for a rectangle of
    // zero width or height, such as the bounds of a level line.
    const bool overlap = band.left() <= bounds.right() && bounds.left() <= band.right()
                         && band.top() <= bounds.bottom() && bounds.top() <= band.bottom();
    if (!overlap)
        return false;
    if (rectContainsRect(band, bounds))
        return true;
    const double z = std::max(zoom, 1e-9);
    // Four pixels plus half the stroke, in world units: a 6 pixel stroke at zoom 2 gives 3.5. The
    // floor on the zoom prevents a division by zero.
    const double tol = (4.0 + (r.hasStroke ? r.strokeWidthPx * 0.5 : 0.0)) / z;
    const bool filled = isFilled(r);
    const bool stroke = r.hasStroke && strokeVisible(r);
    if (!filled && !stroke)
        return true;
    auto strokeTest = [&]() { return widened(r.worldPath, tol).intersects(band); };
    if (!filled)
        return strokeTest();
    // Overlapping bounds are enough for a texture; its pixels are not looked at here.
    if (r.fillKind == Renderable2D::FillTexture && !r.textureImage.isNull())
        return true;
    bool hitFill = false;
    if (r.fillKind == Renderable2D::FillSolid && !r.fineFill().indices.isEmpty()) {
        const SolidFillMesh &m = r.fineFill();
        const QPointF corners[4] = {band.topLeft(), band.topRight(), band.bottomRight(), band.bottomLeft()};
        // Three cases make a mesh hit: a band corner inside the fill, a mesh vertex inside the
        // band, or edges that cross. The last catches a thin band that cuts through a triangle
        // with no corner or vertex inside the other.
        for (const QPointF &c : corners)
            hitFill = hitFill || solidMeshContains(m, c);
        const quint32 vertexCount = quint32(m.vertices.size() / 2);
        for (qsizetype i = 0; !hitFill && i + 2 < m.indices.size(); i += 3) {
            const quint32 idx[3] = {m.indices[i], m.indices[i + 1], m.indices[i + 2]};
            if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount)
                continue;
            QPointF v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = QPointF(m.vertices[2 * idx[k]], m.vertices[2 * idx[k] + 1]);
                if (band.contains(v[k]))
                    hitFill = true;
            }
            for (int k = 0; k < 3 && !hitFill; ++k)
                for (int e = 0; e < 4 && !hitFill; ++e)
                    hitFill = segmentsCross(v[k], v[(k + 1) % 3], corners[e], corners[(e + 1) % 4]);
        }
    } else {
        hitFill = closedFillPath(r).intersects(rectPath(band));
    }
    if (hitFill)
        return true;
    return stroke && strokeTest();
}

} // namespace VRO::hit
