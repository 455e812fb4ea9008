#pragma once

#include "scene/data/document/CompositeObject.h"

namespace VRO {

class Document;

// A graphic scale: up to 20 alternately filled segments (rectangle children
// 0-19), a number at every segment boundary (text children 20-40) and fine
// ticks inside the first segment (line children 41-60). Children a length
// does not need stay, collapsed.
class ScaleBar : public CompositeObject
{
    Q_OBJECT

public:
    static constexpr int kSegmentSlots = 20;
    static constexpr int kLabelSlots = 21;
    static constexpr int kTickSlots = 20;
    static constexpr int kChildCount = kSegmentSlots + kLabelSlots + kTickSlots;

    ScaleBar();

    QString typeName() const override;
    void recompute() override;
    QList<EditableAttribute> editableAttributes() const override;

    // Creates the 61 children once; nothing for a null document or when the
    // scale bar already has children.
    void buildChildren(Document *document);
    // Does nothing unless the scale bar holds exactly its 61 children.
    void regenerateChildren();

    double totalLength() const { return m_totalLength.value(); }
    void setTotalLength(double length) { m_totalLength.setValue(length); }
    double majorInterval() const { return m_majorInterval.value(); }
    void setMajorInterval(double interval) { m_majorInterval.setValue(interval); }
    double minorInterval() const { return m_minorInterval.value(); }
    void setMinorInterval(double interval) { m_minorInterval.setValue(interval); }
    const QString &unitFormat() const { return m_unitFormat.value(); }
    void setUnitFormat(const QString &format) { m_unitFormat.setValue(format); }
    double barHeight() const { return m_barHeight.value(); }
    void setBarHeight(double height) { m_barHeight.setValue(height); }
    double textHeight() const { return m_textHeight.value(); }
    void setTextHeight(double height) { m_textHeight.setValue(height); }

protected:
    AttributeFloat m_totalLength;
    AttributeFloat m_majorInterval;
    AttributeFloat m_minorInterval;
    AttributeString m_unitFormat;
    AttributeFloat m_barHeight;
    AttributeFloat m_textHeight;
    AttributeString m_fontFamily;
    AttributeInt m_primaryColor;
    AttributeInt m_secondaryColor;
    AttributeInt m_lineColor;
    AttributeInt m_textColor;
    bool m_regenerating = false;
};

} // namespace VRO
