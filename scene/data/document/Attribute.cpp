#include "scene/data/document/Attribute.h"

#include "scene/data/document/AttributeCbor.h"
#include "scene/data/document/AttributeContainer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace VRO {

namespace {

// Every name ever given, each held once and never freed, so a name's address
// stays good for any attribute still naming it.
class NameTable
{
public:
    static NameTable &instance()
    {
        static NameTable *table = new NameTable; // outlives every attribute
        return *table;
    }

    const QString *intern(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_names.find(name);
        if (it != m_names.end())
            return &*it;
        // A copy of its own: a name passed in may only borrow its characters.
        return &*m_names.insert(QString(name.constData(), name.size())).first;
    }

private:
    struct Hash
    {
        size_t operator()(const QString &name) const { return qHash(name); }
    };
    std::mutex m_mutex;
    std::unordered_set<QString, Hash> m_names;
};

// The last names this thread interned, by where their characters lie: the
// names a class registers are literals, the same characters every time, so
// almost every look-up ends here without hashing or locking. A hit is still
// compared, so characters changed or reused at an address are never trusted.
const QString *internName(const QString &name)
{
    struct Recent
    {
        const QChar *characters = nullptr;
        const QString *name = nullptr;
    };
    constexpr size_t kRecent = 512; // a power of two
    thread_local std::array<Recent, kRecent> recent{};
    const QChar *characters = name.constData();
    Recent &slot = recent[(reinterpret_cast<std::uintptr_t>(characters) >> 1) * 0x9E3779B97F4A7C15ull >> 55
                          & (kRecent - 1)];
    if (slot.characters == characters && slot.name && *slot.name == name)
        return slot.name;
    const QString *interned = NameTable::instance().intern(name);
    slot = Recent{characters, interned};
    return interned;
}

} // namespace

const QString Attribute::kNoName;

Attribute::~Attribute() = default;

void Attribute::setName(const QString &name)
{
    m_name = name.isEmpty() ? &kNoName : internName(name);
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
    return dynamic_cast<DocumentObject *>(m_container);
}

Document *Attribute::ownerDocument() const
{
    return m_container ? m_container->ownerDocument() : nullptr;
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
