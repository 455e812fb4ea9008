/*
 * Turns assets and title block layouts into a JSON array and builds them again in a document.
 * Elements whose type begins with "@" carry settings, layout or part data; the others are scene
 * nodes that SceneClipboard writes and rebuilds. An import first looks for an earlier result
 * through its OriginRef text, then parses the record within the size bounds, rebuilds the objects
 * and links them to a new definition. A null result can follow after objects were made, so the
 * caller decides whether to keep or roll back its transaction.
 */
#include "library/codec/LibraryAssetCodec.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockLayout.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QStringList>

namespace VRO::LibraryAssetCodec {

// All three share the leading "@" by which importAssetDefinition() tells data elements from scene
// nodes, so a further entry type needs it too.
const QString k_assetEntry = QStringLiteral("@asset");
const QString k_layoutEntry = QStringLiteral("@layout");
const QString k_partEntry = QStringLiteral("@part");

namespace {

const QString kType = QStringLiteral("type");
const QString kData = QStringLiteral("data");
const QString kId = QStringLiteral("id");
const QString kChildren = QStringLiteral("children");
const QString kName = QStringLiteral("Name");
const QString kSlotsJson = QStringLiteral("SlotsJson");
const QString kOriginRef = QStringLiteral("OriginRef");

// The one list behind both settingsOf() and applySettings(): an attribute not named here is
// neither written to a record nor read from one. Its order is also the order in which settings are
// applied, whatever the order in the JSON.
const QStringList &settingNames()
{
    static const QStringList k{
        QStringLiteral("EquipmentType"),        QStringLiteral("IsTitleBlockPart"),
        QStringLiteral("StretchEnabled"),       QStringLiteral("StretchAxis"),
        QStringLiteral("StretchLinePosition"),  QStringLiteral("StretchLinePositionV"),
        QStringLiteral("MinimumWidth"),         QStringLiteral("MinimumHeight"),
        QStringLiteral("IsDataTagStyle"),       QStringLiteral("DataTagStyleFormat"),
        QStringLiteral("TagAppliesTo"),         QStringLiteral("TagPlacement"),
        QStringLiteral("TagDefaultOffset"),     QStringLiteral("TagTextUpright"),
        QStringLiteral("TagStyleRevision"),     QStringLiteral("TagLeaderShape"),
        QStringLiteral("TagLeaderObjectEnd"),   QStringLiteral("TagLeaderTagEnd"),
        QStringLiteral("TagLeaderTagAttach"),   QStringLiteral("TagLeaderShoulder"),
        QStringLiteral("TagLeaderBend"),        QStringLiteral("TagLeaderMarkerSize"),
        QStringLiteral("TagLeaderAutoHide"),    QStringLiteral("TagLeaderStrokeColor"),
        QStringLiteral("TagLeaderStrokeWidth"), QStringLiteral("TagLeaderStrokeStyle"),
    };
    return k;
}

QJsonObject settingsOf(const Asset *asset)
{
    QJsonObject settings;
    // An attribute the asset lacks leaves no member, and applySettings() then keeps the target's
    // own value for that name.
    for (const QString &name : settingNames())
        if (const Attribute *attribute = asset->attributeByName(name))
            settings.insert(name, QJsonValue::fromVariant(attribute->toVariant()));
    return settings;
}

void applySettings(Asset *asset, const QJsonObject &settings)
{
    for (const QString &name : settingNames()) {
        const auto member = settings.constFind(name);
        if (member == settings.constEnd())
            continue;
        // The asset's own attributes decide what is taken over; a stored value for an attribute it
        // lacks is dropped.
        if (Attribute *attribute = asset->attributeByName(name))
            attribute->fromVariant(member->toVariant());
    }
}

QJsonArray childNodes(const Asset *asset)
{
    QJsonArray nodes;
    for (DocumentObject *child : asset->childObjects().linkedObjects())
        if (const auto *object = qobject_cast<const SceneObject *>(child))
            nodes.append(SceneClipboard::serializeNode(object));
    return nodes;
}

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A new definition object handed to the document the way the document's own
// factory places new objects.
void adoptDefinition(Document *document, DocumentObject *object)
{
    object->setOwnerDocument(document);
    document->addToActiveContainer(object);
    // Ownership passes to the document here. The raw pointer stays in use below and in the
    // callers, who must not delete it.
    document->addObject(std::unique_ptr<DocumentObject>(object));
    DocumentObject *container = document->activeContainer();
    // An object held by an active container without design organization is just told of its
    // assignment. Otherwise, also with no container at all, it receives layer, object type and
    // department from the document.
    if (container && !container->usesDesignOrganization() && container->containsMember(object)) {
        object->onAssignedToContainer();
    } else {
        document->applyDesignLayerAndObjectType(object, nullptr, nullptr);
        document->applyActiveDepartment(object);
    }
}

QList<DocumentObject *> rebuild(Document *document, const QJsonArray &nodes)
{
    // The clipboard takes text rather than parsed JSON, so the nodes are written out again.
    return SceneClipboard::reconstructFromJson(document, compact(nodes));
}

// Adopts the asset before naming it or linking children, so those changes are made on an object
// the document already owns. An empty list gives an asset without children; a caller that wants
// none of those checks beforehand.
Asset *buildDefinition(Document *document, const QList<DocumentObject *> &rebuilt, const QString &name)
{
    auto *asset = new Asset;
    adoptDefinition(document, asset);
    asset->setName(name);
    for (DocumentObject *object : rebuilt) {
        // Two-dimensional shapes also get a link back to the asset. Objects of other kinds are
        // reached through childObjects() alone.
        if (auto *shape = qobject_cast<SceneObject2D *>(object))
            shape->parentAssetLink().setLink(asset);
        asset->childObjects().addLink(object);
    }
    return asset;
}

DocumentObject *importLayout(Document *document, const QJsonArray &elements, const QString &name,
                             const QString &origin)
{
    QJsonObject layoutData;
    // If a record holds several layout entries, the last one counts.
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        if (element.value(kType).toString() == k_layoutEntry)
            layoutData = element.value(kData).toObject();
    }
    // Looked for before any part is built: a record without layout data
    // must leave nothing behind in the caller's transaction.
    if (layoutData.isEmpty())
        return nullptr;
    // Maps a part's id in the record to the id of the asset built for it. The parts come before
    // the layout because its slots need these new ids.
    QHash<QString, QString> newPartIds;
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        if (element.value(kType).toString() == k_partEntry) {
            const QJsonObject data = element.value(kData).toObject();
            Asset *part = buildDefinition(document, rebuild(document, element.value(kChildren).toArray()),
                                          data.value(kName).toString());
            applySettings(part, data);
            // Set after applySettings(), so a stored IsTitleBlockPart of false cannot win.
            part->setTitleBlockPart(true);
            newPartIds.insert(element.value(kId).toString(), part->id().toString());
        }
    }
    auto *layout = new TitleBlockLayout;
    adoptDefinition(document, layout);
    const QString storedName = layoutData.value(kName).toString();
    // The name in the record goes first; the caller's name is the fallback for an empty one.
    layout->setName(storedName.isEmpty() ? name : storedName);
    layout->setSlotsJson(layoutData.value(kSlotsJson).toString());
    QList<tbl::Slot> slotList = layout->layoutSlots();
    // If the part stored as "A" was built as "N", a slot naming "A" now names "N". An id without
    // an entry becomes empty, so no slot keeps an id from the source document.
    for (tbl::Slot &slot : slotList)
        slot.part = newPartIds.value(slot.part);
    layout->setSlots(slotList);
    setTextAttribute(layout, kOriginRef, origin);
    return layout;
}

DocumentObject *importAssetDefinition(Document *document, const QString &type, const QJsonArray &elements,
                                      const QString &name, const QString &origin)
{
    QJsonArray nodes;
    QJsonObject settings;
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        const QString elementType = element.value(kType).toString();
        // Several "@asset" elements do not add up here: the last one replaces the earlier ones,
        // unlike in applyAssetSettings(). Other "@" elements are ignored.
        if (elementType == k_assetEntry)
            settings = element.value(kData).toObject();
        else if (!elementType.startsWith(QLatin1Char('@')))
            nodes.append(element);
    }
    if (nodes.isEmpty())
        return nullptr;
    // Content that cannot be rebuilt is no definition: an empty one would
    // pass for a successful import.
    const QList<DocumentObject *> rebuilt = rebuild(document, nodes);
    if (rebuilt.isEmpty())
        return nullptr;
    Asset *asset = buildDefinition(document, rebuilt, name);
    applySettings(asset, settings);
    // importDefinition() has sorted out the other types, so the else branch stands for
    // "data-tag-style". The flag is set after the stored settings and overrides them.
    if (type == QLatin1String("title-block-part"))
        asset->setTitleBlockPart(true);
    else
        asset->setDataTagStyle(true);
    setTextAttribute(asset, kOriginRef, origin);
    return asset;
}

} // namespace

QString textAttribute(const DocumentObject *object, const QString &name)
{
    const Attribute *attribute = object ? object->attributeByName(name) : nullptr;
    return attribute ? attribute->toVariant().toString() : QString();
}

void setTextAttribute(DocumentObject *object, const QString &name, const QString &value)
{
    // Only a string attribute is written. A null object, a missing name or an attribute of another
    // kind is passed over without a report.
    if (auto *attribute = object ? dynamic_cast<AttributeString *>(object->attributeByName(name)) : nullptr)
        attribute->setValue(value);
}

// The asset's name is not part of the record, so it has to be kept beside it and handed to
// importDefinition(). An asset without scene objects still gives a record with its settings, but
// importing that as a definition returns null.
QString encodeAsset(const Asset *asset)
{
    if (!asset)
        return {};
    QJsonArray array = childNodes(asset);
    array.append(QJsonObject{{kType, k_assetEntry}, {kData, settingsOf(asset)}});
    return compact(array);
}

QString encodeLayout(Document *document, const TitleBlockLayout *layout)
{
    if (!document || !layout)
        return {};
    QJsonArray array;
    array.append(QJsonObject{{kType, k_layoutEntry},
                             {kData, QJsonObject{{kName, layout->name()}, {kSlotsJson, layout->slotsJson()}}}});
    // Slots may share a part: references "A", "B", "A" give two part entries. An id is noted
    // before the lookup, so one that leads nowhere is also looked up just once.
    QSet<QString> seen;
    for (const tbl::Slot &slot : layout->layoutSlots()) {
        const QString ref = slot.part;
        if (ref.isEmpty() || seen.contains(ref))
            continue;
        seen.insert(ref);
        const auto *part = qobject_cast<const Asset *>(document->objectById(UniqueId::fromString(ref)));
        // The slot text written above still holds this id; on import it finds no entry and the
        // slot is left without a part.
        if (!part)
            continue;
        QJsonObject data = settingsOf(part);
        data.insert(kName, part->name());
        array.append(QJsonObject{{kType, k_partEntry}, {kId, ref}, {kData, data}, {kChildren, childNodes(part)}});
    }
    return compact(array);
}

// Works on bytes without parsing, so the depth is known before the JSON parser runs. For
// [{"a":"]["}] the result is 2, as the brackets inside the string do not count. Bytes of
// multi-byte UTF-8 characters cannot equal the ASCII signs tested here.
int nestingDepth(const QByteArray &utf8, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // With a limit of 64 the 65th open bracket ends the scan and gives 65.
            if (deepest > limit)
                return limit + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

QJsonArray parseRecord(const QString &record)
{
    if (record.isEmpty())
        return {};
    const QByteArray utf8 = record.toUtf8();
    // The size test goes first and spares an oversized text the scan. The number of elements can
    // be tested only after parsing, below.
    if (utf8.size() > kMaxRecordBytes || nestingDepth(utf8, kMaxRecordDepth) > kMaxRecordDepth)
        return {};
    const QJsonDocument json = QJsonDocument::fromJson(utf8);
    if (!json.isArray() || json.array().size() > kMaxRecordElements)
        return {};
    return json.array();
}

void applyAssetSettings(Asset *asset, const QString &record)
{
    if (asset)
        applyAssetSettings(asset, parseRecord(record));
}

void applyAssetSettings(Asset *asset, const QJsonArray &elements)
{
    if (!asset)
        return;
    // With several matching elements, a later value replaces an earlier one of the same name.
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        if (element.value(kType).toString() == k_assetEntry)
            applySettings(asset, element.value(kData).toObject());
    }
}

bool isDefinitionOnlyType(const QString &type)
{
    return type == QLatin1String("title-block") || type == QLatin1String("title-block-part") ||
           type == QLatin1String("data-tag-style");
}

DocumentObject *findImported(Document *document, const QString &itemId)
{
    // An empty id must stop here: it would equal the empty string read from a record that has no
    // "itemId".
    if (!document || itemId.isEmpty())
        return nullptr;
    for (const auto &owned : document->objects()) {
        DocumentObject *object = owned.get();
        if (!qobject_cast<Asset *>(object) && !qobject_cast<TitleBlockLayout *>(object))
            continue;
        const QString origin = textAttribute(object, kOriginRef);
        // Only a record that can hold the id is parsed: one holding neither
        // the id nor an escape cannot name it.
        if (origin.isEmpty() || (!origin.contains(itemId) && !origin.contains(QLatin1Char('\\'))))
            continue;
        // Containing the id is not enough: "12" also occurs in a record for "123", so the parsed
        // value is compared as a whole.
        const QJsonObject record = QJsonDocument::fromJson(origin.toUtf8()).object();
        if (record.value(QStringLiteral("itemId")).toString() == itemId)
            return object;
    }
    return nullptr;
}

DocumentObject *importDefinition(Document *document, const QString &type, const QString &name,
                                 const QString &record, const QString &itemId, const QString &origin)
{
    if (!document || !isDefinitionOnlyType(type))
        return nullptr;
    // Checked before the record is parsed, so importing an item again returns the existing
    // definition unchanged, even if the record now differs.
    if (DocumentObject *earlier = findImported(document, itemId))
        return earlier;
    const QJsonArray elements = parseRecord(record);
    if (type == QLatin1String("title-block"))
        return importLayout(document, elements, name, origin);
    return importAssetDefinition(document, type, elements, name, origin);
}

} // namespace VRO::LibraryAssetCodec
