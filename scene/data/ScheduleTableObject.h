/*
 * Declares a composite that keeps its schedule link, grid text, styling and built counts as
 * attribute members, which the constructor registers by name.
 */
#pragma once

#include "scene/data/CompositeObject.h"

namespace VRO {

// A placed schedule table, drawn from generated children.
class ScheduleTableObject : public CompositeObject
{
    Q_OBJECT

public:
    ScheduleTableObject();

    QString typeName() const override;

signals:
    void outOfDateChanged();

protected:
    AttributeString m_scheduleTableGrid;
    AttributeLink m_scheduleLink;
    AttributeFloat m_textHeight;
    AttributeString m_fontFamily;
    // Colours are signed ints, so one with its highest bit set reads as negative; compare bits,
    // not size.
    AttributeInt m_textColor;
    AttributeInt m_lineColor;
    AttributeFloat m_lineWidth;
    AttributeInt m_backgroundColor;
    AttributeInt m_headerBackground;
    AttributeFloat m_maxHeight;
    AttributeBool m_showHeader;
    AttributeBool m_rowLines;
    AttributeBool m_zebra;
    AttributeInt m_zebraColor;
    AttributeInt m_builtRowsPerCol;
    AttributeInt m_builtFlowCols;
    AttributeInt m_builtColCount;
};

} // namespace VRO
