/*
 * Turns scene objects into JSON nodes and back, for the system clipboard and for callers that pass
 * objects or JSON directly. A node carries the type name, the attributes and, for a group, its
 * children. Reading back takes two steps: a transient object outside any document is rebuilt from
 * the node, then duplicate makes the real copy in the target document and the transient is
 * deleted. paste keeps its transients longer than the other paths, because rig connections are
 * re-linked through pairs of transient and copy.
 */
#include "scene/data/document/SceneClipboard.h"

#include "scene/data/rig/RigConnections.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QRectF>

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace VRO {

namespace {

// Writers and readers share these keys, and reconstructFromJson meets them in text passed to it,
// so renaming one would stop such text from being read.
const QString kObjects = QStringLiteral("objects");
const QString kRigConnections = QStringLiteral("rigConnections");
const QString kType = QStringLiteral("type");
const QString kProps = QStringLiteral("props");
const QString kSrcId = QStringLiteral("srcId");
const QString kChildren = QStringLiteral("children");

// Each group is written once per copy: a group listed twice, or inside
// itself (a damaged file), would otherwise make the copy grow without end.
// Pasting duplicates each group once as well.
QJsonObject serializeNode(const SceneObject *object, bool withSourceIds,
                          std::unordered_set<const SceneGroup *> &written)
{
    QJsonObject node;
    node.insert(kType, object->typeName());
    node.insert(kProps, QJsonObject::fromVariantMap(object->attributesToVariantMap()));
    if (withSourceIds)
        node.insert(kSrcId, object->id().toString());
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        // Marked before its children are walked, so a group that contains itself is skipped when
        // it is met again below.
        written.insert(group);
        QJsonArray children;
        for (DocumentObject *child : group->childrenLink().linkedObjects()) {
            const auto *scene = qobject_cast<const SceneObject *>(child);
            if (!scene)
                continue;
            const auto *childGroup = qobject_cast<const SceneGroup *>(scene);
            if (childGroup && written.count(childGroup) != 0)
                continue;
            children.append(serializeNode(scene, withSourceIds, written));
        }
        node.insert(kChildren, children);
    }
    return node;
}

QJsonObject serializeObject(const SceneObject *object, bool withSourceIds)
{
    // The set starts empty for each top-level object, so a group may appear again under another
    // one.
    std::unordered_set<const SceneGroup *> written;
    return serializeNode(object, withSourceIds, written);
}

// A free-standing object from a node: in no document, owned by the caller.
SceneObject *rebuildTransient(const QJsonObject &node)
{
    DocumentObject *created = DocumentObjectFactory::create(node.value(kType).toString());
    if (!created)
        return nullptr;
    auto *object = qobject_cast<SceneObject *>(created);
    if (!object) {
        delete created;
        return nullptr;
    }

    const QVariantMap props = node.value(kProps).toObject().toVariantMap();
    // Dynamic attributes have to exist before attributesFromVariantMap can fill them.
    object->materializeDynamicAttributes(props);
    object->attributesFromVariantMap(props);

    const QString srcId = node.value(kSrcId).toString();
    // The transient takes on the id of the object it was copied from, the kind of id that recorded
    // connections name as their ends.
    if (!srcId.isEmpty())
        object->setId(UniqueId::fromString(srcId));

    if (auto *group = qobject_cast<SceneGroup *>(object)) {
        AttributeLinkList &list = group->childrenLink();
        // Any links that came back with the properties are dropped, leaving just the members
        // rebuilt from this node; a child that cannot be rebuilt is left out.
        list.clearLinks();
        const QJsonArray children = node.value(kChildren).toArray();
        for (const QJsonValue &child : children) {
            if (SceneObject *member = rebuildTransient(child.toObject()))
                list.addLink(member);
        }
    }
    return object;
}

void deleteTransient(SceneObject *object)
{
    if (!object)
        return;
    if (auto *group = qobject_cast<SceneGroup *>(object)) {
        // A copy of the member list, as deleting a member may change the list in the group. The
        // members are deleted here because they are in no document that would own them.
        const std::vector<DocumentObject *> members = group->childrenLink().linkedObjects();
        for (DocumentObject *member : members)
            deleteTransient(qobject_cast<SceneObject *>(member));
    }
    delete object;
}

glm::dvec3 jsonVec(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    // Anything but an array of three gives the origin: [1, 2] becomes (0, 0, 0), not (1, 2, 0).
    if (!value.isArray() || array.size() != 3)
        return glm::dvec3(0.0, 0.0, 0.0);
    return glm::dvec3(array[0].toDouble(), array[1].toDouble(), array[2].toDouble());
}

QJsonArray vecJson(const glm::dvec3 &v)
{
    return QJsonArray{v.x, v.y, v.z};
}

// Union of bounds, ignoring rectangles without extent in either direction.
void uniteBounds(std::optional<QRectF> &bounds, const QRectF &rect)
{
    // A flat line, say 5 wide and 0 high, still counts; only a bare point is passed over.
    if (rect.width() == 0.0 && rect.height() == 0.0)
        return;
    bounds = bounds ? bounds->united(rect) : rect;
}

QString documentKey(const Document *document)
{
    // The address as decimal text, which identifies a document only within the running process and
    // while it is open.
    return QString::number(quintptr(document));
}

SceneObject *copyIntoDocument(const QJsonObject &node, Document *document)
{
    SceneObject *transient = rebuildTransient(node);
    if (!transient)
        return nullptr;
    SceneObject *copy = transient->duplicate(document);
    // Deleted whether or not duplicate gave a copy, since the transient belongs to this function.
    deleteTransient(transient);
    return copy;
}

} // namespace

QString SceneClipboard::mimeType()
{
    return QStringLiteral("application/x-tarnwick-objects");
}

double SceneClipboard::pasteOffsetSu()
{
    // Applied to x and y alike: an object at (100, 40) is pasted at (350, 290) and keeps its z.
    return 250.0;
}

bool SceneClipboard::hasObjects()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasFormat(mimeType());
}

QJsonObject SceneClipboard::serializeNode(const SceneObject *object)
{
    return object ? serializeObject(object, false) : QJsonObject();
}

void SceneClipboard::copy(const QList<DocumentObject *> &objects)
{
    Document *source = nullptr;
    QJsonArray nodes;
    std::vector<const SceneObject *> copied;
    std::optional<QRectF> bounds;
    for (DocumentObject *entry : objects) {
        const auto *object = qobject_cast<const SceneObject *>(entry);
        if (!object)
            continue;
        // The first object that has a document names the source for the whole copy.
        if (!source)
            source = object->document();
        nodes.append(serializeObject(object, true));
        copied.push_back(object);
        uniteBounds(bounds, object->worldBounds());
    }
    // With nothing to copy, the clipboard keeps what it held.
    if (nodes.isEmpty())
        return;

    QJsonObject root;
    root.insert(kObjects, nodes);
    if (source) {
        // Connections are looked up for the copied set as a whole, so this has to wait until the
        // loop has gathered it.
        const std::vector<RigConnectionRecord> records = internalRigConnections(source, copied);
        if (!records.empty()) {
            QJsonArray entries;
            for (const RigConnectionRecord &record : records) {
                QJsonObject entry;
                entry.insert(QStringLiteral("from"), record.from.toString());
                entry.insert(QStringLiteral("to"), record.to.toString());
                entry.insert(QStringLiteral("type"), record.type);
                entry.insert(QStringLiteral("label"), record.label);
                entry.insert(QStringLiteral("fromPoint"), vecJson(record.fromPoint));
                entry.insert(QStringLiteral("toPoint"), vecJson(record.toPoint));
                entries.append(entry);
            }
            root.insert(kRigConnections, entries);
        }
    }
    if (bounds) {
        root.insert(QStringLiteral("anchorX"), bounds->left());
        root.insert(QStringLiteral("anchorY"), bounds->top());
    }
    if (source)
        root.insert(QStringLiteral("sourceDoc"), documentKey(source));

    // Not deleted here, because setMimeData hands ownership to the clipboard.
    auto *mime = new QMimeData;
    mime->setData(mimeType(), QJsonDocument(root).toJson(QJsonDocument::Compact));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

// Returns the top-level copies that could be made; nodes that cannot be rebuilt are skipped. Every
// early return comes before the transaction opens, so openTransaction is matched by the commit at
// the end.
QList<DocumentObject *> SceneClipboard::paste(Document *document, PastePlacement placement, QPointF point,
                                              bool *fromOtherDocument)
{
    // Set first so that the early returns leave the caller's flag defined.
    if (fromOtherDocument)
        *fromOtherDocument = false;
    QList<DocumentObject *> result;
    if (!document)
        return result;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasFormat(mimeType()))
        return result;
    const QJsonDocument json = QJsonDocument::fromJson(data->data(mimeType()));
    if (!json.isObject())
        return result;
    const QJsonObject root = json.object();
    const QJsonArray nodes = root.value(kObjects).toArray();
    if (nodes.isEmpty())
        return result;

    if (fromOtherDocument) {
        // A clipboard without a source key counts as coming from another document.
        const QJsonValue sourceDoc = root.value(QStringLiteral("sourceDoc"));
        const QString key = sourceDoc.toString();
        *fromOtherDocument = !(sourceDoc.isString() && !key.isEmpty() && key == documentKey(document));
    }

    document->openTransaction(QStringLiteral("Paste"));

    std::vector<SceneObject *> transients;
    std::vector<std::pair<const SceneObject *, SceneObject *>> pairs;
    std::optional<QRectF> bounds;
    for (const QJsonValue &value : nodes) {
        SceneObject *transient = rebuildTransient(value.toObject());
        if (!transient)
            continue;
        // Recorded before duplicate is tried, so a transient without a copy is still deleted at
        // the end.
        transients.push_back(transient);
        SceneObject *copy = transient->duplicate(document);
        if (!copy)
            continue;
        pairs.emplace_back(transient, copy);
        uniteBounds(bounds, copy->worldBounds());
        result.append(copy);
    }

    double dx = 0.0, dy = 0.0;
    if (placement == Offset) {
        dx = dy = pasteOffsetSu();
    } else if (placement == AtPoint && bounds) {
        // Brings the centre of the united bounds to the point: left 100 and width 40 put the
        // centre at 120, so a point at x = 500 gives dx = 380. Without bounds the copies stay
        // where they were.
        dx = point.x() - (bounds->left() + 0.5 * bounds->width());
        dy = point.y() - (bounds->top() + 0.5 * bounds->height());
    }
    if (dx != 0.0 || dy != 0.0) {
        // One shift for all the copies keeps their distances from one another.
        for (DocumentObject *object : std::as_const(result)) {
            if (auto *scene = qobject_cast<SceneObject *>(object)) {
                const glm::dvec3 location = scene->location();
                scene->setLocation(glm::dvec3(location.x + dx, location.y + dy, location.z));
            }
        }
    }

    std::vector<RigConnectionRecord> records;
    const QJsonArray entries = root.value(kRigConnections).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        RigConnectionRecord record;
        record.from = UniqueId::fromString(entry.value(QStringLiteral("from")).toString());
        record.to = UniqueId::fromString(entry.value(QStringLiteral("to")).toString());
        // A record needs both ends, so one with a null id at either end is dropped.
        if (record.from.isNull() || record.to.isNull())
            continue;
        record.type = entry.value(QStringLiteral("type")).toString();
        record.label = entry.value(QStringLiteral("label")).toString();
        record.fromPoint = jsonVec(entry.value(QStringLiteral("fromPoint")));
        record.toPoint = jsonVec(entry.value(QStringLiteral("toPoint")));
        records.push_back(std::move(record));
    }
    // Also re-points member ends, attach parents and position hosts among the
    // copies, so it runs even without recorded connections.
    relinkRigClones(document, pairs, records);

    // Not sooner, since the pairs given to relinkRigClones point at these objects.
    for (SceneObject *transient : transients)
        deleteTransient(transient);

    document->commitTransaction();
    return result;
}

// Copies without source ids, and does not shift the copies, re-link rig connections or open a
// transaction as paste does.
QList<DocumentObject *> SceneClipboard::reconstructInto(Document *document, const QList<DocumentObject *> &objects)
{
    QList<DocumentObject *> result;
    if (!document || objects.isEmpty())
        return result;
    for (DocumentObject *entry : objects) {
        const auto *object = qobject_cast<const SceneObject *>(entry);
        if (!object)
            continue;
        if (SceneObject *copy = copyIntoDocument(serializeObject(object, false), document))
            result.append(copy);
    }
    return result;
}

QList<DocumentObject *> SceneClipboard::reconstructFromJson(Document *document, const QString &json)
{
    QList<DocumentObject *> result;
    if (!document)
        return result;
    // Text that is not a JSON array gives an empty array here, so the result is empty too.
    const QJsonArray entries = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &value : entries) {
        const QJsonObject element = value.toObject();
        const QJsonValue type = element.value(kType);
        // Entries of "@" types are library metadata, not objects.
        if (type.toString().startsWith(QLatin1Char('@')))
            continue;
        // Built from chosen keys only, so a source id in the element is not carried over to the
        // transient.
        QJsonObject node;
        node.insert(kType, type);
        // The properties may sit under either key; "props" wins when both are there.
        node.insert(kProps, element.contains(kProps) ? element.value(kProps) : element.value(QStringLiteral("data")));
        // A group's members come back with it; without them it would be empty.
        if (element.contains(kChildren))
            node.insert(kChildren, element.value(kChildren));
        if (SceneObject *copy = copyIntoDocument(node, document))
            result.append(copy);
    }
    return result;
}

} // namespace VRO
