/*
 * Registers the table's grid text, schedule link, styling and built counts as named attributes,
 * then sets its starting look. Attributes given no value here, such as the maximum height and the
 * zebra switch, keep the initial state of their attribute type.
 */
#include "scene/data/ScheduleTableObject.h"

namespace VRO {

ScheduleTableObject::ScheduleTableObject()
{
    addAttribute(&m_scheduleTableGrid, QStringLiteral("ScheduleTableGrid"));
    addAttribute(&m_scheduleLink, QStringLiteral("ScheduleLink"));
    addAttribute(&m_textHeight, QStringLiteral("TextHeight"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_lineColor, QStringLiteral("LineColor"));
    addAttribute(&m_lineWidth, QStringLiteral("LineWidth"));
    addAttribute(&m_backgroundColor, QStringLiteral("BackgroundColor"));
    addAttribute(&m_headerBackground, QStringLiteral("HeaderBackground"));
    addAttribute(&m_maxHeight, QStringLiteral("MaxHeight"));
    addAttribute(&m_showHeader, QStringLiteral("ShowHeader"));
    addAttribute(&m_rowLines, QStringLiteral("RowLines"));
    addAttribute(&m_zebra, QStringLiteral("Zebra"));
    addAttribute(&m_zebraColor, QStringLiteral("ZebraColor"));
    addAttribute(&m_builtRowsPerCol, QStringLiteral("BuiltRowsPerCol"));
    addAttribute(&m_builtFlowCols, QStringLiteral("BuiltFlowCols"));
    addAttribute(&m_builtColCount, QStringLiteral("BuiltColCount"));
    m_label.setValue(QStringLiteral("Schedule Table"));
    m_textHeight.setValue(30.0);
    // These colours are above the int range as unsigned literals, so each is cast to keep its
    // bits: 0xFF000000 is stored as -16777216.
    m_textColor.setValue(int(0xFF000000u));
    m_lineColor.setValue(int(0xFF000000u));
    m_lineWidth.setValue(2.0);
    // As an int, -1 has the bits 0xFFFFFFFF, so it fits the same form as the other colours without
    // a cast.
    m_backgroundColor.setValue(-1);
    m_headerBackground.setValue(int(0xFFE6E6E6u));
    m_showHeader.setValue(true);
    m_rowLines.setValue(true);
    m_zebraColor.setValue(int(0xFFF2F2F2u));
}

QString ScheduleTableObject::typeName() const
{
    // Differs from the class name, so comparisons must use "ScheduleTable".
    return QStringLiteral("ScheduleTable");
}

} // namespace VRO
