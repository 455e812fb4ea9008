// MVR export: documents with fixtures, trusses, a hoist and plain drawing
// objects written to a file, checked against the schema and read back.

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrArchiveWriter.h"
#include "exchange/mvr/MvrExportCollector.h"
#include "exchange/mvr/MvrIdentity.h"
#include "scene/data/document/MvrAttributeGroup.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrPhrases.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "tests/exchange/MvrTestSupport.h"
#include "tests/scene/data/HoistTestFixtures.h"
#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace VRO;
using namespace vro_test;

namespace {

// Builds a drawing in memory, exports it with MvrExporter, then opens the archive and compares the
// scene read back with the drawing. The helpers of the fixture class add objects to whichever
// space its pointer names, so tests that loop over rows often swap in a new space to start without
// members. exportTo and readBack make the round trip, and readBack also checks the XML against the
// schema. Other tests call the collector directly or compare preview counts with a real export.
// setValue sets attributes by name and reports a name the object doesn't have.
void setValue(DocumentObject *object, const char *name, const QVariant &value)
{
    Attribute *a = object->attributeByName(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    a->fromVariant(value);
}

// In scene units, of which ten make a millimetre, so the short sides are 100 mm long.
const std::vector<glm::dvec3> kTriangle{{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}};

// gtest makes a new instance for each test, so document, store and folder start empty every time.
// Rows inside one test share them.
class MvrExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        space = doc.addObject<GeneralSceneDescription>();
        // The bytes are no readable fixture type. The tests that depend on DMX modes therefore
        // work from the dmxModes value each device carries.
        gdtfId = assets.importRawData(QByteArray("not a real fixture type but bytes"), QStringLiteral("application/zip"),
                                      QStringLiteral("Spot.gdtf"));
        ASSERT_FALSE(gdtfId.isEmpty());
    }

    // A lighting device whose part names the fixture type `archiveId`.
    LightingDevice *fixture(const glm::dvec3 &at, const QString &archiveId, int universe, int address,
                            const QString &mode = QStringLiteral("Mode 1"))
    {
        auto *device = doc.addObject<LightingDevice>();
        // Applied before any values are set, because setValue fails on an attribute the object
        // doesn't have.
        device->applySchemaFromType(ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device")));
        device->setLocation(at);
        // Numbered through the whole test, so the second device is "Spot 2", a name that some
        // expected messages quote.
        device->setLabel(QStringLiteral("Spot %1").arg(++made));
        setValue(device, "universe", universe);
        setValue(device, "address", address);
        setValue(device, "dmxModes", QStringList{QStringLiteral("Mode 1"), QStringLiteral("Mode 2")});
        setValue(device, "mode", mode);
        // The fixture type hangs on the asset, which the device reaches through its part. Each
        // device gets an asset of its own, so two devices of one type share nothing but the
        // archive id. An empty id makes a fixture without a type.
        auto *asset = doc.addObject<Asset>();
        asset->setName(QStringLiteral("Spot"));
        setValue(asset, "GdtfArchiveId", archiveId);
        auto *part = doc.addObject<AssetInstance>();
        part->symbolAsset().setLink(asset);
        device->addChild(part);
        space->addMember(device);
        return device;
    }

    // Pass false for an object meant for a group; the caller then has to link group and child in
    // both directions.
    SceneObject3D *mesh(const std::vector<glm::dvec3> &vertices, bool addToSpace = true)
    {
        auto *m = doc.addObject<SceneObject3D>();
        m->setMesh(vertices, {});
        if (addToSpace)
            space->addMember(m);
        return m;
    }

    // Stands for the drawing-only items that MVR can't carry. The label turns up in the detail
    // text of the export result.
    LineObject *line()
    {
        auto *l = doc.addObject<LineObject>();
        l->setLabel(QStringLiteral("Centre line"));
        l->setEndPoint({1000, 0, 0});
        space->addMember(l);
        return l;
    }

    // Reads the space pointer at the time of the call, so it exports whichever space the test set
    // last.
    MvrExportResult exportTo(const QString &path, const MvrExportOptions &options = {})
    {
        return MvrExporter::exportToMvr(&doc, space, &assets, path, options);
    }

    // Opens the written archive, validates the scene description and reads it.
    MvrScene readBack(const QString &path, MvrArchiveReader &archive, bool validate = true)
    {
        // The checks are EXPECT because the function returns a value. After a failure the scene
        // may be empty, so callers assert sizes before they index into it.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QString error;
        bool unsupported = false;
        EXPECT_TRUE(archive.open(f.readAll(), &error, &unsupported)) << error.toStdString();
        EXPECT_TRUE(archive.hasSceneXml());
        QString lint;
        // Turned off by tests that carry foreign elements, which the schema doesn't have to allow.
        if (validate) {
            EXPECT_TRUE(validatesAgainstMvrSchema(archive.sceneXml(), &lint)) << lint.toStdString();
        }
        MvrScene scene;
        QList<QString> warnings;
        EXPECT_TRUE(MvrXmlReader::read(archive.sceneXml(), scene, warnings, &error)) << error.toStdString();
        return scene;
    }

    Document doc;
    // The space that the helpers fill and exportTo exports.
    GeneralSceneDescription *space = nullptr;
    DocumentAssetStore assets;
    QString gdtfId;
    QTemporaryDir dir;
    int made = 0;
};

// Searches depth first, a parent before its children, and returns the first match or null. The
// pointer goes into the given vector, so the scene has to outlive it and stay unchanged.
const MvrObject *findByName(const std::vector<MvrObject> &objects, const QString &name)
{
    for (const MvrObject &o : objects) {
        if (o.name == name)
            return &o;
        if (const MvrObject *c = findByName(o.children, name))
            return c;
    }
    return nullptr;
}

TEST_F(MvrExportTest, RigWithFixturesTrussHoistAndDrawingObjectsReadsBack)
{
    LightingDevice *a = fixture({12000, -5000, 60000}, gdtfId, 2, 1);
    // Same type as the first fixture but in its other mode, so the file must share the type while
    // keeping the modes apart.
    LightingDevice *b = fixture({20000, -5000, 60000}, gdtfId, 2, 20, QStringLiteral("Mode 2"));
    RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000, {0, 0, 65000});
    truss->setLabel(QStringLiteral("Truss A"));
    space->addMember(truss);
    HoistObject *hoist = VRO::testing::addHoist(doc, {0, 0, 80000}, 25000);
    hoist->setLabel(QStringLiteral("Hoist 1"));
    space->addMember(hoist);
    line();

    std::vector<std::pair<QString, double>> reports;
    MvrExportOptions options;
    // The callback writes into the local list by reference, which is fine as the export runs
    // within this function.
    options.progress = [&](const QString &text, double fraction) { reports.emplace_back(text, fraction); };
    const QString path = dir.filePath(QStringLiteral("show.mvr"));
    const MvrExportResult result = exportTo(path, options);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.counts.fixtures, 2);
    EXPECT_EQ(result.counts.fixtureTypes, 1);
    EXPECT_EQ(result.counts.trusses, 1);
    EXPECT_EQ(result.counts.hoists, 1);
    EXPECT_EQ(result.counts.twoDOnly, 1);
    EXPECT_EQ(result.counts.withoutGdtf, 0);
    // Two fixtures, the truss and the hoist are the four objects; the line is the one skipped.
    EXPECT_EQ(result.objects, 4);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_TRUE(result.notes.contains(
        QStringLiteral("1 drawing-only item (lines, text, dimensions, 2D symbols) isn't part of MVR and was left out.")));
    EXPECT_TRUE(result.details.contains(QStringLiteral("Drawing-only item left out: Centre line")));
    EXPECT_TRUE(result.notes.contains(QStringLiteral("Truss, hoist, deck and drape sizes, weights and load data aren't "
                                                     "part of MVR. Those items went across as 3D shapes.")));

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().first, QStringLiteral("Collecting objects…"));
    // The final report has to be exactly 1.0, and the loop below makes sure that the fraction
    // never goes back.
    EXPECT_EQ(reports.back(), std::make_pair(QStringLiteral("Writing MVR file…"), 1.0));
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].second, reports[i].second) << reports[i].first.toStdString();

    MvrArchiveReader archive;
    const MvrScene scene = readBack(path, archive);
    EXPECT_EQ(scene.provider, QStringLiteral("VRO Quillet"));
    // Indexed by the object's kind. countKinds adds to the array, so calling it for each layer
    // gives a total for the file.
    std::array<int, 8> kinds{};
    for (const MvrLayer &layer : scene.layers)
        MvrScene::countKinds(layer.objects, kinds);
    EXPECT_EQ(kinds[MvrObject::Fixture], 2);
    EXPECT_EQ(kinds[MvrObject::Truss], 1);
    EXPECT_EQ(kinds[MvrObject::Support], 1);
    EXPECT_EQ(kinds[MvrObject::SceneObject], 0);
    ASSERT_EQ(scene.layers.size(), 1);
    // None of the objects was given a design layer, and they come out together in one layer of
    // this name.
    EXPECT_EQ(scene.layers[0].name, QStringLiteral("Default"));

    for (LightingDevice *device : {a, b}) {
        const MvrObject *o = findByName(scene.layers[0].objects, device->label());
        ASSERT_NE(o, nullptr);
        const MvrMatrix expected = MvrMat::docMatToMvr(device->worldMatrix());
        // Elements 9 to 11 of the matrix are the position. The rotation isn't compared here.
        for (int i = 9; i < 12; ++i)
            EXPECT_NEAR(o->matrix.m[size_t(i)], expected.m[size_t(i)], 1e-6);
        EXPECT_FALSE(o->gdtfSpec.isEmpty());
        // The name in the XML has to lead to an entry of the archive; otherwise a reader would
        // find a fixture without its type.
        EXPECT_FALSE(archive.resolve(o->gdtfSpec, true).isEmpty()) << o->gdtfSpec.toStdString();
        // A fixture takes its shape from its fixture type, so it carries no geometry of its own.
        EXPECT_TRUE(o->geometries.isEmpty());
    }
    const MvrObject *fa = findByName(scene.layers[0].objects, a->label());
    const MvrObject *fb = findByName(scene.layers[0].objects, b->label());
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->gdtfMode, QStringLiteral("Mode 1"));
    EXPECT_EQ(fb->gdtfMode, QStringLiteral("Mode 2"));
    // Two modes of one type refer to the same archive file.
    EXPECT_EQ(fa->gdtfSpec, fb->gdtfSpec);
    ASSERT_EQ(fa->addresses.size(), 1);
    // MVR counts addresses through all universes: universe 2, address 1 is (2 - 1) * 512 + 1 =
    // 513. Address 20 in the same universe gives 532 below.
    EXPECT_EQ(fa->addresses[0].address, 513);
    ASSERT_EQ(fb->addresses.size(), 1);
    EXPECT_EQ(fb->addresses[0].address, 532);

    const MvrObject *h = findByName(scene.layers[0].objects, QStringLiteral("Hoist 1"));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->hasChainLength);
    // chainDrop is in scene units and the file holds millimetres, hence the division by ten.
    EXPECT_NEAR(h->chainLength, hoist->chainDrop() / 10.0, 1e-9);
    const MvrObject *t = findByName(scene.layers[0].objects, QStringLiteral("Truss A"));
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->geometries.isEmpty());
    for (const MvrGeometry &g : t->geometries)
        EXPECT_FALSE(archive.resolve(g.fileName, false).isEmpty()) << g.fileName.toStdString();
}

TEST_F(MvrExportTest, CollectedElementsCarryAPlacementAndAGeometryListUnlessFixtures)
{
    fixture({12000, -5000, 60000}, gdtfId, 2, 1);
    // Without a fixture type this one must be collected as a scene object, which the kind counts
    // at the end confirm.
    fixture({20000, -5000, 60000}, QString(), 2, 20);
    space->addMember(VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000, {0, 0, 65000}));
    space->addMember(VRO::testing::addHoist(doc, {0, 0, 80000}, 25000));

    // The collector is called without the exporter around it, so no file is saved. This looks at
    // the elements before they turn into XML.
    MvrArchiveWriter writer;
    const MvrCollectResult result = MvrExportCollector::collect(&doc, space, &assets, {}, writer);
    std::array<int, 8> kinds{};
    for (const MvrLayer &layer : result.scene.layers) {
        MvrScene::countKinds(layer.objects, kinds);
        MvrScene::forEachObject(layer.objects, [](const MvrObject &o) {
            EXPECT_TRUE(o.hasMatrix) << o.name.toStdString();
            // Every kind except a fixture has to carry the geometry list; a fixture must not.
            EXPECT_EQ(o.hasGeometries, o.kind != MvrObject::Fixture) << o.name.toStdString() << " kind " << int(o.kind);
        });
    }
    EXPECT_EQ(kinds[MvrObject::Fixture], 1);
    EXPECT_EQ(kinds[MvrObject::SceneObject], 1);
    EXPECT_EQ(kinds[MvrObject::Truss], 1);
    EXPECT_EQ(kinds[MvrObject::Support], 1);
}

TEST_F(MvrExportTest, FixtureHungOnTrussIsItsChildWithRelativePlacement)
{
    // The truss is turned by 0.5, so the child's placement has to undo a rotation as well as a
    // shift. With a plain truss a mistake in the order of the matrices could go unnoticed.
    RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000, {1000, 2000, 65000}, 0.5);
    truss->setLabel(QStringLiteral("Truss A"));
    space->addMember(truss);
    LightingDevice *device = fixture({5000, 2000, 60000}, gdtfId, 1, 1);
    device->attachParentLink().setLink(truss);
    const glm::dmat4 world = device->worldMatrix();

    const QString path = dir.filePath(QStringLiteral("hung.mvr"));
    ASSERT_TRUE(exportTo(path).ok);
    MvrArchiveReader archive;
    const MvrScene scene = readBack(path, archive);
    ASSERT_EQ(scene.layers.size(), 1);
    // One object at the top: the fixture must not also stand beside the truss it hangs from.
    ASSERT_EQ(scene.layers[0].objects.size(), 1u);
    const MvrObject &top = scene.layers[0].objects[0];
    EXPECT_EQ(top.kind, MvrObject::Truss);
    ASSERT_EQ(top.children.size(), 1u);
    EXPECT_EQ(top.children[0].kind, MvrObject::Fixture);
    // Parent times child must give the world placement that was taken before the export, so the
    // child's matrix is relative to the truss.
    const MvrMatrix composed = MvrMat::multiply(top.matrix, top.children[0].matrix);
    const MvrMatrix expected = MvrMat::docMatToMvr(world);
    for (int i = 9; i < 12; ++i)
        EXPECT_NEAR(composed.m[size_t(i)], expected.m[size_t(i)], 1e-3);
}

// A file's layer carries its objects' children, so only a fixture on the
// truss's own layer (or on none) travels as its child.
TEST_F(MvrExportTest, FixtureHungOnATrussOfAnotherLayerStaysOnItsOwn)
{
    auto *rigging = doc.addObject<DesignLayer>();
    rigging->setName(QStringLiteral("Rigging"));
    auto *lighting = doc.addObject<DesignLayer>();
    lighting->setName(QStringLiteral("Lighting"));
    struct Row
    {
        const char *name;
        DesignLayer *fixtureLayer;
        QStringList layers; // "layer: top-level objects (children)"
    };
    const Row rows[] = {
        {"another layer", lighting, {"Rigging: Truss A ()", "Lighting: Head ()"}},
        {"the same layer", rigging, {"Rigging: Truss A (Head)"}},
        {"no layer", nullptr, {"Rigging: Truss A (Head)"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000, {1000, 2000, 65000}, 0.5);
        truss->setLabel(QStringLiteral("Truss A"));
        truss->designLayerLink().setLink(rigging);
        space->addMember(truss);
        LightingDevice *device = fixture({5000, 2000, 60000}, gdtfId, 1, 1);
        device->setLabel(QStringLiteral("Head"));
        // A null link leaves the fixture without a layer, which is the third row.
        device->designLayerLink().setLink(row.fixtureLayer);
        device->attachParentLink().setLink(truss);
        const glm::dmat4 world = device->worldMatrix();

        const QString path = dir.filePath(QStringLiteral("hung.mvr"));
        // The result is kept until both objects have left the space, since the rows go on using
        // the same space.
        const bool written = exportTo(path).ok;
        // Each row exports its own two objects.
        space->removeMember(truss);
        space->removeMember(device);
        ASSERT_TRUE(written);
        MvrArchiveReader archive;
        const MvrScene scene = readBack(path, archive);
        QStringList layers;
        // Points into scene, which lives until the end of the row.
        const MvrObject *head = nullptr;
        MvrMatrix headWorld;
        for (const MvrLayer &layer : scene.layers) {
            for (const MvrObject &top : layer.objects) {
                QStringList children;
                for (const MvrObject &child : top.children) {
                    children << child.name;
                    if (child.name == QStringLiteral("Head")) {
                        head = &child;
                        // A child's matrix is relative to its parent, so its world placement is
                        // the product. At the top level the object's own matrix already is the
                        // world placement.
                        headWorld = MvrMat::multiply(top.matrix, child.matrix);
                    }
                }
                if (top.name == QStringLiteral("Head")) {
                    head = &top;
                    headWorld = top.matrix;
                }
                // Putting layer, object and children into one string lets a single comparison
                // check both the layer and the nesting.
                layers << QStringLiteral("%1: %2 (%3)").arg(layer.name, top.name, children.join(QLatin1Char(',')));
            }
        }
        EXPECT_EQ(layers, row.layers);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->kind, MvrObject::Fixture);
        const MvrMatrix expected = MvrMat::docMatToMvr(world);
        for (int i = 9; i < 12; ++i)
            EXPECT_NEAR(headWorld.m[size_t(i)], expected.m[size_t(i)], 1e-3);
    }
}

// A fixture whose type can't be found still travels, as a plain scene object, and a warning says
// so. Problems with the mode or the address leave it a fixture. The wording changes between one
// and several, so both forms are listed.
TEST_F(MvrExportTest, FixtureTypeProblemsDowngradeAndWarn)
{
    struct Row
    {
        const char *name;
        // Runs after the new space is in place, because the helpers add to whatever space is
        // current.
        std::function<void()> setUp;
        int fixtures;
        int withoutGdtf;
        // Null means that the export must give no warnings at all.
        const char *warning;
    };
    // "mode 2" differs from the listed "Mode 2" only in case and still counts as unlisted. In the
    // clash row both fixtures sit on universe 3, address 1, shown as 3.001, and both are counted.
    const Row rows[] = {
        {"typed", [&] { fixture({0, 0, 0}, gdtfId, 1, 1); }, 1, 0, nullptr},
        {"type missing from the store", [&] { fixture({0, 0, 0}, QStringLiteral("missing-id"), 1, 1); }, 0, 1,
         "1 fixture has no fixture type (GDTF) and was exported as a plain 3D object."},
        {"no fixture type at all", [&] { fixture({0, 0, 0}, QString(), 1, 1); }, 0, 1,
         "1 fixture has no fixture type (GDTF) and was exported as a plain 3D object."},
        {"mode the type does not list",
         [&] { fixture({0, 0, 0}, gdtfId, 1, 1, QStringLiteral("mode 2")); }, 1, 0,
         "1 fixture has a DMX mode its fixture type (GDTF) doesn't list. It was exported in the fixture type's first "
         "mode."},
        {"two untyped",
         [&] {
             fixture({0, 0, 0}, QString(), 1, 1);
             fixture({0, 0, 0}, QString(), 1, 100);
         },
         0, 2, "2 fixtures have no fixture type (GDTF) and were exported as plain 3D objects."},
        {"patch clash",
         [&] {
             fixture({0, 0, 0}, gdtfId, 3, 1);
             fixture({0, 0, 0}, gdtfId, 3, 1);
         },
         2, 0, "2 fixtures share a DMX address with another fixture (e.g. 3.001). The console will show a patch clash."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh space per row: only its members are exported.
        space = doc.addObject<GeneralSceneDescription>();
        row.setUp();
        const MvrExportResult result = exportTo(dir.filePath(QStringLiteral("row.mvr")));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.counts.fixtures, row.fixtures);
        EXPECT_EQ(result.counts.withoutGdtf, row.withoutGdtf);
        // Each downgraded fixture is counted here as well, and the rows hold no other scene
        // objects.
        EXPECT_EQ(result.counts.sceneObjects, row.withoutGdtf);
        if (row.warning) {
            EXPECT_TRUE(result.warnings.contains(QString::fromUtf8(row.warning))) << result.warnings.join('\n').toStdString();
        } else {
            EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
        }
    }
}

// previewCombos returns the counts for all four settings of visibleOnly and scenery at once. The
// second half runs a real export with each setting and expects equal counts, so a change to the
// rules of one side has to be made to the other as well.
TEST_F(MvrExportTest, PreviewCountsEveryCombinationInOneWalk)
{
    LightingDevice *hidden = fixture({0, 0, 0}, gdtfId, 1, 1);
    // Counts for the two entries that include hidden objects and drops out of the other two.
    hidden->setVisible(false);
    mesh(kTriangle);
    auto *group = doc.addObject<SceneGroup>();
    space->addMember(group);
    // Not added to the space directly: it is reached only through its group and must not be
    // counted twice.
    SceneObject3D *inner = mesh(kTriangle, false);
    group->childrenLink().addLink(inner);
    inner->parentGroupLink().setLink(group);
    line();
    auto *screenType = doc.addObject<ObjectType>();
    // Blanks and lower case are deliberate: the type name has to be recognised as a video screen
    // all the same.
    screenType->setName(QStringLiteral("  led screen "));
    SceneObject3D *screen = mesh(kTriangle);
    screen->objectTypeLink().setLink(screenType);
    mesh({{0, 0, 0}, {1, 0, 0}}); // too few vertices: neither exported nor drawing-only

    const std::array<MvrExportCounts, 4> c = MvrExporter::previewCombos(&doc, space, {});
    // Entry j: visibleOnly * 2 + scenery.
    const int fixtures[4] = {1, 1, 0, 0};
    const int sceneObjects[4] = {0, 2, 0, 2}; // the mesh and the mesh-only group
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(c[size_t(j)].fixtures, fixtures[j]);
        EXPECT_EQ(c[size_t(j)].fixtureTypes, fixtures[j]);
        EXPECT_EQ(c[size_t(j)].sceneObjects, sceneObjects[j]);
        // The screen counts as a video screen in all four entries, so it isn't scenery that can be
        // switched off.
        EXPECT_EQ(c[size_t(j)].videoScreens, 1);
        // A group that holds only meshes goes out as one scene object instead of a group.
        EXPECT_EQ(c[size_t(j)].groups, 0);
        EXPECT_EQ(c[size_t(j)].twoDOnly, 1);
    }
    // Without a document the preview gives zeros instead of failing.
    EXPECT_EQ(MvrExporter::previewCombos(nullptr, space, {}), (std::array<MvrExportCounts, 4>{}));

    // The export of each combination agrees with its preview.
    for (int j = 0; j < 4; ++j) {
        MvrExportOptions options;
        // Takes the index apart again: j = 3 is visible only with scenery, j = 1 is everything
        // with scenery.
        options.visibleOnly = j >= 2;
        options.scenery = j % 2 == 1;
        const MvrExportResult r = exportTo(dir.filePath(QStringLiteral("combo%1.mvr").arg(j)), options);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.counts, c[size_t(j)]) << j;
    }
}

TEST_F(MvrExportTest, PreviewFixtureTypesAreDistinctArchivesPerCombination)
{
    const QString otherId = assets.importRawData(QByteArray("another fixture type"), QStringLiteral("application/zip"),
                                                 QStringLiteral("Wash.gdtf"));
    ASSERT_FALSE(otherId.isEmpty());
    // Two assets naming one fixture type count once; a type only a hidden
    // fixture has counts only where hidden objects go too.
    fixture({0, 0, 0}, gdtfId, 1, 1);
    fixture({1000, 0, 0}, gdtfId, 1, 50);
    fixture({2000, 0, 0}, otherId, 1, 100)->setVisible(false);
    // Kept in a variable because the last part of the test removes this fixture again.
    LightingDevice *visibleOther = fixture({3000, 0, 0}, otherId, 2, 1);
    fixture({4000, 0, 0}, QString(), 2, 50);
    auto *group = doc.addObject<SceneGroup>();
    group->setVisible(false);
    space->addMember(group);
    // The helper has already put this fixture into the space. Being in a hidden group must hide it
    // although its own flag says visible.
    LightingDevice *grouped = fixture({5000, 0, 0}, gdtfId, 2, 100);
    group->childrenLink().addLink(grouped);
    grouped->parentGroupLink().setLink(group);

    const std::array<MvrExportCounts, 4> c = MvrExporter::previewCombos(&doc, space, {});
    // Five fixtures have a type. Visible only leaves three, without the hidden one and the one in
    // the hidden group.
    const int fixtures[4] = {5, 5, 3, 3};
    // Hiding changes nothing yet, since a visible fixture of the second type remains.
    const int types[4] = {2, 2, 2, 2};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(c[size_t(j)].fixtures, fixtures[j]);
        EXPECT_EQ(c[size_t(j)].fixtureTypes, types[j]);
        // The untyped fixture is counted in all four entries, with scenery or without.
        EXPECT_EQ(c[size_t(j)].withoutGdtf, 1);
        MvrExportOptions options;
        options.visibleOnly = j >= 2;
        options.scenery = j % 2 == 1;
        const MvrExportResult r = exportTo(dir.filePath(QStringLiteral("types%1.mvr").arg(j)), options);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.counts, c[size_t(j)]);
    }

    // With the only visible fixture of the other type gone, hiding leaves one type.
    doc.removeObject(visibleOther->id());
    const std::array<MvrExportCounts, 4> after = MvrExporter::previewCombos(&doc, space, {});
    EXPECT_EQ(after[0].fixtureTypes, 2);
    // The only fixture of the second type left is hidden, so the visible-only count falls to one
    // while the full count stays at two.
    EXPECT_EQ(after[2].fixtureTypes, 1);
}

TEST_F(MvrExportTest, SelectionExportsTheSelectedObjectsOnly)
{
    LightingDevice *a = fixture({0, 0, 0}, gdtfId, 1, 1);
    fixture({1000, 0, 0}, gdtfId, 1, 50);
    MvrExportOptions options;
    options.selectionOnly = true;
    // A part of the device stands for the device; naming it twice counts once.
    options.selection = {a->childrenLink().linkedObjects().front()->id(), a->id()};
    const std::array<MvrExportCounts, 4> c = MvrExporter::previewCombos(&doc, space, options);
    // Entry 3 is visible only with scenery. The selection from the options applies to the preview
    // just as it does to the export.
    EXPECT_EQ(c[3].fixtures, 1);
    const MvrExportResult r = exportTo(dir.filePath(QStringLiteral("sel.mvr")), options);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.counts.fixtures, 1);
    EXPECT_EQ(r.objects, 1);
}

TEST_F(MvrExportTest, MeshShapesShareOneGeneratedModel)
{
    SceneObject3D *m1 = mesh(kTriangle);
    SceneObject3D *m2 = mesh(kTriangle);
    // Only the placement differs. The shape is stored in the object's own frame, so both can use
    // one model.
    m2->setLocation({5000, 0, 0});
    m1->setLabel(QStringLiteral("Riser"));
    m2->setLabel(QStringLiteral("Riser"));
    const QString path = dir.filePath(QStringLiteral("meshes.mvr"));
    const MvrExportResult r = exportTo(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.counts.sceneObjects, 2);
    MvrArchiveReader archive;
    const MvrScene scene = readBack(path, archive);
    ASSERT_EQ(scene.layers.size(), 1);
    ASSERT_EQ(scene.layers[0].objects.size(), 2u);
    // The difference in position below relies on the objects coming out in the order in which they
    // were added.
    const MvrObject &o1 = scene.layers[0].objects[0];
    const MvrObject &o2 = scene.layers[0].objects[1];
    ASSERT_EQ(o1.geometries.size(), 1);
    ASSERT_EQ(o2.geometries.size(), 1);
    EXPECT_EQ(o1.geometries[0].fileName, o2.geometries[0].fileName);
    EXPECT_FALSE(archive.resolve(o1.geometries[0].fileName, false).isEmpty());
    EXPECT_NEAR(o2.matrix.m[9] - o1.matrix.m[9], 500.0, 1e-6); // 5000 scene units are 500 mm
}

// Equal rig pieces standing at other places and turns are one model in the
// archive, however their frames round; a piece of another shape is its own.
TEST_F(MvrExportTest, EqualRigPiecesAnywhereShareOneModel)
{
    struct Place
    {
        glm::dvec3 at;
        double turn;
    };
    // Uneven positions and turns make the coordinates round differently at each place. Models
    // compared on unrounded world coordinates would come out as four.
    const Place places[] = {{{0, 0, 80000}, 0.0},
                            {{12345.6, -987.65, 80000}, 0.7},
                            {{-33333.3, 4444.4, 91234.5}, 2.5},
                            {{98765.4, 54321.1, 80000}, -1.1}};
    struct Case
    {
        const char *name;
        // The piece at the place, or one of another shape there.
        std::function<SceneObject *(const Place &, int, bool)> make;
    };
    // The other piece is a hoist with a drop of 40000 instead of 25000, or a truss of 20000
    // instead of 30000.
    const Case cases[] = {
        {"hoists",
         [&](const Place &p, int i, bool other) -> SceneObject * {
             HoistObject *hoist = VRO::testing::addHoist(doc, p.at, other ? 40000 : 25000);
             hoist->setRotation({0, 0, p.turn});
             hoist->setLabel(QStringLiteral("Hoist %1").arg(i));
             return hoist;
         }},
        {"trusses",
         [&](const Place &p, int i, bool other) -> SceneObject * {
             RigMemberObject *truss =
                 VRO::testing::makeTruss(&doc, QStringLiteral("Square"), other ? 20000 : 30000, p.at, p.turn);
             truss->setLabel(QStringLiteral("Truss %1").arg(i));
             return truss;
         }},
    };
    // The space isn't replaced between the cases, so the second export holds the hoists as well.
    // Lookups go by label, which keeps the two kinds apart.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList labels;
        int i = 0;
        for (const Place &p : places) {
            // The counter goes up before the call, so the labels run from 1 to 4 and the odd piece
            // is 5. They must be unique for findByName.
            SceneObject *piece = c.make(p, ++i, false);
            space->addMember(piece);
            labels << piece->label();
        }
        SceneObject *other = c.make({{0, 20000, 80000}, 0.0}, ++i, true);
        space->addMember(other);

        const QString path = dir.filePath(QStringLiteral("%1.mvr").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(exportTo(path).ok);
        MvrArchiveReader archive;
        const MvrScene scene = readBack(path, archive);
        ASSERT_EQ(scene.layers.size(), 1);
        // A set keeps equal names once, so a size of 1 means that all four pieces name the same
        // file.
        QSet<QString> files;
        for (const QString &label : std::as_const(labels)) {
            const MvrObject *o = findByName(scene.layers[0].objects, label);
            ASSERT_NE(o, nullptr) << label.toStdString();
            ASSERT_EQ(o->geometries.size(), 1);
            files.insert(o->geometries[0].fileName);
        }
        EXPECT_EQ(files.size(), 1) << QStringList(files.values()).join(QStringLiteral(", ")).toStdString();
        const MvrObject *o = findByName(scene.layers[0].objects, other->label());
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->geometries.size(), 1);
        EXPECT_FALSE(files.contains(o->geometries[0].fileName)) << "another shape has a model of its own";
    }
}

TEST_F(MvrExportTest, LayersFollowStackOrderThenFirstAppearance)
{
    auto *upper = doc.addObject<DesignLayer>();
    upper->setName(QStringLiteral("Upper"));
    // The upper layer is created first and its fixture comes first too, so sorting by appearance
    // alone would give the wrong order. The stack order 2 before 5 has to decide.
    upper->setStackOrder(5);
    auto *lower = doc.addObject<DesignLayer>();
    lower->setName(QStringLiteral("Lower"));
    lower->setStackOrder(2);
    fixture({0, 0, 0}, gdtfId, 1, 1)->designLayerLink().setLink(upper);
    fixture({0, 0, 0}, gdtfId, 1, 50)->designLayerLink().setLink(lower);
    const QString path = dir.filePath(QStringLiteral("layers.mvr"));
    ASSERT_TRUE(exportTo(path).ok);
    MvrArchiveReader archive;
    const MvrScene scene = readBack(path, archive);
    ASSERT_EQ(scene.layers.size(), 2);
    EXPECT_EQ(scene.layers[0].name, QStringLiteral("Lower"));
    EXPECT_EQ(scene.layers[1].name, QStringLiteral("Upper"));
}

TEST_F(MvrExportTest, FailuresGiveOneSentenceAndLeaveEarlierFiles)
{
    const QString existing = dir.filePath(QStringLiteral("keep.mvr"));
    {
        // The inner block closes the file, so its contents are on disk before any export runs.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    fixture({0, 0, 0}, gdtfId, 1, 1);
    struct Row
    {
        const char *name;
        Document *doc;
        GeneralSceneDescription *space;
        DocumentAssetStore *assets;
        QString path;
        const char *error;
    };
    const QString noFolder = dir.filePath(QStringLiteral("no/such/folder/out.mvr"));
    // The first three rows leave out one needed pointer each and aim at the existing file, which
    // must still hold its contents at the end.
    const Row rows[] = {
        {"no document", nullptr, space, &assets, existing,
         "Couldn't write the MVR file: there is no open drawing to export."},
        {"no space", &doc, nullptr, &assets, existing, "Couldn't write the MVR file: there is no open drawing to export."},
        {"no asset store", &doc, space, nullptr, existing,
         "Couldn't write the MVR file: the drawing's embedded files aren't available."},
        {"blank path", &doc, space, &assets, QStringLiteral("   "),
         "Couldn't write the MVR file. Check the folder exists and you have permission to save there."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const MvrExportResult r = MvrExporter::exportToMvr(row.doc, row.space, row.assets, row.path, {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QString::fromUtf8(row.error));
        // These calls are refused before anything is collected, so no counts come back.
        EXPECT_EQ(r.counts, MvrExportCounts{});
    }
    const MvrExportResult r = exportTo(noFolder);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("Couldn't write the MVR file"))) << r.error.toStdString();
    // A missing folder comes to light only when the file is saved. By then the objects have been
    // collected, so the counts remain, while the warnings are dropped.
    EXPECT_EQ(r.counts.fixtures, 1);
    EXPECT_TRUE(r.warnings.isEmpty());
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
}

// Having nothing to export is a success with a warning, not an error. The file has to pass the
// schema check even with no layers in it.
TEST_F(MvrExportTest, NothingExportableStillWritesAValidEmptyScene)
{
    line();
    const QString path = dir.filePath(QStringLiteral("empty.mvr"));
    const MvrExportResult r = exportTo(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.objects, 0);
    ASSERT_FALSE(r.warnings.isEmpty());
    EXPECT_EQ(r.warnings.front(),
              QStringLiteral("Nothing in the chosen scope can be carried by MVR, so the file holds no objects."));
    MvrArchiveReader archive;
    const MvrScene scene = readBack(path, archive);
    EXPECT_TRUE(scene.layers.isEmpty());
}

TEST_F(MvrExportTest, RepeatedFixtureIdsAreListedOnceInOrder)
{
    struct Row
    {
        // The fixture IDs in the order in which the devices are added.
        std::vector<int> channels;
        const char *warning;
    };
    // 101 comes up three times and is named once, and the order is that of first appearance, not
    // of size. With more than three repeated IDs the text names three and counts the rest: five
    // give "and 2 more".
    const Row rows[] = {
        {{101, 7, 101, 7, 101}, "2 fixture IDs are used more than once (101, 7)."},
        {{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}, "5 fixture IDs are used more than once (1, 2, 3, and 2 more)."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.warning);
        space = doc.addObject<GeneralSceneDescription>();
        int address = 1;
        for (int c : row.channels) {
            LightingDevice *d = fixture({0, 0, 0}, gdtfId, 1, address);
            // Steps of 20 give each fixture its own address, so the patch itself doesn't clash.
            address += 20;
            setValue(d, "channel", c);
        }
        const MvrExportResult r = exportTo(dir.filePath(QStringLiteral("ids.mvr")));
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.warnings.contains(QString::fromUtf8(row.warning))) << r.warnings.join('\n').toStdString();
        // The first ID is a repeated one in both rows, so it must have a detail line.
        EXPECT_TRUE(r.details.contains(QStringLiteral("Repeated fixture ID: %1").arg(row.channels.front())));
    }
}

} // namespace

namespace {

// Adds a round trip for one fixture that carries stored MVR values. exportedWith returns the
// parsed object and leaves the export result and the raw XML in the two members, where the next
// call overwrites them.
class MvrExportDataTest : public MvrExportTest
{
protected:
    // Exports one fixture that carries the stored values and reads it back.
    // Kept elements of other producers are written as they were, whatever
    // the schema says of them, so that scene is not validated.
    MvrObject exportedWith(const QList<std::pair<const char *, QVariant>> &values, bool validate = true)
    {
        const int universe = 1;
        const int address = 1;
        // A new space for each call, so the fixture made here is the only object in the file.
        space = doc.addObject<GeneralSceneDescription>();
        LightingDevice *d = fixture({0, 0, 0}, gdtfId, universe, address);
        for (const auto &[key, value] : values)
            MvrIdentity::setValue(d, QString::fromLatin1(key), value);
        const QString path = dir.filePath(QStringLiteral("data.mvr"));
        lastResult = exportTo(path);
        EXPECT_TRUE(lastResult.ok) << lastResult.error.toStdString();
        MvrArchiveReader archive;
        const MvrScene scene = readBack(path, archive, validate);
        sceneXml = archive.sceneXml();
        if (scene.layers.isEmpty() || scene.layers[0].objects.empty()) {
            // An ASSERT can't be used in a function that returns a value, so the failure is
            // recorded and an empty object goes back to the caller.
            ADD_FAILURE() << "nothing exported";
            return {};
        }
        // Returned by value because the scene ends with this function.
        return scene.layers[0].objects[0];
    }
    MvrExportResult lastResult;
    QByteArray sceneXml;
};

} // namespace

// Stored values may have come from a file or been changed since, so each row gives one value, good
// or broken, and the result expected in the file. A broken value is left out without failing the
// export. The fixture's own patch, break 0 at address 1, must come through in every row.
TEST_F(MvrExportDataTest, StoredBreaksColourAndKeptXmlAreCheckedBeforeWriting)
{
    using Addresses = QList<MvrAddress>;
    struct Row
    {
        const char *name;
        QList<std::pair<const char *, QVariant>> values;
        Addresses addresses;
        bool hasColor;
        int networks;
        // Whether the kept Other element shows up in the written XML; this also switches the
        // schema check off for the row.
        bool keptText;
    };
    const QString net = QStringLiteral("<Other a=\"1\"><X/></Other><network geometry=\"Eth\" ipv4=\"10.0.0.2\"/>");
    // Of the extra breaks, 1:2.10 is universe 2, address 10, so (2 - 1) * 512 + 10 = 522, and
    // 3:600 is already a running number. The entry for break 0 gives way to the fixture's own
    // patch. Parts without a usable break or address, and universe 0, are dropped. Kept XML that
    // isn't well formed, breaks out of its wrapper or brings a document type is left out
    // completely. Kept addresses go too, but the network inside them stays.
    const Row rows[] = {
        {"patch only", {}, {{0, 1}}, false, 0, false},
        {"extra breaks, some broken",
         {{"mvrExtraBreaks", QStringLiteral("1:2.10;0:7;2:abc;:5;3:600;4:;x:3;5:0.1")}},
         {{0, 1}, {1, 522}, {3, 600}},
         false, 0, false},
        {"colour of three numbers", {{"mvrColorXyY", QStringLiteral(" 0.3, 0.31 ,100")}}, {{0, 1}}, true, 0, false},
        {"colour of two numbers", {{"mvrColorXyY", QStringLiteral("0.3,0.31")}}, {{0, 1}}, false, 0, false},
        {"colour not numbers", {{"mvrColorXyY", QStringLiteral("a,b,c")}}, {{0, 1}}, false, 0, false},
        {"colour not finite", {{"mvrColorXyY", QStringLiteral("inf,0.3,1")}}, {{0, 1}}, false, 0, false},
        {"kept XML with a network", {{"mvrExtraXml", net}}, {{0, 1}}, false, 1, true},
        {"kept XML missing an end tag", {{"mvrExtraXml", QStringLiteral("<Other><X></Other>")}}, {{0, 1}}, false, 0,
         false},
        {"kept XML closing the wrapper",
         {{"mvrExtraXml", QStringLiteral("</vrox><Fixture name=\"evil\"/><vrox>")}},
         {{0, 1}},
         false, 0, false},
        {"kept XML with a document type",
         {{"mvrExtraXml", QStringLiteral("<!DOCTYPE x [<!ENTITY e \"boom\">]><Other>&e;</Other>")}},
         {{0, 1}},
         false, 0, false},
        {"kept addresses are dropped",
         {{"mvrExtraXml", QStringLiteral("<Addresses><Address break=\"2\">9</Address><Network geometry=\"N\"/>"
                                         "</Addresses>")}},
         {{0, 1}},
         false, 1, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const MvrObject o = exportedWith(row.values, !row.keptText);
        EXPECT_EQ(o.addresses, row.addresses);
        EXPECT_EQ(o.hasColor, row.hasColor);
        EXPECT_EQ(o.networks.size(), row.networks);
        EXPECT_EQ(sceneXml.contains("<Other"), row.keptText) << sceneXml.toStdString();
        // Checked for every row, although only two of them carry these words.
        EXPECT_FALSE(sceneXml.contains("evil"));
        EXPECT_FALSE(sceneXml.contains("boom"));
    }
    const MvrObject kept = exportedWith({{"mvrExtraXml", net}}, false);
    // The writer re-emits the kept element through its own fragment copy.
    EXPECT_TRUE(sceneXml.contains("<Other a=\"1\">")) << sceneXml.toStdString();
    // Tests only the start of the tag, so it doesn't matter how the writer closes the empty
    // element.
    EXPECT_TRUE(sceneXml.contains("<X")) << sceneXml.toStdString();
    ASSERT_EQ(kept.networks.size(), 1);
    EXPECT_EQ(kept.networks[0].geometry, QStringLiteral("Eth"));
    EXPECT_EQ(kept.networks[0].ipv4, QStringLiteral("10.0.0.2"));
}

TEST_F(MvrExportDataTest, IdentifiersArePatchedAndDeduplicated)
{
    const QString shared = mvrId(77);
    space = doc.addObject<GeneralSceneDescription>();
    LightingDevice *a = fixture({0, 0, 0}, gdtfId, 2, 1);
    LightingDevice *b = fixture({0, 0, 0}, gdtfId, 2, 100);
    setValue(a, "channel", 101);
    // A negative channel is no usable fixture ID, so the export must leave the text empty and the
    // number at 0.
    setValue(b, "channel", -5);
    MvrIdentity::stamp(a, shared);
    // Both fixtures now carry the same identifier. The first one collected keeps it, and the
    // second gets a new one along with a warning.
    MvrIdentity::stamp(b, shared);
    // Names a main fixture that no object in this export has, so the link must be dropped instead
    // of pointing nowhere.
    MvrIdentity::setValue(b, QString::fromLatin1(MvrBag::kMultipatch), mvrId(999));
    const QString path = dir.filePath(QStringLiteral("ids.mvr"));
    const MvrExportResult r = exportTo(path);
    ASSERT_TRUE(r.ok);
    MvrArchiveReader archive;
    const MvrScene scene = readBack(path, archive);
    ASSERT_EQ(scene.layers.size(), 1);
    ASSERT_EQ(scene.layers[0].objects.size(), 2u);
    const MvrObject &oa = scene.layers[0].objects[0];
    const MvrObject &ob = scene.layers[0].objects[1];
    // Compared with what MvrIdentity gives for the object, so the file and other users of
    // exportUuid agree on it.
    EXPECT_EQ(oa.uuid, MvrIdentity::exportUuid(a));
    EXPECT_NE(ob.uuid, oa.uuid);
    EXPECT_EQ(oa.fixtureId, QStringLiteral("101"));
    EXPECT_EQ(oa.fixtureIdNumeric, 101);
    EXPECT_TRUE(ob.fixtureId.isEmpty());
    EXPECT_EQ(ob.fixtureIdNumeric, 0);
    EXPECT_TRUE(ob.multipatch.isEmpty());
    EXPECT_TRUE(r.warnings.contains(
        QStringLiteral("1 multipatched fixture's main fixture isn't in this export. It was exported as a fixture of its "
                       "own.")))
        << r.warnings.join('\n').toStdString();
    // The second device made by the helper is "Spot 2", which is b.
    EXPECT_TRUE(r.details.contains(QStringLiteral("Multipatch main fixture not exported: Spot 2")));
    EXPECT_TRUE(r.warnings.contains(
        QStringLiteral("1 object shared an MVR ID with another object and was given a new one.")));
    EXPECT_TRUE(r.details.contains(QStringLiteral("New MVR ID: Spot 2")));
}

// The matrix in the file may hold only a rotation and a position. Scale and mirroring have to move
// into the exported shape, and mirroring also gives a warning.
TEST_F(MvrExportTest, PlacementDropsScaleAndMirroringIntoTheShape)
{
    struct Row
    {
        const char *name;
        glm::dvec3 scale;
        bool mirroredWarning;
    };
    const Row rows[] = {
        {"plain", {1, 1, 1}, false},
        {"scaled", {2, 2, 2}, false},
        {"mirrored in x", {-1, 1, 1}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        space = doc.addObject<GeneralSceneDescription>();
        SceneObject3D *m = mesh(kTriangle);
        m->setLabel(QStringLiteral("Flat"));
        m->setLocation({1000, 2000, 3000});
        m->setScale(row.scale);
        const QString path = dir.filePath(QStringLiteral("placed.mvr"));
        const MvrExportResult r = exportTo(path);
        ASSERT_TRUE(r.ok);
        MvrArchiveReader archive;
        const MvrScene scene = readBack(path, archive);
        ASSERT_EQ(scene.layers.size(), 1);
        ASSERT_EQ(scene.layers[0].objects.size(), 1u);
        const MvrMatrix &mm = scene.layers[0].objects[0].matrix;
        // The first nine elements are the three axes, three numbers each.
        const glm::dvec3 u(mm.m[0], mm.m[1], mm.m[2]), v(mm.m[3], mm.m[4], mm.m[5]), w(mm.m[6], mm.m[7], mm.m[8]);
        // Unit length shows that the scale is gone: with it still in the matrix, the scaled row
        // would give 2.
        EXPECT_NEAR(glm::length(u), 1.0, 1e-6);
        EXPECT_NEAR(glm::length(v), 1.0, 1e-6);
        EXPECT_NEAR(glm::dot(u, v), 0.0, 1e-6);
        // For a mirrored frame this product would be -1.
        EXPECT_NEAR(glm::dot(glm::cross(u, v), w), 1.0, 1e-6); // right-handed
        // The document's matrix still has the scale in it, so only the position is compared.
        const MvrMatrix world = MvrMat::docMatToMvr(m->worldMatrix());
        for (int i = 9; i < 12; ++i)
            EXPECT_NEAR(mm.m[size_t(i)], world.m[size_t(i)], 1e-6);
        // Comparing the two booleans also makes sure that the plain and the scaled row don't give
        // the warning.
        EXPECT_EQ(r.warnings.contains(QStringLiteral("1 mirrored object kept its mirroring on its 3D shapes only.")),
                  row.mirroredWarning)
            << r.warnings.join('\n').toStdString();
    }
}

TEST_F(MvrExportTest, FocusPointsTakeNoChildren)
{
    auto *focusType = doc.addObject<ObjectType>();
    // In lower case, so recognising a focus point must not depend on how the type name is written.
    focusType->setName(QStringLiteral("focus point"));
    SceneObject3D *focus = mesh(kTriangle);
    focus->objectTypeLink().setLink(focusType);
    LightingDevice *device = fixture({0, 0, 0}, gdtfId, 1, 1);
    // The drawing hangs the fixture from the focus point. The file can't, so both have to stand
    // side by side at the top level.
    device->attachParentLink().setLink(focus);
    const QString path = dir.filePath(QStringLiteral("focus.mvr"));
    const MvrExportResult r = exportTo(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.counts.focusPoints, 1);
    MvrArchiveReader archive;
    const MvrScene scene = readBack(path, archive);
    ASSERT_EQ(scene.layers.size(), 1);
    ASSERT_EQ(scene.layers[0].objects.size(), 2u);
    for (const MvrObject &o : scene.layers[0].objects)
        EXPECT_TRUE(o.children.empty());
}

namespace {

// Every element of the tree with its world placement, parents first.
void collectWorld(const std::vector<MvrObject> &objects, const MvrMatrix *parent, QHash<QString, int> &seen,
                  QHash<QString, MvrMatrix> &world)
{
    for (const MvrObject &o : objects) {
        // Counted apart from the placements, because inserting into the other hash overwrites and
        // would hide an object that is written twice.
        ++seen[o.uuid];
        const MvrMatrix w = parent ? MvrMat::multiply(*parent, o.matrix) : o.matrix;
        world.insert(o.uuid, w);
        // Passes the address of a local, which stays valid because the recursive call ends before
        // this turn of the loop does.
        collectWorld(o.children, &w, seen, world);
    }
}

} // namespace

// Objects can hang from each other in a ring or in a very long chain. The export has to break
// rings and cut deep nesting while writing each object exactly once and in its right place. The
// rows cover both ways of storing the parent, since a ring can also close through a mix of the
// two.
TEST_F(MvrExportTest, LongHangingLoopsAndChainsKeepEveryObjectOnce)
{
    // The parent is named by the AttachParent link, by the uuid kept from an MVR file, or by each
    // in turn, where even positions use the link.
    enum Link { ByAttachParent, ByStoredUuid, Alternating };
    struct Row
    {
        const char *name;
        int length;
        bool loop;       // the last hangs from the first; else from a truss
        Link link;
    };
    const Row rows[] = {
        {"loop of 3 by AttachParent", 3, true, ByAttachParent},
        {"loop of 300 by AttachParent", 300, true, ByAttachParent},
        {"loop of 300 by stored parent uuids", 300, true, ByStoredUuid},
        {"loop of 300 by both kinds of link", 300, true, Alternating},
        {"chain of 300 ending on a truss", 300, false, ByAttachParent},
        {"chain of 300 by both kinds ending on a truss", 300, false, Alternating},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        space = doc.addObject<GeneralSceneDescription>();
        std::vector<SceneObject *> objects;
        for (int i = 0; i < row.length; ++i) {
            // Eight addresses for each fixture put 64 into a universe: number 63 starts at 505 and
            // number 64 goes to address 1 of the next universe, so no two share an address.
            LightingDevice *d = fixture({1000.0, 0, -100}, gdtfId, 1 + i / 64, 1 + (i % 64) * 8);
            objects.push_back(d);
        }
        if (!row.loop) {
            RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000, {0, 0, 80000});
            truss->setLabel(QStringLiteral("Truss A"));
            space->addMember(truss);
            objects.push_back(truss);
        }
        // Every fixture hangs from the next object; the truss hangs from nothing.
        for (int i = 0; i < row.length; ++i) {
            SceneObject *object = objects[size_t(i)];
            // The remainder closes the ring: with three objects, number 2 hangs from number 0. In
            // a chain the list has the truss at its end, so the last fixture, number 299, gets
            // index 300 and nothing wraps round.
            SceneObject *from = objects[size_t((i + 1) % int(objects.size()))];
            const bool byLink = row.link == ByAttachParent || (row.link == Alternating && i % 2 == 0);
            if (byLink)
                object->attachParentLink().setLink(from);
            else
                MvrIdentity::setValue(object, QString::fromLatin1(MvrBag::kParentUuid), MvrIdentity::exportUuid(from));
        }

        const QString path = dir.filePath(QStringLiteral("hanging.mvr"));
        const MvrExportResult r = exportTo(path);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The truss is in the list when there is one, so a chain of 300 gives 301.
        const int expected = int(objects.size());
        EXPECT_EQ(r.counts.elements(), expected);
        EXPECT_EQ(r.objects, expected);

        // Read back, and checked against the schema by a reader that stops
        // at 256 nested elements.
        MvrArchiveReader archive;
        const MvrScene scene = readBack(path, archive);
        QHash<QString, int> seen;
        QHash<QString, MvrMatrix> world;
        for (const MvrLayer &layer : scene.layers)
            collectWorld(layer.objects, nullptr, seen, world);
        // Counts different identifiers, so this alone wouldn't notice a repeated object; the loop
        // below does.
        EXPECT_EQ(seen.size(), expected);
        // Placements relative to the parent element add up to the world
        // placement, across a cut chain too.
        QStringList notOnce;
        QStringList misplaced;
        for (SceneObject *object : objects) {
            const QString uuid = MvrIdentity::exportUuid(object);
            // Catches both a missing object, where the count is 0, and one that was written more
            // than once.
            if (seen.value(uuid) != 1)
                notOnce << object->label();
            const MvrMatrix expectedWorld = MvrMat::docMatToMvr(object->worldMatrix());
            const MvrMatrix got = world.value(uuid);
            for (int k = 9; k < 12; ++k)
                if (std::abs(got.m[size_t(k)] - expectedWorld.m[size_t(k)]) > 1e-3) {
                    misplaced << object->label();
                    // One wrong coordinate is enough, and leaving here lists each object only
                    // once.
                    break;
                }
        }
        // Names at most five objects, so a broken export doesn't fill the log with 300 labels.
        EXPECT_EQ(notOnce.size(), 0) << notOnce.mid(0, 5).join(", ").toStdString();
        EXPECT_EQ(misplaced.size(), 0) << misplaced.mid(0, 5).join(", ").toStdString();
    }
}

TEST_F(MvrExportTest, AFailedSaveAtTheTargetLeavesItAndNothingBesideIt)
{
    fixture({0, 0, 0}, gdtfId, 1, 1);
    struct Row
    {
        const char *name;
        // Makes what stands at the target path; returns the path.
        std::function<QString(const QDir &)> make;
    };
    const Row rows[] = {
        // A name the file system takes, but the save's temporary name beside
        // it (the name and a suffix) is too long.
        {"temporary name too long",
         [](const QDir &folder) {
             // 246 letters and ".mvr" make 250, below the 255 bytes that common Linux file systems
             // allow for a name and close enough for a suffix to go past it.
             const QString path = folder.filePath(QString(246, QLatin1Char('s')) + QStringLiteral(".mvr"));
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
             f.write("earlier show");
             return path;
         }},
        {"a folder with a file in it",
         [](const QDir &folder) {
             const QString path = folder.filePath(QStringLiteral("show.mvr"));
             EXPECT_TRUE(folder.mkpath(QStringLiteral("show.mvr")));
             // With a file inside, a save that cleared the folder away would show in the snapshot.
             QFile f(path + QStringLiteral("/inside.txt"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("kept");
             return path;
         }},
    };
    // Everything in the folder, byte for byte.
    auto snapshot = [](const QString &root) {
        QStringList out;
        QDir d(root);
        // Hidden and system entries are included so that a leftover temporary file is seen, and
        // sorting by name makes two snapshots comparable.
        for (const QFileInfo &info : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot, QDir::Name)) {
            QString line = info.fileName();
            if (info.isDir()) {
                line += QStringLiteral("/ ") + QDir(info.filePath()).entryList(QDir::AllEntries | QDir::Hidden |
                                                                                  QDir::NoDotAndDotDot).join(' ');
            } else {
                QFile f(info.filePath());
                f.open(QIODevice::ReadOnly);
                // Hex keeps any byte, including zeros, readable in a failure message.
                line += QLatin1Char(' ') + QString::fromLatin1(f.readAll().toHex());
            }
            out << line;
        }
        return out;
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        const QString path = row.make(QDir(folder.path()));
        const QStringList before = snapshot(folder.path());
        // Two empty snapshots would be equal as well and prove nothing.
        ASSERT_FALSE(before.isEmpty());
        const MvrExportResult r = exportTo(path);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("Couldn't write the MVR file: "))) << r.error.toStdString();
        // The text about the 4 GB limit belongs to archives that are too big and must not appear
        // for other failed saves.
        EXPECT_FALSE(r.error.contains(QStringLiteral("4 GB"))) << r.error.toStdString();
        // Collecting was finished before the save failed, so the counts are still reported, while
        // the warnings about a file that doesn't exist are not.
        EXPECT_EQ(r.counts.fixtures, 1);
        EXPECT_TRUE(r.warnings.isEmpty());
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

TEST_F(MvrExportTest, OnlyASizeFailureGivesTheSizeMessage)
{
    // The size message follows what failed, not words in the message: a
    // folder whose name holds "too large" is still a folder that is missing.
    fixture({0, 0, 0}, gdtfId, 1, 1);
    const QString path = dir.filePath(QStringLiteral("File too large/show.mvr"));
    const MvrExportResult r = exportTo(path);
    EXPECT_FALSE(r.ok);
    // The reason given by the archive writer follows the exporter's own opening words, so the user
    // learns that opening the path was what failed.
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("Couldn't write the MVR file: Could not open ")))
        << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QStringLiteral("4 GB"))) << r.error.toStdString();
}

TEST(MvrPhrases, ExamplesInBothForms)
{
    QStringList many;
    // Of 1237 names three are shown, which leaves 1234, a number large enough to need a thousands
    // separator.
    for (int i = 0; i < 1237; ++i)
        many << QStringLiteral("n%1").arg(i);
    struct Row
    {
        QStringList names;
        MvrExampleForm form;
        const char *expected;
    };
    // The two forms differ in three ways. Sentence puts a comma before "and" and groups thousands,
    // giving "1,234"; Report does neither. Report also skips empty names before it counts, so five
    // names with two empty ones become "a, b, c" with nothing left over.
    const Row rows[] = {
        {{}, MvrExampleForm::Report, ""},
        {{}, MvrExampleForm::Sentence, ""},
        {{"a"}, MvrExampleForm::Sentence, "a"},
        {{"a", "b", "c"}, MvrExampleForm::Report, "a, b, c"},
        {{"a", "b", "c"}, MvrExampleForm::Sentence, "a, b, c"},
        {{"a", "b", "c", "d", "e"}, MvrExampleForm::Report, "a, b, c and 2 more"},
        {{"a", "b", "c", "d", "e"}, MvrExampleForm::Sentence, "a, b, c, and 2 more"},
        // The report passes over empty names; export names are never empty
        // and are shown as they are.
        {{"a", "", "b", "", "c"}, MvrExampleForm::Report, "a, b, c"},
        {{"a", "", "b", "c"}, MvrExampleForm::Sentence, "a, , b, and 1 more"},
        {many, MvrExampleForm::Report, "n0, n1, n2 and 1234 more"},
        // Names come from files and users: a "%1" in one is text, not a slot.
        {{"50%1 cut", "b%2", "c", "d"}, MvrExampleForm::Report, "50%1 cut, b%2, c and 1 more"},
        {{"50%1 cut", "b%2", "c", "d"}, MvrExampleForm::Sentence, "50%1 cut, b%2, c, and 1 more"},
        {many, MvrExampleForm::Sentence, "n0, n1, n2, and 1,234 more"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(mvrExamples(row.names, row.form), QString::fromUtf8(row.expected))
            << row.names.mid(0, 5).join('|').toStdString() << " form " << int(row.form);
    // A default QLocale holds the current default, so this remembers what to put back; the setting
    // applies to the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German writes 1.234.567, so commas here show that the number doesn't follow the user's
    // locale.
    EXPECT_EQ(mvrCountText(1234567), QStringLiteral("1,234,567"));
    QLocale::setDefault(before);
}
