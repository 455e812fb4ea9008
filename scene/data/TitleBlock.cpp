/*
 * Registers the title block's texts, sheet link and styling as named attributes and sets a
 * starting look. The texts get no value here, and no children are built.
 */
#include "scene/data/TitleBlock.h"

namespace VRO {

TitleBlock::TitleBlock()
{
    addAttribute(&m_projectName, QStringLiteral("ProjectName"));
    addAttribute(&m_sheetTitle, QStringLiteral("SheetTitle"));
    addAttribute(&m_sheetNumber, QStringLiteral("SheetNumber"));
    addAttribute(&m_revision, QStringLiteral("Revision"));
    addAttribute(&m_scaleText, QStringLiteral("ScaleText"));
    addAttribute(&m_dateText, QStringLiteral("DateText"));
    addAttribute(&m_drawnBy, QStringLiteral("DrawnBy"));
    addAttribute(&m_checkedBy, QStringLiteral("CheckedBy"));
    addAttribute(&m_sheetLink, QStringLiteral("SheetLink"));
    addAttribute(&m_linkSheetName, QStringLiteral("LinkSheetName"));
    addAttribute(&m_textHeight, QStringLiteral("TextHeight"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_lineColor, QStringLiteral("LineColor"));
    addAttribute(&m_backgroundColor, QStringLiteral("BackgroundColor"));
    m_label.setValue(QStringLiteral("Title Block"));
    // New title blocks start with the sheet name linked; turning this off has to be an explicit
    // change.
    m_linkSheetName.setValue(true);
    m_textHeight.setValue(35.0);
    // The cast keeps the bits of a literal too large for int, storing -16777216; the -1 used for
    // the background has the bits 0xFFFFFFFF.
    m_textColor.setValue(int(0xFF000000u));
    m_lineColor.setValue(int(0xFF000000u));
    m_backgroundColor.setValue(-1);
}

QString TitleBlock::typeName() const
{
    return QStringLiteral("TitleBlock");
}

} // namespace VRO
