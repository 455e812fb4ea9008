#include "scene/data/paperwork/ProjectInfo.h"

#include "scene/data/document/Document.h"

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
    // Known by the stored type name, as sheets are.
    for (const auto &object : document->objects()) {
        if (object->typeName() == QLatin1String("ProjectInfo"))
            return qobject_cast<ProjectInfo *>(object.get());
    }
    return nullptr;
}

ProjectInfo *ProjectInfo::findOrCreate(Document *document)
{
    if (!document)
        return nullptr;
    if (ProjectInfo *info = find(document))
        return info;
    return document->addObject<ProjectInfo>();
}

QList<QPair<QString, QString>> ProjectInfo::customFields() const
{
    const std::vector<QString> &names = m_customFieldNames.value();
    const std::vector<QString> &values = m_customFieldValues.value();
    QList<QPair<QString, QString>> fields;
    for (std::size_t i = 0; i < names.size(); ++i)
        fields.append({names[i], i < values.size() ? values[i] : QString()});
    return fields;
}

void ProjectInfo::setCustomFields(const QList<QPair<QString, QString>> &fields)
{
    std::vector<QString> names;
    std::vector<QString> values;
    for (const auto &field : fields) {
        const QString name = field.first.trimmed();
        if (name.isEmpty())
            continue;
        names.push_back(name);
        values.push_back(field.second);
    }
    m_customFieldNames.setValue(names);
    m_customFieldValues.setValue(values);
}

QString ProjectInfo::customFieldValue(const QString &name, bool *found) const
{
    if (found)
        *found = false;
    const std::vector<QString> &names = m_customFieldNames.value();
    const std::vector<QString> &values = m_customFieldValues.value();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return i < values.size() ? values[i] : QString();
        }
    }
    return QString();
}

} // namespace VRO
