/*
 * Turns a snap the cursor rests on into an acquired point of the shared snap engine. A snap passed
 * to arm is stored as pending while a single-shot timer runs; the timeout merely emits dwellEnded,
 * and acquirePending then has to be called to move the pending snap into the engine. The watches
 * on source objects are derived from the engine's acquired list, so they are matched to it again
 * after a point is added or dropped.
 */
#include "canvas/PointAcquisition.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"

#include <QTimer>

#include <cmath>

namespace VRO {

namespace {

constexpr int kDwellMs = 450;
// Squared pixels, compared without a root: a move of (2, 2) gives 8 and keeps the dwell, (3, 1)
// gives 10 and restarts it.
constexpr int kDwellJitterPx2 = 9;

} // namespace

PointAcquisition::PointAcquisition(SnapEngine &engine, QObject *parent)
    : QObject(parent)
    , engine(engine)
    , dwell(new QTimer(this))
{
    dwell->setSingleShot(true);
    dwell->setInterval(kDwellMs);
    connect(dwell, &QTimer::timeout, this, &PointAcquisition::dwellEnded);
}

void PointAcquisition::arm(const QPoint &at, const SnapEngine::SnapResult &result)
{
    if (pending.kind != SnapEngine::None && std::abs(pending.point.x() - result.point.x()) < 1e-9
        && std::abs(pending.point.y() - result.point.y()) < 1e-9) {
        // Measured from where the dwell began, as the early return leaves pendingScreenPos alone;
        // a slow drift therefore adds up and restarts the timer in the end.
        const QPoint d = at - pendingScreenPos;
        if (d.x() * d.x() + d.y() * d.y() <= kDwellJitterPx2 && dwell->isActive())
            return;
    }
    pending = result;
    pendingScreenPos = at;
    dwell->start();
}

void PointAcquisition::cancel()
{
    dwell->stop();
    pending = SnapEngine::SnapResult();
}

bool PointAcquisition::acquirePending(Document *document)
{
    if (pending.kind == SnapEngine::None)
        return false;
    // Kinds without a case of their own keep this on-line weight.
    double weight = engine.onLineStrength;
    switch (pending.kind) {
    case SnapEngine::Endpoint:
    case SnapEngine::Center:
        weight = engine.endpointStrength;
        break;
    case SnapEngine::Midpoint:
        weight = engine.midpointStrength;
        break;
    case SnapEngine::Intersection:
        weight = engine.intersectionStrength;
        break;
    default:
        break;
    }
    engine.acquirePoint(SnapEngine::AcquiredPoint{pending.point, weight, pending.sourceId, pending.otherId});
    // Must follow acquirePoint, because the watches are worked out from engine.acquired.
    watchSources(document);
    pending = SnapEngine::SnapResult();
    return true;
}

void PointAcquisition::watchSources(Document *document)
{
    watchedDocument = document;
    QSet<UniqueId> sources;
    for (const SnapEngine::AcquiredPoint &p : std::as_const(engine.acquired)) {
        if (!p.sourceA.isNull())
            sources.insert(p.sourceA);
        if (!p.sourceB.isNull())
            sources.insert(p.sourceB);
    }
    for (auto it = sourceWatches.begin(); it != sourceWatches.end();) {
        if (!sources.contains(it.key())) {
            // The handle is lost with the entry, so the connection has to be cut before the erase.
            disconnect(it.value());
            it = sourceWatches.erase(it);
        } else {
            ++it;
        }
    }
    for (const UniqueId &id : std::as_const(sources)) {
        // A second connection for the same id would run the handler twice per change.
        if (sourceWatches.contains(id) || !document)
            continue;
        DocumentObject *object = document->objectById(id);
        if (!object)
            continue;
        sourceWatches.insert(id, connect(object, &DocumentObject::objectChanged, this, [this, id] {
                                 if (dropSource(id))
                                     Q_EMIT sourceDropped();
                             }));
    }
}

bool PointAcquisition::dropSource(const UniqueId &id)
{
    if (!engine.removeAcquiredPointsForSource(id))
        return false;
    // A dropped point may have had a second source; this ends that watch too, unless a remaining
    // point still names it.
    watchSources(watchedDocument);
    return true;
}

void PointAcquisition::clear()
{
    engine.acquired.clear();
    for (const QMetaObject::Connection &c : std::as_const(sourceWatches))
        disconnect(c);
    sourceWatches.clear();
    cancel();
}

} // namespace VRO
