/*
 * Starts, moves and cancels a copy that follows the pointer. Starting needs a document and a
 * cursor over the view; the new copy becomes the whole selection, and later pointer positions
 * reach it together with a callback into the view's snapping.
 */
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"

namespace VRO {

namespace {

QuickDuplicate::Snap snapOn(Canvas2DView &view)
{
    // The callback holds the view by reference, so it must not outlive the view.
    return [&view](const QPointF &world, const QSet<UniqueId> &excluded) {
        return view.resolveSnap(world, true, nullptr, &excluded);
    };
}

} // namespace

SceneObject *Canvas2DView::quickDuplicateSourceUnderCursor(QPointF *world)
{
    QPointF at;
    if (!document || !cursorWorldPos(&at))
        return nullptr;
    if (world)
        *world = at;
    const UniqueId hit = hitTest(at);
    if (hit.isNull())
        return nullptr;
    return qobject_cast<SceneObject *>(selectionTargetFor(document->objectById(hit)));
}

void Canvas2DView::startQuickDuplicate(SceneObject *source)
{
    if (parts->quickDuplicate.active() || !document)
        return;
    QPointF world;
    if (!cursorWorldPos(&world))
        return;
    // A null source means the object under the cursor. That may be null as well, and a null copy
    // leaves the selection untouched.
    if (!source)
        source = quickDuplicateSourceUnderCursor(nullptr);
    SceneObject *copy = parts->quickDuplicate.start(document, source, world, snapOn(*this));
    if (!copy)
        return;
    setSelectedObjects({copy});
    setFocus(Qt::OtherFocusReason);
    publishInputHints();
    update();
}

void Canvas2DView::updateQuickDuplicate(const QPointF &world)
{
    if (parts->quickDuplicate.follow(world, snapOn(*this)))
        update();
}

void Canvas2DView::cancelQuickDuplicate()
{
    // setActiveTool() calls this on every switch, so without this return changing tools would
    // clear the selection even with no copy in hand.
    if (!parts->quickDuplicate.active())
        return;
    parts->quickDuplicate.cancel();
    setSelectedObjects({});
    publishInputHints();
    update();
}

} // namespace VRO
