/*
 * Sets up the project details as named attributes and finds the object holding them by scanning a
 * document. Nothing is cached, so each lookup walks the object list again.
 */
#include "scene/data/ProjectInfo.h"

#include "scene/data/Document.h"

namespace VRO {

ProjectInfo::ProjectInfo()
{
    addAttribute(&m_projectName, QStringLiteral("ProjectName"));
    addAttribute(&m_client, QStringLiteral("Client"));
    addAttribute(&m_venue, QStringLiteral("Venue"));
    addAttribute(&m_drawnBy, QStringLiteral("DrawnBy"));
    addAttribute(&m_checkedBy, QStringLiteral("CheckedBy"));
    addAttribute(&m_company, QStringLiteral("Company"));
    addAttribute(&m_revision, QStringLiteral("Revision"));
    addAttribute(&m_customFieldNames, QStringLiteral("CustomFieldNames"));
    addAttribute(&m_customFieldValues, QStringLiteral("CustomFieldValues"));
    addAttribute(&m_defaultTitleBlockLayout, QStringLiteral("DefaultTitleBlockLayout"));
    addAttribute(&m_displayUnit, QStringLiteral("DisplayUnit"));
    m_label.setValue(QStringLiteral("Project Info"));
    // Starts at -1 rather than 0, so displayUnit() returns a negative number until a unit is set
    // and callers must allow for it.
    m_displayUnit.setValue(-1);
}

QString ProjectInfo::typeName() const
{
    return QStringLiteral("ProjectInfo");
}

ProjectInfo *ProjectInfo::find(const Document *document)
{
    if (!document)
        return nullptr;
    // List order decides when there are several: the first match wins.
    for (const auto &object : document->objects()) {
        if (auto *info = qobject_cast<ProjectInfo *>(object.get()))
            return info;
    }
    return nullptr;
}

} // namespace VRO
