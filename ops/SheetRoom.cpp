/*
 * Finds free room on a sheet, working with axis-aligned rectangles in paper units whose origin is
 * the top left corner. One group of functions looks at the title block alone: it lists the bands
 * around it, centres a viewport in them and picks a scale that fits. The other searches for the
 * spot nearest to a rectangle's present place, through nearestClearSpot, which serves both table
 * placement and moving the title block off viewports. Centring functions return a centre, the
 * nearest-spot search a top left corner, so the two results are not interchangeable. Only
 * moveTitleBlockBesideViewports changes an object, and it opens no transaction.
 */
#include "ops/SheetRoom.h"

#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/Viewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO::Ops {

namespace {

constexpr double kSuPerMm = 10.0;
// Absorbs floating-point rounding, so that a size equal to the room still fits.
constexpr double kSlack = 1e-9;
// Must stay in ascending order: smallestFittingScale returns the first entry that fits.
constexpr double kCommonScales[] = {1,   2,   5,   10,  20,  25,  50,   75,   100, 125,
                                    150, 200, 250, 500, 750, 1000, 2000, 5000};

QRectF paperRect(const PaperProperties *sheet)
{
    return QRectF(0.0, 0.0, sheet->widthMm() * kSuPerMm, sheet->heightMm() * kSuPerMm);
}

// Clipped to the paper, so a part hanging over the edge takes no room. The result is empty without
// a block or with one wholly off the sheet.
QRectF titleBlockBounds(const Document *document, const PaperProperties *sheet)
{
    const TitleBlockInstance *block = sheetTitleBlock(document, sheet);
    return block ? block->worldBounds().intersected(paperRect(sheet)) : QRectF();
}

bool holds(const QRectF &room, const QSizeF &size)
{
    return size.width() <= room.width() + kSlack && size.height() <= room.height() + kSlack;
}

// The paper within its margins, with room for rounding at its edges.
QRectF printableRect(const PaperProperties *sheet)
{
    return QRectF(QPointF(sheet->marginLeft(), sheet->marginTop()) * kSuPerMm,
                  QPointF(sheet->widthMm() - sheet->marginRight(), sheet->heightMm() - sheet->marginBottom())
                      * kSuPerMm)
        .adjusted(-kSlack, -kSlack, kSlack, kSlack);
}

// Rectangles that merely share an edge do not intersect in Qt, so a spot may touch its neighbour.
bool clearOf(const QList<QRectF> &taken, const QRectF &spot)
{
    return std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF &r) { return r.intersects(spot); });
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Leaves out of `rects` each that lies within another of them, larger ones
// first: a spot clear of the outer one is clear of it too (a plan's tags
// within its viewport).
QList<QRectF> withoutEnclosed(QList<QRectF> rects)
{
    // Bounds that are not numbers (a damaged drawing's) take no room anyone can measure.
    rects.removeIf([](const QRectF &r) { return !finite(r); });
    // Going by falling area means an enclosing rectangle is already kept when the ones inside it
    // come up. Of several equal rectangles one survives, since contains() accepts an equal one.
    std::stable_sort(rects.begin(), rects.end(), [](const QRectF &a, const QRectF &b) {
        return a.width() * a.height() > b.width() * b.height();
    });
    QList<QRectF> kept;
    for (const QRectF &r : std::as_const(rects))
        if (std::none_of(kept.cbegin(), kept.cend(), [&](const QRectF &k) { return k.contains(r); }))
            kept.append(r);
    return kept;
}

// `values` within [low, high] once each, nearest to `from` first.
QList<double> nearestFirst(QList<double> values, double from, double low, double high)
{
    // Written as a negated range test so that NaN is dropped too. When the rectangle is larger
    // than the area, high lies below low and nothing remains.
    values.removeIf([&](double v) { return !(v >= low && v <= high); });
    // unique() removes just adjacent repeats, so the values are sorted first. The stable sort by
    // distance then leaves the lower value first on a tie: 0, 10, 10, 30 seen from 15 become 10,
    // 0, 30.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::stable_sort(values.begin(), values.end(),
                     [from](double a, double b) { return std::abs(a - from) < std::abs(b - from); });
    return values;
}

// The top left corner nearest to `placed`'s at which a rectangle of its size
// stands within `printable` and covers none of `taken`. Where any such spot
// exists, one has each side against its own place, a margin or a small gap
// beside one of `taken`, so those edges are all that is tried: column by
// column, nearest first, against what stands in the column.
std::optional<QPointF> nearestClearSpot(const QRectF &printable, const QList<QRectF> &taken, const QRectF &placed)
{
    constexpr double kGap = 2.0 * kSuPerMm;
    if (!finite(placed) || !finite(printable))
        return std::nullopt;
    const QSizeF size = placed.size();
    const QList<QRectF> obstacles = withoutEnclosed(taken);
    // The printable area was widened by the slack, which is taken off again here so that a spot
    // against a margin lies on the margin itself and still passes the range test.
    QList<double> xs{placed.left(), printable.left() + kSlack, printable.right() - kSlack - size.width()};
    QList<double> ys{placed.top(), printable.top() + kSlack, printable.bottom() - kSlack - size.height()};
    for (const QRectF &r : obstacles) {
        // Just beyond the obstacle's right side, or before its left side by the rectangle's own
        // width. For an obstacle from 1000 to 1500 and a width of 300, with the 20 unit gap, these
        // are 1520 and 680.
        xs << r.right() + kGap << r.left() - kGap - size.width();
        ys << r.bottom() + kGap << r.top() - kGap - size.height();
    }
    xs = nearestFirst(xs, placed.left(), printable.left(), printable.right() - size.width());
    ys = nearestFirst(ys, placed.top(), printable.top(), printable.bottom() - size.height());
    std::optional<QPointF> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    QList<QRectF> column;
    for (double x : std::as_const(xs)) {
        // Any spot in a column is at least as far away as the column itself, and columns come
        // nearest first. With a best of 50, a column 60 away ends the search.
        if (std::abs(x - placed.left()) >= bestDistance)
            break;
        column.clear();
        // Obstacles beside the column cannot overlap a rectangle placed in it, so they are left
        // out of the tests for every y.
        for (const QRectF &r : obstacles)
            if (r.left() < x + size.width() && r.right() > x)
                column.append(r);
        for (double y : std::as_const(ys)) {
            const double distance = std::hypot(x - placed.left(), y - placed.top());
            if (distance >= bestDistance)
                break;
            // The y values also come nearest first, so the first clear one is the column's best.
            // If the present place is allowed and clear it wins at distance 0, and nothing moves.
            if (clearOf(column, QRectF(QPointF(x, y), size))) {
                best = QPointF(x, y);
                bestDistance = distance;
                break;
            }
        }
    }
    return best;
}

} // namespace

QList<QRectF> sheetRooms(const Document *document, const PaperProperties *sheet)
{
    if (!sheet)
        return {};
    const QRectF paper = paperRect(sheet);
    const QRectF block = titleBlockBounds(document, sheet);
    if (block.isEmpty())
        return paper.isEmpty() ? QList<QRectF>{} : QList<QRectF>{paper};
    QList<QRectF> rooms;
    // The bands above, below, left and right of the block each span the full paper, so they
    // overlap at the corners. On 4200 by 2970 paper, a block filling the bottom right corner from
    // (2400, 2470) leaves 4200 by 2470 above it and 2400 by 2970 to its left.
    for (const QRectF &band : {QRectF(QPointF(paper.left(), paper.top()), QPointF(paper.right(), block.top())),
                               QRectF(QPointF(paper.left(), block.bottom()), QPointF(paper.right(), paper.bottom())),
                               QRectF(QPointF(paper.left(), paper.top()), QPointF(block.left(), paper.bottom())),
                               QRectF(QPointF(block.right(), paper.top()), QPointF(paper.right(), paper.bottom()))}) {
        if (band.width() > 0.0 && band.height() > 0.0)
            rooms.append(band);
    }
    std::stable_sort(rooms.begin(), rooms.end(), [](const QRectF &a, const QRectF &b) {
        return a.width() * a.height() > b.width() * b.height();
    });
    return rooms;
}

std::optional<QPointF> placeClearOfTitleBlock(const Document *document, const PaperProperties *sheet,
                                              const QSizeF &size)
{
    if (!sheet)
        return std::nullopt;
    const QRectF paper = paperRect(sheet);
    const QRectF block = titleBlockBounds(document, sheet);
    QRectF centred(QPointF(), size);
    centred.moveCenter(paper.center());
    // The paper's middle is preferred even when the block takes a side, as long as the centred
    // size misses it. Margins play no part here.
    if (holds(paper, size) && (block.isEmpty() || !centred.intersects(block)))
        return paper.center();
    // Rooms come largest first, so the viewport lands in the middle of the biggest one that holds
    // it.
    for (const QRectF &room : sheetRooms(document, sheet)) {
        if (holds(room, size))
            return room.center();
    }
    return std::nullopt;
}

double smallestFittingScale(const Document *document, const PaperProperties *sheet, const QSizeF &cropSize,
                            double from)
{
    const auto fits = [&](double n) {
        return placeClearOfTitleBlock(document, sheet, cropSize / n).has_value();
    };
    // A starting scale that fits is kept even if it is not a common one. The test for above zero
    // comes first because the size is divided by it.
    if (from > 0.0 && fits(from))
        return from;
    for (double n : kCommonScales) {
        // Scales up to the starting one are skipped. On clear paper 4200 wide, a crop 100000 wide
        // needs 5000 at 1:20 but 4000 at 1:25, so from 10 the answer is 25 if the height fits too.
        // The result is 0.0 when none fits.
        if (n > from && fits(n))
            return n;
    }
    return 0.0;
}

std::optional<QPointF> placeClearOfSheetContent(const Document *document, const PaperProperties *sheet,
                                                const QRectF &placed, const DocumentObject *self)
{
    if (!sheet || !(placed.width() > 0.0) || !(placed.height() > 0.0))
        return std::nullopt;
    QList<QRectF> taken;
    if (const QRectF block = titleBlockBounds(document, sheet); !block.isEmpty())
        taken.append(block);
    // A sheet without a space still has its title block considered.
    if (const GeneralSceneDescription *space = sheetSpaceFor(document, sheet)) {
        for (DocumentObject *member : space->objectsLink().linkedObjects()) {
            const auto *shown = qobject_cast<const SceneObject *>(member);
            // A group's parts lie within its own bounds, and `self`'s parts go with it.
            if (!shown || member == self || !shown->parentGroupLink().linkedId().isNull())
                continue;
            const QRectF bounds = shown->worldBounds().normalized();
            if (bounds.width() > 0.0 || bounds.height() > 0.0)
                taken.append(bounds);
        }
    }
    return nearestClearSpot(printableRect(sheet), taken, placed);
}

bool moveTitleBlockBesideViewports(const Document *document, const PaperProperties *sheet)
{
    // Each lookup depends on the one before, so testing the space below also covers a null sheet
    // and a missing block.
    TitleBlockInstance *block = sheet ? sheetTitleBlock(document, sheet) : nullptr;
    const GeneralSceneDescription *space = block ? sheetSpaceFor(document, sheet) : nullptr;
    if (!space)
        return false;
    const QRectF placed = block->worldBounds();
    if (placed.isEmpty())
        return false;
    QList<QRectF> framed;
    for (DocumentObject *member : space->objectsLink().linkedObjects()) {
        if (const auto *viewport = qobject_cast<const Viewport *>(member))
            framed.append(viewport->worldBounds().normalized());
    }
    // A block that covers no viewport stays put, even if it stands outside the margins; false
    // means that nothing was moved.
    if (clearOf(framed, placed))
        return false;
    const std::optional<QPointF> best = nearestClearSpot(printableRect(sheet), framed, placed);
    if (!best)
        return false;
    glm::dvec3 location = block->location();
    // Shifted by the change of the bounds' corner, as the block's location need not be that
    // corner.
    location.x += best->x() - placed.left();
    location.y += best->y() - placed.top();
    block->setLocation(location);
    return true;
}

QList<Viewport *> viewportsUnderTitleBlock(const Document *document, const PaperProperties *sheet)
{
    QList<Viewport *> covered;
    const QRectF block = sheet ? titleBlockBounds(document, sheet) : QRectF();
    const GeneralSceneDescription *space = block.isEmpty() ? nullptr : sheetSpaceFor(document, sheet);
    if (!space)
        return covered;
    for (DocumentObject *member : space->objectsLink().linkedObjects()) {
        auto *viewport = qobject_cast<Viewport *>(member);
        // Needs a shared area: a viewport that only touches the block's edge is not reported.
        if (viewport && !viewport->worldBounds().intersected(block).isEmpty())
            covered.append(viewport);
    }
    return covered;
}

} // namespace VRO::Ops
