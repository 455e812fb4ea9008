// A rig this program drew, written to MVR and read back into a fresh
// drawing: trusses, hoists, what hangs on them, classes and decks come back
// as the objects they were, not as plain 3D shapes.

#include "tests/exchange/mvrimport/MvrImportTestSupport.h"

#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "scene/data/document/MvrAttributeGroup.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "ops/DimensionOps.h"
#include "ops/RiggingOps.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/RiggedLoad.h"
#include "scene/data/rig/StageObject.h"

#include <QFile>
#include <QTemporaryDir>

#include <glm/geometric.hpp>

using namespace VRO;
using namespace vro_test;

namespace {

// Source imports 2 * 3 = 6 fixtures into one flat list, from which truss t takes the three
// starting at t * kPerTruss.
constexpr int kPerTruss = 3;

// One row holds both what Source draws and what the tests expect back. The name becomes the label
// by which the truss is found again, so names must be unique.
struct TrussSpec
{
    const char *name;
    double length;
    double y;
    RigMesh::Shape shape;
    double width;
    // Stored as the equipment's selfWeight. The load test wants a total above it, so something
    // with weight has to hang on each truss.
    double weight;
};

// The rows differ in every field, so a reader that gave both trusses the same defaults would fail.
// The hoist hangs on the first row, and the hoist test expects the name "FOH Truss" there.
const TrussSpec kTrusses[] = {
    {"FOH Truss", 80000, -40000, RigMesh::Square, 3000, 4500},
    {"Mid Truss", 60000, 0, RigMesh::Triangular, 2900, 3100},
};

// The drawing written out: two trusses with fixtures hung on their bottom
// chords, a hoist hung on the first, departments and a stage deck.
struct Source
{
    // The document owns its objects. The pointers below only borrow them, so they are good for as
    // long as this Source lives.
    MvrDrawing drawing;
    // Runs parallel to kTrusses by index. It stays short when a placement fails, which is why the
    // tests assert its size before indexing.
    std::vector<RigMemberObject *> trusses;
    HoistObject *hoist = nullptr;
    StageObject *deck = nullptr;
    DocumentObject *lighting = nullptr;
    DocumentObject *rigging = nullptr;
    DocumentObject *staging = nullptr;

    // Order matters here: the fixtures are imported first, then each truss is placed and loaded,
    // then the hoist is hung on a truss that already exists. ASSERT macros cannot be used in a
    // constructor, so failures are recorded with EXPECT and the tests check the members before
    // they go on.
    Source()
    {
        // Typed fixtures come from a file, like a designer's do.
        MvrScene scene;
        MvrLayer layer;
        layer.name = QStringLiteral("Rig");
        // Runs from 1 to 6 across both trusses, so names, fixture ids and addresses never repeat:
        // the third fixture is "Spot 3" with 30 in its address. The tests match fixtures between
        // drawings by these names.
        int id = 1;
        for (size_t t = 0; t < std::size(kTrusses); ++t) {
            for (int k = 0; k < kPerTruss; ++k) {
                MvrObject o = mvrObject(MvrObject::Fixture, id, QStringLiteral("Spot %1").arg(id));
                o.matrix = at(1000.0 * id, 0, 0);
                o.gdtfSpec = QStringLiteral("head.gdtf");
                o.gdtfMode = QStringLiteral("Basic");
                o.fixtureId = QString::number(id);
                o.fixtureIdNumeric = id;
                o.addresses = {{0, 10 * id}};
                layer.objects.push_back(o);
                ++id;
            }
        }
        scene.layers.append(layer);
        const ImportOutcome outcome = drawing.build(ScannedMvr(scene, {{"head.gdtf", headGdtf(), false}}).input());
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        Document &doc = drawing.doc;
        std::vector<LightingDevice *> devices = drawing.all<LightingDevice>("LightingDevice");
        EXPECT_EQ(devices.size(), std::size(kTrusses) * kPerTruss);

        lighting = doc.addDepartment(QStringLiteral("Lighting"));
        rigging = doc.addDepartment(QStringLiteral("Rigging"));
        staging = doc.addDepartment(QStringLiteral("Staging"));
        // Drawn as a designer does: into the active department.
        doc.setActiveDepartment(rigging);
        for (size_t t = 0; t < std::size(kTrusses); ++t) {
            const TrussSpec &spec = kTrusses[t];
            Ops::TrussProfile profile;
            profile.name = QString::fromLatin1(spec.name);
            profile.shape = spec.shape;
            profile.width = spec.width;
            // The spec has no separate height, so the section is as high as it is wide, for the
            // triangular truss too.
            profile.height = spec.width;
            RigMemberObject *truss =
                Ops::placeTruss(&doc, profile, spec.length, std::nullopt, QPointF(0, spec.y), 60000, false, 0);
            EXPECT_NE(truss, nullptr);
            // The rest of the loop dereferences the truss, and the hoist below needs
            // trusses.front(). Leaving here keeps hoist and deck null for the tests to notice.
            if (!truss)
                return;
            truss->setLabel(QString::fromLatin1(spec.name));
            truss->equipment()->setSchemaFloat(QStringLiteral("selfWeight"), spec.weight);
            trusses.push_back(truss);
            for (int k = 0; k < kPerTruss; ++k) {
                // With three fixtures per truss, t = 1 and k = 2 take devices[5], the last one,
                // and no fixture is used twice.
                LightingDevice *device = devices[t * kPerTruss + size_t(k)];
                // The truss is in Rigging and its fixtures are in Lighting, so a reader that gave
                // a hung object its host's department would be caught.
                device->departmentLink().setLink(lighting);
                // The fractions are 0.25, 0.5 and 0.75, which keeps the fixtures apart and off the
                // ends. The 1.0 terms matter: whole-number division would give 0 each time.
                const auto snap = chordSnapAt(truss, (k + 1.0) / (kPerTruss + 1.0), RigMemberObject::Bottom, -1);
                // The && guards the dereference: *snap is reached only when a snap was found.
                EXPECT_TRUE(snap && Ops::hangAt(&doc, device, *snap)) << device->label().toStdString();
            }
        }
        // The hoist takes the top chord near one end, clear of the fixtures, which start at 0.25
        // on the bottom chord.
        const auto hoistSnap = chordSnapAt(trusses.front(), 0.05, RigMemberObject::Top, -1);
        EXPECT_TRUE(hoistSnap.has_value());
        hoist = Ops::placeHoist(&doc, QPointF(hoistSnap->point.x, hoistSnap->point.y), 90000, hoistSnap, 0);
        EXPECT_NE(hoist, nullptr);
        if (hoist) {
            hoist->setLabel(QStringLiteral("Hoist A"));
        }

        // Placed as the deck tool places one, so its plan draws as a deck.
        doc.setActiveDepartment(staging);
        Ops::StageDeckParams deckParams;
        deckParams.width = 20000;
        deckParams.depth = 10000;
        deckParams.height = 6000;
        deck = Ops::placeStageDeck(&doc, deckParams, QPointF(0, 30000));
        EXPECT_NE(deck, nullptr);
        if (deck) {
            deck->setLabel(QStringLiteral("Downstage Deck"));
        }
        // Nothing drawn later falls into Staging by default, and the test that reads the file into
        // this same drawing starts with no active department.
        doc.setActiveDepartment(nullptr);
    }
};

// Returns the first match, or null when no object of that type has the label. typeName has to name
// the same class as T. A null is a finding in itself: the object is missing or came back as
// another type.
template <typename T>
T *labelled(const MvrDrawing &drawing, const char *typeName, const QString &label)
{
    for (T *object : drawing.all<T>(typeName))
        if (object->label() == label)
            return object;
    return nullptr;
}

// Gives an empty string for a null object, an unset link or a link to something other than a
// department, so a comparison with a real name fails without a crash.
QString departmentOf(const SceneObject *object)
{
    const auto *department =
        object ? qobject_cast<const Department *>(object->departmentLink().linkedObject()) : nullptr;
    return department ? department->name() : QString();
}

// Works like departmentOf. The tests ask it about a truss's equipment or a deck's plan, since
// those are the objects that carry the type.
QString typeOf(const SceneObject *object)
{
    const auto *type = object ? qobject_cast<const ObjectType *>(object->objectTypeLink().linkedObject()) : nullptr;
    return type ? type->name() : QString();
}

} // namespace

// Each truss is held against its spec where the spec has a number, and against the drawn truss for
// the rest: profile, load, place and hung objects.
TEST(MvrRigRoundTrip, TrussesComeBackAsTrussesWithTheirSizesWeightsAndLoads)
{
    Source source;
    ASSERT_EQ(source.trusses.size(), std::size(kTrusses));
    // Starts as a separate drawing, so a truss found in it by label came out of the file and is
    // not the one drawn.
    MvrDrawing back;
    ASSERT_TRUE(roundTrip(source.drawing, back));

    for (size_t t = 0; t < std::size(kTrusses); ++t) {
        const TrussSpec &spec = kTrusses[t];
        SCOPED_TRACE(spec.name);
        const RigMemberObject *was = source.trusses[t];
        auto *truss = labelled<RigMemberObject>(back, "RigMemberObject", QString::fromLatin1(spec.name));
        ASSERT_NE(truss, nullptr) << "a truss, not a plain 3D object";
        EXPECT_EQ(truss->profile(), was->profile());
        EXPECT_DOUBLE_EQ(truss->memberLength(), spec.length);
        EXPECT_EQ(truss->crossSectionShape(), spec.shape);
        ASSERT_NE(truss->equipment(), nullptr);
        // The fallback of 0 differs from both specs, so a weight that was lost shows up as a
        // failure.
        EXPECT_DOUBLE_EQ(truss->equipment()->schemaFloat(QStringLiteral("selfWeight"), 0), spec.weight);
        const RiggedLoad load = riggedLoadOf(truss);
        const RiggedLoad loadBefore = riggedLoadOf(was);
        // Guards the next two checks: without it, two loads with nothing hung would compare equal
        // and pass. For the first truss the total must exceed 4500.
        EXPECT_GT(load.totalWeight, spec.weight);
        EXPECT_DOUBLE_EQ(load.totalWeight, loadBefore.totalWeight);
        EXPECT_EQ(hungObjectNames(load), hungObjectNames(loadBefore));
        // Column 3 of the matrix is the position. A drift below one drawing unit is allowed for
        // the conversion to the file's units and back.
        EXPECT_LT(glm::length(truss->worldMatrix()[3] - was->worldMatrix()[3]), 1.0);
        EXPECT_EQ(departmentOf(truss), QStringLiteral("Rigging"));
        // The equipment is an object with its own department link, so it could lose its department
        // while the truss keeps its own.
        EXPECT_EQ(departmentOf(truss->equipment()), QStringLiteral("Rigging"));
        EXPECT_EQ(typeOf(truss->equipment()), QStringLiteral("Straight Truss"));

        std::vector<Ops::HangInfo> hung = Ops::hungOn(&back.doc, truss);
        std::vector<Ops::HangInfo> hungBefore = Ops::hungOn(&source.drawing.doc, was);
        // Has to stop the test on a mismatch, because the loop indexes both lists with one
        // counter. It also expects both lists in the same order.
        ASSERT_EQ(hung.size(), hungBefore.size());
        for (size_t k = 0; k < hung.size(); ++k) {
            EXPECT_EQ(hung[k].object->label(), hungBefore[k].object->label());
            EXPECT_LT(glm::length(hung[k].point - hungBefore[k].point), 1.0);
        }
    }
}

// A hang shows in three places: the connection, the attach parent link and the "position"
// attribute. All three must name the same truss, and it must be the one the fixture hung on
// before.
TEST(MvrRigRoundTrip, HungFixturesKeepTheirHangAndPositionAndClass)
{
    Source source;
    ASSERT_EQ(source.trusses.size(), std::size(kTrusses));
    MvrDrawing back;
    ASSERT_TRUE(roundTrip(source.drawing, back));

    const std::vector<LightingDevice *> devices = back.all<LightingDevice>("LightingDevice");
    ASSERT_EQ(devices.size(), std::size(kTrusses) * kPerTruss);
    for (LightingDevice *device : devices) {
        SCOPED_TRACE(device->label().toStdString());
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(&back.doc, device);
        ASSERT_TRUE(hang.has_value()) << "hangs through a connection";
        ASSERT_NE(hang->member, nullptr);
        EXPECT_EQ(device->attachParentLink().linkedObject(), hang->member) << "moves with its truss";
        const Attribute *position = device->attributeByName(QStringLiteral("position"));
        // The cast gives null both when the attribute is absent and when it is not a link, so one
        // check covers both cases.
        const auto *link = dynamic_cast<const AttributeLink *>(position);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->linkedObject(), hang->member) << "the schedule's Position";
        EXPECT_EQ(departmentOf(device), QStringLiteral("Lighting"));

        auto *was = labelled<LightingDevice>(source.drawing, "LightingDevice", device->label());
        ASSERT_NE(was, nullptr);
        EXPECT_LT(glm::length(device->worldMatrix()[3] - was->worldMatrix()[3]), 1.0);
        const std::optional<Ops::HangInfo> hangBefore = Ops::hangOf(&source.drawing.doc, was);
        ASSERT_TRUE(hangBefore.has_value());
        // The two trusses live in different documents, so they are compared by label and not by
        // pointer.
        EXPECT_EQ(hang->member->label(), hangBefore->member->label());
    }
}

TEST(MvrRigRoundTrip, HoistsClassesAndDecksComeBackAsThemselves)
{
    Source source;
    ASSERT_NE(source.hoist, nullptr);
    ASSERT_NE(source.deck, nullptr);
    MvrDrawing back;
    ASSERT_TRUE(roundTrip(source.drawing, back));

    auto *hoist = labelled<HoistObject>(back, "HoistObject", QStringLiteral("Hoist A"));
    ASSERT_NE(hoist, nullptr);
    EXPECT_NEAR(hoist->chainDrop(), source.hoist->chainDrop(), 1.0);
    EXPECT_EQ(departmentOf(hoist), QStringLiteral("Rigging"));
    EXPECT_EQ(departmentOf(hoist->equipment()), QStringLiteral("Rigging"));
    const std::vector<Connection *> hangs = hangingConnectionsOf(&back.doc, hoist);
    // None would mean the hang was lost, two that it was made twice.
    ASSERT_EQ(hangs.size(), 1u) << "the hoist still hangs on its truss";
    const auto *host = qobject_cast<RigMemberObject *>(hangs.front()->toObject().linkedObject());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label(), QStringLiteral("FOH Truss"));

    auto *deck = labelled<StageObject>(back, "StageObject", QStringLiteral("Downstage Deck"));
    ASSERT_NE(deck, nullptr) << "a stage deck, not a grey scene object";
    ASSERT_NE(deck->plan(), nullptr);
    // The fallbacks are 0 on one side and -1 on the other, so a key missing from both plans fails
    // instead of comparing equal.
    for (const char *key : {"width", "depth", "height"})
        EXPECT_DOUBLE_EQ(deck->plan()->schemaFloat(QString::fromLatin1(key), 0),
                         source.deck->plan()->schemaFloat(QString::fromLatin1(key), -1))
            << key;
    EXPECT_LT(glm::length(deck->worldMatrix()[3] - source.deck->worldMatrix()[3]), 1.0);
    EXPECT_EQ(departmentOf(deck), QStringLiteral("Staging"));
    EXPECT_EQ(departmentOf(deck->plan()), QStringLiteral("Staging"));
    EXPECT_EQ(typeOf(deck->plan()), QStringLiteral("Stage Deck"));
    // Drawn on the plan as the deck it was: its outline, filled by its class.
    const EquipmentObject *plan = deck->plan();
    const EquipmentObject *placed = source.deck->plan();
    EXPECT_EQ(plan->representation2D(), placed->representation2D());
    EXPECT_EQ(plan->appearance().isClosed.value(), placed->appearance().isClosed.value());
    EXPECT_EQ(plan->appearance().useClassFillColor.value(), placed->appearance().useClassFillColor.value());
    EXPECT_EQ(plan->appearance().useClassStrokeColor.value(), placed->appearance().useClassStrokeColor.value());

    QStringList departments;
    for (const auto &owned : back.doc.objects())
        if (const auto *department = qobject_cast<const Department *>(owned.get()))
            departments.append(department->name());
    // Asks only that these three are present, so further departments in the drawing do no harm.
    for (const char *name : {"Lighting", "Rigging", "Staging"})
        EXPECT_TRUE(departments.contains(QString::fromLatin1(name))) << name;
}

// The rows share one scene and vary only the provider and the rig entry. Whatever the entry says,
// the import must succeed, and the objects must keep the places and identities the scene gave
// them.
TEST(MvrRigRoundTrip, DamagedRigEntriesChangeOnlyWhatTheyMaySoundlyChange)
{
    // A truss with a fixture under it, a hoist and a scene object, with a rig
    // entry beside them that a damaged or foreign file could hold.
    const auto sceneOf = [](const char *provider) {
        MvrScene scene;
        scene.provider = QString::fromLatin1(provider);
        MvrLayer layer;
        layer.name = QStringLiteral("Rig");
        MvrObject truss = mvrObject(MvrObject::Truss, 1, QStringLiteral("Truss"));
        truss.matrix = at(0, 0, 6000);
        MvrObject spot = mvrObject(MvrObject::Fixture, 2, QStringLiteral("Spot"));
        // Relative to the truss, its parent: 6000 - 300 = 5700 mm up. The drawing has ten units to
        // the millimetre, hence the (1000, 0, 57000) expected below.
        spot.matrix = at(100, 0, -300);
        spot.gdtfSpec = QStringLiteral("head.gdtf");
        truss.children.push_back(spot);
        layer.objects.push_back(truss);
        MvrObject hoist = mvrObject(MvrObject::Support, 3, QStringLiteral("Hoist"));
        hoist.matrix = at(0, 0, 9000);
        // One row's hoist record claims "X9" for this same key, and the scene's value must win.
        hoist.fixtureId = QStringLiteral("H1");
        layer.objects.push_back(hoist);
        layer.objects.push_back(mvrObject(MvrObject::SceneObject, 4, QStringLiteral("Box")));
        scene.layers.append(layer);
        return scene;
    };
    // The numbers are those given to mvrObject above: 1 the truss, 2 the fixture, 3 the hoist, 4
    // the box. The rows use 9, 77 and 78 for ids that no object has.
    const auto id = [](int n) { return mvrId(n).toLatin1(); };
    const auto record = [&](int n, const char *kind, const QByteArray &values) {
        return "<Object uuid=\"" + id(n) + "\" kind=\"" + kind + "\">" + values + "</Object>";
    };
    const auto hang = [&](int object, int host) {
        return "<Hang object=\"" + id(object) + "\" host=\"" + id(host) + "\" from=\"0,0,0\" to=\"0,0,0\"/>";
    };
    const QByteArray width = "<Value key=\"width\" type=\"float\">2000</Value>";

    struct Row
    {
        const char *what;
        const char *provider;
        QByteArray entry;
        bool trussIsMember;
        // Compared only when the truss comes back as a member, so the 0 in the other rows is a
        // filler.
        double trussWidth;
        bool spotHangs;
    };
    // The first row proves that a good entry takes effect; without it the refusals could pass
    // because nothing was read. The second has the same entry under another provider and must
    // change nothing. In the row of bad values the width of 2000 still applies while its
    // neighbours are dropped one by one. In the loop row the fixture's hang on the truss stands
    // and only the reverse one is refused.
    const Row rows[] = {
        {"a sound entry", "VRO Quillet", record(1, "truss", width) + hang(2, 1), true, 2000, true},
        {"another writer's file", "Other Writer", record(1, "truss", width) + hang(2, 1), false, 0, false},
        {"not XML", "VRO Quillet", "\x01\x02 garbage", false, 0, false},
        {"records of other kinds", "VRO Quillet",
         record(1, "deck", width) + record(2, "truss", width) + record(4, "hoist", width), false, 0, false},
        {"values the schema has not, or not so", "VRO Quillet",
         record(1, "truss",
                width + "<Value key=\"length\" type=\"text\">long</Value>"
                        "<Value key=\"crossSectionShape\" type=\"text\">Hexagonal</Value>"
                        "<Value key=\"totalWeight\" type=\"float\">99</Value>"
                        "<Value key=\"Location\" type=\"text\">x</Value>"
                        "<Value key=\"nothing\" type=\"bool\">true</Value>"
                        "<Value key=\"mvrUuid\" type=\"text\">" + id(9) + "</Value>"
                        "<Value key=\"mvrParentUuid\" type=\"text\">" + id(2) + "</Value>")
             + record(3, "hoist", "<Value key=\"mvrFixtureId\" type=\"text\">X9</Value>"),
         true, 2000, false},
        {"hangs on what is not there", "VRO Quillet", record(1, "truss", width) + hang(2, 77) + hang(78, 1), true,
         2000, false},
        {"a loop of hangs", "VRO Quillet", record(1, "truss", width) + hang(2, 1) + hang(1, 2), true, 2000, true},
        {"a hang on a fixture", "VRO Quillet", record(1, "truss", width) + hang(3, 2), true, 2000, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const MvrScene scene = sceneOf(row.provider);
        // The garbage row goes in without the root element, so the entry as a whole is unreadable,
        // not just one record within a sound document.
        const QByteArray entry = row.entry.startsWith('<') ? "<QuilletRig ver=\"1\">" + row.entry + "</QuilletRig>"
                                                           : row.entry;
        MvrDrawing drawing;
        const ImportOutcome outcome = drawing.build(
            ScannedMvr(scene, {{"head.gdtf", headGdtf(), false}, {MvrRigData::kEntryName, entry, true}}).input());
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();

        auto *member = labelled<RigMemberObject>(drawing, "RigMemberObject", QStringLiteral("Truss"));
        // Null is the wanted result in three rows, so this compares instead of asserting, and the
        // checks on the member are guarded.
        EXPECT_EQ(member != nullptr, row.trussIsMember);
        if (member) {
            EXPECT_DOUBLE_EQ(member->memberWidth(), row.trussWidth);
            // Holds for every row: no entry gives a usable shape, and "Hexagonal" must not replace
            // the square one.
            EXPECT_EQ(member->crossSectionShape(), RigMesh::Square);
            // One row gives the length as the text "long", which must not leave the truss without
            // a length.
            EXPECT_GT(member->memberLength(), 0.0);
            EXPECT_LT(glm::length(member->worldMatrix()[3] - glm::dvec4(0, 0, 60000, 1)), 1.0);
            EXPECT_EQ(MvrIdentity::storedUuid(member), mvrId(1)) << "the scene's identity stands";
            // A record that names the fixture as the truss's parent must leave no trace, as this
            // truss lies directly in a layer.
            EXPECT_EQ(MvrIdentity::value(member, QString::fromLatin1(MvrBag::kParentUuid)).toString(), QString());
        }
        const std::vector<LightingDevice *> devices = drawing.all<LightingDevice>("LightingDevice");
        ASSERT_EQ(devices.size(), 1u) << "the fixture stays a fixture";
        EXPECT_EQ(!hangingConnectionsOf(&drawing.doc, devices.front()).empty(), row.spotHangs);
        // Checked in every row, since making or refusing a hang must not move the fixture.
        EXPECT_LT(glm::length(devices.front()->worldMatrix()[3] - glm::dvec4(1000, 0, 57000, 1)), 1.0)
            << "where the file placed it";
        auto *hoist = labelled<HoistObject>(drawing, "HoistObject", QStringLiteral("Hoist"));
        ASSERT_NE(hoist, nullptr);
        // Only one row tries to hang the hoist, and its host is a fixture, which cannot carry it.
        EXPECT_TRUE(hangingConnectionsOf(&drawing.doc, hoist).empty());
        ASSERT_NE(hoist->equipment(), nullptr);
        EXPECT_EQ(MvrIdentity::value(hoist->equipment(), QString::fromLatin1(MvrBag::kFixtureId)).toString(),
                  QStringLiteral("H1"))
            << "the scene's keys stand";
        if (member)
            EXPECT_TRUE(hangingConnectionsOf(&drawing.doc, member).empty()) << "a truss never hangs on its load";
        // One row has a "deck" record with the truss's id; it must not turn the truss into a deck.
        EXPECT_EQ(drawing.all<StageObject>("StageObject").size(), 0u);
    }
}

// The same Source is both written and read into, so objects must be matched to those already
// there. The truss pointers are used again after the read, which relies on the trusses being
// updated and not replaced.
TEST(MvrRigRoundTrip, AFileReadBackIntoItsOwnDrawingUpdatesTheRigInPlace)
{
    Source source;
    ASSERT_EQ(source.trusses.size(), std::size(kTrusses));
    ASSERT_NE(source.deck, nullptr);
    // Captures the drawing by reference and counts afresh on each call, so the same lambda serves
    // before and after the read.
    const auto count = [&](const char *typeName) {
        return std::count_if(source.drawing.doc.objects().begin(), source.drawing.doc.objects().end(),
                             [&](const auto &o) { return o->typeName() == QLatin1String(typeName); });
    };
    const auto members = count("RigMemberObject");
    const auto decks = count("StageObject");
    const auto devices = count("LightingDevice");
    const auto connections = count("Connection");
    // Kept per truss, because a fixture that moved from one truss to the other would leave the
    // total number of connections unchanged.
    std::vector<size_t> loads;
    for (const RigMemberObject *truss : source.trusses)
        loads.push_back(Ops::hungOn(&source.drawing.doc, truss).size());
    QStringList notes;
    ASSERT_TRUE(roundTrip(source.drawing, source.drawing, &notes));

    EXPECT_EQ(count("RigMemberObject"), members);
    EXPECT_EQ(count("StageObject"), decks);
    EXPECT_EQ(count("LightingDevice"), devices);
    EXPECT_EQ(count("Connection"), connections) << "no hang is made twice";
    // Keep this phrase in step with the import's wording, as the loop can only spot a note that
    // contains it.
    for (const QString &note : notes)
        EXPECT_FALSE(note.contains(QStringLiteral("different kind"))) << note.toStdString();
    for (size_t t = 0; t < source.trusses.size(); ++t)
        EXPECT_EQ(Ops::hungOn(&source.drawing.doc, source.trusses[t]).size(), loads[t]) << kTrusses[t].name;
}

// The attributes panel lists the sections of an object's field host: a truss
// read back offers the same sections as the one drawn, not its bare shape's.
TEST(MvrRigRoundTrip, ATrussReadBackOffersTheSectionsOfADrawnOne)
{
    Source source;
    ASSERT_EQ(source.trusses.size(), std::size(kTrusses));
    // Lists the keys of the field host's schema in order, so comparing two lists compares the
    // order too. A null object or one without a host gives an empty list.
    const auto sections = [](const DocumentObject *object) {
        QStringList out;
        if (const DocumentObject *host = object ? DataTagFields::fieldHost(object) : nullptr)
            for (const AttributeDefinition &definition : host->schema())
                out << definition.key;
        return out;
    };
    MvrDrawing back;
    ASSERT_TRUE(roundTrip(source.drawing, back));
    for (size_t t = 0; t < std::size(kTrusses); ++t) {
        SCOPED_TRACE(kTrusses[t].name);
        const QStringList drawn = sections(source.trusses[t]);
        // Without this, two lists that both lacked the truss section would be equal and pass.
        ASSERT_TRUE(drawn.contains(QStringLiteral("trussSection"))) << drawn.join(u' ').toStdString();
        const auto *truss = labelled<RigMemberObject>(back, "RigMemberObject", QString::fromLatin1(kTrusses[t].name));
        ASSERT_NE(truss, nullptr);
        EXPECT_EQ(sections(truss), drawn);
        // What a click on the plan picks: the truss's outermost holder.
        const SceneObject *picked = truss;
        // Climbs until the parent group link leads to no scene object. A truss without a holder is
        // its own outermost one, and the check then repeats the one above.
        while (const auto *holder = dynamic_cast<const SceneObject *>(picked->parentGroupLink().linkedObject()))
            picked = holder;
        EXPECT_EQ(sections(picked), drawn) << "picked " << picked->metaObject()->className();
    }
}
