#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/Gesture3D.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVector3D>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>

namespace VRO {

class Document;
class DocumentObject;
class SceneObject2D;
class SoftGoodsObject;

// What the reshape grips need of their view.
class ReshapeHost
{
public:
    virtual ~ReshapeHost() = default;
    virtual Document *document() const = 0;
    // Grips are offered only while the source canvas selects.
    virtual bool inSelectMode() const = 0;
    virtual const QList<QPointer<DocumentObject>> &selectedObjects() const = 0;
    // A live gizmo drag offers no rig point grips.
    virtual bool gizmoLive() const = 0;
    virtual QVector3D bakedFromDoc(const glm::dvec3 &doc) const = 0;
    virtual QPointF bakeOrigin() const = 0;
    // A held grip sees every event of the application, so Escape reaches it.
    virtual void holdEvents() = 0;
    virtual void releaseEvents() = 0;
    // The source canvas redraws the object.
    virtual void touched(const UniqueId &id) = 0;
    // A live step: the scene shows the object as it now stands.
    virtual void rebuildNow() = 0;
    // An edit ended: the scene and the selection's chrome are made anew.
    virtual void reshaped() = 0;
    // A drag ended; `edited` after one that changed the document, whether
    // the change was kept or rolled back.
    virtual void reshapeEnded(bool edited) = 0;
};

enum class ReshapeKind : int { None = 0, Vertex = 1, Edge = 2, Height = 3, SoftGoodsEnd = 4, RigPoint = 5 };

// Reshape grips on the selection in select mode: vertices, edges and
// heights of one 2D object, the ends of a soft-goods run, rig points.
// A grip is named "reshape:<type>:<number>"; each drag is one undo step,
// opened at its first move, so a click edits nothing.
class Reshape3D : public QObject, public Gesture3D
{
    Q_OBJECT

public:
    explicit Reshape3D(ReshapeHost &host);
    ~Reshape3D() override;

    const QVariantList &handles() const { return m_handles; }
    // Some grip is offered.
    bool active() const { return m_active; }
    // A grip is held.
    bool held() const { return m_gesture.kind != ReshapeKind::None; }
    bool live() const override { return held(); }
    bool shown() const override { return active(); }
    const QString &activeHandle() const { return m_activeHandle; }
    ReshapeKind kind() const { return m_gesture.kind; }
    bool transactionOpen() const { return m_gesture.transactionOpen; }
    SceneObject2D *targetObject() const;
    SoftGoodsObject *softGoodsTarget() const;

    // The grips of the selection as it now stands.
    void updateHandles();
    void hover(const QString &id);
    // Rays in baked space, as the scene has them.
    void press(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz, double sx,
               double sy);
    void drag(double ox, double oy, double oz, double dx, double dy, double dz, double sx, double sy);
    void release() { end(true); }
    void cancel() override { end(false); }
    // A vertex put on the edge grip's edge where the ray meets the plane.
    void insert(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz);
    // The hovered vertex removed, when the object allows; false otherwise.
    bool removeHovered() override;
    // One step of a rig point drag; false when the step moved nothing.
    bool driveRigPoint(const glm::dvec3 &origin, const glm::dvec3 &direction, bool commit);

Q_SIGNALS:
    void changed();

private:
    struct Gesture
    {
        UniqueId target = UniqueId::createNull();
        ReshapeKind kind = ReshapeKind::None;
        int index = -1;
        bool transactionOpen = false;
        glm::dmat4 toLocal{1.0};
        glm::dvec3 planePoint{0.0};
        glm::dvec3 planeNormal{0.0, 0.0, 1.0};
        QPointF grab;
        QPointF start;
        QPointF edgeA, edgeB;
        QPointF fixedEnd;
        glm::dvec3 heightAxis{0.0, 0.0, 1.0};
        glm::dvec3 heightAnchor{0.0};
        double h0 = 0.0;
        double s0 = 0.0;
        UniqueId rigOwner = UniqueId::createNull();
        int rigIndex = -1;
        int rigRole = 1;
        glm::dvec3 lastOrigin{0.0};
        glm::dvec3 lastDir{0.0, 0.0, -1.0};
    };
    // The rig points offered and the drop cache: heavy headers kept out.
    struct Rig;

    bool ray(double ox, double oy, double oz, double dx, double dy, double dz, glm::dvec3 &origin,
             glm::dvec3 &dir) const;
    void openTransaction(const char *label);
    void touch(const UniqueId &id);
    void afterEdit();
    void end(bool commit);

    ReshapeHost &m_host;
    Gesture m_gesture;
    std::unique_ptr<Rig> m_rig;
    QElapsedTimer m_rebuildClock;
    QVariantList m_handles;
    bool m_active = false;
    QString m_activeHandle;
};

} // namespace VRO
