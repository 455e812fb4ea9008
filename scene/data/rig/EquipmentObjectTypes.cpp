#include "scene/data/rig/EquipmentObjectTypes.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/organisation/ObjectTypeCatalog.h"

#include <QHash>
#include <QMutex>
#include <QList>
#include <QPointer>
#include <QSet>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace VRO {

namespace {

const std::array<std::uint32_t, 12> kChildTypePalette = {
    0xFFE7A8B8u, 0xFFEEB39Eu, 0xFFE9D08Du, 0xFFB6D9A9u, 0xFFA9D8D2u, 0xFFA8C9E8u,
    0xFFB9B6E7u, 0xFFD0AFE3u, 0xFFE2AED0u, 0xFFC8D99Eu, 0xFF9FD1E1u, 0xFFD2C09Au,
};

// Opaque, each colour channel at 78 %, rounded down.
std::uint32_t strokeFromFill(std::uint32_t fill)
{
    auto channel = [fill](int shift) { return (((fill >> shift) & 0xFFu) * 78u / 100u) << shift; };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

int squaredRgbDistance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = int((a >> shift) & 0xFFu) - int((b >> shift) & 0xFFu);
        sum += d * d;
    }
    return sum;
}

// The palette entry farthest from its nearest sibling colour; the earlier
// entry on ties, the first one without siblings.
std::uint32_t pickChildFill(const std::vector<std::uint32_t> &siblingFills)
{
    if (siblingFills.empty())
        return kChildTypePalette.front();
    std::uint32_t best = kChildTypePalette.front();
    int bestDistance = -1;
    for (std::uint32_t candidate : kChildTypePalette) {
        int nearest = std::numeric_limits<int>::max();
        for (std::uint32_t sibling : siblingFills)
            nearest = std::min(nearest, squaredRgbDistance(candidate, sibling));
        if (nearest > bestDistance) {
            bestDistance = nearest;
            best = candidate;
        }
    }
    return best;
}

// Per-document table from type name to the live types of that name, kept
// current through the document's and the types' signals. Names are filed as
// they are: case-sensitive, untrimmed, empty ones not at all.
class ObjectTypeNameIndex : public QObject
{
public:
    explicit ObjectTypeNameIndex(Document *document)
        : QObject(document)
    {
    }
    ~ObjectTypeNameIndex() override = default;

    // The first-observed live type filed under `name` (directly under
    // `parent` when `withParent`). A candidate whose name changed without a
    // signal is refiled and skipped.
    ObjectType *find(const QString &name, const ObjectType *parent, bool withParent)
    {
        const auto list = namesToTypes.constFind(name);
        if (list == namesToTypes.constEnd())
            return nullptr;
        ObjectType *best = nullptr;
        quint64 bestSequence = 0;
        std::vector<ObjectType *> stale;
        for (const QPointer<ObjectType> &entry : *list) {
            ObjectType *type = entry.data();
            if (!type)
                continue;
            if (type->name() != name) {
                stale.push_back(type);
                continue;
            }
            if (withParent && type->parentType() != parent)
                continue;
            const quint64 sequence = sequenceOf.value(type);
            if (!best || sequence < bestSequence) {
                best = type;
                bestSequence = sequence;
            }
        }
        for (ObjectType *type : stale)
            refile(type);
        return best;
    }

    // Catches up with names written without a change signal.
    void refileStale()
    {
        std::vector<ObjectType *> stale;
        for (auto it = filedNames.constBegin(); it != filedNames.constEnd(); ++it)
            if (it.key()->name() != it.value())
                stale.push_back(it.key());
        for (ObjectType *type : stale)
            refile(type);
    }

    void observe(DocumentObject *object)
    {
        auto *type = qobject_cast<ObjectType *>(object);
        if (!type || observedTypes.contains(type))
            return;
        observedTypes.insert(type);
        sequenceOf.insert(type, nextSequence++);
        connect(type, &DocumentObject::objectChanged, this, [this, type] { refile(type); });
        // Only the pointer's value is used: the type is being destroyed.
        connect(type, &QObject::destroyed, this, [this, type] { forget(type); });
        refile(type);
    }

    void refile(ObjectType *type)
    {
        const QString &current = type->name();
        const auto filed = filedNames.constFind(type);
        if (filed != filedNames.constEnd()) {
            if (*filed == current)
                return;
            if (!filed->isEmpty())
                removeFrom(*filed, type);
        }
        filedNames.insert(type, current);
        if (!current.isEmpty())
            namesToTypes[current].append(QPointer<ObjectType>(type));
    }

    void removeFrom(const QString &name, const ObjectType *type)
    {
        auto list = namesToTypes.find(name);
        if (list == namesToTypes.end())
            return;
        for (qsizetype i = list->size() - 1; i >= 0; --i) {
            const QPointer<ObjectType> &entry = list->at(i);
            if (entry.isNull() || entry.data() == type)
                list->removeAt(i);
        }
        if (list->isEmpty())
            namesToTypes.erase(list);
    }

private:
    void forget(ObjectType *type)
    {
        const QString name = filedNames.take(type);
        if (!name.isEmpty())
            removeFrom(name, type);
        sequenceOf.remove(type);
        observedTypes.remove(type);
    }

    QHash<QString, QList<QPointer<ObjectType>>> namesToTypes;
    QHash<ObjectType *, QString> filedNames;
    QHash<ObjectType *, quint64> sequenceOf;
    QSet<ObjectType *> observedTypes;
    quint64 nextSequence = 0;
};

QHash<Document *, QPointer<ObjectTypeNameIndex>> &indexRegistry()
{
    static auto *registry = new QHash<Document *, QPointer<ObjectTypeNameIndex>>;
    return *registry;
}

// Scratch documents are also made on worker threads; each index is used by
// its document's thread alone, the registry of them by every thread.
QMutex &indexRegistryMutex()
{
    static QMutex mutex;
    return mutex;
}

ObjectTypeNameIndex *objectTypeIndex(Document *document)
{
    QMutexLocker lock(&indexRegistryMutex());
    auto &registry = indexRegistry();
    const auto known = registry.constFind(document);
    if (known != registry.constEnd() && !known->isNull())
        return known->data();

    auto *index = new ObjectTypeNameIndex(document);
    for (const auto &object : document->objects())
        index->observe(object.get());
    QObject::connect(document, &Document::objectAdded, index,
                     [index](DocumentObject *object) { index->observe(object); });
    QObject::connect(document, &Document::bulkObjectsAdded, index, [index](const QList<DocumentObject *> &objects) {
        for (DocumentObject *object : objects)
            index->observe(object);
    });
    const bool firstEntry = !registry.contains(document);
    registry.insert(document, QPointer<ObjectTypeNameIndex>(index));
    if (firstEntry)
        QObject::connect(document, &QObject::destroyed, [document] {
            QMutexLocker lock(&indexRegistryMutex());
            indexRegistry().remove(document);
        });
    return index;
}

// Looks in the index, then once more after catching up with silent renames.
ObjectType *findByName(ObjectTypeNameIndex *index, const QString &name, const ObjectType *parent, bool withParent)
{
    if (ObjectType *found = index->find(name, parent, withParent))
        return found;
    index->refileStale();
    return index->find(name, parent, withParent);
}

ObjectType *addType(Document *document, ObjectTypeNameIndex *index, std::unique_ptr<ObjectType> type)
{
    auto *added = static_cast<ObjectType *>(document->addObject(std::move(type)));
    // At once: the document withholds objectAdded during a bulk add.
    index->observe(added);
    return added;
}

} // namespace

ObjectType *ensureEquipmentObjectType(Document *document, const QString &name)
{
    if (!document || name.isEmpty())
        return nullptr;
    ObjectTypeNameIndex *index = objectTypeIndex(document);
    if (ObjectType *found = findByName(index, name, nullptr, false))
        return found;

    const SchemaCatalog &catalog = equipmentSeedCatalog();
    const SchemaTypeEntry *entry = catalog.find(name);
    if (!entry)
        return nullptr;

    auto type = std::make_unique<ObjectType>();
    type->setName(name);
    type->setDescription(entry->description);
    type->setAttributeDefinitions(catalog.resolvedSchema(name));
    if (const std::uint32_t colour = objectTypeColourArgb(name)) {
        type->setFillColour(int(colour));
        type->setStrokeColour(int(strokeFromFill(colour)));
    }
    return addType(document, index, std::move(type));
}

ObjectType *ensureChildObjectType(Document *document, ObjectType *parent, const QString &name)
{
    if (!document || !parent || name.isEmpty())
        return nullptr;
    ObjectTypeNameIndex *index = objectTypeIndex(document);
    if (ObjectType *found = findByName(index, name, parent, true))
        return found;

    auto type = std::make_unique<ObjectType>();
    type->setName(name);
    type->setAttributeDefinitions(parent->attributeDefinitions());
    type->setStrokeColour(parent->strokeColour());
    type->setFillColour(parent->fillColour());
    if (parent->name() == QLatin1String("Lighting Device")) {
        std::vector<std::uint32_t> siblingFills;
        for (const auto &object : document->objects()) {
            const auto *sibling = qobject_cast<const ObjectType *>(object.get());
            if (sibling && sibling->parentType() == parent)
                siblingFills.push_back(std::uint32_t(sibling->fillColour()));
        }
        const std::uint32_t fill = pickChildFill(siblingFills);
        type->setFillColour(int(fill));
        type->setStrokeColour(int(strokeFromFill(fill)));
    }
    // Linked only once it is in the document, so that the link registers a
    // dependency: the parent then lists the child, and the child is told when
    // the parent is removed.
    ObjectType *added = addType(document, index, std::move(type));
    added->parentLink().setLink(parent);
    return added;
}

ObjectType *ensureDrapeObjectType(Document *document)
{
    if (!document)
        return nullptr;
    const QString drape = QStringLiteral("Drape");
    // By the names the types hold now, in document order: no index is made
    // for a document that only ever asks for drapes.
    for (const auto &object : document->objects()) {
        auto *type = qobject_cast<ObjectType *>(object.get());
        if (type && type->name() == drape && !type->parentType())
            return type;
    }
    auto type = std::make_unique<ObjectType>();
    type->setName(drape);
    type->setDescription(QStringLiteral("A placed drape / soft-goods run."));
    return static_cast<ObjectType *>(document->addObject(std::move(type)));
}

} // namespace VRO
