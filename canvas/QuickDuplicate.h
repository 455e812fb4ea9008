#pragma once

#include "scene/data/document/Transform3D.h"
#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QSet>

#include <functional>

namespace VRO {

class Document;
class SceneObject;

// A copy of one object that follows the cursor until a click drops it. The
// copy, its rig connections and every move are one open step of the
// document, kept on the drop and taken back whole on a cancel. Another
// command that opens or closes a step meanwhile (a menu command) keeps the
// copy as it stands and ends the gesture, so a later cancel touches no step
// but its own.
class QuickDuplicate
{
public:
    QuickDuplicate() = default;
    QuickDuplicate(const QuickDuplicate &) = delete;
    QuickDuplicate &operator=(const QuickDuplicate &) = delete;
    ~QuickDuplicate();

    // Where the copy goes for a cursor point; `excluded` holds the copy's
    // own ids, so that it never snaps to itself.
    using Snap = std::function<QPointF(const QPointF &world, const QSet<UniqueId> &excluded)>;

    // Opens the step and makes the copy under `cursor`; null (and no step
    // left open) when one runs already or `source` cannot be copied.
    SceneObject *start(Document *document, SceneObject *source, const QPointF &cursor, const Snap &snap);
    // Moves the copy after the cursor; false when none runs.
    bool follow(const QPointF &cursor, const Snap &snap);
    // Keeps the copy where it is: closes the step.
    void drop();
    // Takes back the copy, its rig connections and its step.
    void cancel();
    // Ends the gesture and leaves the step to whoever closes it.
    void end();

    bool active() const { return running; }
    // Whether `id` is a copy of the running gesture.
    bool owns(const UniqueId &id) const { return running && ids.contains(id); }
    QPointF anchor() const { return anchorPoint; }

private:
    bool running = false;
    QPointer<Document> document;
    // Ends the gesture when another command opens or closes a step.
    QList<QMetaObject::Connection> stepWatch;
    QList<QPointer<SceneObject>> objects;
    QList<UniqueId> ids;
    QList<Transform3D> startStates;
    QPointF anchorPoint;
};

} // namespace VRO
