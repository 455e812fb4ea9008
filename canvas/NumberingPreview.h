#pragma once

#include "render2d/OverlayItem.h"
#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>

namespace VRO {

class Document;
class DocumentObject;
struct Renderable2D;

// The order a numbering run would give, shown over the canvas before it
// runs: the objects' ids in that order and the overlay that draws it.
class NumberingPreview
{
public:
    // Takes the objects' ids in order, skipping nulls; false when that is
    // the order shown already.
    bool set(const QList<DocumentObject *> &objects);
    const QList<UniqueId> &ids() const { return order; }

    // A line through the objects' centres in order, an arrow halfway along
    // each leg and a ring on the first, sized for `pixelSize`. A centre is
    // the object's model bounds', else its drawn record's; objects gone
    // from `document` are skipped, and fewer than two centres draw nothing.
    void appendOverlay(QList<OverlayItem> &items, Document *document,
                       const QHash<UniqueId, Renderable2D *> &records, double pixelSize) const;

private:
    QList<UniqueId> order;
};

} // namespace VRO
