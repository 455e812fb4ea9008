#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/Gesture3D.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantMap>
#include <QVector3D>

#include <glm/vec3.hpp>

#include <functional>

namespace VRO {

class DocumentObject;
class PickService;
class PickSource;
class Readout3D;
class SceneGeometry3D;
class SceneGroup;
class SceneObject2D;
class Snap3DService;
class Tool;
struct GestureSession;

// What the face tools need of their view besides the pick, the snapping
// and the readout.
class FaceToolsHost
{
public:
    virtual ~FaceToolsHost() = default;
    virtual Tool *activeTool() const = 0;
    // Whether a press may select what it grabs: the canvas selects and
    // names the target of a leaf.
    virtual bool selectsTargets() const = 0;
    virtual void select(const QList<DocumentObject *> &objects) = 0;
    // The canvas's selection, while it shows one.
    virtual bool sourceShowsSelection() const = 0;
    virtual QList<DocumentObject *> selection() const = 0;
    virtual QPointF bakeOrigin() const = 0;
    virtual QVector3D bakedFromDoc(const glm::dvec3 &doc) const = 0;
    // The camera's distance from its target: the chrome floats off its
    // face by a share of it.
    virtual double cameraDistance() const = 0;
    virtual void touched(const UniqueId &id) = 0;
    virtual void rebuildNow() = 0;
    // An edit ended: the scene and the selection's chrome are made anew.
    virtual void reshaped() = 0;
    virtual void publishHints() = 0;
    virtual void showSnapGuide(bool snapped) = 0;
};

// Push/pull, the working plane lifted from a face, the Connections tool's
// picks and a mirror across the picked face: what a press, a drag, a
// release, a cancel and a double-click on a surface do while one is
// active, and their hover chrome, the face under the cursor tinted and
// outlined or the selection reflected. Rays and points come in baked
// space, as the scene has them.
class FaceTools3D : public QObject, public Gesture3D
{
    Q_OBJECT

public:
    // The cap (kind 1) or base (2) of an extruded 2D object, or the side
    // over one of its edges and the run of edges that side spans.
    struct FaceHit
    {
        SceneObject2D *object = nullptr;
        int kind = 0;
        int edgeIndex = -1;
        QPointF edgeLocalA, edgeLocalB;
        QPointF edgePlanA, edgePlanB;
        QPointF localStep;
        QList<int> run;
        int runFirst = -1;
        glm::dvec3 normal{0.0, 0.0, 1.0};
        glm::dvec3 point{0.0};
    };
    // A ray that leans less than this (sine of its angle) off a drag axis
    // measures no drag along it: the view's top view leans 0.01 degrees.
    static constexpr double kAxisMinSine = 0.01;
    static bool axisParam(const glm::dvec3 &axisOrigin, const glm::dvec3 &axisDir, const glm::dvec3 &rayOrigin,
                          const glm::dvec3 &rayDir, double &t);

    FaceTools3D(FaceToolsHost &host, const PickSource &source, const PickService &pick, Snap3DService &snap,
                Readout3D &readout, GestureSession &gesture);

    bool resolveHit(const QVector3D &scenePos, const QVector3D &sceneNormal, const glm::dvec3 &rayOrigin,
                    const glm::dvec3 &rayDir, bool hit, double wpp, FaceHit &out) const;
    // The scene's pick, or the nearer face of an extruded 2D object along the
    // ray: keys "hit", "pos" and "normal", in baked space.
    QVariantMap pick(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal, const QVector3D &rayOrigin,
                     const QVector3D &rayDir, double wpp) const;
    void hover(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal, const QVector3D &rayOrigin,
               const QVector3D &rayDir, double wpp);
    void showHover(const FaceHit *hit);
    void press(const QVector3D &scenePos, const QVector3D &sceneNormal, const QVector3D &rayOrigin,
               const QVector3D &rayDir, double wpp, double screenX, double screenY);
    void drag(const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp, double screenX, double screenY);
    void release();
    void cancel() override;
    bool live() const override { return gestureActive; }
    void doubleClick();
    // The outline of the object as the press found it, beside the live shape.
    void bakeGhost(SceneObject2D *object);
    // Forgets the face under the pointer and empties the chrome.
    void clearChrome();
    // The chrome's distance off its face: never below 2 scene units.
    double chromeLift() const;

    // A pair the push/pull made joins the canvas as one group.
    void setAdoptGroups(std::function<void(const QList<SceneGroup *> &)> adopt) { m_adoptGroups = std::move(adopt); }
    // The scene's geometries of the chrome.
    void setGeometries(SceneGeometry3D *highlight, SceneGeometry3D *outline);

    // A drag (push/pull or the working plane) runs.
    bool gestureActive = false;
    SceneGeometry3D *highlight = nullptr;
    SceneGeometry3D *outline = nullptr;
    // The face the chrome shows, and the mirror preview's plane normal,
    // offset (normal · point) and selection size.
    UniqueId hoverId = UniqueId::createNull();
    int hoverKind = 0;
    int hoverRunKey = -1;
    bool mirrorKeyValid = false;
    glm::dvec3 mirrorKeyNormal{0.0};
    double mirrorKeyOffset = 0.0;
    int mirrorKeyCount = 0;
    // Bakes of the hover chrome, since the tools were made.
    int chromeBakes = 0;

private:
    FaceToolsHost &m_host;
    const PickSource &m_source;
    const PickService &m_pick;
    Snap3DService &m_snap;
    Readout3D &m_readout;
    GestureSession &m_gesture;
    std::function<void(const QList<SceneGroup *> &)> m_adoptGroups;
    glm::dvec3 m_axisOrigin{0.0};
    glm::dvec3 m_axisDir{0.0, 0.0, 1.0};
    double m_startParam = 0.0;
    double m_planeStartHeight = 0.0;
    UniqueId m_dragId = UniqueId::createNull();
};

} // namespace VRO
