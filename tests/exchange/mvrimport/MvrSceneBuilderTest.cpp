// The MVR scene builder: scanned scenes built into a document with a store,
// their layers, classes, object kinds, keys, summary and undo step.

#include "tests/exchange/mvrimport/MvrImportTestSupport.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tests/support/DocumentState.h"

#include <cmath>
#include <set>

using namespace VRO;
using namespace vro_test;

namespace {

// A null object and an absent attribute both give an invalid QVariant, which reads as an empty
// string or as 0. A check against an empty value therefore also holds where the attribute does not
// exist, and label lookups can be passed in without a null check.
QVariant attr(const DocumentObject *object, const char *name)
{
    const Attribute *a = object ? object->attributeByName(QString::fromLatin1(name)) : nullptr;
    return a ? a->toVariant() : QVariant();
}

QString nameOf(const DocumentObject *object)
{
    return attr(object, "Name").toString();
}

MvrObject fixture(int id, const QString &name, const QString &spec, const MvrMatrix &m)
{
    MvrObject o = mvrObject(MvrObject::Fixture, id, name);
    o.gdtfSpec = spec;
    o.matrix = m;
    return o;
}

// Gives the truss one geometry for each file name, placed at the truss's own origin. The kind of
// the geometry is left at its default, which the scan reads as a model file. With no files the
// truss has no model at all, which several tests rely on.
MvrObject trussOf(int id, const QString &name, QStringList files, const MvrMatrix &m = {})
{
    MvrObject o = mvrObject(MvrObject::Truss, id, name);
    o.matrix = m;
    for (const QString &file : files) {
        MvrGeometry g;
        g.fileName = file;
        o.geometries.append(g);
    }
    return o;
}

// The UUID and name are stored as they come, empty or with spaces, because the builder's handling
// of such layers is part of what is tested.
MvrLayer layerOf(const QString &uuid, const QString &name, std::vector<MvrObject> objects)
{
    MvrLayer layer;
    layer.uuid = uuid;
    layer.name = name;
    layer.objects = std::move(objects);
    return layer;
}

// A rig of two layers: fixtures of one type, a truss with a model, a hoist,
// a focus point and a group holding a fixture.
MvrScene rig()
{
    // The second class has no UUID and must not become a department. The position is referred to
    // from a fixture and from the truss, so its name has to reach both.
    MvrScene s;
    s.classes = {{mvrId(1), QStringLiteral("Lighting")}, {QString(), QStringLiteral("No id")}};
    s.positions = {{mvrId(2), QStringLiteral("FOH")}};
    MvrObject a = fixture(100, QStringLiteral("Spot A"), QStringLiteral("head.gdtf"), at(1000, 2000, 6000));
    // Lower case on purpose: the type calls the mode "Extended", and the device must carry the
    // type's spelling, not the one in the file.
    a.gdtfMode = QStringLiteral("extended");
    a.classing = mvrId(1);
    a.position = mvrId(2);
    a.fixtureId = QStringLiteral("101");
    a.fixtureIdNumeric = 7;
    // Break 1 stands before break 0, so the patch must come from the lowest break and not from the
    // first entry.
    a.addresses = {{1, 513}, {0, 1}};
    a.hasColor = true;
    a.colorXyY = {0.3127, 0.329, 100};
    // The quotation marks in the second geometry name check the escaping when the networks are
    // written back as XML. Fields left empty, and dhcp where it is false, must not appear there.
    a.networks = {{QStringLiteral("Body"), QStringLiteral("10.0.0.2"), QString(), QString(), QString(), true},
                  {QStringLiteral("Net \"2\""), QString(), QString(), QString(), QStringLiteral("head"), false}};
    // Padded and without an extension, this spec still means head.gdtf, so the scene has one
    // fixture type. Its mode does not exist, which leads to the first mode and a note.
    MvrObject b = fixture(101, QStringLiteral("Spot B"), QStringLiteral(" head "), at(3000, 2000, 6000));
    b.gdtfMode = QStringLiteral("No such mode");
    b.addresses = {{0, 1025}};
    MvrObject truss = trussOf(200, QStringLiteral("Truss 1"), {QStringLiteral("box.glb")}, at(0, 0, 6500));
    truss.position = mvrId(2);
    MvrObject hoist = mvrObject(MvrObject::Support, 300, QString());
    hoist.matrix = at(0, 0, 8000);
    hoist.chainLength = 2500;
    MvrObject focus = mvrObject(MvrObject::FocusPoint, 400, QString());
    focus.matrix = at(500, -500, 0);
    MvrObject group = mvrObject(MvrObject::GroupObject, 500, QString());
    // The fixture lies 100 mm from a group that stands at 10000 mm, so 10100 mm, the largest x in
    // the rig, is reached just when the two placements are combined.
    group.matrix = at(10000, 0, 0);
    group.children.push_back(fixture(501, QStringLiteral("In group"), QStringLiteral("head.gdtf"), at(100, 0, 0)));
    s.layers = {layerOf(mvrId(10), QStringLiteral(" Truss "), {a, b, truss, hoist}),
                layerOf(QString(), QString(), {focus, group})};
    return s;
}

std::vector<ZipItem> rigFiles()
{
    return {{"head.gdtf", headGdtf(), false}, {"box.glb", gdtfFixture("box.glb"), false}};
}

// Returns the first object with exactly this label, in the order of the list, or null. Tests
// assert on the result before using it, and where labels repeat they depend on that order.
template <typename T>
T *byLabel(const std::vector<T *> &objects, const QString &label)
{
    for (T *o : objects) {
        if (o->label() == label)
            return o;
    }
    return nullptr;
}

} // namespace

// The whole path of an import: the scan, the build into a drawing that already holds a layer, the
// report to the user, and a single undo. The later tests look at one rule at a time.
TEST(MvrSceneBuilder, RigComesInAsOneUndoStepWithLayersClassesAndKinds)
{
    MvrDrawing drawing;
    Document &doc = drawing.doc;
    DocumentObject *before = doc.addDesignLayer(QStringLiteral("Existing"));
    // The import makes layers of its own and must leave the user's active layer as it was, which
    // is checked after the build.
    doc.setActiveDesignLayer(before);
    // Both values are taken after the layer is added, so they describe the drawing just before the
    // import; the undo at the end must lead back to this state and not to an empty document.
    const std::string stateBefore = test::documentState(doc);
    const int undoBefore = int(doc.undoStackNames().size());

    const ScannedMvr scanned(rig(), rigFiles());
    std::vector<std::tuple<QString, double, bool>> reports;
    drawing.context.progress = [&](const QString &text, double f, bool repaint) { reports.emplace_back(text, f, repaint); };
    const ImportOutcome outcome = drawing.build(scanned.input());

    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // The fixture inside the group counts among the three. The group itself is not mentioned, nor
    // are the layers and types made along the way.
    EXPECT_EQ(outcome.summary, QStringLiteral("Imported rig.mvr: 3 fixtures, 1 truss, 1 hoist, 1 focus point."));
    EXPECT_EQ(outcome.headline, outcome.summary);
    EXPECT_EQ(doc.undoStackNames().size(), undoBefore + 1);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Import MVR"));
    EXPECT_EQ(doc.activeDesignLayer(), before);
    EXPECT_EQ(doc.activeContainer(), drawing.space);
    EXPECT_EQ(doc.activeDepartment(), nullptr);
    // MVR millimetres become tenths of a millimetre and y changes sign, so the smallest plan y
    // comes from the fixtures at MVR y 2000 and the largest from the focus point at -500.
    EXPECT_TRUE(outcome.frameResult);
    // Plan points from x 0 to 10100 mm and y -2000 to 500 mm, and what is
    // drawn about them (the hoist reaches 125 mm left of its point, the
    // heads 50 mm past theirs, the focus mark 10 mm), grown by a metre.
    EXPECT_EQ(outcome.frameRect,
              QRectF(QPointF(-1250 - 10000, -20500 - 10000), QPointF(101500 + 10000, 5100 + 10000)));
    EXPECT_TRUE(outcome.notes.contains(QStringLiteral(
        "1 fixture asked for DMX mode \"No such mode\", which their fixture type doesn't have. The first mode was "
        "used instead.")));

    // Layers: the named one is reused by trimmed name and stamped.
    const auto layers = drawing.all<DocumentObject>("DesignLayer");
    QStringList layerNames;
    for (DocumentObject *l : layers)
        layerNames << nameOf(l);
    // " Truss " loses its spaces, and the layer without a name gets a numbered one. The number
    // counts the unnamed layers, so it is 1 although the layer is the second in the file.
    EXPECT_EQ(layerNames, (QStringList{QStringLiteral("Existing"), QStringLiteral("Truss"), QStringLiteral("MVR Layer 1")}));
    EXPECT_EQ(MvrIdentity::storedUuid(layers[1]), mvrId(10));
    const auto departments = drawing.all<DocumentObject>("Department");
    ASSERT_EQ(departments.size(), 1u) << "a class without a UUID gets no department";
    EXPECT_EQ(nameOf(departments[0]), QStringLiteral("Lighting"));

    const auto devices = drawing.all<LightingDevice>("LightingDevice");
    ASSERT_EQ(devices.size(), 3u);
    LightingDevice *a = byLabel(devices, QStringLiteral("Spot A"));
    LightingDevice *b = byLabel(devices, QStringLiteral("Spot B"));
    LightingDevice *inGroup = byLabel(devices, QStringLiteral("In group"));
    ASSERT_TRUE(a && b && inGroup);
    // From (1000, 2000, 6000) in millimetres: ten times larger, with y turned round.
    EXPECT_EQ(a->location(), glm::dvec3(10000, -20000, 60000));
    EXPECT_EQ(a->designLayerLink().linkedObject(), layers[1]);
    EXPECT_EQ(a->departmentLink().linkedObject(), departments[0]);
    // A fixture without a class gets no department, not that of the fixture before it.
    EXPECT_EQ(b->departmentLink().linkedObject(), nullptr);
    EXPECT_EQ(MvrIdentity::storedUuid(a), mvrId(100));
    EXPECT_EQ(attr(a, "mode").toString(), QStringLiteral("Extended"));
    EXPECT_EQ(attr(b, "mode").toString(), QStringLiteral("Basic"));
    // Address 1 in break 0 is universe 1, address 1. The other break is kept as text, break number
    // and absolute address, so that it is not lost although the device has a single patch.
    EXPECT_EQ(attr(a, "universe").toInt(), 1);
    EXPECT_EQ(attr(a, "address").toInt(), 1);
    EXPECT_EQ(attr(a, "mvrExtraBreaks").toString(), QStringLiteral("1:513"));
    // An absolute address counts on through universes of 512: 1025 is two full universes and one
    // more, hence universe 3, address 1.
    EXPECT_EQ(attr(b, "universe").toInt(), 3);
    EXPECT_EQ(attr(b, "address").toInt(), 1);
    EXPECT_EQ(attr(a, "channel").toInt(), 7);
    EXPECT_EQ(attr(a, "mvrPosition").toString(), QStringLiteral("FOH"));
    EXPECT_EQ(attr(a, "mvrPositionUuid").toString(), mvrId(2));
    EXPECT_EQ(attr(a, "mvrColorXyY").toString(), QStringLiteral("0.3127,0.329,100"));
    EXPECT_EQ(attr(b, "mvrColorXyY").toString(), QString());
    EXPECT_EQ(attr(a, "mvrExtraXml").toString(),
              QStringLiteral("<Network geometry=\"Body\" ipv4=\"10.0.0.2\" dhcp=\"true\"/>"
                             "<Network geometry=\"Net &quot;2&quot;\" hostname=\"head\"/>"));
    EXPECT_EQ(attr(inGroup, "mvrParentUuid").toString(), QString()) << "children of groups carry no parent UUID";
    // The id lands in the device's own attribute where the document has one, otherwise in one with
    // the mvr prefix. The test accepts either place but insists on the value.
    const QString fixtureId = attr(a, "fixtureId").isValid() ? attr(a, "fixtureId").toString()
                                                             : attr(a, "mvrFixtureId").toString();
    EXPECT_EQ(fixtureId, QStringLiteral("101"));

    // Object types: the fixture type's child type names its maker once.
    const auto types = drawing.all<ObjectType>("ObjectType");
    QStringList typeNames;
    for (ObjectType *t : types)
        typeNames << t->name();
    for (const char *name : {"Lighting Device", "Maker Spot Long", "Straight Truss", "Hoist", "Focus Point"})
        EXPECT_TRUE(typeNames.contains(QString::fromLatin1(name))) << name;
    // Types are made as the file needs them, so a kind that does not occur in the rig leaves no
    // type behind.
    EXPECT_FALSE(typeNames.contains(QStringLiteral("Projector")));

    // The group holds its fixture, 10 m along x.
    const auto groups = drawing.all<SceneGroup>("SceneGroup");
    SceneGroup *group = byLabel(groups, QStringLiteral("MVR Group"));
    ASSERT_NE(group, nullptr);
    // The membership is stored on both sides, in the child's parent link and in the group's list
    // of children, and the two must agree.
    EXPECT_EQ(inGroup->parentGroupLink().linkedObject(), group);
    EXPECT_TRUE(group->childrenLink().contains(inGroup->id()));
    // In glm the fourth column of a matrix holds the translation, so [3][0] is x: 10000 mm of the
    // group and 100 mm of the fixture make 101000 scene units.
    EXPECT_NEAR(inGroup->worldMatrix()[3][0], 101000, 1e-6);

    const auto meshes = drawing.all<SceneObject3D>("SceneObject3D");
    SceneObject3D *truss = byLabel(meshes, QStringLiteral("Truss 1"));
    ASSERT_NE(truss, nullptr) << "a single model at its own origin is one mesh object";
    EXPECT_FALSE(truss->meshAssetId().isEmpty());
    EXPECT_TRUE(drawing.assets.hasAsset(truss->meshAssetId()));
    EXPECT_EQ(attr(truss, "mvrPosition").toString(), QStringLiteral("FOH"));
    const auto hoists = drawing.all<HoistObject>("HoistObject");
    ASSERT_EQ(hoists.size(), 1u);
    EXPECT_EQ(hoists[0]->label(), QStringLiteral("Hoist"));
    ASSERT_NE(hoists[0]->equipment(), nullptr);
    // The chain length of 2500 mm becomes 25000 scene units.
    EXPECT_NEAR(hoists[0]->chainDrop(), 25000, 1e-6);
    const auto equipment = drawing.all<EquipmentObject>("EquipmentObject");
    EXPECT_NE(byLabel(equipment, QStringLiteral("Focus Point")), nullptr);

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_tuple(QStringLiteral("Building views…"), 1.0, false));
    bool sawFixtures = false;
    // Fractions may not leave the range from 0 to 1 in any phase. Placing reports ask for a
    // repaint, while the reading and closing reports compared here do not.
    for (const auto &[text, fraction, repaint] : reports) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        if (text == QStringLiteral("Placing fixtures (3 of 3)…")) {
            sawFixtures = true;
            EXPECT_TRUE(repaint);
        }
    }
    EXPECT_TRUE(sawFixtures);
    EXPECT_NE(std::find(reports.begin(), reports.end(),
                        std::make_tuple(QStringLiteral("Reading fixture types (1 of 1)…"), 0.0, false)),
              reports.end());

    // The drawing must equal its earlier state in full, so layers, types and departments made by
    // the import have to belong to the same undo step as the objects.
    doc.undo();
    EXPECT_EQ(test::documentState(doc), stateBefore) << "one undo takes the whole import back";
}

// Stored UUIDs decide what is an update. An object found again is changed in place, one no longer
// named in the file stays and is counted, and with updating switched off the same file adds new
// objects beside the old.
TEST(MvrSceneBuilder, ReimportUpdatesInPlaceAndCopiesAddNew)
{
    MvrDrawing drawing;
    MvrScene scene = rig();
    ASSERT_TRUE(drawing.build(ScannedMvr(scene, rigFiles()).input()).ok);
    const size_t objectsAfterFirst = drawing.doc.objects().size();

    scene.layers[0].objects[0].matrix = at(1500, 2000, 6000);
    scene.layers[0].objects[0].name = QStringLiteral("Spot A moved");
    // The fixture has to go from the file and not from the drawing: Spot B stays in the document,
    // and it is the one object the summary reports as kept. Spot A and the grouped fixture are the
    // two updates.
    scene.layers[0].objects.erase(scene.layers[0].objects.begin() + 1); // Spot B is gone
    // Held in a variable because its input is used a second time below, and that input refers to
    // the scan results by pointer. Where a scan is written as a temporary in the call to build, it
    // lives until that call has returned.
    const ScannedMvr second(scene, rigFiles());
    const ImportOutcome updated = drawing.build(second.input());
    ASSERT_TRUE(updated.ok);
    EXPECT_EQ(updated.summary,
              QStringLiteral("Updated 2 and added 0 fixtures from rig.mvr. 1 object not in this file was kept."));
    EXPECT_EQ(drawing.doc.objects().size(), objectsAfterFirst) << "nothing is duplicated";
    LightingDevice *a = byLabel(drawing.all<LightingDevice>("LightingDevice"), QStringLiteral("Spot A moved"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->location(), glm::dvec3(15000, -20000, 60000));

    MvrSceneBuilder::Input copies = second.input();
    // The drawing has three fixtures by now and the file two, so five remain when copies are made.
    // The copies must leave the stored UUIDs with the earlier objects, otherwise a later import
    // could not tell which of them to update.
    copies.updateExisting = false;
    const ImportOutcome copied = drawing.build(copies);
    ASSERT_TRUE(copied.ok);
    EXPECT_EQ(copied.summary, QStringLiteral("Imported rig.mvr: 2 fixtures, 1 truss, 1 hoist, 1 focus point."));
    const auto devices = drawing.all<LightingDevice>("LightingDevice");
    EXPECT_EQ(devices.size(), 5u);
    int claiming = 0;
    for (LightingDevice *d : devices)
        claiming += MvrIdentity::storedUuid(d) == mvrId(100) ? 1 : 0;
    EXPECT_EQ(claiming, 1) << "a copy never takes over a stored identity";
}

TEST(MvrSceneBuilder, FixturesWithoutTypeBecomePlaceholdersOrAreLeftOut)
{
    const MvrScene scene = [] {
        MvrScene s;
        s.layers = {layerOf(QString(), QStringLiteral("L"),
                            {fixture(1, QStringLiteral("Gone"), QStringLiteral("Gone.gdtf"), at(0, 0, 0)),
                             fixture(2, QStringLiteral("Bad"), QStringLiteral("Bad.gdtf"), at(0, 0, 0)),
                             fixture(3, QString(), QString(), at(0, 0, 0))})};
        s.layers[0].objects[0].gdtfMode = QStringLiteral("mode 1");
        return s;
    }();
    const ScannedMvr scanned(scene, {{"Bad.gdtf", QByteArray("damaged"), false}});
    struct Row
    {
        bool placeholders;
        int devices;
        QStringList notes;
        QStringList log;
    };
    const Row rows[] = {
        {true, 3,
         {QStringLiteral("Fixture type \"Bad.gdtf\" couldn't be read (damaged file). Its fixture came in as placeholders.")},
         {QStringLiteral("Placeholder (fixture type \"Gone.gdtf\" not in the file): Gone (%1)").arg(mvrId(1)),
          QStringLiteral("Placeholder (fixture type \"Bad.gdtf\" unreadable): Bad (%1)").arg(mvrId(2)),
          QStringLiteral("Placeholder (fixture type \"\" not in the file): %1").arg(mvrId(3))}},
        {false, 0,
         {QStringLiteral("Fixture type \"Bad.gdtf\" couldn't be read (damaged file). Its fixture was left out."),
          QStringLiteral("2 fixtures without a fixture type were left out.")},
         {QStringLiteral("Left out (no fixture type): Gone (%1)").arg(mvrId(1)),
          QStringLiteral("Left out (no fixture type): Bad (%1)").arg(mvrId(2)),
          QStringLiteral("Left out (no fixture type): %1").arg(mvrId(3))}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.placeholders);
        // A drawing of its own for each row, as devices stored by the first row would be matched
        // by UUID in the second and change the counts.
        MvrDrawing drawing;
        MvrSceneBuilder::Input input = scanned.input();
        input.placeholders = row.placeholders;
        const ImportOutcome outcome = drawing.build(input);
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.notes, row.notes);
        EXPECT_EQ(outcome.detailLines, row.log);
        const auto devices = drawing.all<LightingDevice>("LightingDevice");
        ASSERT_EQ(int(devices.size()), row.devices);
        if (row.placeholders) {
            EXPECT_EQ(devices[0]->childrenLink().size(), 1);
            auto *body = dynamic_cast<AssetInstance *>(devices[0]->childrenLink().linkedObjects().front());
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(attr(body, "UseClassStrokeColor").toBool());
            // With no type to look the mode up in, the requested name is kept as written.
            EXPECT_EQ(attr(devices[0], "mode").toString(), QStringLiteral("mode 1"));
            EXPECT_EQ(outcome.summary, QStringLiteral("Imported rig.mvr: 3 fixtures."));
        } else {
            EXPECT_EQ(outcome.summary, QStringLiteral("Imported rig.mvr: nothing to bring in."));
            // With nothing placed there is no area to show, so the view must not be moved to an
            // empty rectangle.
            EXPECT_FALSE(outcome.frameResult);
            EXPECT_EQ(outcome.frameRect, QRectF());
        }
    }
}

// The entry with the lowest break number gives universe and address, the others go into
// mvrExtraBreaks as "break:address" joined with semicolons.
TEST(MvrSceneBuilder, AddressesSplitIntoUniverseAddressAndExtraBreaks)
{
    struct Row
    {
        const char *name;
        QList<MvrAddress> addresses;
        int universe;
        int address;
        const char *extra;
    };
    // The universe is (address - 1) / 512 + 1 and the address the remainder + 1: 512 is still
    // universe 1, address 512, and 513 becomes universe 2, address 1. An address of 0 means
    // unpatched, and the lowest break is used even then, so a patched higher break does not take
    // its place. For equal breaks the sorting must be stable, which keeps "2:30" in front of
    // "2:10".
    const Row rows[] = {
        {"two breaks, second first", {{1, 513}, {0, 1}}, 1, 1, "1:513"},
        {"1025", {{0, 1025}}, 3, 1, ""},
        {"512", {{0, 512}}, 1, 512, ""},
        {"513", {{0, 513}}, 2, 1, ""},
        {"none", {}, 0, 0, ""},
        {"lowest break unpatched", {{0, 0}, {1, 20}}, 0, 0, "1:20"},
        {"equal breaks keep order", {{2, 30}, {1, 5}, {2, 10}}, 1, 5, "2:30;2:10"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MvrScene s;
        MvrObject f = fixture(1, QStringLiteral("F"), QString(), at(0, 0, 0));
        f.addresses = row.addresses;
        s.layers = {layerOf(QString(), QStringLiteral("L"), {f})};
        const ScannedMvr scanned(s);
        MvrDrawing drawing;
        ASSERT_TRUE(drawing.build(scanned.input()).ok);
        const auto devices = drawing.all<LightingDevice>("LightingDevice");
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(attr(devices[0], "universe").toInt(), row.universe);
        EXPECT_EQ(attr(devices[0], "address").toInt(), row.address);
        EXPECT_EQ(attr(devices[0], "mvrExtraBreaks").toString(), QString::fromLatin1(row.extra));
    }
}

// The names left after trimming decide which layer is used. Two unnamed layers get two numbers,
// while "Deck" and " Deck" become one layer; the UUID of the first stays on it and the second does
// not overwrite it.
TEST(MvrSceneBuilder, LayerNamingAndReuse)
{
    MvrScene s;
    MvrObject f = fixture(1, QStringLiteral("F"), QString(), at(0, 0, 0));
    s.layers = {layerOf(QString(), QString(), {f}), layerOf(QString(), QStringLiteral("  "), {}),
                layerOf(mvrId(50), QStringLiteral("Deck"), {}), layerOf(mvrId(51), QStringLiteral(" Deck"), {})};
    // Without a UUID the fixture cannot be recognised later, and its device must not be stamped
    // with an empty or invented one.
    s.layers[0].objects[0].uuid.clear();
    const ScannedMvr scanned(s);

    MvrDrawing drawing;
    MvrSceneBuilder::Input input = scanned.input();
    // Built twice with updating off: the second run adds a second device but finds the three
    // layers by name, so the layer list does not grow.
    input.updateExisting = false;
    ASSERT_TRUE(drawing.build(input).ok);
    ASSERT_TRUE(drawing.build(input).ok);
    const auto layers = drawing.all<DocumentObject>("DesignLayer");
    QStringList names;
    for (DocumentObject *l : layers)
        names << nameOf(l);
    EXPECT_EQ(names, (QStringList{QStringLiteral("MVR Layer 1"), QStringLiteral("MVR Layer 2"), QStringLiteral("Deck")}));
    EXPECT_EQ(MvrIdentity::storedUuid(layers[2]), mvrId(50)) << "only the first UUID of a shared layer is stamped";
    const auto devices = drawing.all<LightingDevice>("LightingDevice");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(MvrIdentity::storedUuid(devices[0]), QString()) << "an object without UUID is never stamped";

    MvrDrawing flat;
    DocumentObject *active = flat.doc.addDesignLayer(QStringLiteral("Active"));
    // With layers switched off the objects go to the layer that is active, and none of the file's
    // four layers is made.
    input.keepLayers = false;
    ASSERT_TRUE(flat.build(input).ok);
    EXPECT_EQ(flat.all<DocumentObject>("DesignLayer").size(), 1u);
    EXPECT_EQ(flat.all<LightingDevice>("LightingDevice")[0]->designLayerLink().linkedObject(), active);
    EXPECT_EQ(flat.doc.activeDesignLayer(), active);
}

// The option values arrive as loose parameters. Just the exact words for the other choice turn a
// flag off; anything unknown leaves it on. "Active" with a capital and the number 3 therefore
// behave like the default.
TEST(MvrSceneBuilder, OptionValuesMapOntoFlags)
{
    struct Row
    {
        const char *name;
        ImportParams params;
        bool update, layers, placeholders, classes, scenery;
    };
    const Row rows[] = {
        {"defaults", {}, true, true, true, true, true},
        {"copies", {{"existing", "copies"}}, false, true, true, true, true},
        {"active", {{"layers", "active"}}, true, false, true, true, true},
        {"other case keeps", {{"layers", "Active"}}, true, true, true, true, true},
        {"skip", {{"missingGdtf", "skip"}}, true, true, false, true, true},
        {"none", {{"classes", "none"}}, true, true, true, false, true},
        {"no scenery", {{"scenery", false}}, true, true, true, true, false},
        {"unknown values", {{"existing", 3}, {"classes", "keep"}}, true, true, true, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new input for each row, since applyOptions changes the flags in place and a flag
        // turned off by one row would carry over to the next.
        MvrSceneBuilder::Input input;
        MvrSceneBuilder::applyOptions(input, row.params);
        EXPECT_EQ(input.updateExisting, row.update);
        EXPECT_EQ(input.keepLayers, row.layers);
        EXPECT_EQ(input.placeholders, row.placeholders);
        EXPECT_EQ(input.keepClasses, row.classes);
        EXPECT_EQ(input.scenery, row.scenery);
    }
}

// Both refusals have to happen before the first change: the document state is the same afterwards
// and there is no undo step, not even an empty one.
TEST(MvrSceneBuilder, RefusalsLeaveTheDocumentAlone)
{
    const ScannedMvr scanned(rig(), rigFiles());
    MvrDrawing drawing;
    const std::string before = test::documentState(drawing.doc);
    MvrSceneBuilder::Input missing = scanned.input();
    missing.gdtfScan = nullptr;
    EXPECT_EQ(drawing.build(missing).error, QStringLiteral("Nothing was scanned to import."));
    // The context is copied so that taking the store away does not affect the drawing. The builder
    // is then called directly, because the drawing's own build would use the context that still
    // has its store.
    ImportContext noStore = drawing.context;
    noStore.assetStore = nullptr;
    const ImportOutcome refused = MvrSceneBuilder::build(scanned.input(), noStore);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QStringLiteral("MVR import needs a document with an asset store."));
    EXPECT_EQ(test::documentState(drawing.doc), before);
    EXPECT_FALSE(drawing.doc.canUndo());
}

// A double ends at about 1.8e308, so 1e308 mm is finite as read but overflows once it is
// multiplied by ten for scene units. The check has to look at the final placement; a test of the
// numbers in the file would let this one through.
TEST(MvrSceneBuilder, OutOfRangePlacementsAreLeftOutNotPlacedAtInfinity)
{
    MvrScene s;
    MvrObject far = fixture(1, QStringLiteral("Far"), QString(), at(1e308, 0, 0));
    // The child has no offset of its own and so inherits the place of its parent: it is out of
    // range as well and must be left out with it.
    far.children.push_back(fixture(2, QStringLiteral("Child"), QString(), at(0, 0, 0)));
    MvrObject group = mvrObject(MvrObject::GroupObject, 3, QStringLiteral("G"));
    // Here the scale carries the overflow: the group stands at the origin, but 10 mm times 1e308
    // puts its fixture out of range.
    group.matrix = mvrMat({1e308, 0, 0, 0, 1e308, 0, 0, 0, 1e308, 0, 0, 0});
    group.children.push_back(fixture(4, QStringLiteral("Scaled away"), QString(), at(10, 0, 0)));
    s.layers = {layerOf(QString(), QStringLiteral("L"), {far, group, fixture(5, QStringLiteral("Near"), QString(), at(1, 2, 3))})};
    const ScannedMvr scanned(s);
    MvrDrawing drawing;
    const ImportOutcome outcome = drawing.build(scanned.input());
    ASSERT_TRUE(outcome.ok);
    // Goes through all placed objects and not just the fixtures, so a group with a value that is
    // not finite would be noticed too. Location, rotation and scale are checked one by one, as any
    // of them can take in the overflow.
    for (const auto &object : drawing.doc.objects()) {
        if (auto *placed = dynamic_cast<SceneObject *>(object.get())) {
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(std::isfinite(placed->location()[i]) && std::isfinite(placed->rotation()[i])
                            && std::isfinite(placed->scale()[i]))
                    << placed->label().toStdString();
        }
    }
    const auto devices = drawing.all<LightingDevice>("LightingDevice");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->label(), QStringLiteral("Near"));
    EXPECT_TRUE(outcome.detailLines.contains(QStringLiteral("Left out (placement out of range): Far (%1)").arg(mvrId(1))));
}

// A child whose offset cancels its out-of-range parent's lands at a finite
// place: it is built, and it belongs where the file puts it.
TEST(MvrSceneBuilder, ChildrenOfAnOutOfRangeParentThatArePlacedBelongToTheirLevel)
{
    // The placements are combined before the range is judged: 1e308 and -1e308 cancel to 0, so the
    // child is placed although its parent is not. The helper is used once at the level of the
    // layer and once inside a group.
    const auto farWithChild = [](int id, int childId) {
        MvrObject far = fixture(id, QStringLiteral("Far %1").arg(id), QString(), at(1e308, 0, 0));
        far.children.push_back(fixture(childId, QStringLiteral("Back %1").arg(childId), QString(), at(-1e308, 0, 0)));
        return far;
    };
    MvrObject holder = mvrObject(MvrObject::GroupObject, 10, QStringLiteral("Holder"));
    holder.children.push_back(farWithChild(11, 12));
    MvrObject farGroup = mvrObject(MvrObject::GroupObject, 20, QStringLiteral("Far group"));
    farGroup.matrix = at(1e308, 0, 0);
    farGroup.children.push_back(fixture(21, QStringLiteral("Back 21"), QString(), at(-1e308, 0, 0)));
    MvrScene s;
    s.layers = {layerOf(QString(), QStringLiteral("L"), {farWithChild(1, 2), holder, farGroup})};
    MvrDrawing drawing;
    const ImportOutcome outcome = drawing.build(ScannedMvr(s).input());
    ASSERT_TRUE(outcome.ok);

    const auto devices = drawing.all<LightingDevice>("LightingDevice");
    SceneGroup *holderGroup = byLabel(drawing.all<SceneGroup>("SceneGroup"), QStringLiteral("Holder"));
    ASSERT_NE(holderGroup, nullptr);
    struct Row
    {
        const char *label;
        SceneGroup *group;
        bool listed;
        QString parentUuid;
    };
    // "Back 2" loses its parent and stands directly in the layer; "Back 12" does so within Holder,
    // the nearest group that was built; "Back 21" was in a group that is not built and moves up to
    // the layer. The UUID of a parent fixture is recorded even though that fixture was left out,
    // while a group as parent leaves it empty.
    const Row rows[] = {
        {"Back 2", nullptr, true, mvrId(1)},
        {"Back 12", holderGroup, false, mvrId(11)},
        {"Back 21", nullptr, true, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        LightingDevice *device = byLabel(devices, QString::fromLatin1(row.label));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->parentGroupLink().linkedObject(), row.group);
        if (row.group) {
            EXPECT_TRUE(row.group->childrenLink().contains(device->id()));
        }
        // The list of created objects holds the outermost ones: what lies in a group is reached
        // through the group, so "Back 12" must not be listed a second time.
        EXPECT_EQ(outcome.createdObjects.contains(device), row.listed);
        EXPECT_EQ(attr(device, "mvrParentUuid").toString(), row.parentUuid);
    }
    EXPECT_EQ(devices.size(), 3u) << "the out-of-range fixtures themselves stay out";
}

// The file still names a stored object it now places out of range: the
// object stays as it is and is not reported as gone from the file.
TEST(MvrSceneBuilder, StoredObjectPlacedOutOfRangeIsKeptAndNotCountedAsGone)
{
    // The fixture and the group are first stored at good places and then moved out of range in the
    // file. Both have to count as seen although nothing is placed for them, otherwise the summary
    // would report two objects as not in this file.
    MvrScene s;
    s.layers = {layerOf(QString(), QStringLiteral("L"), {fixture(1, QStringLiteral("F"), QString(), at(10, 0, 0)),
                                                        mvrObject(MvrObject::GroupObject, 2, QStringLiteral("G"))})};
    MvrDrawing drawing;
    ASSERT_TRUE(drawing.build(ScannedMvr(s).input()).ok);
    LightingDevice *stored = drawing.all<LightingDevice>("LightingDevice").front();
    const glm::dvec3 where = stored->location();

    s.layers[0].objects[0].matrix = at(1e308, 0, 0);
    s.layers[0].objects[1].matrix = at(1e308, 0, 0);
    const ImportOutcome outcome = drawing.build(ScannedMvr(s).input());
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.summary, QStringLiteral("Imported rig.mvr: nothing to bring in."));
    // The stored place stays; the update must not be carried out in part, for example by writing
    // the new place first and judging it afterwards.
    EXPECT_EQ(stored->location(), where);
    EXPECT_EQ(drawing.all<LightingDevice>("LightingDevice").size(), 1u);
    EXPECT_EQ(drawing.all<SceneGroup>("SceneGroup").size(), 1u);
}

// The UUID matches but the file now has a truss where the drawing has a fixture. The stored object
// is not replaced, since that would lose what belongs to it as a device; it takes over name and
// place, and a note and a log line tell the user why the kind did not follow.
TEST(MvrSceneBuilder, StoredObjectsOfAnotherKindAreKept)
{
    MvrDrawing drawing;
    MvrScene s;
    s.layers = {layerOf(QString(), QStringLiteral("L"), {fixture(1, QStringLiteral("F"), QString(), at(0, 0, 0))})};
    ASSERT_TRUE(drawing.build(ScannedMvr(s).input()).ok);
    LightingDevice *stored = drawing.all<LightingDevice>("LightingDevice").front();

    s.layers[0].objects[0] = trussOf(1, QStringLiteral("Now a truss"), {}, at(100, 0, 0));
    const ImportOutcome outcome = drawing.build(ScannedMvr(s).input());
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(drawing.all<LightingDevice>("LightingDevice").size(), 1u);
    // The pointer from the first build is still good because the object is changed in place and
    // not made anew.
    EXPECT_EQ(stored->label(), QStringLiteral("Now a truss"));
    EXPECT_EQ(stored->location(), glm::dvec3(1000, 0, 0));
    EXPECT_EQ(outcome.notes.last(),
              QStringLiteral("1 object in this drawing is a different kind of object in the file (Now a truss (%1)). "
                             "It was kept as it is; only position, name, layer and class were updated.")
                  .arg(mvrId(1)));
    EXPECT_EQ(outcome.detailLines.first(),
              QStringLiteral("Kept as it is in the drawing (the file has it as a truss; only its position, name, layer "
                             "and class were updated): Now a truss (%1)")
                  .arg(mvrId(1)));
}

// Scene objects without a model write one log line each, 502 in all. The list stops after 500 and
// ends with a line for the rest, so it has 501 entries; index 499 is the last real one.
TEST(MvrSceneBuilder, LogKeepsFiveHundredLinesAndCountsTheRest)
{
    MvrScene s;
    std::vector<MvrObject> objects;
    for (int i = 0; i < 502; ++i)
        objects.push_back(mvrObject(MvrObject::SceneObject, i, QStringLiteral("S%1").arg(i)));
    s.layers = {layerOf(QString(), QStringLiteral("L"), objects)};
    const ScannedMvr scanned(s);
    MvrDrawing drawing;
    const ImportOutcome on = drawing.build(scanned.input());
    ASSERT_EQ(on.detailLines.size(), 501);
    EXPECT_EQ(on.detailLines[499], QStringLiteral("Left out (no 3D model): S499 (%1)").arg(mvrId(499)));
    EXPECT_EQ(on.detailLines.last(), QStringLiteral("… and 2 more"));

    MvrSceneBuilder::Input off = scanned.input();
    // With scenery switched off the objects are passed over as a group, and a single line with the
    // count takes the place of one line for each object.
    off.scenery = false;
    const ImportOutcome noScenery = drawing.build(off);
    EXPECT_EQ(noScenery.detailLines, QStringList{QStringLiteral("502 scene objects left out (3D scenery turned off).")});
}

// The number of models decides the shape of the result: several become a group with one mesh for
// each, one becomes a mesh object without a group, and none that can be read leaves an equipment
// object of the same type.
TEST(MvrSceneBuilder, TrussModelsBecomeOneMeshOrAGroupOfParts)
{
    const QByteArray box = gdtfFixture("box.glb");
    const QByteArray other = gdtfFixture("box_m.glb");
    // The truss is stretched by 2 along x and nothing else, and its second part stands 100 mm
    // along x. The part therefore ends at 100 times 2 times 10, or 2000 scene units, if the
    // stretch is applied to the offset as well.
    MvrObject several = trussOf(1, QStringLiteral("Several"),
                                {QStringLiteral("parts/a.glb"), QStringLiteral("b.glb"), QStringLiteral("c.glb")},
                                mvrMat({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    several.geometries[1].matrix = at(100, 0, 0);
    MvrObject single = trussOf(2, QStringLiteral("Single"), {QStringLiteral("b.glb")},
                               mvrMat({2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}));
    MvrObject lost = trussOf(3, QStringLiteral("Lost"), {QStringLiteral("missing.glb")});
    MvrScene s;
    s.layers = {layerOf(QString(), QStringLiteral("L"), {several, single, lost})};
    const ScannedMvr scanned(s, {{"parts/a.glb", box, false}, {"b.glb", box, false}, {"c.glb", other, false}});
    MvrDrawing drawing;
    const ImportOutcome outcome = drawing.build(scanned.input());
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.summary, QStringLiteral("Imported rig.mvr: 3 trusses."));
    // a.glb and b.glb hold the same bytes: one asset.
    EXPECT_EQ(outcome.assets.size(), 2);

    SceneGroup *container = byLabel(drawing.all<SceneGroup>("SceneGroup"), QStringLiteral("Several"));
    ASSERT_NE(container, nullptr);
    // The group keeps a scale of 1 and hands the stretch down to its parts. If it also kept the
    // scale itself, the parts would be stretched twice.
    EXPECT_EQ(container->scale(), glm::dvec3(1.0));
    ASSERT_EQ(container->childrenLink().size(), 3);
    const auto members = container->childrenLink().linkedObjects();
    auto *first = dynamic_cast<SceneObject3D *>(members[0]);
    auto *second = dynamic_cast<SceneObject3D *>(members[1]);
    ASSERT_TRUE(first && second);
    // A part is named after its file without folder and ending, so "parts/a.glb" gives "a".
    EXPECT_EQ(first->label(), QStringLiteral("a"));
    EXPECT_EQ(first->scale(), glm::dvec3(2, 1, 1));
    EXPECT_EQ(first->meshAssetId(), second->meshAssetId());
    EXPECT_EQ(second->location(), glm::dvec3(2000, 0, 0)) << "the scale applies after the part's own placement";
    EXPECT_EQ(first->objectTypeLink().linkedObject(), container->objectTypeLink().linkedObject());
    EXPECT_EQ(nameOf(container->objectTypeLink().linkedObject()), QStringLiteral("Straight Truss"));

    SceneObject3D *one = byLabel(drawing.all<SceneObject3D>("SceneObject3D"), QStringLiteral("Single"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->scale(), glm::dvec3(2.0));
    // Each mesh keeps its model's box in its own axes (model y up is its z)
    // and scene units, as a placed model does: the box model is 0.2 m wide,
    // 0.1 m high and 0.3 m deep.
    for (SceneObject3D *mesh : {first, second, one}) {
        SCOPED_TRACE(mesh->label().toStdString());
        // The bounds are those before scaling: "Single" is drawn at twice its size and the first
        // part is stretched along x, yet all three carry the same box. The width of 0.2 m is 2000
        // units, so x runs from -1000 to 1000; the depth gives 1500 and the height 500 either way.
        const auto *lo = dynamic_cast<const AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMin")));
        const auto *hi = dynamic_cast<const AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMax")));
        ASSERT_TRUE(lo && hi);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(lo->value()[axis], glm::dvec3(-1000, -1500, -500)[axis], 0.01);
            EXPECT_NEAR(hi->value()[axis], glm::dvec3(1000, 1500, 500)[axis], 0.01);
        }
    }
    EquipmentObject *plan = byLabel(drawing.all<EquipmentObject>("EquipmentObject"), QStringLiteral("Lost"));
    ASSERT_NE(plan, nullptr) << "a truss without a model is an equipment object of its type";
    EXPECT_TRUE(outcome.notes.isEmpty()) << outcome.notes.join('\n').toStdString();
}

// The frame after an import holds the whole of what was made, a metre
// around it: a long truss at the edge of the rig is not cut at its middle.
TEST(MvrSceneBuilder, FrameHoldsTheWholeOfWhatWasMadeWithAMetreAround)
{
    struct Case
    {
        const char *name;
        MvrMatrix truss; // the 0.2 by 0.3 m box model, stretched along x
        MvrMatrix focus;
        QRectF frame;
    };
    // Scene units are tenths of a millimetre; plan y runs against MVR y. A
    // focus point draws a mark 1 cm about its point.
    const Case cases[] = {
        {"a 12 m truss right of a focus point", mvrMat({60, 0, 0, 0, 1, 0, 0, 0, 1, 10000, 0, 6500}),
         at(0, -2000, 0), QRectF(QPointF(-100 - 10000, -1500 - 10000), QPointF(160000 + 10000, 20100 + 10000))},
        {"a 12 m truss turned along y", mvrMat({0, 60, 0, -1, 0, 0, 0, 0, 1, 0, 3000, 6500}), at(2000, 0, 0),
         QRectF(QPointF(-1500 - 10000, -90000 - 10000), QPointF(20100 + 10000, 30000 + 10000))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MvrObject focus = mvrObject(MvrObject::FocusPoint, 2, QString());
        focus.matrix = c.focus;
        MvrScene s;
        s.layers = {layerOf(QString(), QStringLiteral("L"),
                            {trussOf(1, QStringLiteral("Long"), {QStringLiteral("b.glb")}, c.truss), focus})};
        const ScannedMvr scanned(s, {{"b.glb", gdtfFixture("box.glb"), false}});
        MvrDrawing drawing;
        const ImportOutcome outcome = drawing.build(scanned.input());
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.frameResult);
        const QRectF got = outcome.frameRect;
        // Half a unit is a twentieth of a millimetre, enough for rounding in the bounds while a
        // frame taken from centres alone would be off by metres.
        EXPECT_NEAR(got.left(), c.frame.left(), 0.5);
        EXPECT_NEAR(got.top(), c.frame.top(), 0.5);
        EXPECT_NEAR(got.right(), c.frame.right(), 0.5);
        EXPECT_NEAR(got.bottom(), c.frame.bottom(), 0.5);
    }
}

// For scenery a type name alone is enough to make an equipment object, even if the archive has no
// such file. Blank text, tabs and line ends included, is no name. A truss differs here: it is
// placed without either, as the test before last shows.
TEST(MvrSceneBuilder, SceneryWithoutAModelNeedsAFixtureTypeName)
{
    struct Row
    {
        const char *spec;
        bool made;
    };
    const Row rows[] = {{"other.gdtf", true}, {"", false}, {"   ", false}, {"\t\n", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.spec);
        MvrObject scenery = trussOf(1, QStringLiteral("Set"), {});
        // Begins as a truss from the helper and is turned into a scene object by changing its
        // kind; the name and UUID stay.
        scenery.kind = MvrObject::SceneObject;
        scenery.gdtfSpec = QString::fromLatin1(row.spec);
        MvrScene s;
        s.layers = {layerOf(QString(), QStringLiteral("L"), {scenery})};
        MvrDrawing drawing;
        const ImportOutcome outcome = drawing.build(ScannedMvr(s, {}).input());
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(drawing.all<EquipmentObject>("EquipmentObject").size(), row.made ? 1u : 0u);
        if (row.made) {
            EXPECT_TRUE(outcome.detailLines.isEmpty()) << outcome.detailLines.join('\n').toStdString();
        } else {
            EXPECT_EQ(outcome.detailLines, QStringList{QStringLiteral("Left out (no 3D model): Set (%1)").arg(mvrId(1))});
        }
    }

    // Brought in again without its model and with a blank type name, the
    // stored mesh would be built as nothing: it is kept, not replaced.
    MvrObject scenery = trussOf(1, QStringLiteral("Set"), {QStringLiteral("box.glb")});
    scenery.kind = MvrObject::SceneObject;
    MvrScene s;
    s.layers = {layerOf(QString(), QStringLiteral("L"), {scenery})};
    const std::vector<ZipItem> files{{"box.glb", gdtfFixture("box.glb"), false}};
    MvrDrawing drawing;
    ASSERT_TRUE(drawing.build(ScannedMvr(s, files).input()).ok);
    ASSERT_EQ(drawing.all<SceneObject3D>("SceneObject3D").size(), 1u);
    // The model and the type name are both taken away, so that nothing could be built for this
    // object if it were new.
    s.layers[0].objects[0].geometries.clear();
    s.layers[0].objects[0].gdtfSpec = QStringLiteral("  ");
    const ImportOutcome again = drawing.build(ScannedMvr(s, files).input());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(drawing.all<SceneObject3D>("SceneObject3D").size(), 1u);
    EXPECT_TRUE(drawing.all<EquipmentObject>("EquipmentObject").empty());
    EXPECT_TRUE(again.notes.isEmpty()) << again.notes.join('\n').toStdString();
}

// Work is counted by distinct files, so an object with four models makes four steps and two
// objects with one type file share one stored copy. A second import of the same file has to find
// everything and store nothing.
TEST(MvrSceneBuilder, FilesAreStoredOnceAndProgressCountsFilesNotObjects)
{
    const auto named = [](MvrObject::Kind kind, int id, const char *spec) {
        MvrObject o = mvrObject(kind, id, QStringLiteral("O%1").arg(id));
        o.gdtfSpec = QString::fromLatin1(spec);
        return o;
    };
    MvrScene s;
    // Three fixtures with three type files; a truss and a screen that name the same file; a scene
    // object whose type file must not be stored while scenery is off. The bytes of the last two
    // files are no valid type, which does not matter, as types of objects other than fixtures are
    // kept without being parsed.
    std::vector<MvrObject> objects{named(MvrObject::Fixture, 1, "head.gdtf"), named(MvrObject::Fixture, 2, "rev2.gdtf"),
                                   named(MvrObject::Fixture, 3, "other.gdtf"), named(MvrObject::Truss, 4, "blob.gdtf"),
                                   named(MvrObject::VideoScreen, 5, "blob.gdtf"),
                                   named(MvrObject::SceneObject, 6, "scenery.gdtf")};
    for (int i = 0; i < 4; ++i) {
        MvrGeometry g;
        g.fileName = QStringLiteral("m%1.glb").arg(i);
        objects[3].geometries.append(g);
    }
    s.layers = {layerOf(QString(), QStringLiteral("L"), objects)};
    const QByteArray box = gdtfFixture("box.glb");
    const ScannedMvr scanned(s, {{"head.gdtf", headGdtf(), false},
                                 {"rev2.gdtf", gdtfFixture("head_rev2.gdtf"), false},
                                 {"other.gdtf", gdtfFixture("head_other.gdtf"), false},
                                 {"blob.gdtf", QByteArray("kept as it is"), false},
                                 {"scenery.gdtf", QByteArray("scenery type"), false},
                                 {"m0.glb", box, false},
                                 {"m1.glb", gdtfFixture("box_m.glb"), false},
                                 {"m2.glb", gdtfFixture("box_cm.glb"), false},
                                 {"m3.glb", gdtfFixture("box_mm.glb"), false}});
    MvrDrawing drawing;
    std::vector<std::pair<QString, double>> reports;
    // Placing and building reports are left out because they follow the objects and not the files,
    // which are what is counted here.
    drawing.context.progress = [&](const QString &text, double f, bool) {
        if (!text.startsWith(QStringLiteral("Placing")) && !text.startsWith(QStringLiteral("Building")))
            reports.emplace_back(text, f);
    };
    MvrSceneBuilder::Input input = scanned.input();
    input.scenery = false;
    const ImportOutcome outcome = drawing.build(input);
    ASSERT_TRUE(outcome.ok);

    // Reading types covers the first tenth of the bar: each report comes before its file, at 0,
    // 1/30 and 2/30, and a closing one reaches 0.1. The four models then advance by 0.05 each. The
    // name "m0.glb" to "m3.glb" plays no part, just their number.
    const std::vector<std::pair<QString, double>> expected{
        {QStringLiteral("Reading fixture types (1 of 3)…"), 0.0},
        {QStringLiteral("Reading fixture types (2 of 3)…"), 0.1 / 3},
        {QStringLiteral("Reading fixture types (3 of 3)…"), 0.2 / 3},
        {QStringLiteral("Reading fixture types (3 of 3)…"), 0.1},
        {QStringLiteral("Loading 3D models (1 of 4)…"), 0.1},
        {QStringLiteral("Loading 3D models (2 of 4)…"), 0.15},
        {QStringLiteral("Loading 3D models (3 of 4)…"), 0.2},
        {QStringLiteral("Loading 3D models (4 of 4)…"), 0.25},
    };
    ASSERT_EQ(reports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[i].first, expected[i].first) << i;
        EXPECT_NEAR(reports[i].second, expected[i].second, 1e-12) << i;
    }

    // Two revisions of one fixture type: two resources, each under its own key.
    QStringList gdtfAssets;
    for (const auto &[id, description] : outcome.assets) {
        if (description.startsWith(QStringLiteral("application/gdtf")))
            gdtfAssets << description;
    }
    EXPECT_EQ(gdtfAssets, QStringList{QStringLiteral("application/gdtf, blob.gdtf")})
        << "the truss and the screen share one stored file; scenery off stores none";
    const auto equipment = drawing.all<EquipmentObject>("EquipmentObject");
    EquipmentObject *screen = byLabel(equipment, QStringLiteral("O5"));
    ASSERT_NE(screen, nullptr);
    SceneGroup *trussGroup = byLabel(drawing.all<SceneGroup>("SceneGroup"), QStringLiteral("O4"));
    ASSERT_NE(trussGroup, nullptr);
    EXPECT_FALSE(attr(screen, "mvrGdtfBlob").toString().isEmpty());
    EXPECT_EQ(attr(trussGroup, "mvrGdtfBlob"), attr(screen, "mvrGdtfBlob"));
    // A set of the assets that the devices' children refer to: three entries mean that the two
    // revisions did not fall together, though they share the id made from the type.
    std::set<const Asset *> resources;
    for (LightingDevice *device : drawing.all<LightingDevice>("LightingDevice")) {
        for (DocumentObject *child : device->childrenLink().linkedObjects()) {
            if (auto *instance = dynamic_cast<AssetInstance *>(child))
                if (auto *asset = dynamic_cast<const Asset *>(instance->symbolAsset().linkedObject()))
                    resources.insert(asset);
        }
    }
    EXPECT_EQ(resources.size(), 3u);

    // The same file again: every resource and model is found, none is made.
    const ImportOutcome again = drawing.build(input);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.assets.isEmpty()) << again.assets.size();
}

// Two fixtures in one file claim the same UUID. The first one in file order gets it; the second is
// built but stays without a stored identity, so that UUIDs remain unique in the drawing.
TEST(MvrSceneBuilder, RepeatedUuidsAndChildFixtures)
{
    MvrScene s;
    MvrObject parent = fixture(1, QStringLiteral("Bar"), QString(), at(1000, 0, 0));
    parent.children.push_back(fixture(2, QStringLiteral("Cell"), QString(), at(100, 0, 0)));
    MvrObject twin = fixture(1, QStringLiteral("Twin"), QString(), at(5000, 0, 0));
    s.layers = {layerOf(QString(), QStringLiteral("L"), {parent, twin})};
    MvrDrawing drawing;
    ASSERT_TRUE(drawing.build(ScannedMvr(s).input()).ok);
    const auto devices = drawing.all<LightingDevice>("LightingDevice");
    ASSERT_EQ(devices.size(), 3u);
    LightingDevice *bar = byLabel(devices, QStringLiteral("Bar"));
    LightingDevice *cell = byLabel(devices, QStringLiteral("Cell"));
    LightingDevice *first = byLabel(devices, QStringLiteral("Twin"));
    ASSERT_TRUE(bar && cell && first);
    EXPECT_EQ(MvrIdentity::storedUuid(bar), mvrId(1));
    EXPECT_EQ(MvrIdentity::storedUuid(first), QString()) << "only the first object made for a UUID carries it";
    EXPECT_EQ(attr(cell, "mvrParentUuid").toString(), mvrId(1));
    EXPECT_EQ(cell->parentGroupLink().linkedObject(), nullptr) << "a child fixture sits beside its parent";
    // 1000 mm of the parent and 100 mm of its own give 11000 units. Since the child is not held by
    // its parent in the drawing, its location has to be the combined one.
    EXPECT_EQ(cell->location(), glm::dvec3(11000, 0, 0));

    // Again with update: the first takes the stored match, the second is new.
    const ImportOutcome again = drawing.build(ScannedMvr(s).input());
    ASSERT_TRUE(again.ok);
    // A stored object can be taken by one object of the file. Bar and Cell find theirs; Twin finds
    // its UUID already used in this run and is made anew. The unstamped Twin of the first run
    // cannot be recognised and stays, which makes four.
    EXPECT_EQ(again.summary, QStringLiteral("Updated 2 and added 1 fixture from rig.mvr."));
    EXPECT_EQ(drawing.all<LightingDevice>("LightingDevice").size(), 4u);
}

TEST(MvrSceneBuilder, SceneWidePlacementCutIsReportedOnce)
{
    // Ten million placements of a symbol whose parts the archive lacks: the
    // build walks what the scan kept and says once that some were cut.
    MvrScene s;
    MvrSymdef symbol{mvrId(1), QStringLiteral("Grid"), {}};
    // Exactly as many parts as one symbol may unfold into, so this bound cuts nothing and the cut
    // comes from the scene as a whole.
    for (int i = 0; i < MvrGeometryIngest::kMaxSymbolParts; ++i) {
        MvrGeometry g;
        g.fileName = QStringLiteral("gone.glb");
        g.matrix = at(i, 0, 0);
        symbol.geometries.append(g);
    }
    s.symdefs = {symbol};
    std::vector<MvrObject> objects;
    for (int i = 0; i < 1000; ++i) {
        MvrObject o = trussOf(10 + i, QStringLiteral("T%1").arg(i), {}, at(0, 1000.0 * i, 0));
        MvrGeometry g;
        g.kind = 1;
        g.symdef = mvrId(1);
        o.geometries.append(g);
        objects.push_back(o);
    }
    s.layers = {layerOf(QString(), QStringLiteral("L"), objects)};
    const ScannedMvr scanned(s);
    // Ten trusses of 10000 parts fill the 100000 for the scene and the other 990 keep none: 990
    // times 10000 are the 9900000 in the note. Checked first, so that a change in the scan shows
    // here and not as a puzzling difference in the note text.
    ASSERT_EQ(scanned.geometry.cutScenePlacementObjects, 990);
    MvrDrawing drawing;
    const ImportOutcome outcome = drawing.build(scanned.input());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QString note = QStringLiteral("The file places more 3D parts than VRO Quillet brings in from one file "
                                        "(100000). 990 objects came in without some of their parts: 9900000 left "
                                        "out (Grid).");
    EXPECT_EQ(outcome.notes.count(note), 1) << outcome.notes.join('\n').toStdString();
    EXPECT_EQ(drawing.all<EquipmentObject>("EquipmentObject").size(), 1000u) << "every truss is still placed";
}

// Two separate budgets, one for new objects of any kind and one for fixtures. What does not fit is
// left out, counted by kind and traced to the group or layer it came from.
TEST(MvrSceneBuilder, ObjectsPastTheBudgetAreLeftOutAndNamed)
{
    // Fixtures without a type come in as placeholders of two objects each;
    // the budget counts what the drawing gains, not what the file lists.
    std::vector<MvrObject> rig;
    // The order matters: ten focus points come first, then the group with twenty fixtures, then a
    // second layer. A small object budget is thus used up inside the group, and the whole second
    // layer falls beyond it.
    for (int i = 0; i < 10; ++i)
        rig.push_back(mvrObject(MvrObject::FocusPoint, 10 + i, QStringLiteral("FP%1").arg(i)));
    MvrObject pipe = mvrObject(MvrObject::GroupObject, 50, QStringLiteral("Pipe"));
    for (int i = 0; i < 20; ++i)
        pipe.children.push_back(fixture(100 + i, QStringLiteral("F%1").arg(i), QStringLiteral("gone.gdtf"), at(i, 0, 0)));
    rig.push_back(pipe);
    std::vector<MvrObject> floor;
    for (int i = 0; i < 5; ++i)
        floor.push_back(mvrObject(MvrObject::FocusPoint, 200 + i, QStringLiteral("Floor%1").arg(i)));
    MvrScene s;
    s.layers = {layerOf(mvrId(9001), QStringLiteral("Rig"), rig), layerOf(mvrId(9002), QStringLiteral("Floor"), floor)};
    const ScannedMvr scanned(s);

    struct Row
    {
        const char *name;
        qsizetype objects;
        int fixtures;
    };
    const Row rows[] = {{"within the default budgets", MvrSceneBuilder::kMaxNewObjects, MvrSceneBuilder::kMaxNewFixtures},
                        {"a budget of 25 new objects", 25, MvrSceneBuilder::kMaxNewFixtures},
                        {"a budget of 12 fixtures", MvrSceneBuilder::kMaxNewObjects, 12}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MvrDrawing drawing;
        const qsizetype before = qsizetype(drawing.doc.objects().size());
        MvrSceneBuilder::Input input = scanned.input();
        input.maxNewObjects = row.objects;
        input.maxNewFixtures = row.fixtures;
        const ImportOutcome outcome = drawing.build(input);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        const int devices = int(drawing.all<LightingDevice>("LightingDevice").size());
        const int points = int(drawing.all<EquipmentObject>("EquipmentObject").size());
        QStringList budgetNotes;
        for (const QString &note : outcome.notes)
            if (note.startsWith(QStringLiteral("The file makes more objects"))
                || note.startsWith(QStringLiteral("The file holds more fixtures")))
                budgetNotes << note;
        const std::string notes = outcome.notes.join('\n').toStdString();
        if (row.objects == 25) {
            // The layers, classes and types made first are not the file's
            // objects; one object may still finish past the budget.
            EXPECT_LE(qsizetype(drawing.doc.objects().size()) - before, row.objects + 8);
            EXPECT_EQ(points, 10) << "the second layer came after the budget was spent";
            EXPECT_LT(devices, 20);
            EXPECT_GT(devices, 0);
            ASSERT_EQ(budgetNotes.size(), 1) << notes;
            // How many devices fit is left open, so the numbers in the note are worked out from
            // the devices found. With 7 devices, 13 fixtures and 5 focus points would be missing,
            // 18 objects in all. The note has to name both the group and the layer.
            EXPECT_EQ(budgetNotes[0],
                      QStringLiteral("The file makes more objects than VRO Quillet brings in from one file (25). %1 "
                                     "objects were left out (5 focus points, %2 fixtures), from group \"Pipe\", "
                                     "layer \"Floor\".")
                          .arg(20 - devices + 5)
                          .arg(20 - devices));
        } else if (row.fixtures == 12) {
            // The fixture budget does not hold back other kinds: all 15 focus points are placed,
            // including those of the layer that comes after the fixtures were cut.
            EXPECT_EQ(points, 15);
            EXPECT_EQ(devices, 12);
            EXPECT_EQ(budgetNotes, QStringList{QStringLiteral(
                                       "The file holds more fixtures than VRO Quillet brings in from one file (12). "
                                       "8 objects were left out (8 fixtures), from group \"Pipe\".")})
                << notes;
        } else {
            EXPECT_EQ(devices, 20);
            EXPECT_EQ(points, 15);
            EXPECT_TRUE(budgetNotes.isEmpty()) << notes;
        }
    }
}

// A budget limits what the drawing gains: a stored object the file names
// again is updated past it, and is never counted as gone from the file.
TEST(MvrSceneBuilder, StoredObjectsAreUpdatedPastASpentBudget)
{
    MvrScene s;
    s.layers = {layerOf(mvrId(9001), QStringLiteral("Rig"),
                        {fixture(1, QStringLiteral("Kept"), QString(), at(0, 0, 0)),
                         mvrObject(MvrObject::FocusPoint, 2, QStringLiteral("Point"))})};
    const ScannedMvr first(s);
    // The two stored objects are moved before the new ones are added, as the insertion at the
    // front shifts their indices.
    s.layers[0].objects[0].matrix = at(100, 0, 0);
    s.layers[0].objects[1].matrix = at(0, 200, 0);
    // Placed in front so that it takes the single fixture of the first row before Kept has its
    // turn. Kept must be updated all the same, while Past, at the end, is new and has to be left
    // out.
    s.layers[0].objects.insert(s.layers[0].objects.begin(), fixture(3, QStringLiteral("New"), QString(), at(0, 0, 0)));
    s.layers[0].objects.push_back(fixture(4, QStringLiteral("Past"), QString(), at(0, 0, 0)));
    const ScannedMvr second(s);

    struct Row
    {
        const char *name;
        qsizetype objects;
        int fixtures;
        const char *budgetNote;
    };
    // With one fixture allowed, New is made and Past is the one object left out. With no new
    // objects allowed, both are left out. The stored fixture and focus point do not count against
    // either budget.
    const Row rows[] = {
        {"fixture budget", MvrSceneBuilder::kMaxNewObjects, 1,
         "The file holds more fixtures than VRO Quillet brings in from one file (1). 1 object was left out "
         "(1 fixture), from layer \"Rig\"."},
        {"object budget", 0, MvrSceneBuilder::kMaxNewFixtures,
         "The file makes more objects than VRO Quillet brings in from one file (0). 2 objects were left out "
         "(2 fixtures), from layer \"Rig\"."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MvrDrawing drawing;
        ASSERT_TRUE(drawing.build(first.input()).ok);
        MvrSceneBuilder::Input input = second.input();
        input.maxNewObjects = row.objects;
        input.maxNewFixtures = row.fixtures;
        const ImportOutcome outcome = drawing.build(input);
        ASSERT_TRUE(outcome.ok);
        LightingDevice *device = byLabel(drawing.all<LightingDevice>("LightingDevice"), QStringLiteral("Kept"));
        EquipmentObject *point = byLabel(drawing.all<EquipmentObject>("EquipmentObject"), QStringLiteral("Point"));
        ASSERT_TRUE(device && point);
        EXPECT_EQ(device->location(), glm::dvec3(1000, 0, 0));
        EXPECT_EQ(point->location(), glm::dvec3(0, -2000, 0));
        // An object that is updated past the budget has been seen in the file, so the summary must
        // not list it among those no longer there.
        EXPECT_FALSE(outcome.summary.contains(QStringLiteral("not in this file"))) << outcome.summary.toStdString();
        EXPECT_TRUE(outcome.notes.contains(QString::fromUtf8(row.budgetNote))) << outcome.notes.join('\n').toStdString();
    }
}

TEST(MvrSceneBuilder, AFixtureTypeWhoseBuildIsCutShortIsNamedOnce)
{
    // Each fixture of the type repeats more geometry than one build makes:
    // the fixtures are placed with what was built, and the note says so once.
    MvrScene s;
    // Two fixtures share the type, so a note written for each fixture, and not for each type,
    // would appear twice and fail the count below.
    s.layers = {layerOf(QString(), QStringLiteral("L"),
                        {fixture(10, QStringLiteral("A"), QStringLiteral("fanout.gdtf"), at(0, 0, 0)),
                         fixture(11, QStringLiteral("B"), QStringLiteral("fanout.gdtf"), at(1000, 0, 0))})};
    const ScannedMvr scanned(s, {{"fanout.gdtf", gdtfFixture("fanout.gdtf"), false}});
    MvrDrawing drawing;
    const ImportOutcome outcome = drawing.build(scanned.input());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(drawing.all<LightingDevice>("LightingDevice").size(), 2u);
    const QString note = GdtfLibraryImporter::cutShortNote(QStringLiteral("Fan"));
    // Guards the comparison itself: it pins down the wording that the search at the end looks for,
    // so that the absence of the note there means something.
    EXPECT_TRUE(note.contains(QStringLiteral("\"Fan\" repeats more geometry")));
    EXPECT_EQ(outcome.notes.count(note), 1) << outcome.notes.join('\n').toStdString();

    // A type built whole gives no such note.
    MvrScene sound;
    sound.layers = {layerOf(QString(), QStringLiteral("L"),
                            {fixture(12, QStringLiteral("C"), QStringLiteral("head.gdtf"), at(0, 0, 0))})};
    const ScannedMvr whole(sound, rigFiles());
    MvrDrawing other;
    const ImportOutcome fine = other.build(whole.input());
    ASSERT_TRUE(fine.ok);
    // Searches for a part of the wording and not for the full note, so that a note naming another
    // type would be found as well.
    for (const QString &n : fine.notes)
        EXPECT_FALSE(n.contains(QStringLiteral("repeats more geometry"))) << n.toStdString();
}
