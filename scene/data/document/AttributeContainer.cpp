#include "scene/data/document/AttributeContainer.h"

#include "scene/data/document/Attribute.h"

#include <algorithm>
#include <array>
#include <deque>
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
    AttributeNameIndex(const AttributeList &attributes, size_t layoutHash)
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

    bool sameLayout(const AttributeList &attributes) const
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
size_t layoutHash(const std::type_info &type, const AttributeList &attributes)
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

    const AttributeNameIndex *find(size_t hash, const AttributeList &attributes) const
    {
        std::shared_lock lock(m_mutex);
        return findLocked(hash, attributes);
    }

    // The cached index equal to `built`, or `built` now cached; null if the
    // cache is full, leaving `built` with the caller.
    const AttributeNameIndex *publish(std::unique_ptr<AttributeNameIndex> &built,
                                      const AttributeList &attributes)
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
    const AttributeNameIndex *findLocked(size_t hash, const AttributeList &attributes) const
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

// Members lie within their object: an attribute farther off is not one of
// its class's and is kept by address.
constexpr std::intptr_t kFarthestMember = std::intptr_t(1) << 20;
// Bounds the layouts kept for good; past it attributes are kept by address.
constexpr size_t kMaxLayouts = size_t(1) << 15;

// A layout and those that continue it by one more offset.
struct LayoutNode : AttributeLayoutView
{
    std::vector<std::int32_t> all; // what `offsets` reads
    std::unordered_map<std::int32_t, const LayoutNode *> next; // under LayoutTable's lock
};

// Every layout objects have grown through, each made once and never freed:
// objects of one class register the same members at the same offsets, so
// they all come to point at one layout.
class LayoutTable
{
public:
    static LayoutTable &instance()
    {
        static LayoutTable *table = new LayoutTable; // outlives every object
        return *table;
    }

    // `from` with `offset` after its own, or null when the table is full.
    const AttributeLayoutView *extend(const AttributeLayoutView *from, std::int32_t offset)
    {
        // The steps this thread took last: a class's constructor takes the
        // same ones for every object, without the lock.
        struct Recent
        {
            const AttributeLayoutView *from = nullptr;
            std::int32_t offset = 0;
            const AttributeLayoutView *to = nullptr;
        };
        constexpr size_t kRecent = 1024; // a power of two
        thread_local std::array<Recent, kRecent> recent{};
        const auto key = (reinterpret_cast<std::uintptr_t>(from) >> 3) ^ (std::uintptr_t(std::uint32_t(offset)) << 7);
        Recent &slot = recent[(key * 0x9E3779B97F4A7C15ull) >> 54 & (kRecent - 1)];
        if (slot.to && slot.from == from && slot.offset == offset)
            return slot.to;
        const AttributeLayoutView *to = extendLocked(from, offset);
        if (to)
            slot = Recent{from, offset, to};
        return to;
    }

private:
    const AttributeLayoutView *extendLocked(const AttributeLayoutView *from, std::int32_t offset)
    {
        std::lock_guard lock(m_mutex);
        // Only the empty layout has no offsets; every other is a node here.
        auto &next = from->count == 0 ? m_fromEmpty
                                      : const_cast<LayoutNode *>(static_cast<const LayoutNode *>(from))->next;
        if (const auto it = next.find(offset); it != next.end())
            return it->second;
        if (m_nodes.size() >= kMaxLayouts)
            return nullptr;
        LayoutNode &node = m_nodes.emplace_back();
        node.all.reserve(size_t(from->count) + 1);
        node.all.assign(from->offsets, from->offsets + from->count);
        node.all.push_back(offset);
        node.offsets = node.all.data();
        node.count = std::uint32_t(node.all.size());
        next.emplace(offset, &node);
        return &node;
    }

    std::mutex m_mutex;
    std::deque<LayoutNode> m_nodes;
    std::unordered_map<std::int32_t, const LayoutNode *> m_fromEmpty;
};

} // namespace

const AttributeLayoutView AttributeContainer::s_noLayout;

AttributeContainer::AttributeContainer() = default;

AttributeContainer::AttributeContainer(const AttributeContainer &other)
    : m_ownerDocument(other.m_ownerDocument)
{
    if (other.attributeCount() > 0)
        m_held = std::make_unique<std::vector<Attribute *>>(other.attributes().toVector());
}

AttributeContainer &AttributeContainer::operator=(const AttributeContainer &other)
{
    if (this != &other) {
        dropNameIndex();
        m_layout = &s_noLayout;
        m_held.reset();
        if (other.attributeCount() > 0)
            m_held = std::make_unique<std::vector<Attribute *>>(other.attributes().toVector());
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
    addAt(attribute, name, true);
}

void AttributeContainer::addHeldAttribute(Attribute *attribute, const QString &name)
{
    addAt(attribute, name, false);
}

void AttributeContainer::addAt(Attribute *attribute, const QString &name, bool member)
{
    if (!attribute)
        return;
    attribute->setName(name);
    attribute->setContainer(this);
    const std::intptr_t offset = std::intptr_t(reinterpret_cast<std::uintptr_t>(attribute)
                                               - reinterpret_cast<std::uintptr_t>(this));
    const AttributeLayoutView *grown = nullptr;
    if (member && !m_held && offset > -kFarthestMember && offset < kFarthestMember)
        grown = LayoutTable::instance().extend(m_layout, std::int32_t(offset));
    if (grown) {
        m_layout = grown;
    } else {
        if (!m_held)
            m_held = std::make_unique<std::vector<Attribute *>>();
        m_held->push_back(attribute);
    }
    const size_t count = attributeCount();
    // No look-up runs during a change, so the index may be changed here.
    const AttributeNameIndex *index = m_nameIndex.load(std::memory_order_relaxed);
    if (!index)
        return;
    if (!index->shared) {
        const_cast<AttributeNameIndex *>(index)->append(attribute);
        return;
    }
    if (int(count) - index->count() <= kMaxUnindexed)
        return;
    auto own = std::make_unique<AttributeNameIndex>(*index);
    own->shared = false;
    for (size_t i = size_t(own->count()); i < count; ++i)
        own->append(attributeAt(i));
    m_nameIndex.store(own.release(), std::memory_order_release);
}

const AttributeNameIndex *AttributeContainer::nameIndex() const
{
    if (const AttributeNameIndex *index = m_nameIndex.load(std::memory_order_acquire))
        return index;
    LayoutCache &cache = LayoutCache::instance();
    const AttributeList all = attributes();
    const size_t hash = layoutHash(typeid(*this), all);
    const AttributeNameIndex *index = cache.find(hash, all);
    std::unique_ptr<AttributeNameIndex> own;
    if (!index) {
        own = std::make_unique<AttributeNameIndex>(all, hash);
        index = cache.publish(own, all);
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
Attribute *findByName(const AttributeList &attributes, const AttributeNameIndex &index, const Name &name,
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
    if (attributeCount() == 0)
        return nullptr;
    const AttributeNameIndex *index = nameIndex();
    return findByName(attributes(), *index, name, [&] { return index->position(name); });
}

Attribute *AttributeContainer::attributeByName(QLatin1StringView name, int *cursor) const
{
    const int position = attributePosition(name, cursor);
    return position >= 0 ? attributeAt(size_t(position)) : nullptr;
}

const void *AttributeContainer::sharedLayout() const
{
    if (attributeCount() == 0)
        return nullptr;
    const AttributeNameIndex *index = nameIndex();
    return index->shared && size_t(index->count()) == attributeCount() ? index : nullptr;
}

int AttributeContainer::attributePosition(QLatin1StringView name, int *cursor) const
{
    if (attributeCount() == 0)
        return -1;
    const AttributeNameIndex *index = nameIndex();
    for (int i = int(attributeCount()) - 1; i >= index->count(); --i)
        if (attributeAt(size_t(i))->name() == name)
            return i;
    return index->position(name, cursor);
}

QVariantMap AttributeContainer::attributesToVariantMap() const
{
    QVariantMap map;
    if (attributeCount() == 0)
        return map;
    // Taken in name order (each name once, the later of equal names), every
    // entry goes in at the end without a search.
    const AttributeNameIndex *index = nameIndex();
    for (int position : index->byName) {
        const Attribute *attribute = attributeAt(size_t(position));
        map.insert(map.cend(), attribute->name(), attribute->toVariant());
    }
    for (size_t i = size_t(index->count()); i < attributeCount(); ++i)
        map.insert(attributeAt(i)->name(), attributeAt(i)->toVariant());
    return map;
}

void AttributeContainer::attributesFromVariantMap(const QVariantMap &map)
{
    if (attributeCount() == 0)
        return;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (Attribute *attribute = attributeByName(it.key()))
            attribute->fromVariant(it.value());
}

QVariantMap AttributeContainer::attributeModifiedTimesToMap() const
{
    QVariantMap map;
    for (const Attribute *attribute : attributes())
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
