/*
 * Checks that a rig member takes its kind, sizes, mesh, chords and end faces from its linked
 * equipment, and that edits to the equipment reach all of them. The tests build members in the
 * fixture's document, change schema values or drag an end, and compare the result with direct
 * calls to the mesh builders or with worked positions. Further tests cover joints between members,
 * which are stored on both sides and must stay in step through undo, removal and duplication.
 * Spans follow those joints, while loads follow hanging connections and are computed when read.
 * Tags and schedules have to show that computed load and not the stored fields.
 */
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/ScheduleExpr.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/RiggedLoad.h"
#include "scene/data/rig/RigMesh.h"
#include "scene/data/rig/SceneObject3D.h"

#include "RigTestFixtures.h"
#include "SceneObjectFixtures.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <numbers>
#include <set>
#include <unordered_set>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double pi = std::numbers::pi;

// Transforms a point, not a direction: w = 1 makes the translation count. The resulting w is
// dropped without a division, which is enough for placement matrices.
glm::dvec3 apply(const glm::dmat4 &m, const glm::dvec3 &p)
{
    return glm::dvec3(m * glm::dvec4(p, 1.0));
}

// Without `onto` the target id keeps its default, which stands for a drop into free space. A face
// of -1 means no particular face was hit.
RigDropTarget dropAt(const glm::dvec3 &point, RigMemberObject *onto = nullptr, int face = -1)
{
    RigDropTarget target;
    target.point = point;
    if (onto)
        target.targetId = onto->id();
    target.face = face;
    return target;
}

class RigMemberTest : public SceneFixture
{
protected:
    // Builds the member in the fixture's document. `at` is the middle of its length, and `rz` is
    // the turn about Z in radians.
    RigMemberObject *truss(const QString &shape, double length, const glm::dvec3 &at = {0, 0, 0}, double rz = 0)
    {
        return makeTruss(doc.get(), shape, length, at, rz);
    }
};

} // namespace

TEST_F(RigMemberTest, KindAndSizesComeFromTheEquipment)
{
    // The kind follows from the word "truss" anywhere in the type name, in upper or lower case.
    // "Scaffold Pipe" lacks it and gives a pipe.
    const struct
    {
        const char *type;
        RigMemberObject::Kind kind;
    } kinds[] = {{"Box Truss", RigMemberObject::Truss},
                 {"bolted tRUSS corner", RigMemberObject::Truss},
                 {"Scaffold Pipe", RigMemberObject::Pipe}};
    for (const auto &c : kinds) {
        EquipmentObject *equipment = makeEquipment(doc.get(), QString::fromLatin1(c.type), {});
        RigMemberObject *member = RigMemberObject::wrapGeneric(doc.get(), equipment, {}, 0);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->kind(), c.kind) << c.type;
        // The test sets no length, so every kind has to report the same 20000.
        EXPECT_DOUBLE_EQ(member->memberLength(), 20000.0);
    }

    // A zero width reads as the default; a pipe's diameter is all its sizes.
    RigMemberObject *box = truss(QStringLiteral("triangular"), 8000);
    // Zero is a stored value but not a usable width, so the member falls back to 3000. The length
    // and shape it was built with must not be affected.
    setSchemaValue(box->equipment(), QStringLiteral("width"), 0.0);
    EXPECT_DOUBLE_EQ(box->memberWidth(), 3000.0);
    EXPECT_DOUBLE_EQ(box->memberLength(), 8000.0);
    EXPECT_EQ(box->crossSectionShape(), RigMesh::Triangular);

    RigMemberObject *pipe = makePipe(doc.get(), 6000, 600);
    EXPECT_EQ(pipe->kind(), RigMemberObject::Pipe);
    for (double size : {pipe->memberWidth(), pipe->memberHeight(), pipe->memberChordDiameter()})
        EXPECT_DOUBLE_EQ(size, 600.0);

    // Without equipment every query degrades to the defaults.
    RigMemberObject *bare = add<RigMemberObject>();
    EXPECT_EQ(bare->kind(), RigMemberObject::Truss);
    EXPECT_DOUBLE_EQ(bare->memberLength(), 0.0);
    EXPECT_DOUBLE_EQ(bare->memberWidth(), 3000.0);
    EXPECT_DOUBLE_EQ(bare->memberChordDiameter(), 500.0);
    EXPECT_TRUE(bare->centreLineWorld().empty());
    EXPECT_TRUE(bare->attachmentChordsWorld(RigMemberObject::Top).empty());
    EXPECT_TRUE(bare->connectionFaces().empty());
    EXPECT_TRUE(bare->rigConnectionPoints().empty());
    bare->moveRigConnectionPoint(1, dropAt({100, 0, 0}), true); // ignored
    EXPECT_EQ(bare->location(), glm::dvec3(0, 0, 0));
}

// An untyped equipment gets the "Straight Truss" type and its schema too, so
// the member is a truss whose length a drag rewrites.
TEST_F(RigMemberTest, WrapGenericClassifiesUntypedEquipment)
{
    // Neither a type nor a schema is given, so both have to be supplied by the wrapping.
    EquipmentObject *equipment = makeEquipment(doc.get(), {}, {});
    equipment->setLabel(QStringLiteral("Downstage truss"));
    RigMemberObject *member = RigMemberObject::wrapGeneric(doc.get(), equipment, {100, 200, 300}, 0.25);
    ASSERT_NE(member, nullptr);
    auto *type = qobject_cast<ObjectType *>(member->objectTypeLink().linkedObject());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name(), QStringLiteral("Straight Truss"));
    // The equipment, the member and the 3D object must all share one type object, so the same
    // pointer is compared three times.
    EXPECT_EQ(equipment->objectTypeLink().linkedObject(), type);
    EXPECT_EQ(member->threeD()->objectTypeLink().linkedObject(), type);
    EXPECT_EQ(member->kind(), RigMemberObject::Truss);
    EXPECT_EQ(member->label(), QStringLiteral("Downstage truss"));
    EXPECT_EQ(member->location(), glm::dvec3(100, 200, 300));
    EXPECT_EQ(member->rotation(), glm::dvec3(0, 0, 0.25));
    EXPECT_EQ(member->equipment(), equipment);
    // The order matters in this comparison: equipment first, then the 3D object.
    EXPECT_EQ(member->childrenLink().ids(), (std::vector<UniqueId>{equipment->id(), member->threeD()->id()}));
    EXPECT_EQ(member->threeD()->meshVertices().size(), 4u * 288);

    const glm::dvec3 start = member->centreLineWorld()[0];
    // The member is turned by 0.25, but the drop lies 5000 along world X from end 0. The new
    // length is the distance between the two ends, 5000, whatever the earlier angle was.
    member->moveRigConnectionPoint(1, dropAt(start + glm::dvec3(5000, 0, 0)), false);
    EXPECT_NEAR(schemaValue(equipment, QStringLiteral("length")), 5000.0, 1e-6);
    EXPECT_NEAR(member->memberLength(), 5000.0, 1e-6);

    EXPECT_EQ(RigMemberObject::wrapGeneric(nullptr, equipment, {}, 0), nullptr);
    EXPECT_EQ(RigMemberObject::wrapGeneric(doc.get(), nullptr, {}, 0), nullptr);
    // Lives on the stack and was never added to the document, so wrapping it must give null, as a
    // null document or null equipment does.
    EquipmentObject loose; // not in the document
    EXPECT_EQ(RigMemberObject::wrapGeneric(doc.get(), &loose, {}, 0), nullptr);
}

TEST_F(RigMemberTest, ChordsBySideInLayoutOrder)
{
    // The expected layouts are half of the default width and height, 3000 / 2 = 1500. The round
    // section has its chords at 45 degrees, so each coordinate is 1500 / sqrt(2), about 1060.7.
    // Flat shapes have both chords at height 0 and give the same pair for top and bottom.
    const struct
    {
        const char *shape;
        RigMemberObject::ChordSide side;
        std::vector<glm::dvec2> layouts;
    } cases[] = {
        {"Square", RigMemberObject::Top, {{1500, 1500}, {-1500, 1500}}},
        {"Square", RigMemberObject::Bottom, {{-1500, -1500}, {1500, -1500}}},
        {"Triangular", RigMemberObject::Top, {{0, 1500}}},
        {"Triangular", RigMemberObject::Bottom, {{-1500, -1500}, {1500, -1500}}},
        {"Flat", RigMemberObject::Top, {{-1500, 0}, {1500, 0}}},
        {"Ladder", RigMemberObject::Bottom, {{-1500, 0}, {1500, 0}}},
        {"Circular", RigMemberObject::Top, {{1500 / std::sqrt(2.0), 1500 / std::sqrt(2.0)},
                                            {-1500 / std::sqrt(2.0), 1500 / std::sqrt(2.0)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.shape) + (c.side == RigMemberObject::Top ? " top" : " bottom"));
        // Moved and turned a quarter, so that chords left in local coordinates would not match.
        RigMemberObject *member = truss(QString::fromLatin1(c.shape), 10000, {1000, 2000, 3000}, pi / 2);
        const std::vector<RigMemberObject::AttachmentChord> chords = member->attachmentChordsWorld(c.side);
        ASSERT_EQ(chords.size(), c.layouts.size());
        const glm::dmat4 world = member->worldMatrix();
        for (std::size_t i = 0; i < chords.size(); ++i) {
            EXPECT_NEAR(chords[i].layout.x, c.layouts[i].x, 1e-9);
            EXPECT_NEAR(chords[i].layout.y, c.layouts[i].y, 1e-9);
            // Half of the default chord diameter of 500.
            EXPECT_DOUBLE_EQ(chords[i].radius, 250.0);
            // The member runs along its local X, from -5000 to 5000 for a length of 10000. Layout
            // x is therefore the local Y coordinate and layout y the local Z.
            expectVecNear(chords[i].chordStart, apply(world, {-5000, c.layouts[i].x, c.layouts[i].y}), 1e-6);
            expectVecNear(chords[i].chordEnd, apply(world, {5000, c.layouts[i].x, c.layouts[i].y}), 1e-6);
        }
    }

    // A pipe offers its one chord on either side.
    RigMemberObject *pipe = makePipe(doc.get(), 4000, 483, {0, 0, 500});
    // With a length of 4000 the chord runs from -2000 to 2000, at the pipe's own height. The
    // radius is 483 / 2 = 241.5, and the layout is zero because the chord is the centre line.
    for (auto side : {RigMemberObject::Top, RigMemberObject::Bottom}) {
        const auto chords = pipe->attachmentChordsWorld(side);
        ASSERT_EQ(chords.size(), 1u);
        expectVecNear(chords[0].chordStart, {-2000, 0, 500});
        expectVecNear(chords[0].chordEnd, {2000, 0, 500});
        EXPECT_DOUBLE_EQ(chords[0].radius, 241.5);
        EXPECT_EQ(chords[0].layout, glm::dvec2(0, 0));
    }
}

TEST_F(RigMemberTest, MeshBracesAndFacesFollowTheMember)
{
    RigMemberObject *member = truss(QStringLiteral("Square"), 10000, {0, 5000, 2000}, pi / 2);
    // The mesh equals the builder's plain output although the member is moved and turned, so mesh
    // vertices stay in local coordinates.
    EXPECT_EQ(member->threeD()->meshVertices(),
              RigMesh::buildTrussRails(RigMesh::Square, 10000, 3000, 3000, 500));
    EXPECT_EQ(member->threeD()->meshEdges(),
              RigMesh::buildTrussRailEdges(RigMesh::Square, 10000, 3000, 3000, 500));

    // Braces differ from the mesh in that the member hands them out in world space. Each one must
    // match the local brace at the same index after the world matrix is applied.
    const auto local = RigMesh::trussBraceInstances(RigMesh::Square, 10000, 3000, 3000, 500);
    const auto world = member->braceInstancesWorld();
    ASSERT_EQ(world.size(), local.size());
    for (std::size_t i = 0; i < world.size(); ++i) {
        expectVecNear(world[i].from, apply(member->worldMatrix(), local[i].from), 1e-6);
        expectVecNear(world[i].to, apply(member->worldMatrix(), local[i].to), 1e-6);
    }
    EXPECT_TRUE(makePipe(doc.get(), 3000, 483)->braceInstancesWorld().empty());

    // Along +Y after the quarter turn: end 0 at y = 0, end 1 at y = 10000.
    const std::vector<ConnectionFace> faces = member->connectionFaces();
    ASSERT_EQ(faces.size(), 2u);
    expectVecNear(faces[0].centre, {0, 0, 2000}, 1e-6);
    expectVecNear(faces[1].centre, {0, 10000, 2000}, 1e-6);
    // Normals point out of the member, away from its middle, so the two ends have opposite ones.
    expectVecNear(faces[0].normal, {0, -1, 0});
    expectVecNear(faces[1].normal, {0, 1, 0});
    expectVecNear(faces[0].up, {0, 0, 1});
    for (const ConnectionFace &face : faces) {
        EXPECT_EQ(face.memberId, member->id());
        // Nothing is joined to this member yet, so both faces must report free.
        EXPECT_TRUE(face.free);
        EXPECT_DOUBLE_EQ(face.width, 3000.0);
    }
    const std::vector<RigConnectionPoint> points = member->rigConnectionPoints();
    ASSERT_EQ(points.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // For a plain member the point index, the face number and the end number are the same, and
        // each point sits at the centre of its face.
        EXPECT_EQ(points[std::size_t(i)].index, i);
        EXPECT_EQ(points[std::size_t(i)].face, i);
        EXPECT_EQ(points[std::size_t(i)].role, 0);
        EXPECT_TRUE(points[std::size_t(i)].connectionId.isNull());
        EXPECT_EQ(points[std::size_t(i)].position, faces[std::size_t(i)].centre);
    }
}

TEST_F(RigMemberTest, EditedSizesRebuildTheMeshInTheSameUndoStep)
{
    // `key` and `value` are the edit, and the other four are all the sizes expected afterwards.
    // Setting the width to 4000, for example, must leave length 8000, height 3000 and chord 500
    // alone.
    const struct
    {
        const char *key;
        double value;
        double length, width, height, chord;
    } edits[] = {{"length", 12000, 12000, 3000, 3000, 500},
                 {"width", 4000, 8000, 4000, 3000, 500},
                 {"chordDiameter", 400, 8000, 3000, 3000, 400}};
    const auto rails = [](double length, double width, double height, double chord) {
        return RigMesh::buildTrussRails(RigMesh::Square, length, width, height, chord);
    };
    for (const auto &edit : edits) {
        RigMemberObject *member = truss(QStringLiteral("Square"), 8000);
        // Only the schema value is written inside the transaction. The mesh has to be rebuilt as
        // part of it, or the single undo below would bring back the size but not the mesh.
        doc->openTransaction(QStringLiteral("Set size"));
        setSchemaValue(member->equipment(), QString::fromLatin1(edit.key), edit.value);
        doc->commitTransaction();
        EXPECT_EQ(member->threeD()->meshVertices(), rails(edit.length, edit.width, edit.height, edit.chord))
            << edit.key;
        EXPECT_EQ(member->threeD()->meshEdges(),
                  RigMesh::buildTrussRailEdges(RigMesh::Square, edit.length, edit.width, edit.height, edit.chord))
            << edit.key;

        // One undo must return to the mesh of the original 8000 long truss, and one redo to the
        // edited one.
        doc->undo();
        EXPECT_EQ(member->threeD()->meshVertices(), rails(8000, 3000, 3000, 500)) << edit.key;
        doc->redo();
        EXPECT_EQ(member->threeD()->meshVertices(), rails(edit.length, edit.width, edit.height, edit.chord))
            << edit.key;
    }

    // A pipe follows its length and diameter alike.
    RigMemberObject *pipe = makePipe(doc.get(), 4000, 483);
    // Only the length changes, so the expected pipe keeps its diameter of 483.
    setSchemaValue(pipe->equipment(), QStringLiteral("length"), 6000);
    EXPECT_EQ(pipe->threeD()->meshVertices(), RigMesh::buildPipe(6000, 483));
}

TEST_F(RigMemberTest, LoadIsSelfWeightPlusWhatHangsOnTheMember)
{
    RigMemberObject *member = truss(QStringLiteral("Square"), 8000);
    RigMemberObject *other = truss(QStringLiteral("Square"), 8000, {0, 5000, 0});
    setSchemaValue(member->equipment(), QStringLiteral("selfWeight"), 20);
    // The direction matters: `from` is the load and `to` is the member that carries it.
    const auto hangOn = [&](SceneObject *from, SceneObject *to, const QString &type) {
        auto *connection = doc->addObject<Connection>();
        connection->setConnectionType(type);
        connection->fromObject().setLink(from);
        connection->toObject().setLink(to);
        return connection;
    };
    // With nothing hung the load is the self weight alone, 20.
    EXPECT_TRUE(riggedLoadOf(member).hung.empty());
    EXPECT_DOUBLE_EQ(riggedLoadOf(member).totalWeight, 20.0);

    // Everything hung below falls into one undo step, so that a single undo later takes all of it
    // off again.
    doc->openTransaction(QStringLiteral("Hang"));
    std::vector<EquipmentObject *> fixtures;
    for (int i = 0; i < 6; ++i) {
        EquipmentObject *fixture = makeEquipment(doc.get(), QStringLiteral("Lighting Accessory"),
                                                 QStringLiteral("Lighting Accessory"));
        setSchemaValue(fixture, QStringLiteral("weight"), 9);
        hangOn(fixture, member, QStringLiteral("hanging"));
        fixtures.push_back(fixture);
    }
    // Neither a second record of the same fixture, nor other kinds of link,
    // nor a hoist the member hangs from, nor loads of another member count.
    hangOn(fixtures.front(), member, QStringLiteral("hanging"));
    EquipmentObject *cable = makeEquipment(doc.get(), QStringLiteral("Lighting Accessory"),
                                           QStringLiteral("Lighting Accessory"));
    setSchemaValue(cable, QStringLiteral("weight"), 50);
    hangOn(cable, member, QStringLiteral("power"));
    // Reversed on purpose: here the member hangs from the cable, so the cable's weight of 50 must
    // not be added to the member.
    hangOn(member, cable, QStringLiteral("hanging"));
    auto *hoist = doc->addObject<HoistObject>();
    hangOn(hoist, member, QStringLiteral("hanging"));
    hangOn(cable, other, QStringLiteral("hanging"));
    doc->commitTransaction();

    RiggedLoad load = riggedLoadOf(member);
    // The six fixtures add 54 to the self weight of 20, giving 74. Counting the doubled record
    // would give 83, and counting the cable 124.
    EXPECT_DOUBLE_EQ(load.totalWeight, 20.0 + 6 * 9.0);
    EXPECT_EQ(std::set<SceneObject *>(load.hung.begin(), load.hung.end()),
              std::set<SceneObject *>(fixtures.begin(), fixtures.end()));
    // The sets above would hide a fixture listed twice, so the sizes are compared as well.
    EXPECT_EQ(load.hung.size(), fixtures.size());
    // No self weight was set on this member, so its load is just the cable that hangs from it.
    EXPECT_DOUBLE_EQ(riggedLoadOf(other).totalWeight, 50.0);

    // A heavier fixture counts at once; a weight that is no number counts as nothing.
    setSchemaValue(fixtures[1], QStringLiteral("weight"), 12);
    setSchemaValue(fixtures[2], QStringLiteral("weight"), std::nan(""));
    // Four fixtures still weigh 9, one weighs 12, and the one without a number adds nothing: 20 +
    // 36 + 12 = 68.
    EXPECT_DOUBLE_EQ(riggedLoadOf(member).totalWeight, 20.0 + 4 * 9.0 + 12.0);

    doc->undo();
    EXPECT_TRUE(riggedLoadOf(member).hung.empty());
    EXPECT_DOUBLE_EQ(riggedLoadOf(member).totalWeight, 20.0);
    doc->redo();
    // All six fixtures are listed again. A fixture whose weight cannot be used would still hang on
    // the member.
    EXPECT_EQ(riggedLoadOf(member).hung.size(), fixtures.size());
    // A null member gives an empty load.
    EXPECT_EQ(riggedLoadOf(nullptr).hung.size(), 0u);
}

TEST_F(RigMemberTest, TagsAndSchedulesReadTheLoadAsItIsNotAsStored)
{
    RigMemberObject *member = truss(QStringLiteral("Square"), 8000);
    EquipmentObject *equipment = member->equipment();
    member->setLabel(QStringLiteral("Front Truss"));
    setSchemaValue(equipment, QStringLiteral("selfWeight"), 20);
    // What an older file may hold in the load fields: never the load now.
    setSchemaValue(equipment, QStringLiteral("totalWeight"), 999);
    std::vector<EquipmentObject *> fixtures;
    // Created in reverse order and with different letter case. The names are expected sorted
    // without regard to case, since plain character order would put "Spot 2" before "spot 1".
    for (const char *name : {"Spot 2", "spot 1"}) {
        EquipmentObject *fixture = makeEquipment(doc.get(), QStringLiteral("Lighting Accessory"),
                                                 QStringLiteral("Lighting Accessory"));
        fixture->setLabel(QString::fromLatin1(name));
        setSchemaValue(fixture, QStringLiteral("weight"), 9);
        auto *connection = doc->addObject<Connection>();
        connection->setConnectionType(QStringLiteral("hanging"));
        connection->fromObject().setLink(fixture);
        connection->toObject().setLink(member);
        fixtures.push_back(fixture);
    }
    // The stored list gets the member itself as a wrong entry. If a reader used the stored list,
    // "Front Truss" would appear among the hung names.
    auto *stale = dynamic_cast<AttributeLinkList *>(equipment->attributeByName(QStringLiteral("hungObjects")));
    ASSERT_NE(stale, nullptr);
    stale->addLink(member);

    auto *schedule = doc->addObject<ScheduleObject>();
    schedule->setScheduleObjectType(QStringLiteral("Box Truss"));
    schedule->setRowMode(1);
    // The three columns read the weight as a number, the hung objects as a list of names, and the
    // weight once more from inside a format text.
    ScheduleTableColumn weight, hung, named;
    weight.key = QStringLiteral("totalWeight");
    weight.agg = 2;
    hung.key = QStringLiteral("hungObjects");
    named.key = QStringLiteral("@name");
    named.format = QStringLiteral("{@name}: {object.totalWeight} kg");
    schedule->setTableColumnList({weight, hung, named});
    // Grouping by the derived weight means that the group heading has to show the computed load as
    // well.
    schedule->setGroupKey(QStringLiteral("totalWeight"));

    const auto tag = [&](const char *text) {
        DataTagFields::ResolveInputs inputs;
        inputs.context.object = member;
        inputs.context.document = doc.get();
        return DataTagFields::resolveHtml(QString::fromLatin1(text), inputs).html;
    };
    // Runs every way of reading the load against one expected weight and list of names, so that no
    // reader can lag behind the others after a change.
    const auto readers = [&](const QString &weightText, const QString &names) {
        SCOPED_TRACE(weightText.toStdString());
        bool ok = false;
        EXPECT_EQ(DataTagFields::rawValue(member, QStringLiteral("totalWeight")), weightText);
        EXPECT_EQ(DataTagFields::rawValue(member, QStringLiteral("total_weight")), weightText) << "a loose key";
        EXPECT_EQ(DataTagFields::rawValue(member, QStringLiteral("hungObjects")), names);
        EXPECT_EQ(tag("{object.totalWeight} / {object.hungObjects}"), weightText + QStringLiteral(" / ") + names);
        EXPECT_EQ(ScheduleQuery::fieldDisplay(member, doc.get(), QStringLiteral("totalWeight")), weightText);
        EXPECT_EQ(ScheduleQuery::fieldNumber(member, doc.get(), QStringLiteral("totalWeight"), ok),
                  weightText.toDouble());
        EXPECT_TRUE(ok);
        // These readers are given the equipment and not the member, and must still arrive at the
        // load of the member that owns it.
        EXPECT_EQ(ScheduleQuery::attributeDisplay(equipment, QStringLiteral("totalWeight")), weightText);
        EXPECT_EQ(ScheduleQuery::attributeNumber(equipment, QStringLiteral("totalWeight"), ok), weightText.toDouble());
        EXPECT_EQ(ScheduleQuery::attributeDisplay(equipment, QStringLiteral("hungObjects")), names);
        const ScheduleExprResolver resolver = ScheduleQuery::makeExprResolver(member, doc.get());
        EXPECT_TRUE(ScheduleExpr::parse(QStringLiteral("totalWeight = ") + weightText).matches(resolver))
            << "a filter reads the load";

        const ScheduleTableResult table = ScheduleQuery::evaluateTable(schedule, doc.get());
        // Flattens each row to kind|label|cells so that the whole table is compared at once. For a
        // load of 38 the item row reads "1||38;spot 1, Spot 2;Front Truss: 38 kg".
        QStringList cells;
        for (const ScheduleTableRow &row : table.rows) {
            QStringList texts;
            for (const ScheduleCell &cell : row.cells)
                texts << cell.text;
            cells << QString::number(int(row.kind)) + QLatin1Char('|') + row.label + QLatin1Char('|')
                         + texts.join(QLatin1Char(';'));
        }
        EXPECT_EQ(cells, (QStringList{QStringLiteral("0|%1|;;").arg(weightText),
                                      QStringLiteral("1||%1;%2;Front Truss: %1 kg").arg(weightText, names),
                                      QStringLiteral("2|Subtotal|%1;Subtotal;").arg(weightText),
                                      QStringLiteral("3|Total|%1;Total;").arg(weightText)}))
            << cells.join(QLatin1Char('\n')).toStdString();
    };
    // Self weight 20 plus two fixtures of 9 each.
    readers(QStringLiteral("38"), QStringLiteral("spot 1, Spot 2"));

    // Spot 2 now weighs 12.5, so the load is 20 + 12.5 + 9 = 41.5.
    setSchemaValue(fixtures[0], QStringLiteral("weight"), 12.5);
    readers(QStringLiteral("41.5"), QStringLiteral("spot 1, Spot 2"));
    // Takes away "spot 1" with its 9, leaving 32.5. The connection is not removed by hand, yet the
    // fixture must vanish from every reader.
    doc->removeObject(fixtures[1]->id());
    readers(QStringLiteral("32.5"), QStringLiteral("Spot 2"));

    // Derived fields take no typed value; the stored ones stay as the file had them.
    QString error;
    EXPECT_FALSE(DataTagFields::isEditable(member, QStringLiteral("totalWeight")));
    // The refused write has to report a reason. The self weight below is a plain stored field and
    // stays editable.
    EXPECT_FALSE(DataTagFields::writeBack(member, QStringLiteral("totalWeight"), QStringLiteral("5"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(DataTagFields::isEditable(member, QStringLiteral("selfWeight")));
    // The stored 999 and the single stored link survive all the reads above, so computing the load
    // must not write to the equipment.
    EXPECT_EQ(schemaValue(equipment, QStringLiteral("totalWeight")), 999);
    EXPECT_EQ(stale->ids().size(), 1u);
}

TEST_F(RigMemberTest, DraggingAnEndReAimsAboutTheOtherEnd)
{
    const struct
    {
        const char *name;
        double groupTurn;
        int end;
        glm::dvec3 target;
    } cases[] = {
        {"end 1 in plan", 0.0, 1, {10000, 20000, 0}},
        {"end 0 in plan", 0.0, 0, {-10000, -5000, 0}},
        {"end 1 upwards", 0.0, 1, {10000, 3000, 8000}},
        {"end 0 in a turned group", 0.7, 0, {-2000, 9000, 1500}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RigMemberObject *member = truss(QStringLiteral("Square"), 20000);
        // Drops are given in world coordinates. Inside a moved and turned group the member has to
        // convert them into the group's frame, which the last case tests.
        if (c.groupTurn != 0.0) {
            SceneGroup *group = groupOf({member});
            group->setLocation({300, -400, 100});
            group->setRotation({0, 0, c.groupTurn});
        }
        // `c.end ^ 1` flips 0 and 1 and so names the other end, which has to stay put during the
        // drag.
        const glm::dvec3 fixed = member->centreLineWorld()[std::size_t(c.end ^ 1)];
        const quint64 meshBefore = member->threeD()->meshContentHash();
        // Not committed, yet the position, length and mesh must already follow, as in a live
        // preview.
        member->moveRigConnectionPoint(c.end, dropAt(c.target), false);
        const std::vector<glm::dvec3> line = member->centreLineWorld();
        expectVecNear(line[std::size_t(c.end ^ 1)], fixed, 1e-6);
        expectVecNear(line[std::size_t(c.end)], c.target, 1e-6);
        EXPECT_NEAR(member->memberLength(), glm::length(c.target - fixed), 1e-6);
        EXPECT_NE(member->threeD()->meshContentHash(), meshBefore);
        // The new length has to come from the equipment's size. Stretching the member by its scale
        // would thicken its ends and leave the stored length wrong.
        expectVecNear(member->scale(), {1, 1, 1});
    }

    RigMemberObject *member = truss(QStringLiteral("Square"), 20000);
    // End 0 stays at (-10000, 0, 0), so the member spans 20000 in both X and Y. That gives a
    // length of 20000 * sqrt(2), a middle at (0, 10000, 0) and a turn of 45 degrees.
    member->moveRigConnectionPoint(1, dropAt({10000, 20000, 0}), false);
    EXPECT_NEAR(member->memberLength(), 20000 * std::sqrt(2.0), 1e-6);
    expectVecNear(member->location(), {0, 10000, 0}, 1e-6);
    expectVecNear(member->rotation(), {0, 0, pi / 4});

    // Onto the fixed end itself, or a bad index: nothing moves.
    const Transform3D before = member->localTransform();
    // The ends would coincide, leaving no length and no direction to aim along.
    member->moveRigConnectionPoint(1, dropAt(member->centreLineWorld()[0]), true);
    member->moveRigConnectionPoint(2, dropAt({5, 5, 5}), true);
    EXPECT_EQ(member->localTransform(), before);
}

TEST_F(RigMemberTest, CommittedDropsJoinOnlyFreeFaces)
{
    // Positions are middles, so a runs from -10000 to 0, b from 5000 to 15000 and c from 25000 to
    // 35000 along X. The gaps mean that no end touches another before a drag.
    RigMemberObject *a = truss(QStringLiteral("Square"), 10000, {-5000, 0, 0});
    RigMemberObject *b = truss(QStringLiteral("Square"), 10000, {10000, 0, 0});
    RigMemberObject *c = truss(QStringLiteral("Square"), 10000, {30000, 0, 0});
    const glm::dvec3 bStart = b->centreLineWorld()[0];

    // A preview changes no joint.
    a->moveRigConnectionPoint(1, dropAt(bStart, b, 0), false);
    EXPECT_TRUE(a->isFaceFree(1));

    // Stretches a to x = 5000 and joins it to b in one transaction, so that the undo below takes
    // back the joint on both members together.
    inTransaction([&] { a->moveRigConnectionPoint(1, dropAt(bStart, b, 0), true); });
    EXPECT_EQ(a->connectedMember(1), b);
    EXPECT_EQ(b->connectedMember(0), a);
    EXPECT_FALSE(a->connectionFaces()[1].free);
    EXPECT_FALSE(b->isFaceFree(0));
    EXPECT_TRUE(b->isFaceFree(1));
    // A member has only ends 0 and 1. An index outside that range is never free, and has no
    // connected member.
    EXPECT_FALSE(b->isFaceFree(2));
    EXPECT_EQ(b->connectedMember(5), nullptr);

    // Onto an occupied face: the dragged end ends up free, the joint stays.
    c->moveRigConnectionPoint(0, dropAt(bStart, b, 0), true);
    EXPECT_TRUE(c->isFaceFree(0));
    // The joint with a was there first and must not be replaced by the drop of c.
    EXPECT_EQ(b->connectedMember(0), a);

    // Undo and redo keep both halves of the joint in step.
    doc->undo();
    EXPECT_TRUE(a->isFaceFree(1));
    EXPECT_TRUE(b->isFaceFree(0));
    doc->redo();
    // Checked from both sides, because each member holds its own link to the other and one half
    // alone would be a broken joint.
    EXPECT_EQ(a->connectedMember(1), b);
    EXPECT_EQ(b->connectedMember(0), a);

    // Into free space, or onto the member itself: the end is freed on both sides.
    const struct
    {
        const char *name;
        RigDropTarget target;
    } frees[] = {{"free space", dropAt({0, 9000, 0})}, {"itself", dropAt({0, 9000, 0}, a, 0)}};
    for (const auto &f : frees) {
        SCOPED_TRACE(f.name);
        // The joint is made anew for each case because the previous one ended by breaking it.
        RigMemberObject::connect(a, 1, b, 0);
        a->moveRigConnectionPoint(1, f.target, true);
        EXPECT_TRUE(a->isFaceFree(1));
        EXPECT_TRUE(b->isFaceFree(0));
    }

    RigMemberObject::connect(a, 1, b, 0);
    // Called for b alone, but the matching end of a must be freed too.
    RigMemberObject::disconnect(b, 0);
    EXPECT_TRUE(a->isFaceFree(1));
    EXPECT_TRUE(b->isFaceFree(0));
    // With one member missing no half joint may be left on the other.
    RigMemberObject::connect(nullptr, 0, b, 0); // nothing
    EXPECT_TRUE(b->isFaceFree(0));
}

TEST_F(RigMemberTest, DuplicatesAndRemovalsLeaveNoJoints)
{
    RigMemberObject *a = truss(QStringLiteral("Square"), 10000);
    RigMemberObject *b = truss(QStringLiteral("Square"), 10000, {10000, 0, 0});
    RigMemberObject::connect(a, 1, b, 0);

    auto *copy = qobject_cast<RigMemberObject *>(a->duplicate(doc.get()));
    ASSERT_NE(copy, nullptr);
    // Copying must not take over the joint: b has one link at end 0, and it still belongs to a.
    EXPECT_TRUE(copy->isFaceFree(0));
    EXPECT_TRUE(copy->isFaceFree(1));
    EXPECT_EQ(a->connectedMember(1), b);
    ASSERT_NE(copy->threeD(), nullptr);
    // The copy has a 3D object of its own with the same mesh, so later edits to one member do not
    // have to change the other.
    EXPECT_NE(copy->threeD(), a->threeD());
    EXPECT_EQ(copy->threeD()->meshVertices(), a->threeD()->meshVertices());

    // The id is kept because `b` must not be used after the removal. The restored member is looked
    // up by this id.
    const UniqueId bId = b->id();
    inTransaction([&] { doc->removeObject(bId); });
    EXPECT_TRUE(a->isFaceFree(1));
    // The stored id has to be cleared too. A leftover id would make the end look occupied although
    // its partner is gone.
    EXPECT_TRUE(a->endConnectionLink().linkedId().isNull());
    doc->undo();
    auto *restored = qobject_cast<RigMemberObject *>(doc->objectById(bId));
    ASSERT_NE(restored, nullptr);
    // The link must resolve to the object that the undo brought back.
    EXPECT_EQ(a->connectedMember(1), restored);
}

TEST_F(RigMemberTest, SpansWalkJointsAndOptionallyConnections)
{
    RigMemberObject *ring[4];
    // The members are 10000 long but stand 20000 apart, so their ends do not meet. The spans below
    // rest on the joints alone and not on positions.
    for (int i = 0; i < 4; ++i)
        ring[i] = truss(QStringLiteral("Square"), 10000, {i * 20000.0, 0, 0});
    // The remainder makes member 3 join member 0, which closes the ring and would trap a walk that
    // did not remember where it had been.
    for (int i = 0; i < 4; ++i)
        RigMemberObject::connect(ring[i], 1, ring[(i + 1) % 4], 0);
    RigMemberObject *loner = truss(QStringLiteral("Flat"), 5000, {0, 50000, 0});
    RigMemberObject *tied = truss(QStringLiteral("Flat"), 5000, {0, 60000, 0});
    auto *tie = add<Connection>();
    tie->fromObject().setLink(loner);
    tie->toObject().setLink(tied);

    const std::vector<UniqueId> span = connectedSpanIds(doc.get(), ring[2]->id(), false);
    ASSERT_EQ(span.size(), 4u);
    EXPECT_EQ(span.front(), ring[2]->id());
    // The start comes first and each member appears once, though the ring can be walked both ways
    // round.
    EXPECT_EQ(std::unordered_set<UniqueId>(span.begin(), span.end()).size(), 4u);

    EXPECT_EQ(connectedSpanIds(doc.get(), loner->id(), false), std::vector<UniqueId>{loner->id()});
    // With the last argument true, a connection counts as a link too. It is followed from either
    // end, as the next check starts from the other member.
    EXPECT_EQ(connectedSpanIds(doc.get(), loner->id(), true), (std::vector<UniqueId>{loner->id(), tied->id()}));
    EXPECT_EQ(connectedSpanIds(doc.get(), tied->id(), true), (std::vector<UniqueId>{tied->id(), loner->id()}));
    // The id given is that of the connection itself. It is no rig member, so there is no span to
    // start from.
    EXPECT_TRUE(connectedSpanIds(doc.get(), tie->id(), true).empty());
    EXPECT_TRUE(connectedSpanIds(nullptr, loner->id(), true).empty());

    // A closed ring has no free face; a straight run of three has its two ends.
    EXPECT_TRUE(freeConnectionFacesInSpan(doc.get(), ring[0]->id()).empty());
    // Opens the ring between members 3 and 0, which leaves the run 0, 1, 2, 3.
    RigMemberObject::disconnect(ring[3], 1);
    const std::vector<ConnectionFace> ends = freeConnectionFacesInSpan(doc.get(), ring[1]->id());
    ASSERT_EQ(ends.size(), 2u);
    // Pairs of member and face in a set, because the order in which the ends are found is not
    // checked.
    std::set<std::pair<UniqueId, int>> found;
    for (const ConnectionFace &face : ends)
        found.insert({face.memberId, face.face});
    // The search started from member 1 in the middle, so it has to walk in both directions to find
    // face 0 of member 0 and face 1 of member 3.
    EXPECT_EQ(found, (std::set<std::pair<UniqueId, int>>{{ring[0]->id(), 0}, {ring[3]->id(), 1}}));

    // Document-wide: the run's two ends and both faces of the two loose members.
    EXPECT_EQ(collectFreeConnectionFaces(doc.get()).size(), 6u);
    // A null document has no faces to collect.
    EXPECT_TRUE(collectFreeConnectionFaces(nullptr).empty());
}
