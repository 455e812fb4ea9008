/*
 * Turns a parsed fixture into a row of the user library, in two steps. prepareLibraryRows builds
 * the geometry JSON and the card picture in a throwaway document and touches no store.
 * storeLibraryRows then writes the row, its source record and its mesh outputs, and returns the
 * prepared result unchanged when the rows are not ready. Both public entry points check the store
 * and run these steps in this order; they differ in who parses the archive and in what becomes of
 * the mesh conversions.
 */
#include "exchange/gdtf/ContentHash.h"
#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/gdtf/GdtfLibraryRows.h"
#include "exchange/gdtf/GdtfThumbnailCard.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/BalsamConverter.h"
#include "mesh/model/GlbCheck.h"
#include "mesh/model/GltfCompliance.h"
#include "mesh/model/InProcessConverter.h"
#include "mesh/soup/MeshSoupCache.h"
#include "exchange/gdtf/GdtfOwnThumbnail.h"
#include "render2d/previews/AssetThumbnail.h"
#include "render2d/providers/ProjectedLineArtCache.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "storage/UserLibraryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace VRO {

namespace {

// Writes one object without its children, so a caller that wants them must add them to the array
// as siblings.
QJsonObject serialiseNode(const DocumentObject *object)
{
    QJsonObject node;
    node.insert(QStringLiteral("type"), object->typeName());
    node.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(object->attributesToVariantMap()));
    return node;
}

QString libraryFolder(const GdtfImporter::GdtfFixture &f)
{
    // A slash separates folder levels here, so one inside the name becomes a dash: "A/B" gives
    // "Lighting/A-B". A blank manufacturer gives plain "Lighting".
    QString m = f.manufacturer.trimmed();
    m.replace(QLatin1Char('/'), QLatin1Char('-'));
    return m.isEmpty() ? QStringLiteral("Lighting") : QStringLiteral("Lighting/") + m;
}

// What keeps each model file of the fixture from its 3D view, by model file,
// in the fixture's order: missing, refused by the archive, or bytes that are
// not the model their slot holds.
QList<QPair<QString, QString>> modelProblems(const GdtfImporter::GdtfFixture &fixture)
{
    QList<QPair<QString, QString>> problems;
    QSet<QString> checked;
    for (const GdtfImporter::GeoPart &p : fixture.parts) {
        // Parts may share a model file. It is judged once, by the first part that names it.
        if (p.modelFile.isEmpty() || checked.contains(p.modelFile))
            continue;
        checked.insert(p.modelFile);
        QString why;
        // Empty bytes are tested first, so the format checks see content only. A reason the
        // archive reader recorded wins over the default wording. Bytes in a format other than glb
        // or 3ds raise no problem.
        if (p.meshBytes.isEmpty())
            why = fixture.modelRefusals.value(p.modelFile, QStringLiteral("is missing from the archive"));
        else if (p.meshFormat == QLatin1String("glb") && !GlbCheck::looksLikeGltf(p.meshBytes))
            why = QStringLiteral("is not a glTF model");
        else if (p.meshFormat == QLatin1String("glb") && !GltfCompliance::modelLibraryMayRead(p.meshBytes))
            why = QStringLiteral("is not a model that can be read");
        else if (p.meshFormat == QLatin1String("3ds") && !p.meshBytes.startsWith("\x4D\x4D"))
            why = QStringLiteral("is not a 3DS model");
        // The bare model file stays first in the pair because storeLibraryRows matches parts
        // against it; the sentence is for display.
        if (!why.isEmpty())
            problems.append({p.modelFile, QStringLiteral("model \"%1\" %2").arg(p.modelFile, why)});
    }
    return problems;
}

QStringList problemTexts(const QList<QPair<QString, QString>> &problems)
{
    QStringList texts;
    for (const auto &problem : problems)
        texts << problem.second;
    return texts;
}

} // namespace

using namespace gdtf_detail;

QString GdtfLibraryImporter::libraryId(const GdtfImporter::GdtfFixture &f)
{
    const QString typeId = f.fixtureTypeId.trimmed();
    // With a type id, a renamed fixture keeps its library id. Without one, the id follows
    // manufacturer and long name, so changing either makes a new entry, and two files that agree
    // in both share one. The bar keeps "AB" + "C" apart from "A" + "BC".
    if (!typeId.isEmpty())
        return QStringLiteral("gdtf-") + typeId;
    const QByteArray digest =
        QCryptographicHash::hash((f.manufacturer + QLatin1Char('|') + f.longName).toUtf8(), QCryptographicHash::Md5);
    return QStringLiteral("gdtf-") + QString::fromLatin1(digest.toHex());
}

QString GdtfLibraryImporter::sourceSignature(const QByteArray &bytes)
{
    return QString::fromLatin1(sha256(bytes).toHex());
}

// Returns the converted files by path relative to the output folder. The result is empty when the
// folder or the conversion fails. Contents are read into memory because the temporary folder is
// deleted on return.
QHash<QString, QByteArray> convertPartFiles(const QByteArray &bytes, const QString &format)
{
    QHash<QString, QByteArray> files;
    QTemporaryDir dir;
    if (!dir.isValid())
        return files;
    const QString root = dir.path();
    // The same asset import the converter program runs, without starting a
    // process per mesh: that start cost more than most conversions.
    const InProcessConverter::Result r = InProcessConverter::convert(bytes, format, root);
    if (!r.ok)
        return files;
    // The model's own copy, named by the format its content holds.
    const QString input = QFileInfo(r.sourcePath).fileName();
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        // The model's own copy lies directly in the root, so its relative path equals its bare
        // file name. A file of the same name in a subfolder is still collected.
        if (rel == input || !isContainedRelativePath(rel))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(rel, f.readAll());
    }
    return files;
}

namespace gdtf_detail {

// Members are destroyed in reverse order, so each scope ends before the ones its cache reads from.
struct BatchMeshCaches::Scopes
{
    // In this order: each cache made reads the ones made before it.
    BalsamCache::LocalScope converted;
    MeshSoupCache::LocalScope soups;
    ProjectedLineArtCache::LocalScope art;
};

BatchMeshCaches::BatchMeshCaches() : m_scopes(std::make_unique<Scopes>()) {}
// Defined here, where Scopes is complete, because deleting the held object needs its full type.
BatchMeshCaches::~BatchMeshCaches() = default;

// Call this before any worker starts; the returned time is of no interest, only the first use.
void prepareWorkerThreads()
{
    // Started on first use, which workers must not race for.
    lifecycle::sinceStartMs();
}

LibraryRows prepareLibraryRows(GdtfImporter::GdtfFixture &&parsed, bool inBatch, bool offGuiThread,
                               bool meshRequired)
{
    LibraryRows rows;
    rows.fixture = std::move(parsed);
    // This and result refer into rows, so they are bound after the move and see whatever rows is
    // later assigned.
    const GdtfImporter::GdtfFixture &fixture = rows.fixture;
    GdtfLibraryImporter::Result &result = rows.result;
    if (!fixture.ok) {
        result.error = fixture.error.isEmpty() ? QStringLiteral("Invalid GDTF.") : fixture.error;
        return rows;
    }
    if (meshRequired && !fixture.hasRenderableMesh()) {
        result.excluded = true;
        result.error = QStringLiteral(
            "GDTF has no renderable 3D mesh (glTF/glb) \u2014 excluded from the 3D fixture library.");
        // Each problem follows the general sentence, as in: model "base.glb" is missing from the
        // archive. Several are joined by semicolons.
        if (const QStringList problems = problemTexts(modelProblems(fixture)); !problems.isEmpty())
            result.error += QLatin1Char(' ') + problems.join(QStringLiteral("; ")) + QLatin1Char('.');
        return rows;
    }

    // Lives only for this call: what has to outlast it leaves as JSON text or picture bytes.
    Document scratch;
    ObjectType *type = ensureEquipmentObjectType(&scratch, QStringLiteral("Lighting Device"));
    if (!type) {
        result.error = QStringLiteral("Seed catalog has no 'Lighting Device' schema.");
        return rows;
    }
    auto *device = scratch.addObject<EquipmentObject>(nullptr, type);
    device->setLocation(glm::dvec3(0));
    device->setLabel(fixture.longName);
    device->applySchemaFromType(type);
    applyFixtureBag(device, fixture, -1);

    Asset *symbol = buildSymbolAsset(&scratch, fixture);
    if (symbol) {
        // Linked before the device is serialised below; a later change would not reach the JSON.
        device->symbolAsset().setLink(symbol);
        device->setRepresentation2D(0);
        result.hasSymbol = true;
    }

    QJsonArray geometry;
    if (symbol)
        for (DocumentObject *member : symbol->childObjects().linkedObjects())
            if (member)
                geometry.append(serialiseNode(member));
    // The device comes last, after the symbol's members. A symbol with three members gives an
    // array of four, and no symbol gives an array of one.
    geometry.append(serialiseNode(device));
    rows.geometryJson = QString::fromUtf8(QJsonDocument(geometry).toJson(QJsonDocument::Compact));

    Renderable2D::ProjectedGeometry cardGeometry;
    QPainterPath cardFill;
    // Into the scratch document, whose rows are made: its types and symbol
    // serve the card as they are.
    bool coarser = false;
    const bool projected = projectFixtureForCard(fixture, cardGeometry, cardFill, &scratch, symbol, &coarser)
                           && projectionCardDrawable(cardGeometry, cardFill);
    // Cleared only after projecting, which may fill these caches. Painting needs just the card
    // geometry and fill held here.
    if (inBatch) {
        // A batch renders hundreds of fixtures; none may keep its meshes.
        MeshSoupCache::instance()->clear();
        ProjectedLineArtCache::instance().clear();
    }
    if (projected) {
        bool fillCut = false;
        rows.thumbnail = paintProjectionCard(cardGeometry, cardFill, 256, &fillCut);
        if (coarser || fillCut)
            result.notes << GdtfLibraryImporter::coarserCardNote();
    } else if (symbol) {
        if (offGuiThread) {
            // The symbol's picture is left to the GUI thread. The parsed fixture is moved out
            // before rows is reset, so the preparation can be repeated without parsing again;
            // everything else made so far is dropped.
            GdtfImporter::GdtfFixture kept = std::move(rows.fixture);
            rows = LibraryRows();
            rows.fixture = std::move(kept);
            rows.needsGuiThread = true;
            return rows;
        }
        rows.thumbnail = pngBytes(renderAssetThumbnail(symbol, 128));
    }

    result.name = fixture.longName;
    result.folder = libraryFolder(fixture);
    result.assetId = GdtfLibraryImporter::libraryId(fixture);
    // Provisional: storeLibraryRows withdraws it when no model turns out usable.
    result.has3D = true;
    rows.ready = true;
    return rows;
}

// Keys depend on content alone, so two model files with identical bytes get equal keys under
// separate names.
QHash<QString, QByteArray> meshContentKeys(const GdtfImporter::GdtfFixture &fixture)
{
    QHash<QString, QByteArray> keys;
    forEachMeshToConvert(fixture, [&](const GdtfImporter::GeoPart &p, const QString &) {
        keys.insert(p.modelFile, sha256(p.meshBytes));
    });
    return keys;
}

// The store must not be null; both callers check that. A null job list means conversions run here,
// before returning.
GdtfLibraryImporter::Result storeLibraryRows(const LibraryRows &rows, const QByteArray &gdtf, UserLibraryStore *store,
                                             QList<GdtfLibraryImporter::PartJob> *jobs, const QString &signature)
{
    using PartJob = GdtfLibraryImporter::PartJob;
    GdtfLibraryImporter::Result result = rows.result;
    if (!rows.ready)
        return result;
    const GdtfImporter::GdtfFixture &fixture = rows.fixture;
    const QString id = result.assetId;
    // Nothing to project and no symbol: the picture the file carries of itself.
    const QByteArray thumbnail = rows.thumbnail.isEmpty() ? GdtfOwnThumbnail::card(gdtf, 256) : rows.thumbnail;
    if (!store->exportAsset(id, result.name, rows.geometryJson, thumbnail, QStringLiteral("Lighting Device"),
                            result.folder, gdtf, QStringLiteral("gdtf"))) {
        // No row was written: there is none to name.
        result.error = store->lastError();
        result.assetId.clear();
        result.name.clear();
        result.folder.clear();
        return result;
    }
    // Recorded only once the row exists, so a failed export leaves no source entry. An empty
    // signature is computed from the archive.
    store->recordSource(signature.isEmpty() ? GdtfLibraryImporter::sourceSignature(gdtf) : signature, id,
                        kImportPipelineVersion, kThumbnailPipelineVersion);
    const QString &kGlbSourcePrefix = GdtfLibraryImporter::kGlbSourcePrefix;
    // Must come before the outputs are stored below, or it would clear fresh ones too.
    store->clearBalsamOutputExcept(id, kGlbSourcePrefix);

    const QList<QPair<QString, QString>> problems = modelProblems(fixture);
    QSet<QString> unusable;
    for (const auto &problem : problems)
        unusable.insert(problem.first);
    result.modelProblems = problemTexts(problems);
    // A fixture none of whose models can be shown has no 3D view.
    bool anyModel = false;
    // One usable model is enough: with "base.glb" unusable and "head.glb" fine, the fixture keeps
    // its 3D view.
    forEachMeshToConvert(fixture, [&](const GdtfImporter::GeoPart &p, const QString &) {
        anyModel = anyModel || !unusable.contains(p.modelFile);
    });
    if (!anyModel && !GlbCheck::looksLikeGltf(fixture.primaryGlb))
        result.has3D = false;

    QSet<QString> sourcesSeen;
    for (const GdtfImporter::GeoPart &p : fixture.parts) {
        // A part that fails these checks is not marked as seen, so a later part sharing its file
        // can still supply the bytes.
        if (!p.meshConverted || p.meshBytes.isEmpty() || p.modelFile.isEmpty() || sourcesSeen.contains(p.modelFile))
            continue;
        sourcesSeen.insert(p.modelFile);
        // The prefix keeps the converted source apart from the conversion output, which is stored
        // under the plain model file name.
        store->storeBalsamOutput(id, kGlbSourcePrefix + p.modelFile, {{p.modelFile, p.meshBytes}});
    }

    if (!BalsamConverter::executablePath().isEmpty()) {
        forEachMeshToConvert(fixture, [&](const GdtfImporter::GeoPart &p, const QString &format) {
            if (unusable.contains(p.modelFile))
                return;
            if (jobs) {
                // The job carries its own bytes and may run after rows is gone. Its key is empty
                // when meshKeys has no entry for the file.
                jobs->append(PartJob{id, p.modelFile, format, p.meshBytes, rows.meshKeys.value(p.modelFile)});
            } else {
                const QHash<QString, QByteArray> files = convertPartFiles(p.meshBytes, format);
                // A failed conversion stores nothing, and the import still succeeds.
                if (!files.isEmpty())
                    store->storeBalsamOutput(id, p.modelFile, files);
            }
        });
    }

    result.ok = true;
    return result;
}

} // namespace gdtf_detail

GdtfLibraryImporter::Result GdtfLibraryImporter::importToLibrary(const QByteArray &gdtf, UserLibraryStore *store,
                                                                QList<PartJob> *jobs, const QString &signature)
{
    if (!store) {
        Result result;
        result.error = QStringLiteral("No user library.");
        return result;
    }
    // Passing a job list also marks the call as part of a batch, which empties the mesh caches
    // after each projection.
    LibraryRows rows = prepareLibraryRows(GdtfImporter::parse(gdtf, nullptr, true), jobs != nullptr);
    return storeLibraryRows(rows, gdtf, store, jobs, signature);
}

GdtfLibraryImporter::Result GdtfLibraryImporter::keepInLibrary(const QByteArray &gdtf,
                                                              GdtfImporter::GdtfFixture fixture,
                                                              UserLibraryStore *store)
{
    if (!store) {
        Result result;
        result.error = QStringLiteral("No user library.");
        return result;
    }
    // No mesh is required, so a fixture without one still gets a row. The call counts as being on
    // the GUI thread, since the symbol's picture may be rendered here.
    const LibraryRows rows = prepareLibraryRows(std::move(fixture), false, false, false);
    // Conversions are handed out and dropped: the user is waiting on an
    // import, and a placement converts what it needs.
    QList<PartJob> later;
    // The fixture must come from these same bytes: they are stored and hashed but not parsed
    // again.
    return storeLibraryRows(rows, gdtf, store, &later, QString());
}

} // namespace VRO
