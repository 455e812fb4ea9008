#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace VRO {

class Attribute;
class Document;

// The attributes of one object, in registration order and by name. Owns
// neither the attributes nor the document.
class AttributeContainer
{
public:
    AttributeContainer();
    virtual ~AttributeContainer();

    void addAttribute(Attribute *attribute, const QString &name);
    Attribute *attributeByName(const QString &name) const;
    const std::vector<Attribute *> &attributes() const { return m_attributes; }

    void setOwnerDocument(Document *document) { m_ownerDocument = document; }
    Document *ownerDocument() const { return m_ownerDocument; }

    QVariantMap attributesToVariantMap() const;
    void attributesFromVariantMap(const QVariantMap &map);
    QVariantMap attributeModifiedTimesToMap() const;
    void attributeModifiedTimesFromMap(const QVariantMap &map);

private:
    std::vector<Attribute *> m_attributes;
    QHash<QString, Attribute *> m_byName;
    Document *m_ownerDocument = nullptr;
};

} // namespace VRO
