// The MVR import source end to end: a drawing exported by our own exporter
// imports back; damaged and hostile archives are refused or tamed; the
// review, options and warnings read as the user sees them.

#include "tests/exchange/mvrimport/MvrImportTestSupport.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/ImportReviewDialog.h"
#include "exchange/import/MvrImportPayload.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tests/scene/data/HoistTestFixtures.h"
#include "tests/scene/data/RigTestFixtures.h"
#include "tests/support/DocumentState.h"

#include <QDir>

#include <glm/matrix.hpp>
#include <QFileInfo>

using namespace VRO;
using namespace vro_test;

namespace {

// The tests compare these sentences in full with the scan's error, so a change of wording in the
// importer has to be made here as well.
const char *const kNotMvr = "This isn't a readable MVR file. It may be damaged, or it may be a different kind of file "
                            "renamed to .mvr. Try exporting it again from the program that made it.";
const char *const kUnsupported = "VRO Quillet can't read this MVR yet: it's password-protected, compressed in an "
                                 "unsupported way, or over 4 GB. Re-export it from the original program with standard "
                                 "settings.";
const char *const kEmpty = "This MVR file is empty: no layers or objects to bring in.";
const char *const kCannotOpen =
    "VRO Quillet couldn't open this file. Check that it still exists and isn't open in another program.";

// The version is split at its dot, so it must have two parts: "1.6" gives verMajor 1 and verMinor
// 6. The aux block goes inside the scene ahead of the layers, and the provider "Rigger" is what
// the review shows as "Created by".
QByteArray gsd(const QByteArray &layers, const QByteArray &aux = QByteArray(), const QByteArray &version = "1.6")
{
    const QList<QByteArray> v = version.split('.');
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeneralSceneDescription verMajor=\"" + v[0] + "\" verMinor=\""
         + v[1] + "\" provider=\"Rigger\" providerVersion=\"\"><Scene>" + aux + "<Layers>" + layers
         + "</Layers></Scene></GeneralSceneDescription>";
}

// Name and content go in as they are, without escaping, so a name must not hold characters that
// mean something in XML.
QByteArray layer(const QByteArray &name, const QByteArray &content)
{
    return "<Layer name=\"" + name + "\"><ChildList>" + content + "</ChildList></Layer>";
}

// An empty spec still writes the GDTFSpec element, and such a fixture counts as one that names no
// fixture type. The matrix holds three axes and then the origin, so the default stands unturned at
// zero.
QByteArray fixtureXml(int id, const QByteArray &spec, const QByteArray &matrix = "{1,0,0}{0,1,0}{0,0,1}{0,0,0}")
{
    return "<Fixture uuid=\"" + mvrId(id).toLatin1() + "\" name=\"F" + QByteArray::number(id) + "\"><Matrix>" + matrix
         + "</Matrix><GDTFSpec>" + spec + "</GDTFSpec><GDTFMode>Basic</GDTFMode></Fixture>";
}

// A failed write is recorded as a test failure and the path is returned all the same, because
// ASSERT macros cannot be used in a function that returns a value. Tests that write one name
// several times count on the later bytes replacing the earlier ones.
QString writeTo(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
}

// The import as the window runs it, with every option at its default.
struct ImportRun
{
    ImportReport report;
    // Stays as default-built when the scan fails, so look at report.ok before reading it.
    ImportOutcome outcome;
};

// Keeps the order of the real import: scan, review against the drawing, options, apply. The
// importer carries the scanned content from one step to the next, so all steps must use the same
// object. The options are asked for after the review, because what they offer depends on what the
// drawing already holds.
ImportRun importFile(MvrImportSource &importer, const QString &path, MvrDrawing &drawing, const ImportParams &overrides = {})
{
    ImportRun run;
    run.report = importer.scan(path, ImportContext{});
    if (!run.report.ok)
        return run;
    importer.reviewOnGuiThread(run.report, drawing.context);
    ImportParams params = defaultImportParams(importer.options(run.report));
    // Inserting under an existing key replaces the default, so a test passes just the options it
    // wants changed.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        params.insert(it.key(), it.value());
    run.outcome = importer.apply(run.report, params, drawing.context);
    return run;
}

QString detail(const ImportReport &report, const char *key)
{
    for (const auto &[k, v] : report.details) {
        if (k == QLatin1String(key))
            return v;
    }
    return QStringLiteral("<none>");
}

} // namespace

// Runs the whole circle: a drawing is exported, imported into an empty one, then imported again
// into the drawing it came from. The first import has to create everything once and undo in one
// step; the second has to recognise the objects and update them without adding copies.
TEST(MvrImportSource, DrawingExportedByUsImportsBack)
{
    QTemporaryDir dir;
    MvrDrawing source;
    Document &doc = source.doc;
    DocumentObject *fixturesLayer = doc.addDesignLayer(QStringLiteral("Fixtures"));
    // Registered as placing from the user library does, so the MVR import
    // finds the same bytes under the same key and makes no second resource.
    const GdtfImporter::GdtfFixture parsed = GdtfImporter::parse(headGdtf(), nullptr, true);
    Asset *resource = GdtfLibraryImporter::ensureDocumentResource(
        &doc, headGdtf(), GdtfLibraryImporter::libraryId(parsed), &source.assets, nullptr);
    ASSERT_NE(resource, nullptr);
    std::vector<LightingDevice *> placed;
    for (int i = 0; i < 2; ++i) {
        LightingDevice *device = GdtfLibraryImporter::placeFixtureFromResource(
            &doc, resource, {12000.0 + 8000.0 * i, -5000, 60000}, &source.assets, nullptr, nullptr, i);
        ASSERT_NE(device, nullptr);
        device->setLabel(QStringLiteral("Spot %1").arg(i + 1));
        device->attributeByName(QStringLiteral("universe"))->fromVariant(2);
        // The fixtures get addresses 1 and 21 in universe 2, so they differ in address as well as
        // in label and place.
        device->attributeByName(QStringLiteral("address"))->fromVariant(1 + 20 * i);
        placed.push_back(device);
    }
    DocumentObject *rigLayer = doc.addDesignLayer(QStringLiteral("Rig"));
    RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000, {0, 0, 65000});
    truss->setLabel(QStringLiteral("Truss A"));
    HoistObject *hoist = VRO::testing::addHoist(doc, {0, 0, 80000}, 25000);
    hoist->setLabel(QStringLiteral("Hoist 1"));
    (void)fixturesLayer;
    (void)rigLayer;
    const QString path = dir.filePath(QStringLiteral("show.mvr"));
    const MvrExportResult exported = MvrExporter::exportToMvr(&doc, source.space, &source.assets, path, {});
    ASSERT_TRUE(exported.ok) << exported.error.toStdString();

    MvrDrawing target;
    // Taken before the import and compared at the very end, after a single undo.
    const std::string emptyState = test::documentState(target.doc);
    MvrImportSource importer;
    const ImportRun run = importFile(importer, path, target);
    ASSERT_TRUE(run.report.ok) << run.report.error.toStdString();
    EXPECT_EQ(run.report.format, QStringLiteral("MVR 1.6"));
    // Both fixtures were placed from the same resource, so they count as one type.
    EXPECT_EQ(detail(run.report, "Fixture types"), QStringLiteral("1"));
    EXPECT_EQ(ImportReviewDialog::contentsText(run.report.categories),
              QStringLiteral("2 Fixtures  \u00B7  1 Truss  \u00B7  1 Hoist"));
    // The detail is left out altogether when the drawing holds none of the file's objects.
    EXPECT_EQ(detail(run.report, "Already in this drawing"), QStringLiteral("<none>"));
    ASSERT_TRUE(run.outcome.ok) << run.outcome.error.toStdString();
    EXPECT_EQ(run.outcome.summary, QStringLiteral("Imported show.mvr: 2 fixtures, 1 truss, 1 hoist."));
    // The import is one entry on the undo stack, which is why one undo at the end is enough to
    // empty the drawing again.
    EXPECT_EQ(target.doc.undoStackNames(), QStringList{QStringLiteral("Import MVR")});

    const auto devices = target.all<LightingDevice>("LightingDevice");
    ASSERT_EQ(devices.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        LightingDevice *copy = devices[i];
        SCOPED_TRACE(copy->label().toStdString());
        // Copies are paired with originals by label, so the order in which the import creates them
        // does not matter.
        LightingDevice *original = copy->label() == placed[0]->label() ? placed[0] : placed[1];
        // Column 3 of the matrix holds the position, here in scene units.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(copy->worldMatrix()[3][axis], original->worldMatrix()[3][axis], 1e-6);
        EXPECT_EQ(copy->attributeByName(QStringLiteral("universe"))->toVariant().toInt(), 2);
        EXPECT_EQ(copy->attributeByName(QStringLiteral("mode"))->toVariant().toString(),
                  original->attributeByName(QStringLiteral("mode"))->toVariant().toString());
        // The copy keeps the UUID under which its original was exported, so the two can still be
        // recognised as the same object.
        EXPECT_EQ(MvrIdentity::storedUuid(copy), MvrIdentity::exportUuid(original));
    }
    EXPECT_EQ(target.all<HoistObject>("HoistObject").size(), 1u);
    // Counted by label over scene objects of any type, so a truss brought in twice, or once as a
    // rig member and once as something else, would give 2.
    size_t trussObjects = 0;
    for (const auto &object : target.doc.objects()) {
        auto *placedObject = dynamic_cast<SceneObject *>(object.get());
        if (placedObject && placedObject->label() == QStringLiteral("Truss A"))
            ++trussObjects;
    }
    EXPECT_EQ(trussObjects, 1u);
    QStringList layerNames;
    for (DocumentObject *l : target.all<DocumentObject>("DesignLayer"))
        layerNames << l->attributeByName(QStringLiteral("Name"))->toVariant().toString();
    EXPECT_FALSE(layerNames.isEmpty());

    // Scanning again into the drawing it came from finds every object there.
    MvrImportSource again;
    ImportReport report = again.scan(path, ImportContext{});
    ASSERT_TRUE(report.ok);
    again.reviewOnGuiThread(report, source.context);
    // The source drawing never stored imported UUIDs, so this match rests on the ones its own
    // export gave the objects.
    EXPECT_EQ(detail(report, "Already in this drawing"),
              QStringLiteral("2 of 2 fixtures, 1 of 1 trusses, 1 of 1 hoists"));
    const QList<ImportOption> options = again.options(report);
    ASSERT_EQ(options.size(), 5);
    // The first option asks what to do with objects already in the drawing; it is shown here
    // because there are some.
    EXPECT_TRUE(options[0].visible);
    // Compares the exact type name, so objects of a derived type with a name of its own are not
    // counted.
    const auto countOf = [&](const char *typeName) {
        size_t n = 0;
        for (const auto &object : doc.objects())
            n += object->typeName() == QLatin1String(typeName) ? 1 : 0;
        return n;
    };
    const size_t devicesBefore = countOf("LightingDevice");
    const size_t assetsBefore = countOf("Asset");
    const size_t hoistsBefore = countOf("HoistObject");
    const ImportOutcome update = again.apply(report, defaultImportParams(options), source.context);
    ASSERT_TRUE(update.ok);
    // Compares just the beginning, which leaves room for the summary to go on about the other
    // kinds of object.
    EXPECT_TRUE(update.summary.startsWith(QStringLiteral("Updated 2 and added 0 fixtures from show.mvr.")))
        << update.summary.toStdString();
    EXPECT_EQ(countOf("LightingDevice"), devicesBefore) << "a re-import updates instead of duplicating";
    EXPECT_EQ(countOf("HoistObject"), hoistsBefore);
    EXPECT_EQ(countOf("Asset"), assetsBefore) << "the fixture resource with the same bytes is reused";

    // The second import went into the source document, so the first import is still the latest
    // step on this undo stack.
    target.doc.undo();
    EXPECT_EQ(test::documentState(target.doc), emptyState);
}

// Nothing an import files or changes may lie on a locked layer of the
// drawing, where it could be neither edited nor deleted: filed on a locked
// active layer, on a locked layer an MVR layer is matched to, or updating
// objects that lie on a locked layer, the import is refused with the reason
// and leaves the drawing as it was. Locked layers it does not touch refuse
// nothing.
TEST(MvrImportSource, NothingIsFiledOrChangedOnALockedLayer)
{
    QTemporaryDir dir;
    MvrDrawing source;
    source.doc.addDesignLayer(QStringLiteral("Rig"));
    VRO::testing::makeTruss(&source.doc, QStringLiteral("Square"), 30000, {0, 0, 65000});
    const QString path = dir.filePath(QStringLiteral("show.mvr"));
    ASSERT_TRUE(MvrExporter::exportToMvr(&source.doc, source.space, &source.assets, path, {}).ok);
    // Gives the layer of the first rig member found, or null without one. That is unambiguous
    // here, since the exported file holds a single truss.
    const auto trussLayerOf = [](Document &doc) -> DesignLayer * {
        for (const auto &owned : doc.objects())
            if (auto *truss = dynamic_cast<RigMemberObject *>(owned.get()))
                return qobject_cast<DesignLayer *>(truss->designLayerLink().linkedObject());
        return nullptr;
    };
    // The text names the layer "Venue", so the locked layer in the cases below has to carry
    // exactly that name.
    const QString activeLayerRefusal = QStringLiteral(
        "The active design layer \u201cVenue\u201d is locked, so nothing can be placed on it. Unlock it, or make "
        "another layer active, and try again.");
    const auto layerRefusal = [](const QString &name) {
        return QStringLiteral("The design layer \u201c%1\u201d is locked, so nothing can be placed on it. Unlock it "
                              "and try again.")
            .arg(name);
    };
    // Files everything on the active layer in place of the layers named in the file.
    const ImportParams onActive{
        {QString::fromLatin1(MvrKeys::kOptLayers), QString::fromLatin1(MvrKeys::kLayersActive)}};

    // The layer the file's truss comes in on, as a first import files it.
    QString rigLayerName;
    {
        // A trial import into a drawing of its own finds the layer name, so the test does not
        // assume how the exporter names layers. The drawing goes away with the block, and just the
        // name is kept.
        MvrDrawing first;
        MvrImportSource importer;
        ASSERT_TRUE(importFile(importer, path, first).outcome.ok);
        DesignLayer *rigLayer = trussLayerOf(first.doc);
        ASSERT_NE(rigLayer, nullptr);
        rigLayerName = rigLayer->name();
    }

    // Says which layer is locked when the import starts. In OtherVenue, MatchingByName and
    // UpdatedObjects an unlocked layer "Work" is made active, so a refusal there cannot be due to
    // the active layer.
    enum class Lock { ActiveVenue, OtherVenue, MatchingByName, UpdatedObjects };
    const struct
    {
        const char *name;
        Lock lock;
        // Laid over the default options; an empty set keeps the file's own layers.
        ImportParams params;
        bool refused;
    } cases[] = {
        {"active layer locked, objects filed on it", Lock::ActiveVenue, onActive, true},
        {"active layer locked, objects on their own layers", Lock::ActiveVenue, {}, false},
        {"an unrelated layer locked", Lock::OtherVenue, {}, false},
        {"the layer an MVR layer is matched to by name locked", Lock::MatchingByName, {}, true},
        {"objects the import updates lie on a locked layer, kept layers", Lock::UpdatedObjects, {}, true},
        {"objects the import updates lie on a locked layer, active layer", Lock::UpdatedObjects, onActive, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MvrDrawing target;
        // Holds for the cases that lock the truss's own layer. The Venue cases replace it with the
        // sentence about the active layer.
        QString expected = layerRefusal(rigLayerName);
        switch (c.lock) {
        case Lock::ActiveVenue:
        case Lock::OtherVenue: {
            // Nothing here makes Venue active explicitly, so the ActiveVenue rows count on a layer
            // that was just added being the active one.
            auto *venue = qobject_cast<DesignLayer *>(target.doc.addDesignLayer(QStringLiteral("Venue")));
            ASSERT_NE(venue, nullptr);
            venue->setLocked(true);
            // Venue stays locked but is no longer active, so the import has no business with it
            // and must go through.
            if (c.lock == Lock::OtherVenue)
                target.doc.setActiveDesignLayer(target.doc.addDesignLayer(QStringLiteral("Work")));
            expected = activeLayerRefusal;
            break;
        }
        case Lock::MatchingByName: {
            // The layer is created under the name learned from the trial import, so the file's
            // layer is matched to it although the drawing holds no truss yet.
            auto *rig = qobject_cast<DesignLayer *>(target.doc.addDesignLayer(rigLayerName));
            ASSERT_NE(rig, nullptr);
            rig->setLocked(true);
            target.doc.setActiveDesignLayer(target.doc.addDesignLayer(QStringLiteral("Work")));
            break;
        }
        case Lock::UpdatedObjects: {
            MvrImportSource first;
            // This first import puts the truss into the drawing, so the run below meets it as an
            // existing object and wants to update it. The layer can be locked only afterwards, or
            // this import would be refused as well.
            ASSERT_TRUE(importFile(first, path, target).outcome.ok);
            DesignLayer *rig = trussLayerOf(target.doc);
            ASSERT_NE(rig, nullptr);
            rig->setLocked(true);
            target.doc.setActiveDesignLayer(target.doc.addDesignLayer(QStringLiteral("Work")));
            break;
        }
        }
        // Taken after the set-up, so layers and objects made above do not count as changes by the
        // import.
        const QStringList undoBefore = target.doc.undoStackNames();
        const auto stateBefore = test::documentState(target.doc);
        const size_t before = target.doc.objects().size();
        MvrImportSource importer;
        const ImportRun run = importFile(importer, path, target, c.params);
        // The scan succeeds even in the refused cases; the lock comes into play when the import is
        // applied.
        ASSERT_TRUE(run.report.ok) << run.report.error.toStdString();
        EXPECT_EQ(run.outcome.ok, !c.refused) << run.outcome.error.toStdString();
        if (c.refused) {
            EXPECT_EQ(run.outcome.error, expected);
            const auto stateAfter = test::documentState(target.doc);
            EXPECT_TRUE(stateAfter == stateBefore)
                << "the refused import changed the drawing:\n" << stateAfter.substr(0, 600);
            // A refusal must not leave an undo step behind, not even one that changes nothing.
            EXPECT_EQ(target.doc.undoStackNames(), undoBefore);
        } else {
            // An import that is let through has to add objects, so reporting success while filing
            // nothing would fail here.
            EXPECT_GT(target.doc.objects().size(), before);
        }
    }
}

// The review names the hoists' 3D shapes as not kept only where they are
// lost: a file of ours rebuilds each hoist from its rig entry, shape and all.
TEST(MvrImportSource, HoistShapesAreNamedAsLostOnlyWhereNoHoistIsRebuilt)
{
    QTemporaryDir dir;
    // Picks out the warnings about hoist shapes, so other warnings in the report do not disturb
    // the comparison.
    const auto hoistShapeWarnings = [](const ImportReport &report) {
        QStringList found;
        for (const QString &warning : report.warnings)
            if (warning.contains(QStringLiteral("hoist 3D shapes")))
                found << warning;
        return found;
    };

    MvrDrawing ours;
    VRO::testing::makeTruss(&ours.doc, QStringLiteral("Square"), 30000, {0, 0, 65000});
    VRO::testing::addHoist(ours.doc, {0, 0, 80000}, 25000);
    const QString oursPath = dir.filePath(QStringLiteral("ours.mvr"));
    ASSERT_TRUE(MvrExporter::exportToMvr(&ours.doc, ours.space, &ours.assets, oursPath, {}).ok);
    MvrImportSource ownImporter;
    const ImportReport own = ownImporter.scan(oursPath, ImportContext{});
    ASSERT_TRUE(own.ok) << own.error.toStdString();
    EXPECT_EQ(ImportReviewDialog::contentsText(own.categories), QStringLiteral("1 Truss  \u00B7  1 Hoist"));
    EXPECT_EQ(hoistShapeWarnings(own), QStringList()) << "a hoist of ours comes back whole";

    // A plain MVR hoist with a 3D shape and no rig entry, so there is nothing to rebuild the hoist
    // from and its shape is reported as not kept.
    const QByteArray support = "<Support uuid=\"" + mvrId(9).toLatin1() + "\" name=\"Hoist\"><Matrix>{1,0,0}{0,1,0}"
                               "{0,0,1}{0,0,0}</Matrix><Geometries><Geometry3D fileName=\"chain.glb\"/></Geometries>"
                               "</Support>";
    // The glb holds nothing but the asset header. Its being named as the hoist's geometry is
    // enough for the warning to count it.
    const QString otherPath = writeTo(dir, QStringLiteral("other.mvr"),
                                      makeZip({{"GeneralSceneDescription.xml", gsd(layer("Rig", support)), true},
                                               {"chain.glb", glbOfJson(R"({"asset":{"version":"2.0"}})"), false}}));
    MvrImportSource otherImporter;
    const ImportReport other = otherImporter.scan(otherPath, ImportContext{});
    ASSERT_TRUE(other.ok) << other.error.toStdString();
    EXPECT_EQ(hoistShapeWarnings(other),
              QStringList{QStringLiteral("Not used by VRO Quillet yet and not kept: hoist 3D shapes (1).")});
}

// Each row must fail in the scan with its exact sentence, without warnings, and leave the importer
// with nothing to apply.
TEST(MvrImportSource, DamagedAndHostileArchivesAreRefusedWithOneSentence)
{
    QTemporaryDir dir;
    // A sound scene description, so rows that use it fail because of the archive around it.
    const QByteArray oneFixture = gsd(layer("L", fixtureXml(1, "")));
    QByteArray encrypted = makeZip({{"GeneralSceneDescription.xml", oneFixture, false}});
    // In a zip file the flags stand at offset 6 of the local header and at offset 8 of the central
    // directory entry; bit 0 marks an encrypted entry. Both places are set so that the two headers
    // agree.
    put16(encrypted, 6, 1);
    put16(encrypted, centralAt(encrypted, 0) + 8, 1);
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<GroupObject uuid=\"" + mvrId(i).toLatin1() + "\"><ChildList>";
    // The groups are closed again, so the XML is well formed and its depth is what gets it
    // refused.
    for (int i = 0; i < 300; ++i)
        deep += "</ChildList></GroupObject>";
    // Fully expanded, "b" is just 60 characters, six times ten. The row therefore shows that a
    // document type is refused as such and not for the size it grows to.
    const QByteArray entities =
        "<?xml version=\"1.0\"?><!DOCTYPE g [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
        "<GeneralSceneDescription><Scene><Layers><Layer name=\"&b;\"/></Layers></Scene></GeneralSceneDescription>";
    QByteArray addresses;
    // The addresses alone number kMaxItems, and the fixture that holds them takes the file past
    // the limit. Using the constant keeps the row valid when the limit changes.
    for (int i = 0; i < MvrXmlReader::kMaxItems; ++i)
        addresses += "<Address break=\"0\">1</Address>";
    const QByteArray tooMany = gsd(layer("L", "<Fixture uuid=\"" + mvrId(1).toLatin1() + "\" name=\"F\"><Addresses>"
                                                 + addresses + "</Addresses></Fixture>"));
    struct Row
    {
        const char *name;
        QByteArray file; // empty: no file at all
        const char *error;
        // The expected message id. It is empty for the missing file and for the file without
        // objects.
        const char *key;
        // True just for a readable file with nothing in it, which is told apart from a file that
        // could not be read.
        bool nothing;
    };
    const Row rows[] = {
        {"missing file", QByteArray(), kCannotOpen, "", false},
        {"text renamed", "GeneralSceneDescription", kNotMvr, "mvr-import-failed", false},
        {"truncated zip", QByteArray("PK\x03\x04rest", 8), kNotMvr, "mvr-import-failed", false},
        {"no scene description", makeZip({{"other.xml", oneFixture, true}}), kNotMvr, "mvr-import-failed", false},
        {"scene description in a folder", makeZip({{"x/GeneralSceneDescription.xml", oneFixture, true}}), kNotMvr,
         "mvr-import-failed", false},
        {"bad xml", makeZip({{"GeneralSceneDescription.xml", "<GeneralSceneDescription><Scene>", true}}), kNotMvr,
         "mvr-import-failed", false},
        {"document type", makeZip({{"GeneralSceneDescription.xml", entities, true}}), kNotMvr, "mvr-import-failed",
         false},
        {"nested too deep", makeZip({{"GeneralSceneDescription.xml", gsd(layer("L", deep)), true}}), kNotMvr,
         "mvr-import-failed", false},
        {"encrypted", encrypted, kUnsupported, "mvr-import-failed", false},
        {"more items than allowed", makeZip({{"GeneralSceneDescription.xml", tooMany, true}}), kNotMvr,
         "mvr-import-failed", false},
        {"layers without objects", makeZip({{"GeneralSceneDescription.xml", gsd(layer("A", "") + layer("B", "")), true}}),
         kEmpty, "", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // No file is ever written as gone.mvr, so that row scans a path that does not exist.
        const QString path = row.file.isEmpty() ? dir.filePath(QStringLiteral("gone.mvr"))
                                                : writeTo(dir, QStringLiteral("bad.mvr"), row.file);
        MvrImportSource importer;
        const ImportReport report = importer.scan(path, ImportContext{});
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error, QString::fromUtf8(row.error));
        EXPECT_EQ(report.messageId, QString::fromLatin1(row.key));
        EXPECT_EQ(report.nothingToImport, row.nothing);
        // The report carries the file's name without its suffix even when the scan fails.
        EXPECT_EQ(report.name, QFileInfo(path).completeBaseName());
        EXPECT_TRUE(report.warnings.isEmpty());
        MvrDrawing drawing;
        // Applying after a failed scan has to be refused and must leave no undo step in the
        // drawing.
        const ImportOutcome outcome = importer.apply(report, {}, drawing.context);
        EXPECT_EQ(outcome.error, QStringLiteral("Nothing was scanned to import."));
        EXPECT_FALSE(drawing.doc.canUndo());
    }
}

// One importer scans a good file and then a bad one. If the failed scan kept the earlier content,
// applying would bring in good.mvr although the user picked another file.
TEST(MvrImportSource, AFailedScanForgetsTheEarlierOne)
{
    QTemporaryDir dir;
    const QString good = writeTo(dir, QStringLiteral("good.mvr"),
                                 makeZip({{"GeneralSceneDescription.xml", gsd(layer("L", fixtureXml(1, ""))), true}}));
    const QString bad = writeTo(dir, QStringLiteral("bad.mvr"), "nope");
    MvrImportSource importer;
    ASSERT_TRUE(importer.scan(good, ImportContext{}).ok);
    EXPECT_FALSE(importer.scan(bad, ImportContext{}).ok);
    MvrDrawing drawing;
    // An empty report is passed in, so the refusal has to come from what the importer itself
    // remembers.
    EXPECT_EQ(importer.apply({}, {}, drawing.context).error, QStringLiteral("Nothing was scanned to import."));
}

// Packs one file with many kinds of gap and loss, then checks the exact warnings, the options
// offered and what the import makes of it.
TEST(MvrImportSource, ReviewNamesWhatIsMissingAndWhatWillBeLost)
{
    QTemporaryDir dir;
    // Defines class 800, while the set below names class 999, so that reference leads nowhere.
    const QByteArray aux = "<AUXData><Class uuid=\"" + mvrId(800).toLatin1() + "\" name=\"Known\"/></AUXData>";
    // Spot.gdtf is not in the archive, and "Broken.gdtf" and "Broken" count as the same unreadable
    // type. Fixtures 2 and 3 have an empty spec and "Far" has none, which makes the three that
    // name no type. "Far" stands at 1e308 mm: finite, but at ten scene units to the millimetre
    // beyond the largest double. The set misses both its class and gone.glb, yet counts as one
    // object in the warning.
    const QByteArray content =
        fixtureXml(1, "Spot.gdtf") + fixtureXml(2, "") + fixtureXml(3, "") + fixtureXml(4, "Broken.gdtf")
        + fixtureXml(5, "Broken")
        + "<Fixture uuid=\"" + mvrId(6).toLatin1() + "\" name=\"Far\"><Matrix>{1,0,0}{0,1,0}{0,0,1}{1e308,0,0}</Matrix>"
          "<Focus>" + mvrId(400).toLatin1() + "</Focus><Gobo>g.png</Gobo></Fixture>"
        + "<SceneObject uuid=\"" + mvrId(7).toLatin1() + "\" name=\"Set\"><Classing>" + mvrId(999).toLatin1()
        + "</Classing><Geometries><Geometry3D fileName=\"gone.glb\"/><Geometry3D fileName=\"../../escape.glb\">"
          "<Matrix>{1,0,0}{0,-1,0}{0,0,1}{0,0,0}</Matrix></Geometry3D></Geometries></SceneObject>"
        + "<Truss uuid=\"" + mvrId(8).toLatin1() + "\" name=\"Bad matrix\"><Matrix>{nan,0,0}{0,1,0}{0,0,1}{0,0,0}"
          "</Matrix><Geometries><Geometry3D fileName=\"draco.glb\"/></Geometries></Truss>";
    // Six layers where the review lists five and then an ellipsis. The blank name appears there as
    // "unnamed".
    QStringList names{QStringLiteral("Truss"), QStringLiteral("Floor"), QStringLiteral(" "), QStringLiteral("FOH"),
                      QStringLiteral("Deck"), QStringLiteral("Tower")};
    QByteArray layers = layer(names[0].toLatin1(), content);
    for (int i = 1; i < names.size(); ++i)
        layers += layer(names[i].toLatin1(), "");
    // Requiring the extension is enough for the model to be reported; the file holds no mesh data.
    const QByteArray draco =
        glbOfJson(R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_draco_mesh_compression"]})");
    // Version 2.0 brings the warning about a newer format. The entry name that climbs out of its
    // folder matches the one used by the set, so its model is found in the archive.
    const QString path = writeTo(dir, QStringLiteral("rig.mvr"),
                                 makeZip({{"GeneralSceneDescription.xml", gsd(layers, aux, "2.0"), true},
                                          {"Broken.gdtf", "not a zip", false},
                                          {"../../escape.glb", gdtfFixture("box.glb"), false},
                                          {"draco.glb", draco, false}}));
    MvrImportSource importer;
    ImportReport report = importer.scan(path, ImportContext{});
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.format, QStringLiteral("MVR 2.0"));
    EXPECT_EQ(detail(report, "Created by"), QStringLiteral("Rigger"));
    EXPECT_EQ(detail(report, "Layers"), QStringLiteral("6 (Truss, Floor, unnamed, FOH, Deck, …)"));
    // Counts types and not fixtures: Spot is missing and Broken is unreadable, which makes two,
    // though three fixtures name them.
    EXPECT_EQ(detail(report, "Fixture types"), QStringLiteral("2 (1 missing from the file, 1 unreadable)"));
    // The order is part of what is checked, as the warnings are compared one by one by position.
    const QStringList expected{
        QStringLiteral("1 fixture type isn't in the file (Spot.gdtf). 1 fixture has no fixture type; choose below "
                       "whether to bring it in as a placeholder."),
        QStringLiteral("1 fixture type couldn't be read (Broken.gdtf). Its 2 fixtures have no fixture type; choose "
                       "below whether to bring them in as placeholders."),
        QStringLiteral("3 fixtures don't name a fixture type; choose below whether to bring them in as placeholders."),
        QStringLiteral("This file uses MVR 2.0, which is newer than VRO Quillet reads. Some things may be missing."),
        QStringLiteral("1 .glb model uses Draco compression, which VRO Quillet can't read yet (draco.glb). They're left "
                       "out."),
        QStringLiteral("1 object points to a class, hanging position or 3D shape that isn't in the file. It'll be "
                       "imported without it."),
        QStringLiteral("1 fixture is focused on focus points. The focus is kept, but the beams aren't re-aimed in the "
                       "drawing."),
        QStringLiteral("Not used by VRO Quillet yet and not kept: gobo images (1 fixture)."),
        QStringLiteral("1 3D model is placed mirrored in the file (../../escape.glb). They come in mirrored; check them "
                       "in the 3D view."),
        // The scene reader's own warnings follow, but for its version note.
        QStringLiteral("1 position/rotation value(s) could not be read and were placed at the origin with no rotation."),
    };
    EXPECT_EQ(report.warnings.size(), expected.size());
    // For an index past the end value() gives an empty string, so a report that is too short fails
    // the comparison without a crash.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(report.warnings.value(i), expected[i]) << i;
    // The newer version is already named in the importer's own words, so the scene reader's note
    // on it must not appear a second time.
    for (const QString &w : report.warnings)
        EXPECT_FALSE(w.startsWith(QStringLiteral("This file uses MVR version")));
    // One fixture with the missing type, two with the unreadable one and three that name none.
    EXPECT_EQ(importer.payload().fixturesWithoutType, 6);

    MvrDrawing drawing;
    importer.reviewOnGuiThread(report, drawing.context);
    const QList<ImportOption> options = importer.options(report);
    QStringList keys;
    for (const ImportOption &o : options)
        keys << o.key;
    // The order of the options is fixed here, and the checks that pick options by index rely on
    // it.
    EXPECT_EQ(keys, (QStringList{"existing", "layers", "missingGdtf", "classes", "scenery"}));
    EXPECT_FALSE(options[0].visible) << "nothing of the file is in an empty drawing";
    EXPECT_TRUE(options[2].visible);
    EXPECT_EQ(options[4].kind, int(ImportOption::Toggle));
    const ImportParams defaults = defaultImportParams(options);
    EXPECT_EQ(defaults.value("existing").toString(), QStringLiteral("update"));
    EXPECT_EQ(defaults.value("missingGdtf").toString(), QStringLiteral("placeholder"));
    EXPECT_EQ(defaults.value("scenery").toBool(), true);

    // The place the entry would land if its name were resolved against the archive's folder.
    // Something may already lie there, so the test compares before and after and does not demand
    // that it is absent.
    const QString outside = QDir(dir.path()).absoluteFilePath(QStringLiteral("../../escape.glb"));
    const bool existedBefore = QFileInfo::exists(outside);
    const ImportOutcome outcome = importer.apply(report, defaults, drawing.context);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(QFileInfo::exists(outside), existedBefore) << "archive names never become paths";
    // Five placeholders; the far fixture stays out; the set keeps its one
    // model, placed by its own matrix, so as a group of one part.
    EXPECT_EQ(drawing.all<LightingDevice>("LightingDevice").size(), 5u);
    // The one mesh is escape.glb: gone.glb is not in the archive, and the truss's model is left
    // out for its compression.
    const auto meshes = drawing.all<SceneObject3D>("SceneObject3D");
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->label(), QStringLiteral("escape"));
    auto *set = dynamic_cast<SceneGroup *>(meshes[0]->parentGroupLink().linkedObject());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->label(), QStringLiteral("Set"));
    // The determinant of the 3 by 3 part is negative when an odd number of axes is flipped. The
    // file gives the y axis as -1, so a positive value would mean the mirroring was lost.
    EXPECT_LT(glm::determinant(glm::dmat3(meshes[0]->worldMatrix())), 0.0) << "a mirrored model stays mirrored";
    // The asset's name keeps neither the folders nor the suffix of the archive entry.
    EXPECT_EQ(drawing.assets.metadata(meshes[0]->meshAssetId()).name, QStringLiteral("escape"));
}

// Reporting progress for each of the 3000 fixtures would flood the window, so the number of calls
// has to follow the percentage shown and not the number of objects.
TEST(MvrImportSource, ManyObjectsReportProgressOncePerPercent)
{
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content += fixtureXml(i, "");
    const QString path =
        writeTo(dir, QStringLiteral("big.mvr"), makeZip({{"GeneralSceneDescription.xml", gsd(layer("L", content)), true}}));
    MvrImportSource importer;
    MvrDrawing drawing;
    int placing = 0;
    // Set before the import runs, and counts just the texts of the fixture stage, so progress from
    // other stages does not alter the result.
    drawing.context.progress = [&](const QString &text, double, bool) {
        if (text.startsWith(QStringLiteral("Placing fixtures")))
            ++placing;
    };
    const ImportRun run = importFile(importer, path, drawing);
    ASSERT_TRUE(run.outcome.ok);
    EXPECT_EQ(run.outcome.summary, QStringLiteral("Imported big.mvr: 3000 fixtures."));
    // The two bounds guard opposite errors: one call per fixture would give 3000, while a stage
    // that reports just its start and end would stay far below 60.
    EXPECT_LE(placing, 66);
    EXPECT_GE(placing, 60);
}

TEST(MvrImportSource, DeepestAllowedNestingIsBuilt)
{
    QTemporaryDir dir;
    // Taken from the reader's own limit, so the test follows when kMaxDepth changes.
    const int depth = MvrXmlReader::kMaxDepth - 2;
    // The id lies far from the group ids, which start at 0, so the fixture does not share a UUID
    // with a group.
    QByteArray nested = fixtureXml(100000, "", "{1,0,0}{0,1,0}{0,0,1}{1,0,0}");
    // The nesting is built from the inside out: each turn wraps what is there, so the last group
    // made is the outermost.
    for (int i = 0; i < depth; ++i)
        nested = "<GroupObject uuid=\"" + mvrId(i).toLatin1() + "\"><Matrix>{1,0,0}{0,1,0}{0,0,1}{10,0,0}</Matrix>"
                 "<ChildList>" + nested + "</ChildList></GroupObject>";
    const QString path =
        writeTo(dir, QStringLiteral("deep.mvr"), makeZip({{"GeneralSceneDescription.xml", gsd(layer("L", nested)), true}}));
    MvrImportSource importer;
    MvrDrawing drawing;
    const ImportRun run = importFile(importer, path, drawing);
    ASSERT_TRUE(run.report.ok) << run.report.error.toStdString();
    ASSERT_TRUE(run.outcome.ok);
    const auto devices = drawing.all<LightingDevice>("LightingDevice");
    ASSERT_EQ(devices.size(), 1u);
    // Every group moves 10 mm along x, the fixture 1 mm more; 10 scene units a millimetre.
    EXPECT_NEAR(devices[0]->worldMatrix()[3][0], (10.0 * depth + 1.0) * 10.0, 1e-6);
    // Each nested group comes in as a group of its own, although all but the innermost hold
    // nothing but another group.
    EXPECT_EQ(drawing.all<SceneGroup>("SceneGroup").size(), size_t(depth));
}

// Fixtures take their first address as the patch, so several breaks deserve a warning there.
// Trusses and screens keep the whole list and must not raise one.
TEST(MvrImportSource, SeveralBreaksWarnOnlyForFixturesAndSayWhatIsKept)
{
    // Writes the same body for any kind of element, so rows differ just in kind and addresses. No
    // fixture type is given, which brings an unrelated warning for the fixtures.
    const auto withAddresses = [](const char *element, int id, const QByteArray &addresses) {
        return "<" + QByteArray(element) + " uuid=\"" + mvrId(id).toLatin1() + "\" name=\"O" + QByteArray::number(id)
             + "\"><Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,0}</Matrix><Addresses>" + addresses + "</Addresses></"
             + QByteArray(element) + ">";
    };
    // Three breaks, with the second address in the form universe.address: "2.1" is address 1 of
    // universe 2, or 513 counted through.
    const QByteArray three = "<Address break=\"0\">1</Address><Address break=\"1\">2.1</Address>"
                             "<Address break=\"2\">9</Address>";
    struct Row
    {
        const char *name;
        QByteArray content;
        // Null means that no warning about DMX breaks is expected.
        const char *warning;
    };
    const Row rows[] = {
        {"one fixture", withAddresses("Fixture", 1, three),
         "1 fixture is patched across more than one DMX break. The first address becomes the patch; the others are "
         "kept for export."},
        {"two fixtures and a truss", withAddresses("Fixture", 1, three) + withAddresses("Fixture", 2, three)
                                        + withAddresses("Truss", 3, three),
         "2 fixtures are patched across more than one DMX break. The first address becomes the patch; the others are "
         "kept for export."},
        {"other kinds keep every address", withAddresses("Truss", 3, three) + withAddresses("VideoScreen", 4, three),
         nullptr},
        {"one address each", withAddresses("Fixture", 1, "<Address break=\"0\">1</Address>"), nullptr},
    };
    QTemporaryDir dir;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = writeTo(dir, QStringLiteral("breaks.mvr"),
                                     makeZip({{"GeneralSceneDescription.xml", gsd(layer("L", row.content)), true}}));
        MvrImportSource importer;
        const ImportReport report = importer.scan(path, ImportContext{});
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        QStringList breakWarnings;
        // The missing fixture types also cause warnings, so just those that mention a DMX break
        // are collected.
        for (const QString &w : report.warnings) {
            if (w.contains(QStringLiteral("DMX break")))
                breakWarnings.append(w);
        }
        // The whole list is compared, so two fixtures must share one sentence with their count,
        // and the truss beside them must not raise it to 3.
        EXPECT_EQ(breakWarnings, row.warning ? QStringList{QString::fromLatin1(row.warning)} : QStringList{});
    }
}
