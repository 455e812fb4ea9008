#pragma once

#include "render2d/providers/AssetInstanceViewProvider.h"

namespace VRO {

class EquipmentObject;

// Equipment draws a plan glyph generated from its type and footprint when no
// symbol or projection stands in for it.
class EquipmentViewProvider : public AssetInstanceViewProvider
{
    Q_OBJECT

public:
    EquipmentViewProvider(EquipmentObject *equipment, Scene2DRenderer *renderer, QObject *parent = nullptr);

    QPainterPath buildFallbackGlyph(const AssetInstance *instance) const override;
    // The glyph in the equipment's local coordinates; pure.
    static QPainterPath buildGeneratedGlyph(const EquipmentObject *equipment);
};

} // namespace VRO
