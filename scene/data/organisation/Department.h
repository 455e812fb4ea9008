#pragma once

#include "scene/data/document/DocumentObject.h"

namespace VRO {

// A flat organisation category; scene objects refer to it through their
// "Department" link.
class Department : public DocumentObject
{
    Q_OBJECT

public:
    Department();

    QString typeName() const override;

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    const QString &description() const { return m_description.value(); }
    void setDescription(const QString &description) { m_description.setValue(description); }
    // Used as it is: no ancestry, no upper bound.
    double visibility() const { return m_visibility.value(); }
    void setVisibility(double visibility) { m_visibility.setValue(visibility); }
    int stackOrder() const { return m_stackOrder.value(); }
    void setStackOrder(int order) { m_stackOrder.setValue(order); }

protected:
    AttributeString m_name;
    AttributeString m_description;
    AttributeFloat m_visibility;
    AttributeInt m_stackOrder;
};

} // namespace VRO
