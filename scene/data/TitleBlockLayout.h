#pragma once

#include "scene/data/DocumentObject.h"

namespace VRO {

// The arrangement of slots that a sheet's title block follows; the slots are
// kept as JSON text.
class TitleBlockLayout : public DocumentObject
{
    Q_OBJECT

public:
    TitleBlockLayout();

    QString typeName() const override;

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    const QString &slotsJson() const { return m_slotsJson.value(); }
    void setSlotsJson(const QString &json) { m_slotsJson.setValue(json); }

protected:
    AttributeString m_name;
    AttributeString m_slotsJson;
    AttributeString m_originRef;
};

} // namespace VRO
