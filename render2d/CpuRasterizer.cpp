// CPU services of the scene renderer: image rasterisation with QPainter for
// exports and previews, and CPU tessellation of every record for consumers
// that do not draw through the GPU canvas.
#include "render2d/Scene2DRenderer.h"
#include "render2d/InkContrast.h"
#include "scene/data/document/ThreadHandover.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygonF>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VRO {

namespace {

// Parallel tessellation pays off only from this many dirty records.
constexpr qsizetype kParallelTessellationMin = 64;

bool serialTessellationForced()
{
    static const bool forced = qEnvironmentVariableIntValue("VRO_PERF_SERIAL_TESS") != 0;
    return forced;
}

bool isFiniteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

Qt::PenStyle penStyleForDash(qint32 dash)
{
    switch (dash) {
    case Renderable2D::Dashed:
        return Qt::DashLine;
    case Renderable2D::Dotted:
        return Qt::DotLine;
    case Renderable2D::DashDot:
        return Qt::DashDotLine;
    case Renderable2D::DashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

// How far outside the rows a record that asks for its picture is asked, in
// the rows' pixels: more than any stroke or antialiasing reaches.
constexpr double kAskMarginPx = 64.0;

void runRasterCallback(Renderable2D &r, double scale)
{
    if (!r.rasterCallback)
        return;
    if (r.rasterPending) {
        r.rasterCallback(scale);
        r.rasterPending = false;
    } else if (r.rasterEveryPass) {
        r.rasterCallback(scale);
    }
}

// Plan projection of a 3D object: faces first, then every segment, in
// payload order and without hidden-line removal; its line art is drawn to
// read on `background`, as the canvas draws it.
void paintProjectionInk(QPainter &painter, const Renderable2D::ProjectedGeometry &g,
                        const Renderable2D::ProjectedPlacement &at, const QColor &background)
{
    if (!g.faceIndices.isEmpty() && g.fillOpacity > 0.0) {
        const QColor color = withOpacity(g.fillColor, g.fillOpacity);
        if (color.alpha() > 0) {
            const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            const qsizetype vertexCount = g.faceVertices.size();
            const qsizetype indexCount = g.faceIndices.size();
            const quint32 *idx = g.faceIndices.constData();
            const Renderable2D::ProjectedGeometry::FaceVertex *v = g.faceVertices.constData();
            QPointF triangle[3];
            for (qsizetype i = 0; i + 2 < indexCount; i += 3) {
                if (qsizetype(idx[i]) >= vertexCount || qsizetype(idx[i + 1]) >= vertexCount
                    || qsizetype(idx[i + 2]) >= vertexCount)
                    continue;
                for (int k = 0; k < 3; ++k)
                    triangle[k] = at.map(v[idx[i + k]].x, v[idx[i + k]].y);
                painter.drawConvexPolygon(triangle, 3);
            }
            painter.setBrush(Qt::NoBrush);
            painter.setRenderHint(QPainter::Antialiasing, antialiased);
        }
    }
    for (const Renderable2D::ProjectedGeometry::Segment &s : g.segments) {
        if (!(s.width > 0.0f))
            continue;
        QPen pen(InkContrast::lineArt(s.color, background), s.width);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(at.map(s.x0, s.y0), at.map(s.x1, s.y1));
    }
    painter.setPen(Qt::NoPen);
}

void paintTexture(QPainter &painter, const Renderable2D &r, const QPainterPath &path, double recordOpacity)
{
    if (r.textureImage.isNull())
        return;
    QPointF corners[4];
    if (r.hasTextureQuad) {
        std::copy(std::begin(r.textureQuad), std::end(r.textureQuad), corners);
    } else {
        const QRectF &b = r.worldBounds;
        corners[0] = b.topLeft();
        corners[1] = QPointF(b.x() + b.width(), b.y());
        corners[2] = QPointF(b.x(), b.y() + b.height());
        corners[3] = QPointF(b.x() + b.width(), b.y() + b.height());
    }
    const double w = r.textureImage.width();
    const double h = r.textureImage.height();
    const QPolygonF source{QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)};
    const QPolygonF target{corners[0], corners[1], corners[3], corners[2]};
    QTransform quad;
    if (!QTransform::quadToQuad(source, target, quad))
        return;
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.setOpacity(r.fillOpacity * recordOpacity);
    painter.setWorldTransform(quad, true);
    painter.drawImage(QPointF(0, 0), r.textureImage);
    painter.restore();
    painter.setOpacity(recordOpacity);
}

// Paints one record; `path` is its world path, or a copy of it that this
// painter's thread owns.
void paintRecord(QPainter &painter, const Renderable2D &r, const QPainterPath &path, const QColor &background)
{
    const double w = r.opacity * r.opacityScale;
    painter.setOpacity(w);

    if (r.hasProjectedContent()) {
        paintProjectionInk(painter, *r.projected, r.projectedPlacement, r.isChrome ? QColor() : background);
        if (r.fillKind == Renderable2D::FillTexture)
            paintTexture(painter, r, path, w);
        return;
    }

    if (r.fillKind == Renderable2D::FillSolid) {
        QPainterPath fill = path;
        if (r.hasFillClosePoint) {
            fill.lineTo(r.fillClosePoint);
            fill.closeSubpath();
        }
        painter.fillPath(fill, withOpacity(r.fillColor, r.fillOpacity));
    } else if (r.fillKind == Renderable2D::FillTexture) {
        paintTexture(painter, r, path, w);
    }

    if (r.hasStroke && r.strokeWidthPx > 0.0) {
        // Stroked in device pixels as an outline filled with its exact
        // coverage, as SVG renderers do: a pen of a pixel or less would be
        // drawn with a line algorithm of its own that leaves it lighter.
        // Curves are followed to a fiftieth of a pixel; the stroker's own
        // quarter pixel shows along round shapes.
        QPainterPathStroker stroker;
        stroker.setWidth(r.strokeWidthPx);
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCurveThreshold(0.02);
        stroker.setDashPattern(penStyleForDash(r.strokeDash));
        const QTransform world = painter.worldTransform();
        painter.resetTransform();
        painter.fillPath(stroker.createStroke(world.map(path)), r.strokeColor);
        painter.setWorldTransform(world);
    }
}

// A path of its own: painting a path caches converted data inside the data
// it shares with its copies, so painters on several threads must not share.
QPainterPath ownedCopy(const QPainterPath &path)
{
    QPainterPath copy = path;
    if (copy.elementCount() > 0) {
        const QPainterPath::Element e = copy.elementAt(0);
        copy.setElementPositionAt(0, e.x, e.y);
    }
    return copy;
}

// Rows an image is cut into for painters on several threads; 1 paints it
// whole on the calling thread.
int rasterBandCount(const QSize &size, size_t records)
{
    constexpr int kMinBandRows = 48;
    constexpr size_t kMinRecords = 256;
    if (records < kMinRecords || serialTessellationForced())
        return 1;
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    return std::clamp(std::min(threads * 2, size.height() / kMinBandRows), 1, 64);
}

} // namespace

QImage Scene2DRenderer::rasterize(const QRectF &worldRect, const QSize &imageSize, const QColor &background,
                                  const QSet<UniqueId> *ids) const
{
    return rasterizeRows(worldRect, imageSize, 0, imageSize.height(), background, ids);
}

QImage Scene2DRenderer::rasterizeRows(const QRectF &worldRect, const QSize &imageSize, int firstRow, int rowCount,
                                      const QColor &background, const QSet<UniqueId> *ids) const
{
    firstRow = std::clamp(firstRow, 0, std::max(0, imageSize.height()));
    rowCount = std::clamp(rowCount, 0, std::max(0, imageSize.height() - firstRow));
    QImage image(QSize(imageSize.width(), rowCount), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    if (!(worldRect.width() > 0.0) || !(worldRect.height() > 0.0) || !isFiniteRect(worldRect)
        || imageSize.width() < 1 || imageSize.height() < 1 || rowCount < 1 || image.isNull())
        return image;

    const double sx = imageSize.width() / worldRect.width();
    const double sy = imageSize.height() / worldRect.height();

    // A record that asks for its picture is asked only for rows it reaches:
    // a page made band by band then paints a text at the print's resolution
    // when its rows come, not all of them at the first band. One without a
    // picture has no settled box yet and is always asked.
    const double askMargin = kAskMarginPx / sy;
    const double rowsTop = worldRect.y() + firstRow / sy - askMargin;
    const double rowsBottom = worldRect.y() + (firstRow + rowCount) / sy + askMargin;
    std::vector<Renderable2D *> kept;
    const QList<UniqueId> candidates = spatialIndex.query(worldRect);
    kept.reserve(size_t(candidates.size()));
    for (const UniqueId &id : candidates) {
        if (ids && !ids->contains(id))
            continue;
        Renderable2D *r = records.value(id, nullptr);
        if (!r || !r->isShown() || r->screenOnly)
            continue;
        const QRectF b = r->worldBounds.normalized();
        if (r->textureImage.isNull() || (b.bottom() >= rowsTop && b.top() <= rowsBottom))
            runRasterCallback(*r, sy);
        kept.push_back(r);
    }
    // NaN is no valid z, but it must not break the sort's strict ordering.
    auto zKey = [](double z) { return std::isnan(z) ? -std::numeric_limits<double>::infinity() : z; };
    std::sort(kept.begin(), kept.end(), [&zKey](const Renderable2D *a, const Renderable2D *b) {
        const double za = zKey(a->z);
        const double zb = zKey(b->z);
        if (za != zb)
            return za < zb;
        return a->sequence < b->sequence;
    });

    // The rows' own origin: every record sits where it does in the whole image.
    QTransform world;
    world.translate(0.0, -firstRow);
    world.scale(sx, sy);
    world.translate(-worldRect.x(), -worldRect.y());
    // What each record can ink, in the rows' pixels; records that reach no
    // row are left out.
    const int rows = image.height();
    std::vector<QRectF> reach;
    reach.reserve(kept.size());
    size_t shown = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        Renderable2D *r = kept[i];
        double margin = 2.0 + (r->hasStroke ? r->strokeWidthPx : 0.0);
        if (r->hasProjectedContent())
            for (const auto &segment : r->projected->segments)
                margin = std::max(margin, 2.0 + double(segment.width));
        const QRectF device = world.mapRect(r->worldBounds.normalized());
        const QRectF b = r->hasProjectedContent() ? QRectF(0.0, -1e300, 1.0, 2e300)
                                                  : device.adjusted(-margin, -margin, margin, margin);
        if (b.y() + b.height() < 0 || b.y() > rows)
            continue;
        kept[shown++] = r;
        reach.push_back(b);
    }
    kept.resize(shown);

    const int bands = rasterBandCount(image.size(), kept.size());
    if (bands <= 1) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setWorldTransform(world);
        for (const Renderable2D *r : kept)
            paintRecord(painter, *r, r->worldPath, background);
        painter.setOpacity(1.0);
        painter.end();
        return image;
    }

    // Each band of rows is painted by its own painter, with the records that
    // reach it in the same order: a pixel sees the same records painted the
    // same way as in one pass.
    uchar *bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    blockingForEachIndexHandedOver(QThreadPool::globalInstance(), size_t(bands), [&](size_t index) {
        const int band = int(index);
        const int y0 = int(qint64(rows) * band / bands);
        const int y1 = int(qint64(rows) * (band + 1) / bands);
        if (y1 <= y0)
            return;
        // The whole image as the device, clipped to the band: dashes and
        // the painter's own clipping then start where they do in one pass.
        QImage view(bits, image.width(), rows, bytesPerLine, image.format());
        QPainter painter(&view);
        painter.setClipRect(QRect(0, y0, image.width(), y1 - y0));
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setWorldTransform(world);
        for (size_t i = 0; i < kept.size(); ++i) {
            const QRectF &b = reach[i];
            if (b.y() + b.height() < y0 || b.y() > y1)
                continue;
            paintRecord(painter, *kept[i], ownedCopy(kept[i]->worldPath), background);
        }
        painter.end();
    });
    return image;
}

bool Scene2DRenderer::buildCpuGeometry(double scale, const QRectF &rect)
{
    const bool rectGiven = rect.width() > 0.0 && rect.height() > 0.0;
    QList<Renderable2D *> dirty;
    for (Renderable2D *r : std::as_const(records)) {
        if (r->rasterCallback) {
            const QRectF &b = r->worldBounds;
            const bool considered = !rectGiven
                || (rect.x() <= b.x() + b.width() && b.x() <= rect.x() + rect.width()
                    && rect.y() <= b.y() + b.height() && b.y() <= rect.y() + rect.height());
            if (considered)
                runRasterCallback(*r, scale);
        }
        if (r->geometryDirty)
            dirty.append(r);
    }

    const bool serial = serialTessellationForced();
    if (dirty.size() < kParallelTessellationMin || serial) {
        for (Renderable2D *r : std::as_const(dirty))
            tessellateMesh(*r);
    } else {
        blockingMapHandedOver(QThreadPool::globalInstance(), dirty, [](Renderable2D *r) { tessellateMesh(*r); });
    }
    return !dirty.isEmpty();
}

bool Scene2DRenderer::buildSomeCpuGeometry(qsizetype most)
{
    QList<Renderable2D *> dirty;
    bool left = false;
    for (Renderable2D *r : std::as_const(records)) {
        if (!r->geometryDirty)
            continue;
        if (dirty.size() >= most) {
            left = true;
            break;
        }
        dirty.append(r);
    }
    if (dirty.size() < kParallelTessellationMin || serialTessellationForced()) {
        for (Renderable2D *r : std::as_const(dirty))
            tessellateMesh(*r);
    } else {
        blockingMapHandedOver(QThreadPool::globalInstance(), dirty, [](Renderable2D *r) { tessellateMesh(*r); });
    }
    return !left;
}

} // namespace VRO
