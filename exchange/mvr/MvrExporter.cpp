/*
 * Exports one space of a document to an MVR file and reports how it went. An export first collects
 * the scene, which also fills the archive writer, then stamps the provider, turns the scene into
 * XML, hands that to the same writer and saves last. The preview goes through the same collector
 * but stops at the counts. Both check their pointers before any work starts.
 */
#include "exchange/mvr/MvrExporter.h"

#include "exchange/mvr/MvrArchiveWriter.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrXmlWriter.h"

#include <QCoreApplication>

namespace VRO {

namespace {

// Used for a blank path and for a failed write that left no message of its own.
const QString kNoPermission =
    QStringLiteral("Couldn't write the MVR file. Check the folder exists and you have permission to save there.");

} // namespace

std::array<MvrExportCounts, 4> MvrExporter::previewCombos(Document *doc, GeneralSceneDescription *space,
                                                          const MvrExportOptions &options)
{
    // Gives four entries with all counts at zero.
    if (!doc || !space)
        return {};
    return MvrExportCollector::previewCombos(doc, space, nullptr, options);
}

// Ends in one of two ways. On failure ok stays false and error is set, and after a failed write
// the counts are filled in too. On success warnings, notes, details and totals are copied as well.
MvrExportResult MvrExporter::exportToMvr(Document *doc, GeneralSceneDescription *space, DocumentAssetStore *assets,
                                         const QString &path, const MvrExportOptions &options)
{
    MvrExportResult result;
    if (!doc || !space) {
        result.error = QStringLiteral("Couldn't write the MVR file: there is no open drawing to export.");
        return result;
    }
    if (!assets) {
        result.error = QStringLiteral("Couldn't write the MVR file: the drawing's embedded files aren't available.");
        return result;
    }
    if (path.trimmed().isEmpty()) {
        result.error = kNoPermission;
        return result;
    }
    MvrArchiveWriter writer;
    MvrCollectResult collected = MvrExportCollector::collect(doc, space, assets, options, writer);
    collected.scene.provider = QString::fromLatin1(MvrKeys::kProvider);
    const QString version = QCoreApplication::applicationVersion().trimmed();
    collected.scene.providerVersion = version.isEmpty() ? QStringLiteral("0") : version;
    if (options.progress)
        options.progress(QStringLiteral("Writing MVR file…"), 0.9);
    writer.sceneXml = MvrXmlWriter::write(collected.scene);
    QString message;
    // Starts at None, which the switch below also handles, so a failed write that sets no reason
    // still yields an error text.
    MvrArchiveWriter::WriteError failure = MvrArchiveWriter::WriteError::None;
    if (!writer.writeTo(path, &message, &failure)) {
        switch (failure) {
        case MvrArchiveWriter::WriteError::TooLarge:
            result.error = QStringLiteral("Couldn't write the MVR file: it would be larger than 4 GB, which MVR files "
                                          "can't be yet. Export a selection, or leave out 3D scenery. (%1)")
                               .arg(message);
            break;
        case MvrArchiveWriter::WriteError::None:
        case MvrArchiveWriter::WriteError::NoScene:
        case MvrArchiveWriter::WriteError::Archive:
        case MvrArchiveWriter::WriteError::File:
            result.error = message.isEmpty() ? kNoPermission
                                             : QStringLiteral("Couldn't write the MVR file: %1").arg(message);
            break;
        }
        result.counts = collected.counts;
        return result;
    }
    if (options.progress)
        options.progress(QStringLiteral("Writing MVR file…"), 1.0);
    result.ok = true;
    result.warnings = collected.warnings;
    result.notes = collected.notes;
    result.details = collected.details;
    result.counts = collected.counts;
    result.objects = collected.objects;
    result.skipped = collected.skipped;
    // An empty export still counts as a success; the warning goes first in the list so that it is
    // read before the others.
    if (result.objects == 0)
        result.warnings.prepend(
            QStringLiteral("Nothing in the chosen scope can be carried by MVR, so the file holds no objects."));
    return result;
}

} // namespace VRO
