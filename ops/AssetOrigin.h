#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace VRO {

class Actor;
class Asset;
class Document;

// Where a symbol's origin lies among its parts, and moving it.
class AssetOrigin
{
public:
    // The rectangle the parts cover in the asset's coordinates; (0, 0, 0, 0)
    // when there is nothing of any size.
    static QRectF localBounds(const Asset *asset);
    // One of the nine anchors; column and row are clamped to 0..2.
    static QPointF gridAnchor(const QRectF &rect, int column, int row);
    static QList<Actor *> instances(Document *document, const Asset *asset);
    // One undo step "Set Origin", always its own: the parts shift by -p and,
    // with `keepInstancesInPlace`, each instance moves so that its drawing
    // stays on the plan. A point nearer than 1e-9 to the origin, or not
    // finite, does nothing.
    static void setOrigin(Document *document, Asset *asset, const QPointF &point, bool keepInstancesInPlace);
};

} // namespace VRO
