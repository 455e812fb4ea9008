/*
 * Registers the scale bar's lengths, text settings and colours as named attributes, then gives
 * most of them starting values. No children are built here.
 */
#include "scene/data/ScaleBar.h"

namespace VRO {

ScaleBar::ScaleBar()
{
    addAttribute(&m_totalLength, QStringLiteral("TotalLength"));
    addAttribute(&m_majorInterval, QStringLiteral("MajorInterval"));
    addAttribute(&m_minorInterval, QStringLiteral("MinorInterval"));
    addAttribute(&m_unitFormat, QStringLiteral("UnitFormat"));
    addAttribute(&m_barHeight, QStringLiteral("BarHeight"));
    addAttribute(&m_textHeight, QStringLiteral("TextHeight"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_primaryColor, QStringLiteral("PrimaryColor"));
    addAttribute(&m_secondaryColor, QStringLiteral("SecondaryColor"));
    addAttribute(&m_lineColor, QStringLiteral("LineColor"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    m_label.setValue(QStringLiteral("Scale Bar"));
    // The defaults divide evenly: 50000 / 10000 gives 5 major intervals, and 10000 / 1000 gives 10
    // minor ones in each.
    m_totalLength.setValue(50000.0);
    m_majorInterval.setValue(10000.0);
    m_minorInterval.setValue(1000.0);
    m_unitFormat.setValue(QStringLiteral("Metric"));
    m_barHeight.setValue(100.0);
    m_textHeight.setValue(50.0);
    // The literal is unsigned because it exceeds the int range; the cast keeps its bits as
    // -16777216. The -1 below has the bits 0xffffffff.
    m_primaryColor.setValue(int(0xff000000u));
    m_secondaryColor.setValue(-1);
    m_lineColor.setValue(int(0xff000000u));
    m_textColor.setValue(int(0xff000000u));
}

QString ScaleBar::typeName() const
{
    return QStringLiteral("ScaleBar");
}

} // namespace VRO
