/*
 * Builds documents from an SVG, a GDTF file or a library row without any window, and prints what
 * came out as labelled lines of text that can be compared. The two file builds share one path:
 * read the input under a size cap, claim the output, parse, build into a fresh document, then save
 * through the same store and output file. The GDTF build then reopens the saved file and prints
 * values from it, while the placement run keeps its document in memory and reports on that. Output
 * goes through one shared buffered stream, so results pass through a closing helper that flushes
 * it and hands back the exit code.
 */
#include "devtools/BuildDiagnostics.h"

#include "devtools/selftest/GdtfMeshDeleteSelfCheck.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/ImportLimits.h"
#include "exchange/svg/SvgImporter.h"
#include "exchange/svg/SvgParser.h"
#include "library/GlobalLibrarySource.h"
#include "platform/files/OutputFile.h"
#include "platform/files/PlainFile.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace VRO {

namespace {

// Exit code for a missing argument, kept apart from 1, which means that the run itself failed.
constexpr int kUsage = 64;
// Turns the degrees of the command line into the radians the device setters take: 90 becomes about
// 1.5708.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

// One stream for all the helpers here. It is built on first use and buffers its text, so lines
// reach stdout in step with other writers only after a flush.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Ends a run: prints the line if there is one, flushes, and passes the code through so that
// callers can return it directly. Callers that have already printed their result leave the line
// empty; the flush still happens.
int finish(int code, const QString &line = QString())
{
    if (!line.isEmpty())
        out() << line << '\n';
    out().flush();
    return code;
}

// The input's bytes, or why it was not read, as the line to print.
std::optional<QByteArray> readInput(const QString &path, qint64 cap, QString *failure)
{
    // Callers test the optional and not the size, which keeps a failed read apart from one that
    // gave no bytes. The failure text is written only on a failed read, and its pointer must not
    // be null.
    QByteArray bytes;
    if (const Files::PlainRead read = Files::readPlainFile(path, cap, &bytes); read != Files::PlainRead::Ok) {
        *failure = QStringLiteral("FAIL: ") + Files::cannotRead(read, path, cap);
        return std::nullopt;
    }
    return bytes;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// A device attribute by name, through its variant form; an attribute the
// device lacks reads as an empty variant (empty text, 0).
QVariant value(const DocumentObject *object, const char *name)
{
    const Attribute *attribute = object->attributeByName(QLatin1String(name));
    return attribute ? attribute->toVariant() : QVariant();
}

// Joins a list attribute with '|', so modes Basic and Extended print as "Basic|Extended". A
// missing attribute goes through an empty variant to an empty list, and so to empty text.
QString joinedList(const DocumentObject *object, const char *name)
{
    QStringList texts;
    for (const QVariant &element : value(object, name).toList())
        texts << element.toString();
    return texts.join(QLatin1Char('|'));
}

// Depth-first search: a definition is compared before its children, and its children before its
// next sibling, so the first match in that order wins. The result points into the vector passed in
// and is good only while that vector lives unchanged.
const AttributeDefinition *findDefinition(const std::vector<AttributeDefinition> &definitions, const QString &key)
{
    for (const AttributeDefinition &definition : definitions) {
        if (definition.key == key)
            return &definition;
        if (const AttributeDefinition *inner = findDefinition(definition.children, key))
            return inner;
    }
    return nullptr;
}

// The texts of the choices offered by the "mode" definition, wherever it is nested in the schema.
// This is a different source from the "dmxModes" attribute, and printing both shows whether they
// agree.
QStringList modeOptions(const DocumentObject *device)
{
    QStringList texts;
    if (const AttributeDefinition *mode = findDefinition(device->schema(), QStringLiteral("mode")))
        for (const QVariant &option : mode->options)
            texts << option.toString();
    return texts;
}

QString triple(const glm::dvec3 &v)
{
    QString text;
    // The stream's default number format keeps six significant digits, so 0.1234567 prints as
    // 0.123457. Differences smaller than that do not show when outputs are compared.
    QTextStream(&text) << v.x << ',' << v.y << ',' << v.z;
    return text;
}

// Visits the object itself and then its children, to any depth. The two casts are tested
// independently, so an object that passes both is visited and also descended into. A null object
// does nothing, and a child that is not a SceneObject is skipped together with whatever is below
// it.
void forEachPart3D(SceneObject *object, const std::function<void(SceneObject3D *)> &visit)
{
    if (auto *part = qobject_cast<SceneObject3D *>(object))
        visit(part);
    if (auto *group = qobject_cast<SceneGroup *>(object))
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(child))
                forEachPart3D(scene, visit);
}

// Claims the output document before the build: it replaces what stands
// there only once saved whole. Prints the failure.
bool openOutput(DocumentStore &store, files::OutputFile &file, const QString &path)
{
    if (store.openWholeFile(file, path, true))
        return true;
    finish(1, QStringLiteral("FAIL: open ") + path + QStringLiteral(": ") + store.lastError());
    return false;
}

// The first lens's mesh beside the output, written as every output is;
// false with the reason when it cannot be.
bool printLens(const GdtfImporter::GdtfFixture &fixture, const QString &output, QString *why)
{
    // Stops after the first matching part, so at most one file is written: an output of "a.vro"
    // gives "a.vro.lens.glb". A fixture with no matching part writes nothing and still counts as
    // success; false means only that the write failed.
    for (const GdtfImporter::GeoPart &part : fixture.parts) {
        if (part.meshBytes.isEmpty() || !part.name.startsWith(QLatin1String("LED 1"))
            || part.name.startsWith(QLatin1String("LED 10")))
            continue;
        // The callback compares the number of bytes written with the mesh size, so a short write
        // is reported as a failure and not only an error from the device.
        if (!files::writeOutputFile(
                output + QStringLiteral(".lens.glb"),
                [&](QIODevice &device) { return device.write(part.meshBytes) == part.meshBytes.size(); }, why))
            return false;
        out() << "DIAG wrote lens glb for '" << part.name << "' bytes=" << part.meshBytes.size() << '\n';
        break;
    }
    out().flush();
    return true;
}

// Uses a store and document of its own, so the values printed come from the file on disk and not
// from the objects just built. It returns nothing: its FAIL lines are for the reader, and the exit
// code stays with the caller.
void printReload(const QString &path)
{
    DocumentStore store;
    Document document;
    if (!store.open(path) || !store.load(&document, true, true)) {
        out() << "RELOAD  FAIL: could not reopen " << path << '\n';
        return;
    }
    // The loop condition assigns on each pass, so the search ends at the first LightingDevice, or
    // with null when the last object, too, was something else.
    const LightingDevice *device = nullptr;
    for (const auto &owned : document.objects())
        if ((device = qobject_cast<const LightingDevice *>(owned.get())))
            break;
    if (!device) {
        out() << "RELOAD  FAIL: no LightingDevice in reloaded doc\n";
    } else {
        // The beam angle is printed as stored, in radians, whereas the placement run converts its
        // own to degrees. Compare the two only after converting.
        out() << "RELOAD  mode='" << value(device, "mode").toString() << "'"
              << "  footprint=" << value(device, "footprint").toInt() << "  dmxModes=["
              << joinedList(device, "dmxModes") << "]" << "  modeFootprints=[" << joinedList(device, "modeFootprints")
              << "]" << "  modeChoiceOptions=" << modeOptions(device).size()
              << "  weight=" << value(device, "weight").toDouble()
              << "  beamAngleRad=" << value(device, "beamAngle").toDouble()
              << "  lumens=" << value(device, "lumens").toDouble()
              << "  colorTempK=" << value(device, "colorTemperature").toDouble() << '\n';
    }
    store.close();
}

} // namespace

int runSvgBuildVro(const QString &input, const QString &output)
{
    if (input.isEmpty() || output.isEmpty())
        return finish(kUsage, QStringLiteral("Usage: Tarnwick --svg-build-vro <in.svg> <out.vro>"));
    QString failure;
    const std::optional<QByteArray> bytes = readInput(input, kMaxSvgImportBytes, &failure);
    if (!bytes)
        return finish(1, failure);
    Document document;
    DocumentStore store;
    // Must outlive the build, because the save further down writes into this same claimed file.
    // Every return before that save leaves the output unsaved.
    files::OutputFile file(QFile::encodeName(output).toStdString());
    if (!openOutput(store, file, output))
        return 1;
    const SvgParseResult parsed = SvgParser::parse(*bytes);
    document.openTransaction(QStringLiteral("Import SVG"));
    // The interactive import's factors: pixels to millimetres, then to scene units.
    const SvgBuildResult built =
        SvgImporter::build(&document, parsed, QStringLiteral("SVG Test"), 2.6458333333333335, 10.0, true);
    // Committed before the result is looked at, so the failure return below does not leave with a
    // transaction still open.
    document.commitTransaction();
    if (!built.actor)
        return finish(1, QStringLiteral("FAIL: build produced no Actor (objectCount=%1)").arg(built.objectCount));
    out() << "Built Actor with " << built.objectCount << " native children.\n";
    if (!store.saveWholeFileWithAssets(document, file))
        return finish(1, QStringLiteral("FAIL: save: ") + store.lastError());
    return finish(0, QStringLiteral("OK: saved ") + output);
}

int runGdtfBuildVro(const QString &input, const QString &output, const GdtfBuildOptions &options)
{
    if (input.isEmpty() || output.isEmpty())
        return finish(kUsage, QStringLiteral("Usage: Tarnwick --gdtf-build-vro <in.gdtf> <out.vro>"));
    QString failure;
    const std::optional<QByteArray> bytes = readInput(input, kMaxImportFileBytes, &failure);
    if (!bytes)
        return finish(1, failure);
    const GdtfImporter::GdtfFixture fixture = GdtfImporter::parse(*bytes, nullptr, true);
    if (!fixture.ok)
        return finish(1, QStringLiteral("FAIL: parse: ") + fixture.error);

    Document document;
    DocumentStore store;
    files::OutputFile file(QFile::encodeName(output).toStdString());
    if (!openOutput(store, file, output))
        return 1;
    // The meshes go into the store's own asset store, the one that is saved along with the
    // document below. Another asset store here would leave the document's parts without their
    // meshes in the file.
    const GdtfLibraryImporter::BuildResult built = GdtfLibraryImporter::buildFixtureInDocument(
        &document, fixture, QPointF(0, 0), &store.assetStore(), true, nullptr, nullptr, -1);
    SceneObject *root = built.device;
    if (!root)
        return finish(1, QStringLiteral("FAIL: build produced no fixture"));

    // Two separate passes keep the SCALE lines together ahead of all the DXF lines. Only the x
    // scale is shown here; the second pass prints all three axes, local and world, so a difference
    // can be traced to the part or to its parents.
    forEachPart3D(root, [](SceneObject3D *part) {
        out() << "  SCALE fmt=" << (part->meshFormat().isEmpty() ? QStringLiteral("prim") : part->meshFormat())
              << " mesh=" << yesNo(!part->meshAssetId().isEmpty()) << " scale=" << part->scale().x << '\n';
    });
    out().flush();
    forEachPart3D(root, [](SceneObject3D *part) {
        const Transform3D world = part->worldTransform();
        out() << "DXF '" << part->label() << "'" << " locRot=(" << triple(part->rotation()) << ")" << " locScale=("
              << triple(part->scale()) << ")" << " wRot=(" << triple(world.rotation) << ")" << " wScale=("
              << triple(world.scale) << ")\n";
    });
    out().flush();
    // Runs ahead of the mesh-delete branch, so that mode writes the lens file too.
    if (QString why; !printLens(fixture, output, &why))
        return finish(1, QStringLiteral("FAIL: lens: ") + why);

    if (options.meshDeleteTest) {
        // A self-check of the built document only: nothing is saved.
        const bool passed = runGdtfMeshDeleteSelfCheck(document, store.assetStore(), fixture, out());
        // No closing line is passed: the self-check was given the stream for its own report, and
        // only the flush and the exit code remain.
        return finish(passed ? 0 : 1);
    }

    LightingDevice *device = built.device;
    const bool panJoint = device && device->panJoint().linkedObject();
    const bool tiltJoint = device && device->tiltJoint().linkedObject();
    if (device) {
        // Tests whether an angle was given, not its value, so 0 degrees is applied as well, and
        // -45 becomes about -0.7854 radians.
        if (options.panDegrees)
            device->setPan(*options.panDegrees * kRadiansPerDegree);
        if (options.tiltDegrees)
            device->setTilt(*options.tiltDegrees * kRadiansPerDegree);
        // Follows both setters so that a single call works with the final pan and tilt, and
        // precedes the save so that the file holds the result.
        device->applyPanTilt();
    }
    if (!store.saveWholeFileWithAssets(document, file))
        return finish(1, QStringLiteral("FAIL: save: ") + store.lastError());
    const int storeAssets = int(store.assetStore().allAssets().size());
    // Needs the finished save, since it opens the output path again from disk.
    printReload(output);

    out() << "OK build-vro: " << fixture.longName << " -> " << output << "  (3D grouped=" << yesNo(built.hasParts)
          << ", panJoint=" << yesNo(panJoint) << ", tiltJoint=" << yesNo(tiltJoint) << ", panRange=["
          << fixture.panFrom << ',' << fixture.panTo << "]deg" << ", tiltRange=[" << fixture.tiltFrom << ','
          << fixture.tiltTo << "]deg" << ", storeAssets=" << storeAssets << ")\n";
    return finish(0);
}

int runGdtfPlaceTest(const QString &rowId, const QString &libraryPath)
{
    if (rowId.isEmpty())
        return finish(kUsage, QStringLiteral("Usage: Tarnwick --gdtf-place-test <library-row-id> [--out-db <db>]"));
    // The library and the asset store are declared before the source that holds pointers to them.
    // Locals are destroyed in reverse order, so both outlive it.
    UserLibraryStore library;
    if (!library.open(libraryPath))
        return finish(1, QStringLiteral("FAIL: cannot open user library: ") + library.lastError());

    Document document;
    DocumentAssetStore assets;
    GlobalLibrarySource source;
    source.setStore(&library);
    source.activeAssetStore = &assets;
    // A point away from the origin with unequal coordinates, so the printed worldLoc shows up a
    // placement that was ignored or had x and y swapped.
    source.placeAt = QPointF(12340, 56780);
    if (!source.importItem(rowId, &document))
        return finish(1, QStringLiteral("FAIL: importItem returned false for ") + rowId);

    LightingDevice *device = nullptr;
    const AssetInstance *instance = nullptr;
    int meshParts = 0, primitiveParts = 0, jointFrames = 0, symbolAssets = 0;
    // An object is counted in the first branch it fits, so a LightingDevice never adds to the part
    // counts. The conditional behind the increment picks the counter itself: a part without a mesh
    // asset raises primitiveParts, any other raises meshParts. With several devices the last one
    // is kept.
    for (const auto &owned : document.objects()) {
        DocumentObject *object = owned.get();
        if (auto *lighting = qobject_cast<LightingDevice *>(object))
            device = lighting;
        else if (const auto *part = qobject_cast<const SceneObject3D *>(object))
            ++(part->meshAssetId().isEmpty() ? primitiveParts : meshParts);
        else if (const auto *placed = qobject_cast<const AssetInstance *>(object))
            instance = placed;
        else if (object->typeName() == QLatin1String("Asset"))
            ++symbolAssets;
        else if (object->typeName() == QLatin1String("SceneGroup"))
            ++jointFrames;
    }
    if (!device)
        return finish(1, QStringLiteral("FAIL: no LightingDevice composite placed"));

    // The manufacturer attribute stands for the whole set of fixture data: if it is absent, the
    // run fails at the end whatever geometry was placed.
    const bool dataBag = device->attributeByName(QStringLiteral("manufacturer")) != nullptr;
    const bool symbolChild = instance && instance->symbolAsset().linkedObject();
    const Transform3D world = device->worldTransform();
    out() << "PLACED  LightingDevice='" << device->label() << "'" << "  dataBag=" << yesNo(dataBag)
          << "  directChildren=" << device->childrenLink().size() << "  symbolChild=" << yesNo(symbolChild)
          << "  meshParts=" << meshParts << "  primitiveParts=" << primitiveParts << "  jointFrames=" << jointFrames
          << "  symbolAssets=" << symbolAssets << "  storeAssets=" << assets.allAssets().size() << "  worldLoc=("
          << world.location.x << ',' << world.location.y << ")\n";
    out() << "BAG  mode='" << value(device, "mode").toString() << "'" << "  footprint=" << value(device, "footprint").toInt()
          << "  dmxModes=[" << joinedList(device, "dmxModes") << "]" << "  modeFootprints=["
          << joinedList(device, "modeFootprints") << "]" << "  modeChoiceOptions=[" << modeOptions(device).join('|')
          << "]\n";
    out() << "BAG  wattage=" << value(device, "wattage").toDouble() << "  weight=" << value(device, "weight").toDouble()
          << "  beamAngleDeg=" << value(device, "beamAngle").toDouble() * kDegreesPerRadian
          << "  lumens=" << value(device, "lumens").toDouble()
          << "  colorTempK=" << value(device, "colorTemperature").toDouble() << '\n';
    // With fewer than two modes there is nothing to switch to and no MODE-SWITCH line. Otherwise
    // the last mode is written and the device recomputed before the footprint is read, so that the
    // line shows the values after the change.
    const QVariantList modes = value(device, "dmxModes").toList();
    if (modes.size() > 1) {
        if (Attribute *mode = device->attributeByName(QStringLiteral("mode")))
            mode->fromVariant(modes.last());
        device->recompute();
        out() << "MODE-SWITCH  mode='" << value(device, "mode").toString()
              << "'  footprint=" << value(device, "footprint").toInt() << '\n';
    }
    // Fixture data plus one kind of visible content is enough: data with only a 2D symbol passes,
    // while meshes without data fail. The other counts printed above do not affect the exit code.
    if (dataBag && (meshParts > 0 || primitiveParts > 0 || symbolChild))
        return finish(0, QStringLiteral("OK"));
    return finish(1, QStringLiteral("FAIL: incomplete fixture"));
}

} // namespace VRO
