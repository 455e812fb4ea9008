#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A block of rich text in a box extending from "TopLeft" by "Width" and "Height".
class TextObject : public SceneObject2D
{
    Q_OBJECT

public:
    TextObject();

    QString typeName() const override;
    // Closed exactly when the box has a size (a NaN counts as no size).
    bool extrusionFootprintClosed() const override;

    double width() const { return m_width.value(); }
    void setWidth(double width) { m_width.setValue(width); }
    double height() const { return m_height.value(); }
    void setHeight(double height) { m_height.setValue(height); }

protected:
    AttributeVector m_topLeft;
    AttributeFloat m_width;
    AttributeFloat m_height;
    AttributeString m_richText;
    AttributeFloat m_fontSize;
    AttributeString m_fontFamily;
    AttributeBool m_fontBold;
    AttributeBool m_fontItalic;
    AttributeBool m_fontUnderline;
    AttributeBool m_fontStrikethrough;
    AttributeInt m_textColor;
    AttributeInt m_alignment;
    AttributeInt m_listType;
    AttributeInt m_verticalAnchor;
    AttributeString m_runsMetadata;
    AttributeString m_blocksMetadata;
    AttributeBool m_isDynamic;
    AttributeString m_dynamicTag;
    AttributeString m_dynamicPrompt;
    AttributeString m_dynamicDefault;
    AttributeInt m_dynamicFlags;
};

} // namespace VRO
