/*
 * Registers the attributes of an object type and gives a new type full visibility and opaque
 * colours.
 */
#include "scene/data/ObjectType.h"

namespace VRO {

ObjectType::ObjectType()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_description, QStringLiteral("Description"));
    addAttribute(&m_visibility, QStringLiteral("Visibility"));
    addAttribute(&m_stackOrder, QStringLiteral("StackOrder"));
    addAttribute(&m_parent, QStringLiteral("Parent"));
    addAttribute(&m_strokeColour, QStringLiteral("StrokeColour"));
    addAttribute(&m_fillColour, QStringLiteral("FillColour"));
    addAttribute(&m_attributeSchema, QStringLiteral("AttributeSchema"));
    m_visibility.setValue(1.0);
    // Colours are ARGB packed in a signed int. Opaque black does not fit as a positive int, hence
    // the cast; -1 has all bits set, which is opaque white.
    m_strokeColour.setValue(int(0xFF000000u));
    m_fillColour.setValue(-1);
}

QString ObjectType::typeName() const
{
    return QStringLiteral("ObjectType");
}

} // namespace VRO
