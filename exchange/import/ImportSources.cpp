#include "exchange/import/ImportSources.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/LastDirectoryManager.h"
#include "exchange/model/Model3DImporter.h"
#include "exchange/svg/SvgImporter.h"
#include "scene/data/Actor.h"
#include "scene/data/Asset.h"
#include "scene/data/DesignLayer.h"
#include "scene/data/Document.h"
#include "scene/data/LightingDevice.h"
#include "scene/data/PdfObject.h"
#include "scene/data/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>

#include <cmath>

namespace VRO {

namespace {

constexpr qint64 kMaxSvgBytes = 64ll << 20;
constexpr qint64 kMaxArchiveBytes = 512ll << 20;

QString couldNotOpen(const QString &path)
{
    return QObject::tr("Could not open %1.").arg(QFileInfo(path).fileName());
}

// The whole file, or an error text when it cannot be read or exceeds limit.
bool readCapped(const QString &path, qint64 limit, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = couldNotOpen(path);
        return false;
    }
    if (file.size() > limit) {
        *error = QObject::tr("%1 is too large to import.").arg(QFileInfo(path).fileName());
        return false;
    }
    *bytes = file.readAll();
    return true;
}

// Whether the file opens and starts with its format's signature; else the
// error text, where notThisKind takes the file name as %1.
bool hasSignature(const QString &path, QByteArrayView signature, const QString &notThisKind, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = couldNotOpen(path);
        return false;
    }
    if (!file.read(signature.size()).startsWith(signature)) {
        *error = notThisKind.arg(QFileInfo(path).fileName());
        return false;
    }
    return true;
}

ImportReport baseReport(const QString &path, const QString &format)
{
    ImportReport report;
    const QFileInfo info(path);
    report.name = info.completeBaseName();
    report.folder = info.absolutePath();
    report.format = format;
    return report;
}

ImportReport failed(ImportReport report, const QString &error)
{
    report.ok = false;
    report.error = error;
    return report;
}

ImportOutcome failedOutcome(const QString &error)
{
    ImportOutcome outcome;
    outcome.error = error;
    return outcome;
}

} // namespace

// --- DWG / DXF

DwgImportSource::DwgImportSource(bool compressDefault)
    : FixedImportSource({QStringLiteral("Import DWG / DXF"),
                         QStringLiteral("AutoCAD Drawing (*.dwg *.dxf);;DWG (*.dwg);;DXF (*.dxf);;All Files (*)"),
                         LastDirKey::kImportDwg, false, false})
    , compressDefault(compressDefault)
{
}

ImportReport DwgImportSource::scan(const QString &path, const ImportContext &context)
{
    ImportReport report = baseReport(path, QStringLiteral("AutoCAD DWG / DXF"));
    scanResult = DwgScanResult();
    const QString worker = context.applicationDir + QStringLiteral("/plotsift");
    if (!QFileInfo(worker).isExecutable())
        return failed(report, QObject::tr("The drawing reader \"plotsift\" was not found beside the application."));
    scanResult = DwgImporter().scan(path, worker);
    report.ok = scanResult.ok;
    report.error = scanResult.error;
    report.warnings = scanResult.warnings;
    if (!scanResult.dwgVersion.isEmpty())
        report.format = QStringLiteral("AutoCAD DWG / DXF %1").arg(scanResult.dwgVersion);
    report.details.append({QObject::tr("DWG version"),
                           scanResult.dwgVersion.isEmpty() ? QObject::tr("Unknown") : scanResult.dwgVersion});
    const bool knownUnits = scanResult.insunits != 0 && DwgImporter::isKnownInsunits(scanResult.insunits);
    report.details.append({QObject::tr("Drawing units"), knownUnits
                                                             ? DwgImporter::labelForInsunits(scanResult.insunits)
                                                             : QStringLiteral("Unknown \u2014 choose below")});
    report.categories.append({QObject::tr("Layers"), scanResult.layerCount, 0});
    report.categories.append({QObject::tr("Blocks"), scanResult.assetCount, 0});
    report.categories.append({QObject::tr("Entities"), scanResult.entityCount, 0});
    return report;
}

QList<ImportOption> DwgImportSource::options(const ImportReport &) const
{
    QList<ImportOption> options;
    // Units are asked for a read drawing that names none it knows.
    if (scanResult.ok && (scanResult.insunits == 0 || !DwgImporter::isKnownInsunits(scanResult.insunits))) {
        ImportOption units;
        units.key = QStringLiteral("unitScale");
        units.label = QObject::tr("Drawing units");
        units.kind = ImportOption::Choice;
        for (const int code : {4, 5, 6, 1, 2}) {
            units.choiceLabels.append(DwgImporter::labelForInsunits(code));
            units.choiceValues.append(DwgImporter::scaleForInsunits(code));
        }
        units.visible = true;
        options.append(units);
    }
    ImportOption compress;
    compress.key = QStringLiteral("compress");
    compress.label = QObject::tr("Compressed object import (merge fill wipeouts onto edges)");
    compress.kind = ImportOption::Toggle;
    compress.defaultOn = compressDefault;
    compress.visible = true;
    compress.toolTip = QObject::tr("Fold a fill-only WIPEOUT back onto the coincident outline object it covers.");
    options.append(compress);
    return options;
}

ImportOutcome DwgImportSource::apply(const ImportReport &, const ImportParams &params, const ImportContext &context)
{
    if (!context.document)
        return failedOutcome(QObject::tr("No document to import into."));
    if (!scanResult.ok)
        return failedOutcome(scanResult.error.isEmpty() ? QObject::tr("The drawing has not been read.")
                                                        : scanResult.error);
    const double scale = params.contains(QStringLiteral("unitScale"))
                             ? params.value(QStringLiteral("unitScale")).toDouble()
                             : DwgImporter::scaleForInsunits(scanResult.insunits);
    const bool compress = params.contains(QStringLiteral("compress")) ? params.value(QStringLiteral("compress")).toBool()
                                                                       : compressDefault;
    QString error;
    const QStringList notes =
        DwgImporter().apply(scanResult, context.document, scale, context.assetStore, compress, &error);
    if (!error.isEmpty())
        return failedOutcome(error);
    ImportOutcome outcome;
    outcome.ok = true;
    outcome.notes = notes;
    outcome.frameResult = false;
    outcome.summary = QObject::tr("Imported %1 (%2 entities)").arg(scanResult.fileBaseName).arg(scanResult.entityCount);
    return outcome;
}

// --- PDF

PdfImportSource::PdfImportSource()
    : FixedImportSource({QStringLiteral("Import PDF"),
                         QStringLiteral("PDF Document (*.pdf)"),
                         LastDirKey::kImportPdf, true, true})
{
}

ImportReport PdfImportSource::scan(const QString &path, const ImportContext &)
{
    ImportReport report;
    const QFileInfo info(path);
    baseName = info.completeBaseName();
    fileName = info.fileName();
    report.name = baseName;
    report.folder = info.absolutePath();
    report.format = QStringLiteral("PDF Document");
    data.clear();
    pageSizes.clear();
    const QString pdfFailed = QStringLiteral("pdf-import-failed");
    // The whole file is kept and stored; a file beyond what an import holds
    // in memory is refused before the PDF reader maps it.
    if (info.isFile() && info.size() > kMaxArchiveBytes) {
        report.error = QObject::tr("%1 is too large to import.").arg(fileName);
        report.messageId = pdfFailed;
        return report;
    }
    QPdfDocument pdf(nullptr);
    if (pdf.load(path) != QPdfDocument::Error::None || pdf.pageCount() < 1) {
        report.error = QObject::tr("PDF import failed: could not read %1").arg(fileName);
        report.messageId = pdfFailed;
        return report;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.error = QObject::tr("PDF import failed: could not open %1").arg(fileName);
        report.messageId = pdfFailed;
        return report;
    }
    data = file.readAll();
    file.close();
    const int pages = pdf.pageCount();
    pageSizes.reserve(pages);
    for (int page = 0; page < pages; ++page)
        pageSizes.append(pdf.pagePointSize(page));
    report.categories.append({QObject::tr("Pages"), pages, 0});
    const QSizeF first = pageSizes.first();
    if (first.width() > 0 && first.height() > 0)
        report.details.append({QObject::tr("Page size"), QStringLiteral("%1 \u00d7 %2 pt")
                                                              .arg(std::lround(first.width()))
                                                              .arg(std::lround(first.height()))});
    report.ok = true;
    return report;
}

ImportOutcome PdfImportSource::apply(const ImportReport &, const ImportParams &, const ImportContext &context)
{
    Document *document = context.document;
    if (!context.assetStore)
        return failedOutcome(QObject::tr("No asset store \u2014 a PDF can only be imported into a saved document."));
    if (!document)
        return failedOutcome(QObject::tr("No document to import into."));
    if (data.isEmpty() || pageSizes.isEmpty())
        return failedOutcome(QObject::tr("The PDF has not been read."));

    DocumentObject *layer = nullptr;
    for (const auto &object : document->objects())
        if (auto *candidate = dynamic_cast<DesignLayer *>(object.get()); candidate && candidate->name() == baseName) {
            layer = candidate;
            break;
        }

    document->openTransaction(QObject::tr("Import PDF"));
    if (!layer && !baseName.trimmed().isEmpty())
        layer = document->addDesignLayer(baseName);
    const QString assetId = context.assetStore->importRawData(data, QStringLiteral("application/pdf"), baseName);
    if (assetId.isEmpty()) {
        // Pages that point at no stored file would draw nothing, ever.
        document->rollbackTransaction();
        const QString why = context.assetStore->lastError();
        return failedOutcome(why.isEmpty() ? QObject::tr("The PDF could not be stored in the document.") : why);
    }

    ImportOutcome outcome;
    outcome.assets.append({assetId, QStringLiteral("application/pdf, %1 bytes").arg(data.size())});
    // Scene units per point: 25.4/72 mm at ten units per mm; pages are
    // placed at ten times their printed size.
    constexpr double kSceneUnitsPerPoint = 3.5277777777777777;
    double offset = 0.0;
    int placed = 0;
    for (int index = 0; index < pageSizes.size(); ++index) {
        const int pageNumber = index + 1;
        const QSizeF size = pageSizes[index];
        if (!(size.width() > 0) || !(size.height() > 0))
            continue;
        const double width = size.width() * kSceneUnitsPerPoint * 10.0;
        const double height = size.height() * kSceneUnitsPerPoint * 10.0;
        auto *page = document->addObject<PdfObject>(layer);
        page->setLabel(QStringLiteral("%1 p%2").arg(baseName).arg(pageNumber));
        page->setWidth(width);
        page->setHeight(height);
        page->setPageNumber(pageNumber);
        // By name: the name's last registration is the one stored.
        if (auto *source = dynamic_cast<AttributeString *>(page->attributeByName(QStringLiteral("SourceFile"))))
            source->setValue(fileName);
        page->setSourceAssetId(assetId);
        page->setLocation({0.0, offset + height / 2.0, 0.0});
        outcome.createdObjects.append(page);
        ++placed;
        offset += height + 1000.0;
    }
    document->commitTransaction();
    outcome.ok = true;
    outcome.summary = QObject::tr("Imported %1 (%2 page%3)")
                          .arg(fileName)
                          .arg(placed)
                          .arg(placed == 1 ? QString() : QStringLiteral("s"));
    return outcome;
}

// --- SVG

SvgImportSource::SvgImportSource()
    : FixedImportSource({QStringLiteral("Import SVG"),
                         QStringLiteral("SVG Image (*.svg)"),
                         LastDirKey::kImportSvg, true, false})
{
}

ImportReport SvgImportSource::scan(const QString &path, const ImportContext &)
{
    ImportReport report = baseReport(path, QStringLiteral("SVG Image"));
    baseName = report.name;
    QByteArray bytes;
    QString error;
    if (!readCapped(path, kMaxSvgBytes, &bytes, &error))
        return failed(report, error);
    parsed = SvgParser::parse(bytes);
    if (!parsed.success)
        return failed(report, parsed.error.isEmpty() ? QObject::tr("The SVG file could not be read.") : parsed.error);
    if (parsed.shapes.isEmpty()) {
        report.nothingToImport = true;
        return failed(report, QObject::tr("%1 holds no shapes to import.").arg(QFileInfo(path).fileName()));
    }
    report.categories.append({QObject::tr("Shapes"), int(parsed.shapes.size()), 0});
    report.ok = true;
    return report;
}

ImportOutcome SvgImportSource::apply(const ImportReport &, const ImportParams &, const ImportContext &context)
{
    Document *document = context.document;
    if (!document)
        return failedOutcome(QObject::tr("No document to import into."));
    // Pixels at 96 per inch in millimetres, times ten scene units per millimetre.
    constexpr double kSceneUnitsPerPixel = 2.6458333333333335 * 10.0;
    document->openTransaction(QObject::tr("Import SVG"));
    const SvgBuildResult built = SvgImporter::build(document, parsed, baseName, kSceneUnitsPerPixel, 10.0, true);
    if (!built.asset) {
        document->rollbackTransaction();
        return failedOutcome(QObject::tr("The SVG drawing could not be built."));
    }
    auto *actor = document->addObject<Actor>();
    actor->assetDef().setLink(built.asset);
    actor->setLocation({context.placement.x(), context.placement.y(), 0.0});
    document->commitTransaction();
    ImportOutcome outcome;
    outcome.ok = true;
    outcome.createdObjects.append(actor);
    outcome.refreshLibrary = true;
    outcome.revealSource = QStringLiteral("document");
    outcome.revealItemId = built.asset->id().toString();
    outcome.summary = QObject::tr("Imported %1 (%2 shapes).").arg(baseName).arg(built.members.size());
    return outcome;
}

// --- GDTF

GdtfImportSource::GdtfImportSource()
    : FixedImportSource({QStringLiteral("Import GDTF Fixture"),
                         QStringLiteral("GDTF Fixture (*.gdtf);;All Files (*)"),
                         LastDirKey::kImportGdtf, false, false})
{
}

ImportReport GdtfImportSource::scan(const QString &path, const ImportContext &)
{
    ImportReport report = baseReport(path, QStringLiteral("GDTF Fixture"));
    fileName = QFileInfo(path).fileName();
    QString error;
    if (!readCapped(path, kMaxArchiveBytes, &archive, &error))
        return failed(report, error);
    fixture = GdtfImporter::parse(archive, nullptr, false);
    if (!fixture.ok)
        return failed(report, fixture.error.isEmpty() ? QObject::tr("The fixture file could not be read.")
                                                      : fixture.error);
    report.details.append({QObject::tr("Fixture"), fixture.name});
    report.categories.append({QObject::tr("DMX modes"), int(fixture.modes.size()), 0});
    report.ok = true;
    return report;
}

ImportOutcome GdtfImportSource::apply(const ImportReport &, const ImportParams &, const ImportContext &context)
{
    Document *document = context.document;
    if (!document)
        return failedOutcome(QObject::tr("No document to import into."));
    ImportOutcome outcome;
    document->openTransaction(QObject::tr("Import GDTF Fixture"));
    if (context.assetStore) {
        Asset *resource = GdtfLibraryImporter::ensureDocumentResource(
            document, archive, GdtfLibraryImporter::sourceSignature(archive), context.assetStore, &fixture);
        if (!resource) {
            document->rollbackTransaction();
            return failedOutcome(QObject::tr("The fixture could not be added to the document library."));
        }
        outcome.refreshLibrary = true;
        outcome.revealSource = QStringLiteral("document");
        outcome.revealItemId = resource->id().toString();
        outcome.summary = QObject::tr("Added %1 to the document library.").arg(fixture.name);
    } else {
        const auto built = GdtfLibraryImporter::buildFixtureInDocument(document, fixture, context.placement, nullptr,
                                                                       true, nullptr, nullptr, 0);
        if (!built.device) {
            document->rollbackTransaction();
            return failedOutcome(QObject::tr("The fixture could not be built."));
        }
        outcome.createdObjects.append(built.device);
        outcome.summary = QObject::tr("Placed %1.").arg(fixture.name);
    }
    document->commitTransaction();
    outcome.ok = true;
    return outcome;
}

// --- 3D models

Model3DImportSource::Model3DImportSource()
    : FixedImportSource({QStringLiteral("Import 3D Model"),
                         QStringLiteral("3D Models (*.glb *.gltf *.fbx *.obj *.dae *.stl *.ply *.3ds);;All Files (*)"),
                         LastDirKey::kImportModel3d, true, true})
{
}

ImportReport Model3DImportSource::scan(const QString &path, const ImportContext &)
{
    const QFileInfo info(path);
    format = info.suffix().toLower();
    ImportReport report = baseReport(path, QStringLiteral("3D Model (%1)").arg(format.toUpper()));
    baseName = report.name;
    QString error;
    if (!readCapped(path, kMaxArchiveBytes, &bytes, &error))
        return failed(report, error);
    if (bytes.isEmpty()) {
        report.nothingToImport = true;
        return failed(report, QObject::tr("%1 is empty.").arg(info.fileName()));
    }
    report.categories.append({QObject::tr("Models"), 1, 0});
    report.ok = true;
    return report;
}

ImportOutcome Model3DImportSource::apply(const ImportReport &, const ImportParams &, const ImportContext &context)
{
    Document *document = context.document;
    if (!document || !context.assetStore)
        return failedOutcome(QObject::tr("This format can only be imported into a saved document."));
    const QString assetId = Model3DImporter::ingestModel(context.assetStore, bytes, format, baseName);
    if (assetId.isEmpty()) {
        const QString why = context.assetStore->lastError();
        return failedOutcome(why.isEmpty() ? QObject::tr("The model could not be stored.") : why);
    }
    document->openTransaction(QObject::tr("Import 3D Model"));
    auto *model = document->addObject<SceneObject3D>();
    model->setMeshAssetId(assetId);
    model->setLocation({context.placement.x(), context.placement.y(), 0.0});
    document->commitTransaction();
    ImportOutcome outcome;
    outcome.ok = true;
    outcome.createdObjects.append(model);
    outcome.assets.append({assetId, baseName});
    outcome.summary = QObject::tr("Imported %1.").arg(baseName);
    return outcome;
}

// --- MVR

MvrImportSource::MvrImportSource()
    : FixedImportSource({QStringLiteral("Import MVR"),
                         QStringLiteral("My Virtual Rig (*.mvr)"),
                         LastDirKey::kImportMvr, false, true})
{
}

ImportReport MvrImportSource::scan(const QString &path, const ImportContext &)
{
    ImportReport report = baseReport(path, QStringLiteral("My Virtual Rig"));
    // An MVR scene is a ZIP archive: it starts with a local file header.
    QString error;
    if (!hasSignature(path, "PK\x03\x04", QObject::tr("%1 is not an MVR archive."), &error))
        return failed(report, error);
    return failed(report, QObject::tr("Importing MVR scenes is not available in this build."));
}

ImportOutcome MvrImportSource::apply(const ImportReport &, const ImportParams &, const ImportContext &)
{
    return failedOutcome(QObject::tr("Importing MVR scenes is not available in this build."));
}

} // namespace VRO
