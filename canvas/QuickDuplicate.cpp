/*
 * Runs a duplicate gesture inside one open document transaction. After start has made the copy,
 * follow places it for each cursor point, until drop commits the step or cancel rolls it back. The
 * gesture watches the document's transaction signals and ends itself when one arrives, so drop and
 * cancel call end before they touch the transaction.
 */
#include "canvas/QuickDuplicate.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/RigConnections.h"

#include <QCoreApplication>

namespace VRO {

namespace {

// Adds the object's id and, through groups, those of its descendants. An id already in the set
// stops that branch, so links that form a circle cannot recurse without end.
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

QuickDuplicate::~QuickDuplicate()
{
    end();
}

SceneObject *QuickDuplicate::start(Document *doc, SceneObject *source, const QPointF &cursor, const Snap &snap)
{
    if (running || !doc || !source || source->isOnLockedDesignLayer())
        return nullptr;
    doc->openTransaction(QCoreApplication::translate("VRO::Canvas2DView", "Duplicate"));
    SceneObject *copy = source->duplicate(doc);
    if (!copy) {
        doc->abortTransaction();
        return nullptr;
    }
    relinkRigClones(doc, RigClonePairs{{source, copy}});
    const QRectF bounds = copy->worldBounds();
    // Bounds without area, such as those of a level line with height 0, give way to the copy's
    // location. The anchor is fixed before the first move: with it at (10, 10), a cursor at (25,
    // 12) shifts the copy by (15, 2).
    anchorPoint = bounds.width() > 0.0 && bounds.height() > 0.0 ? bounds.center()
                                                                : QPointF(copy->location().x, copy->location().y);
    running = true;
    document = doc;
    objects = {QPointer<SceneObject>(copy)};
    ids = {copy->id()};
    // Each follow translates from this state, not from the last position, so rounding does not
    // build up over many moves.
    startStates = {copy->captureTransformState()};
    follow(cursor, snap);
    const auto another = [this] { end(); };
    // Connected after the gesture's own openTransaction, whose signal would otherwise end it at
    // once. The lambda holds this, so end must disconnect it before the object goes, which the
    // destructor sees to.
    stepWatch = {QObject::connect(doc, &Document::transactionOpened, another),
                 QObject::connect(doc, &Document::transactionCommitted, another),
                 QObject::connect(doc, &Document::transactionAborted, another)};
    return copy;
}

bool QuickDuplicate::follow(const QPointF &cursor, const Snap &snap)
{
    if (!running)
        return false;
    QSet<UniqueId> excluded;
    for (const QPointer<SceneObject> &o : std::as_const(objects))
        collectWithDescendants(o.data(), excluded);
    const QPointF snapped = snap ? snap(cursor, excluded) : cursor;
    const double dx = snapped.x() - anchorPoint.x();
    const double dy = snapped.y() - anchorPoint.y();
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (SceneObject *o = objects[i].data())
            o->applyTranslation(startStates[i], dx, dy);
    return true;
}

void QuickDuplicate::drop()
{
    if (!running)
        return;
    // Held locally because end clears the member. Ending first also keeps the commit's own signal
    // from reaching the watch.
    QPointer<Document> doc = document;
    end();
    if (doc)
        doc->commitTransaction();
}

void QuickDuplicate::cancel()
{
    if (!running)
        return;
    QPointer<Document> doc = document;
    end();
    // The open step is still the gesture's own (another command's step ends
    // the gesture): one call takes back the copy with its members, its rig
    // connections and every move, and leaves no undo step.
    if (doc)
        doc->rollbackTransaction();
}

void QuickDuplicate::end()
{
    for (const QMetaObject::Connection &c : std::as_const(stepWatch))
        QObject::disconnect(c);
    stepWatch.clear();
    running = false;
    document = nullptr;
    objects.clear();
    ids.clear();
    startStates.clear();
}

} // namespace VRO
