#pragma once

#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/drawing/Appearance2D.h"

#include <memory>
#include <vector>

namespace VRO {

// Classifies placed objects; types form a tree through "Parent". Scene
// objects refer to a type through their "ObjectType" link. Walks up the tree
// stop after 64 ancestors, so a cycle of parent links cannot hang them.
class ObjectType : public DocumentObject
{
    Q_OBJECT

public:
    static constexpr int maxAncestors = 64;

    ObjectType();

    QString typeName() const override;
    // Also clears "Parent" when the parent leaves the document.
    void onReferencedObjectRemoved(DocumentObject *removed) override;

    // The type "Parent" resolves to; null for a top-level type (no link, an
    // unresolved link or a link to something that is not a type).
    ObjectType *parentType() const;
    // Smallest of 1, the own "Visibility" and those of the ancestors.
    double effectiveVisibility() const;
    // Smallest of 1 and the ancestors' "Visibility", the own value left out.
    double ancestorVisibility() const;
    bool isAncestorOf(const ObjectType *other) const;
    int depth() const;
    // Ancestor names, farthest first, and the own name joined by "-".
    QString displayPath() const;
    // Direct children, in the dependency graph's (undefined) order.
    std::vector<ObjectType *> childTypes() const;

    // Parsed once per schema text, as a thousand fixtures of one type would
    // parse the same JSON a thousand times. The reference holds until the
    // schema changes; like the whole object, for its document's thread only.
    const std::vector<AttributeDefinition> &attributeDefinitions() const;
    // The same definitions, shared: objects that take their schema from the
    // type hold them rather than a copy each. Never changed once parsed.
    std::shared_ptr<const std::vector<AttributeDefinition>> sharedAttributeDefinitions() const;
    // Recorded and signalled like any attribute write.
    void setAttributeDefinitions(const std::vector<AttributeDefinition> &definitions);

    // Parents before their subtrees; siblings (and roots) by higher
    // "StackOrder" first, then by identifier. Types caught in a parent cycle
    // are left out with everything below them.
    static std::vector<ObjectType *> flattenedHierarchy(const std::vector<ObjectType *> &types);

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    const QString &description() const { return m_description.value(); }
    void setDescription(const QString &description) { m_description.setValue(description); }
    double visibility() const { return m_visibility.value(); }
    void setVisibility(double visibility) { m_visibility.setValue(visibility); }
    int stackOrder() const { return m_stackOrder.value(); }
    void setStackOrder(int order) { m_stackOrder.setValue(order); }
    AttributeLink &parentLink() { return m_parent; }
    const AttributeLink &parentLink() const { return m_parent; }
    int strokeColour() const { return m_strokeColour.value(); }
    void setStrokeColour(int argb) { m_strokeColour.setValue(argb); }
    int fillColour() const { return m_fillColour.value(); }
    void setFillColour(int argb) { m_fillColour.setValue(argb); }
    const QString &attributeSchema() const { return m_attributeSchema.value(); }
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

private:
    mutable QString m_parsedSchema;
    mutable std::shared_ptr<const std::vector<AttributeDefinition>> m_parsedDefinitions;
    mutable bool m_parsed = false;
};

} // namespace VRO
