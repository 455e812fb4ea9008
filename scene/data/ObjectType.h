#pragma once

#include "scene/data/Appearance2D.h"
#include "scene/data/DocumentObject.h"

namespace VRO {

// Classifies placed objects; types form a tree through "Parent". Scene
// objects refer to a type through their "ObjectType" link.
class ObjectType : public DocumentObject
{
    Q_OBJECT

public:
    ObjectType();

    QString typeName() const override;

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    AttributeLink &parentType() { return m_parent; }
    const AttributeLink &parentType() const { return m_parent; }
    int strokeColour() const { return m_strokeColour.value(); }
    void setStrokeColour(int argb) { m_strokeColour.setValue(argb); }
    int fillColour() const { return m_fillColour.value(); }
    void setFillColour(int argb) { m_fillColour.setValue(argb); }
    Appearance2D &appearance() { return m_appearance; }
    const Appearance2D &appearance() const { return m_appearance; }

protected:
    // Registered ahead of the type's own attributes.
    Appearance2D m_appearance{this};
    AttributeString m_name;
    AttributeString m_description;
    AttributeFloat m_visibility;
    AttributeInt m_stackOrder;
    AttributeLink m_parent;
    AttributeInt m_strokeColour;
    AttributeInt m_fillColour;
    AttributeString m_attributeSchema;
};

} // namespace VRO
