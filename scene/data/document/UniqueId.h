#pragma once

#include <QMetaType>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>

namespace VRO {

// Identity of every document object: one 128-bit UUID, copied by value.
// A default-constructed id is a fresh random one; the null id is all zeros.
class UniqueId
{
public:
    UniqueId();
    UniqueId(const QUuid &uuid) : m_uuid(uuid) {}

    static UniqueId createNull() { return UniqueId(QUuid()); }
    // Braces optional, either case; anything unparsable gives the null id.
    static UniqueId fromString(const QString &text);

    bool isNull() const { return m_uuid.isNull(); }
    // 36 lower-case characters, 8-4-4-4-12, no braces.
    QString toString() const;
    QUuid toQUuid() const { return m_uuid; }

    // Low 32 bits of Qt's hash of the UUID with seed 0.
    uint32_t hash32() const;

    friend bool operator==(const UniqueId &a, const UniqueId &b) { return a.m_uuid == b.m_uuid; }
    friend bool operator!=(const UniqueId &a, const UniqueId &b) { return a.m_uuid != b.m_uuid; }
    // QUuid order: variant class first, then the fields as unsigned numbers.
    friend bool operator<(const UniqueId &a, const UniqueId &b) { return a.m_uuid < b.m_uuid; }

private:
    QUuid m_uuid;
};

inline size_t qHash(const UniqueId &id, size_t seed = 0) noexcept
{
    return size_t(id.hash32()) ^ seed;
}

// Registers the meta types "VRO::UniqueId" and "QList<VRO::UniqueId>".
void registerUniqueIdMetaTypes();

} // namespace VRO

template <>
struct std::hash<VRO::UniqueId>
{
    size_t operator()(const VRO::UniqueId &id) const noexcept { return id.hash32(); }
};

Q_DECLARE_METATYPE(VRO::UniqueId)
