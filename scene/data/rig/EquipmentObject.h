#pragma once

#include "scene/data/geometry/StageMesh.h"
#include "scene/data/rig/AssetInstance.h"

#include <atomic>

namespace VRO {

class ObjectType;

// A placed piece of equipment: an asset instance whose values are the
// attributes of its object type's schema, read and written by name. It can
// always fall back to a glyph generated from its plan footprint.
class EquipmentObject : public AssetInstance
{
    Q_OBJECT

public:
    EquipmentObject();
    ~EquipmentObject() override;

    QString typeName() const override;
    // The four corners of localFootprint in world plan coordinates.
    QRectF worldBounds() const override;
    // The local origin, then the four corners of localFootprint.
    QList<QPointF> keyVertices() const override;
    bool hasGenerated2D() const override;

    // Schema values by name. A value counts only from an attribute of the
    // expected class; a float counts only when finite and above 1e-9.
    double schemaFloat(const QString &name, double fallback) const;
    QString schemaText(const QString &name) const;
    bool schemaBool(const QString &name, bool fallback) const;
    // Do nothing when the schema lacks an attribute of that name and class.
    void setSchemaFloat(const QString &name, double value);
    void setSchemaText(const QString &name, const QString &value);
    void setSchemaBool(const QString &name, bool value);

    // The sizes a rig member reads on every scan, each null without an
    // attribute of that name and class. Found once per set of attributes.
    struct RigSizeAttributes
    {
        const AttributeFloat *length = nullptr;
        const AttributeFloat *width = nullptr;
        const AttributeFloat *height = nullptr;
        const AttributeFloat *chordDiameter = nullptr;
        const AttributeFloat *diameter = nullptr;
        const AttributeString *crossSectionShape = nullptr;
    };
    const RigSizeAttributes &rigSizeAttributes() const;
    // What schemaFloat() makes of the attribute's value.
    static double schemaFloatValue(const AttributeFloat *attribute, double fallback);

    // "Name" of the linked object type; empty without one.
    QString equipmentTypeName() const;
    void applySchemaFromType(const ObjectType *type);

    // A custom top outline kept as {"pts":[[x,y],...]} in a text "footprint".
    void setFootprintPolygonLocal(const QList<QPointF> &points);
    QList<QPointF> footprintPolygonLocal() const;

    // The custom outline when it has three or more points, else the deck
    // outline of a "Stage Deck", else nothing.
    QList<QPointF> stageOutlineLocal(int segments) const;
    StageMesh::Params stageParams() const;
    // The plan footprint in local coordinates, by custom outline or type.
    QRectF localFootprint() const;

protected:
    // The rig member this is the plan half of rebuilds its mesh from the
    // new sizes, inside the same undo step as the edit.
    void onChanged() override;

private:
    struct RigSizeCache;
    // Attributes are only ever added, so the count tells a stale cache. A
    // replaced one stays reachable (and alive) from its successor, as a
    // reader on another thread may still hold it.
    mutable std::atomic<const RigSizeCache *> m_rigSizes{nullptr};
};

} // namespace VRO
