#pragma once

#include "view3d/GestureSession.h"
#include "view3d/ViewInputMap3D.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <optional>

class QEvent;
class QKeyEvent;
class QObject;
class QPointF;
class QQuickView;

namespace VRO {

class AcquiredPoints3D;
class Document;
class DocumentObject;
class Gesture3D;
class Readout3D;
class Tool;

// What the input router needs of its view besides the gestures.
class InputRouterHost
{
public:
    virtual ~InputRouterHost() = default;
    // The scene's window and the widget that holds it; null before a scene.
    virtual const QObject *sceneWindow() const = 0;
    virtual const QObject *sceneContainer() const = 0;
    // A view that is not shown publishes no hints.
    virtual bool shown() const = 0;
    virtual Tool *activeTool() const = 0;
    virtual Document *document() const = 0;
    // A source canvas is bound, and what of it the keys reach: its
    // selection (none when it hands out none), its entered groups.
    virtual bool hasSource() const = 0;
    virtual bool hasSelection() const = 0;
    virtual std::optional<QList<DocumentObject *>> sourceSelection() const = 0;
    virtual void selectOnSource(const QList<DocumentObject *> &objects) = 0;
    virtual bool deleteSelection() = 0;
    virtual bool editContextOpen() const = 0;
    virtual void popEditContext() = 0;
    virtual void exitContainerEdit() = 0;
    // The camera: its edit of a sheet viewport, fly mode and the keypad's views.
    virtual bool cameraEditMode() const = 0;
    virtual void cameraEditEscape() = 0;
    virtual bool flyActive() const = 0;
    virtual void flyKey(int key, bool pressed) = 0;
    virtual void toggleOrtho() = 0;
    virtual void setView(double pitchDeg, double yawDeg) = 0;
    virtual void applyBoolean3D() = 0;
    // The scene and the selection's chrome made anew at once.
    virtual void rebuildNow() = 0;
    virtual void rebuildSelection() = 0;
};

// The 3D view's keyboard and the mouse chords that end a live gesture: one
// event filter, the order in which a key reaches the gestures, the tool and
// the source canvas, the hint strip that describes it, and the gestures'
// shared session, reset here on a cancel. `view` is the object installed
// as the filter and named as the hints' owner.
class InputRouter3D
{
    Q_DECLARE_TR_FUNCTIONS(VRO::Viewport3D)

public:
    // The gestures in the router's order; any may be null.
    struct Gestures
    {
        Gesture3D *gizmo = nullptr;
        Gesture3D *reshape = nullptr;
        Gesture3D *face = nullptr;
        Gesture3D *drawing = nullptr;
        Gesture3D *text = nullptr;
    };

    InputRouter3D(InputRouterHost &host, QObject &view, GestureSession &session, Readout3D &readout,
                  AcquiredPoints3D &acquire);
    ~InputRouter3D();

    void setGestures(const Gestures &gestures) { m_gestures = gestures; }
    GestureSession &session() { return m_session; }
    const GestureSession &session() const { return m_session; }
    const ViewInputMap3D &input() const { return m_input; }

    // True when the event is taken.
    bool filter(QObject *watched, QEvent *event);
    void publishHints();
    // The hints follow the tool's own.
    void followTool(Tool *tool);
    // A live gesture sees every event of the application.
    void holdEvents();
    void releaseEvents();
    bool holdingEvents() const { return m_holding; }
    // Ends whatever runs: the axis lock, acquired points and every live gesture.
    void cancelLive();
    // Carries a middle-button press made in another window into an orbit
    // drag in the scene's window from `viewPos`, once it has drawn a frame.
    void handOrbitTo(QQuickView *window, const QPointF &viewPos);
    bool orbitHandoffActive() const { return bool(m_orbitHandoff); }

    // Push/pull, working planes, Connections and mirror act on faces.
    static bool isFaceTool(const Tool *tool);

private:
    bool holdingFilter(QEvent *event);
    bool viewKey(QKeyEvent *event);
    void cancelFromInput();
    bool shown(Gesture3D *gesture) const;
    bool live(Gesture3D *gesture) const;

    InputRouterHost &m_host;
    QObject &m_view;
    Readout3D &m_readout;
    AcquiredPoints3D &m_acquire;
    Gestures m_gestures;
    GestureSession &m_session;
    ViewInputMap3D m_input;
    bool m_holding = false;
    bool m_hintsQueued = false;
    QMetaObject::Connection m_toolHints;
    QPointer<QObject> m_orbitHandoff;
};

} // namespace VRO
