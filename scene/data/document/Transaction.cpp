/*
 * Collects what one undo step needs to put a document back, and turns it into a QVariantMap and
 * back. The recorders keep the first prior value of each live attribute and let a deletion cancel
 * a creation made in the same step. A cancelled creation is only marked at first; settleCreations
 * removes it, and whatever reads m_creations calls that before looking. Const readers can
 * therefore change the mutable members.
 */
#include "scene/data/document/Transaction.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/document/DocumentObject.h"

#include <QVariantList>

#include <algorithm>

namespace VRO {

namespace {

const QString kName = QStringLiteral("name");
const QString kSnapshots = QStringLiteral("snapshots");
const QString kCreations = QStringLiteral("creations");
const QString kDeletions = QStringLiteral("deletions");
const QString kObjectId = QStringLiteral("objectId");
const QString kPropertyName = QStringLiteral("propertyName");
const QString kPriorValue = QStringLiteral("priorValue");
const QString kPriorModified = QStringLiteral("priorModified");
const QString kTypeName = QStringLiteral("typeName");
const QString kFullState = QStringLiteral("fullState");
const QString kLayerId = QStringLiteral("layerId");

} // namespace

Transaction::Transaction(const QString &name)
    : m_name(name)
{
}

Transaction::~Transaction() = default;

// Must run before the new value is written, since it reads the attribute as it stands. If a value
// goes from 1 to 2 to 3 with a call before each write, the first call keeps 1 and the second
// returns false.
bool Transaction::recordSnapshot(Attribute *attribute)
{
    if (!attribute || m_snapshotted.count(attribute))
        return false;
    const DocumentObject *owner = attribute->owningObject();
    const UniqueId ownerId = owner ? owner->id() : UniqueId();
    // Undoing the step removes an object it created, so prior values of that object's attributes
    // would have nothing to go back to.
    if (!ownerId.isNull() && m_createdIds.find(ownerId))
        return false;
    m_snapshotted.insert(attribute);
    m_snapshots.push_back({attribute, attribute->toVariant(), ownerId, attribute->name(), attribute->modifiedTime()});
    return true;
}

const std::vector<Transaction::ObjectCreation> &Transaction::creations() const
{
    settleCreations();
    return m_creations;
}

// A step that only created an object and deleted it again counts as empty, which holds only once
// the cancelled creation is out of the list.
bool Transaction::isEmpty() const
{
    settleCreations();
    return m_snapshots.empty() && m_creations.empty() && m_deletions.empty();
}

void Transaction::settleCreations() const
{
    if (m_droppedIds.empty())
        return;
    // One pass over the list removes all marked ids together; erasing at each deletion would shift
    // the tail every time.
    m_creations.erase(std::remove_if(m_creations.begin(), m_creations.end(),
                                     [this](const ObjectCreation &c) { return m_droppedIds.count(c.objectId) != 0; }),
                      m_creations.end());
    // The marks must go once applied, or a later creation under the same id would be removed by
    // the next pass.
    m_droppedIds.clear();
}

void Transaction::recordCreation(const UniqueId &id, const QString &typeName, const QVariantMap &fullState)
{
    // An id made again after its deletion keeps only the new creation.
    if (m_droppedIds.count(id))
        settleCreations();
    // Appended only after the pending drop is settled: the drop goes by id, so it would take this
    // record along with the old one.
    m_creations.push_back({id, typeName, fullState});
    m_createdIds.insert(id, true);
}

void Transaction::recordDeletion(const UniqueId &id, const QString &typeName, const QVariantMap &fullState,
                                 const UniqueId &layerId)
{
    // True only for an object this step created and has not deleted since. Its creation is marked
    // for removal and no deletion is stored, so create A then delete A leaves neither record.
    if (m_createdIds.erase(id)) {
        m_droppedIds.insert(id);
        return;
    }
    m_deletions.push_back({id, typeName, fullState, layerId});
}

// Keeps this step's name and older prior values: if A went from 1 to 2 here and from 2 to 3 in the
// later step, the merged step still holds 1.
void Transaction::absorb(const Transaction &later)
{
    for (const AttributeSnapshot &s : later.m_snapshots) {
        // The value this step kept first wins, and an object made here goes
        // away whole on undo.
        if ((s.attribute && m_snapshotted.count(s.attribute)) || (!s.objectId.isNull() && m_createdIds.find(s.objectId)))
            continue;
        if (s.attribute)
            m_snapshotted.insert(s.attribute);
        // Snapshots read back from storage have no attribute pointer, so they are not matched
        // against m_snapshotted and are appended unless their object was created here.
        m_snapshots.push_back(s);
    }
    for (const ObjectCreation &c : later.creations())
        recordCreation(c.objectId, c.typeName, c.fullState);
    // Going through recordDeletion lets the later step delete an object created in this one, which
    // cancels the creation instead of storing a deletion.
    for (const ObjectDeletion &d : later.m_deletions)
        recordDeletion(d.objectId, d.typeName, d.fullState, d.layerId);
}

QVariantMap Transaction::toVariantMap() const
{
    settleCreations();
    QVariantList snapshots;
    snapshots.reserve(qsizetype(m_snapshots.size()));
    for (const AttributeSnapshot &s : m_snapshots) {
        QVariantMap entry;
        entry.insert(kObjectId, s.objectId.toString());
        entry.insert(kPropertyName, s.propertyName);
        entry.insert(kPriorValue, s.priorValue);
        // Zero is left out to keep the map small; fromVariantMap reads the absent key as 0, so the
        // value survives the round trip.
        if (s.priorModified != 0)
            entry.insert(kPriorModified, QVariant::fromValue<quint32>(s.priorModified));
        snapshots.append(entry);
    }
    QVariantList creations;
    creations.reserve(qsizetype(m_creations.size()));
    for (const ObjectCreation &c : m_creations)
        creations.append(QVariantMap{{kObjectId, c.objectId.toString()}, {kTypeName, c.typeName}, {kFullState, c.fullState}});
    QVariantList deletions;
    deletions.reserve(qsizetype(m_deletions.size()));
    for (const ObjectDeletion &d : m_deletions)
        deletions.append(QVariantMap{{kObjectId, d.objectId.toString()},
                                     {kTypeName, d.typeName},
                                     {kFullState, d.fullState},
                                     {kLayerId, d.layerId.toString()}});
    return QVariantMap{{kName, m_name}, {kSnapshots, snapshots}, {kCreations, creations}, {kDeletions, deletions}};
}

// Missing keys do not fail: they give empty texts, empty lists and null ids, and the result is
// never a null pointer. Attribute pointers stay null, leaving objectId and propertyName to
// identify each attribute.
std::unique_ptr<Transaction> Transaction::fromVariantMap(const QVariantMap &map)
{
    auto t = std::make_unique<Transaction>(map.value(kName).toString());
    for (const QVariant &element : map.value(kSnapshots).toList()) {
        const QVariantMap m = element.toMap();
        AttributeSnapshot s;
        s.objectId = UniqueId::fromString(m.value(kObjectId).toString());
        s.propertyName = m.value(kPropertyName).toString();
        s.priorValue = m.value(kPriorValue);
        s.priorModified = m.value(kPriorModified).toUInt();
        t->m_snapshots.push_back(std::move(s));
    }
    for (const QVariant &element : map.value(kCreations).toList()) {
        const QVariantMap m = element.toMap();
        t->m_creations.push_back({UniqueId::fromString(m.value(kObjectId).toString()), m.value(kTypeName).toString(),
                                  m.value(kFullState).toMap()});
    }
    for (const QVariant &element : map.value(kDeletions).toList()) {
        const QVariantMap m = element.toMap();
        t->m_deletions.push_back({UniqueId::fromString(m.value(kObjectId).toString()), m.value(kTypeName).toString(),
                                  m.value(kFullState).toMap(), UniqueId::fromString(m.value(kLayerId).toString())});
    }
    return t;
}

} // namespace VRO
