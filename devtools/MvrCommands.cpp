/*
 * Runs three headless MVR commands: importing a file into a fresh document, exporting a document
 * or MVR file to a new MVR, and a self-check that sends a synthetic scene through import, export
 * and re-import. The first two share importMvr, which drives the import source through scan,
 * review and apply, and they report on standard error with an exit code for the shell. The
 * self-check builds its own GDTF, models and scene XML, indexes file objects and document objects
 * by MVR uuid, and compares the two sides. Its steps depend on each other: the first document and
 * its store live through the whole test and are exported, updated and exported again.
 */
#include "devtools/MvrCommands.h"
#include "devtools/MvrSyntheticScene.h"

#include "devtools/HeadlessExports.h"
#include "devtools/CheckReport.h"
#include "exchange/import/ImportSources.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrArchiveWriter.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrUuid.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/mvr/MvrXmlWriter.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/MvrAttributeGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "storage/DocumentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <glm/trigonometric.hpp>
#include <memory>

namespace VRO {

namespace {

// Standard error, for every line of the MVR commands.
QTextStream &errOut()
{
    static QTextStream stream(stderr, QIODevice::ReadWrite);
    return stream;
}

// Flushed at once, so each line shows before the next step starts.
void say(const QString &line)
{
    QTextStream &out = errOut();
    out << line << '\n';
    out.flush();
}

// A null key gives an empty string rather than a crash in the conversion.
QString mvrKey(const char *key)
{
    return key ? QString::fromLatin1(key) : QString();
}

GeneralSceneDescription *ensureModelGsd(Document &document)
{
    return headless::ensureModelSpace(document);
}

// Absent: true, `value` untouched. Present with a value: true, filled.
// Present without one (last, or followed by an option): false.
bool optionValue(const QStringList &arguments, const char *name, QString &value)
{
    // The first occurrence counts. In "--mode --manifest out.json" the word after --mode starts
    // with a dash, so --mode has no value and the result is false; for the same reason a value
    // cannot itself begin with a dash.
    const qsizetype at = arguments.indexOf(QLatin1String(name));
    if (at < 0)
        return true;
    if (at + 1 >= arguments.size() || arguments.at(at + 1).startsWith(QLatin1Char('-')))
        return false;
    value = arguments.at(at + 1);
    return true;
}

// Result of one import attempt. `outcome` is filled once apply has run; after a failed scan it is
// still empty and `error` holds the reason. `nothingToImport` marks a scan that failed for lack of
// content, which a caller may accept although `ok` is false.
struct ImportRun
{
    bool ok = false;
    bool nothingToImport = false;
    QString error;
    ImportReport report;
    ImportOutcome outcome;
};

// Prints the scan report first, whether or not the import succeeded, because its warnings may
// explain a failure. A failed run then gets one closing line, and the outcome is printed for a
// successful run alone.
void printImport(const QString &label, const ImportRun &run)
{
    if (!run.report.format.isEmpty())
        say(QStringLiteral("%1: format %2").arg(label, run.report.format));
    for (const auto &[key, value] : run.report.details)
        say(QStringLiteral("%1:   %2: %3").arg(label, key, value));
    for (const ImportCategory &category : run.report.categories) {
        if (category.skipped > 0)
            say(QStringLiteral("%1:   %2: %3 (%4 skipped)")
                    .arg(label, category.label, QString::number(category.count), QString::number(category.skipped)));
        else
            say(QStringLiteral("%1:   %2: %3").arg(label, category.label, QString::number(category.count)));
    }
    for (const QString &warning : run.report.warnings)
        say(QStringLiteral("%1: warning: %2").arg(label, warning));
    if (!run.ok) {
        say(QStringLiteral("%1: %2: %3")
                .arg(label, run.nothingToImport ? QStringLiteral("nothing imported") : QStringLiteral("FAILED"),
                     run.error));
        return;
    }
    for (const QString &note : run.outcome.notes)
        say(QStringLiteral("%1: post-warning: %2").arg(label, note));
    if (!run.outcome.summary.isEmpty())
        say(QStringLiteral("%1: summary: %2").arg(label, run.outcome.summary));
    for (const QString &detail : run.outcome.detailLines)
        say(QStringLiteral("%1:   %2").arg(label, detail));
    if (!run.outcome.headline.isEmpty())
        say(QStringLiteral("%1: status: %2").arg(label, run.outcome.headline));
    say(QStringLiteral("%1: %2 top-level object(s) created, %3 asset blob(s) stored")
            .arg(label, QString::number(run.outcome.createdObjects.size()),
                 QString::number(run.outcome.assets.size())));
}

// Scan, review and apply one after another on this thread.
ImportRun importMvr(Document &document, DocumentStore &store, const QString &path, const QString &mode,
                    const QString &label, bool print)
{
    // The context borrows the document and the store's asset tables, so both must outlive the
    // call. The importer itself lives for this one call and carries its state from scan to apply.
    ImportRun run;
    ImportContext context;
    context.document = &document;
    context.assetStore = &store.assetStore();
    context.assetCatalog = &store.assetCatalog();
    context.applicationDir = QCoreApplication::applicationDirPath();
    auto importer = std::make_unique<MvrImportSource>();
    run.report = importer->scan(path, context);
    // Apply must not run on a failed scan, so the run ends here with the document not yet passed
    // through apply.
    if (!run.report.ok) {
        run.nothingToImport = run.report.nothingToImport;
        run.error = run.report.error.isEmpty() ? QStringLiteral("scan failed") : run.report.error;
        if (print)
            printImport(label, run);
        return run;
    }
    // The review step comes before the options are read and is called directly, as there is no
    // other thread here.
    importer->reviewOnGuiThread(run.report, context);
    QMap<QString, QVariant> overrides;
    // An empty mode adds no override, so the importer's own default decides what happens to
    // objects that already exist.
    if (!mode.isEmpty())
        overrides.insert(mvrKey(MvrKeys::kOptExisting), mode);
    const ImportParams params = defaultImportParams(importer->options(run.report), overrides);
    run.outcome = importer->apply(run.report, params, context);
    run.ok = run.outcome.ok;
    // A failure without a text gets a general one, so the printed line and the check messages have
    // something to show.
    if (!run.ok)
        run.error = run.outcome.error.isEmpty() ? QStringLiteral("apply failed") : run.outcome.error;
    if (print)
        printImport(label, run);
    return run;
}

// Gives JSON null for a missing object, a missing value or a null value, so that a manifest entry
// has the same keys whether or not the object carries the data.
QJsonValue bagJson(const DocumentObject *object, const char *key)
{
    if (!object)
        return QJsonValue::Null;
    const QVariant value = MvrIdentity::value(object, mvrKey(key));
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    return QJsonValue::fromVariant(value);
}

// INT_MIN stands for a missing or non-numeric value. With 0 instead, an absent universe could pass
// for a universe that was really read as 0.
int bagInt(const DocumentObject *object, const char *key)
{
    const QVariant value = object ? MvrIdentity::value(object, mvrKey(key)) : QVariant();
    bool ok = false;
    const int number = value.isValid() ? value.toInt(&ok) : 0;
    return ok ? number : INT_MIN;
}

// A missing object and a missing value both come back as an empty string, so this cannot tell
// "absent" from "present but empty"; bagInt can, for numbers.
QString bagString(const DocumentObject *object, const char *key)
{
    return object ? MvrIdentity::value(object, mvrKey(key)).toString() : QString();
}

// The name under which a linked object appears in the manifest. Layers and departments fall back
// to their label when the name is empty, object types give their display path, other objects their
// label, and a link to nothing an empty string.
QString linkedName(const DocumentObject *object)
{
    if (!object)
        return {};
    if (const auto *layer = qobject_cast<const DesignLayer *>(object))
        return layer->name().isEmpty() ? layer->label() : layer->name();
    if (const auto *department = qobject_cast<const Department *>(object))
        return department->name().isEmpty() ? department->label() : department->name();
    if (const auto *type = qobject_cast<const ObjectType *>(object))
        return type->displayPath();
    return object->label();
}

// Picks the scene objects that carry a non-empty MVR uuid, in document order, which leaves out
// whatever the document held without one. The pointers still belong to the document and are good
// only while it keeps those objects.
std::vector<SceneObject *> mvrStampedObjects(const Document &document)
{
    std::vector<SceneObject *> out;
    for (const auto &object : document.objects())
        if (auto *scene = qobject_cast<SceneObject *>(object.get()))
            if (!MvrIdentity::value(scene, mvrKey(MvrBag::kUuid)).toString().isEmpty())
                out.push_back(scene);
    return out;
}

// Values closer to zero than 1e-12 are written as plain 0. Rounding left over from a rotation,
// such as 6e-17 for the cosine of 90 degrees, and negative zeros would otherwise make equal
// manifests differ as text.
QJsonArray worldMvrJson(const SceneObject &object)
{
    const MvrMatrix matrix = MvrMat::docMatToMvr(object.worldMatrix());
    QJsonArray out;
    for (double v : matrix.m)
        out.append(std::abs(v) < 1e-12 ? 0.0 : v);
    return out;
}

// One manifest record. The uuid is passed in because writeManifest has already worked it out for
// sorting; names come from the object's links and the lighting values from its MVR data.
QJsonObject manifestEntry(const SceneObject &object, const QString &uuid)
{
    QJsonObject entry;
    entry[QStringLiteral("uuid")] = uuid;
    entry[QStringLiteral("type")] = object.typeName();
    entry[QStringLiteral("objectType")] = linkedName(object.objectTypeLink().linkedObject());
    entry[QStringLiteral("name")] = object.label();
    entry[QStringLiteral("layer")] = linkedName(object.designLayerLink().linkedObject());
    entry[QStringLiteral("class")] = linkedName(object.departmentLink().linkedObject());
    entry[QStringLiteral("worldMvr")] = worldMvrJson(object);
    entry[QStringLiteral("gdtfSpec")] = bagJson(&object, MvrBag::kGdtfSpec);
    entry[QStringLiteral("mode")] = bagJson(&object, MvrKeys::kLdMode);
    entry[QStringLiteral("universe")] = bagJson(&object, MvrKeys::kLdUniverse);
    entry[QStringLiteral("address")] = bagJson(&object, MvrKeys::kLdAddress);
    entry[QStringLiteral("fixtureId")] = bagJson(&object, MvrKeys::kLdFixtureId);
    entry[QStringLiteral("channel")] = bagJson(&object, MvrKeys::kLdChannel);
    entry[QStringLiteral("position")] = bagJson(&object, MvrBag::kPosition);
    entry[QStringLiteral("parentUuid")] = bagJson(&object, MvrBag::kParentUuid);
    return entry;
}

// Records are sorted by uuid, so that two manifests can be compared without regard to the order in
// which the objects were created. The sort is stable: objects with equal uuids stay in document
// order. False means the file could not be saved.
bool writeManifest(const Document &document, const QString &path, const QString &source)
{
    std::vector<std::pair<QString, const SceneObject *>> pairs;
    for (const SceneObject *object : mvrStampedObjects(document))
        pairs.emplace_back(MvrIdentity::exportUuid(object), object);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
    QJsonArray objects;
    for (const auto &[uuid, object] : pairs)
        objects.append(manifestEntry(*object, uuid));
    QJsonObject root;
    root[QStringLiteral("source")] = source;
    root[QStringLiteral("space")] = QStringLiteral("MVR mm, Z-up, +Y upstage");
    root[QStringLiteral("objectCount")] = objects.size();
    root[QStringLiteral("objects")] = objects;
    return headless::saveJson(path, root);
}

// The local stream writes out its buffer when it is destroyed at the end of the function, so no
// flush is needed.
void usage(const char *text)
{
    QTextStream out(stderr);
    out << text << '\n';
}

// Upper or lower case makes no difference, so "SHOW.MVR" is imported as MVR and not opened as a
// document.
bool endsWithMvr(const QString &path)
{
    return path.endsWith(QStringLiteral(".mvr"), Qt::CaseInsensitive);
}

} // namespace

// Exit codes: 64 for wrong arguments, 1 when the file is missing or the import fails, 3 when the
// manifest or the document cannot be written, and 0 otherwise. A file with nothing to import also
// ends in 0.
int runMvrImportTest(const QStringList &arguments)
{
    static const char *const kUsage = "Usage: Tarnwick --mvr-import-test <in.mvr> [--out-db <out.VRO>] "
                                      "[--manifest <out.json>] [--mode update|copies]";
    const qsizetype at = arguments.indexOf(QStringLiteral("--mvr-import-test"));
    if (at < 0 || at + 1 >= arguments.size() || arguments.at(at + 1).startsWith(QLatin1Char('-'))) {
        usage(kUsage);
        return 64;
    }
    const QString input = arguments.at(at + 1);
    QString outDb, manifest, mode;
    // An option that is absent leaves its string empty, and below an empty string means no
    // manifest, no saved document or the default mode.
    if (!optionValue(arguments, "--out-db", outDb) || !optionValue(arguments, "--manifest", manifest)
        || !optionValue(arguments, "--mode", mode)) {
        usage(kUsage);
        return 64;
    }
    // The mode is checked before anything is read, so a misspelt word ends the run instead of
    // being handed to the importer.
    if (!mode.isEmpty() && mode != mvrKey(MvrKeys::kExistingUpdate) && mode != mvrKey(MvrKeys::kExistingCopies)) {
        usage("--mode must be update or copies");
        return 64;
    }
    if (!QFileInfo::exists(input)) {
        say(QStringLiteral("mvr-import-test: no such file %1").arg(input));
        return 1;
    }
    Document document;
    DocumentStore store;
    ensureModelGsd(document);
    // Counted after the model space has been set up, so that what the space adds to the document
    // is not reported as imported.
    const qsizetype before = qsizetype(document.objects().size());
    const ImportRun run = importMvr(document, store, input, mode, QStringLiteral("mvr-import-test"), true);
    // When there was nothing to import the run goes on, and a requested manifest is still written,
    // with an object count of 0.
    if (!run.ok && !run.nothingToImport)
        return 1;
    // The manifest gets the bare file name, so its content does not depend on the directory the
    // input was read from.
    const QString source = QFileInfo(input).fileName();
    say(QStringLiteral("mvr-import-test: %1 -> %2 document object(s), %3 MVR object(s)")
            .arg(source, QString::number(qsizetype(document.objects().size()) - before),
                 QString::number(mvrStampedObjects(document).size())));
    if (!manifest.isEmpty()) {
        // A manifest that cannot be written ends the run before the document is saved, so with
        // exit code 3 the requested document may not have been attempted.
        if (!writeManifest(document, manifest, source)) {
            say(QStringLiteral("mvr-import-test: cannot write manifest %1").arg(manifest));
            return 3;
        }
        say(QStringLiteral("mvr-import-test: manifest -> %1").arg(manifest));
    }
    if (!outDb.isEmpty()) {
        // The store's own assets (the fixture types and models just
        // imported) go into the file with the document.
        if (!store.saveWholeFileWithAssets(document, outDb)) {
            say(QStringLiteral("mvr-import-test: cannot save %1: %2").arg(outDb, store.lastError()));
            return 3;
        }
        say(QStringLiteral("mvr-import-test: saved %1").arg(outDb));
    }
    return 0;
}

// Loads either kind of input into a document and hands it to the exporter. Exit codes: 64 for
// wrong arguments, 1 when the input is missing or cannot be loaded, 4 when the export fails, 0 on
// success.
int runExportMvr(const QStringList &arguments)
{
    static const char *const kUsage = "Usage: Tarnwick --export-mvr <in.VRO|in.mvr> <out.mvr>";
    const qsizetype at = arguments.indexOf(QStringLiteral("--export-mvr"));
    if (at < 0 || at + 2 >= arguments.size() || arguments.at(at + 1).startsWith(QLatin1Char('-'))
        || arguments.at(at + 2).startsWith(QLatin1Char('-'))) {
        usage(kUsage);
        return 64;
    }
    const QString input = arguments.at(at + 1);
    const QString output = arguments.at(at + 2);
    if (!QFileInfo::exists(input)) {
        say(QStringLiteral("export-mvr: no such file %1").arg(input));
        return 1;
    }
    Document document;
    DocumentStore store;
    GeneralSceneDescription *space = nullptr;
    // An MVR needs a document with a model space to be imported into, so the space is set up
    // first. For a stored document it is asked for after loading, when the file's objects are in
    // place.
    if (endsWithMvr(input)) {
        space = ensureModelGsd(document);
        // Unlike the import test, a file with nothing to import is a failure here, since there
        // would be nothing to export.
        if (!importMvr(document, store, input, QString(), QStringLiteral("export-mvr"), true).ok)
            return 1;
    } else {
        // Loading is attempted only if the store opened; either failure leaves its reason in
        // lastError.
        if (!store.open(input) || !store.load(&document, true, true)) {
            say(QStringLiteral("export-mvr: cannot load %1: %2").arg(input, store.lastError()));
            return 1;
        }
        space = ensureModelGsd(document);
    }

    // Shared rather than captured by value, so that the callback can change it and copies of the
    // callback agree on the last phase printed.
    auto lastPhase = std::make_shared<QString>();
    MvrExportOptions options;
    options.selectionOnly = false;
    options.visibleOnly = false;
    options.scenery = true;
    // Prints one line per change of phase, with the fraction reached at that moment: 0.254 shows
    // as 25%. Further calls within the same phase print nothing.
    options.progress = [lastPhase](const QString &phase, double fraction) {
        if (phase == *lastPhase)
            return;
        *lastPhase = phase;
        say(QStringLiteral("export-mvr: %1 (%2%)").arg(phase, QString::number(qint64(std::round(fraction * 100.0)))));
    };
    const MvrExportResult result = MvrExporter::exportToMvr(&document, space, &store.assetStore(), output, options);
    for (const QString &warning : result.warnings)
        say(QStringLiteral("export-mvr: warning: %1").arg(warning));
    for (const QString &note : result.notes)
        say(QStringLiteral("export-mvr: note: %1").arg(note));
    for (const QString &detail : result.details)
        say(QStringLiteral("export-mvr:   %1").arg(detail));
    // Tested after the warnings, notes and details have been printed, so that a failed export
    // shows them as well.
    if (!result.ok) {
        say(QStringLiteral("export-mvr: FAILED: %1").arg(result.error));
        return 4;
    }
    const MvrExportCounts &c = result.counts;
    // The order must match the markers in the text below: the two file names take %1 and %2, so
    // these thirteen numbers fill %3 to %15. A count added or moved here needs the same change in
    // the text.
    const QList<int> counts = {result.objects, result.skipped, c.fixtures,    c.trusses,      c.hoists,
                               c.focusPoints,  c.videoScreens, c.projectors, c.sceneObjects, c.groups,
                               c.fixtureTypes, c.withoutGdtf,  c.twoDOnly};
    QString line = QStringLiteral("export-mvr: %1 -> %2: %3 object(s) (%4 skipped): %5 fixtures, %6 trusses, "
                                  "%7 hoists, %8 focus points, %9 video screens, %10 projectors, %11 scene objects, "
                                  "%12 groups, %13 fixture types, %14 without GDTF, %15 2D-only left out");
    // Filled one marker at a time from the highest: a file name holding "%3"
    // must not take a count.
    QStringList fields = {QFileInfo(input).fileName(), output};
    for (int count : counts)
        fields << QString::number(count);
    // Going down also keeps "%1" from matching the start of "%15" or "%10", which are gone by the
    // time it is looked for. The first match is the one replaced, and "%1" stands before "%2" in
    // the text, so an output path that contains "%1" is left alone too.
    for (qsizetype i = fields.size(); i >= 1; --i) {
        const QString marker = QLatin1Char('%') + QString::number(i);
        line.replace(line.indexOf(marker), marker.size(), fields.at(i - 1));
    }
    say(line);
    return 0;
}

// --- the synthetic MVR scene

namespace {

constexpr char kGdtfArchiveName[] = "VRO_Test_Spot.gdtf";
// The first fixture refers to the archive without its extension and the second one with it, so the
// test covers both spellings and expects them to lead to the same fixture type.
constexpr char kGdtfSpecNoExt[] = "VRO_Test_Spot";
constexpr char kModeBasic[] = "Basic";
constexpr char kModeExtended[] = "Extended 16-bit";
constexpr char kGlbTruss[] = "truss.glb";
constexpr char kGlbChair[] = "chair.glb";
constexpr char kGlbRiser[] = "riser.glb";

// Builds one channel line with a single function, whose name and attribute are the same text. An
// offset such as "2,3" spreads the channel over two DMX slots, and then DMXFrom has to be given
// for two bytes, as "0/2".
QString channelXml(const char *offset, const char *geometry, const char *attribute, const char *dmxFrom,
                   const char *from, const char *to)
{
    return QStringLiteral("          <DMXChannel DMXBreak=\"1\" Offset=\"%1\" Highlight=\"None\" Geometry=\"%2\">"
                          "<LogicalChannel Attribute=\"%3\"><ChannelFunction Name=\"%3\" Attribute=\"%3\" "
                          "DMXFrom=\"%4\" PhysicalFrom=\"%5\" PhysicalTo=\"%6\"/></LogicalChannel></DMXChannel>\n")
        .arg(QLatin1String(offset), QLatin1String(geometry), QLatin1String(attribute), QLatin1String(dmxFrom),
             QLatin1String(from), QLatin1String(to));
}

// Built once: the channel lines of the two modes differ only in a few values.
const QByteArray kGdtfDescription = [] {
    QString modes;
    // The basic mode is written first and the extended one second, and the checks of the exported
    // modes speak of them in that order. Basic uses offsets 1 to 3; extended gives Pan and Tilt
    // two slots each and so reaches offset 5.
    for (const bool extended : {false, true}) {
        modes += QStringLiteral("      <DMXMode Name=\"%1\" Geometry=\"Base\">\n        <DMXChannels>\n")
                     .arg(QLatin1String(extended ? kModeExtended : kModeBasic));
        modes += channelXml("1", "Head", "Dimmer", "0/1", "0", "1");
        modes += channelXml(extended ? "2,3" : "2", "Yoke", "Pan", extended ? "0/2" : "0/1", "-270", "270");
        modes += channelXml(extended ? "4,5" : "3", "Head", "Tilt", extended ? "0/2" : "0/1", "-135", "135");
        modes += QStringLiteral("        </DMXChannels>\n        <Relations/>\n        <FTMacros/>\n      </DMXMode>\n");
    }
    // The three models are plain cubes without mesh files, so the archive needs nothing beyond
    // this description and the thumbnail. The geometries are nested: Yoke lies 0.12 below Base and
    // Head 0.25 below Yoke, which puts Head 0.37 below Base.
    const QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
            "<GDTF DataVersion=\"1.1\">\n"
            "  <FixtureType Name=\"Test Spot\" ShortName=\"TSpot\" LongName=\"VRO Self-Check Test Spot\" "
            "Manufacturer=\"VRO Selfcheck\" Description=\"Synthetic fixture for --mvr-roundtrip-test\" "
            "FixtureTypeID=\"6D1C3A52-8E47-4B19-A0F3-2C5E7D9B1A64\" Thumbnail=\"thumbnail\" RefFT=\"\" "
            "CanHaveChildren=\"Yes\">\n"
            "    <AttributeDefinitions>\n"
            "      <ActivationGroups>\n        <ActivationGroup Name=\"PanTilt\"/>\n      </ActivationGroups>\n"
            "      <FeatureGroups>\n"
            "        <FeatureGroup Name=\"Dimmer\" Pretty=\"Dimmer\"><Feature Name=\"Dimmer\"/></FeatureGroup>\n"
            "        <FeatureGroup Name=\"Position\" Pretty=\"Position\"><Feature Name=\"PanTilt\"/></FeatureGroup>\n"
            "      </FeatureGroups>\n"
            "      <Attributes>\n"
            "        <Attribute Name=\"Dimmer\" Pretty=\"Dim\" Feature=\"Dimmer.Dimmer\" "
            "PhysicalUnit=\"LuminousIntensity\"/>\n"
            "        <Attribute Name=\"Pan\" Pretty=\"P\" ActivationGroup=\"PanTilt\" Feature=\"Position.PanTilt\" "
            "PhysicalUnit=\"Angle\"/>\n"
            "        <Attribute Name=\"Tilt\" Pretty=\"T\" ActivationGroup=\"PanTilt\" Feature=\"Position.PanTilt\" "
            "PhysicalUnit=\"Angle\"/>\n"
            "      </Attributes>\n"
            "    </AttributeDefinitions>\n"
            "    <Wheels/>\n"
            "    <PhysicalDescriptions>\n      <Properties><Weight Value=\"12.5\"/></Properties>\n"
            "    </PhysicalDescriptions>\n"
            "    <Models>\n"
            "      <Model Name=\"Base\" Length=\"0.40\" Width=\"0.30\" Height=\"0.12\" PrimitiveType=\"Cube\"/>\n"
            "      <Model Name=\"Yoke\" Length=\"0.30\" Width=\"0.06\" Height=\"0.30\" PrimitiveType=\"Cube\"/>\n"
            "      <Model Name=\"Head\" Length=\"0.20\" Width=\"0.20\" Height=\"0.32\" PrimitiveType=\"Cube\"/>\n"
            "    </Models>\n"
            "    <Geometries>\n"
            "      <Geometry Name=\"Base\" Model=\"Base\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}\">\n"
            "        <Axis Name=\"Yoke\" Model=\"Yoke\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,-0.12}{0,0,0,1}\">\n"
            "          <Axis Name=\"Head\" Model=\"Head\" Position=\"{1,0,0,0}{0,1,0,0}{0,0,1,-0.25}{0,0,0,1}\"/>\n"
            "        </Axis>\n"
            "      </Geometry>\n"
            "    </Geometries>\n"
            "    <DMXModes>\n")
        + modes
        + QStringLiteral("    </DMXModes>\n"
                         "    <Revisions>\n      <Revision Date=\"2026-09-24T00:00:00\" Text=\"VRO self-check\"/>\n"
                         "    </Revisions>\n"
                         "    <FTPresets/>\n"
                         "    <Protocols/>\n"
                         "  </FixtureType>\n"
                         "</GDTF>\n");
    return text.toUtf8();
}();

// The description refers to this picture as "thumbnail", without an extension; makeGdtf stores it
// as thumbnail.svg.
const QByteArray kGdtfThumbnailSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\" viewBox=\"0 0 40 30\">"
    "<rect x=\"1\" y=\"1\" width=\"38\" height=\"28\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>"
    "<circle cx=\"20\" cy=\"15\" r=\"8\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>"
    "<line x1=\"20\" y1=\"1\" x2=\"20\" y2=\"7\" stroke=\"#000000\" stroke-width=\"1\"/></svg>\n";

} // namespace

namespace mvrsynthetic {

// The same key has to give the same uuid at each call: the scene is built with these identifiers,
// and the test later calls this again to find the objects.
QString uid(const char *key)
{
    return MvrUuid::derived(QStringLiteral("mvr-roundtrip-test"), QString::fromLatin1(key));
}

// Appends the value with its lowest byte first, whatever the byte order of the machine: 2 becomes
// 02 00 00 00.
void appendU32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A GLB holding the single triangle (0,0,0), (a,0,0), (0,b,c). The arguments must not be negative,
// because the bounds written into the JSON run from 0 to (a,b,c).
QByteArray makeTriangleGlb(float a, float b, float c)
{
    QByteArray bin;
    // The nine floats are copied bit by bit into integers so that appendU32 can fix their byte
    // order. They take 9 x 4 = 36 bytes, the length given twice in the JSON; changing the number
    // of points means changing those lengths and the count of 3.
    for (const float v : {0.f, 0.f, 0.f, a, 0.f, 0.f, 0.f, b, c}) {
        quint32 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        appendU32(bin, bits);
    }
    const QJsonObject gltf{
        {"asset", QJsonObject{{"generator", "VRO Quillet mvr-roundtrip-test"}, {"version", "2.0"}}},
        {"scene", 0},
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"mesh", 0}}}},
        {"meshes", QJsonArray{QJsonObject{
                       {"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}}}}}}},
        {"buffers", QJsonArray{QJsonObject{{"byteLength", 36}}}},
        {"bufferViews", QJsonArray{QJsonObject{
                            {"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}, {"target", 34962}}}},
        {"accessors", QJsonArray{QJsonObject{{"bufferView", 0},
                                             {"componentType", 5126},
                                             {"count", 3},
                                             {"type", "VEC3"},
                                             {"min", QJsonArray{0, 0, 0}},
                                             {"max", QJsonArray{double(a), double(b), double(c)}}}}},
    };
    QByteArray json = QJsonDocument(gltf).toJson(QJsonDocument::Compact);
    // GLB chunks are padded to a multiple of four bytes, JSON with spaces and binary data with
    // zeros. This has to happen before the sizes are written: 401 bytes of JSON become 404, and
    // both the chunk length and the total must say so. The 36 data bytes need no padding as they
    // stand.
    while (json.size() % 4)
        json.append(' ');
    while (bin.size() % 4)
        bin.append('\0');
    QByteArray out;
    appendU32(out, 0x46546C67u);
    appendU32(out, 2);
    // The total covers the file header and both chunk headers as well: three words plus two for
    // each of the two chunks, 7 x 4 = 28 bytes, then the padded contents.
    appendU32(out, quint32(28 + json.size() + bin.size()));
    appendU32(out, quint32(json.size()));
    appendU32(out, 0x4E4F534Au);
    out += json;
    appendU32(out, quint32(bin.size()));
    appendU32(out, 0x004E4942u);
    out += bin;
    return out;
}

// Packs the description and the thumbnail into a GDTF archive in memory. An empty result means
// that an entry or the archive itself could not be written; the test checks for that before it
// goes on.
QByteArray makeGdtf()
{
    vro_zip::Writer zip;
    // Entries are stored uncompressed, so the same byte count serves as packed and unpacked size,
    // and the checksum is taken over the very bytes that are written.
    const auto addStored = [&zip](const char *name, const QByteArray &bytes) {
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        return zip.add(name, 0, data, std::uint64_t(bytes.size()), vro_zip::crc32(data, std::uint64_t(bytes.size())),
                       std::uint32_t(bytes.size()));
    };
    if (!addStored("description.xml", kGdtfDescription) || !addStored("thumbnail.svg", kGdtfThumbnailSvg))
        return {};
    std::vector<std::uint8_t> out;
    if (!zip.finish(out))
        return {};
    // This constructor copies the bytes, which is necessary because `out` is gone after the
    // return.
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

} // namespace mvrsynthetic

namespace {

using namespace mvrsynthetic;

// Builds a matrix from a position in millimetres, angles in degrees and one scale for the three
// axes. The result is used directly as the matrix of an object or symbol in the file, relative to
// whatever holds it.
MvrMatrix placement(glm::dvec3 position, glm::dvec3 degrees = {0, 0, 0}, double scale = 1.0)
{
    Transform3D t;
    t.location = position;
    t.rotation = glm::radians(degrees);
    t.scale = {scale, scale, scale};
    return MvrMat::fromMat4d(t.toMatrix());
}

// The part common to the synthetic objects: kind, uuid derived from the key, name and matrix. The
// caller adds what the kind needs.
MvrObject sceneObject(MvrObject::Kind kind, const char *key, const char *name, const MvrMatrix &matrix)
{
    MvrObject o;
    o.kind = kind;
    o.uuid = uid(key);
    o.name = QString::fromLatin1(name);
    o.matrix = matrix;
    o.hasMatrix = true;
    return o;
}

// A geometry that refers to a model file by its archive name. Kind 0 goes with a file name; the
// chairs further down use kind 1, which goes with a symdef uuid.
MvrGeometry modelGeometry(const char *file)
{
    MvrGeometry g;
    g.kind = 0;
    g.fileName = QString::fromLatin1(file);
    return g;
}

// Writes a uuid as separate bytes: the hyphens go and the hex digits are grouped in pairs, so
// "6D1C3A52-8E47" would become "6D 1C 3A 52 8E 47".
QString byteForm(const QString &uuid)
{
    const QString hex = QString(uuid).remove(QLatin1Char('-'));
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs << hex.mid(i, 2);
    return pairs.join(QLatin1Char(' '));
}

} // namespace

namespace mvrsynthetic {

// Two calls with different arguments give scenes that differ in the matrix of the first fixture
// alone, with the same uuids throughout. The update step of the test relies on this: importing the
// second scene may move that fixture but must not create objects.
MvrScene buildSyntheticScene(const MvrMatrix &firstFixture)
{
    MvrScene scene;
    scene.verMajor = 1;
    scene.verMinor = 6;
    scene.provider = QStringLiteral("VRO Self-Check");
    scene.providerVersion = QStringLiteral("1");
    scene.classes = {{uid("class-lighting"), QStringLiteral("Lighting")}};
    scene.positions = {{uid("position-lx1"), QStringLiteral("LX1")}};
    MvrSymdef chair;
    chair.uuid = uid("symdef-chair");
    chair.name = QStringLiteral("Chair");
    chair.geometries = {modelGeometry(kGlbChair)};
    scene.symdefs = {chair};

    MvrLayer rig;
    rig.uuid = uid("layer-rig");
    rig.name = QStringLiteral("Rig");
    MvrObject f1 = sceneObject(MvrObject::Fixture, "fixture-1", "Spot 1", firstFixture);
    f1.classing = uid("class-lighting");
    f1.gdtfSpec = QString::fromLatin1(kGdtfSpecNoExt);
    // The second mode of the GDTF is chosen on purpose: had the mode been lost on the way and
    // replaced by the first, the checks would notice.
    f1.gdtfMode = QString::fromLatin1(kModeExtended);
    f1.focus = uid("focus-ds");
    f1.position = uid("position-lx1");
    f1.fixtureId = QStringLiteral("101");
    f1.fixtureIdNumeric = 101;
    f1.hasUnitNumber = true;
    f1.unitNumber = 1;
    // The absolute address counts on through universes of 512: (2 - 1) x 512 + 101 = 613, that is
    // universe 2, address 101.
    f1.addresses = {{0, 613}};
    f1.hasColor = true;
    f1.colorXyY = {0.312712, 0.329008, 100.0};

    MvrObject truss = sceneObject(MvrObject::Truss, "truss-1", "LX1 Truss", placement({-1500, 0, 6000}, {0, 0, 90}));
    truss.classing = uid("class-lighting");
    truss.position = uid("position-lx1");
    truss.hasGeometries = true;
    truss.geometries = {modelGeometry(kGlbTruss)};
    // Hung on the truss, so this matrix is relative to it: the truss is at height 6000 and the
    // offset of -150 puts the fixture at 5850. The test thereby covers nested transforms.
    MvrObject f2 = sceneObject(MvrObject::Fixture, "fixture-2", "Spot 2", placement({500, 0, -150}, {0, 0, 15}));
    f2.classing = uid("class-lighting");
    f2.gdtfSpec = QString::fromLatin1(kGdtfArchiveName);
    f2.gdtfMode = QString::fromLatin1(kModeBasic);
    f2.position = uid("position-lx1");
    f2.fixtureId = QStringLiteral("102");
    f2.fixtureIdNumeric = 102;
    f2.hasUnitNumber = true;
    f2.unitNumber = 2;
    f2.addresses = {{0, 1}};
    // The truss takes a copy, so the fixture must be complete by now; later changes to f2 would
    // not reach the scene. The same holds for the object and layer lists filled further down.
    truss.children.push_back(f2);

    MvrObject chairs = sceneObject(MvrObject::SceneObject, "sceneobject-chairs", "Chairs", placement({0, -3000, 0}));
    chairs.hasGeometries = true;
    // Three instances of one symdef, placed plainly, with a rotation and with a scale of 1.5. The
    // import must give them one shared mesh even though their matrices differ.
    const std::array<std::pair<const char *, MvrMatrix>, 3> symbols = {{
        {"symbol-1", MvrMat::identity()},
        {"symbol-2", placement({1000, 0, 0}, {0, 0, 45})},
        {"symbol-3", placement({2000, 0, 0}, {0, 0, 0}, 1.5)},
    }};
    for (const auto &[key, matrix] : symbols) {
        MvrGeometry g;
        g.kind = 1;
        g.symdef = uid("symdef-chair");
        g.uuid = uid(key);
        g.matrix = matrix;
        chairs.geometries.append(g);
    }
    MvrObject focus = sceneObject(MvrObject::FocusPoint, "focus-ds", "DS Centre", placement({0, -2000, 0}));
    focus.hasGeometries = true;
    MvrObject support = sceneObject(MvrObject::Support, "support-1", "Hoist 1", placement({-1500, 2000, 9000}));
    support.position = uid("position-lx1");
    support.hasChainLength = true;
    // In millimetres; the check of the first export expects the same 2500 back.
    support.chainLength = 2500;
    support.hasGeometries = true;
    rig.objects = {f1, truss, chairs, focus, support};

    MvrLayer set;
    set.uuid = uid("layer-set");
    set.name = QStringLiteral("Set");
    // The layer's height adds to its objects: group and riser both have a height of 0 of their
    // own, so they end up at 500 in the world. An import that ignored the elevation would fail the
    // matrix check.
    set.elevation = 500;
    MvrObject group = sceneObject(MvrObject::GroupObject, "group-set", "Set Group", placement({3000, 1000, 0}, {0, 0, 45}));
    MvrObject riser = sceneObject(MvrObject::SceneObject, "sceneobject-riser", "Riser", placement({200, 0, 0}));
    riser.hasGeometries = true;
    riser.geometries = {modelGeometry(kGlbRiser)};
    group.children.push_back(riser);
    set.objects = {group};
    scene.layers = {rig, set};
    return scene;
}

// Writes the archive with the GDTF, the models and the scene XML, after changing three spellings
// in that XML. On failure it returns false with the reason in *error.
bool writeSyntheticMvr(const QString &path, const MvrScene &scene, const QByteArray &gdtf,
                       const QHash<QString, QByteArray> &models, QString *error)
{
    MvrArchiveWriter writer;
    // The writer returns the name it stored an entry under. The scene refers to fixed names, so a
    // changed name would leave those references pointing at nothing and is treated as a failure.
    if (writer.add(QString::fromLatin1(kGdtfArchiveName), gdtf, false) != QLatin1String(kGdtfArchiveName)) {
        *error = QStringLiteral("GDTF archive name was changed by the writer");
        return false;
    }
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        if (writer.add(it.key(), it.value(), true) != it.key()) {
            *error = QStringLiteral("glb name %1 was changed by the writer").arg(it.key());
            return false;
        }
    QByteArray xml = MvrXmlWriter::write(scene);
    const QString f1 = uid("fixture-1");
    const QString focus = uid("focus-ds");
    // Gives the reader other spellings of the same data: a lower-case uuid, a focus reference in
    // byte form and the address 613 written as 2.101. The focus point's own uuid attribute keeps
    // its usual form, so the two spellings must be recognised as one identifier.
    const std::array<std::pair<QString, QString>, 3> patches = {{
        {QStringLiteral("uuid=\"%1\"").arg(f1), QStringLiteral("uuid=\"%1\"").arg(f1.toLower())},
        {QStringLiteral("<Focus>%1</Focus>").arg(focus), QStringLiteral("<Focus>%1</Focus>").arg(byteForm(focus))},
        {QStringLiteral("<Address break=\"0\">%1</Address>").arg(613),
         QStringLiteral("<Address break=\"0\">%1.%2</Address>").arg(2).arg(101)},
    }};
    for (const auto &[pattern, replacement] : patches) {
        const QByteArray from = pattern.toUtf8();
        // If the writer's layout changed, a pattern might no longer be found and the other
        // spelling would quietly go untested. Demanding exactly one match turns that into an
        // error, and also keeps a second place from being altered.
        if (xml.count(from) != 1) {
            *error = QStringLiteral("expected exactly one '%1' in the written XML").arg(pattern);
            return false;
        }
        xml.replace(from, replacement.toUtf8());
    }
    // Handed over after the replacements and before writeTo, which puts it into the file.
    writer.sceneXml = xml;
    return writer.writeTo(path, error);
}

} // namespace mvrsynthetic

namespace {

// --- comparison indexes

struct SceneIndex
{
    // The three tables are keyed by object uuid. `objects` points into the scene that was indexed,
    // so that scene must outlive the index and stay unchanged. `order` keeps one entry per object
    // met, so a uuid used twice shows up there, while in the tables the later object replaces the
    // earlier.
    QHash<QString, MvrMatrix> world;
    QHash<QString, const MvrObject *> objects;
    QHash<QString, QString> layers;
    QList<QString> order;
};

// Walks the objects depth first, each parent before its children. `parent` is the world matrix of
// the holder and `layer` the name handed down unchanged, so a nested object is filed under the
// layer of its outermost parent.
void indexObjects(const std::vector<MvrObject> &list, const MvrMatrix &parent, const QString &layer,
                  SceneIndex &index)
{
    for (const MvrObject &object : list) {
        // The parent's matrix goes on the left; swapped, a child's offset would not be turned
        // along with its parent.
        const MvrMatrix world = MvrMat::multiply(parent, object.matrix);
        index.order.append(object.uuid);
        index.world.insert(object.uuid, world);
        index.objects.insert(object.uuid, &object);
        index.layers.insert(object.uuid, layer);
        indexObjects(object.children, world, layer, index);
    }
}

// Starts each layer with a matrix that carries nothing but the layer's height, in element 11, the
// last of the three origin values. This relies on a default MvrMatrix being the identity.
SceneIndex indexScene(const MvrScene &scene)
{
    SceneIndex index;
    for (const MvrLayer &layer : scene.layers) {
        MvrMatrix start;
        start.m[11] = layer.elevation;
        indexObjects(layer.objects, start, layer.name, index);
    }
    return index;
}

// Keyed by the uuid an object would be exported under, the same one that appears in a written
// file. The pointers belong to the document, so the table is built again after an import has
// changed it.
QHash<QString, SceneObject *> docByUuid(const Document &document)
{
    QHash<QString, SceneObject *> out;
    for (SceneObject *object : mvrStampedObjects(document))
        out.insert(MvrIdentity::exportUuid(object), object);
    return out;
}

// Brings a document object's world matrix into the MVR space, so that it can be compared with the
// matrices of a file index.
MvrMatrix docWorldMvr(const SceneObject *object)
{
    return MvrMat::docMatToMvr(object->worldMatrix());
}

bool worldNear(const MvrMatrix &a, const MvrMatrix &b, QString *difference)
{
    double axis = 0.0, origin = 0.0;
    for (int i = 0; i < 9; ++i)
        axis = std::max(axis, std::abs(a.m[i] - b.m[i]));
    for (int i = 9; i < 12; ++i)
        origin = std::max(origin, std::abs(a.m[i] - b.m[i]));
    if (axis <= 1e-6 && origin <= 0.001)
        return true;
    *difference = QStringLiteral("axis delta %1, origin delta %2 mm: %3 vs %4")
                      .arg(axis, 0, 'g', 3)
                      .arg(origin, 0, 'g', 3)
                      .arg(MvrMat::format(a), MvrMat::format(b));
    return false;
}

// Lists the mesh ids at or below `root`, one per mesh object and with repeats, so the caller can
// count both the meshes and the distinct ids. `root` must not be null: the climb from an ungrouped
// mesh ends at null and would match it.
QList<QString> meshIdsUnder(const Document &document, const SceneObject *root)
{
    QList<QString> out;
    for (const auto &owned : document.objects()) {
        const auto *mesh = qobject_cast<const SceneObject3D *>(owned.get());
        if (!mesh || mesh->meshAssetId().isEmpty())
            continue;
        bool under = mesh == root;
        const SceneObject *step = mesh;
        // Up through the holding group only: an attach parent places a mesh
        // but does not hold it.
        for (int i = 0; !under && step && i < 63; ++i) {
            step = qobject_cast<const SceneObject *>(step->parentGroupLink().linkedObject());
            under = step == root;
        }
        if (under)
            out.append(mesh->meshAssetId());
    }
    return out;
}

// Counts the assets that came from a GDTF archive, recognised by a non-empty GdtfArchiveId. Two
// fixtures of one type must share such an asset, so the test expects the count to stay at 1.
int fixtureResourceCount(const Document &document)
{
    int count = 0;
    for (const auto &object : document.objects())
        if (const auto *asset = qobject_cast<const Asset *>(object.get()))
            if (const Attribute *id = asset->attributeByName(QStringLiteral("GdtfArchiveId"));
                id && !id->toVariant().toString().isEmpty())
                ++count;
    return count;
}

// Opens an MVR and parses its scene. The reader belongs to the caller, who can go on to read other
// archive entries from it. Parser warnings are dropped here; failures go to *error.
bool readMvrFile(const QString &path, MvrScene &scene, MvrArchiveReader &reader, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    bool unsupported = false;
    if (!reader.open(file.readAll(), error, &unsupported))
        return false;
    if (!reader.hasSceneXml()) {
        *error = QStringLiteral("no GeneralSceneDescription.xml in %1").arg(path);
        return false;
    }
    QList<QString> warnings;
    return MvrXmlReader::read(reader.sceneXml(), scene, warnings, error);
}

// --- the round trip

// One line per check through the shared check lines; each failure also in
// the log.
struct Checker
{
    devtools::CheckReport report{stdout};
    // Decides the result and the exit code of the test. The helpers take the checker by reference,
    // since failures counted in a copy would be lost.
    int failures = 0;

    // Returns the condition it was given, so that a step can write `if (!check(...)) return 1;`
    // where the later steps cannot work without it.
    bool operator()(bool passed, const QString &text)
    {
        report.check(passed, text);
        if (!passed) {
            ++failures;
            qCritical("mvr-roundtrip-test: FAIL %s", text.toLocal8Bit().constData());
        }
        return passed;
    }
};

QString objectLabel(const MvrObject &object)
{
    return QStringLiteral("%1 '%2'").arg(mvrKindElementName(object.kind), object.name);
}

// Compares the five lighting values of one fixture with what is expected. A missing fixture gives
// a single failed check instead of five. Numbers are compared through bagInt, where a missing
// value becomes INT_MIN and so matches none of the expected ones, while the message shows the
// stored text.
void checkFixture(Checker &check, const QString &label, const SceneObject *object, const QString &mode, int universe,
                  int address, const QString &fixtureId, int channel)
{
    if (!object) {
        check(false, QStringLiteral("%1: fixture present").arg(label));
        return;
    }
    check(bagString(object, MvrKeys::kLdMode) == mode,
          QStringLiteral("%1: mode '%2' (got '%3')").arg(label, mode, bagString(object, MvrKeys::kLdMode)));
    check(bagInt(object, MvrKeys::kLdUniverse) == universe,
          QStringLiteral("%1: universe %2 (got %3)").arg(label).arg(universe).arg(bagString(object, MvrKeys::kLdUniverse)));
    check(bagInt(object, MvrKeys::kLdAddress) == address,
          QStringLiteral("%1: address %2 (got %3)").arg(label).arg(address).arg(bagString(object, MvrKeys::kLdAddress)));
    check(bagString(object, MvrKeys::kLdFixtureId) == fixtureId,
          QStringLiteral("%1: fixtureId '%2' (got '%3')")
              .arg(label, fixtureId, bagString(object, MvrKeys::kLdFixtureId)));
    check(bagInt(object, MvrKeys::kLdChannel) == channel,
          QStringLiteral("%1: channel %2 (got %3)").arg(label).arg(channel).arg(bagString(object, MvrKeys::kLdChannel)));
}

// Exports the document as a whole, not just what is selected or visible, since the test expects
// each source object to come back.
MvrExportOptions roundtripExportOptions()
{
    MvrExportOptions options;
    options.selectionOnly = false;
    options.visibleOnly = false;
    options.scenery = true;
    return options;
}

// The set drops repeats, so it is smaller than the list exactly when some value occurs twice.
bool hasDuplicates(const QList<QString> &list)
{
    return QSet<QString>(list.cbegin(), list.cend()).size() != list.size();
}

// Works on its own copy, so the caller's list keeps its order.
QList<QString> sortedCopy(QList<QString> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Prints the closing line and turns the failure count into the exit code: 0 for none, 1 for one or
// more. The early returns in the test do not pass through here and so end without this line.
int finishRoundtrip(const Checker &check)
{
    const QString line = check.failures == 0 ? QStringLiteral("mvr-roundtrip-test: PASS")
                                             : QStringLiteral("mvr-roundtrip-test: FAIL (%1 check(s))").arg(check.failures);
    headless::emitLine(line);
    return check.failures == 0 ? 0 : 1;
}

} // namespace

// Runs seven steps on synthetic data and returns 0 when no check failed. The exporter can be
// passed in, so the same checks can be run against another export function; an empty one means
// MvrExporter::exportToMvr. Steps 3, 4, 6 and 7 work on the same document and must stay in this
// order.
int runMvrRoundtripTest(const MvrExportFunction &exporterGiven)
{
    const MvrExportFunction exporter = exporterGiven ? exporterGiven : MvrExportFunction(&MvrExporter::exportToMvr);
    Checker check;
    QTemporaryDir work;
    // The test files live in this directory, which is removed together with them when the function
    // returns.
    if (!work.isValid()) {
        check(false, QStringLiteral("temporary directory created"));
        return 1;
    }
    const QString synthetic = work.filePath(QStringLiteral("synthetic.mvr"));
    const QString moved = work.filePath(QStringLiteral("synthetic-moved.mvr"));
    const QString export1 = work.filePath(QStringLiteral("export-1.mvr"));
    const QString exportCopy = work.filePath(QStringLiteral("export-with-copy.mvr"));

    // Step 1: the inputs.
    const QByteArray gdtf = makeGdtf();
    if (!check(!gdtf.isEmpty(), QStringLiteral("synthetic GDTF zipped")))
        return 1;
    QHash<QString, QByteArray> models;
    models.insert(QString::fromLatin1(kGlbTruss), makeTriangleGlb(3, 0.3f, 0.3f));
    models.insert(QString::fromLatin1(kGlbChair), makeTriangleGlb(0.45f, 0.9f, 0.45f));
    models.insert(QString::fromLatin1(kGlbRiser), makeTriangleGlb(2, 0.4f, 1));
    // The two places of the first fixture: it moves by (250, -100, 100) and its last angle goes
    // from 30 to 60 degrees, far beyond the tolerance of worldNear, so an update that did nothing
    // cannot pass.
    const MvrMatrix placementA = placement({1500, 2500, 6000}, {20, 0, 30});
    const MvrMatrix placementB = placement({1750, 2400, 6100}, {20, 0, 60});
    const MvrScene sceneA = buildSyntheticScene(placementA);
    const MvrScene sceneB = buildSyntheticScene(placementB);
    // What the later steps compare against. The index points into sceneA, which is therefore kept
    // for the whole function.
    const SceneIndex source = indexScene(sceneA);
    QString error;
    check(writeSyntheticMvr(synthetic, sceneA, gdtf, models, &error),
          QStringLiteral("synthetic MVR written %1").arg(error));
    error.clear();
    check(writeSyntheticMvr(moved, sceneB, gdtf, models, &error),
          QStringLiteral("moved-fixture MVR written %1").arg(error));
    // The steps below need both files, so a failure up to this point ends the test.
    if (check.failures)
        return 1;
    const QString update = mvrKey(MvrKeys::kExistingUpdate);

    // Step 2: one undo step.
    {
        // A document and store of its own, so that undoing the import leaves the documents of the
        // other steps alone.
        Document document;
        DocumentStore store;
        ensureModelGsd(document);
        const qsizetype baseline = qsizetype(document.objects().size());
        // Object and undo counts are both taken after the model space is set up, so that what
        // remains is the effect of the import.
        const qsizetype undoEntries = document.undoStackNames().size();
        const ImportRun run = importMvr(document, store, synthetic, update, QStringLiteral("undo-doc"), false);
        check(run.ok, QStringLiteral("undo-doc: import succeeded %1").arg(run.error));
        const qsizetype now = qsizetype(document.objects().size());
        check(baseline < now, QStringLiteral("undo-doc: import created objects (%1 -> %2)").arg(baseline).arg(now));
        check(document.canUndo(), QStringLiteral("undo-doc: import is undoable"));
        const QStringList names = document.undoStackNames();
        // If the import were split over several transactions, one undo would leave part of it
        // behind; the names are printed to show which steps were recorded.
        check(names.size() == undoEntries + 1,
              QStringLiteral("undo-doc: import is ONE undo step (%1)").arg(names.join(QStringLiteral(", "))));
        if (document.canUndo())
            document.undo();
        const qsizetype left = qsizetype(document.objects().size());
        check(left == baseline, QStringLiteral("undo-doc: undo removes every created object (%1 left, baseline %2)")
                                    .arg(left)
                                    .arg(baseline));
    }

    // Step 3: the first import.
    Document doc1;
    // Kept until the end: step 4 exports this document, step 6 updates it and step 7 duplicates an
    // object in it.
    DocumentStore store1;
    GeneralSceneDescription *space1 = ensureModelGsd(doc1);
    const ImportRun run1 = importMvr(doc1, store1, synthetic, update, QStringLiteral("doc1"), true);
    if (!check(run1.ok, QStringLiteral("doc1: import succeeded %1").arg(run1.error)))
        return 1;
    QHash<QString, SceneObject *> hash1 = docByUuid(doc1);
    // Follows the order of the source list rather than the hash table, so the check lines come out
    // in the same order at each run.
    for (const QString &id : source.order) {
        const QString label = objectLabel(*source.objects.value(id));
        SceneObject *object = hash1.value(id);
        check(object != nullptr, QStringLiteral("doc1: %1 imported with its MVR uuid").arg(label));
        if (object) {
            QString difference;
            // Compared before the check line is put together, because `difference` must be filled
            // first and the order in which the arguments of a call are evaluated is not fixed.
            const bool near = worldNear(docWorldMvr(object), source.world.value(id), &difference);
            check(near, QStringLiteral("doc1: %1 world matrix matches the file %2").arg(label, difference));
        }
    }
    const QString idF1 = uid("fixture-1");
    const QString idF2 = uid("fixture-2");
    const QString idSupport = uid("support-1");
    const QString idChairs = uid("sceneobject-chairs");
    const QString idFocus = uid("focus-ds");
    check(hash1.value(idF1) && hash1.value(idF1)->typeName() == QLatin1String("LightingDevice"),
          QStringLiteral("doc1: F1 is a LightingDevice"));
    check(hash1.value(idSupport) && hash1.value(idSupport)->typeName() == QLatin1String("HoistObject"),
          QStringLiteral("doc1: the Support is a HoistObject"));
    const int resources1 = fixtureResourceCount(doc1);
    // Both fixtures name the same archive, one without the extension, so a second resource would
    // mean the spellings were taken for two types.
    check(resources1 == 1, QStringLiteral("doc1: exactly one fixture resource for the one GDTF (%1)").arg(resources1));
    // The file gives 2.101, hence universe 2 and address 101. The expected channel is the numeric
    // fixture id, not the unit number, which is 1; the second fixture shows this more clearly,
    // with address 1 and channel 102.
    checkFixture(check, QStringLiteral("doc1 F1"), hash1.value(idF1), QString::fromLatin1(kModeExtended), 2, 101,
                 QStringLiteral("101"), 101);
    checkFixture(check, QStringLiteral("doc1 F2"), hash1.value(idF2), QString::fromLatin1(kModeBasic), 1, 1,
                 QStringLiteral("102"), 102);
    if (SceneObject *f1 = hash1.value(idF1))
        check(MvrIdentity::value(f1, mvrKey(MvrBag::kFocus)).toString() == idFocus,
              QStringLiteral("doc1: F1 keeps its focus point reference (byte-form uuid read)"));
    if (SceneObject *chairs = hash1.value(idChairs)) {
        const QList<QString> meshes = meshIdsUnder(doc1, chairs);
        const qsizetype distinct = QSet<QString>(meshes.cbegin(), meshes.cend()).size();
        // At least three meshes, one for each symbol, and a single id among them: had the model
        // been stored once per instance, there would be three ids.
        check(meshes.size() >= 3 && distinct == 1,
              QStringLiteral("doc1: the 3 symdef instances share one meshAssetId (%1 mesh(es), %2 id(s))")
                  .arg(meshes.size())
                  .arg(distinct));
    }

    // Step 4: the first export, read back.
    const MvrExportOptions options = roundtripExportOptions();
    const MvrExportResult exported = exporter(&doc1, space1, &store1.assetStore(), export1, options);
    if (!check(exported.ok, QStringLiteral("export #1 succeeded %1").arg(exported.error)))
        return 1;
    // Warnings are shown for the reader of the log but do not fail the test.
    for (const QString &warning : exported.warnings)
        say(QStringLiteral("export #1: warning: %1").arg(warning));
    {
        // Declared in this block ahead of the index made from it, which points into it.
        MvrScene back;
        MvrArchiveReader reader;
        error.clear();
        check(readMvrFile(export1, back, reader, &error), QStringLiteral("export #1 re-reads %1").arg(error));
        const SceneIndex out = indexScene(back);
        // Both lists are sorted, since an export may write the objects in another order. Repeats
        // are kept by the sort, so a uuid written twice fails here as well as in the next check.
        check(sortedCopy(source.order) == sortedCopy(out.order),
              QStringLiteral("export #1: object uuid set equals the source (%1 vs %2)")
                  .arg(source.order.size())
                  .arg(out.order.size()));
        check(!hasDuplicates(out.order), QStringLiteral("export #1: uuids are unique"));
        for (const QString &id : source.order) {
            const MvrObject *written = out.objects.value(id);
            // A missing object has already failed the comparison of the uuid sets, so it is not
            // reported again.
            if (!written)
                continue;
            const MvrObject &original = *source.objects.value(id);
            const QString label = objectLabel(original);
            check(written->kind == original.kind, QStringLiteral("export #1: %1 keeps its kind (got %2)")
                                                      .arg(label, mvrKindElementName(written->kind)));
            QString difference;
            // World matrices are compared, not local ones, so an export that nests objects
            // differently still passes as long as everything stays in place.
            const bool near = worldNear(out.world.value(id), source.world.value(id), &difference);
            check(near, QStringLiteral("export #1: %1 world matrix matches the source %2").arg(label, difference));
            // Layers are compared by name, so a layer may be written under another uuid.
            check(out.layers.value(id) == source.layers.value(id),
                  QStringLiteral("export #1: %1 on layer '%2' (got '%3')")
                      .arg(label, source.layers.value(id), out.layers.value(id)));
        }
        if (const MvrObject *f1 = out.objects.value(idF1)) {
            check(f1->gdtfMode == QLatin1String(kModeExtended),
                  QStringLiteral("export #1: F1 GDTFMode is the second mode (got '%1')").arg(f1->gdtfMode));
            check(std::any_of(f1->addresses.cbegin(), f1->addresses.cend(),
                              [](const MvrAddress &a) { return a.dmxBreak == 0 && a.address == 613; }),
                  QStringLiteral("export #1: F1 address 2.101 written as absolute 613"));
            check(f1->fixtureId == QLatin1String("101") && f1->fixtureIdNumeric == 101,
                  QStringLiteral("export #1: F1 FixtureID 101 / FixtureIDNumeric 101"));
            check(f1->focus == idFocus, QStringLiteral("export #1: F1 Focus references the focus point"));
            // The fixture holds a uuid, which is looked up in the class list of the same file.
            // This proves that the reference leads somewhere and that the name survived; the
            // hanging position is checked the same way.
            const auto klass = std::find_if(back.classes.cbegin(), back.classes.cend(),
                                            [&](const MvrNamed &n) { return n.uuid == f1->classing; });
            check(klass != back.classes.cend() && klass->name == QLatin1String("Lighting"),
                  QStringLiteral("export #1: F1 class is 'Lighting'"));
            const auto position = std::find_if(back.positions.cbegin(), back.positions.cend(),
                                               [&](const MvrNamed &n) { return n.uuid == f1->position; });
            check(position != back.positions.cend() && position->name == QLatin1String("LX1"),
                  QStringLiteral("export #1: F1 hanging position is 'LX1'"));
        }
        if (const MvrObject *f2 = out.objects.value(idF2))
            check(f2->gdtfMode == QLatin1String(kModeBasic),
                  QStringLiteral("export #1: F2 GDTFMode is the first mode (got '%1')").arg(f2->gdtfMode));
        if (const MvrObject *support = out.objects.value(idSupport))
            check(support->hasChainLength && std::abs(support->chainLength - 2500) < 0.001,
                  QStringLiteral("export #1: Support ChainLength 2500 mm (got %1)").arg(support->chainLength, 0, 'g', -1));
        // Counts the archive entries themselves, as two copies of the fixture type under different
        // names would still let both fixtures resolve.
        int gdtfEntries = 0;
        for (const QString &name : reader.entryNames())
            if (name.endsWith(QStringLiteral(".gdtf"), Qt::CaseInsensitive))
                ++gdtfEntries;
        check(gdtfEntries == 1, QStringLiteral("export #1: one .gdtf entry for the one fixture type (%1)").arg(gdtfEntries));
        for (const QString &id : {idF1, idF2}) {
            const MvrObject *fixture = out.objects.value(id);
            if (!fixture)
                continue;
            // The reference in the file may lack the extension, so it is resolved to an entry name
            // before reading. The bytes must equal the archive built in step 1, which shows that
            // the original was kept and not written anew.
            const QString entry = reader.resolve(fixture->gdtfSpec, true);
            QByteArray bytes;
            check(!entry.isEmpty() && reader.read(entry, bytes) && bytes == gdtf,
                  QStringLiteral("export #1: %1's GDTF '%2' is byte-identical to the source")
                      .arg(fixture->name, fixture->gdtfSpec));
        }
    }

    // Step 5: the export imported into a second document.
    {
        // Starts from an empty document, so what it holds after the import can only have come
        // through the export.
        Document doc2;
        DocumentStore store2;
        ensureModelGsd(doc2);
        const ImportRun run2 = importMvr(doc2, store2, export1, update, QStringLiteral("doc2"), true);
        check(run2.ok, QStringLiteral("doc2: re-import succeeded %1").arg(run2.error));
        const QHash<QString, SceneObject *> hash2 = docByUuid(doc2);
        for (const QString &id : source.order) {
            const MvrObject &original = *source.objects.value(id);
            const QString label = objectLabel(original);
            const SceneObject *d1 = hash1.value(id);
            const SceneObject *d2 = hash2.value(id);
            check(d2 != nullptr, QStringLiteral("doc2: %1 re-imported with the same uuid").arg(label));
            if (!d1 || !d2)
                continue;
            QString difference;
            // The reference is the first document here and not the source file, so this check
            // shows what one export and re-import changes.
            const bool near = worldNear(docWorldMvr(d2), docWorldMvr(d1), &difference);
            check(near, QStringLiteral("doc2: %1 world matrix equals doc1 %2").arg(label, difference));
            // The document class is compared for these four kinds; trusses and plain scene objects
            // are not held to it.
            if (original.kind == MvrObject::GroupObject || original.kind == MvrObject::FocusPoint
                || original.kind == MvrObject::Fixture || original.kind == MvrObject::Support)
                check(d1->typeName() == d2->typeName(), QStringLiteral("doc2: %1 same object class (%2 vs %3)")
                                                            .arg(label, d1->typeName(), d2->typeName()));
        }
        for (const QString &id : {idF1, idF2}) {
            const SceneObject *d1 = hash1.value(id);
            const SceneObject *d2 = hash2.value(id);
            if (!d1 || !d2)
                continue;
            // Compared as text, so two missing values would count as equal. The values of the
            // first document were checked against fixed numbers in step 3, which covers that case.
            for (const char *key : {MvrKeys::kLdMode, MvrKeys::kLdUniverse, MvrKeys::kLdAddress, MvrKeys::kLdFixtureId,
                                    MvrKeys::kLdChannel}) {
                const QString a = bagString(d1, key);
                const QString b = bagString(d2, key);
                check(a == b, QStringLiteral("doc2: %1 bag '%2' equals doc1 ('%3' vs '%4')")
                                  .arg(d1->label(), mvrKey(key), a, b));
            }
        }
        const int resources2 = fixtureResourceCount(doc2);
        check(resources2 == 1, QStringLiteral("doc2: exactly one fixture resource (%1)").arg(resources2));
    }

    // Step 6: the moved scene updates the first document in place.
    {
        const qsizetype before = qsizetype(doc1.objects().size());
        // Document ids are noted before the import. An update that deleted objects and created new
        // ones could leave the count unchanged, but not these ids.
        QHash<QString, UniqueId> ids;
        for (const QString &id : source.order)
            if (SceneObject *object = hash1.value(id))
                ids.insert(id, object->id());
        const ImportRun run = importMvr(doc1, store1, moved, update, QStringLiteral("doc1-update"), true);
        check(run.ok, QStringLiteral("update: re-import succeeded %1").arg(run.error));
        const qsizetype after = qsizetype(doc1.objects().size());
        check(before == after, QStringLiteral("update: object count unchanged (%1 -> %2)").arg(before).arg(after));
        // Built again so that the checks below and step 7 see the document as it is after the
        // update.
        hash1 = docByUuid(doc1);
        for (const QString &id : source.order) {
            const SceneObject *object = hash1.value(id);
            check(object && ids.contains(id) && object->id() == ids.value(id),
                  QStringLiteral("update: '%1' updated in place (same doc id)").arg(source.objects.value(id)->name));
        }
        if (SceneObject *f1 = hash1.value(idF1)) {
            QString difference;
            // The fixture lies directly on a layer without elevation, so its local matrix in the
            // file is also its world matrix and can be compared as it is.
            const bool near = worldNear(docWorldMvr(f1), placementB, &difference);
            check(near, QStringLiteral("update: F1 moved to the new matrix %1").arg(difference));
        }
        const int resources = fixtureResourceCount(doc1);
        check(resources == 1, QStringLiteral("update: still one fixture resource (%1)").arg(resources));
    }

    // Step 7: a copy of F1 exports under an identifier of its own.
    SceneObject *copy = nullptr;
    if (SceneObject *f1 = hash1.value(idF1)) {
        // The copy is made inside a transaction, which is committed before the export reads the
        // document.
        doc1.openTransaction(QStringLiteral("Duplicate"));
        copy = f1->duplicate(&doc1);
        doc1.commitTransaction();
    }
    if (check(copy != nullptr, QStringLiteral("copy: F1 duplicated"))) {
        check(MvrIdentity::exportUuid(hash1.value(idF1)) == idF1, QStringLiteral("copy: the original keeps its MVR uuid"));
        const QString copyId = MvrIdentity::exportUuid(copy);
        // The copy must not go out under the uuid of the original, or the file would hold two
        // objects with one identifier. It is expected to take one derived from its own document
        // id.
        check(copyId != idF1 && copyId == MvrUuid::fromUniqueId(copy->id()),
              QStringLiteral("copy: the copy exports with its own doc-id uuid (%1)").arg(copyId));
        const MvrExportResult second = exporter(&doc1, space1, &store1.assetStore(), exportCopy, options);
        check(second.ok, QStringLiteral("copy: export succeeded %1").arg(second.error));
        error.clear();
        MvrScene back;
        MvrArchiveReader reader;
        // If the export failed, the file is not read and the branch below records a failure, so
        // the step cannot pass without its checks having run.
        if (second.ok && readMvrFile(exportCopy, back, reader, &error)) {
            const SceneIndex out = indexScene(back);
            check(out.objects.contains(idF1) && out.objects.contains(copyId),
                  QStringLiteral("copy: both the original and the copy are in the export"));
            int fixtures = 0;
            for (const MvrObject *object : out.objects)
                fixtures += object->kind == MvrObject::Fixture ? 1 : 0;
            // The two fixtures of the scene and the copy. The table counted here holds one object
            // per uuid, so a copy written under the original's uuid would leave the count at 2.
            check(fixtures == 3, QStringLiteral("copy: 3 fixtures exported (%1)").arg(fixtures));
            check(!hasDuplicates(out.order), QStringLiteral("copy: no duplicate uuids in the export"));
        } else {
            check(false, QStringLiteral("copy: export re-reads %1").arg(error));
        }
    }
    return finishRoundtrip(check);
}

} // namespace VRO
