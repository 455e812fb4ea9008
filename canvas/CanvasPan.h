#pragma once

#include "scene/data/document/UniqueId.h"

#include <QPoint>
#include <QPointF>

namespace VRO {

class Document;

// The middle-button drag: it pans the view by whole pixels, or, over a
// sheet viewport, that viewport's source in world units. A source pan is one
// step of the document, unless an edit in progress holds a step open
// already: then it joins that one and leaves it open.
class CanvasPan
{
public:
    void beginView(const QPoint &pixel);
    // The pixels moved since the last point into `delta`; false when no
    // view pan runs.
    bool moveView(const QPoint &pixel, QPoint *delta);
    // False when no view pan ran.
    bool endView();

    void beginSource(Document *document, const UniqueId &viewportId, const QPointF &world);
    // The last point of the drag into `from`, then `world` becomes it; false
    // when no source pan runs.
    bool moveSource(const QPointF &world, QPointF *from);
    // Commits the pan's own step in `document`; false when no source pan ran.
    bool endSource(Document *document);

    bool viewActive() const { return viewRunning; }
    bool sourceActive() const { return sourceRunning; }
    UniqueId sourceViewport() const { return viewportId; }

private:
    bool viewRunning = false;
    QPoint lastPixel;
    bool sourceRunning = false;
    UniqueId viewportId = UniqueId::createNull();
    QPointF lastWorld;
    bool joinedEdit = false;
};

} // namespace VRO
