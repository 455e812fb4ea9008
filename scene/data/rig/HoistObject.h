#pragma once

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/rig/RigConnectable.h"

#include <QMetaObject>
#include <QPointer>

namespace VRO {

class Connection;
class EquipmentObject;
class SceneObject2D;
class SceneObject3D;

// A chain hoist: a plan/mesh pair whose plan symbol carries the hoist's
// schema values. "Location" is the body centre; "ChainEnd" the hook in the
// hoist's frame, which hangs from a host and follows it without the hoist
// becoming its child.
class HoistObject : public ComputedGeometryObject, public RigConnectable
{
    Q_OBJECT

public:
    // Shortest chain a hoist shows when no chain end is stored.
    static constexpr double kDefaultChain = 5000.0;

    HoistObject();

    QString typeName() const override;
    void recompute() override;
    void regenerateMesh() override;
    void onLinksRestored() override;

    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    // Only index 0 (the chain end) exists; the body never moves.
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;
    // Hangs from its host without being re-parented onto it.
    bool followsHostRigidly() const override;

    // The 2D half when it is an equipment object.
    EquipmentObject *equipment() const;
    void setPair(SceneObject2D *twoD, SceneObject3D *threeD);

    // World elevation of the body.
    double trimHeight() const;
    // Moves the body to world elevation `height`, the hook staying put.
    void setTrimHeight(double height);
    double chainDrop() const;
    // "ChainEnd", or a default chain straight down when it is unset.
    glm::dvec3 chainEndLocal() const;
    bool isHouseRiggingPoint() const;

    void syncSchemaFromGeometry();
    void applySchemaToGeometry();

    Connection *hangingConnection() const;
    void syncPlanConnection();
    // Flattens an attach parent away, then follows the host the hanging
    // connection names.
    void syncHostConnection();
    void followHost();

    const glm::dvec3 &chainEnd() const { return m_chainEnd.value(); }
    void setChainEnd(const glm::dvec3 &end) { m_chainEnd.setValue(end); }

protected:
    AttributeVector m_chainEnd;

private:
    void subscribeToHost();

    QMetaObject::Connection m_planConnection;
    QMetaObject::Connection m_hostConnection;
    QPointer<SceneObject> m_host;
    bool m_syncingSchema = false;
    bool m_followingHost = false;
};

} // namespace VRO
