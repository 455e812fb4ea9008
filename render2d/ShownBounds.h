#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QRectF>

#include <limits>

namespace VRO {

struct Renderable2D;

// The union of the shown records' bounds, kept as the records change so
// that asking for it does not walk a large drawing's records each time (the
// 3D view asks several times a rebuild). A record whose bounds grow or that
// joins widens the union at once; one that shrinks, hides or leaves from an
// edge of it makes the union walked again on the next ask. Each record keeps
// what it counted for (Renderable2D::countedBounds), so what it leaves is
// known after its writer already changed it.
class ShownBounds
{
public:
    using Records = QHash<UniqueId, Renderable2D *>;

    // Takes `record`'s fields as they stand now in place of what it counted for.
    void recount(Renderable2D &record);
    // `record` is going: what it counted for leaves the union.
    void leave(Renderable2D &record);
    // Nothing counted, as for a renderer with no records.
    void reset() { *this = ShownBounds(); }
    // The next ask walks the records, as after records went uncounted.
    void walkAgain() { shownStale = framedStale = true; }
    // The union of `records` shown (`framedWanted`: of those that end, none
    // drawn to the horizon), walking them only when a change left it unknown.
    QRectF of(const Records &records, bool framedWanted);

private:
    struct Edges
    {
        // Empty while nothing counted; what is not a number is passed over.
        double left = std::numeric_limits<double>::infinity();
        double top = std::numeric_limits<double>::infinity();
        double right = -std::numeric_limits<double>::infinity();
        double bottom = -std::numeric_limits<double>::infinity();

        void grow(const QRectF &rect);
        // Whether `rect`, grown in before, reaches one of the edges.
        bool reachedBy(const QRectF &rect) const;
        QRectF rect() const;
    };

    Edges shown;
    Edges framed;
    bool shownStale = false;
    bool framedStale = false;
};

} // namespace VRO
