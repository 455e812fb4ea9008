#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace VRO {
class Document;
class DocumentObject;
class PaperProperties;
class Viewport;
}

namespace VRO::Ops {

// The stretches of a sheet's paper (sheet units) that its title block leaves
// free, largest first: the whole paper without a block, else the bands above,
// below, left and right of it that have an area.
QList<QRectF> sheetRooms(const Document *document, const PaperProperties *sheet);

// The centre at which a viewport of `size` (sheet units) stands clear of the
// sheet's title block: the paper's centre when that is clear, else the centre
// of the largest room that holds it; none when no room does.
std::optional<QPointF> placeClearOfTitleBlock(const Document *document, const PaperProperties *sheet,
                                              const QSizeF &size);

// The smallest common scale N of 1:N, not below `from`, at which a crop of
// `cropSize` (design units) stands clear of the title block; 0 when none
// does up to the largest common scale.
double smallestFittingScale(const Document *document, const PaperProperties *sheet, const QSizeF &cropSize,
                            double from);

// The top left corner nearest to `placed`'s (sheet units) at which an item
// of its size stands within the paper's margins covering neither the title
// block nor any of the sheet's objects but `self` and its parts; `placed`'s
// own corner when that is clear, none when the margins hold no such spot.
std::optional<QPointF> placeClearOfSheetContent(const Document *document, const PaperProperties *sheet,
                                                const QRectF &placed, const DocumentObject *self);

// Moves the sheet's title block, when it covers part of a viewport, by the
// shortest step that puts it within the paper's margins clear of every
// viewport (a small gap apart); a block that covers none, or has no such
// room, stays where it is. Returns whether it moved.
bool moveTitleBlockBesideViewports(const Document *document, const PaperProperties *sheet);

// The viewports of the sheet that its title block covers in part.
QList<Viewport *> viewportsUnderTitleBlock(const Document *document, const PaperProperties *sheet);

} // namespace VRO::Ops
