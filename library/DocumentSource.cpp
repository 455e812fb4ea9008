/*
 * Presents a document's symbols, title block layouts and stored files as library items, with use
 * counts for symbols and files. One walk over the document's objects, run by prepare in one go or
 * in slices, fills the tables that the listing, counting and lookup methods read after
 * ensureCache. Document signals drop those tables or queue added objects for a check on the next
 * event loop turn. Folders, tags, colours and file metadata are read from the catalogue and the
 * store at each call, so they are no part of the walk. Edits announce themselves through
 * structureChanged or itemChanged.
 */
#include "library/DocumentSource.h"

#include "exchange/gdtf/GdtfOwnThumbnail.h"
#include "exchange/gdtf/GdtfPartModels.h"
#include "library/LibraryOps.h"
#include "library/codec/LibraryAssetCodec.h"
#include "render2d/previews/AssetThumbnail.h"
#include "render2d/previews/TitleBlockLayoutThumbnail.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetCatalog.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

namespace VRO {

namespace {

// The attribute through which a fixture type names its GDTF file in the asset store; an empty text
// means there is no such file.
const QString kGdtfArchiveId = QStringLiteral("GdtfArchiveId");
const QString kEquipmentType = QStringLiteral("EquipmentType");

using LibraryAssetCodec::textAttribute;

// The classes the library's counts read an object as, in ClassKinds' bit order.
enum CountedKind : unsigned {
    kAssetKind = 1u << 0,
    kActorKind = 1u << 1,
    kLayoutKind = 1u << 2,
    kInstanceKind = 1u << 3,
    kTagKind = 1u << 4,
    kShapeKind = 1u << 5,
    kPdfKind = 1u << 6,
    kEquipmentKind = 1u << 7,
    kSolidKind = 1u << 8,
};
using CountedKinds = ClassKinds<9>;

// The place in this list decides the bit: Asset, the first, is bit 0 and SceneObject3D, the ninth,
// is bit 8. A new class needs the same place here and in CountedKind, and a larger count in
// CountedKinds.
CountedKinds countedKinds()
{
    return CountedKinds({&Asset::staticMetaObject, &Actor::staticMetaObject, &TitleBlockLayout::staticMetaObject,
                         &AssetInstance::staticMetaObject, &DataTagInstance::staticMetaObject,
                         &SceneObject2D::staticMetaObject, &PdfObject::staticMetaObject,
                         &EquipmentObject::staticMetaObject, &SceneObject3D::staticMetaObject});
}

// What a walk of the document asks of each object's class, read once per
// class: its kinds and whether it is named an asset. A cast or a name per
// object would dominate the walk of a large rig.
class WalkKinds
{
public:
    // Bit 31 lies clear of the nine class bits, so both kinds of answer fit in one value.
    static constexpr unsigned kNamedAsset = 1u << 31;

    // The object must not be null, since typeid on a null object throws. The last class and its
    // answer are remembered, so a run of objects of one class asks only once. That relies on
    // typeName being the same for every object of a class.
    unsigned of(const DocumentObject *object)
    {
        const std::type_info *type = &typeid(*object);
        if (type == lastType)
            return lastKinds;
        unsigned kinds = classes.of(object);
        if (object->typeName() == QLatin1String("Asset"))
            kinds |= kNamedAsset;
        lastType = type;
        lastKinds = kinds;
        return kinds;
    }

private:
    CountedKinds classes = countedKinds();
    const std::type_info *lastType = nullptr;
    unsigned lastKinds = 0;
};

// Each caller here tests the matching kind bit first.
template <typename T>
T *as(DocumentObject *object)
{
    return CountedKinds::as<T>(object);
}

// Looks only at the id and not for the object behind it, so a link whose target is gone still
// counts as set.
bool linkSet(const AttributeLink &link)
{
    return !link.linkedId().isNull();
}

// A key not met before starts at 0, so its first use gives 1.
void count(QHash<QString, std::uint32_t> &table, const QString &key)
{
    ++table[key];
}

// Walks the content of an asset (groups depth first) for 2D and 3D ink.
void assetContentKind(const std::vector<DocumentObject *> &objects, bool &has2D, bool &has3D,
                      std::unordered_set<const DocumentObject *> &seen)
{
    // seen ends the recursion if groups contain each other, and lets an object reached by two
    // paths be read once.
    for (DocumentObject *object : objects) {
        if (!object || !seen.insert(object).second)
            continue;
        if (qobject_cast<ComputedGeometryObject *>(object)) {
            has2D = has3D = true;
        } else if (qobject_cast<SceneObject3D *>(object)) {
            has3D = true;
        } else if (auto *shape = qobject_cast<SceneObject2D *>(object)) {
            // A flat shape with a height has ink in both views: a rectangle extruded by 200 sets
            // both flags, one with height 0 only the 2D flag.
            has2D = true;
            if (shape->extrudeHeight() > 0)
                has3D = true;
        } else if (auto *group = qobject_cast<SceneGroup *>(object)) {
            // A group adds nothing of its own; an empty one leaves both flags as they were.
            assetContentKind(group->childrenLink().linkedObjects(), has2D, has3D, seen);
        }
    }
}

// The catalogue keeps a colour as an int in which 0 means none. Opaque red, 0xFFFF0000, is kept as
// -65536, and opaque black as -16777216, so neither is mistaken for none. Only fully transparent
// black shares the value 0, and it reads back as an invalid colour.
QColor colourOfValue(int value)
{
    return value != 0 ? QColor::fromRgba(QRgb(value)) : QColor();
}

int valueOfColour(const QColor &colour)
{
    return colour.isValid() ? int(colour.rgba()) : 0;
}

QPixmap gdtfThumbnail(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    // A quarter of the tile with a fixed size for small tiles: 64 gives 16 pixels, 40 gives 10,
    // and 32 gives 9.
    font.setPixelSize(size < 40 ? 9 : size / 4);
    painter.setFont(font);
    painter.setPen(QColor(210, 150, 60));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("GDTF"));
    return pixmap;
}

QPixmap meshThumbnail(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor teal(48, 176, 168);
    const double c = size / 2.0;
    const double r = 0.3 * size;
    // Half the width of a hexagon that stands on a corner, with r as its radius. At size 100 the
    // centre is 50, r is 30 and k about 26, which puts top at (50, 20) and upperRight at about
    // (76, 35).
    const double k = 0.8660254 * r;
    const QPointF top(c, c - r), upperRight(c + k, c - r / 2), lowerRight(c + k, c + r / 2), bottom(c, c + r),
        lowerLeft(c - k, c + r / 2), upperLeft(c - k, c - r / 2), centre(c, c);
    QColor face = teal;
    face.setAlpha(40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawPolygon(QPolygonF{upperLeft, top, upperRight, centre});
    // The line grows with the tile but stays at least 1.5 wide: size 84 gives 2, and sizes under
    // 63 give 1.5.
    painter.setPen(QPen(teal, std::max(size / 42.0, 1.5), Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF{top, upperRight, lowerRight, bottom, lowerLeft, upperLeft});
    painter.drawLine(centre, top);
    painter.drawLine(centre, lowerLeft);
    painter.drawLine(centre, lowerRight);
    return pixmap;
}

} // namespace

DocumentSource::DocumentSource(QObject *parent)
    : LibrarySource(parent)
{
}

DocumentSource::~DocumentSource() = default;

QString DocumentSource::sourceId() const
{
    return QStringLiteral("document");
}

QString DocumentSource::displayName() const
{
    return QStringLiteral("This Document");
}

void DocumentSource::setDocument(Document *document)
{
    if (document == doc)
        return;
    if (doc)
        disconnect(doc, nullptr, this, nullptr);
    doc = document;
    // What was gathered or queued belongs to the previous document. A timer already started for
    // the queue still fires; evaluatePendingAdds returns at once when it finds nothing queued.
    dropCache();
    pendingAdds.clear();
    pendingChecked = 0;
    evalScheduled = false;
    if (doc) {
        connect(doc, &Document::objectAdded, this, &DocumentSource::onObjectAdded);
        connect(doc, &Document::bulkObjectsAdded, this, &DocumentSource::onBulkObjectsAdded);
        connect(doc, &Document::aboutToRemoveObject, this, &DocumentSource::onObjectAboutToBeRemoved);
        connect(doc, &Document::undone, this, &DocumentSource::onDocumentUndoneRedone);
        connect(doc, &Document::redone, this, &DocumentSource::onDocumentUndoneRedone);
        // One connection for every asset's edits, the cache built when first
        // asked for: binding reads no object of a large drawing.
        connect(doc, &Document::objectChangeAnnounced, this, &DocumentSource::onObjectChangeAnnounced);
    }
    // Sent for a null document too, so that views empty themselves.
    emit structureChanged();
}

// The walk's tables come from the document alone and stay as they are; only the listing changes
// with the store.
void DocumentSource::setAssetStore(DocumentAssetStore *store)
{
    assetStore = store;
    emit structureChanged();
}

void DocumentSource::setCatalog(DocumentAssetCatalog *catalogue)
{
    catalog = catalogue;
    emit structureChanged();
}

void DocumentSource::refresh()
{
    invalidateAndEmit();
}

void DocumentSource::invalidateAndEmit()
{
    // The order matters: a slot that asks for items during the signal must find the old tables
    // already dropped.
    dropCache();
    emit structureChanged();
}

void DocumentSource::onObjectChangeAnnounced(DocumentObject *object)
{
    // Changes to objects of every class arrive here. The name is the same test the walk uses for
    // kNamedAsset, and it keeps ordinary edits from costing a new walk.
    if (object && object->typeName() == QLatin1String("Asset"))
        invalidateAndEmit();
}

// The cache's walk of the document, which a caller may spread over turns:
// the objects as they stood when it began, and where it has come to. Any
// removal meanwhile begins it again, so the objects it holds are there.
struct DocumentSource::CacheWalk
{
    // A document that goes signals no removals: the walk is then begun again.
    const Document *document = nullptr;
    // Plain pointers, used only while epoch still equals cacheEpoch.
    std::vector<DocumentObject *> objects;
    // The index of the first object not yet read, from which the next slice goes on.
    std::size_t next = 0;
    // The value of cacheEpoch when the walk began; a different value now means the list may be out
    // of date.
    quint64 epoch = 0;
    // Kept between slices, so that a root whose solids are read in two turns is still counted
    // once.
    QSet<std::pair<const SceneObject *, QString>> seenMeshRoots;
};

void DocumentSource::ensureCache() const
{
    // A negative budget never runs out, so the tables are complete on return.
    prepare(-1);
}

void DocumentSource::dropCache() const
{
    cacheValid = false;
    // Raised even when the cache is already invalid, because a walk may be half done and has to
    // begin again.
    ++cacheEpoch;
}

// Returns true once the tables are complete and false when the budget ran out first; calling again
// goes on from where the walk stopped. Only the reading of objects is timed, not the copying of
// the list at the start. pendingChecked remembers which added objects were already tested, so
// repeated queries do not test them again. The first relevant one drops the cache and ends the
// loop, as the new walk reads the others anyway.
bool DocumentSource::prepare(qint64 budgetNs) const
{
    // A query between an edit and its evaluation must not read old counts.
    for (; cacheValid && pendingChecked < pendingAdds.size(); ++pendingChecked)
        if (objectAffectsLibrary(pendingAdds[pendingChecked]))
            dropCache();
    if (cacheValid)
        return true;
    // Begins again when there is no walk, when something dropped the cache or removed an object
    // since it began, or when the document is another one or gone.
    if (!walk || walk->epoch != cacheEpoch || walk->document != doc.data()) {
        walk = std::make_unique<CacheWalk>();
        walk->epoch = cacheEpoch;
        walk->document = doc.data();
        // The tables are emptied here and not in dropCache, and are only partly filled between
        // slices. Readers must therefore go through ensureCache first.
        assetsById.clear();
        assetOrder.clear();
        layoutOrder.clear();
        symbolUses.clear();
        storeRefs.clear();
        meshUses.clear();
        fixtureParts.clear();
        // Without a document the list stays empty, and the walk ends at once with empty tables.
        if (doc) {
            walk->objects.reserve(doc->objects().size());
            for (const auto &object : doc->objects())
                walk->objects.push_back(object.get());
        }
    }
    QElapsedTimer clock;
    clock.start();
    WalkKinds kindsOf;
    QSet<std::pair<const SceneObject *, QString>> &seenMeshRoots = walk->seenMeshRoots;
    auto walkObject = [this, &kindsOf, &seenMeshRoots](DocumentObject *object) {
        const unsigned kinds = kindsOf.of(object);
        // An object can carry the name without being of the Asset class. Its file reference is
        // then still counted, but it is not listed as a symbol.
        if (kinds & WalkKinds::kNamedAsset) {
            if (kinds & kAssetKind) {
                auto *asset = as<Asset>(object);
                assetsById.insert(asset->id().toString(), asset);
                assetOrder.append(asset);
            }
            const QString archive = textAttribute(object, kGdtfArchiveId);
            if (!archive.isEmpty()) {
                count(storeRefs, archive);
                // The part models are gathered so that items and contentTypes can leave them out
                // of the listing.
                fixtureParts.unite(gdtfPartModelIds(object));
                // The fixture type made from a file is the entry a designer
                // places; the file behind it is not a second tile beside it.
                if (kinds & kAssetKind)
                    fixtureParts.insert(archive);
            }
        }
        // None of the counted classes and not named an asset. The tests below do not exclude each
        // other, so an object of several kinds is counted under each.
        if (!kinds)
            return;
        if (auto *actor = kinds & kActorKind ? as<Actor>(object) : nullptr; actor && linkSet(actor->assetDef()))
            count(symbolUses, actor->assetDef().linkedId().toString());
        // A part used in two slots of one layout counts twice.
        if (kinds & kLayoutKind) {
            auto *layout = as<TitleBlockLayout>(object);
            layoutOrder.append(layout);
            for (const tbl::Slot &slot : layout->layoutSlots())
                if (!slot.part.isEmpty())
                    count(symbolUses, slot.part);
        }
        if (auto *instance = kinds & kInstanceKind ? as<AssetInstance>(object) : nullptr;
            instance && linkSet(instance->symbolAsset()))
            count(symbolUses, instance->symbolAsset().linkedId().toString());
        if (auto *tag = kinds & kTagKind ? as<DataTagInstance>(object) : nullptr; tag && linkSet(tag->styleLink()))
            count(symbolUses, tag->styleLink().linkedId().toString());
        // References to stored files go to storeRefs and references to symbols to symbolUses.
        if (kinds & kShapeKind) {
            const QString texture = as<SceneObject2D>(object)->appearance().fillTextureId.value();
            if (!texture.isEmpty())
                count(storeRefs, texture);
        }
        if (auto *pdf = kinds & kPdfKind ? as<PdfObject>(object) : nullptr; pdf && !pdf->sourceAssetId().isEmpty())
            count(storeRefs, pdf->sourceAssetId());
        // An equipment object's model counts as a file reference and not in meshUses, so on its
        // own it does not make the file a mesh item.
        if (auto *equipment = kinds & kEquipmentKind ? as<EquipmentObject>(object) : nullptr;
            equipment && !equipment->model3DAssetId().isEmpty())
            count(storeRefs, equipment->model3DAssetId());
        // Meshes are counted per placed whole, not per solid. Three solids with mesh M under one
        // root count 1 for M; a second root with M makes it 2, and a solid with mesh N under the
        // first root counts 1 for N.
        if (auto *solid = kinds & kSolidKind ? as<SceneObject3D>(object) : nullptr;
            solid && !solid->meshAssetId().isEmpty()) {
            // Ids are unique in a document: the root itself stands for its id.
            std::pair<const SceneObject *, QString> key{LibraryOps::rootOf(solid), solid->meshAssetId()};
            if (!seenMeshRoots.contains(key)) {
                seenMeshRoots.insert(std::move(key));
                count(meshUses, solid->meshAssetId());
            }
        }
    };
    const std::vector<DocumentObject *> &objects = walk->objects;
    while (walk->next < objects.size()) {
        // Most of the walk waits for objects to come from memory: ask for
        // those ahead while this one is read.
        constexpr std::size_t kAhead = 8;
        // The test keeps the index inside the list. With ten objects only numbers 8 and 9 are
        // asked for ahead, while 0 and 1 are read.
        if (walk->next + kAhead < objects.size())
            __builtin_prefetch(objects[walk->next + kAhead]);
        walkObject(objects[walk->next++]);
        // The clock is read after an object and not before, so even a budget of 0 moves the walk
        // on by one object per call and it must end.
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    // The walk is kept, with its position and its seen roots, for the next call.
    if (walk->next < objects.size())
        return false;
    walk.reset();
    cacheValid = true;
    return true;
}

// Fills in what all kinds of item share. Without a catalogue the item has no tags or colour.
LibraryItem DocumentSource::baseItem(const QString &id, const QString &folder) const
{
    LibraryItem item;
    item.id = id;
    item.sourceId = sourceId();
    item.folder = folder;
    if (catalog) {
        item.tags = catalog->tagsOf(id);
        item.colour = colourOfValue(catalog->colourOf(id));
    }
    return item;
}

QList<LibraryItem> DocumentSource::items(const QString &folder) const
{
    ensureCache();
    QList<LibraryItem> list;
    // The folder must match exactly, so items of subfolders are not included. Without a catalogue
    // all items sit in the unnamed top folder and any other folder is empty.
    auto inFolder = [&](const QString &id) { return (catalog ? catalog->folderOf(id) : QString()) == folder; };
    for (const Asset *asset : std::as_const(assetOrder)) {
        const QString id = asset->id().toString();
        if (!inFolder(id))
            continue;
        LibraryItem item = baseItem(id, folder);
        item.contentType = contentTypeOf(asset);
        item.name = asset->name().isEmpty() ? QStringLiteral("Unnamed") : asset->name();
        // An item's modified time is that of its most recently changed attribute.
        for (const Attribute *attribute : asset->attributes())
            item.modified = std::max<std::uint32_t>(item.modified, attribute->modifiedTime());
        item.quantity = symbolUses.value(id, 0);
        list << item;
    }
    for (const TitleBlockLayout *layout : std::as_const(layoutOrder)) {
        // The layout may have been deleted since the walk, so its id is read only when it is still
        // there.
        const QString id = layout ? layout->id().toString() : QString();
        if (!layout || !inFolder(id))
            continue;
        LibraryItem item = baseItem(id, folder);
        item.contentType = QStringLiteral("title-block");
        item.name = layout->name().isEmpty() ? QStringLiteral("Title Block") : layout->name();
        list << item;
    }
    if (assetStore)
        for (const AssetMetadata &metadata : assetStore->allAssets()) {
            // A fixture type's file and part models (base, yoke, head) stay
            // stored and counted, but are placed only as that fixture type:
            // listed, each would be a second entry for it or a model to
            // delete from under it. A file no fixture type names is listed.
            if (!inFolder(metadata.id) || fixtureParts.contains(metadata.id))
                continue;
            LibraryItem item = baseItem(metadata.id, folder);
            item.contentType = storeAssetKind(metadata);
            item.name = metadata.name.isEmpty() ? QStringLiteral("Image") : metadata.name;
            // The count per placed whole goes before plain references: a mesh under two roots that
            // five equipment objects also name shows 2, while one that only the equipment names
            // shows 5.
            const auto mesh = meshUses.constFind(metadata.id);
            item.quantity = mesh != meshUses.constEnd() ? mesh.value() : storeRefs.value(metadata.id, 0);
            list << item;
        }
    return list;
}

QStringList DocumentSource::contentTypes() const
{
    ensureCache();
    QStringList types;
    // Keeps each type once, in the order of first appearance.
    auto add = [&types](const QString &type) {
        if (!types.contains(type))
            types << type;
    };
    for (const Asset *asset : std::as_const(assetOrder))
        add(contentTypeOf(asset));
    if (std::any_of(layoutOrder.cbegin(), layoutOrder.cend(), [](const auto &layout) { return !layout.isNull(); }))
        add(QStringLiteral("title-block"));
    // Leaves out the same files as items does; otherwise a type could be offered that has no item
    // to show.
    if (assetStore)
        for (const AssetMetadata &metadata : assetStore->allAssets())
            if (!fixtureParts.contains(metadata.id))
                add(storeAssetKind(metadata));
    return types;
}

// The tests run from the most specific to the most general. A title block part or tag style is
// reported as such even if it has an equipment type, and an equipment type is returned as it is
// written, before the content is looked at.
QString DocumentSource::contentTypeOf(const Asset *asset)
{
    if (!asset)
        return QStringLiteral("2d-object");
    if (asset->isTitleBlockPart())
        return QStringLiteral("title-block-part");
    if (asset->isDataTagStyle())
        return QStringLiteral("data-tag-style");
    const QString equipmentType = textAttribute(asset, kEquipmentType);
    if (!equipmentType.isEmpty())
        return equipmentType;
    bool has2D = false;
    bool has3D = false;
    std::unordered_set<const DocumentObject *> seen;
    assetContentKind(asset->childObjects().linkedObjects(), has2D, has3D, seen);
    // An asset with lines and a solid is 2d3d-object, with a solid alone 3d-object. One without
    // any content falls through to 2d-object, as a null asset does.
    if (has3D)
        return has2D ? QStringLiteral("2d3d-object") : QStringLiteral("3d-object");
    return QStringLiteral("2d-object");
}

// Goes by the MIME type alone: model/gltf-binary and application/octet-stream give 3d-object,
// application/gdtf gives gdtf, and all others, such as image/png, give texture.
QString DocumentSource::storeAssetKind(const AssetMetadata &metadata)
{
    if (metadata.mimeType == QLatin1String("application/gdtf"))
        return QStringLiteral("gdtf");
    if (metadata.mimeType.startsWith(QLatin1String("model/")) ||
        metadata.mimeType == QLatin1String("application/octet-stream"))
        return QStringLiteral("3d-object");
    return QStringLiteral("texture");
}

// Looks for the id among the document's symbols first, then its layouts, then the stored files. A
// null pixmap means there is no picture.
QPixmap DocumentSource::thumbnail(const QString &itemId, int size) const
{
    if (size <= 0)
        return {};
    if (const Asset *asset = assetById(itemId)) {
        // A fixture type shows the picture its file brings, as the file's own tile does.
        if (QPixmap own = ownGdtfPicture(textAttribute(asset, kGdtfArchiveId), size); !own.isNull())
            return own;
        QPixmap drawn = renderAssetThumbnail(asset, size);
        // A fixture type whose file brings no symbol still shows what it is.
        if (drawn.isNull() && !textAttribute(asset, kGdtfArchiveId).isEmpty())
            drawn = gdtfThumbnail(size);
        return drawn;
    }
    if (doc) {
        const UniqueId id = UniqueId::fromString(itemId);
        if (auto *layout = id.isNull() ? nullptr : qobject_cast<TitleBlockLayout *>(doc->objectById(id)))
            return renderTitleBlockLayoutThumbnail(doc, layout, size);
    }
    if (!assetStore)
        return {};
    if (assetStore->hasAsset(itemId)) {
        const QString kind = storeAssetKind(assetStore->metadata(itemId));
        if (kind == QLatin1String("gdtf")) {
            QPixmap own = ownGdtfPicture(itemId, size);
            return own.isNull() ? gdtfThumbnail(size) : own;
        }
        if (kind == QLatin1String("3d-object"))
            return meshThumbnail(size);
    }
    // What is left, such as a texture, shows its own icon.
    if (auto loaded = assetStore->asset<LibraryAsset>(itemId))
        return loaded->icon().pixmap(size, size);
    return {};
}

// The picture is kept at the size it has in the file and fitted anew for each request. A file
// without a picture is remembered as a null image, so it is read only once, whereas a file the
// store could not deliver is not remembered and is tried again next time.
QPixmap DocumentSource::ownGdtfPicture(const QString &archiveId, int size) const
{
    if (archiveId.isEmpty() || size <= 0 || !assetStore)
        return {};
    auto found = gdtfPictures.constFind(archiveId);
    if (found == gdtfPictures.constEnd()) {
        const std::shared_ptr<ImageAsset> raw = assetStore->asset<ImageAsset>(archiveId);
        if (!raw)
            return {};
        found = gdtfPictures.insert(archiveId, GdtfOwnThumbnail::read(raw->data));
    }
    if (found->isNull())
        return {};
    const QImage &picture = *found;
    // Shrinks but does not enlarge: for size 128 a picture of 512 by 256 becomes 128 by 64, and
    // one of 64 by 64 stays as it is.
    const QImage fitted = picture.width() > size || picture.height() > size
                              ? picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : picture;
    return QPixmap::fromImage(fitted);
}

// Finds only symbols. The edit methods use a null result to tell that an id may belong to a stored
// file instead.
Asset *DocumentSource::assetById(const QString &id) const
{
    ensureCache();
    return assetsById.value(id, nullptr);
}

// Also takes the id of a GDTF file and answers with the first fixture type, in document order,
// that names it. Null when no fixture type does, or when the id is a stored file of another kind.
Asset *DocumentSource::placedAssetOf(const QString &id) const
{
    if (Asset *asset = assetById(id))
        return asset;
    if (id.isEmpty() || !assetStore || !assetStore->hasAsset(id)
        || storeAssetKind(assetStore->metadata(id)) != QLatin1String("gdtf"))
        return nullptr;
    // assetById above has already brought the tables up to date, so assetOrder can be read
    // directly.
    for (Asset *asset : std::as_const(assetOrder))
        if (textAttribute(asset, kGdtfArchiveId) == id)
            return asset;
    return nullptr;
}

// Symbol uses come first, then meshes counted per root, then plain file references; an unknown id
// gives 0.
std::uint32_t DocumentSource::quantityOf(const QString &id) const
{
    ensureCache();
    if (const auto it = symbolUses.constFind(id); it != symbolUses.constEnd())
        return it.value();
    if (const auto it = meshUses.constFind(id); it != meshUses.constEnd())
        return it.value();
    return storeRefs.value(id, 0);
}

// True only while at least one solid in the document uses the mesh. A stored model that nothing
// places is not a mesh item, which decides how deleteItem removes it.
bool DocumentSource::isMeshItem(const QString &id) const
{
    ensureCache();
    return meshUses.contains(id);
}

// Must agree with the walk in prepare: a reference counted there but not tested here would leave
// the counts stale when such an object is added or removed.
bool DocumentSource::objectAffectsLibrary(const DocumentObject *object)
{
    if (!object)
        return false;
    if (object->typeName() == QLatin1String("Asset"))
        return true;
    if (auto *actor = qobject_cast<const Actor *>(object); actor && linkSet(actor->assetDef()))
        return true;
    if (auto *instance = qobject_cast<const AssetInstance *>(object); instance && linkSet(instance->symbolAsset()))
        return true;
    // The cast is there only to call styleLink on a const object; nothing is written through it.
    if (auto *tag = qobject_cast<const DataTagInstance *>(object);
        tag && linkSet(const_cast<DataTagInstance *>(tag)->styleLink()))
        return true;
    if (auto *pdf = qobject_cast<const PdfObject *>(object); pdf && !pdf->sourceAssetId().isEmpty())
        return true;
    if (auto *equipment = qobject_cast<const EquipmentObject *>(object);
        equipment && !equipment->model3DAssetId().isEmpty())
        return true;
    if (auto *solid = qobject_cast<const SceneObject3D *>(object); solid && !solid->meshAssetId().isEmpty())
        return true;
    if (auto *shape = qobject_cast<const SceneObject2D *>(object);
        shape && !shape->appearance().fillTextureId.value().isEmpty())
        return true;
    return qobject_cast<const TitleBlockLayout *>(object) != nullptr;
}

// A solid that enters the document may name a mesh file that the store holds as recycled; the file
// is then brought back. Returns true only when the store restored it.
bool DocumentSource::restoreRecycledMeshFor(DocumentObject *object)
{
    auto *solid = qobject_cast<SceneObject3D *>(object);
    if (!assetStore || !solid || solid->meshAssetId().isEmpty() || !assetStore->hasRecycled(solid->meshAssetId()))
        return false;
    return assetStore->restoreAsset(solid->meshAssetId());
}

// A restored file changes the listing at once, so it is announced right away. Any other object
// waits for the next turn, when its links are read as they stand then.
void DocumentSource::onObjectAdded(DocumentObject *object)
{
    const bool restored = restoreRecycledMeshFor(object);
    // Lets onDocumentUndoneRedone skip its scan when no solid has been added.
    if (qobject_cast<SceneObject3D *>(object))
        meshObjectAdded = true;
    if (restored)
        invalidateAndEmit();
    else
        scheduleAddRelevanceEval(object);
}

void DocumentSource::onBulkObjectsAdded(const QList<DocumentObject *> &objects)
{
    bool restored = false;
    for (DocumentObject *object : objects) {
        // The call stands on the left of the or, so every object gets its file back; the other way
        // round, the first success would skip the rest.
        restored = restoreRecycledMeshFor(object) || restored;
        if (qobject_cast<SceneObject3D *>(object))
            meshObjectAdded = true;
        scheduleAddRelevanceEval(object);
    }
    if (restored)
        invalidateAndEmit();
}

void DocumentSource::scheduleAddRelevanceEval(DocumentObject *object)
{
    if (!object)
        return;
    // Held through QPointer, so an object deleted before the check simply reads as null.
    pendingAdds.append(QPointer<DocumentObject>(object));
    if (evalScheduled)
        return;
    // One timer serves a whole burst: a thousand objects added in one turn lead to one evaluation
    // and at most one structureChanged from it.
    evalScheduled = true;
    QTimer::singleShot(0, this, &DocumentSource::evaluatePendingAdds);
}

// Announces even when a query has meanwhile rebuilt the tables with these objects, because prepare
// sends no signal. One relevant object is enough, so the search stops there.
void DocumentSource::evaluatePendingAdds()
{
    evalScheduled = false;
    // Counts into pendingAdds, so it must go back to 0 whenever that list is emptied.
    pendingChecked = 0;
    if (pendingAdds.isEmpty())
        return;
    bool relevant = false;
    for (const QPointer<DocumentObject> &object : std::as_const(pendingAdds))
        if (object && objectAffectsLibrary(object)) {
            relevant = true;
            break;
        }
    // Emptied before the signal, so that a slot which queries the source finds no objects left to
    // test and objects added by a slot start a new list.
    pendingAdds.clear();
    if (relevant)
        invalidateAndEmit();
}

// Runs while the object can still be read, which the test of its links needs. Removing an object
// that does not matter to the library leaves finished tables valid.
void DocumentSource::onObjectAboutToBeRemoved(DocumentObject *object)
{
    if (objectAffectsLibrary(object))
        invalidateAndEmit();
    else if (walk)
        // The walk holds the object: it begins again without it.
        ++cacheEpoch;
}

// Goes through the whole document for solids whose mesh file is recycled, but only if a solid was
// added since the last such scan.
void DocumentSource::onDocumentUndoneRedone()
{
    if (!doc || !assetStore || !meshObjectAdded)
        return;
    // Cleared only when the scan really runs; without a document or store the flag stays up for a
    // later undo or redo.
    meshObjectAdded = false;
    bool restored = false;
    for (const auto &owned : doc->objects()) {
        auto *solid = qobject_cast<SceneObject3D *>(owned.get());
        if (solid && !solid->meshAssetId().isEmpty() && assetStore->hasRecycled(solid->meshAssetId()))
            restored = assetStore->restoreAsset(solid->meshAssetId()) || restored;
    }
    if (restored)
        invalidateAndEmit();
}

void DocumentSource::markCatalogueChanged()
{
    // The catalogue is saved with the document but takes no part in undo:
    // only the modified flag makes close and session parking keep it.
    if (doc)
        doc->setModified(true);
}

QStringList DocumentSource::folders() const
{
    return catalog ? catalog->folders() : QStringList();
}

QColor DocumentSource::folderColour(const QString &folder) const
{
    return catalog ? colourOfValue(catalog->folderColourOf(folder)) : QColor();
}

// An invalid colour is stored as 0, which clears the folder's colour. Like the other folder edits
// this keeps the walked tables, since they hold nothing from the catalogue.
bool DocumentSource::setFolderColour(const QString &folder, const QColor &colour)
{
    if (!catalog)
        return false;
    catalog->setFolderColourOf(folder, valueOfColour(colour));
    markCatalogueChanged();
    emit structureChanged();
    return true;
}

bool DocumentSource::createFolder(const QString &path)
{
    if (!catalog)
        return false;
    catalog->createFolder(path);
    markCatalogueChanged();
    emit structureChanged();
    return true;
}

bool DocumentSource::renameFolder(const QString &from, const QString &to)
{
    // When the catalogue refuses the new name, nothing is marked as modified and no signal is
    // sent.
    if (!catalog || !catalog->renameFolder(from, to))
        return false;
    markCatalogueChanged();
    emit structureChanged();
    return true;
}

bool DocumentSource::deleteFolder(const QString &path)
{
    if (!catalog || !catalog->deleteFolder(path))
        return false;
    markCatalogueChanged();
    emit structureChanged();
    return true;
}

bool DocumentSource::moveItem(const QString &itemId, const QString &folder)
{
    if (!catalog)
        return false;
    catalog->setFolderOf(itemId, folder);
    markCatalogueChanged();
    emit structureChanged();
    return true;
}

bool DocumentSource::setItemColour(const QString &itemId, const QColor &colour)
{
    if (!catalog)
        return false;
    catalog->setColourOf(itemId, valueOfColour(colour));
    markCatalogueChanged();
    // The set of items and folders stays the same, so only this one item is announced.
    emit itemChanged(itemId);
    return true;
}

bool DocumentSource::setItemTags(const QString &itemId, const QStringList &tags)
{
    if (!catalog)
        return false;
    catalog->setTagsOf(itemId, tags);
    markCatalogueChanged();
    emit itemChanged(itemId);
    return true;
}

bool DocumentSource::canRenameItem(const QString &itemId) const
{
    return assetById(itemId) || (assetStore && assetStore->hasAsset(itemId));
}

// Only symbols can be duplicated; stored files cannot.
bool DocumentSource::canDuplicateItem(const QString &itemId) const
{
    return doc && assetById(itemId);
}

bool DocumentSource::canDeleteItem(const QString &itemId) const
{
    if (assetById(itemId))
        return doc != nullptr;
    return assetStore && assetStore->hasAsset(itemId);
}

// An id that is a symbol is renamed in the document, any other in the store. The lists are rebuilt
// only after a rename that succeeded.
bool DocumentSource::renameItem(const QString &itemId, const QString &name)
{
    bool renamed = false;
    if (Asset *asset = assetById(itemId))
        renamed = LibraryOps::renameSymbol(doc, asset, name);
    else if (assetStore)
        renamed = assetStore->renameAsset(itemId, name);
    if (renamed)
        invalidateAndEmit();
    return renamed;
}

QString DocumentSource::duplicateItem(const QString &itemId)
{
    Asset *asset = doc ? assetById(itemId) : nullptr;
    Asset *copy = asset ? LibraryOps::duplicateSymbol(doc, asset) : nullptr;
    if (!copy)
        return {};
    const QString copyId = copy->id().toString();
    if (catalog) {
        // The copy gets the original's folder before the signal goes out; otherwise listeners
        // would first see it outside that folder.
        catalog->setFolderOf(copyId, catalog->folderOf(itemId));
        invalidateAndEmit();
    }
    return copyId;
}

// A symbol is deleted with the DeleteInstances option. A stored file goes through LibraryOps when
// solids use it as a mesh, and straight from the store when none do. Returning false means that
// nothing was announced.
bool DocumentSource::deleteItem(const QString &itemId)
{
    if (Asset *asset = assetById(itemId)) {
        if (!doc)
            return false;
        LibraryOps::deleteSymbol(doc, asset, LibraryOps::DeleteInstances, nullptr);
    } else {
        if (!assetStore)
            return false;
        if (doc && isMeshItem(itemId))
            LibraryOps::deleteMeshAsset(doc, assetStore, itemId);
        else if (!assetStore->removeAsset(itemId))
            return false;
        // No undo step records a removed file: the document still must
        // be saved.
        else if (doc)
            doc->setModified(true);
    }
    invalidateAndEmit();
    return true;
}

// Applies to symbols only; an id that is not one gives false.
bool DocumentSource::setItemEquipmentType(const QString &itemId, const QString &type)
{
    Asset *asset = assetById(itemId);
    if (!asset || !LibraryOps::setSymbolEquipmentType(doc, asset, type))
        return false;
    invalidateAndEmit();
    return true;
}

// Returns what deleteMeshAssets reports; files removed without it are not part of that number.
unsigned DocumentSource::deleteMeshItems(const QList<QString> &ids)
{
    if (!assetStore || !doc)
        return 0;
    ensureCache();
    // Sorted out before anything is deleted, because removing objects can drop the cache. The
    // second loop therefore tests this list and not meshUses. With A, B and C given and solids
    // using A and C, one call deletes A and C together and B is then removed from the store.
    QList<QString> meshes;
    for (const QString &id : ids)
        if (meshUses.contains(id))
            meshes << id;
    const unsigned result = meshes.isEmpty() ? 0 : LibraryOps::deleteMeshAssets(doc, assetStore, meshes);
    for (const QString &id : ids)
        if (!meshes.contains(id))
            assetStore->removeAsset(id);
    invalidateAndEmit();
    return result;
}

} // namespace VRO
