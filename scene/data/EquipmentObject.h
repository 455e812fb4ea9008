#pragma once

#include "scene/data/AssetInstance.h"

namespace VRO {

// A placed piece of equipment: an asset instance that can also draw a glyph
// generated from its own data.
class EquipmentObject : public AssetInstance
{
    Q_OBJECT

public:
    EquipmentObject();

    QString typeName() const override;
    bool hasGenerated2D() const override;
};

} // namespace VRO
