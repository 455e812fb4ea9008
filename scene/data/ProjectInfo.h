#pragma once

#include "scene/data/DocumentObject.h"

namespace VRO {

// The document's project information: names, people, revision, custom
// fields, the layout new sheets take and the preferred display unit.
class ProjectInfo : public DocumentObject
{
    Q_OBJECT

public:
    ProjectInfo();

    QString typeName() const override;

    // The document's project information: its first such object, or null.
    static ProjectInfo *find(const Document *document);

    AttributeLink &defaultTitleBlockLayout() { return m_defaultTitleBlockLayout; }
    const AttributeLink &defaultTitleBlockLayout() const { return m_defaultTitleBlockLayout; }
    int displayUnit() const { return m_displayUnit.value(); }

protected:
    AttributeString m_projectName;
    AttributeString m_client;
    AttributeString m_venue;
    AttributeString m_drawnBy;
    AttributeString m_checkedBy;
    AttributeString m_company;
    AttributeString m_revision;
    AttributeStringList m_customFieldNames;
    AttributeStringList m_customFieldValues;
    AttributeLink m_defaultTitleBlockLayout;
    AttributeInt m_displayUnit;
};

} // namespace VRO
