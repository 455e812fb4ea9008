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
// The budget is counted in tiles of kTile, whatever side the fill uses; the
// largest side covers a card in one tile.
constexpr int kTile = 16;
constexpr int kTileSides[] = {16, 32, 64, 128, 256};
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

// The tiles of one side over an image, and those a subpath's device bounds
// reach, a pixel more on each side.
struct TileGrid
{
    struct Span
    {
        int c0, c1, r0, r1;
    };

    TileGrid(QSize size, int side)
        : side(side), cols((size.width() + side - 1) / side), rows((size.height() + side - 1) / side)
    {
    }

    Span span(double x0, double y0, double x1, double y1) const
    {
        const auto first = [this](double v, int n) {
            return std::clamp(int(std::floor(v)) - 1, 0, n * side - 1) / side;
        };
        return {first(x0, cols), first(x1 + 2.0, cols), first(y0, rows), first(y1 + 2.0, rows)};
    }

    std::size_t placements(double x0, double y0, double x1, double y1) const
    {
        const Span s = span(x0, y0, x1, y1);
        return std::size_t(s.r1 - s.r0 + 1) * std::size_t(s.c1 - s.c0 + 1);
    }

    int side;
    int cols;
    int rows;
};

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

    // The subpaths filled, in order, with their device bounds: those before
    // the one whose tiles of kTile would pass the budget.
    struct Subpath
    {
        int begin, end;
        double x0, y0, x1, y1;
        bool inside;
    };
    std::vector<Subpath> subpaths;
    const TileGrid budgetTiles(image.size(), kTile);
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
        // Wholly outside the image: no tile's pixels take anything from it.
        const bool inside = x1 + 1.0 >= 0.0 && y1 + 1.0 >= 0.0 && x0 - 1.0 < image.width() && y0 - 1.0 < image.height();
        if (inside)
            placements += budgetTiles.placements(x0, y0, x1, y1);
        if (placements > maxPlacements)
            whole = false;
        else
            subpaths.push_back({begin, end, x0, y0, x1, y1, inside});
        begin = end;
    }

    // Qt walks each subpath given to a fill along all its edges, also the
    // parts outside the tile's clip: subpaths large against the tiles cost
    // their size once per tile they reach (a stack of copies of one large
    // face most of all), small ones little in any tile. The side is the one
    // whose tiles cost least, shared out over the rows the pool fills at once.
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    int side = kTile;
    double least = INFINITY;
    for (const int candidate : kTileSides) {
        const TileGrid grid(image.size(), candidate);
        double work = 0;
        for (const Subpath &s : subpaths)
            if (s.inside)
                work += double(grid.placements(s.x0, s.y0, s.x1, s.y1)) * (s.x1 - s.x0 + s.y1 - s.y0 + 2.0);
        const double time = work / double(std::min(threads, grid.rows));
        if (time < least) {
            least = time;
            side = candidate;
        }
    }

    // Each subpath goes to every tile its device bounds reach, a pixel more
    // on each side: a tile's pixels take cells from those subpaths alone,
    // and a closed subpath wholly to one side adds nothing to a row's sum.
    const TileGrid grid(image.size(), side);
    std::vector<QPainterPath> tiles(std::size_t(grid.cols) * std::size_t(grid.rows));
    for (QPainterPath &tile : tiles)
        tile.setFillRule(path.fillRule());
    for (const Subpath &s : subpaths) {
        if (!s.inside)
            continue;
        const TileGrid::Span span = grid.span(s.x0, s.y0, s.x1, s.y1);
        for (int r = span.r0; r <= span.r1; ++r)
            for (int c = span.c0; c <= span.c1; ++c)
                appendSubpath(tiles[std::size_t(r) * std::size_t(grid.cols) + std::size_t(c)], path, s.begin, s.end);
    }

    // One painter per row of tiles, each over the same pixels through an
    // image of its own: rows never share a pixel.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    const int height = image.height();
    const QImage::Format format = image.format();
    blockingForEachIndexHandedOver(QThreadPool::globalInstance(), std::size_t(grid.rows), [&](std::size_t r) {
        QImage view(bits, width, height, stride, format);
        QPainter painter(&view);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int c = 0; c < grid.cols; ++c) {
            const QPainterPath &tile = tiles[r * std::size_t(grid.cols) + std::size_t(c)];
            if (tile.isEmpty())
                continue;
            painter.setTransform(QTransform());
            painter.setClipRect(QRect(c * side, int(r) * side, side, side));
            painter.setTransform(transform);
            painter.fillPath(tile, brush);
        }
    });
    return whole;
}

} // namespace VRO
