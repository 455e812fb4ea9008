#pragma once

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/rig/RigConnectable.h"

#include <QMetaObject>
#include <QPointer>

#include <array>
#include <optional>

namespace VRO {

class Connection;

// A run of soft goods (drape) along its local x axis, centred on its origin:
// end 0 at -GoodsWidth/2, end 1 at +GoodsWidth/2. Each end can hang from a
// host; the run re-places itself between the hang points when a host moves.
// The 2D half is the "Drape Footprint" spline, the 3D half the pleated drape.
class SoftGoodsObject : public ComputedGeometryObject, public RigConnectable
{
    Q_OBJECT

public:
    SoftGoodsObject();

    QString typeName() const override;
    void recompute() override;
    QList<EditableAttribute> editableAttributes() const override;
    void regenerateMesh() override;
    void onLinksRestored() override;

    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;
    // Hangs from its hosts without being re-parented onto them.
    bool followsHostRigidly() const override;

    Connection *endConnection(int end) const;
    SceneObject *endHost(int end) const;
    // Hangs an end on the target, or unhooks it for a null target id.
    void setEndHost(int end, const RigDropTarget &target);
    void syncHostConnections();
    void followHosts();

    // Places the run from world plan point a (end 0) to b (end 1); without
    // an elevation the current world z stays.
    void applyRun(const QPointF &a, const QPointF &b, std::optional<double> elevation);
    void setRunEnds(const QPointF &a, const QPointF &b);
    void dragEndpoint(int end, const QPointF &point);
    QList<QPointF> planEndpointsWorld() const;

    void buildChildren(Document *document);
    // Rewrites the footprint, then the mesh.
    void regenerateChildren();

    double goodsWidth() const { return m_goodsWidth.value(); }
    void setGoodsWidth(double width) { m_goodsWidth.setValue(width); }
    double drop() const { return m_drop.value(); }
    void setDrop(double drop) { m_drop.setValue(drop); }
    double fullness() const { return m_fullness.value(); }
    void setFullness(double fullness) { m_fullness.setValue(fullness); }

protected:
    AttributeFloat m_goodsWidth;
    AttributeFloat m_drop;
    AttributeFloat m_fullness;

private:
    void subscribeToHosts();

    bool m_regenerating = false;
    bool m_following = false;
    std::array<QMetaObject::Connection, 2> m_hostConnections;
    std::array<QPointer<SceneObject>, 2> m_hosts;
};

} // namespace VRO
