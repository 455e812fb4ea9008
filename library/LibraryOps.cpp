/*
 * Edits, removes, refreshes and exports assets by following the links between an asset, its
 * content objects, the groups around them and the placements that use it. The editing calls check
 * their arguments, gather what they will touch and then work between openTransaction and
 * commitTransaction. Deletions collect ids first and pass them to a single removeObjects call, so
 * the walks run while the objects still exist. An origin record, kept as JSON text in an asset
 * attribute, ties an asset to its source; parseOrigin reads it, and the staleness test and the
 * refresh rest on it. Content is copied through SceneClipboard and then linked to its new holder
 * here.
 */
#include "library/LibraryOps.h"

#include "library/JsonNumbers.h"
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <QVarLengthArray>

#include <algorithm>
#include <unordered_set>

namespace VRO::LibraryOps {

namespace {

// Attribute keys under which text is stored on an asset. A changed spelling would leave values
// stored under the old key unread.
const QString kOriginRef = QStringLiteral("OriginRef");
const QString kEquipmentType = QStringLiteral("EquipmentType");
// Holds a JSON object from part key to mesh asset id. The keys whose meshes were deleted are
// listed in the JSON array under the next name.
const QString kMeshMap = QStringLiteral("GdtfMeshMap");
const QString kDeletedMeshes = QStringLiteral("GdtfDeletedMeshes");

using LibraryAssetCodec::setTextAttribute;
using LibraryAssetCodec::textAttribute;

// The parsed form of an origin record. The kinds acted on below are "userlib" and "kwz"; the path
// matters for "kwz" alone.
struct Origin
{
    QString kind;
    QString path;
    QString itemId;
    // Compared with the source's own modification time: seconds since the epoch for "kwz",
    // whatever the store's modifiedAt counts in for "userlib".
    qint64 mtime = 0;
    // Says that kind and itemId are present, not that the kind is known or that the source can be
    // reached.
    bool valid = false;
};

// Text that is not a JSON object parses to an empty object, so a damaged record ends as valid ==
// false, just like a missing one.
Origin parseOrigin(const Asset *asset)
{
    Origin origin;
    const QString text = textAttribute(asset, kOriginRef);
    if (text.isEmpty())
        return origin;
    const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
    origin.kind = record.value(QStringLiteral("kind")).toString();
    origin.path = record.value(QStringLiteral("path")).toString();
    origin.itemId = record.value(QStringLiteral("itemId")).toString();
    // The record travels inside documents: any number may stand there.
    origin.mtime = truncatedInt64(record.value(QStringLiteral("mtime")));
    // The path is not required here, because a user library record has none.
    origin.valid = !origin.kind.isEmpty() && !origin.itemId.isEmpty();
    return origin;
}

// Members before the group that holds them, so that no member outlives it.
void collectObjectTree(SceneObject *object, QList<UniqueId> &ids)
{
    // Members are found through childrenLink, so nested groups are walked to their full depth; an
    // object that is no group adds just its own id.
    if (auto *group = qobject_cast<SceneGroup *>(object))
        for (DocumentObject *member : group->childrenLink().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(member))
                collectObjectTree(scene, ids);
    ids.append(object->id());
}

// The content objects with whatever they hold, then the asset itself.
void collectDefinition(Asset *asset, QList<UniqueId> &ids)
{
    // A child that is no scene object has no tree to walk, so its own id is enough. The asset's id
    // comes last, after the content it holds.
    for (DocumentObject *child : asset->childObjects().linkedObjects()) {
        if (auto *scene = qobject_cast<SceneObject *>(child))
            collectObjectTree(scene, ids);
        else if (child)
            ids.append(child->id());
    }
    ids.append(asset->id());
}

// Reads the stored id, not the resolved object. A null link gives empty text, which cannot equal
// the id text of an existing asset.
QString idText(const AttributeLink &link)
{
    return link.linkedId().isNull() ? QString() : link.linkedId().toString();
}

} // namespace

// Climbs parentGroupLink until a link yields no group. A part in group G, itself in group H, gives
// H; an ungrouped object gives itself. The object must not be null.
SceneObject *rootOf(SceneObject *object)
{
    // Told by C++ type, not qobject_cast, and a shallow walk's groups kept
    // on the stack: a listing asks this for every part of a rig. A deep one
    // (a damaged file) looks them up in a set.
    constexpr qsizetype kShallow = 32;
    // One instance per thread, built on that thread's first call and reused by later ones, so
    // threads share no state here.
    thread_local ClassKinds<1> groups({&SceneGroup::staticMetaObject});
    SceneObject *root = object;
    // The starting object is entered too, which lets the walk notice a chain that leads back to
    // it. With A in G, G in H and H in G, the second sight of G ends the loop and H is returned.
    QVarLengthArray<const SceneObject *, kShallow> near{root};
    std::unordered_set<const SceneObject *> far;
    for (DocumentObject *up = root->parentGroupLink().linkedObject(); groups.of(up);
         up = root->parentGroupLink().linkedObject()) {
        auto *parent = ClassKinds<1>::as<SceneGroup>(up);
        if (near.size() < kShallow) {
            if (std::find(near.cbegin(), near.cend(), parent) != near.cend())
                break; // a cycle of groups ends where it closes
            near.append(parent);
        } else {
            // Runs once, when the 33rd entry comes up: the 32 kept so far are copied over, and
            // from then on the set alone is asked. Without the copy, a cycle back into the first
            // 32 would be noticed a round later.
            if (far.empty())
                far.insert(near.cbegin(), near.cend());
            if (!far.insert(parent).second)
                break;
        }
        root = parent;
    }
    return root;
}

// Stores the trimmed name: "  Lamp " becomes "Lamp", while a name of blanks alone is refused
// before a step is opened.
bool renameSymbol(Document *document, Asset *asset, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (!document || !asset || trimmed.isEmpty())
        return false;
    document->openTransaction(QStringLiteral("Rename Asset"));
    asset->setName(trimmed);
    document->commitTransaction();
    return true;
}

// An empty type is accepted, unlike an empty name. Setting the value already held returns false,
// so it adds no undo step.
bool setSymbolEquipmentType(Document *document, Asset *asset, const QString &type)
{
    if (!document || !asset || textAttribute(asset, kEquipmentType) == type)
        return false;
    document->openTransaction(QStringLiteral("Set Object Type"));
    setTextAttribute(asset, kEquipmentType, type);
    document->commitTransaction();
    return true;
}

// Name and content are carried over, but this code writes no origin record or equipment type to
// the copy. The document owns the returned asset.
Asset *duplicateSymbol(Document *document, Asset *asset)
{
    if (!document || !asset)
        return nullptr;
    QList<DocumentObject *> content;
    for (DocumentObject *child : asset->childObjects().linkedObjects())
        if (child)
            content << child;
    // Checked before the step opens, so that a refusal leaves neither a step nor an empty asset
    // behind.
    if (content.isEmpty())
        return nullptr;
    document->openTransaction(QStringLiteral("Duplicate Asset"));
    auto *copy = document->addObject<Asset>();
    // "Par" becomes "Par Copy" and a nameless asset becomes "Unnamed Copy".
    copy->setName((asset->name().isEmpty() ? QStringLiteral("Unnamed") : asset->name()) + QStringLiteral(" Copy"));
    // The asset lists its content through childObjects; flat shapes also point back through
    // parentAssetLink. Both ends must name the copy, or a shape would not lead back to the asset
    // that lists it.
    for (DocumentObject *object : SceneClipboard::reconstructInto(document, content)) {
        if (auto *shape = qobject_cast<SceneObject2D *>(object))
            shape->parentAssetLink().setLink(copy);
        copy->childObjects().addLink(object);
    }
    document->commitTransaction();
    return copy;
}

// Returns how many actors were really repointed. From a list of one null, one actor already on the
// asset and one on another asset, the result is 1.
int replaceActorsAsset(Document *document, const QList<Actor *> &actors, Asset *asset)
{
    if (!document || !asset)
        return 0;
    // Nothing to point elsewhere leaves no step behind.
    if (std::none_of(actors.cbegin(), actors.cend(),
                     [asset](const Actor *actor) { return actor && actor->assetDef().linkedObject() != asset; }))
        return 0;
    document->openTransaction(QStringLiteral("Replace Symbol"));
    int changed = 0;
    // Repeats the test made above for each entry. An actor listed twice counts once, since its
    // second turn finds the new link in place.
    for (Actor *actor : actors) {
        if (!actor || actor->assetDef().linkedObject() == asset)
            continue;
        actor->assetDef().setLink(asset);
        ++changed;
    }
    document->commitTransaction();
    return changed;
}

// The result follows the order of the document's objects, which is also what orders the groups
// deleteSymbol returns.
QList<Actor *> actorsOfAsset(Document *document, const Asset *asset)
{
    QList<Actor *> actors;
    if (!document || !asset)
        return actors;
    const QString key = asset->id().toString();
    for (const auto &owned : document->objects())
        if (auto *actor = qobject_cast<Actor *>(owned.get()))
            if (idText(actor->assetDef()) == key)
                actors << actor;
    return actors;
}

// Whether the assets are in use is not looked up here. Callers must pass assets without
// placements, because actors and instances that point at them are left as they are.
void purgeSymbols(Document *document, const QList<Asset *> &assets)
{
    if (!document || assets.isEmpty())
        return;
    document->openTransaction(QStringLiteral("Purge Unused Assets"));
    QList<UniqueId> ids;
    for (Asset *asset : assets)
        if (asset)
            collectDefinition(asset, ids);
    if (!ids.isEmpty())
        document->removeObjects(ids);
    document->commitTransaction();
}

// Finds the users of the asset, deals with them according to the mode, then removes the definition
// in the same step. An empty result is no sign of refusal: two of the modes make no groups even
// when they succeed.
QList<SceneGroup *> deleteSymbol(Document *document, Asset *asset, DeleteMode mode, Asset *replacement)
{
    QList<SceneGroup *> groups;
    // Replacing an asset by itself would point the placements at the very definition that is
    // removed below.
    if (!document || !asset || (mode == ReplaceInstances && (!replacement || replacement == asset)))
        return groups;
    // The users are gathered before anything changes, because replacing rewrites the same links
    // this search compares.
    const QString key = asset->id().toString();
    const QList<Actor *> actors = actorsOfAsset(document, asset);
    QList<AssetInstance *> instances;
    for (const auto &owned : document->objects())
        if (auto *instance = qobject_cast<AssetInstance *>(owned.get()))
            if (idText(instance->symbolAsset()) == key)
                instances << instance;
    // Tags are looked up only for an asset that is a tag style.
    const QList<DataTagInstance *> tags =
        DataTagStyle::isStyle(asset) ? DataTagStyle::tagsUsing(document, asset) : QList<DataTagInstance *>();
    // The replacement may be null in the other two modes, hence the check before asking.
    const bool replacementIsStyle = replacement && DataTagStyle::isStyle(replacement);

    document->openTransaction(QStringLiteral("Delete Asset"));
    QList<UniqueId> ids;
    // An instance goes with its outermost group and everything in it, not alone, since rootOf
    // climbs to the top of the rig first. Nothing is removed yet; the ids just join the list.
    auto removeInstancesAndTags = [&] {
        for (AssetInstance *instance : instances)
            collectObjectTree(rootOf(instance), ids);
        for (DataTagInstance *tag : tags)
            collectObjectTree(tag, ids);
    };
    if (mode == DeleteInstances) {
        for (Actor *actor : actors)
            ids.append(actor->id());
        removeInstancesAndTags();
    } else if (mode == ConvertToGroups) {
        // Each actor gets a group with its own copy of the content, and the group takes over the
        // actor's location, rotation and scale. Two actors of an asset with three scene objects
        // give two groups of three members.
        for (Actor *actor : actors) {
            QList<DocumentObject *> content;
            for (DocumentObject *child : asset->childObjects().linkedObjects())
                if (child)
                    content << child;
            // The actor's own layer wins, then the active one. If neither exists, the layer links
            // are left unset.
            DocumentObject *layer = actor->designLayerLink().linkedObject();
            if (!layer)
                layer = document->activeDesignLayer();
            auto *group = document->addObject<SceneGroup>();
            group->setLocation(actor->location());
            group->setRotation(actor->rotation());
            group->setScale(actor->scale());
            if (layer)
                group->designLayerLink().setLink(layer);
            // Copied once per actor: the originals belong to the definition, which is removed at
            // the end of the step.
            for (DocumentObject *copy : SceneClipboard::reconstructInto(document, content)) {
                auto *scene = qobject_cast<SceneObject *>(copy);
                if (!scene)
                    continue;
                // A copy in a group belongs to no asset, so a link back to the definition being
                // deleted must not stay on it.
                if (qobject_cast<SceneObject2D *>(scene))
                    scene->parentAssetLink().clearLink();
                if (layer)
                    scene->designLayerLink().setLink(layer);
                // Membership has two ends: rootOf climbs by the parent link, while
                // collectObjectTree descends by the children link. Setting one alone would hide
                // the member from the other walk.
                scene->parentGroupLink().setLink(group);
                group->childrenLink().addLink(scene);
            }
            ids.append(actor->id());
            groups << group;
        }
        // Only actors turn into groups; instances and tags are deleted in this mode too.
        removeInstancesAndTags();
    } else {
        for (Actor *actor : actors)
            actor->assetDef().setLink(replacement);
        for (AssetInstance *instance : instances)
            instance->symbolAsset().setLink(replacement);
        // A tag needs a style behind it. When the replacement is one, the tag is relinked before
        // it syncs; otherwise the tag is deleted.
        for (DataTagInstance *tag : tags) {
            if (replacementIsStyle) {
                tag->styleLink().setLink(replacement);
                tag->syncToStyle(document);
            } else {
                collectObjectTree(tag, ids);
            }
        }
    }
    // Added after the users, and removed only now because the conversion above still copied from
    // the asset's content.
    collectDefinition(asset, ids);
    if (!ids.isEmpty())
        document->removeObjects(ids);
    document->commitTransaction();
    return groups;
}

bool hasOrigin(const Asset *asset)
{
    return parseOrigin(asset).valid;
}

QString userLibraryItemOf(const Asset *asset)
{
    const Origin origin = parseOrigin(asset);
    // A "kwz" record has an itemId as well, but that one names an asset inside a file, so the kind
    // must match.
    return origin.valid && origin.kind == QLatin1String("userlib") ? origin.itemId : QString();
}

// The comparison is strict: with 100 recorded, a source time of 100 is current and 101 is stale. A
// source that cannot be asked, such as a missing file or a null store, counts as not stale.
bool originIsStale(const Asset *asset, UserLibraryStore *store)
{
    const Origin origin = parseOrigin(asset);
    if (!origin.valid)
        return false;
    if (origin.kind == QLatin1String("userlib"))
        return store && origin.mtime < store->modifiedAt(origin.itemId);
    if (origin.kind == QLatin1String("kwz")) {
        const QFileInfo file(origin.path);
        return !origin.path.isEmpty() && file.exists() && origin.mtime < file.lastModified().toSecsSinceEpoch();
    }
    return false;
}

// JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far beyond a time in
// seconds.
QString userLibraryOrigin(const QString &itemId, long long modified)
{
    const QJsonObject record{{QStringLiteral("itemId"), itemId},
                             {QStringLiteral("kind"), QStringLiteral("userlib")},
                             {QStringLiteral("mtime"), double(modified)}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// Differs from a user library record by its kind and by the path, which the staleness test and the
// refresh need to find the file again.
QString documentFileOrigin(const QString &path, const QString &itemId, long long modified)
{
    const QJsonObject record{{QStringLiteral("itemId"), itemId},
                             {QStringLiteral("kind"), QStringLiteral("kwz")},
                             {QStringLiteral("mtime"), double(modified)},
                             {QStringLiteral("path"), path}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

namespace {

// The content objects of the file's asset `itemId`, copied into `document`;
// the file's modification time goes to `mtime`.
QList<DocumentObject *> copyFromDocumentFile(Document *document, const Origin &origin, qint64 &mtime)
{
    // This document lives for the length of the call, so the content has to be rebuilt in the
    // target before returning; pointers into it must not leave.
    Document library;
    DocumentStore store;
    if (!store.open(origin.path) || !store.load(&library, true, true))
        return {};
    for (const auto &owned : library.objects()) {
        // The type name is checked before the id, and it is what justifies the static_cast below.
        if (owned->typeName() != QLatin1String("Asset") || owned->id().toString() != origin.itemId)
            continue;
        QList<DocumentObject *> content;
        for (DocumentObject *object : static_cast<Asset *>(owned.get())->childObjects().linkedObjects())
            if (object)
                content << object;
        // Written only on a match. In the other cases the caller's value stays, and the empty list
        // tells it that nothing was copied.
        mtime = QFileInfo(origin.path).lastModified().toSecsSinceEpoch();
        return SceneClipboard::reconstructInto(document, content);
    }
    return {};
}

// Links both ways, as duplicateSymbol does. The objects must already be in the asset's own
// document: the refresh passes copies made in the open one, the export copies made in its target.
void attachContent(Asset *asset, const QList<DocumentObject *> &objects)
{
    for (DocumentObject *object : objects) {
        if (auto *flat = qobject_cast<SceneObject2D *>(object))
            flat->parentAssetLink().setLink(asset);
        asset->childObjects().addLink(object);
    }
}

} // namespace

// Builds the new content first and removes the old after that, so a source that cannot be read
// costs the asset nothing.
bool refreshSymbolFromOrigin(Document *document, Asset *asset, UserLibraryStore *store)
{
    const Origin origin = asset ? parseOrigin(asset) : Origin();
    if (!document || !asset || !origin.valid)
        return false;
    // Opened before the source is read, because rebuilding adds objects to the document and these
    // must belong to the step for a rollback to take them out.
    document->openTransaction(QStringLiteral("Refresh Asset from Source"));
    QList<DocumentObject *> content;
    qint64 mtime = origin.mtime;
    // With no store, an empty geometry text or an unknown kind, the content stays empty and the
    // rollback below follows.
    if (origin.kind == QLatin1String("userlib") && store) {
        const QString json = store->geometryJson(origin.itemId);
        if (!json.isEmpty()) {
            content = SceneClipboard::reconstructFromJson(document, json);
            mtime = store->modifiedAt(origin.itemId);
        }
    } else if (origin.kind == QLatin1String("kwz")) {
        content = copyFromDocumentFile(document, origin, mtime);
    }
    if (content.isEmpty()) {
        // Undo creations too: an abort would keep whatever was rebuilt.
        document->rollbackTransaction();
        return false;
    }
    // The old content goes with everything it holds: a group's members
    // would otherwise stay behind, in no asset.
    QList<UniqueId> old;
    // Iterates over a separate vector, because removeLink changes the asset's own list during the
    // loop.
    const std::vector<DocumentObject *> children = asset->childObjects().linkedObjects();
    for (DocumentObject *child : children) {
        if (!child)
            continue;
        // Unlinked before removal, so that the asset keeps no link to an object that is about to
        // go.
        asset->childObjects().removeLink(child);
        if (auto *scene = qobject_cast<SceneObject *>(child))
            collectObjectTree(scene, old);
        else
            old.append(child->id());
    }
    if (!old.isEmpty())
        document->removeObjects(old);
    attachContent(asset, content);
    // The record is rewritten with the time of the source just read. With 100 recorded and the
    // source at 250, it now says 250, and originIsStale is false until the source moves past that.
    QJsonObject record{{QStringLiteral("kind"), origin.kind}, {QStringLiteral("itemId"), origin.itemId},
                       {QStringLiteral("mtime"), double(mtime)}};
    if (!origin.path.isEmpty())
        record.insert(QStringLiteral("path"), origin.path);
    setTextAttribute(asset, kOriginRef, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    // Comes after the new content is attached, so that tags sync to the refreshed style, and
    // before the commit, so that one undo reverts both.
    if (DataTagStyle::isStyle(asset))
        DataTagStyle::syncTags(document, asset);
    document->commitTransaction();
    return true;
}

// Works on a separate target document and merely reads the asset. Exporting the same asset twice
// to one file adds a second asset, for no existing one is looked up.
bool exportSymbolToVROFile(Asset *asset, const QString &path, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!asset)
        return fail(QStringLiteral("No asset."));
    if (asset->childObjects().size() == 0)
        return fail(QStringLiteral("The asset has no geometry."));
    Document target;
    DocumentStore store;
    const QFileInfo file(path);
    // A missing or empty file starts a new document; any other file must
    // already be one, and keeps what it holds.
    const bool fresh = !file.exists() || (file.isFile() && file.size() == 0);
    // Whether the file is fresh is settled before this line, since create may bring the file into
    // being.
    if (!(fresh ? store.create(path) : store.open(path)))
        return fail(QStringLiteral("Could not open %1").arg(path));
    if (!fresh && !store.load(&target, true, true))
        return fail(QStringLiteral("Could not read %1").arg(path));
    QList<DocumentObject *> content;
    for (DocumentObject *object : asset->childObjects().linkedObjects())
        if (object)
            content << object;
    // Copied into the target before the new asset exists there; attachContent then links the two
    // within that document.
    const QList<DocumentObject *> copies = SceneClipboard::reconstructInto(&target, content);
    auto *copy = target.addObject<Asset>();
    copy->setName(asset->name());
    attachContent(copy, copies);
    if (!store.save(&target))
        return fail(QStringLiteral("Could not save %1").arg(path));
    return true;
}

// Counts roots, not parts: two fixtures with two parts each drawing the mesh give 2. An ungrouped
// object is its own root and counts as one.
int fixtureCountUsingMeshAsset(Document *document, const QString &meshAssetId)
{
    if (!document || meshAssetId.isEmpty())
        return 0;
    std::unordered_set<const SceneObject *> roots;
    for (const auto &owned : document->objects())
        if (auto *solid = qobject_cast<SceneObject3D *>(owned.get()))
            if (solid->meshAssetId() == meshAssetId)
                roots.insert(rootOf(solid));
    return int(roots.size());
}

// Works in four stages: gather the objects and their roots, remove the objects, note the lost
// parts on the definitions, and recycle the blobs after the commit.
unsigned deleteMeshAssets(Document *document, DocumentAssetStore *store, const QList<QString> &meshAssetIds)
{
    if (!document || meshAssetIds.isEmpty())
        return 0;
    QSet<QString> wanted;
    for (const QString &id : meshAssetIds)
        if (!id.isEmpty())
            wanted.insert(id);
    QList<UniqueId> doomed;
    QList<const SceneObject *> roots;
    for (const auto &owned : document->objects()) {
        auto *solid = qobject_cast<SceneObject3D *>(owned.get());
        if (!solid || solid->meshAssetId().isEmpty() || !wanted.contains(solid->meshAssetId()))
            continue;
        doomed.append(solid->id());
        // The root is sought while the parent links still stand. It may be the doomed object
        // itself, so after the removal the pointers in this list are counted but not followed.
        const SceneObject *root = rootOf(solid);
        if (!roots.contains(root))
            roots.append(root);
    }
    // Opened even if no object draws the meshes, because a definition's map may still name them.
    document->openTransaction(QStringLiteral("Delete 3D Mesh Asset"));
    if (!doomed.isEmpty())
        document->removeObjects(doomed);
    if (!wanted.isEmpty()) {
        for (const auto &owned : document->objects()) {
            auto *asset = qobject_cast<Asset *>(owned.get());
            const QString mapText = asset ? textAttribute(asset, kMeshMap) : QString();
            if (mapText.isEmpty())
                continue;
            // With a map of "Yoke" to a1 and "Head" to b2, deleting b2 picks the key "Head". The
            // map itself is not changed.
            const QJsonObject map = QJsonDocument::fromJson(mapText.toUtf8()).object();
            QStringList keys;
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                if (it.value().isString() && wanted.contains(it.value().toString()))
                    keys << it.key();
            if (keys.isEmpty())
                continue;
            // Missing or unreadable text gives an empty array. Earlier entries are kept and new
            // keys go to the end.
            QJsonArray recorded = QJsonDocument::fromJson(textAttribute(asset, kDeletedMeshes).toUtf8()).array();
            QSet<QString> known;
            for (const QJsonValue &value : recorded)
                if (value.isString())
                    known.insert(value.toString());
            // Keys already recorded are not added again, and the attribute is rewritten only if
            // something new was appended.
            bool appended = false;
            for (const QString &key : keys)
                if (!known.contains(key)) {
                    known.insert(key);
                    recorded.append(key);
                    appended = true;
                }
            if (appended)
                setTextAttribute(asset, kDeletedMeshes,
                        QString::fromUtf8(QJsonDocument(recorded).toJson(QJsonDocument::Compact)));
        }
    }
    document->commitTransaction();
    // Done after the commit, when the objects drawing the meshes are gone. Without a store, only
    // the document changes.
    if (store)
        for (const QString &id : meshAssetIds)
            if (!id.isEmpty())
                store->recycleAsset(id);
    return unsigned(roots.size());
}

// An empty id matches nothing and gives 0.
unsigned deleteMeshAsset(Document *document, DocumentAssetStore *store, const QString &meshAssetId)
{
    return deleteMeshAssets(document, store, {meshAssetId});
}

} // namespace VRO::LibraryOps
