/*
 * Registers the paper settings of a sheet and gives a new one its starting values. A
 * GeneralSceneDescription counts as a sheet when its "PaperSetup" link leads to an object of this
 * class, and its findForSheet follows the same link to get from a sheet to its space.
 */
#include "scene/data/PaperProperties.h"

namespace VRO {

PaperProperties::PaperProperties()
{
    addAttribute(&m_paperSize, QStringLiteral("PaperSize"));
    addAttribute(&m_orientation, QStringLiteral("Orientation"));
    addAttribute(&m_unit, QStringLiteral("Unit"));
    addAttribute(&m_customWidth, QStringLiteral("CustomWidth"));
    addAttribute(&m_customHeight, QStringLiteral("CustomHeight"));
    addAttribute(&m_marginLeft, QStringLiteral("MarginLeft"));
    addAttribute(&m_marginTop, QStringLiteral("MarginTop"));
    addAttribute(&m_marginRight, QStringLiteral("MarginRight"));
    addAttribute(&m_marginBottom, QStringLiteral("MarginBottom"));
    // No target is set in this constructor, so code that follows the link must handle a sheet
    // without a layout.
    addAttribute(&m_titleBlockLayout, QStringLiteral("TitleBlockLayout"));
    // A3 landscape with 10 mm margins.
    m_label.setValue(QStringLiteral("Sheet 1"));
    m_paperSize.setValue(1);
    m_orientation.setValue(1);
    m_customWidth.setValue(297.0);
    m_customHeight.setValue(210.0);
    m_marginLeft.setValue(10.0);
    m_marginTop.setValue(10.0);
    m_marginRight.setValue(10.0);
    m_marginBottom.setValue(10.0);
}

QString PaperProperties::typeName() const
{
    return QStringLiteral("PaperProperties");
}

} // namespace VRO
