#pragma once

#include "scene/data/document/Attribute.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace VRO {

class AttributeContainer;
class AttributeNameIndex;
class Document;

// Where the attributes of a class lie in its objects, as byte offsets from
// the container, shared by every object registering the same ones.
struct AttributeLayoutView
{
    const std::int32_t *offsets = nullptr;
    std::uint32_t count = 0;
};

// The attributes of one container in registration order, read in place:
// stays good while the container lives and gains no attribute.
class AttributeList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Attribute *;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Attribute *;

        const_iterator() = default;
        // The attribute at `position` of `owner`.
        const_iterator(const AttributeContainer *owner, size_t position) : m_owner(owner), m_at(position) {}
        Attribute *operator*() const;
        Attribute *operator[](difference_type offset) const { return *(*this + offset); }
        const_iterator &operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        const_iterator &operator--() { --m_at; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_at; return was; }
        const_iterator &operator+=(difference_type offset)
        {
            m_at = size_t(difference_type(m_at) + offset);
            return *this;
        }
        const_iterator &operator-=(difference_type offset) { return *this += -offset; }
        friend const_iterator operator+(const_iterator it, difference_type offset) { return it += offset; }
        friend const_iterator operator+(difference_type offset, const_iterator it) { return it += offset; }
        friend const_iterator operator-(const_iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return difference_type(a.m_at) - difference_type(b.m_at);
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_at <=> b.m_at; }

    private:
        const AttributeContainer *m_owner = nullptr;
        size_t m_at = 0;
    };
    using iterator = const_iterator;
    using value_type = Attribute *;
    using size_type = size_t;

    // The attributes of `owner`.
    explicit AttributeList(const AttributeContainer *owner) : m_owner(owner) {}
    const_iterator begin() const { return {m_owner, 0}; }
    const_iterator end() const { return {m_owner, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    size_t size() const;
    bool empty() const { return size() == 0; }
    Attribute *operator[](size_t position) const { return *const_iterator(m_owner, position); }
    Attribute *front() const { return (*this)[0]; }
    Attribute *back() const { return (*this)[size() - 1]; }
    std::vector<Attribute *> toVector() const { return {begin(), end()}; }
    friend bool operator==(const AttributeList &a, const AttributeList &b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    const AttributeContainer *m_owner;
};

// The attributes of one object, in registration order and by name. Owns
// neither the attributes nor the document. Attributes that are members of
// the object are found through their class's shared layout, so an object
// holds no list of its own for them.
class AttributeContainer
{
public:
    AttributeContainer();
    // A copy names the same attributes, those of `other`.
    AttributeContainer(const AttributeContainer &other);
    AttributeContainer &operator=(const AttributeContainer &other);
    virtual ~AttributeContainer();

    void addAttribute(Attribute *attribute, const QString &name);
    // The same for an attribute held apart from the object (a run-time
    // schema's): it is kept by its address, not in the class's layout.
    void addHeldAttribute(Attribute *attribute, const QString &name);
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
    AttributeList attributes() const { return AttributeList(this); }
    size_t attributeCount() const { return m_layout->count + (m_held ? m_held->size() : 0); }
    // The attribute at `position` of attributes().
    Attribute *attributeAt(size_t position) const
    {
        if (position < m_layout->count)
            return reinterpret_cast<Attribute *>(const_cast<char *>(reinterpret_cast<const char *>(this))
                                                 + m_layout->offsets[position]);
        return (*m_held)[position - m_layout->count];
    }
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
    void addAt(Attribute *attribute, const QString &name, bool member);

    static const AttributeLayoutView s_noLayout;
    const AttributeLayoutView *m_layout = &s_noLayout;
    // The attributes after the layout's, by address: those held apart and
    // any registered after one of them.
    std::unique_ptr<std::vector<Attribute *>> m_held;
    // Built on first look-up, usually shared by every object of the same
    // layout; attributes added after it are found by a short scan.
    mutable std::atomic<const AttributeNameIndex *> m_nameIndex{nullptr};
    Document *m_ownerDocument = nullptr;
};

inline Attribute *AttributeList::const_iterator::operator*() const
{
    return m_owner->attributeAt(m_at);
}

inline size_t AttributeList::size() const
{
    return m_owner->attributeCount();
}

template <typename Fn>
void AttributeContainer::forEachLinkAttribute(Fn fn) const
{
    const size_t count = attributeCount();
    if (count == 0)
        return;
    int indexed = 0;
    for (int position : linkPositions(&indexed))
        fn(attributeAt(size_t(position)));
    for (size_t i = size_t(indexed); i < count; ++i)
        if (Attribute *attribute = attributeAt(i); attribute->isLinkAttribute())
            fn(attribute);
}

} // namespace VRO
