#pragma once

#include "scene/data/document/Transform3D.h"
#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>

#include <functional>

namespace VRO {

class Document;
class SceneObject;

// A copy of one object that follows the cursor until a click drops it. The
// copy, its rig connections and every move are one open step of the
// document, kept on the drop and taken back whole on a cancel.
class QuickDuplicate
{
public:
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
    // Takes back the copy and its step.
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
    QList<QPointer<SceneObject>> objects;
    QList<UniqueId> ids;
    QList<Transform3D> startStates;
    QPointF anchorPoint;
};

} // namespace VRO
