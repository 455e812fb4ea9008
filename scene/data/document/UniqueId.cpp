#include "scene/data/document/UniqueId.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <iterator>

namespace VRO {

namespace {

// A random (version 4) UUID from a generator of this thread, seeded from the
// system's randomness once: asking the system for every id made creating
// objects in bulk (a file of 100 000) wait on it for most of the time.
QUuid randomUuid()
{
    thread_local QRandomGenerator64 generator = [] {
        quint32 seed[8];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator64(seed, std::size(seed));
    }();
    quint64 words[2];
    generator.fillRange(words);
    QUuid uuid;
    uuid.data1 = quint32(words[0] >> 32);
    uuid.data2 = quint16(words[0] >> 16);
    uuid.data3 = quint16((quint16(words[0]) & 0x0fff) | 0x4000);
    for (int i = 0; i < 8; ++i)
        uuid.data4[i] = uchar(words[1] >> (8 * i));
    uuid.data4[0] = uchar((uuid.data4[0] & 0x3f) | 0x80);
    return uuid;
}

} // namespace

UniqueId::UniqueId()
    : m_uuid(randomUuid())
{
}

UniqueId UniqueId::fromString(const QString &text)
{
    return UniqueId(QUuid::fromString(text));
}

QString UniqueId::toString() const
{
    return m_uuid.toString(QUuid::WithoutBraces);
}

uint32_t UniqueId::hash32() const
{
    return uint32_t(::qHash(m_uuid, 0));
}

void registerUniqueIdMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<VRO::UniqueId>("VRO::UniqueId");
        qRegisterMetaType<QList<VRO::UniqueId>>("QList<VRO::UniqueId>");
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace VRO
