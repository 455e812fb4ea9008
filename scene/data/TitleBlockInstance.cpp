#include "scene/data/TitleBlockInstance.h"

namespace VRO {

TitleBlockInstance::TitleBlockInstance()
{
    addAttribute(&m_layoutLink, QStringLiteral("LayoutLink"));
    addAttribute(&m_sheetLink, QStringLiteral("SheetLink"));
    addAttribute(&m_renderMode, QStringLiteral("RenderMode"));
    addAttribute(&m_overrideTokens, QStringLiteral("OverrideTokens"));
    addAttribute(&m_overrideValues, QStringLiteral("OverrideValues"));
    addAttribute(&m_warnings, QStringLiteral("Warnings"));
    addAttribute(&m_usedTokens, QStringLiteral("UsedTokens"));
    m_label.setValue(QStringLiteral("Title Block"));
}

QString TitleBlockInstance::typeName() const
{
    return QStringLiteral("TitleBlockInstance");
}

} // namespace VRO
