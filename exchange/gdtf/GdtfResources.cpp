/*
 * Keeps a document's GDTF fixture types findable by library key and places fixtures from them. An
 * index per document, built on first use, sorts the assets into those with an archive and those
 * still without one, and follows later changes through signals. ensureDocumentResource makes or
 * completes an asset, resourceFixture turns its stored archive back into a parsed fixture, and the
 * two place functions build devices from that. Parses are shared through the parse cache under
 * "doc:" plus the archive id.
 */
#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberCache.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

namespace VRO {

namespace {

using gdtf_detail::setText;
using gdtf_detail::textOf;

// Text that is no JSON object, or whose itemId is no string, gives an empty key, which callers
// take as having no library origin. The kind is not looked at.
QString originKey(const Asset *asset)
{
    const QJsonDocument origin = QJsonDocument::fromJson(textOf(asset, "OriginRef").toUtf8());
    const QJsonValue item = origin.isObject() ? origin.object().value(QLatin1String("itemId")) : QJsonValue();
    return item.isString() ? item.toString() : QString();
}

// Replaces the whole text, so anything else OriginRef held is gone. Key "gdtf-1" is written as
// {"itemId":"gdtf-1","kind":"userlib"}.
void setOriginKey(Asset *asset, const QString &key)
{
    QJsonObject origin;
    origin.insert(QStringLiteral("kind"), QStringLiteral("userlib"));
    origin.insert(QStringLiteral("itemId"), key);
    setText(asset, "OriginRef", QString::fromUtf8(QJsonDocument(origin).toJson(QJsonDocument::Compact)));
}

// Files a document's GDTF resources by the key of the library item they came
// from; kept current through the document's and the assets' signals.
class GdtfResourceIndex : public QObject
{
public:
    // The document is the QObject parent, so the index is deleted with it.
    explicit GdtfResourceIndex(Document *document) : QObject(document) {}

    QHash<QString, QPointer<Asset>> byKey;
    // Fixture types imported while the document had no store: their key is
    // known, their archive is not kept.
    QHash<QString, QPointer<Asset>> unstoredByKey;
    // The key each asset had at its last refresh. When a change is signalled the asset may already
    // carry a new key, and the old entry can be found only through this.
    QHash<const Asset *, QString> keyByAsset;
    // Guards against connecting the same asset twice, for instance when it is announced by more
    // than one signal.
    QSet<const Asset *> observed;

    void observe(DocumentObject *object)
    {
        auto *asset = qobject_cast<Asset *>(object);
        if (!asset || observed.contains(asset))
            return;
        observed.insert(asset);
        connect(asset, &DocumentObject::objectChanged, this, [this, asset] { refresh(asset); });
        // When destroyed is emitted the Asset part is already gone, so forget uses the pointer
        // only as a lookup value and never reads through it.
        connect(asset, &QObject::destroyed, this, [this, asset] { forget(asset); });
        refresh(asset);
    }

    // Takes the asset out under its old key, then files it under its current one. Running it again
    // without a change gives the same state, so callers may refresh directly even if a signal did
    // so already.
    void refresh(Asset *asset)
    {
        if (!asset)
            return;
        // An entry is removed only while it still points to this asset; another asset with the
        // same key may have taken it over, and that one must stay findable.
        const QString previous = keyByAsset.take(asset);
        if (!previous.isEmpty() && byKey.value(previous) == asset)
            byKey.remove(previous);
        if (!previous.isEmpty() && unstoredByKey.value(previous) == asset)
            unstoredByKey.remove(previous);
        const QString key = originKey(asset);
        if (key.isEmpty())
            return;
        // Without an archive id the first live lighting device type under a key keeps the place;
        // with one, the latest refreshed asset takes it. Setting the archive id therefore moves an
        // asset from unstoredByKey to byKey.
        if (textOf(asset, "GdtfArchiveId").isEmpty()) {
            if (textOf(asset, "EquipmentType") == QLatin1String("Lighting Device") && !unstoredByKey.value(key))
                unstoredByKey.insert(key, asset);
        } else {
            byKey.insert(key, asset);
        }
        keyByAsset.insert(asset, key);
    }

    void forget(const Asset *asset)
    {
        const QString key = keyByAsset.take(asset);
        if (!key.isEmpty()) {
            for (QHash<QString, QPointer<Asset>> *map : {&byKey, &unstoredByKey}) {
                // Qt clears QPointers before it emits destroyed, so the entry of the dying asset
                // reads as null here, and null entries are removed along with a direct match.
                const QPointer<Asset> held = map->value(key);
                if (!held || held.data() == asset)
                    map->remove(key);
            }
        }
        // A later asset may be allocated at the same address; left in the set, it would be passed
        // over by observe.
        observed.remove(asset);
    }
};

QHash<const Document *, QPointer<GdtfResourceIndex>> &indexes()
{
    static auto *map = new QHash<const Document *, QPointer<GdtfResourceIndex>>;
    return *map;
}

// The first call for a document walks all its objects; later calls return the same index, which
// the signals below keep current.
GdtfResourceIndex *resourceIndex(Document *document)
{
    auto &all = indexes();
    if (GdtfResourceIndex *existing = all.value(document))
        return existing;
    auto *index = new GdtfResourceIndex(document);
    for (const auto &object : document->objects())
        index->observe(object.get());
    QObject::connect(document, &Document::objectAdded, index, [index](DocumentObject *o) { index->observe(o); });
    // Objects added in bulk are observed from this signal as well, so that they are filed like
    // those added singly.
    QObject::connect(document, &Document::bulkObjectsAdded, index, [index](const QList<DocumentObject *> &list) {
        for (DocumentObject *o : list)
            index->observe(o);
    });
    all.insert(document, index);
    // Drops the map's entry with its document, so that closed documents leave nothing behind under
    // an address that may be used again.
    QObject::connect(document, &QObject::destroyed, [document] { indexes().remove(document); });
    return index;
}

} // namespace

namespace gdtf_detail {

bool placementDiagEnabled()
{
    // Read once per run; unset, 0 or text that is no number leaves the diagnostics off.
    static const bool enabled = qEnvironmentVariableIntValue("VRO_PLACEMENT_DIAG") != 0;
    return enabled;
}

// An empty item, stage "parse", 1500000 nanoseconds and detail "ok=1" give "[placement-diag]
// item=document-resource stage=parse ms=1.500 ok=1".
QString placementStageLine(const QString &item, const char *stage, qint64 nanoseconds, const QString &detail)
{
    return QStringLiteral("[placement-diag] item=%1 stage=%2 ms=%3%4")
        .arg(item.isEmpty() ? QStringLiteral("document-resource") : item, QLatin1String(stage),
             QString::number(double(nanoseconds) / 1000000.0, 'f', 3),
             detail.isEmpty() ? QString() : QLatin1Char(' ') + detail);
}

void logPlacementStage(const QString &item, const char *stage, qint64 nanoseconds, const QString &detail)
{
    if (!placementDiagEnabled())
        return;
    qInfo().noquote() << placementStageLine(item, stage, nanoseconds, detail);
}

} // namespace gdtf_detail

using namespace gdtf_detail;

// Finds only types whose archive is kept; those without one are left to findUnstoredResource.
Asset *GdtfLibraryImporter::findDocumentResource(Document *document, const QString &key)
{
    if (!document || key.isEmpty())
        return nullptr;
    return resourceIndex(document)->byKey.value(key).data();
}

// Tries in turn an asset already filed under the key, one that lacks only its archive, and last a
// new asset. With an empty key both lookups find nothing, so each successful call adds another
// asset.
Asset *GdtfLibraryImporter::ensureDocumentResource(Document *document, const QByteArray &gdtfBytes,
                                                   const QString &key, DocumentAssetStore *store,
                                                   const GdtfImporter::GdtfFixture *fixture)
{
    if (!document || gdtfBytes.isEmpty())
        return nullptr;
    if (!key.isEmpty())
        if (Asset *existing = findDocumentResource(document, key))
            return existing;
    // Declared out here because fixture may point to it until the end of the function.
    GdtfImporter::GdtfFixture parsed;
    const bool ownParse = !fixture;
    if (ownParse) {
        QElapsedTimer timer;
        if (placementDiagEnabled())
            timer.start();
        parsed = GdtfImporter::parse(gdtfBytes, nullptr, true);
        if (placementDiagEnabled())
            logPlacementStage(key, "parse", timer.nsecsElapsed(),
                              QStringLiteral("parts=%1 ok=%2").arg(parsed.parts.size()).arg(parsed.ok ? 1 : 0));
        fixture = &parsed;
    }
    // Tested before the document is touched, so an unreadable file leaves it unchanged.
    if (!fixture->ok)
        return nullptr;
    // Imported before the first save: the archive is kept now, in the same
    // library item, so the type is not listed twice; still without a store,
    // another item would keep no more than this one.
    if (Asset *unstored = findUnstoredResource(document, key)) {
        if (!store)
            return unstored;
        // Stored before the transaction is opened, so that a failed store returns with neither a
        // transaction left open nor a changed asset.
        const QString id = store->importRawData(gdtfBytes, QStringLiteral("application/gdtf"), unstored->name());
        if (id.isEmpty())
            return nullptr;
        // A transaction is opened and committed here only when none is active; otherwise the
        // change belongs to the caller's, which the caller must end.
        const bool opened = !document->hasActiveTransaction();
        if (opened)
            document->openTransaction(QStringLiteral("Add Fixture to Library"));
        setText(unstored, "GdtfArchiveId", id);
        // Files the asset under byKey now, so that the next findDocumentResource returns it.
        resourceIndex(document)->refresh(unstored);
        if (opened)
            document->commitTransaction();
        // An own parse is moved, as nothing reads it afterwards; a caller's fixture is copied,
        // since it stays the caller's.
        if (!cachedParse(QStringLiteral("doc:") + id))
            storeParse(QStringLiteral("doc:") + id, ownParse ? std::move(parsed) : GdtfImporter::GdtfFixture(*fixture));
        return unstored;
    }
    const bool opened = !document->hasActiveTransaction();
    if (opened)
        document->openTransaction(QStringLiteral("Add Fixture to Library"));
    Asset *asset = buildSymbolAsset(document, *fixture);
    // A fixture that yields no symbol still gets an asset, named after its long name, to carry the
    // archive and the key.
    if (!asset) {
        asset = document->addObject<Asset>();
        asset->setName(fixture->longName);
    }
    // The index files an asset without an archive only if it has this type, so it has to be set
    // before the refresh below.
    setText(asset, "EquipmentType", QStringLiteral("Lighting Device"));
    if (store) {
        const QString id = store->importRawData(gdtfBytes, QStringLiteral("application/gdtf"), asset->name());
        // Without a store, or when storing fails, the id stays unset and the refresh files the
        // asset as unstored, to be completed by a later import.
        if (!id.isEmpty())
            setText(asset, "GdtfArchiveId", id);
    }
    if (!key.isEmpty())
        setOriginKey(asset, key);
    resourceIndex(document)->refresh(asset);
    if (opened)
        document->commitTransaction();
    const QString archiveId = textOf(asset, "GdtfArchiveId");
    // Spares the first placement from reading and parsing the archive again, since resourceFixture
    // looks under this same key.
    if (!archiveId.isEmpty() && !cachedParse(QStringLiteral("doc:") + archiveId)) {
        if (ownParse)
            storeParse(QStringLiteral("doc:") + archiveId, std::move(parsed));
        else
            storeParse(QStringLiteral("doc:") + archiveId, GdtfImporter::GdtfFixture(*fixture));
    }
    return asset;
}

Asset *GdtfLibraryImporter::findUnstoredResource(Document *document, const QString &key)
{
    if (!document || key.isEmpty())
        return nullptr;
    return resourceIndex(document)->unstoredByKey.value(key).data();
}

// Leaves an asset that already has an archive alone, so its existing origin is not overwritten.
void GdtfLibraryImporter::fileUnstoredResource(Document *document, Asset *symbol, const QString &key)
{
    if (!document || !symbol || key.isEmpty() || !textOf(symbol, "GdtfArchiveId").isEmpty())
        return;
    setOriginKey(symbol, key);
    resourceIndex(document)->refresh(symbol);
}

// Judges by the asset's own texts, the same conditions refresh uses, and so needs neither a
// document nor its index.
bool GdtfLibraryImporter::isUnstoredResource(const Asset *asset)
{
    return asset && textOf(asset, "GdtfArchiveId").isEmpty()
           && textOf(asset, "EquipmentType") == QLatin1String("Lighting Device") && !originKey(asset).isEmpty();
}

QString GdtfLibraryImporter::unstoredSourceNote(const QString &fixtureName)
{
    return QStringLiteral("\"%1\" was imported before this document was first saved, so its GDTF file is not kept "
                          "in it. Import the .gdtf file again to place the fixture; it fills this library item.")
        .arg(fixtureName);
}

// Gives the parsed fixture of a stored type, from the cache if possible, else from the archive in
// the store. Null means that there is no archive id, the store lacks the archive, or it does not
// parse.
GdtfLibraryImporter::FixturePtr GdtfLibraryImporter::resourceFixture(Asset *resourceAsset, DocumentAssetStore *store,
                                                                     bool convert3ds)
{
    if (!resourceAsset || !store)
        return nullptr;
    const QString archiveId = textOf(resourceAsset, "GdtfArchiveId");
    if (archiveId.isEmpty())
        return nullptr;
    const QString cacheKey = QStringLiteral("doc:") + archiveId;
    // A hit is returned whatever convert3ds says, which is why the end of this function keeps
    // unconverted parses out of the cache.
    if (FixturePtr hit = cachedParse(cacheKey))
        return hit;
    QElapsedTimer timer;
    const bool diag = placementDiagEnabled();
    if (diag)
        timer.start();
    const std::shared_ptr<ImageAsset> archive = store->asset<ImageAsset>(archiveId);
    if (!archive)
        return nullptr;
    if (diag)
        logPlacementStage(QString(), "archive-read", timer.nsecsElapsed(),
                          QStringLiteral("bytes=%1").arg(archive->data.size()));
    // Mesh bytes the store already holds, by the keys of the mesh map, are given to the parser. A
    // model that is missing or empty is left out, and with none at all the parser gets null.
    QHash<QString, QByteArray> supplied;
    const QHash<QString, QString> meshMap = meshMapFromJson(textOf(resourceAsset, "GdtfMeshMap"));
    for (auto it = meshMap.constBegin(); it != meshMap.constEnd(); ++it) {
        const std::shared_ptr<ImageAsset> model = store->asset<ImageAsset>(it.value());
        if (model && !model->data.isEmpty())
            supplied.insert(it.key(), model->data);
    }
    if (diag)
        timer.restart();
    GdtfImporter::GdtfFixture parsed =
        GdtfImporter::parse(archive->data, supplied.isEmpty() ? nullptr : &supplied, convert3ds);
    if (diag)
        logPlacementStage(QString(), "parse", timer.nsecsElapsed(),
                          QStringLiteral("parts=%1 ok=%2 supplied=%3 convert=%4")
                              .arg(parsed.parts.size())
                              .arg(parsed.ok ? 1 : 0)
                              .arg(supplied.size())
                              .arg(convert3ds ? 1 : 0));
    if (!parsed.ok)
        return nullptr;
    // A parse with 3DS meshes left as they are goes to this caller alone. Cached, it would also be
    // returned to a later caller that asked for conversion.
    if (!convert3ds) {
        for (const GdtfImporter::GeoPart &p : parsed.parts)
            if (p.meshFormat == QLatin1String("3ds"))
                return std::make_shared<const GdtfImporter::GdtfFixture>(std::move(parsed));
    }
    return storeParse(cacheKey, std::move(parsed));
}

LightingDevice *GdtfLibraryImporter::placeFixtureFromResource(Document *document, Asset *resourceAsset,
                                                              const glm::dvec3 &position, DocumentAssetStore *store,
                                                              const PreconvertedMeshes *preconverted,
                                                              const GdtfImporter::GdtfFixture *fixture, int modeIndex,
                                                              bool *cutShort)
{
    if (!resourceAsset || !store || !document || textOf(resourceAsset, "GdtfArchiveId").isEmpty())
        return nullptr;
    // Keeps the shared parse alive while fixture points into it, even if the cache evicts it
    // during the build.
    FixturePtr held;
    if (fixture) {
        if (!fixture->ok)
            return nullptr;
    } else {
        held = resourceFixture(resourceAsset, store, true);
        if (!held)
            return nullptr;
        fixture = held.get();
    }
    const BuildResult built = buildFixtureInDocument(document, *fixture, QPointF(position.x, position.y), store, true,
                                                     resourceAsset, preconverted, modeIndex);
    // The build is given only x and y; this sets the full position, height included.
    if (built.device)
        built.device->setLocation(position);
    // Written even when no device was built. The early returns above leave the caller's value as
    // it was, so it should be initialised before the call.
    if (cutShort)
        *cutShort = built.cutShort;
    return built.device;
}

// Looks for a bottom chord at x and y, places the fixture, then attaches it. With a null document
// no chord is sought and the placement returns null.
LightingDevice *GdtfLibraryImporter::placeFixtureHanging(Document *document, Asset *resourceAsset,
                                                         const glm::dvec3 &position, DocumentAssetStore *store,
                                                         bool *cutShort, const PreconvertedMeshes *preconverted,
                                                         const GdtfImporter::GdtfFixture *fixture)
{
    RigMemberCache members;
    const std::optional<ChordSnap> chord =
        document ? findChordSnap(QPointF(position.x, position.y), document, members, RigMemberObject::Bottom)
                 : std::nullopt;
    // With a chord, its point replaces x and y and the given height is dropped: position (2, 3,
    // 1.5) near chord point (2.1, 3) is placed at (2.1, 3, 0). Without one the position is used as
    // given.
    const glm::dvec3 at = chord ? glm::dvec3(chord->point.x, chord->point.y, 0.0) : position;
    LightingDevice *placed =
        placeFixtureFromResource(document, resourceAsset, at, store, preconverted, fixture, -1, cutShort);
    // Attaching needs the finished device, so it follows the placement and is skipped when that
    // failed.
    if (placed && chord)
        attachToChord(placed, *chord, document, true);
    return placed;
}

} // namespace VRO
