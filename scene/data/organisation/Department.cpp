/*
 * Registers the attributes of a flat organisation category under their names and starts it with a
 * visibility of 1.0.
 */
#include "scene/data/organisation/Department.h"

namespace VRO {

Department::Department()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_description, QStringLiteral("Description"));
    addAttribute(&m_visibility, QStringLiteral("Visibility"));
    addAttribute(&m_stackOrder, QStringLiteral("StackOrder"));
    m_visibility.setValue(1.0);
}

QString Department::typeName() const
{
    return QStringLiteral("Department");
}

} // namespace VRO
