#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/Gesture3D.h"
#include "view3d/Gizmo3DController.h"
#include "view3d/GizmoPose.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector3D>

#include <glm/vec3.hpp>

class QKeyEvent;

namespace VRO {

class DocumentObject;
class PickService;
class PickSource;
class Readout3D;
class Snap3DService;
class SnapEngine;
class Tool;
struct GestureSession;

// What the transform gizmo and the move drag need of their view besides
// the pick, the snapping and the readout.
class GizmoHost
{
public:
    virtual ~GizmoHost() = default;
    virtual Tool *activeTool() const = 0;
    virtual bool canSelect() const = 0;
    virtual void select(const QList<DocumentObject *> &objects) = 0;
    virtual const QList<QPointer<DocumentObject>> &selectedObjects() const = 0;
    // The ids of what the selection draws, a group's members too.
    virtual const QSet<UniqueId> &selectedIds() const = 0;
    virtual QVector3D bakedFromDoc(const glm::dvec3 &doc) const = 0;
    virtual QPointF bakeOrigin() const = 0;
    virtual const SnapEngine *snapEngine() const = 0;
    // A live gesture sees every event of the application: typed values and
    // Escape reach it wherever the focus is.
    virtual void holdEvents() = 0;
    virtual void releaseEvents() = 0;
    virtual void rebuildNow() = 0;
    // What the last rebuild took: a slow scene is not rebuilt on every step.
    virtual qint64 lastRebuildMs() const = 0;
    // The hint strip follows the gesture.
    virtual void publishHints() = 0;
    // The guide of a drag's snap, and of the axis a free move is held to.
    virtual void showSnapGuide(bool snapped) = 0;
    virtual void showMoveAxisGuide() = 0;
};

// The transform gizmo over the selection while a transform tool is active,
// and the move drag a press on an object starts: both turn pointer rays
// into one running transform through the controller, commit, cancel and
// take typed values alike. Rays come in baked space unless said otherwise.
class GizmoGesture3D : public QObject, public Gesture3D
{
    Q_OBJECT

public:
    GizmoGesture3D(GizmoHost &host, const PickSource &source, const PickService &pick, Snap3DService &snap,
                   Readout3D &readout, GestureSession &gesture);

    const GizmoPose &pose() const { return m_pose; }
    const Gizmo3DController &controller() const { return m_controller; }
    bool live() const override { return m_controller.live(); }
    bool shown() const override { return m_pose.visible; }
    // The tool's gizmo mode, 0 for none.
    int mode() const;
    bool duplicate() const;
    const QString &activeHandle() const { return m_activeHandle; }
    void clearActiveHandle() { m_activeHandle.clear(); }
    // Typed values are still coming: the release waits for Enter or a click.
    bool releaseDeferred() const { return m_releaseDeferred; }

    // Placed over the selection anew.
    void update();
    void hover(const QString &handleId);
    void press(const QString &handleId, double ox, double oy, double oz, double dx, double dy, double dz,
               int modifiers, double screenX, double screenY);
    void drag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double screenX,
              double screenY);
    void release();
    void commitNow();
    void cancel() override;
    // A drag without the scene, the ray in document space.
    bool beginDragForTest(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                          Qt::KeyboardModifiers modifiers);
    // Keys a live gesture takes as typed values; true when taken.
    static bool isTypedKey(const QKeyEvent *event);
    bool typedKey(QKeyEvent *event);
    // Held: typed values, and a click that ends a release waiting for them.
    bool heldEvent(QEvent *event) override;
    void refresh() override { update(); }

    // The active tool is a transform tool, whose left drags move.
    bool moveToolActive() const;
    // A left drag on an object with a transform tool moves the selection in
    // the plane facing the camera; the rays need not be unit. False leaves
    // the press to box selection.
    bool movePress(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                   double wpp, const QVector3D &viewDirBaked, int modifiers, const QString &meshObjectId,
                   double screenX, double screenY);
    void moveDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double screenX,
                  double screenY);
    // Set by the move at its press: where it began, and whether it snaps
    // onto world axes through there (canvas snapping and its axis
    // extensions both on).
    glm::dvec3 moveStartPoint{0.0};
    bool moveAxisSnapEnabled = false;

Q_SIGNALS:
    void changed();

private:
    struct Handle;
    bool parseHandle(const QString &handleId, Handle &out) const;
    bool start(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
               Qt::KeyboardModifiers modifiers);
    // One pointer step: keeps the pixel size and cursor for the chrome.
    bool stepRay(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double screenX,
                 double screenY, glm::dvec3 &origin, glm::dvec3 &dir);
    void liveRebuild();
    void reset(bool keepAxisLock);

    GizmoHost &m_host;
    const PickSource &m_source;
    const PickService &m_pick;
    Snap3DService &m_snap;
    Readout3D &m_readout;
    GestureSession &m_gesture;
    Gizmo3DController m_controller;
    GizmoPose m_pose;
    QString m_activeHandle;
    bool m_releaseDeferred = false;
    QElapsedTimer m_moveRebuildClock;
};

} // namespace VRO
