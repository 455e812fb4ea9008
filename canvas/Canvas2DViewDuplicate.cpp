#include "canvas/Canvas2DView.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/RigConnections.h"

namespace VRO {

namespace {

// The copy must not snap to itself, or it creeps after the cursor.
void collectWithDescendants(const DocumentObject *object, QSet<UniqueId> &ids)
{
    if (!object || ids.contains(object->id()))
        return;
    ids.insert(object->id());
    if (const auto *group = qobject_cast<const SceneGroup *>(object))
        for (const DocumentObject *child : group->childrenLink().linkedObjects())
            collectWithDescendants(child, ids);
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
    if (quickDuplicateActive || !document)
        return;
    QPointF world;
    if (!cursorWorldPos(&world))
        return;
    if (!source)
        source = quickDuplicateSourceUnderCursor(nullptr);
    if (!source || source->isOnLockedDesignLayer())
        return;
    document->openTransaction(tr("Duplicate"));
    SceneObject *copy = source->duplicate(document);
    if (!copy) {
        document->abortTransaction();
        return;
    }
    relinkRigClones(document, RigClonePairs{{source, copy}});
    const QRectF bounds = copy->worldBounds();
    quickDuplicateAnchor = bounds.width() > 0.0 && bounds.height() > 0.0
                               ? bounds.center()
                               : QPointF(copy->location().x, copy->location().y);
    quickDuplicateActive = true;
    quickDuplicateObjects = {QPointer<SceneObject>(copy)};
    quickDuplicateIds = {copy->id()};
    quickDuplicateStartStates = {copy->captureTransformState()};
    updateQuickDuplicate(world);
    setSelectedObjects({copy});
    setFocus(Qt::OtherFocusReason);
    update();
}

void Canvas2DView::updateQuickDuplicate(const QPointF &world)
{
    if (!quickDuplicateActive)
        return;
    QSet<UniqueId> excluded;
    for (const QPointer<SceneObject> &o : std::as_const(quickDuplicateObjects))
        collectWithDescendants(o.data(), excluded);
    const QPointF snapped = resolveSnap(world, true, nullptr, &excluded);
    const double dx = snapped.x() - quickDuplicateAnchor.x();
    const double dy = snapped.y() - quickDuplicateAnchor.y();
    for (qsizetype i = 0; i < quickDuplicateObjects.size(); ++i)
        if (SceneObject *o = quickDuplicateObjects[i].data())
            o->applyTranslation(quickDuplicateStartStates[i], dx, dy);
    update();
}

void Canvas2DView::cancelQuickDuplicate()
{
    if (!quickDuplicateActive)
        return;
    quickDuplicateActive = false;
    // One call takes back the copy, its rig connections and every change,
    // and leaves no undo step.
    if (document)
        document->rollbackTransaction();
    endQuickDuplicateState();
    setSelectedObjects({});
    update();
}

void Canvas2DView::endQuickDuplicateState()
{
    quickDuplicateActive = false;
    quickDuplicateObjects.clear();
    quickDuplicateIds.clear();
    quickDuplicateStartStates.clear();
}

} // namespace VRO
