#pragma once

#include <QPoint>
#include <QPointF>

namespace VRO {

// Where the pointer last stood over a canvas, in whole pixels: what a
// resting pointer snaps and warns from when the view or the tool changes
// under it. Unknown until the pointer first moves over the canvas.
class CanvasCursor
{
public:
    void place(const QPointF &at) { place(pixelOf(at)); }
    void place(QPoint at)
    {
        where = at;
        seen = true;
    }
    bool known() const { return seen; }
    QPoint pos() const { return where; }
    // `at` rounded to a pixel, held within the range of one.
    static QPoint pixelOf(const QPointF &at);

private:
    QPoint where;
    bool seen = false;
};

} // namespace VRO
