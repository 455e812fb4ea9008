#pragma once

#include "view3d/Gesture3D.h"
#include "view3d/Snap3D.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QVector3D>

#include <glm/vec3.hpp>

namespace VRO {

class AcquiredPoints3D;
class Document;
class DocumentObject;
class PickService;
class PickSource;
class SceneGeometry3D;
class Snap3DService;
class SnapEngine;
class TextObject;
class Tool;
struct GestureSession;

// What drawing in 3D needs of its view besides the pick and the snapping.
class DrawHost
{
public:
    virtual ~DrawHost() = default;
    virtual Tool *activeTool() const = 0;
    virtual QPointF bakeOrigin() const = 0;
    virtual QVector3D bakedFromDoc(const glm::dvec3 &doc) const = 0;
    // The camera's yaw as the scene shows it, radians.
    virtual double shownYawRad() const = 0;
    // The source canvas's engine: its switches and strengths.
    virtual const SnapEngine *snapEngine() const = 0;
    virtual float sceneRadius() const = 0;
    virtual void hideReadout() = 0;
    // A text placed in 3D opens in the in-place editor.
    virtual void editText(TextObject *text) = 0;
    // A gizmo or move drag draws its own snap guide in the preview.
    virtual bool gizmoLive() const = 0;
    // The scene's geometry the chrome is drawn into, null before a scene.
    virtual SceneGeometry3D *previewGeometry() const = 0;
    virtual void setPreviewSegments(int segments) = 0;
};

// Drawing tools in 3D: the scene's pointer events as rays, put on a plane
// latched by the press (ground, working plane or the face under the
// cursor), snapped, and handed to the tool in plane coordinates; what the
// tool inserts is carried onto the plane in its own step. The chrome is
// rebuilt whole from this state on every event.
class DrawInPlane3D : public QObject, public Gesture3D
{
    Q_OBJECT

public:
    struct AxisGuide2D
    {
        int index = -1;
        QPointF origin;
    };
    struct AxisGuide3D
    {
        int index = -1;
        glm::dvec3 anchor{0.0};
    };
    struct OffPlaneSnap
    {
        bool set = false;
        glm::dvec3 point{0.0};
        glm::dvec3 foot{0.0};
    };
    // The last hover, fed again when a setting or the tool changes.
    struct HoverStash
    {
        bool valid = false;
        int buttons = 0;
        int modifiers = 0;
        bool hit = false;
        QVector3D scenePos, sceneNormal, rayOrigin, rayDir;
        double wpp = 0.0;
        double screenX = 0.0, screenY = 0.0;
    };

    DrawInPlane3D(DrawHost &host, const PickSource &source, const PickService &pick, Snap3DService &snap,
                  AcquiredPoints3D &acquire, GestureSession &gesture, DrawPlane3D &plane);

    bool toolActive() const;
    bool shown() const override { return toolActive(); }
    // A key the tool takes; a cancel it takes lets go of the plane.
    bool key(QKeyEvent *event, bool cancels) override;
    // The new axis lock shows at once: on the hover where the pointer rests.
    void refresh() override;
    // Rays and points in baked space, as the scene has them.
    void press(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal, const QVector3D &rayOrigin,
               const QVector3D &rayDir, int modifiers, double wpp, double screenX, double screenY);
    void move(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal, const QVector3D &rayOrigin,
              const QVector3D &rayDir, int buttons, int modifiers, double wpp, double screenX, double screenY);
    void release(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                 int modifiers, double wpp, double screenX, double screenY);
    void doubleClick(const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp, double screenX,
                     double screenY);
    void hoverEnd();
    bool wheel(double angleDeltaY, double angleDeltaX, int modifiers);
    void refreshSnapPreview();
    void refreshChromeForCamera(const QVector3D &viewDirBaked, double viewScale);
    // Ends the latch and the hover chrome and follows the new tool's insertions.
    void follow(Tool *tool);
    // A cancelled drawing lets go of its plane: the next press latches afresh.
    void letGoOfPlane();
    void feed(QEvent::Type type, const QVector3D &rayOrigin, const QVector3D &rayDir, int buttons, int modifiers,
              double wpp, double screenX, double screenY, bool hit, const QVector3D &scenePos,
              const QVector3D &sceneNormal);
    DrawPlane3D planeFor(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal) const;
    // The surface a drawing tool meets under the pointer: the scene's hit or
    // the entry into a raised object in front of it; false over flat
    // drawings and empty space, which leave the working plane.
    bool surfaceUnderRay(bool hit, const QVector3D &hitPos, const QVector3D &hitNormal, const QVector3D &rayOrigin,
                         const QVector3D &rayDir, double wpp, QVector3D &scenePos, QVector3D &sceneNormal) const;
    void objectInserted(DocumentObject *object);
    // Redraws the drawing preview with a marker for each acquired point.
    void updatePreview();
    void rebuildPreview();

    // What the last event left, read by the chrome; tests set it to draw it.
    bool planeLatched = false;
    bool firstPress = false;
    bool hoverShown = false;
    glm::dvec3 rayDir{0.0, 0.0, -1.0};
    double pxPerUnit = 1.0;
    QPointF localPoint;
    bool snapShown = false;
    AxisGuide2D axisGuide2D;
    AxisGuide3D axisGuide3D;
    OffPlaneSnap offPlaneSnap;
    HoverStash hoverStash;
    QPointF lastViewPos;

Q_SIGNALS:
    void previewChanged();

private:
    DrawHost &m_host;
    const PickSource &m_source;
    const PickService &m_pick;
    Snap3DService &m_snap;
    AcquiredPoints3D &m_acquire;
    GestureSession &m_gesture;
    DrawPlane3D &m_plane;
    QMetaObject::Connection m_insertConnection;
    QMetaObject::Connection m_previewConnection;
};

} // namespace VRO
