#include "library/GlobalLibrarySource.h"

#include "canvas/DragDropLog.h"
#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/codec/LibraryAssetCodec.h"
#include "mesh/model/Model3DImporter.h"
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

// The import origin record of a user library row, in compact form.
QString originRecord(const QString &itemId, long long modified)
{
    const QJsonObject record{{QStringLiteral("itemId"), itemId},
                             {QStringLiteral("kind"), QStringLiteral("userlib")},
                             {QStringLiteral("mtime"), double(modified)}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

void setBoolByName(DocumentObject *object, const QString &name, bool value)
{
    if (auto *attribute = dynamic_cast<AttributeBool *>(object->attributeByName(name)))
        attribute->setValue(value);
}

void setStringByName(DocumentObject *object, const QString &name, const QString &value)
{
    if (auto *attribute = dynamic_cast<AttributeString *>(object->attributeByName(name)))
        attribute->setValue(value);
}

// The row's archive parsed with the meshes converted when it was stored, and
// kept in the parse cache; null when it does not parse.
GdtfLibraryImporter::FixturePtr parseAndCache(const QString &key, const QByteArray &archive,
                                              const QHash<QString, QByteArray> &glbSources)
{
    GdtfImporter::GdtfFixture parsed = GdtfImporter::parse(archive, glbSources.isEmpty() ? nullptr : &glbSources, true);
    return parsed.ok ? GdtfLibraryImporter::storeParse(key, std::move(parsed)) : nullptr;
}

bool keepsStoredPositions(const QPointF &at)
{
    return at.x() == 0.0 && at.y() == 0.0;
}

// Opens the step only when the caller holds none; ends it by the outcome:
// a failure leaves the document exactly as it was.
class OwnStep
{
public:
    OwnStep(Document *document, const QString &label)
        : doc(document)
        , own(!document->hasActiveTransaction())
    {
        if (own)
            doc->openTransaction(label);
    }
    ~OwnStep() { finish(false); }
    void finish(bool ok)
    {
        if (!own)
            return;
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

GlobalLibrarySource::GlobalLibrarySource()
    : LibrarySource(QStringLiteral("global"))
{
}

void GlobalLibrarySource::setStore(UserLibraryStore *store)
{
    if (store == library)
        return;
    library = store;
    refresh();
}

void GlobalLibrarySource::refresh()
{
    GdtfLibraryImporter::dropUserLibraryParses();
}

QString GlobalLibrarySource::displayName() const
{
    return QObject::tr("User Library");
}

QStringList GlobalLibrarySource::folders() const
{
    // An unopened store is left alone: the file appears on first real use.
    if (!library || !library->isOpen())
        return {};
    QStringList list{QString()};
    for (const QString &folder : library->folders())
        if (!folder.isEmpty() && !list.contains(folder))
            list << folder;
    return list;
}

QList<LibraryItem> GlobalLibrarySource::items(const QString &folder) const
{
    QList<LibraryItem> list;
    if (!library || !library->isOpen())
        return list;
    for (const UserLibraryEntry &entry : library->entries()) {
        if (entry.folderPath != folder)
            continue;
        LibraryItem item;
        item.id = entry.id;
        item.sourceId = sourceId();
        item.contentType = entry.type.isEmpty() ? QStringLiteral("2d-object") : entry.type;
        item.name = entry.name.isEmpty() ? QStringLiteral("Unnamed") : entry.name;
        item.folder = folder;
        if (entry.colour != 0)
            item.colour = QColor::fromRgba(QRgb(entry.colour));
        item.tags = entry.tags;
        list << item;
    }
    return list;
}

QPixmap GlobalLibrarySource::thumbnail(const QString &itemId, int size) const
{
    if (!library || !library->isOpen() || itemId.isEmpty() || size <= 0)
        return {};
    const QByteArray bytes = library->thumbnail(itemId);
    QImage image;
    // Stored pictures are the library's own PNGs; anything else is no picture.
    if (bytes.isEmpty() || !image.loadFromData(bytes, "PNG") || image.isNull())
        return {};
    // Shrunk to fit, never enlarged.
    if (image.width() <= size && image.height() <= size)
        return QPixmap::fromImage(image);
    return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString GlobalLibrarySource::rawGeometryJson(const QString &itemId) const
{
    if (!library || !library->isOpen() || itemId.isEmpty())
        return {};
    return library->geometryJson(itemId);
}

QString GlobalLibrarySource::parseKey(const QString &itemId) const
{
    return QStringLiteral("userlib:") + QFileInfo(library->path()).absoluteFilePath() + QLatin1Char('|') + itemId;
}

DocumentObject *GlobalLibrarySource::placeItem(const QString &itemId, Document *document, const QPointF &at)
{
    placeAt = at;
    return importItem(itemId, document) ? lastImported() : nullptr;
}

bool GlobalLibrarySource::importItem(const QString &itemId, Document *document)
{
    imported.clear();
    if (!library || !library->isOpen()) {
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
    QHash<QString, QHash<QString, QByteArray>> meshes = library->allBalsamOutput(itemId);
    const QHash<QString, QByteArray> glbSources = GdtfLibraryImporter::takeGlbSources(meshes);
    if (diag)
        logPlacementStage(itemId, "balsam-cache-read", stage.nsecsElapsed(),
                          QStringLiteral("meshes=%1 glbs=%2").arg(meshes.size()).arg(glbSources.size()));
    QByteArray archive;
    bool archiveRead = false;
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
        if (!archiveRead)
            archive = library->modelBlob(itemId);
        resource = GdtfLibraryImporter::ensureDocumentResource(document, archive, itemId, activeAssetStore,
                                                               fixture.get());
    }
    if (diag)
        logPlacementStage(itemId, "resource", stage.nsecsElapsed(), QStringLiteral("ok=%1").arg(resource ? 1 : 0));
    LightingDevice *device = nullptr;
    if (resource) {
        if (diag)
            stage.restart();
        device = GdtfLibraryImporter::placeFixtureFromResource(
            document, resource, glm::dvec3(placeAt.x(), placeAt.y(), 0.0), activeAssetStore,
            meshes.isEmpty() ? nullptr : &meshes, fixture.get(), -1);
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
                           QStringLiteral("item %1 @(%2,%3)").arg(itemId).arg(placeAt.x()).arg(placeAt.y()));
    DragDropLog::createdOne(QStringLiteral("gdtf-fixture"), device);
    imported = device;
    return true;
}

bool GlobalLibrarySource::importGeometry(const QString &itemId, Document *document)
{
    const QString json = library->geometryJson(itemId);
    if (json.isEmpty()) {
        note(QStringLiteral("item %1 has empty geometry_json \u2014 NOTHING placed").arg(itemId));
        return false;
    }
    QString name;
    QString contentType;
    for (const UserLibraryEntry &entry : library->entries())
        if (entry.id == itemId) {
            name = entry.name;
            contentType = entry.type;
            break;
        }
    const QString origin = originRecord(itemId, library->modifiedAt(itemId));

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
        else if (auto *flat = qobject_cast<SceneObject2D *>(object))
            list2D << flat;
    }

    if (!equipment) {
        Asset *asset = buildAssetFromObjects(document, list2D + list3D);
        if (!asset)
            return false; // the step rolls back what was rebuilt
        if (!name.isEmpty())
            asset->setName(name);
        LibraryAssetCodec::applyAssetSettings(asset, elements);
        if (!keepsStoredPositions(placeAt)) {
            for (const auto &owned : document->objects()) {
                auto *actor = qobject_cast<Actor *>(owned.get());
                if (actor && actor->assetDef().linkedObject() == asset) {
                    actor->setLocation(glm::dvec3(placeAt.x(), placeAt.y(), 0.0));
                    break;
                }
            }
        }
        setStringByName(asset, QStringLiteral("OriginRef"), origin);
        step.finish(true);
        imported = asset;
        return true;
    }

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
    if (list3D.isEmpty()) {
        const QString format = library->modelFormat(itemId);
        if (activeAssetStore && format != QLatin1String("gdtf")) {
            const QByteArray model = library->modelBlob(itemId);
            if (!model.isEmpty()) {
                const QString modelId =
                    Model3DImporter::ingestModel(activeAssetStore, model, format.isEmpty() ? QStringLiteral("glb") : format,
                                                 name.isEmpty() ? QStringLiteral("Fixture Model") : name);
                if (!modelId.isEmpty())
                    equipment->setModel3DAssetId(modelId);
            }
        }
    } else {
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
    if (!keepsStoredPositions(placeAt))
        placed->setLocation(glm::dvec3(placeAt.x(), placeAt.y(), 0.0));
    if (!equipment->hasAnyRepresentation())
        qWarning("Imported fixture '%s' has no 2D/3D representation.", name.toUtf8().constData());
    step.finish(true);
    imported = placed;
    return true;
}

Asset *GlobalLibrarySource::ensureFixtureResource(const QString &itemId, Document *document)
{
    if (!library || !library->isOpen() || !document || !activeAssetStore ||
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
    if (!fixture && !archive.isEmpty()) {
        QHash<QString, QHash<QString, QByteArray>> meshes = library->allBalsamOutput(itemId);
        fixture = parseAndCache(key, archive, GdtfLibraryImporter::takeGlbSources(meshes));
    }
    return GdtfLibraryImporter::ensureDocumentResource(document, archive, itemId, activeAssetStore, fixture.get());
}

bool GlobalLibrarySource::hasDocumentResource(const QString &itemId, Document *document) const
{
    return document && library && library->isOpen() && library->modelFormat(itemId) == QLatin1String("gdtf") &&
           GdtfLibraryImporter::findDocumentResource(document, itemId) != nullptr;
}

} // namespace VRO
