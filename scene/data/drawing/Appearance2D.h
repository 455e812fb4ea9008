#pragma once

#include "scene/data/document/AttributeKinds.h"

namespace VRO {

class AttributeContainer;

// How a 2D shape is stroked and filled. The attributes live in the owner's
// container, so they are stored, undone and copied with the owner's others.
struct Appearance2D
{
    enum FillType { Solid = 0, Texture = 1, Gradient = 2 };

    explicit Appearance2D(AttributeContainer *container);
    Appearance2D(const Appearance2D &) = delete;
    Appearance2D &operator=(const Appearance2D &) = delete;

    AttributeInt strokeColor;         // "StrokeColor", ARGB
    AttributeFloat strokeWidth;       // "StrokeWidth", tenths of a millimetre at 96 dpi
    AttributeInt strokeStyle;         // "StrokeStyle", 0 solid .. 4 dash-dot-dot
    AttributeBool strokeInherited;    // "StrokeInherited"
    AttributeBool useClassStrokeColor;// "UseClassStrokeColor"
    AttributeInt fillColor;           // "FillColor", ARGB
    AttributeFloat fillOpacity;       // "FillOpacity", 0 to 1
    AttributeBool useClassFillColor;  // "UseClassFillColor"
    AttributeInt fillType;            // "FillType", a FillType
    AttributeString fillTextureId;    // "FillTextureId", image asset id
    AttributeInt fillTextureFit;      // "FillTextureFit", 0 stretch, 1 fill, 2 fit, 3 tile
    AttributeString fillGradient;     // "FillGradient", GradientSpec JSON
    AttributeString fillFilter;       // "FillFilter", FilterSpec JSON
    AttributeString fillClip;         // "FillClip", clip outline JSON
    AttributeBool isClosed;           // "IsClosed"
};

} // namespace VRO
