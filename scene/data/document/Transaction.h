#pragma once

#include "scene/data/document/FlatIdMap.h"
#include "scene/data/document/UniqueId.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <unordered_set>
#include <vector>

namespace VRO {

class Attribute;

// One undo step: prior attribute values, created and deleted objects.
class Transaction
{
public:
    struct AttributeSnapshot
    {
        Attribute *attribute = nullptr; // null when read back from storage
        QVariant priorValue;
        UniqueId objectId = UniqueId::createNull();
        QString propertyName;
        quint32 priorModified = 0;
    };
    struct ObjectCreation
    {
        UniqueId objectId = UniqueId::createNull();
        QString typeName;
        QVariantMap fullState;
    };
    struct ObjectDeletion
    {
        UniqueId objectId = UniqueId::createNull();
        QString typeName;
        QVariantMap fullState;
        UniqueId layerId = UniqueId::createNull();
    };

    explicit Transaction(const QString &name);
    ~Transaction();

    const QString &name() const { return m_name; }
    const std::vector<AttributeSnapshot> &snapshots() const { return m_snapshots; }
    const std::vector<ObjectCreation> &creations() const;
    const std::vector<ObjectDeletion> &deletions() const { return m_deletions; }
    bool isEmpty() const;

    // Keeps the attribute's current value the first time it changes here.
    bool recordSnapshot(Attribute *attribute);
    void recordCreation(const UniqueId &id, const QString &typeName, const QVariantMap &fullState);
    void recordDeletion(const UniqueId &id, const QString &typeName, const QVariantMap &fullState,
                        const UniqueId &layerId);
    // Takes in what a later step recorded, as if it had been recorded here
    // after this step's own records.
    void absorb(const Transaction &later);

    QVariantMap toVariantMap() const;
    static std::unique_ptr<Transaction> fromVariantMap(const QVariantMap &map);

private:
    // Drops the creations that a deletion in this step cancelled, in one pass.
    void settleCreations() const;

    QString m_name;
    std::vector<AttributeSnapshot> m_snapshots;
    std::unordered_set<const Attribute *> m_snapshotted;
    mutable std::vector<ObjectCreation> m_creations;
    std::vector<ObjectDeletion> m_deletions;
    // Asked once for every attribute an import sets on the objects it made:
    // a flat table keeps that probe off the allocator and the cache misses
    // of a node per id.
    FlatIdMap<bool> m_createdIds;
    // Created here and deleted again: their creations leave m_creations when
    // it is next read, so a step that removes many of the objects it made
    // (an import folding its wipeouts) stays linear.
    mutable std::unordered_set<UniqueId> m_droppedIds;
};

} // namespace VRO
