#include "scene/data/document/AttributeContainer.h"

#include "scene/data/document/Attribute.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace VRO {

// Name -> position for the first `count` attributes of a layout. A shared
// one never changes; an object's own one grows with its attributes.
class AttributeNameIndex
{
public:
    AttributeNameIndex(const std::vector<Attribute *> &attributes, size_t layoutHash)
        : hash(layoutHash)
    {
        names.reserve(attributes.size());
        positions.reserve(qsizetype(attributes.size()));
        byName.reserve(attributes.size());
        for (size_t i = 0; i < attributes.size(); ++i) {
            names.push_back(attributes[i]->name());
            positions.insert(names.back(), int(i)); // a later duplicate wins
            sortIn(int(i));
            linkAt.push_back(attributes[i]->isLinkAttribute());
            if (linkAt.back())
                links.push_back(int(i));
        }
    }

    AttributeNameIndex(const AttributeNameIndex &other) = default;

    int count() const { return int(names.size()); }
    void append(const Attribute *attribute)
    {
        names.push_back(attribute->name());
        positions.insert(names.back(), int(names.size()) - 1);
        sortIn(int(names.size()) - 1);
        linkAt.push_back(attribute->isLinkAttribute());
        if (linkAt.back())
            links.push_back(int(names.size()) - 1);
    }
    int position(const QString &name) const { return positions.value(name, -1); }

    // Position of an ASCII name without making a QString of it. Rows list
    // their names in sorted order, so `*cursor` (where the last one was
    // found) is usually right at once.
    int position(QLatin1StringView name, int *cursor) const
    {
        const size_t hint = size_t(*cursor);
        if (hint < byName.size() && names[size_t(byName[hint])] == name) {
            *cursor = int(hint) + 1;
            return byName[hint];
        }
        const auto it = std::lower_bound(byName.cbegin(), byName.cend(), name, [this](int at, QLatin1StringView key) {
            return QString::compare(names[size_t(at)], key, Qt::CaseSensitive) < 0;
        });
        if (it == byName.cend() || names[size_t(*it)] != name)
            return -1;
        *cursor = int(it - byName.cbegin()) + 1;
        return *it;
    }

    bool sameLayout(const std::vector<Attribute *> &attributes) const
    {
        if (attributes.size() != names.size())
            return false;
        for (size_t i = 0; i < names.size(); ++i) {
            const QString &a = names[i];
            const QString &b = attributes[i]->name();
            // Literal names of one class share their data: skip the compare.
            if (!(a.constData() == b.constData() && a.size() == b.size()) && a != b)
                return false;
            // The same names of another kind (a schema attribute) are another layout.
            if (attributes[i]->isLinkAttribute() != bool(linkAt[i]))
                return false;
        }
        return true;
    }

    const size_t hash; // of the layout when first built
    std::vector<QString> names;
    QHash<QString, int> positions;
    std::vector<int> byName; // positions that win their name, sorted by name
    std::vector<int> links; // positions of link attributes, ascending
    std::vector<char> linkAt; // per position: a link attribute
    bool shared = false;

private:
    void sortIn(int at)
    {
        const QString &name = names[size_t(at)];
        const auto it = std::lower_bound(byName.begin(), byName.end(), name, [this](int other, const QString &key) {
            return QString::compare(names[size_t(other)], key, Qt::CaseSensitive) < 0;
        });
        if (it != byName.end() && names[size_t(*it)] == name)
            *it = at;
        else
            byName.insert(it, at);
    }
};

namespace {

// Attributes added after a shared index are scanned; past this many the
// object takes its own copy of the index and keeps it up to date.
constexpr int kMaxUnindexed = 8;
// Bounds the process-wide cache: layouts grown from run-time schemas could
// otherwise each stay for good. Past it an object keeps its own index.
constexpr size_t kMaxSharedNames = 1 << 16;

// Objects of one class register the same names in the same order, so the
// class and the number of attributes find the candidate layouts and
// sameLayout() settles it; hashing every name for every object costs more.
size_t layoutHash(const std::type_info &type, const std::vector<Attribute *> &attributes)
{
    return qHashMulti(0, type.hash_code(), attributes.size());
}

// Indexes shared by every object of the same layout. Published indexes are
// never changed or freed, so a reader needs the lock only to find one.
class LayoutCache
{
public:
    static LayoutCache &instance()
    {
        static LayoutCache *cache = new LayoutCache; // outlives every object
        return *cache;
    }

    const AttributeNameIndex *find(size_t hash, const std::vector<Attribute *> &attributes) const
    {
        std::shared_lock lock(m_mutex);
        return findLocked(hash, attributes);
    }

    // The cached index equal to `built`, or `built` now cached; null if the
    // cache is full, leaving `built` with the caller.
    const AttributeNameIndex *publish(std::unique_ptr<AttributeNameIndex> &built,
                                      const std::vector<Attribute *> &attributes)
    {
        std::unique_lock lock(m_mutex);
        if (const AttributeNameIndex *found = findLocked(built->hash, attributes))
            return found;
        if (m_names + built->names.size() > kMaxSharedNames)
            return nullptr;
        m_names += built->names.size();
        built->shared = true;
        const AttributeNameIndex *published = built.release();
        m_byHash.emplace(published->hash, published);
        return published;
    }

private:
    const AttributeNameIndex *findLocked(size_t hash, const std::vector<Attribute *> &attributes) const
    {
        const auto range = m_byHash.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second->sameLayout(attributes))
                return it->second;
        return nullptr;
    }

    mutable std::shared_mutex m_mutex;
    std::unordered_multimap<size_t, const AttributeNameIndex *> m_byHash;
    size_t m_names = 0;
};

// Attributes the next container made on this thread will hold; see
// expectAttributes().
thread_local size_t t_expectedAttributes = 0;

} // namespace

void AttributeContainer::expectAttributes(size_t count)
{
    t_expectedAttributes = count;
}

AttributeContainer::AttributeContainer()
{
    if (t_expectedAttributes > 0) {
        m_attributes.reserve(t_expectedAttributes);
        t_expectedAttributes = 0;
    }
}

AttributeContainer::AttributeContainer(const AttributeContainer &other)
    : m_attributes(other.m_attributes)
    , m_ownerDocument(other.m_ownerDocument)
{
}

AttributeContainer &AttributeContainer::operator=(const AttributeContainer &other)
{
    if (this != &other) {
        dropNameIndex();
        m_attributes = other.m_attributes;
        m_ownerDocument = other.m_ownerDocument;
    }
    return *this;
}

AttributeContainer::~AttributeContainer()
{
    dropNameIndex();
}

void AttributeContainer::dropNameIndex()
{
    const AttributeNameIndex *index = m_nameIndex.exchange(nullptr, std::memory_order_acq_rel);
    if (index && !index->shared)
        delete index;
}

void AttributeContainer::addAttribute(Attribute *attribute, const QString &name)
{
    if (!attribute)
        return;
    attribute->setName(name);
    attribute->setContainer(this);
    // Objects have dozens of attributes: skip the smallest growth steps.
    if (m_attributes.capacity() == 0)
        m_attributes.reserve(16);
    m_attributes.push_back(attribute);
    // No look-up runs during a change, so the index may be changed here.
    const AttributeNameIndex *index = m_nameIndex.load(std::memory_order_relaxed);
    if (!index)
        return;
    if (!index->shared) {
        const_cast<AttributeNameIndex *>(index)->append(attribute);
        return;
    }
    if (int(m_attributes.size()) - index->count() <= kMaxUnindexed)
        return;
    auto own = std::make_unique<AttributeNameIndex>(*index);
    own->shared = false;
    for (size_t i = size_t(own->count()); i < m_attributes.size(); ++i)
        own->append(m_attributes[i]);
    m_nameIndex.store(own.release(), std::memory_order_release);
}

const AttributeNameIndex *AttributeContainer::nameIndex() const
{
    if (const AttributeNameIndex *index = m_nameIndex.load(std::memory_order_acquire))
        return index;
    LayoutCache &cache = LayoutCache::instance();
    const size_t hash = layoutHash(typeid(*this), m_attributes);
    const AttributeNameIndex *index = cache.find(hash, m_attributes);
    std::unique_ptr<AttributeNameIndex> own;
    if (!index) {
        own = std::make_unique<AttributeNameIndex>(m_attributes, hash);
        index = cache.publish(own, m_attributes);
        if (!index)
            index = own.get();
    }
    // Concurrent first look-ups on one object: the first to publish wins.
    const AttributeNameIndex *expected = nullptr;
    if (!m_nameIndex.compare_exchange_strong(expected, index, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
        return expected; // `own`, if any, was never seen by anyone else
    if (own && index == own.get())
        own.release(); // now held by this container
    return index;
}

const std::vector<int> &AttributeContainer::linkPositions(int *indexed) const
{
    const AttributeNameIndex *index = nameIndex();
    *indexed = index->count();
    return index->links;
}

namespace {

// Looks among the attributes added after the index first: later attributes
// win over earlier ones of the same name. `inIndex` finds the position in it.
template <typename Name, typename InIndex>
Attribute *findByName(const std::vector<Attribute *> &attributes, const AttributeNameIndex &index, const Name &name,
                      InIndex inIndex)
{
    for (int i = int(attributes.size()) - 1; i >= index.count(); --i)
        if (attributes[size_t(i)]->name() == name)
            return attributes[size_t(i)];
    const int position = inIndex();
    return position >= 0 ? attributes[size_t(position)] : nullptr;
}

} // namespace

Attribute *AttributeContainer::attributeByName(const QString &name) const
{
    if (m_attributes.empty())
        return nullptr;
    const AttributeNameIndex *index = nameIndex();
    return findByName(m_attributes, *index, name, [&] { return index->position(name); });
}

Attribute *AttributeContainer::attributeByName(QLatin1StringView name, int *cursor) const
{
    const int position = attributePosition(name, cursor);
    return position >= 0 ? m_attributes[size_t(position)] : nullptr;
}

const void *AttributeContainer::sharedLayout() const
{
    if (m_attributes.empty())
        return nullptr;
    const AttributeNameIndex *index = nameIndex();
    return index->shared && size_t(index->count()) == m_attributes.size() ? index : nullptr;
}

int AttributeContainer::attributePosition(QLatin1StringView name, int *cursor) const
{
    if (m_attributes.empty())
        return -1;
    const AttributeNameIndex *index = nameIndex();
    for (int i = int(m_attributes.size()) - 1; i >= index->count(); --i)
        if (m_attributes[size_t(i)]->name() == name)
            return i;
    return index->position(name, cursor);
}

QVariantMap AttributeContainer::attributesToVariantMap() const
{
    QVariantMap map;
    if (m_attributes.empty())
        return map;
    // Taken in name order (each name once, the later of equal names), every
    // entry goes in at the end without a search.
    const AttributeNameIndex *index = nameIndex();
    for (int position : index->byName)
        map.insert(map.cend(), m_attributes[size_t(position)]->name(), m_attributes[size_t(position)]->toVariant());
    for (size_t i = size_t(index->count()); i < m_attributes.size(); ++i)
        map.insert(m_attributes[i]->name(), m_attributes[i]->toVariant());
    return map;
}

void AttributeContainer::attributesFromVariantMap(const QVariantMap &map)
{
    if (m_attributes.empty())
        return;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (Attribute *attribute = attributeByName(it.key()))
            attribute->fromVariant(it.value());
}

QVariantMap AttributeContainer::attributeModifiedTimesToMap() const
{
    QVariantMap map;
    for (const Attribute *attribute : m_attributes)
        if (attribute->modifiedTime() != 0)
            map.insert(attribute->name(), QVariant::fromValue<quint32>(attribute->modifiedTime()));
    return map;
}

void AttributeContainer::attributeModifiedTimesFromMap(const QVariantMap &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (Attribute *attribute = attributeByName(it.key()))
            attribute->setModifiedTime(it.value().toUInt());
}

} // namespace VRO
