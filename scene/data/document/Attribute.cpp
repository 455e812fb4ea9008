#include "scene/data/document/Attribute.h"

#include "scene/data/document/AttributeCbor.h"
#include "scene/data/document/AttributeContainer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace VRO {

namespace {

const QString kNoName;
// The first block is there from the start: number 0, no name, is read
// before any name is held.
const QString *g_firstNameBlock[size_t(1) << 10] = {&kNoName};

} // namespace

const QString **Attribute::s_nameBlocks[Attribute::kNameBlocks] = {g_firstNameBlock};

// Every name ever given, each held once and never freed, so a name's number
// stays good for any attribute still naming it.
class AttributeNames
{
public:
    static AttributeNames &instance()
    {
        static AttributeNames *table = new AttributeNames; // outlives every attribute
        return *table;
    }

    quint32 number(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_numbers.find(name);
        if (it != m_numbers.end())
            return it->second;
        constexpr quint32 kBlock = 1u << Attribute::kNameBlockBits;
        const quint32 number = m_next;
        const quint32 block = number >> Attribute::kNameBlockBits;
        if (block >= Attribute::kNameBlocks)
            qFatal("More than %u attribute names", Attribute::kNameBlocks * kBlock);
        if (!Attribute::s_nameBlocks[block])
            Attribute::s_nameBlocks[block] = new const QString *[kBlock]();
        // A copy of its own: a name passed in may only borrow its characters.
        const auto added = m_numbers.emplace(QString(name.constData(), name.size()), number).first;
        Attribute::s_nameBlocks[block][number & (kBlock - 1)] = &added->first;
        ++m_next;
        return number;
    }

private:
    struct Hash
    {
        size_t operator()(const QString &name) const { return qHash(name); }
    };
    std::mutex m_mutex;
    std::unordered_map<QString, quint32, Hash> m_numbers;
    quint32 m_next = 1;
};

namespace {

// The last names this thread numbered, by where their characters lie: the
// names a class registers are literals, the same characters every time, so
// almost every look-up ends here without hashing or locking. A hit is still
// compared, so characters changed or reused at an address are never trusted.
quint32 nameNumber(const QString &name, const QString &(*nameAt)(quint32))
{
    struct Recent
    {
        const QChar *characters = nullptr;
        quint32 number = 0;
    };
    constexpr size_t kRecent = 512; // a power of two
    thread_local std::array<Recent, kRecent> recent{};
    const QChar *characters = name.constData();
    Recent &slot = recent[(reinterpret_cast<std::uintptr_t>(characters) >> 1) * 0x9E3779B97F4A7C15ull >> 55
                          & (kRecent - 1)];
    if (slot.characters == characters && slot.number != 0 && nameAt(slot.number) == name)
        return slot.number;
    const quint32 number = AttributeNames::instance().number(name);
    slot = Recent{characters, number};
    return number;
}

} // namespace

namespace {

// Names and containers that do not fit an attribute's word, by attribute.
struct FarTables
{
    static FarTables &instance()
    {
        static FarTables *tables = new FarTables; // outlives every attribute
        return *tables;
    }
    std::mutex mutex;
    std::unordered_map<const Attribute *, quint32> names;
    std::unordered_map<const Attribute *, AttributeContainer *> containers;
};

} // namespace

Attribute::~Attribute()
{
    const bool farName = (m_packed & kNameMask) == kFarName;
    const bool farContainer = (m_packed >> kNameBits) == kFarContainer;
    if (!farName && !farContainer)
        return;
    FarTables &tables = FarTables::instance();
    std::lock_guard lock(tables.mutex);
    if (farName)
        tables.names.erase(this);
    if (farContainer)
        tables.containers.erase(this);
}

void Attribute::setName(const QString &name)
{
    const quint32 number = name.isEmpty() ? 0 : nameNumber(name, &Attribute::nameAt);
    const bool wasFar = (m_packed & kNameMask) == kFarName;
    if (number < kFarName && !wasFar) {
        m_packed = (m_packed & ~kNameMask) | number;
        return;
    }
    FarTables &tables = FarTables::instance();
    std::lock_guard lock(tables.mutex);
    if (number < kFarName) {
        tables.names.erase(this);
        m_packed = (m_packed & ~kNameMask) | number;
    } else {
        tables.names[this] = number;
        m_packed |= kNameMask;
    }
}

quint32 Attribute::farName() const
{
    FarTables &tables = FarTables::instance();
    std::lock_guard lock(tables.mutex);
    const auto it = tables.names.find(this);
    return it == tables.names.end() ? 0 : it->second;
}

void Attribute::setContainer(AttributeContainer *container)
{
    const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(this);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(container);
    quint32 steps = kFarContainer;
    if (!container)
        steps = 0;
    else if (at < self && (self - at) % kStep == 0 && (self - at) / kStep < kFarContainer)
        steps = quint32((self - at) / kStep);
    const bool wasFar = (m_packed >> kNameBits) == kFarContainer;
    if (steps != kFarContainer && !wasFar) {
        m_packed = (m_packed & kNameMask) | (steps << kNameBits);
        return;
    }
    FarTables &tables = FarTables::instance();
    std::lock_guard lock(tables.mutex);
    if (steps != kFarContainer)
        tables.containers.erase(this);
    else
        tables.containers[this] = container;
    m_packed = (m_packed & kNameMask) | (steps << kNameBits);
}

AttributeContainer *Attribute::farContainer() const
{
    FarTables &tables = FarTables::instance();
    std::lock_guard lock(tables.mutex);
    const auto it = tables.containers.find(this);
    return it == tables.containers.end() ? nullptr : it->second;
}

bool Attribute::readCbor(QCborStreamReader &reader)
{
    bool ok = true;
    const QVariant value = readCborVariant(reader, ok);
    if (ok)
        fromVariant(value);
    return ok;
}

void Attribute::resolveLinks(Document *) {}
void Attribute::resolveLinkPointers(Document *) {}
void Attribute::registerLinkDependencies(Document *) {}
void Attribute::registerLinkDependenciesOf(Document *, const UniqueId &) {}
void Attribute::appendLinkTargets(std::vector<UniqueId> &) const {}

DocumentObject *Attribute::owningObject() const
{
    return dynamic_cast<DocumentObject *>(container());
}

Document *Attribute::ownerDocument() const
{
    AttributeContainer *owner = container();
    return owner ? owner->ownerDocument() : nullptr;
}

void Attribute::aboutToSetValue()
{
    if (Document *document = ownerDocument())
        document->recordAttributeSnapshot(this);
}

void Attribute::hasSetValue()
{
    if (Document *document = ownerDocument())
        document->signalAttributeChanged(this);
}

} // namespace VRO
