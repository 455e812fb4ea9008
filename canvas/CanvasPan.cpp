/*
 * Keeps the state of a middle-button drag that pans either the view or one viewport's source. Each
 * move reports the step since the last point, and the end call tells whether that pan was running.
 * A source pan also brackets its changes in a document transaction of its own when none was open.
 */
#include "canvas/CanvasPan.h"

#include "scene/data/document/Document.h"

#include <utility>

namespace VRO {

void CanvasPan::beginView(const QPoint &pixel)
{
    viewRunning = true;
    lastPixel = pixel;
}

bool CanvasPan::moveView(const QPoint &pixel, QPoint *delta)
{
    if (!viewRunning)
        return false;
    *delta = pixel - lastPixel;
    lastPixel = pixel;
    return true;
}

bool CanvasPan::endView()
{
    return std::exchange(viewRunning, false);
}

void CanvasPan::beginSource(Document *document, const UniqueId &viewport, const QPointF &world)
{
    sourceRunning = true;
    viewportId = viewport;
    lastWorld = world;
    // Asked before the pan opens its own step, since afterwards one would be active in either
    // case.
    joinedEdit = document->hasActiveTransaction();
    if (!joinedEdit)
        document->openTransaction(QStringLiteral("Pan Viewport Source"));
}

bool CanvasPan::moveSource(const QPointF &world, QPointF *from)
{
    if (!sourceRunning)
        return false;
    *from = lastWorld;
    lastWorld = world;
    return true;
}

bool CanvasPan::endSource(Document *document)
{
    if (!sourceRunning)
        return false;
    sourceRunning = false;
    if (!joinedEdit && document)
        document->commitTransaction();
    joinedEdit = false;
    return true;
}

} // namespace VRO
