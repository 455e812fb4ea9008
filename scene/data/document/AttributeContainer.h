#pragma once

#include "scene/data/document/Attribute.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <vector>

namespace VRO {

class AttributeNameIndex;
class Document;

// The attributes of one object, in registration order and by name. Owns
// neither the attributes nor the document.
class AttributeContainer
{
public:
    AttributeContainer();
    AttributeContainer(const AttributeContainer &other);
    AttributeContainer &operator=(const AttributeContainer &other);
    virtual ~AttributeContainer();

    // The next container this thread constructs takes room for `count`
    // attributes at once (a class registers the same ones every time).
    static void expectAttributes(size_t count);

    void addAttribute(Attribute *attribute, const QString &name);
    Attribute *attributeByName(const QString &name) const;
    // The same for an ASCII name. Looking names up in sorted order with one
    // cursor (start at 0) finds each at once.
    Attribute *attributeByName(QLatin1StringView name, int *cursor) const;
    // The same for every container whose attribute names, in order, are
    // alike (and alike links), so that where a name look-up finds its
    // attribute can be kept per layout; null while this container holds
    // attributes of its own beyond them.
    const void *sharedLayout() const;
    // Where attributeByName(name, cursor) finds its attribute, or -1.
    int attributePosition(QLatin1StringView name, int *cursor) const;
    const std::vector<Attribute *> &attributes() const { return m_attributes; }
    // Calls fn(Attribute *) for each link attribute, in order. The positions
    // are known once per layout, so the other attributes are not touched.
    template <typename Fn>
    void forEachLinkAttribute(Fn fn) const;

    void setOwnerDocument(Document *document) { m_ownerDocument = document; }
    Document *ownerDocument() const { return m_ownerDocument; }

    QVariantMap attributesToVariantMap() const;
    void attributesFromVariantMap(const QVariantMap &map);
    QVariantMap attributeModifiedTimesToMap() const;
    void attributeModifiedTimesFromMap(const QVariantMap &map);

private:
    const AttributeNameIndex *nameIndex() const;
    // Positions of the link attributes among the first `*indexed` ones.
    const std::vector<int> &linkPositions(int *indexed) const;
    void dropNameIndex();

    std::vector<Attribute *> m_attributes;
    // Built on first look-up, usually shared by every object of the same
    // layout; attributes added after it are found by a short scan.
    mutable std::atomic<const AttributeNameIndex *> m_nameIndex{nullptr};
    Document *m_ownerDocument = nullptr;
};

template <typename Fn>
void AttributeContainer::forEachLinkAttribute(Fn fn) const
{
    if (m_attributes.empty())
        return;
    int indexed = 0;
    for (int position : linkPositions(&indexed))
        fn(m_attributes[size_t(position)]);
    for (size_t i = size_t(indexed); i < m_attributes.size(); ++i)
        if (m_attributes[i]->isLinkAttribute())
            fn(m_attributes[i]);
}

} // namespace VRO
