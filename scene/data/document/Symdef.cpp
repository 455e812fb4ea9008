/*
 * Registers three string members as named attributes with the DocumentObject base and reports the
 * type name under which the object is known.
 */
#include "scene/data/document/Symdef.h"

namespace VRO {

Symdef::Symdef(QObject *parent)
    : DocumentObject(parent)
{
    addAttribute(&m_defName, QStringLiteral("DefName"));
    addAttribute(&m_geometryType, QStringLiteral("GeometryType"));
    addAttribute(&m_geometryParams, QStringLiteral("GeometryParams"));
}

Symdef::~Symdef() = default;

QString Symdef::typeName() const
{
    return QStringLiteral("Symdef");
}

} // namespace VRO
