/*
 * Registers a text's box, font, layout, run and block metadata and dynamic field settings as named
 * attributes, then sets its starting look. The box size also decides whether the text counts as a
 * closed footprint for extrusion.
 */
#include "scene/data/TextObject.h"

namespace VRO {

TextObject::TextObject()
{
    addAttribute(&m_topLeft, QStringLiteral("TopLeft"));
    addAttribute(&m_width, QStringLiteral("Width"));
    addAttribute(&m_height, QStringLiteral("Height"));
    addAttribute(&m_richText, QStringLiteral("RichText"));
    addAttribute(&m_fontSize, QStringLiteral("FontSize"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_fontBold, QStringLiteral("FontBold"));
    addAttribute(&m_fontItalic, QStringLiteral("FontItalic"));
    addAttribute(&m_fontUnderline, QStringLiteral("FontUnderline"));
    addAttribute(&m_fontStrikethrough, QStringLiteral("FontStrikethrough"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_alignment, QStringLiteral("Alignment"));
    addAttribute(&m_listType, QStringLiteral("ListType"));
    addAttribute(&m_verticalAnchor, QStringLiteral("VerticalAnchor"));
    addAttribute(&m_runsMetadata, QStringLiteral("RunsMetadata"));
    addAttribute(&m_blocksMetadata, QStringLiteral("BlocksMetadata"));
    addAttribute(&m_isDynamic, QStringLiteral("IsDynamic"));
    addAttribute(&m_dynamicTag, QStringLiteral("DynamicTag"));
    addAttribute(&m_dynamicPrompt, QStringLiteral("DynamicPrompt"));
    addAttribute(&m_dynamicDefault, QStringLiteral("DynamicDefault"));
    addAttribute(&m_dynamicFlags, QStringLiteral("DynamicFlags"));
    m_label.setValue(QStringLiteral("Text"));
    m_fontSize.setValue(12.0);
    // As a 32-bit int, -1 has all bits set, the same as 0xFFFFFFFF.
    m_textColor.setValue(-1);
    // A text has no outline and no fill of its own.
    m_appearance.strokeColor.setValue(0);
    // These override what the base class set up for the shared appearance, so they must stay in
    // this constructor, which runs after the base one.
    m_appearance.fillOpacity.setValue(0.0);
}

QString TextObject::typeName() const
{
    return QStringLiteral("TextObject");
}

bool TextObject::extrusionFootprintClosed() const
{
    // Both sides must be positive: 200 by 50 is closed, while 200 by 0 or -200 by 50 is not.
    return m_width.value() > 0.0 && m_height.value() > 0.0;
}

} // namespace VRO
