/*
 * Reads six kinds of file (DWG/DXF, PDF, SVG, GDTF, 3D models and MVR) and puts their content into
 * a document. Each source works in steps: scan reads the file, keeps the parsed result in members
 * and returns a report; options, where a source has them, are built from those members; apply
 * builds from the members and does not take its data from the report. The same source object must
 * therefore be scanned before it is applied, and a new scan replaces what the last one kept. Scans
 * leave the document alone, while apply changes it and returns an outcome listing what was made or
 * why it failed.
 */
#include "exchange/import/ImportSources.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/ImportLimits.h"
#include "exchange/import/LastDirectoryManager.h"
#include "exchange/import/MvrImportPayload.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrPhrases.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/mvrimport/MvrGdtfResolver.h"
#include "exchange/mvrimport/MvrSceneBuilder.h"
#include "mesh/model/Model3DImporter.h"
#include "exchange/svg/SvgExternalReferences.h"
#include "platform/files/PlainFile.h"
#include "exchange/svg/SvgImporter.h"
#include "exchange/svg/SvgParser.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>

namespace VRO {

namespace {


// The ids in a store at one moment. Taking the set before and after an attempt and subtracting
// shows which assets the attempt added.
QSet<QString> assetIds(const DocumentAssetStore &store)
{
    QSet<QString> ids;
    for (const AssetMetadata &meta : store.allAssets())
        ids.insert(meta.id);
    return ids;
}

QString couldNotOpen(const QString &path)
{
    return QObject::tr("Could not open %1.").arg(QFileInfo(path).fileName());
}

QString tooLargeToImport(const QString &path)
{
    return QObject::tr("%1 is too large to import.").arg(QFileInfo(path).fileName());
}

// Why a source's file was not read: the source's own words for a file that
// cannot be opened, the plain-file read's for a pipe, device or folder.
QString readProblem(Files::PlainRead status, const QString &path, qint64 limit, const QString &openError)
{
    switch (status) {
    case Files::PlainRead::Missing:
    case Files::PlainRead::CannotOpen:
        return openError.isEmpty() ? couldNotOpen(path) : openError;
    case Files::PlainRead::TooLarge:
        return tooLargeToImport(path);
    // The remaining states, a pipe, device or folder among them, get the shared wording, which
    // also receives the limit.
    default:
        return Files::plainReadMessage(status, QFileInfo(path).fileName(), limit);
    }
}

// The whole file, or an error text: only a plain file within limit is read.
bool readCapped(const QString &path, qint64 limit, QByteArray *bytes, QString *error,
                const QString &openError = QString())
{
    const Files::PlainRead status = Files::readPlainFile(path, limit, bytes);
    if (status == Files::PlainRead::Ok)
        return true;
    *error = readProblem(status, path, limit, openError);
    // The error text is written only on this path, so a caller may read it only after a false
    // return.
    return false;
}

// Fills in what the path alone tells. Only the last suffix is cut from the name, so "rig.v2.gdtf"
// is named "rig.v2". The report is not yet marked as ok; each scan sets that as its last step.
ImportReport baseReport(const QString &path, const QString &format)
{
    ImportReport report;
    const QFileInfo info(path);
    report.name = info.completeBaseName();
    report.folder = info.absolutePath();
    report.format = format;
    return report;
}

// Takes the report by value and returns the changed copy, so the name, folder, format and rows
// gathered before the failure stay in it.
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

// A snapshot of object addresses, used only to test whether an object was there before. The
// pointers are compared and not followed, so the set does not keep any object alive.
QSet<const DocumentObject *> objectsOf(const Document &document)
{
    QSet<const DocumentObject *> objects;
    objects.reserve(qsizetype(document.objects().size()));
    for (const auto &object : document.objects())
        objects.insert(object.get());
    return objects;
}

// What an apply added, in document order: members of a group or of an asset
// definition come with the object that holds them.
QList<DocumentObject *> objectsAddedSince(const Document &document, const QSet<const DocumentObject *> &before)
{
    QList<DocumentObject *> added;
    for (const auto &object : document.objects()) {
        if (before.contains(object.get()))
            continue;
        // An object that is not a SceneObject has no parent group or asset to check and is listed
        // as it is.
        if (const auto *scene = qobject_cast<const SceneObject *>(object.get()))
            if (!scene->parentGroupLink().linkedId().isNull() || !scene->parentAssetLink().linkedId().isNull())
                continue;
        added.append(object.get());
    }
    return added;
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
    // The last drawing is dropped first. The new result stays in scanResult, because options and
    // apply both work from it and the file is not scanned again between them.
    scanResult = DwgScanResult();
    // A missing worker is the exchange's to report, in its own words.
    scanResult = DwgImporter().scan(path, context.applicationDir + QStringLiteral("/plotsift"));
    ImportReport report;
    report.format = QStringLiteral("AutoCAD DWG / DXF");
    // Named as the drawing's reader names it: nothing when it read nothing.
    report.name = scanResult.fileBaseName;
    report.folder = scanResult.sourceFolder;
    report.ok = scanResult.ok;
    report.error = scanResult.error;
    report.warnings = scanResult.warnings;
    if (!scanResult.dwgVersion.isEmpty())
        report.format = QStringLiteral("AutoCAD DWG / DXF %1").arg(scanResult.dwgVersion);
    report.details.append({QObject::tr("DWG version"),
                           scanResult.dwgVersion.isEmpty() ? QObject::tr("Unknown") : scanResult.dwgVersion});
    // Code 0 counts as no unit even if the importer knows a label for it. options uses the same
    // test, so the words "choose below" appear exactly when the unit choice is offered; the two
    // conditions must change together.
    const bool knownUnits = scanResult.insunits != 0 && DwgImporter::isKnownInsunits(scanResult.insunits);
    report.details.append({QObject::tr("Drawing units"), knownUnits
                                                             ? DwgImporter::labelForInsunits(scanResult.insunits)
                                                             : QStringLiteral("Unknown \u2014 choose below")});
    // Each category is label, count, skipped and singular. This scan counts nothing as skipped,
    // hence the zeros.
    report.categories.append({QObject::tr("Layers"), scanResult.layerCount, 0, QObject::tr("Layer")});
    report.categories.append({QObject::tr("Blocks"), scanResult.assetCount, 0, QObject::tr("Block")});
    report.categories.append({QObject::tr("Entities"), scanResult.entityCount, 0, QObject::tr("Entity")});
    return report;
}

QList<ImportOption> DwgImportSource::options(const ImportReport &) const
{
    QList<ImportOption> options;
    // Units are asked for a drawing that names none it knows.
    if (scanResult.insunits == 0 || !DwgImporter::isKnownInsunits(scanResult.insunits)) {
        ImportOption units;
        units.key = QStringLiteral("unitScale");
        units.label = QObject::tr("Drawing units");
        units.kind = ImportOption::Choice;
        // The order here is the order in the combo box. Label and scale are added in the same
        // pass, so the index that picks one picks the other, and the value handed to apply is the
        // scale, not the unit code.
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
    // The unit choice is in params only if it was offered. For a drawing with known units the key
    // is missing, and the scale comes from the drawing's own unit code.
    const double scale = params.contains(QStringLiteral("unitScale"))
                             ? params.value(QStringLiteral("unitScale")).toDouble()
                             : DwgImporter::scaleForInsunits(scanResult.insunits);
    // Falls back to the default given at construction, so an apply without a review behaves like a
    // review left untouched.
    const bool compress = params.contains(QStringLiteral("compress")) ? params.value(QStringLiteral("compress")).toBool()
                                                                       : compressDefault;
    QString error;
    // Must be taken before the importer runs: the created objects are found afterwards as the
    // difference from this set.
    const QSet<const DocumentObject *> before = objectsOf(*context.document);
    const QStringList notes =
        DwgImporter().apply(scanResult, context.document, scale, context.assetStore, compress, &error);
    // The importer reports failure through the error text alone; the notes it returns are used
    // only when that text is empty.
    if (!error.isEmpty())
        return failedOutcome(error);
    ImportOutcome outcome;
    outcome.ok = true;
    outcome.notes = notes;
    // What was built is listed, selected and framed like any other import's.
    outcome.createdObjects = objectsAddedSince(*context.document, before);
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
    // Cleared before the read, so a scan that fails cannot leave an earlier PDF for apply to
    // place.
    data.clear();
    pageSizes.clear();
    const QString pdfFailed = QStringLiteral("pdf-import-failed");
    // Read once: the PDF reader measures the very bytes that get stored. A
    // file beyond what an import holds in memory is refused before it is read.
    const Files::PlainRead read = Files::readPlainFile(path, kMaxImportFileBytes, &data);
    // Only these two states are answered here in their own words. Other failed reads go on with
    // data empty and end in the general message below.
    if (read == Files::PlainRead::TooLarge || read == Files::PlainRead::NotPlainFile) {
        report.error = readProblem(read, path, kMaxImportFileBytes, QString());
        report.messageId = pdfFailed;
        return report;
    }
    // The buffer is declared before the PDF document and so is destroyed after it. QPdfDocument
    // reads from the device it was given, which must outlive it.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf(nullptr);
    if (!data.isEmpty())
        pdf.load(&buffer);
    // Tested in this order because an empty read was never loaded, and the page count means
    // something only after a load without error. Past this point there is at least one page, which
    // the call to first() below relies on.
    if (data.isEmpty() || pdf.error() != QPdfDocument::Error::None || pdf.pageCount() < 1) {
        data.clear();
        report.error = QObject::tr("PDF import failed: could not read %1").arg(fileName);
        report.messageId = pdfFailed;
        return report;
    }
    const int pages = pdf.pageCount();
    pageSizes.reserve(pages);
    // Every page gets an entry, even one with an unusable size, so that index plus one is still
    // the page number when apply walks the list.
    for (int page = 0; page < pages; ++page)
        pageSizes.append(pdf.pagePointSize(page));
    report.categories.append({QObject::tr("Pages"), pages, 0, QObject::tr("Page")});
    const QSizeF first = pageSizes.first();
    // Rounded for display only: a first page of 595.28 by 841.89 points shows as 595 × 842 pt. The
    // stored sizes keep their fractions.
    if (first.width() > 0 && first.height() > 0)
        report.details.append({QObject::tr("Page size"), QStringLiteral("%1 \u00d7 %2 pt")
                                                              .arg(std::lround(first.width()))
                                                              .arg(std::lround(first.height()))});
    report.ok = true;
    return report;
}

// Puts the pages in one column on a layer named after the file, all pointing at one stored copy of
// the PDF. Whatever can be refused beforehand (no store, no document, nothing scanned, a locked
// layer) returns before the transaction opens, so such a refusal leaves no undo step behind.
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
    // Reuses the first design layer with exactly this name, so importing the same file again does
    // not add a second layer.
    for (const auto &object : document->objects())
        if (auto *candidate = dynamic_cast<DesignLayer *>(object.get()); candidate && candidate->name() == baseName) {
            layer = candidate;
            break;
        }
    // Pages on a locked layer could be neither edited nor deleted; without a
    // name of its own they go on the active one.
    if (const QString refusal = layer || !baseName.trimmed().isEmpty() ? lockedLayerRefusal(layer)
                                                                       : lockedActiveLayerRefusal(*document);
        !refusal.isEmpty())
        return failedOutcome(refusal);

    document->openTransaction(QObject::tr("Import PDF"));
    // Created inside the transaction, so the rollback below takes a new layer away again. With a
    // blank name, layer stays null.
    if (!layer && !baseName.trimmed().isEmpty())
        layer = document->addDesignLayer(baseName);
    // Stored once, before any page is made, because every page needs the asset id.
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
    // The running edge of the column. With two pages of 595 by 842 points, each is about 20990
    // wide and 29704 high. The first has its middle at y 14852, then offset becomes 30704, which
    // leaves a gap of 1000 before the second, whose middle is at about 45556.
    double offset = 0.0;
    int placed = 0;
    for (int index = 0; index < pageSizes.size(); ++index) {
        const int pageNumber = index + 1;
        const QSizeF size = pageSizes[index];
        // Written as a negated "greater than" so that a NaN size is skipped along with zero and
        // negative ones. A skipped page takes no room in the column but keeps its number: if page
        // 2 has no size, the labels run p1, p3.
        if (!(size.width() > 0) || !(size.height() > 0))
            continue;
        const double width = size.width() * kSceneUnitsPerPoint * 10.0;
        const double height = size.height() * kSceneUnitsPerPoint * 10.0;
        auto *page = document->addObject<PdfObject>(layer);
        page->setLabel(QStringLiteral("%1 p%2").arg(baseName).arg(pageNumber));
        page->setWidth(width);
        page->setHeight(height);
        page->setPageNumber(pageNumber);
        page->setPdfSourceFile(fileName);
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

namespace {

// Qt's renderer opens the files a drawing names (a FIFO there would block
// for good): it sees the drawing only without them, and only one without
// images of its own.
bool platformRendererAccepts(const QByteArray &bytes)
{
    const QByteArray contained = svgWithoutExternalReferences(bytes);
    // An empty result means the drawing could not be reduced to a self-contained one, and it is
    // refused without being given to the renderer.
    if (contained.isEmpty())
        return false;
    QSvgRenderer renderer(contained);
    return renderer.isValid();
}

QString countNote(const char *text, int count)
{
    return QObject::tr(text).arg(count);
}

} // namespace

// Accepts a drawing only if our own parser got shapes out of it and, where it can be asked, Qt's
// renderer finds it valid. The parse result stays in parsed for apply; the raw bytes are not kept.
ImportReport SvgImportSource::scan(const QString &path, const ImportContext &)
{
    ImportReport report = baseReport(path, QStringLiteral("SVG Image"));
    baseName = report.name;
    fileName = QFileInfo(path).fileName();
    parsed = SvgParseResult();
    QByteArray bytes;
    QString error;
    if (!readCapped(path, kMaxSvgImportBytes, &bytes, &error, QObject::tr("Could not open %1").arg(fileName)))
        return failed(report, error);
    parsed = SvgParser::parse(bytes);
    // The parser runs first because its droppedImages count decides whether the renderer is asked
    // at all. A drawing with dropped images is judged by the parser's result alone.
    if (parsed.droppedImages == 0 && !platformRendererAccepts(bytes))
        return failed(report, QObject::tr("%1 is not a valid SVG file.").arg(fileName));
    if (!parsed.ok)
        return failed(report, QObject::tr("Could not parse %1: %2").arg(fileName, parsed.error));
    // The file was read correctly but holds nothing to draw. nothingToImport marks this as
    // different from a broken file, though ok is false in both cases.
    if (parsed.primitives.isEmpty()) {
        report.nothingToImport = true;
        return failed(report, QObject::tr("%1 contained no supported geometry (gradients/filters/clip-paths/images "
                                          "are dropped).")
                                  .arg(fileName));
    }
    report.categories.append({QObject::tr("Shapes"), int(parsed.primitives.size()), 0, QObject::tr("Shape")});
    const struct { const char *label, *singular; qsizetype count; } definitions[] = {
        {"Gradients", "Gradient", parsed.gradients.size()},
        {"Filters", "Filter", parsed.filters.size()},
        {"Clip paths", "Clip path", parsed.clips.size()}};
    // Only kinds that occur get a row, so a plain drawing shows just its shapes.
    for (const auto &[label, singular, count] : definitions) {
        if (count > 0)
            report.categories.append({QObject::tr(label), int(count), 0, QObject::tr(singular)});
    }
    report.ok = true;
    return report;
}

ImportOutcome SvgImportSource::apply(const ImportReport &, const ImportParams &, const ImportContext &context)
{
    Document *document = context.document;
    if (!document)
        return failedOutcome(QObject::tr("No document to import into."));
    if (const QString refusal = lockedActiveLayerRefusal(*document); !refusal.isEmpty())
        return failedOutcome(refusal);
    // 25.4 / 96 mm per pixel, at ten scene units per millimetre.
    constexpr double kMillimetresPerPixel = 2.6458333333333335;
    document->openTransaction(QObject::tr("Import SVG"));
    // The bulk add is opened and closed inside the transaction, around the one call that creates
    // the objects. The two pairs must stay nested this way, and neither may be left open by an
    // early return.
    document->beginBulkAdd();
    const SvgBuildResult built = SvgImporter::build(document, parsed, baseName, kMillimetresPerPixel, 10.0, true);
    document->endBulkAdd();
    document->commitTransaction();
    ImportOutcome outcome;
    // The import counts as done only if there is an asset and at least one object was built for
    // it.
    if (!built.asset || built.objectCount == 0) {
        outcome.error = QObject::tr("No native objects could be built from %1.").arg(fileName);
        return outcome;
    }
    outcome.ok = true;
    // The asset can exist without an actor. The import still succeeds then, and the refreshed
    // library is where the result shows up.
    if (built.actor)
        outcome.createdObjects.append(built.actor);
    outcome.frameRect = built.bounds;
    outcome.refreshLibrary = true;
    // Each loss the build reports becomes a note with its count, and a count of zero stays silent.
    // Losses do not turn the import into a failure.
    if (built.flattenedFills > 0)
        outcome.notes << countNote("%1 fill(s) flattened to a solid colour (unsupported pattern/gradient)",
                                   built.flattenedFills);
    if (built.droppedFilters > 0)
        outcome.notes << countNote("%1 filter effect(s) could not be captured", built.droppedFilters);
    if (built.droppedClips > 0)
        outcome.notes << countNote("%1 clip-path/mask(s) could not be captured", built.droppedClips);
    if (built.droppedImages > 0)
        outcome.notes << countNote("%1 embedded image(s) dropped", built.droppedImages);
    if (built.textOutlined)
        outcome.notes << QObject::tr("text appears to be outlined as paths \u2014 it will not be editable/bindable");
    outcome.summary = QObject::tr("Imported %1 (%2 object%3)")
                          .arg(fileName)
                          .arg(built.objectCount)
                          .arg(built.objectCount == 1 ? QString() : QStringLiteral("s"));
    return outcome;
}

// --- GDTF

GdtfImportSource::GdtfImportSource()
    : FixedImportSource({QStringLiteral("Import GDTF Fixture"),
                         QStringLiteral("GDTF Fixture (*.gdtf);;All Files (*)"),
                         LastDirKey::kImportGdtf, false, false})
{
}

// Keeps both the parsed fixture and the raw archive: apply builds from the first and stores the
// second, so both must come from the same scan.
ImportReport GdtfImportSource::scan(const QString &path, const ImportContext &)
{
    ImportReport report = baseReport(path, QStringLiteral("GDTF Fixture"));
    fileName = QFileInfo(path).fileName();
    fixture = GdtfImporter::GdtfFixture();
    archive.clear();
    QString error;
    if (!readCapped(path, kMaxImportFileBytes, &archive, &error, QObject::tr("Could not open %1").arg(fileName)))
        return failed(report, error);
    fixture = GdtfImporter::parse(archive, nullptr, true);
    if (!fixture.ok)
        return failed(report, fixture.error.isEmpty() ? QObject::tr("Could not parse %1").arg(fileName) : fixture.error);
    if (!fixture.manufacturer.isEmpty())
        report.details.append({QObject::tr("Manufacturer"), fixture.manufacturer});
    // This row is always present. The long name is preferred, and the short one is used when the
    // long one is empty.
    report.details.append({QObject::tr("Fixture"), fixture.longName.isEmpty() ? fixture.name : fixture.longName});
    if (!fixture.revision.isEmpty())
        report.details.append({QObject::tr("Revision"), fixture.revision});
    if (const QStringList modes = fixture.modeNames(); !modes.isEmpty())
        report.details.append({QObject::tr("Modes"), modes.join(QStringLiteral(", "))});
    for (const QString &note : fixture.breakNotes())
        report.details.append({QObject::tr("DMX Breaks"), note});
    report.categories.append({QObject::tr("DMX Modes"), int(fixture.modes.size()), 0, QObject::tr("DMX Mode")});
    report.ok = true;
    return report;
}

// Takes one of three ways. With an asset store, the fixture type goes into the document's library
// and nothing is placed. With only the store of an untitled document, the type is kept there and
// one fixture is placed. With neither, a fixture is placed and its library item is marked as
// lacking the archive. All three also offer the type to the user library, but only after the
// document part has succeeded.
ImportOutcome GdtfImportSource::apply(const ImportReport &, const ImportParams &, const ImportContext &context)
{
    Document *document = context.document;
    if (!document)
        return failedOutcome(QObject::tr("No document to import into."));
    ImportOutcome outcome;
    outcome.notes = fixture.breakNotes();
    if (context.assetStore) {
        // The same key an MVR import files this fixture type under, so either
        // road finds the resource the other made.
        Asset *resource = GdtfLibraryImporter::ensureDocumentResource(
            document, archive, GdtfLibraryImporter::libraryId(fixture), context.assetStore, &fixture);
        if (!resource)
            return failedOutcome(QObject::tr("Could not add the fixture to the library."));
        outcome.ok = true;
        outcome.revealSource = QStringLiteral("document");
        outcome.refreshLibrary = true;
        // Nothing was placed in the drawing, so there is nothing to frame; the new library item is
        // named for revealing instead.
        outcome.frameResult = false;
        outcome.revealItemId = resource->id().toString();
        outcome.notes.append(QObject::tr("Added \"%1\" to this document's Library. Drag or double-click it to place "
                                         "the fixture.")
                                 .arg(resource->name()));
        outcome.summary = QObject::tr("Added %1 to this document's library").arg(fixture.longName);
        keepInUserLibrary(context, outcome);
        return outcome;
    }
    // From here on the fixture is placed, which a locked active layer refuses.
    if (const QString refusal = lockedActiveLayerRefusal(*document); !refusal.isEmpty())
        return failedOutcome(refusal);
    const QString key = GdtfLibraryImporter::libraryId(fixture);
    if (context.unsavedAssetStore)
        return placeInUntitledDocument(context, key);
    // Without a store the archive cannot be kept; the library item still
    // carries the key, so a later import into the saved document completes
    // it, and another import now reuses it.
    document->openTransaction(QObject::tr("Import GDTF Fixture"));
    const auto built = GdtfLibraryImporter::buildFixtureInDocument(
        document, fixture, context.placement, context.assetStore, true,
        GdtfLibraryImporter::findUnstoredResource(document, key), nullptr, -1);
    if (!built.device) {
        // Whatever the build made before it gave up goes with the step.
        document->rollbackTransaction();
        return failedOutcome(QObject::tr("Could not build the fixture."));
    }
    // Filed before the commit, so that the key belongs to the same undo step as the fixture and
    // its symbol. findUnstoredResource looks the item up by this key on the next import.
    GdtfLibraryImporter::fileUnstoredResource(document, built.symbolAsset, key);
    document->commitTransaction();
    outcome.ok = true;
    outcome.createdObjects.append(built.device);
    outcome.refreshLibrary = true;
    outcome.summary = QObject::tr("Imported GDTF fixture %1").arg(fixture.longName);
    keepInUserLibrary(context, outcome);
    return outcome;
}

// An untitled document keeps the archive in its own store, as it keeps an
// imported image, so the first save writes the type into the file with the
// fixture that uses it.
ImportOutcome GdtfImportSource::placeInUntitledDocument(const ImportContext &context, const QString &key) const
{
    Document *document = context.document;
    DocumentAssetStore *store = context.unsavedAssetStore;
    // Taken before anything is stored. A failed attempt removes only ids missing from this set, so
    // assets that other objects already use stay.
    const QSet<QString> assetsBefore = assetIds(*store);
    document->openTransaction(QObject::tr("Import GDTF Fixture"));
    Asset *resource = GdtfLibraryImporter::ensureDocumentResource(document, archive, key, store, &fixture);
    // A resource alone is not enough: it may have been made without its archive reaching the
    // store. Only a stored one is placed, since the fixture would otherwise refer to a type that
    // the first save cannot write.
    const bool kept = resource && !GdtfLibraryImporter::isUnstoredResource(resource);
    LightingDevice *device =
        kept ? GdtfLibraryImporter::placeFixtureFromResource(document, resource,
                                                             {context.placement.x(), context.placement.y(), 0.0},
                                                             store, nullptr, &fixture, -1)
             : nullptr;
    if (!device) {
        // Fetched before the rollback and the removals, because later calls on the store could
        // replace its last error.
        const QString why = store->lastError();
        document->rollbackTransaction();
        // What this attempt put into the store goes with it.
        for (const QString &id : assetIds(*store) - assetsBefore)
            store->removeAsset(id);
        // Two different failures end here: the type was made but its archive could not be stored,
        // which has a reason from the store, or the resource or the fixture could not be built.
        if (resource && !kept)
            return failedOutcome(QObject::tr("Could not keep %1 in this document: %2").arg(fileName, why));
        return failedOutcome(QObject::tr("Could not build the fixture."));
    }
    document->commitTransaction();
    ImportOutcome outcome;
    outcome.notes = fixture.breakNotes();
    outcome.ok = true;
    outcome.createdObjects.append(device);
    outcome.refreshLibrary = true;
    outcome.summary = QObject::tr("Imported GDTF fixture %1").arg(fixture.longName);
    keepInUserLibrary(context, outcome);
    return outcome;
}

// The type a designer imported is theirs in every drawing, not only in this
// one; importing it again replaces its row.
void GdtfImportSource::keepInUserLibrary(const ImportContext &context, ImportOutcome &outcome) const
{
    // Having no open user library is a normal state and adds no note.
    if (!context.userLibrary || !context.userLibrary->isOpen())
        return;
    const GdtfLibraryImporter::Result kept = GdtfLibraryImporter::keepInLibrary(archive, fixture, context.userLibrary);
    // Success or failure here only adds a note. outcome.ok is left alone, because the fixture is
    // already in the document by the time this runs.
    if (kept.ok)
        outcome.notes.append(QObject::tr("Also kept in your User Library, for every drawing."));
    else
        outcome.notes.append(QObject::tr("It could not be kept in your User Library: %1").arg(kept.error));
}

// --- 3D models

Model3DImportSource::Model3DImportSource()
    : FixedImportSource({QStringLiteral("Import 3D Model"),
                         QStringLiteral("3D Models (*.glb *.gltf *.fbx *.obj *.dae *.stl *.ply *.3ds);;All Files (*)"),
                         LastDirKey::kImportModel3d, true, true})
{
}

// The offered units with their size in metres per unit. The list is built once and the reference
// stays valid. Positions matter: closestUnitChoice returns an index into it, and options uses that
// index as the default of a combo box filled in the same order.
const QList<Model3DUnitChoice> &model3dUnitChoices()
{
    static const QList<Model3DUnitChoice> choices = {
        {QStringLiteral("Millimeters (mm)"), 0.001}, {QStringLiteral("Centimeters (cm)"), 0.01},
        {QStringLiteral("Meters (m)"), 1.0},         {QStringLiteral("Inches (in)"), 0.0254},
        {QStringLiteral("Feet (ft)"), 0.3048},
    };
    return choices;
}

// Finds the unit whose size is nearest by ratio, by comparing logarithms. For 0.6 metres the ratio
// to a metre is 1.67 and to a foot 1.97, so metres (index 2) wins, although by plain difference a
// foot would be closer. The fallback is returned when no entry can be compared, as with a NaN
// scale or an empty list.
int closestUnitChoice(double scale, const QList<Model3DUnitChoice> &choices, int fallback)
{
    // A NaN scale compares with nothing and keeps the fallback.
    const double target = std::log(scale > 1e-9 || std::isnan(scale) ? scale : 1e-9);
    int best = -1;
    double bestDistance = 0.0;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const double distance = std::abs(std::log(choices[i].second) - target);
        if (std::isnan(distance))
            continue;
        // An infinite scale is equally far from every entry: the first wins.
        if (best < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best < 0 ? fallback : best;
}

ImportReport Model3DImportSource::scan(const QString &path, const ImportContext &context)
{
    const QFileInfo info(path);
    baseName = info.completeBaseName();
    suffix = info.suffix().toLower();
    folder = info.absolutePath();
    // Reset before the first possible failure, so a refused scan leaves neither old bytes nor an
    // old scale for options and apply.
    data.clear();
    detectedScale = 1.0;
    detectedUnitLabel.clear();
    ImportReport report = baseReport(path, QStringLiteral("%1 model").arg(suffix.toUpper()));
    report.name = baseName;
    // Checked before the file is read, which saves loading a large model that could not be kept
    // anyway.
    if (!context.assetStore)
        return failed(report, QObject::tr("No asset store \u2014 a model can only be imported into a saved document."));
    QString error;
    if (!readCapped(path, kMaxImportFileBytes, &data, &error, QObject::tr("Could not open %1").arg(info.fileName())))
        return failed(report, error);
    if (data.isEmpty())
        return failed(report, QObject::tr("%1 is empty").arg(info.fileName()));
    // The "Format:" row already names the model's kind; a second row saying "OBJ" only repeats it.
    report.details.append({QObject::tr("Size"), QObject::tr("%1 KB").arg((data.size() + 1023) / 1024)});
    const Model3DImporter::UnitGuess guess = Model3DImporter::detectUnits(data, suffix);
    detectedScale = guess.metresPerUnit;
    detectedUnitLabel = guess.source;
    // Shows the nearest unit of the table, not the exact scale. A detected scale of 0.02 reads as
    // inches, the same entry that options selects by default.
    report.details.append({QObject::tr("Units"), QStringLiteral("%1 (%2)")
                                                     .arg(model3dUnitChoices()[closestUnitChoice(detectedScale)].first,
                                                          detectedUnitLabel)});
    report.ok = true;
    return report;
}

QList<ImportOption> Model3DImportSource::options(const ImportReport &) const
{
    ImportOption units;
    units.key = QStringLiteral("unitScale");
    units.label = QObject::tr("Model units");
    units.kind = ImportOption::Choice;
    for (const Model3DUnitChoice &choice : model3dUnitChoices()) {
        units.choiceLabels.append(choice.first);
        units.choiceValues.append(choice.second);
    }
    // The combo offers only the table's values, so accepting the default passes 0.0254 for a
    // detected 0.02. The exact detected scale is used only when params has no unitScale.
    units.defaultIndex = closestUnitChoice(detectedScale);
    units.visible = true;
    units.toolTip = QObject::tr("The length unit the model file was authored in (detected: %1). The import scales "
                                "geometry to real-world size from this.")
                        .arg(detectedUnitLabel);
    return {units};
}

ImportOutcome Model3DImportSource::apply(const ImportReport &, const ImportParams &params, const ImportContext &context)
{
    if (!context.assetStore)
        return failedOutcome(QObject::tr("No asset store."));
    // The lock can be checked only if there is a document. Without one the call below still runs,
    // and its result decides what is reported.
    if (context.document)
        if (const QString refusal = lockedActiveLayerRefusal(*context.document); !refusal.isEmpty())
            return failedOutcome(refusal);
    const double scale = params.contains(QStringLiteral("unitScale"))
                             ? params.value(QStringLiteral("unitScale")).toDouble()
                             : detectedScale;
    // Works on the bytes kept by scan, so a change to the model file between review and import has
    // no effect on the data placed.
    const Model3DImporter::Result result = Model3DImporter::importModel(
        context.document, context.assetStore, data, suffix, context.placement, baseName, scale, folder);
    if (!result.ok)
        return failedOutcome(result.error.isEmpty() ? QObject::tr("Could not import the model.") : result.error);
    ImportOutcome outcome;
    outcome.ok = true;
    outcome.refreshLibrary = true;
    outcome.createdObjects = result.objects;
    if (!result.assetId.isEmpty())
        outcome.assets.append({result.assetId, QStringLiteral("%1 model, %2 bytes").arg(suffix).arg(data.size())});
    outcome.summary = QObject::tr("Imported 3D model %1 \u2014 shown in the 3D view").arg(baseName);
    return outcome;
}

// --- MVR

namespace {

// The texts for the ways an MVR scan can fail as a whole. scan chooses between the first two by
// the flag the archive reader sets, and uses the unsupported text for a file over the size cap
// too.
const char *const kMvrNotMvr =
    "This isn't a readable MVR file. It may be damaged, or it may be a different kind of file renamed to .mvr. "
    "Try exporting it again from the program that made it.";
const char *const kMvrUnsupported =
    "VRO Quillet can't read this MVR yet: it's password-protected, compressed in an unsupported way, or over 4 GB. "
    "Re-export it from the original program with standard settings.";
const char *const kMvrEmpty = "This MVR file is empty: no layers or objects to bring in.";
const char *const kMvrFailedKey = "mvr-import-failed";

// "scene object" as a list heading: "Scene Object".
QString titleCase(const QString &words)
{
    QStringList parts = words.split(QLatin1Char(' '));
    for (QString &part : parts) {
        if (!part.isEmpty())
            part[0] = part[0].toUpper();
    }
    return parts.join(QLatin1Char(' '));
}

// The order in which the review lists the kinds.
const MvrObject::Kind kMvrCategories[] = {
    MvrObject::Fixture,     MvrObject::Truss,      MvrObject::Support,     MvrObject::SceneObject,
    MvrObject::GroupObject, MvrObject::FocusPoint, MvrObject::VideoScreen, MvrObject::Projector,
};

// Element names as they appear in the scene's dropped counts, each with the words shown to the
// user. An element that is not listed here is not lost: the warning then shows its raw name after
// these.
const std::pair<const char *, const char *> kMvrDropped[] = {
    {"Sources", "video sources"},
    {"Projections", "projections"},
    {"Mappings", "pixel mappings"},
    {"MappingDefinition", "mapping definitions"},
    {"Overwrites", "gobo and filter overrides"},
    {"Connections", "cable connections"},
    {"UserData", "other programs' private data"},
};

// One form or the other by whether n is 1.
QString oneOrMany(int n, const char *one, const char *many)
{
    return n == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(n);
}

// Tallies gathered in one pass over the objects. The same instance is handed to walkFacts for each
// layer, so the numbers add up over the whole scene.
struct SceneFacts
{
    // The kind of the first object seen with each uuid; reviewOnGuiThread later matches these
    // against the document.
    QHash<QString, int> uuidKinds;
    int focusedFixtures = 0;
    int goboFixtures = 0;
    int supportShapes = 0;
    int focusPointShapes = 0;
    int danglingRefs = 0;
    // Only fixtures get a patch; other objects keep all their addresses.
    int multiBreakFixtures = 0;
};

// Adds the facts of one object list to the running totals. It needs the class and position indexes
// of the whole scene and a finished geometry scan, since a reference counts as dangling when those
// do not contain its target.
void walkFacts(const std::vector<MvrObject> &objects, const QHash<QString, int> &classIndex,
               const QHash<QString, int> &positionIndex, const MvrGeometryIngest::ScanResult &geometry,
               const MvrRigData &rig, SceneFacts &facts)
{
    // A hoist of ours is rebuilt from its rig entry, shape and all.
    const auto rebuiltHoist = [&rig](const MvrObject &o) {
        // An object without a uuid cannot be matched to a rig entry, so it is treated as not found
        // and not looked up under an empty key.
        const auto record = o.uuid.isEmpty() ? rig.objects.constEnd() : rig.objects.constFind(o.uuid);
        return record != rig.objects.constEnd() && record->kind == MvrRigObject::Hoist;
    };
    MvrScene::forEachObject(objects, [&](const MvrObject &o) {
        // The first object with a uuid wins, so a repeated uuid is counted once and under one
        // kind.
        if (!o.uuid.isEmpty() && !facts.uuidKinds.contains(o.uuid))
            facts.uuidKinds.insert(o.uuid, int(o.kind));
        if (o.kind == MvrObject::Fixture && !o.focus.isEmpty())
            ++facts.focusedFixtures;
        if (o.kind == MvrObject::Fixture && o.addresses.size() > 1)
            ++facts.multiBreakFixtures;
        if (o.kind == MvrObject::Fixture && !o.gobo.isEmpty())
            ++facts.goboFixtures;
        if (o.kind == MvrObject::Support && !o.geometries.isEmpty() && !rebuiltHoist(o))
            ++facts.supportShapes;
        if (o.kind == MvrObject::FocusPoint && !o.geometries.isEmpty())
            ++facts.focusPointShapes;
        // Any one missing target is enough, so an object is counted once however many of its
        // references fail: one that lacks both its class and two shapes adds 1. The geometry loop
        // stops at the first miss and is not entered if the class or position is already missing.
        bool dangles = (!o.classing.isEmpty() && !classIndex.contains(o.classing))
                    || (!o.position.isEmpty() && !positionIndex.contains(o.position));
        for (qsizetype g = 0; !dangles && g < o.geometries.size(); ++g) {
            const MvrGeometry &geometryEntry = o.geometries[g];
            // Kind 1 refers to a symbol definition and is checked against the missing ones. Other
            // entries name a model file, which dangles when no resolved name is recorded for it.
            if (geometryEntry.kind == 1)
                dangles = geometry.missingSymdefs.contains(geometryEntry.symdef);
            else
                dangles = geometry.resolvedNames.value(geometryEntry.fileName).isEmpty();
        }
        if (dangles)
            ++facts.danglingRefs;
    });
}

// keyed decides whether the report carries the message id for a failed MVR import. The empty file
// is reported without it and with nothingToImport set instead.
ImportReport mvrFailed(ImportReport report, const char *error, bool keyed, bool nothingToImport = false)
{
    report.ok = false;
    report.error = QString::fromUtf8(error);
    report.messageId = keyed ? QString::fromLatin1(kMvrFailedKey) : QString();
    report.nothingToImport = nothingToImport;
    return report;
}

// The end of every warning about fixtures without a type, for n of them.
QString chooseHowToBringIn(int n)
{
    return n == 1 ? QStringLiteral("choose below whether to bring it in as a placeholder.")
                  : QStringLiteral("choose below whether to bring them in as placeholders.");
}

// Turns the scan's findings into sentences, in the order the review shows them, with what the user
// must decide about first. Each sentence has its own singular and plural wording, so a text
// changed here has to read well for 1 and for more. No findings give an empty list.
QStringList mvrWarnings(const MvrImportSource::Payload &p, const SceneFacts &facts, const QStringList &unreadable,
                        int unreadableFixtures, const QList<MvrReadWarning> &readerWarnings)
{
    QStringList warnings;
    const MvrScene &scene = p.scene;
    if (const int m = int(p.gdtf.missing.size()); m > 0) {
        int f = 0;
        // Adds up the fixtures behind each missing type. Two missing types used by 3 and 4
        // fixtures give m = 2 and f = 7. Fixtures that name no type are filed under the empty name
        // and get their own warning further down.
        for (const QString &name : p.gdtf.missing)
            f += p.gdtf.missingFixtureCounts.value(name);
        warnings.append(QStringLiteral("%1 %2 in the file (%3). %4 no fixture type; %5")
                            .arg(mvrCountPhrase(m, "fixture type", "fixture types"),
                                 QString::fromLatin1(m == 1 ? "isn't" : "aren't"),
                                 mvrExamples(p.gdtf.missing, MvrExampleForm::Report),
                                 oneOrMany(f, "1 fixture has", "%1 fixtures have"), chooseHowToBringIn(f)));
    }
    if (const int u = int(unreadable.size()); u > 0) {
        const int f = unreadableFixtures;
        // Types and fixtures are counted apart, so three forms are needed: "Its fixture has", "Its
        // 4 fixtures have" for one type, and "Their 4 fixtures have" for several.
        const QString has = f == 1 ? QStringLiteral("Its fixture has")
                                   : QStringLiteral("%1 %2 fixtures have").arg(QString::fromLatin1(u == 1 ? "Its" : "Their")).arg(f);
        warnings.append(QStringLiteral("%1 couldn't be read (%2). %3 no fixture type; %4")
                            .arg(mvrCountPhrase(u, "fixture type", "fixture types"),
                                 mvrExamples(unreadable, MvrExampleForm::Report), has,
                                 chooseHowToBringIn(f)));
    }
    if (const int n = p.gdtf.missingFixtureCounts.value(QString()); n > 0) {
        warnings.append(QStringLiteral("%1 %2 name a fixture type; %3")
                            .arg(mvrCountPhrase(n, "fixture", "fixtures"), QString::fromLatin1(n == 1 ? "doesn't" : "don't"),
                                 chooseHowToBringIn(n)));
    }
    if (scene.verMajor > 1)
        warnings.append(QStringLiteral("This file uses MVR %1.%2, which is newer than VRO Quillet reads. Some things may "
                                       "be missing.")
                            .arg(scene.verMajor)
                            .arg(scene.verMinor));
    if (facts.multiBreakFixtures > 0)
        warnings.append(QStringLiteral("%1 patched across more than one DMX break. The first address becomes the "
                                       "patch; the others are kept for export.")
                            .arg(oneOrMany(facts.multiBreakFixtures, "1 fixture is", "%1 fixtures are")));
    if (const int n = int(p.geometry.dracoFiles.size()); n > 0)
        warnings.append(QStringLiteral("%1 Draco compression, which VRO Quillet can't read yet (%2). They're left out.")
                            .arg(oneOrMany(n, "1 .glb model uses", "%1 .glb models use"),
                                 mvrExamples(p.geometry.dracoFiles, MvrExampleForm::Report)));
    if (const int n = int(p.geometry.separateFiles.size()); n > 0)
        warnings.append(QStringLiteral("%1 their data in separate files (%2). They're left out; re-export them as .glb.")
                            .arg(oneOrMany(n, "1 .gltf model keeps", "%1 .gltf models keep"),
                                 mvrExamples(p.geometry.separateFiles, MvrExampleForm::Report)));
    // Objects with a missing target and the symbol references that the geometry scan cut are
    // reported as one number.
    if (const int d = facts.danglingRefs + p.geometry.cutSymdefRefs; d > 0)
        warnings.append(QStringLiteral("%1 to a class, hanging position or 3D shape that isn't in the file. %2 imported "
                                       "without it.")
                            .arg(oneOrMany(d, "1 object points", "%1 objects point"),
                                 QString::fromLatin1(d == 1 ? "It'll be" : "They'll be")));
    if (facts.focusedFixtures > 0)
        warnings.append(QStringLiteral("%1 focused on focus points. The focus is kept, but the beams aren't re-aimed in "
                                       "the drawing.")
                            .arg(oneOrMany(facts.focusedFixtures, "1 fixture is", "%1 fixtures are")));
    // Collects everything left out into a single warning: first the listed elements in table
    // order, then the shapes and gobos counted by walkFacts, then unlisted elements by name.
    QStringList notKept;
    QSet<QString> known;
    for (const auto &[element, description] : kMvrDropped) {
        known.insert(QString::fromLatin1(element));
        if (const int c = scene.dropped.value(QString::fromLatin1(element)); c > 0)
            notKept.append(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(description)).arg(c));
    }
    if (facts.goboFixtures > 0)
        notKept.append(QStringLiteral("gobo images (%1)").arg(mvrCountPhrase(facts.goboFixtures, "fixture", "fixtures")));
    if (facts.supportShapes > 0)
        notKept.append(QStringLiteral("hoist 3D shapes (%1)").arg(facts.supportShapes));
    if (facts.focusPointShapes > 0)
        notKept.append(QStringLiteral("focus point 3D shapes (%1)").arg(facts.focusPointShapes));
    QStringList others = scene.dropped.keys();
    // Sorted so that the same file gives the same text whatever order the keys come in.
    others.sort();
    for (const QString &element : std::as_const(others)) {
        if (!known.contains(element) && scene.dropped.value(element) > 0)
            notKept.append(QStringLiteral("%1 (%2)").arg(element).arg(scene.dropped.value(element)));
    }
    if (!notKept.isEmpty())
        warnings.append(QStringLiteral("Not used by VRO Quillet yet and not kept: %1.").arg(notKept.join(QStringLiteral(", "))));
    if (const int n = int(p.geometry.mirroredFiles.size()); n > 0)
        warnings.append(QStringLiteral("%1 placed mirrored in the file (%2). They come in mirrored; check them in the 3D "
                                       "view.")
                            .arg(oneOrMany(n, "1 3D model is", "%1 3D models are"),
                                 mvrExamples(p.geometry.mirroredFiles, MvrExampleForm::Report)));
    // The newer version is reported above in the review's own words.
    for (const MvrReadWarning &warning : readerWarnings) {
        if (warning.kind != MvrReadWarning::NewerVersion)
            warnings.append(warning.text);
    }
    return warnings;
}

} // namespace

// The payload exists from the start, so options, reviewOnGuiThread and apply can read it even if
// no scan has run.
MvrImportSource::MvrImportSource()
    : FixedImportSource({QStringLiteral("Import MVR"),
                         QStringLiteral("My Virtual Rig (*.mvr)"),
                         LastDirKey::kImportMvr, false, false})
    , data(std::make_unique<Payload>())
{
}

// Defined here because std::unique_ptr needs the complete Payload type to delete it.
MvrImportSource::~MvrImportSource() = default;

// Reads the archive in stages, each of which needs the one before: the bytes, the archive, its
// scene description, then fixture types, geometry and rig data. The archive reader is local to
// this function, so whatever the later steps need from it has to be in the payload by the time
// this returns.
ImportReport MvrImportSource::scan(const QString &path, const ImportContext &)
{
    ImportReport report;
    const QFileInfo info(path);
    report.name = info.completeBaseName();
    report.folder = info.absolutePath();
    // A fresh payload drops everything from an earlier scan. If this scan fails on the way, its
    // scanned flag has not been set, and apply refuses.
    data = std::make_unique<Payload>();
    Payload &p = *data;
    p.fileName = info.fileName();

    QByteArray bytes;
    // Held in memory whole: a file beyond the cap is refused, not read.
    if (const Files::PlainRead read = Files::readPlainFile(path, kMaxImportFileBytes, &bytes);
        read == Files::PlainRead::TooLarge) {
        return mvrFailed(report, kMvrUnsupported, true);
    } else if (read != Files::PlainRead::Ok) {
        // A file that could not be opened at all says nothing about its content, so this report
        // gets no message id.
        report.error = readProblem(read, path, kMaxImportFileBytes,
                                   QStringLiteral("VRO Quillet couldn't open this file. Check that it still exists "
                                                  "and isn't open in another program."));
        return report;
    }
    MvrArchiveReader archive;
    QString ignored;
    bool unsupported = false;
    // The reader's own error text is discarded; only the unsupported flag is used, to choose
    // between the two fixed messages.
    if (!archive.open(bytes, &ignored, &unsupported))
        return mvrFailed(report, unsupported ? kMvrUnsupported : kMvrNotMvr, true);
    if (!archive.hasSceneXml())
        return mvrFailed(report, kMvrNotMvr, true);
    QList<MvrReadWarning> readerWarnings;
    if (!MvrXmlReader::read(archive.sceneXml(), p.scene, readerWarnings, &ignored))
        return mvrFailed(report, kMvrNotMvr, true);
    // One counter per object kind, indexed by the kind's value. The kinds listed in kMvrCategories
    // are used as indexes into it as well, so a new kind beyond 7 needs a larger array here, in
    // the payload and in the range check of reviewOnGuiThread.
    std::array<int, 8> counts{};
    for (const MvrLayer &layer : p.scene.layers)
        MvrScene::countKinds(layer.objects, counts);
    int total = 0;
    for (int c : counts)
        total += c;
    // Stops before the costly reading of fixture types and models. A file with layers but no
    // objects in them ends here too.
    if (total == 0)
        return mvrFailed(report, kMvrEmpty, false, true);

    p.gdtf = MvrGdtfResolver::scan(p.scene, archive);
    p.geometry = MvrGeometryIngest::scan(p.scene, archive);
    p.rig = MvrRigData::read(archive, p.scene);
    p.kindCounts = counts;
    SceneFacts facts;
    const QHash<QString, int> classIndex = p.scene.classIndex();
    const QHash<QString, int> positionIndex = p.scene.positionIndex();
    for (const MvrLayer &layer : p.scene.layers)
        walkFacts(layer.objects, classIndex, positionIndex, p.geometry, p.rig, facts);
    // Moved only after the last layer is walked. The warnings built below use the other facts and
    // not this map.
    p.uuidKinds = std::move(facts.uuidKinds);

    QStringList unreadable;
    int unreadableFixtures = 0;
    // Counts each fixture that will have no type: those whose type is missing from the file, those
    // that name none, and those whose type could not be read. With 3, 1 and 2 of them the total is
    // 6. A total above zero makes the placeholder option visible.
    p.fixturesWithoutType = 0;
    for (int c : std::as_const(p.gdtf.missingFixtureCounts))
        p.fixturesWithoutType += c;
    for (const MvrGdtfSpec &spec : std::as_const(p.gdtf.specs)) {
        // A type that no fixture uses may be broken without the user hearing of it, since nothing
        // in the import depends on it.
        if (spec.usedByFixture && !(spec.fixture && spec.fixture->ok)) {
            unreadable.append(spec.entryName);
            unreadableFixtures += spec.fixtureCount;
        }
    }
    p.fixturesWithoutType += unreadableFixtures;
    std::sort(unreadable.begin(), unreadable.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    report.format = QStringLiteral("MVR %1.%2").arg(p.scene.verMajor).arg(p.scene.verMinor);
    const QString creator = (p.scene.provider + QLatin1Char(' ') + p.scene.providerVersion).trimmed();
    if (!creator.isEmpty())
        report.details.append({QStringLiteral("Created by"), creator});
    QString layers = QString::number(p.scene.layers.size());
    if (!p.scene.layers.isEmpty()) {
        QStringList names;
        // At most five names are shown. Seven layers read "7 (A, B, C, D, E, …)", while exactly
        // five are listed in full without the dots.
        for (qsizetype i = 0; i < p.scene.layers.size() && i < 5; ++i) {
            const QString name = p.scene.layers[i].name.trimmed();
            names.append(name.isEmpty() ? QStringLiteral("unnamed") : name);
        }
        layers += QStringLiteral(" (") + names.join(QStringLiteral(", "))
                + (p.scene.layers.size() > 5 ? QStringLiteral(", …)") : QStringLiteral(")"));
    }
    report.details.append({QStringLiteral("Layers"), layers});
    if (counts[MvrObject::Fixture] > 0) {
        QStringList parts;
        if (!p.gdtf.missing.isEmpty())
            parts.append(QStringLiteral("%1 missing from the file").arg(p.gdtf.missing.size()));
        if (!unreadable.isEmpty())
            parts.append(QStringLiteral("%1 unreadable").arg(unreadable.size()));
        // The main number is the count of fixture types, and the brackets say how many of them are
        // missing or unreadable, as in "12 (2 missing from the file, 1 unreadable)".
        QString types = QString::number(p.gdtf.fixtureTypeCount);
        if (!parts.isEmpty())
            types += QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
        report.details.append({QStringLiteral("Fixture types"), types});
    }
    for (const MvrObject::Kind kind : kMvrCategories) {
        if (counts[size_t(kind)] > 0)
            report.categories.append({QString::fromLatin1(mvrKindNames(kind).title), counts[size_t(kind)], 0,
                                      titleCase(QString::fromLatin1(mvrKindNames(kind).singular))});
    }
    report.warnings = mvrWarnings(p, facts, unreadable, unreadableFixtures, readerWarnings);
    // Set last, when every part of the payload is filled. reviewOnGuiThread and apply both test
    // it.
    p.scanned = true;
    report.ok = true;
    return report;
}

// Finds which scanned objects the drawing already holds from an earlier import, by uuid. It must
// run after scan and before options, because options shows the update-or-copy choice only when
// alreadyTotal is above zero. It reads the document, which scan does not touch.
void MvrImportSource::reviewOnGuiThread(ImportReport &report, const ImportContext &context)
{
    Payload &p = *data;
    // Counted from zero on each call, so matches from an earlier look at the document are not
    // added again.
    p.alreadyByKind = {};
    p.alreadyTotal = 0;
    if (!p.scanned || !context.document || p.uuidKinds.isEmpty())
        return;
    const QHash<QString, SceneObject *> stored = MvrSceneBuilder::indexStoredUuids(context.document);
    for (auto it = p.uuidKinds.cbegin(); it != p.uuidKinds.cend(); ++it) {
        // The kind is checked against the array's eight places before it is used as an index.
        if (stored.contains(it.key()) && it.value() >= 0 && it.value() < 8) {
            ++p.alreadyByKind[size_t(it.value())];
            ++p.alreadyTotal;
        }
    }
    if (p.alreadyTotal == 0)
        return;
    QStringList parts;
    for (const MvrObject::Kind kind : kMvrCategories) {
        // Reads for example "2 of 10 fixtures". The first number counts distinct uuids found in
        // the drawing, the second all scanned objects of that kind.
        if (const int n = p.alreadyByKind[size_t(kind)]; n > 0)
            parts.append(QStringLiteral("%1 of %2 %3")
                             .arg(n)
                             .arg(p.kindCounts[size_t(kind)])
                             .arg(QString::fromLatin1(mvrKindNames(kind).plural)));
    }
    report.details.append({QStringLiteral("Already in this drawing"), parts.join(QStringLiteral(", "))});
}

// Offers four choices and one toggle. All are returned each time and the visible flag says which
// apply to this file; the review dialog makes no editor for a hidden one, so its key is then
// absent from the params that apply passes on.
QList<ImportOption> MvrImportSource::options(const ImportReport &) const
{
    const Payload &p = *data;
    // Labels and values are matched by position and the first pair is the default, so putting
    // another pair first changes what an untouched review does.
    const auto choice = [](const char *key, const char *label, QStringList labels, QVariantList values, bool visible,
                           const char *help) {
        ImportOption option;
        option.key = QString::fromLatin1(key);
        option.label = QString::fromUtf8(label);
        option.kind = ImportOption::Choice;
        option.choiceLabels = std::move(labels);
        option.choiceValues = std::move(values);
        option.defaultIndex = 0;
        option.visible = visible;
        option.toolTip = QString::fromUtf8(help);
        return option;
    };
    const auto text = [](const char *value) { return QVariant(QString::fromLatin1(value)); };
    QList<ImportOption> options;
    options.append(choice(MvrKeys::kOptExisting, "Existing objects",
                          {QStringLiteral("Update them"), QStringLiteral("Import as new copies")},
                          {text(MvrKeys::kExistingUpdate), text(MvrKeys::kExistingCopies)}, p.alreadyTotal > 0,
                          "Objects that came from an earlier import of this rig are matched by their MVR ID. Update "
                          "moves them and refreshes their patch, mode, name and fixture ID. Objects not in this file "
                          "are left alone, never deleted."));
    options.append(choice(MvrKeys::kOptLayers, "Layers",
                          {QStringLiteral("Keep MVR layers"), QStringLiteral("Put everything on the active layer")},
                          {text(MvrKeys::kLayersKeep), text(MvrKeys::kLayersActive)}, true,
                          "Keep: each MVR layer becomes a design layer with the same name, reusing an existing one if "
                          "it's already there."));
    options.append(choice(MvrKeys::kOptMissingGdtf, "Fixtures without a fixture type",
                          {QStringLiteral("Bring in as placeholder fixtures"), QStringLiteral("Leave them out")},
                          {text(MvrKeys::kMissingPlaceholder), text(MvrKeys::kMissingSkip)}, p.fixturesWithoutType > 0,
                          "A placeholder keeps the fixture's position, patch, fixture ID and name, so it still shows in "
                          "the DMX Patch panel. It is drawn as a simple box until you assign a fixture type."));
    options.append(choice(MvrKeys::kOptClasses, "MVR classes",
                          {QStringLiteral("Keep as classes"), QStringLiteral("Don't import")},
                          {text(MvrKeys::kClassesKeep), text(MvrKeys::kClassesNone)}, true,
                          "Each MVR class becomes a Department with the same name, reusing an existing one if it's "
                          "already there. Objects keep their class."));
    ImportOption scenery;
    scenery.key = QString::fromLatin1(MvrKeys::kOptScenery);
    scenery.label = QStringLiteral("Import 3D scenery (venue, set, scene objects)");
    scenery.kind = ImportOption::Toggle;
    scenery.defaultOn = true;
    scenery.visible = true;
    scenery.toolTip = QStringLiteral("Turn off to bring in just the rig: fixtures, trusses and hoists. This is useful "
                                     "when the file carries a heavy venue model.");
    options.append(scenery);
    return options;
}

ImportOutcome MvrImportSource::apply(const ImportReport &, const ImportParams &params, const ImportContext &context)
{
    const Payload &p = *data;
    if (!p.scanned)
        return failedOutcome(QStringLiteral("Nothing was scanned to import."));
    // The input borrows pointers into the payload and copies none of it. The payload must stay as
    // it is until build returns, so no new scan may start meanwhile.
    MvrSceneBuilder::Input input;
    input.scene = &p.scene;
    input.gdtfScan = &p.gdtf;
    input.geometryScan = &p.geometry;
    input.rig = &p.rig;
    input.fileName = p.fileName;
    // The user's choices go in after the scanned data and before the build that acts on them.
    MvrSceneBuilder::applyOptions(input, params);
    // The given context is used as it is when it has a store, and also when there is none of
    // either kind.
    if (context.assetStore || !context.unsavedAssetStore)
        return MvrSceneBuilder::build(input, context);
    // An untitled document keeps the rig's fixture types and models in its
    // own store, which its first save writes with the objects that use them.
    ImportContext untitled = context;
    untitled.assetStore = context.unsavedAssetStore;
    return MvrSceneBuilder::build(input, untitled);
}

} // namespace VRO
