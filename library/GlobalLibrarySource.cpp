/*
 * Serves the user library store as a library source and turns a chosen row into objects of an open
 * document. Listing and editing calls go straight to the store, and a successful edit ends in a
 * signal. An import starts in importItem, which tries the GDTF fixture route for rows of that
 * format and otherwise, or when that route fails, rebuilds the row from its geometry JSON. The
 * host sets the asset store, the placement point and the hanging flag before the import, and reads
 * lastImported() after it. Previews are built in a private scratch document and cached until
 * refresh().
 */
#include "library/GlobalLibrarySource.h"

#include "exchange/import/DragDropLog.h"
#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/LibraryOps.h"
#include "library/codec/LibraryAssetCodec.h"
#include "mesh/model/Model3DImporter.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/UserLibraryStore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using gdtf_detail::logPlacementStage;
using gdtf_detail::placementDiagEnabled;

const QString kNotePrefix = QStringLiteral("GlobalLibrarySource::importItem: ");

void note(const QString &text)
{
    DragDropLog::note(kNotePrefix + text);
}

// Does nothing when the object has no attribute of that name or when the attribute is not a
// boolean, so callers need not know which attributes a type carries.
void setBoolByName(DocumentObject *object, const QString &name, bool value)
{
    if (auto *attribute = dynamic_cast<AttributeBool *>(object->attributeByName(name)))
        attribute->setValue(value);
}

// The row's archive parsed with the meshes converted when it was stored, and
// kept in the parse cache; null when it does not parse.
GdtfLibraryImporter::FixturePtr parseAndCache(const QString &key, const QByteArray &archive,
                                              const QHash<QString, QByteArray> &glbSources)
{
    // An empty set of meshes is passed as null, so the parser sees either real converted meshes or
    // no map at all.
    GdtfImporter::GdtfFixture parsed = GdtfImporter::parse(archive, glbSources.isEmpty() ? nullptr : &glbSources, true);
    return parsed.ok ? GdtfLibraryImporter::storeParse(key, std::move(parsed)) : nullptr;
}

bool keepsStoredPositions(const QPointF &at)
{
    // Both coordinates must be exactly zero: (0, 5) is a real placement and moves the piece. Only
    // the geometry route asks this; a fixture put at (0, 0) goes to the origin.
    return at.x() == 0.0 && at.y() == 0.0;
}

// Opens the step only when the caller holds none; ends it by the outcome:
// a failure leaves the document exactly as it was.
class OwnStep
{
public:
    // Ownership is settled before anything is opened. Inside a caller's transaction this object
    // neither commits nor rolls back, so undoing a failed import is then up to that caller.
    OwnStep(Document *document, const QString &label)
        : doc(document)
        , own(!document->hasActiveTransaction())
    {
        if (own)
            doc->openTransaction(label);
    }
    // Every early return between the opening and finish(true) ends here and rolls back. After an
    // explicit finish this call has no effect.
    ~OwnStep() { finish(false); }
    void finish(bool ok)
    {
        if (!own)
            return;
        // Cleared before the transaction is closed, so the destructor's finish(false) cannot roll
        // back a second time after a commit.
        own = false;
        if (ok)
            doc->commitTransaction();
        else
            doc->rollbackTransaction();
    }

private:
    Document *doc;
    bool own;
};

} // namespace

GlobalLibrarySource::GlobalLibrarySource(QObject *parent)
    : LibrarySource(parent)
{
}

// The scratch document goes before the base: its objects die with it.
GlobalLibrarySource::~GlobalLibrarySource()
{
    previewCache.clear();
    scratchDocument.reset();
}

// The pointer is kept but not owned: nothing here deletes the store, so whoever destroys it must
// first set another one or null.
void GlobalLibrarySource::setStore(UserLibraryStore *store)
{
    library = store;
    refresh();
}

void GlobalLibrarySource::refresh()
{
    // The cached entries were built from objects of the scratch document, so they are dropped
    // before it.
    previewCache.clear();
    scratchDocument.reset();
    GdtfLibraryImporter::dropUserLibraryParses();
    // Sent last, so a listener that lists again at once finds the caches already empty.
    emit structureChanged();
}

bool GlobalLibrarySource::isOpen() const
{
    // A null store counts as a closed one. Methods that test this first may use the library
    // pointer without a check of their own.
    return library && library->isOpen();
}

bool GlobalLibrarySource::hasRow(const QString &itemId) const
{
    return isOpen() && library->hasAsset(itemId);
}

// Used by edits after which views must list again: folders, moves, names, copies and removals.
// Changes to one row's colour or tags go through announceItem, which names the row so that a view
// can update just that one.
bool GlobalLibrarySource::announce(bool ok)
{
    if (ok)
        emit structureChanged();
    return ok;
}

bool GlobalLibrarySource::announceItem(bool ok, const QString &itemId)
{
    if (ok)
        emit itemChanged(itemId);
    return ok;
}

QString GlobalLibrarySource::sourceId() const
{
    return QStringLiteral("global");
}

QString GlobalLibrarySource::displayName() const
{
    return QStringLiteral("User Library");
}

QStringList GlobalLibrarySource::folders() const
{
    return isOpen() ? library->folders() : QStringList();
}

QList<LibraryItem> GlobalLibrarySource::items(const QString &folder) const
{
    QList<LibraryItem> list;
    if (!isOpen())
        return list;
    for (const UserLibraryEntry &entry : library->entries()) {
        // The path must match exactly, so rows in a folder below this one are not listed with it.
        if (entry.folderPath != folder)
            continue;
        LibraryItem item;
        item.id = entry.id;
        item.sourceId = sourceId();
        item.contentType = entry.type.isEmpty() ? QStringLiteral("2d-object") : entry.type;
        item.name = entry.name.isEmpty() ? QStringLiteral("Unnamed") : entry.name;
        item.folder = folder;
        // Zero means that no colour was set, and the item's colour then stays invalid. The cast
        // gives back the unsigned bits of a value that is negative as an int for any colour with
        // high alpha.
        if (entry.colour != 0)
            item.colour = QColor::fromRgba(QRgb(entry.colour));
        item.tags = entry.tags;
        list << item;
    }
    return list;
}

QStringList GlobalLibrarySource::contentTypes() const
{
    QStringList types;
    if (!isOpen())
        return types;
    // Each type is listed once, in the order in which the store's entries first show it.
    for (const UserLibraryEntry &entry : library->entries()) {
        const QString type = entry.type.isEmpty() ? QStringLiteral("2d-object") : entry.type;
        if (!types.contains(type))
            types << type;
    }
    return types;
}

QPixmap GlobalLibrarySource::thumbnail(const QString &itemId, int size) const
{
    if (!isOpen() || itemId.isEmpty() || size <= 0)
        return {};
    const QByteArray bytes = library->thumbnail(itemId);
    QImage image;
    // Stored pictures are the library's own PNGs; anything else is no picture.
    if (bytes.isEmpty() || !image.loadFromData(bytes, "PNG") || image.isNull())
        return {};
    // Shrunk to fit, never enlarged.
    if (image.width() <= size && image.height() <= size)
        return QPixmap::fromImage(image);
    // The longer side is brought to the size asked for: a 256 by 128 picture asked for at 64
    // becomes 64 by 32.
    return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QList<AssetPreviewEntry> GlobalLibrarySource::previewEntries(const QString &itemId) const
{
    if (!isOpen() || itemId.isEmpty())
        return {};
    // Looked up by presence and not by content, so a row known to have no preview returns its
    // empty list without another rebuild.
    const auto cached = previewCache.constFind(itemId);
    if (cached != previewCache.constEnd())
        return cached.value();
    QList<AssetPreviewEntry> entries;
    const QString json = library->geometryJson(itemId);
    // Rebuilt only from a record within the codec's bounds.
    if (!LibraryAssetCodec::parseRecord(json).isEmpty()) {
        if (!scratchDocument)
            scratchDocument = std::make_shared<Document>();
        Document *scratch = scratchDocument.get();
        const QList<DocumentObject *> rebuilt = SceneClipboard::reconstructFromJson(scratch, json);
        // The preview builder works on an asset, so the loose shapes are gathered under a
        // temporary one. It stays in the scratch document until refresh() or destruction.
        auto *asset = scratch->addObject<Asset>();
        bool linked = false;
        for (DocumentObject *object : rebuilt)
            if (auto *shape = qobject_cast<SceneObject2D *>(object)) {
                // The link is made from both ends, shape to asset and asset to shape. Objects that
                // are not 2D shapes stay unlinked and do not show in the preview.
                shape->parentAssetLink().setLink(asset);
                asset->childObjects().addLink(shape);
                linked = true;
            }
        if (linked)
            entries = buildAssetPreviewEntries(asset);
    }
    // Empty results are stored as well, so a row that cannot be rebuilt costs its parse only once.
    previewCache.insert(itemId, entries);
    return entries;
}

QString GlobalLibrarySource::rawGeometryJson(const QString &itemId) const
{
    if (!isOpen() || itemId.isEmpty())
        return {};
    return library->geometryJson(itemId);
}

QColor GlobalLibrarySource::folderColour(const QString &folder) const
{
    const int value = isOpen() ? library->folderColour(folder) : 0;
    return value != 0 ? QColor::fromRgba(QRgb(value)) : QColor();
}

namespace {
int storedColour(const QColor &colour)
{
    // Opaque black, 0xFF000000, is stored as -16777216, while an invalid colour is stored as 0.
    // Fully transparent black also comes out as 0 and is therefore read back as no colour.
    return colour.isValid() ? int(colour.rgba()) : 0;
}
} // namespace

bool GlobalLibrarySource::setFolderColour(const QString &folder, const QColor &colour)
{
    return announce(isOpen() && library->setFolderColour(folder, storedColour(colour)));
}

bool GlobalLibrarySource::createFolder(const QString &path)
{
    return announce(isOpen() && library->createFolder(path));
}

bool GlobalLibrarySource::renameFolder(const QString &from, const QString &to)
{
    return announce(isOpen() && library->renameFolder(from, to));
}

bool GlobalLibrarySource::deleteFolder(const QString &path)
{
    return announce(isOpen() && library->deleteFolder(path));
}

bool GlobalLibrarySource::moveItem(const QString &itemId, const QString &folder)
{
    return announce(hasRow(itemId) && library->setFolder(itemId, folder));
}

bool GlobalLibrarySource::setItemColour(const QString &itemId, const QColor &colour)
{
    return announceItem(hasRow(itemId) && library->setColour(itemId, storedColour(colour)), itemId);
}

bool GlobalLibrarySource::setItemTags(const QString &itemId, const QStringList &tags)
{
    return announceItem(hasRow(itemId) && library->setTags(itemId, tags), itemId);
}

// Asks only whether a store is set, not whether it is open or has the row. The edits themselves
// test both and return false without a signal. The duplicate and delete queries share this answer.
bool GlobalLibrarySource::canRenameItem(const QString &) const
{
    return library != nullptr;
}

bool GlobalLibrarySource::canDuplicateItem(const QString &itemId) const
{
    return canRenameItem(itemId);
}

bool GlobalLibrarySource::canDeleteItem(const QString &itemId) const
{
    return canRenameItem(itemId);
}

bool GlobalLibrarySource::renameItem(const QString &itemId, const QString &name)
{
    return announce(hasRow(itemId) && library->setName(itemId, name));
}

QString GlobalLibrarySource::duplicateItem(const QString &itemId)
{
    // An empty id stands for failure, whether the row was missing or the store made no copy, and
    // no signal is sent then.
    const QString copy = hasRow(itemId) ? library->duplicateAsset(itemId) : QString();
    announce(!copy.isEmpty());
    return copy;
}

bool GlobalLibrarySource::deleteItem(const QString &itemId)
{
    return announce(hasRow(itemId) && library->removeAsset(itemId));
}

QString GlobalLibrarySource::itemFilePath(const QString &) const
{
    return library ? library->path() : QString();
}

// The absolute path keeps equal ids from two libraries apart in the shared parse cache: row 7 of
// /data/a.db becomes "userlib:/data/a.db|7". The store must not be null; callers check isOpen()
// first.
QString GlobalLibrarySource::parseKey(const QString &itemId) const
{
    return QStringLiteral("userlib:") + QFileInfo(library->path()).absoluteFilePath() + QLatin1Char('|') + itemId;
}

bool GlobalLibrarySource::importItem(const QString &itemId, Document *document)
{
    // Cleared before any check, so a refused import cannot leave the previous result in
    // lastImported().
    imported.clear();
    if (!isOpen()) {
        note(QStringLiteral("no store \u2014 item %1 not placed").arg(itemId));
        return false;
    }
    if (!document) {
        note(QStringLiteral("no dst doc \u2014 item %1 not placed").arg(itemId));
        return false;
    }
    // A point that is not a number would carry into every placed location.
    if (!std::isfinite(placeAt.x()) || !std::isfinite(placeAt.y())) {
        note(QStringLiteral("placement point is not finite \u2014 item %1 not placed").arg(itemId));
        return false;
    }
    const bool gdtfRow = library->modelFormat(itemId) == QLatin1String("gdtf");
    // A fixture needs the asset store for its meshes. When the store is there but the fixture
    // fails, control still drops to the geometry route below, so the row may yet give something
    // simpler.
    if (gdtfRow && activeAssetStore) {
        if (importFixture(itemId, document))
            return true;
    } else if (gdtfRow) {
        note(QStringLiteral("GDTF row %1 but NO active asset store \u2014 cannot ingest fixture meshes; falling "
                            "through to generic geometry_json (2D only)")
                 .arg(itemId));
    }
    return importGeometry(itemId, document);
}

bool GlobalLibrarySource::importFixture(const QString &itemId, Document *document)
{
    const bool diag = placementDiagEnabled();
    QElapsedTimer total;
    QElapsedTimer stage;
    if (diag) {
        total.start();
        stage.start();
    }
    const QString key = parseKey(itemId);
    GdtfLibraryImporter::FixturePtr fixture = GdtfLibraryImporter::cachedParse(key);
    // One read of the stored conversion output serves two steps: the GLB sources feed the parse,
    // and the meshes go to the placement further down.
    QHash<QString, QHash<QString, QByteArray>> meshes = library->allBalsamOutput(itemId);
    const QHash<QString, QByteArray> glbSources = GdtfLibraryImporter::takeGlbSources(meshes);
    if (diag)
        logPlacementStage(itemId, "balsam-cache-read", stage.nsecsElapsed(),
                          QStringLiteral("meshes=%1 glbs=%2").arg(meshes.size()).arg(glbSources.size()));
    QByteArray archive;
    bool archiveRead = false;
    // The archive is read only when no parse is cached. With a cached parse and the resource
    // already in the document, a repeated placement never loads it.
    if (!fixture) {
        if (diag)
            stage.restart();
        archive = library->modelBlob(itemId);
        archiveRead = true;
        if (diag)
            logPlacementStage(itemId, "archive-read", stage.nsecsElapsed(),
                              QStringLiteral("bytes=%1").arg(archive.size()));
        if (!archive.isEmpty()) {
            if (diag)
                stage.restart();
            fixture = parseAndCache(key, archive, glbSources);
            if (diag)
                logPlacementStage(itemId, "parse", stage.nsecsElapsed(),
                                  QStringLiteral("parts=%1 ok=%2").arg(fixture ? fixture->parts.size() : 0)
                                      .arg(fixture ? 1 : 0));
        }
    }
    // Checked before the step is opened, so a row that does not parse leaves no trace in the undo
    // history before the geometry route starts.
    if (!fixture || !fixture->ok) {
        note(QStringLiteral("GDTF row %1 \u2014 archive missing or parse failed; falling through to generic "
                            "geometry_json path")
                 .arg(itemId));
        return false;
    }

    OwnStep step(document, QStringLiteral("Place Fixture"));
    if (diag)
        stage.restart();
    Asset *resource = GdtfLibraryImporter::findDocumentResource(document, itemId);
    if (!resource) {
        // Reached with the archive unread only when the parse came from the cache; making a new
        // resource takes the archive bytes as well as the parse.
        if (!archiveRead)
            archive = library->modelBlob(itemId);
        resource = GdtfLibraryImporter::ensureDocumentResource(document, archive, itemId, activeAssetStore,
                                                               fixture.get());
    }
    if (diag)
        logPlacementStage(itemId, "resource", stage.nsecsElapsed(), QStringLiteral("ok=%1").arg(resource ? 1 : 0));
    // Stays null when no resource could be made, so the one test after the build covers both
    // failures.
    LightingDevice *device = nullptr;
    if (resource) {
        if (diag)
            stage.restart();
        const glm::dvec3 at(placeAt.x(), placeAt.y(), 0.0);
        const GdtfLibraryImporter::PreconvertedMeshes *converted = meshes.isEmpty() ? nullptr : &meshes;
        device = hangOnRig ? GdtfLibraryImporter::placeFixtureHanging(document, resource, at, activeAssetStore,
                                                                      nullptr, converted, fixture.get())
                           : GdtfLibraryImporter::placeFixtureFromResource(document, resource, at, activeAssetStore,
                                                                           converted, fixture.get(), -1);
        if (diag)
            logPlacementStage(itemId, "place-build", stage.nsecsElapsed(),
                              QStringLiteral("ok=%1").arg(device ? 1 : 0));
    }
    // A fixture that could not be built leaves no resource behind either.
    step.finish(device != nullptr);
    if (!device) {
        note(QStringLiteral("GDTF row %1 \u2014 resource/place build failed; falling through to generic "
                            "geometry_json path")
                 .arg(itemId));
        return false;
    }
    if (diag)
        logPlacementStage(itemId, "total", total.nsecsElapsed(), QString());
    DragDropLog::placement(QStringLiteral("panel"), QStringLiteral("gdtf-fixture"),
                           QStringLiteral("item %1 %2").arg(itemId, DragDropLog::pointText(placeAt)));
    DragDropLog::createdOne(QStringLiteral("gdtf-fixture"), device);
    imported = device;
    return true;
}

// A row ends in one of three ways: a definition, an asset when no equipment was rebuilt, or a
// piece of equipment with its symbol and solids attached. On each route the imported pointer is
// set only after the step has been finished.
bool GlobalLibrarySource::importGeometry(const QString &itemId, Document *document)
{
    const QString json = library->geometryJson(itemId);
    if (json.isEmpty()) {
        note(QStringLiteral("item %1 has empty geometry_json \u2014 NOTHING placed").arg(itemId));
        return false;
    }
    // Name and type from the row itself: a missing row gives neither.
    const UserLibraryEntry row = library->entry(itemId);
    const QString name = row.name;
    const QString contentType = row.id.isEmpty() ? QString() : row.type;
    // Built from the row's id and its modification time, and handed on to definitions and assets
    // as a record of where they came from.
    const QString origin = LibraryOps::userLibraryOrigin(itemId, library->modifiedAt(itemId));

    // Definitions have no place in the drawing, so this branch ignores the placement point.
    if (LibraryAssetCodec::isDefinitionOnlyType(contentType)) {
        OwnStep step(document, QStringLiteral("Import Asset"));
        DocumentObject *definition =
            LibraryAssetCodec::importDefinition(document, contentType, name, json, itemId, origin);
        step.finish(definition != nullptr);
        if (!definition) {
            note(QStringLiteral("%1 row %2 decoded to nothing \u2014 NOTHING imported").arg(contentType, itemId));
            return false;
        }
        imported = definition;
        return true;
    }

    // Opened before the rebuild, because rebuilding adds objects to the document straight away and
    // a later failure has to take them out again.
    OwnStep step(document, QStringLiteral("Import Asset"));
    // Rebuilt only from a record within the codec's bounds.
    const QJsonArray elements = LibraryAssetCodec::parseRecord(json);
    const QList<DocumentObject *> rebuilt =
        elements.isEmpty() ? QList<DocumentObject *>() : SceneClipboard::reconstructFromJson(document, json);
    EquipmentObject *equipment = nullptr;
    QList<SceneObject *> list3D;
    QList<SceneObject *> list2D;
    for (DocumentObject *object : rebuilt) {
        if (auto *found = qobject_cast<EquipmentObject *>(object))
            equipment = found;
        else if (auto *solid = qobject_cast<SceneObject3D *>(object))
            list3D << solid;
        // Groups and the like join the 2D content: left out they would lie
        // loose in the drawing, in no asset.
        else if (auto *other = qobject_cast<SceneObject *>(object))
            list2D << other;
    }
    // Only empty groups are no content: such a row places nothing.
    const bool hollow = std::all_of(list2D.cbegin(), list2D.cend(), [](const SceneObject *object) {
        // With no 2D content at all the test also holds, as all_of is true for an empty list. The
        // 3D list is therefore checked beside it: one empty group alone places nothing, but an
        // empty group with one solid still makes an asset.
        const auto *group = qobject_cast<const SceneGroup *>(object);
        return group && group->childrenLink().size() == 0;
    });

    if (!equipment) {
        if (hollow && list3D.isEmpty())
            return false; // the step rolls back what was rebuilt
        Asset *asset = buildAssetFromObjects(document, list2D + list3D);
        if (!asset)
            return false; // the step rolls back what was rebuilt
        if (!name.isEmpty())
            asset->setName(name);
        LibraryAssetCodec::applyAssetSettings(asset, elements);
        if (!keepsStoredPositions(placeAt)) {
            // The location belongs to the actor that shows the asset, not to the asset's shapes,
            // so the document is searched for the first actor linked to the new asset. When none
            // is found, nothing is moved.
            for (const auto &owned : document->objects()) {
                auto *actor = qobject_cast<Actor *>(owned.get());
                if (actor && actor->assetDef().linkedObject() == asset) {
                    actor->setLocation(glm::dvec3(placeAt.x(), placeAt.y(), 0.0));
                    break;
                }
            }
        }
        LibraryAssetCodec::setTextAttribute(asset, QStringLiteral("OriginRef"), origin);
        step.finish(true);
        imported = asset;
        return true;
    }

    // Beside equipment, the 2D content is not placed on its own: it becomes an asset that the
    // equipment links to as its symbol.
    if (!list2D.isEmpty()) {
        auto *symbol = document->addObject<Asset>();
        symbol->setName(name.isEmpty() ? QStringLiteral("Symbol") : name);
        for (SceneObject *shape : list2D) {
            shape->parentAssetLink().setLink(symbol);
            symbol->childObjects().addLink(shape);
        }
        equipment->symbolAsset().setLink(symbol);
        equipment->setRepresentation2D(0);
    }
    if (!contentType.isEmpty()) {
        ObjectType *type = ensureEquipmentObjectType(document, contentType);
        if (type) {
            // Lighting devices get a child type named after the row, so that fixtures of different
            // names can be told apart by type. If the child cannot be made, the general type is
            // kept.
            if (!name.isEmpty() && contentType == QLatin1String("Lighting Device"))
                if (ObjectType *child = ensureChildObjectType(document, type, name))
                    type = child;
            equipment->objectTypeLink().setLink(type);
            setBoolByName(equipment, QStringLiteral("UseClassStrokeColor"), true);
            setBoolByName(equipment, QStringLiteral("UseClassFillColor"), true);
        }
    }
    if (!name.isEmpty())
        equipment->setLabel(name);
    SceneObject *placed = equipment;
    // The row's stored model is considered only when the rebuild brought no solids. GDTF archives
    // are left out, as they are not plain models, and an empty format is taken as "glb".
    if (list3D.isEmpty()) {
        const QString format = library->modelFormat(itemId);
        if (activeAssetStore && format != QLatin1String("gdtf")) {
            const QByteArray model = library->modelBlob(itemId);
            if (!model.isEmpty()) {
                const QString modelId =
                    Model3DImporter::ingestModel(activeAssetStore, model, format.isEmpty() ? QStringLiteral("glb") : format,
                                                 name.isEmpty() ? QStringLiteral("Fixture Model") : name);
                // A failed model import leaves the equipment without a 3D model but does not fail
                // the placement.
                if (!modelId.isEmpty())
                    equipment->setModel3DAssetId(modelId);
            }
        }
    } else {
        // Equipment and solids are joined in one group, which then stands for the placed piece.
        // Moving the equipment alone would leave its solids behind.
        auto *group = document->addObject<SceneGroup>();
        if (!name.isEmpty())
            group->setLabel(name);
        group->childrenLink().addLink(equipment);
        equipment->parentGroupLink().setLink(group);
        for (SceneObject *solid : list3D) {
            group->childrenLink().addLink(solid);
            solid->parentGroupLink().setLink(group);
        }
        placed = group;
    }
    // Applied to the outermost object, the group if there is one and otherwise the equipment, so
    // the parts keep their arrangement.
    if (!keepsStoredPositions(placeAt))
        placed->setLocation(glm::dvec3(placeAt.x(), placeAt.y(), 0.0));
    // Only a warning: the equipment is kept and the import still counts as a success.
    if (!equipment->hasAnyRepresentation())
        qWarning("Imported fixture '%s' has no 2D/3D representation.", name.toUtf8().constData());
    step.finish(true);
    imported = placed;
    return true;
}

// Returns null when the store is closed, the document or asset store is missing, or the row is not
// GDTF. It opens no step here, so a caller who wants the change undoable as one step must hold a
// transaction.
Asset *GlobalLibrarySource::ensureFixtureResource(const QString &itemId, Document *document)
{
    if (!isOpen() || !document || !activeAssetStore ||
        library->modelFormat(itemId) != QLatin1String("gdtf"))
        return nullptr;
    if (Asset *existing = GdtfLibraryImporter::findDocumentResource(document, itemId))
        return existing;
    const bool diag = placementDiagEnabled();
    QElapsedTimer stage;
    if (diag)
        stage.start();
    const QByteArray archive = library->modelBlob(itemId);
    if (diag)
        logPlacementStage(itemId, "archive-read", stage.nsecsElapsed(), QStringLiteral("bytes=%1").arg(archive.size()));
    const QString key = parseKey(itemId);
    GdtfLibraryImporter::FixturePtr fixture = GdtfLibraryImporter::cachedParse(key);
    // A cached parse saves the conversion read and the parsing. If there is neither a cached parse
    // nor an archive, the call below gets a null fixture.
    if (!fixture && !archive.isEmpty()) {
        QHash<QString, QHash<QString, QByteArray>> meshes = library->allBalsamOutput(itemId);
        fixture = parseAndCache(key, archive, GdtfLibraryImporter::takeGlbSources(meshes));
    }
    return GdtfLibraryImporter::ensureDocumentResource(document, archive, itemId, activeAssetStore, fixture.get());
}

// Needs no asset store, unlike ensureFixtureResource, because it only looks the resource up and
// never makes one.
bool GlobalLibrarySource::hasDocumentResource(const QString &itemId, Document *document) const
{
    return document && isOpen() && library->modelFormat(itemId) == QLatin1String("gdtf") &&
           GdtfLibraryImporter::findDocumentResource(document, itemId) != nullptr;
}

} // namespace VRO
