#include "render2d/previews/TiledPathFill.h"

#include "scene/data/document/ThreadHandover.h"

#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <vector>

namespace VRO {

namespace {

// Below these a single fill is as fast: the tiles' own set-up dominates.
constexpr int kMinElements = 2048;
constexpr int kTile = 16;
// Device coordinates this far out are the rasteriser's to clip; one fill
// keeps exactly what it does with them.
constexpr double kCoordinateLimit = 1 << 14;

void fillWhole(QImage &image, const QTransform &transform, const QPainterPath &path, const QBrush &brush)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    painter.fillPath(path, brush);
}

// Appends elements [begin, end) of `from`, one subpath, as the calls that
// built it would: the same elements in the same order.
void appendSubpath(QPainterPath &to, const QPainterPath &from, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        const QPainterPath::Element e = from.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            to.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            to.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < end) {
                const QPainterPath::Element c2 = from.elementAt(i + 1);
                const QPainterPath::Element p = from.elementAt(i + 2);
                to.cubicTo(e.x, e.y, c2.x, c2.y, p.x, p.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

} // namespace

bool fillPathInTiles(QImage &image, const QTransform &transform, const QPainterPath &path, const QBrush &brush,
                     std::size_t maxPlacements)
{
    const int count = path.elementCount();
    const int cols = (image.width() + kTile - 1) / kTile;
    const int rows = (image.height() + kTile - 1) / kTile;
    // Other brushes are fetched along each span from where it starts, so a
    // span cut at a tile's edge would shade its pixels a little apart.
    if (count < kMinElements || cols < 2 || rows < 2 || brush.style() != Qt::SolidPattern) {
        fillWhole(image, transform, path, brush);
        return true;
    }

    // Each subpath goes to every tile its device bounds reach, a pixel more
    // on each side: a tile's pixels take cells from those subpaths alone,
    // and a closed subpath wholly to one side adds nothing to a row's sum.
    std::vector<QPainterPath> tiles(std::size_t(cols) * std::size_t(rows));
    for (QPainterPath &tile : tiles)
        tile.setFillRule(path.fillRule());
    std::size_t placements = 0;
    bool whole = true;
    for (int begin = 0; begin < count && whole;) {
        int end = begin + 1;
        while (end < count && path.elementAt(end).type != QPainterPath::MoveToElement)
            ++end;
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (int i = begin; i < end; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const QPointF p = transform.map(QPointF(e.x, e.y));
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        if (!(std::abs(x0) < kCoordinateLimit && std::abs(x1) < kCoordinateLimit && std::abs(y0) < kCoordinateLimit
              && std::abs(y1) < kCoordinateLimit)) {
            fillWhole(image, transform, path, brush);
            return true;
        }
        const auto first = [](double v, int n) { return std::clamp(int(std::floor(v)) - 1, 0, n * kTile - 1) / kTile; };
        const int c0 = first(x0, cols), c1 = first(x1 + 2.0, cols);
        const int r0 = first(y0, rows), r1 = first(y1 + 2.0, rows);
        // Wholly outside the image: no tile's pixels take anything from it.
        const bool inside = x1 + 1.0 >= 0.0 && y1 + 1.0 >= 0.0 && x0 - 1.0 < image.width() && y0 - 1.0 < image.height();
        if (inside)
            placements += std::size_t(r1 - r0 + 1) * std::size_t(c1 - c0 + 1);
        if (placements > maxPlacements)
            whole = false;
        else if (inside)
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    appendSubpath(tiles[std::size_t(r) * std::size_t(cols) + std::size_t(c)], path, begin, end);
        begin = end;
    }

    // One painter per row of tiles, each over the same pixels through an
    // image of its own: rows never share a pixel.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    const int height = image.height();
    const QImage::Format format = image.format();
    blockingForEachIndexHandedOver(QThreadPool::globalInstance(), std::size_t(rows), [&](std::size_t r) {
        QImage view(bits, width, height, stride, format);
        QPainter painter(&view);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int c = 0; c < cols; ++c) {
            const QPainterPath &tile = tiles[r * std::size_t(cols) + std::size_t(c)];
            if (tile.isEmpty())
                continue;
            painter.setTransform(QTransform());
            painter.setClipRect(QRect(c * kTile, int(r) * kTile, kTile, kTile));
            painter.setTransform(transform);
            painter.fillPath(tile, brush);
        }
    });
    return whole;
}

} // namespace VRO
