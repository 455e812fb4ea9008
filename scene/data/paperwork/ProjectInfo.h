#pragma once

#include "scene/data/document/DocumentObject.h"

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
    // The document's project information, added (inside the caller's
    // transaction) when it has none; null without a document.
    static ProjectInfo *findOrCreate(Document *document);

    // (name, value) pairs of the parallel name and value lists.
    QList<QPair<QString, QString>> customFields() const;
    // Names are trimmed and pairs with an empty name left out; values are
    // kept as typed.
    void setCustomFields(const QList<QPair<QString, QString>> &fields);
    // The value of the first custom field named so, without regard to case;
    // empty when none matches or it has no value. `found` tells a field with
    // an empty value from a missing one.
    QString customFieldValue(const QString &name, bool *found = nullptr) const;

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
