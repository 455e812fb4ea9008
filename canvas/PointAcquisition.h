#pragma once

#include "scene/data/document/UniqueId.h"
#include "tools/SnapEngine.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QTimer;

namespace VRO {

class Document;

// Acquired snap points: a snap the cursor rests on for a moment becomes a
// point of the snap engine whose axes later snaps follow. An acquired point
// goes when the object it came from changes or goes.
class PointAcquisition : public QObject
{
    Q_OBJECT
public:
    explicit PointAcquisition(SnapEngine &engine, QObject *parent = nullptr);

    // Starts the dwell on `result` at the widget point `at`; a jitter of up
    // to 3 pixels over the same point keeps a running dwell.
    void arm(const QPoint &at, const SnapEngine::SnapResult &result);
    void cancel();
    // The pending snap becomes an acquired point, weighted by its kind, and
    // its sources in `document` are watched; false when none was pending.
    bool acquirePending(Document *document);
    // Watches the sources of the acquired points in `document`, only those.
    void watchSources(Document *document);
    // Drops the points that came from `id`; false when none did.
    bool dropSource(const UniqueId &id);
    // Every point, watch and the dwell.
    void clear();

    QTimer *dwellTimer() const { return dwell; }
    QPoint pendingAt() const { return pendingScreenPos; }
    bool watches(const UniqueId &id) const { return sourceWatches.contains(id); }
    int watchCount() const { return int(sourceWatches.size()); }

Q_SIGNALS:
    void dwellEnded();
    // A watched source changed and its points went.
    void sourceDropped();

private:
    SnapEngine &engine;
    QTimer *dwell = nullptr;
    SnapEngine::SnapResult pending;
    QPoint pendingScreenPos;
    QPointer<Document> watchedDocument;
    QHash<UniqueId, QMetaObject::Connection> sourceWatches;
};

} // namespace VRO
