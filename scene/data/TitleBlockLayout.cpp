/*
 * Registers a layout's three string attributes under fixed names, by which the container's
 * look-ups and variant maps find them.
 */
#include "scene/data/TitleBlockLayout.h"

namespace VRO {

TitleBlockLayout::TitleBlockLayout()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_slotsJson, QStringLiteral("SlotsJson"));
    addAttribute(&m_originRef, QStringLiteral("OriginRef"));
}

QString TitleBlockLayout::typeName() const
{
    return QStringLiteral("TitleBlockLayout");
}

} // namespace VRO
