/*
 * Sets the starting stroke and fill of a 2D shape and registers each attribute in the owner's
 * container under a fixed name. The container is handed addresses of members of this struct, so an
 * Appearance2D has to stay where it was built.
 */
#include "scene/data/drawing/Appearance2D.h"

#include "scene/data/document/AttributeContainer.h"

namespace VRO {

Appearance2D::Appearance2D(AttributeContainer *container)
{
    // Defaults go in while the attributes belong to no container, so they
    // record nothing and signal nothing.
    strokeColor.setValue(int(0xff000000u));
    strokeWidth.setValue(1.0);
    // As a 32-bit ARGB value, -1 is 0xffffffff, opaque white; the stroke colour above is opaque
    // black.
    fillColor.setValue(-1);
    fillOpacity.setValue(1.0);

    // Attributes without a default above keep the value their own constructor gives them.
    container->addAttribute(&strokeColor, QStringLiteral("StrokeColor"));
    container->addAttribute(&strokeWidth, QStringLiteral("StrokeWidth"));
    container->addAttribute(&strokeStyle, QStringLiteral("StrokeStyle"));
    container->addAttribute(&strokeInherited, QStringLiteral("StrokeInherited"));
    container->addAttribute(&useClassStrokeColor, QStringLiteral("UseClassStrokeColor"));
    container->addAttribute(&fillColor, QStringLiteral("FillColor"));
    container->addAttribute(&fillOpacity, QStringLiteral("FillOpacity"));
    container->addAttribute(&useClassFillColor, QStringLiteral("UseClassFillColor"));
    container->addAttribute(&fillType, QStringLiteral("FillType"));
    container->addAttribute(&fillTextureId, QStringLiteral("FillTextureId"));
    container->addAttribute(&fillTextureFit, QStringLiteral("FillTextureFit"));
    container->addAttribute(&fillGradient, QStringLiteral("FillGradient"));
    container->addAttribute(&fillFilter, QStringLiteral("FillFilter"));
    container->addAttribute(&fillClip, QStringLiteral("FillClip"));
    container->addAttribute(&isClosed, QStringLiteral("IsClosed"));
}

} // namespace VRO
