// Importing a rig again: objects whose fixture type, mode geometry or
// models changed are rebuilt and keep the user's values, attachments, links
// and group; the rest is updated in place.

#include "tests/exchange/mvrimport/MvrImportTestSupport.h"

#include "exchange/mvr/MvrIdentity.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tests/support/DocumentState.h"

using namespace VRO;
using namespace vro_test;

namespace {

// A null object gives null instead of a crash. Callers that can't be sure the attribute exists,
// such as the "universe" checks, test the result before they use it.
Attribute *attribute(DocumentObject *object, const char *name)
{
    return object ? object->attributeByName(QString::fromLatin1(name)) : nullptr;
}

// Puts the objects into a single layer in the order given. That order reaches the builder, and the
// last test relies on it to list a fixture before or after its truss.
MvrScene sceneWith(std::vector<MvrObject> objects)
{
    MvrScene s;
    MvrLayer layer;
    layer.name = QStringLiteral("Rig");
    layer.objects = std::move(objects);
    s.layers.append(layer);
    return s;
}

// Each spot has the identity mvrId(1), so a spot in a later scene is matched with the one already
// in the drawing, whatever its spec, mode or name. The position is in file units: 1000, 0, 5000 is
// expected in the drawing as 10000, 0, 50000, ten times as much.
MvrObject spot(const QString &spec, const QString &mode, const QString &name = QStringLiteral("Spot A"))
{
    MvrObject o = mvrObject(MvrObject::Fixture, 1, name);
    o.gdtfSpec = spec;
    o.gdtfMode = mode;
    o.matrix = at(1000, 0, 5000);
    return o;
}

// Uses number 2, so a truss and a spot can share a scene without sharing a UUID. Two trusses from
// here differ only in their model file, which is what makes a second import rebuild the stored
// one.
MvrObject truss(const QString &file)
{
    MvrObject o = mvrObject(MvrObject::Truss, 2, QStringLiteral("Truss A"));
    o.matrix = at(0, 0, 6000);
    MvrGeometry g;
    g.fileName = file;
    o.geometries.append(g);
    return o;
}

// Each import packs these same four entries, so a changed type or model between two imports comes
// from the scene alone. Any other file name, such as "gone.glb", is absent from the archive.
std::vector<ZipItem> files()
{
    return {{"head.gdtf", headGdtf(), false},
            {"other.gdtf", gdtfFixture("head_other.gdtf"), false},
            {"box.glb", gdtfFixture("box.glb"), false},
            {"big.glb", gdtfFixture("box_m.glb"), false}};
}

} // namespace

// Both rows run on one drawing, so the second import meets the device as the first row left it, in
// mode "Extended".
TEST(MvrReimport, FixtureWhoseTypeChangedIsRebuiltWithTheUsersValues)
{
    MvrDrawing drawing;
    ASSERT_TRUE(drawing.build(ScannedMvr(sceneWith({spot("head.gdtf", "Basic")}), files()).input()).ok);
    LightingDevice *first = drawing.all<LightingDevice>("LightingDevice").front();
    attribute(first, "circuitNumber")->fromVariant(QStringLiteral("C12"));
    // An emptied value must not count as lost: the rebuild below is still expected to report that
    // the data was carried over.
    attribute(first, "colour")->fromVariant(QString());
    auto *group = drawing.doc.addObject<SceneGroup>();
    // Membership is held on both sides, the child's parent link and the group's child list. Both
    // are set here and both are checked after each import.
    first->parentGroupLink().setLink(group);
    group->childrenLink().addLink(first);
    // Copied by value, because a rebuild replaces the object and only the id can then tell old
    // from new.
    const UniqueId firstId = first->id();

    struct Row
    {
        const char *name;
        MvrObject object;
        bool rebuilt;
    };
    // The second spot has an empty name, yet the expected line says "Spot A", so that name has to
    // come from the stored object.
    const Row rows[] = {
        {"another mode over the same geometry", spot("head.gdtf", "Extended"), false},
        {"another fixture type", spot("other.gdtf", "Basic", QString()), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the import, so that undo can be compared with the whole document and not
        // just the fixture.
        const std::string before = test::documentState(drawing.doc);
        const ImportOutcome outcome = drawing.build(ScannedMvr(sceneWith({row.object}), files()).input());
        ASSERT_TRUE(outcome.ok);
        const auto devices = drawing.all<LightingDevice>("LightingDevice");
        ASSERT_EQ(devices.size(), 1u);
        LightingDevice *device = devices.front();
        EXPECT_EQ(device->id() != firstId, row.rebuilt);
        EXPECT_EQ(MvrIdentity::storedUuid(device), mvrId(1));
        EXPECT_EQ(attribute(device, "circuitNumber")->toVariant().toString(), QStringLiteral("C12"));
        EXPECT_EQ(device->parentGroupLink().linkedObject(), group);
        EXPECT_TRUE(group->childrenLink().contains(device->id()));
        // Column 3 of a glm matrix is the translation.
        EXPECT_EQ(device->worldMatrix()[3], glm::dvec4(10000, 0, 50000, 1));
        if (row.rebuilt) {
            // The whole list is compared, so an extra line would fail the row as well.
            EXPECT_EQ(outcome.detailLines,
                      QStringList{QStringLiteral("Rebuilt (fixture type or 3D model changed): Spot A. Its own data was "
                                                 "carried over.")});
            // A rebuilt fixture is summed up as imported, not as updated; the other row shows the
            // wording for an update.
            EXPECT_EQ(outcome.summary, QStringLiteral("Imported rig.mvr: 1 fixture."));
            // The stored device was in "Extended" after the first row. "Basic" shows that the mode
            // comes from the file and isn't carried over with the user's values.
            EXPECT_EQ(attribute(device, "mode")->toVariant().toString(), QStringLiteral("Basic"));
            // A single undo has to take back the whole import: the new device, the removal of the
            // old one and the links moved between them.
            drawing.doc.undo();
            EXPECT_EQ(test::documentState(drawing.doc), before) << "undo brings the removed fixture back";
        } else {
            EXPECT_EQ(outcome.summary, QStringLiteral("Updated 1 and added 0 fixtures from rig.mvr."));
            EXPECT_EQ(attribute(device, "mode")->toVariant().toString(), QStringLiteral("Extended"));
        }
    }
}

TEST(MvrReimport, TrussWithAnotherModelKeepsAttachmentsLinksAndGroup)
{
    MvrDrawing drawing;
    ASSERT_TRUE(drawing.build(ScannedMvr(sceneWith({truss("box.glb")}), files()).input()).ok);
    SceneObject3D *old = drawing.all<SceneObject3D>("SceneObject3D").front();
    const UniqueId oldId = old->id();
    attribute(old, "positionName")->fromVariant(QStringLiteral("Electric 1"));
    // Set to something the file doesn't have. The rebuilt truss must show it empty, while
    // "positionName" survives.
    attribute(old, "mvrFunction")->fromVariant(QStringLiteral("kept out"));

    auto *hung = drawing.doc.addObject<SceneObject3D>();
    hung->attachParentLink().setLink(old);
    // The location is relative to the attach parent. With the truss at 0, 0, 60000 the object
    // hangs at 500, 0, 59700 in the world.
    hung->setLocation({500, 0, -300});
    const glm::dmat4 hungWorld = hung->worldMatrix();
    ObjectType *hoistType = ensureEquipmentObjectType(&drawing.doc, QStringLiteral("Hoist"));
    auto *plan = drawing.doc.addObject<EquipmentObject>(nullptr, hoistType);
    plan->applySchemaFromType(hoistType);
    // The type's schema is applied before this lookup. The cast also checks that the attribute
    // really is a list of links.
    auto *attachments = dynamic_cast<AttributeLinkList *>(attribute(plan, "attachments"));
    ASSERT_NE(attachments, nullptr);
    attachments->addLink(hung);
    attachments->addLink(old);

    const ImportOutcome outcome = drawing.build(ScannedMvr(sceneWith({truss("big.glb")}), files()).input());
    ASSERT_TRUE(outcome.ok);
    const auto meshes = drawing.all<SceneObject3D>("SceneObject3D");
    SceneObject3D *now = nullptr;
    // The hung object is a SceneObject3D too, so the new truss is picked out by its label.
    for (SceneObject3D *m : meshes)
        now = m->label() == QStringLiteral("Truss A") ? m : now;
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now->id(), oldId);
    // The old object is looked up by id, since its pointer may no longer be valid after the
    // rebuild.
    EXPECT_EQ(drawing.doc.objectById(oldId), nullptr);
    EXPECT_EQ(attribute(now, "positionName")->toVariant().toString(), QStringLiteral("Electric 1"));
    EXPECT_EQ(attribute(now, "mvrFunction")->toVariant().toString(), QString()) << "the MVR group is the import's";
    EXPECT_EQ(hung->attachParentLink().linkedObject(), now);
    // The new truss stands where the old one did, so moving the link must leave the world pose of
    // the hung object unchanged.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(hung->worldMatrix()[c][r], hungWorld[c][r], 1e-9);
    // Still two entries: the link to the old truss was replaced, neither dropped nor added a
    // second time.
    ASSERT_EQ(attachments->size(), 2);
    EXPECT_EQ(attachments->linkedObjects().back(), now) << "a list gets the new object at its end";
    EXPECT_EQ(outcome.detailLines.value(0),
              QStringLiteral("Rebuilt (fixture type or 3D model changed): Truss A. Its own data was carried over."));
}

TEST(MvrReimport, RebuildCountsTheValuesTheNewObjectHasNoPlaceFor)
{
    MvrDrawing drawing;
    ASSERT_TRUE(drawing.build(ScannedMvr(sceneWith({truss("box.glb")}), files()).input()).ok);
    SceneObject3D *old = drawing.all<SceneObject3D>("SceneObject3D").front();
    // Two values only this object's own schema has, and a label that holds
    // what looks like a placeholder.
    std::vector<AttributeDefinition> schema = old->schema();
    for (const char *key : {"userNote", "userTag"}) {
        AttributeDefinition extra;
        extra.key = QString::fromLatin1(key);
        extra.label = extra.key;
        extra.type = AttributeType::Text;
        schema.push_back(extra);
    }
    // The attributes for the two extra keys have to exist before values can be written to them
    // below.
    old->applySchema(schema);
    attribute(old, "userNote")->fromVariant(QStringLiteral("check the clamp"));
    attribute(old, "userTag")->fromVariant(QStringLiteral("A"));
    // If the message were filled by chained arg() calls, the count 2 would land in this label and
    // give "Truss 502 A". The second import still finds the truss under its new label, because the
    // UUID is unchanged.
    old->setLabel(QStringLiteral("Truss 50%1 A"));
    const UniqueId oldId = old->id();

    const ImportOutcome outcome = drawing.build(ScannedMvr(sceneWith({truss("big.glb")}), files()).input());
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(drawing.doc.objectById(oldId), nullptr);
    EXPECT_EQ(outcome.detailLines.value(0),
              QStringLiteral("Rebuilt (fixture type or 3D model changed): Truss 50%1 A. 2 of its values don't exist on "
                             "the new type and weren't kept."));
}

TEST(MvrReimport, RebuildThatCannotBeBuiltIsReported)
{
    MvrDrawing drawing;
    MvrObject scenery = truss("box.glb");
    scenery.kind = MvrObject::SceneObject;
    // Without a name in the file, the last expected line of this test has to fall back to "Scene
    // Object".
    scenery.name.clear();
    ASSERT_TRUE(drawing.build(ScannedMvr(sceneWith({scenery}), files()).input()).ok);
    // The same scene object now names a model the archive lacks: it would
    // become nothing, so the stored mesh is kept as it is.
    scenery.geometries[0].fileName = QStringLiteral("gone.glb");
    const ImportOutcome kept = drawing.build(ScannedMvr(sceneWith({scenery}), files()).input());
    EXPECT_EQ(drawing.all<SceneObject3D>("SceneObject3D").size(), 1u);
    EXPECT_TRUE(kept.notes.isEmpty()) << kept.notes.join('\n').toStdString();

    // A model of another file under a GDTF spec: rebuilt as an equipment
    // object, which needs no model.
    scenery.gdtfSpec = QStringLiteral("other.gdtf");
    // The geometry still names the missing "gone.glb"; only the spec is new. That is enough to
    // replace the mesh with an equipment object.
    const ImportOutcome rebuilt = drawing.build(ScannedMvr(sceneWith({scenery}), files()).input());
    EXPECT_TRUE(drawing.all<SceneObject3D>("SceneObject3D").empty());
    ASSERT_EQ(drawing.all<EquipmentObject>("EquipmentObject").size(), 1u);
    EXPECT_EQ(rebuilt.detailLines.value(0),
              QStringLiteral("Rebuilt (fixture type or 3D model changed): %1. Its own data was carried over.")
                  .arg(QStringLiteral("Scene Object")));
}

TEST(MvrReimport, UnchangedModelsAndHoistsAreUpdatedInPlace)
{
    MvrDrawing drawing;
    MvrObject group = truss("box.glb");
    // Two geometries make the truss a SceneGroup with one mesh for each, in file order, so
    // parts[1] is the one offset by 500.
    group.geometries.append(group.geometries[0]);
    group.geometries[1].fileName = QStringLiteral("big.glb");
    group.geometries[1].matrix = at(500, 0, 0);
    MvrObject hoist = mvrObject(MvrObject::Support, 3, QStringLiteral("Hoist A"));
    hoist.matrix = at(0, 0, 9000);
    hoist.chainLength = 1000;
    ASSERT_TRUE(drawing.build(ScannedMvr(sceneWith({group, hoist}), files()).input()).ok);
    const size_t objectsBefore = drawing.doc.objects().size();
    SceneGroup *container = drawing.all<SceneGroup>("SceneGroup").front();
    const std::vector<DocumentObject *> parts = container->childrenLink().linkedObjects();
    ASSERT_EQ(parts.size(), 2u);
    auto *second = dynamic_cast<SceneObject3D *>(parts[1]);
    ASSERT_NE(second, nullptr);
    // Moves the part away from its file position, so the check for 5000, 0, 0 passes only if the
    // import sets it again.
    second->setLocation({0, 0, 0});
    HoistObject *stored = drawing.all<HoistObject>("HoistObject").front();

    group.matrix = at(100, 0, 6000);
    hoist.chainLength = 2000;
    const ImportOutcome outcome = drawing.build(ScannedMvr(sceneWith({group, hoist}), files()).input());
    ASSERT_TRUE(outcome.ok);
    // Counts the objects of the file, the truss and the hoist, and not the two meshes inside the
    // truss.
    EXPECT_EQ(outcome.summary, QStringLiteral("Updated 2 and added 0 objects from rig.mvr."));
    EXPECT_EQ(drawing.doc.objects().size(), objectsBefore) << "nothing is created";
    EXPECT_EQ(container->location(), glm::dvec3(1000, 0, 60000));
    EXPECT_EQ(second->location(), glm::dvec3(5000, 0, 0)) << "each part gets its matrix again";
    // A chain length of 2000 in the file becomes 20000, and must reach both attributes of the
    // equipment as well as the hoist's own chainDrop().
    EXPECT_NEAR(attribute(stored->equipment(), "chainDrop")->toVariant().toDouble(), 20000, 1e-9);
    EXPECT_NEAR(attribute(stored->equipment(), "chainLength")->toVariant().toDouble(), 20000, 1e-9);
    EXPECT_NEAR(stored->chainDrop(), 20000, 1e-9);
}

TEST(MvrReimport, GroupOverAStoredDeviceOrHoistLeavesItAsItIs)
{
    MvrObject hoist = mvrObject(MvrObject::Support, 1, QStringLiteral("Hoist A"));
    hoist.matrix = at(0, 0, 9000);
    hoist.chainLength = 1000;
    struct Row
    {
        const char *name;
        MvrObject stored;
        const char *typeName;
    };
    const Row rows[] = {
        {"lighting device", spot("head.gdtf", "Basic"), "LightingDevice"},
        {"hoist", hoist, "HoistObject"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MvrDrawing drawing;
        ASSERT_TRUE(drawing.build(ScannedMvr(sceneWith({row.stored}), files()).input()).ok);
        // Lighting devices and hoists are SceneGroups by inheritance, so the cast succeeds and the
        // exact type name selects the right object.
        auto *stored = drawing.all<SceneGroup>(row.typeName).front();
        const std::vector<DocumentObject *> bodyBefore = stored->childrenLink().linkedObjects();
        ASSERT_FALSE(bodyBefore.empty());
        const glm::dvec3 locationBefore = stored->location();
        const QVariant universeBefore = attribute(stored, "universe") ? attribute(stored, "universe")->toVariant()
                                                                      : QVariant();
        // The body part may be of another type; the check of its resource is then skipped.
        auto *body = dynamic_cast<AssetInstance *>(bodyBefore.front());
        DocumentObject *resourceBefore = body ? body->symbolAsset().linkedObject() : nullptr;

        // The same UUID now names a group holding a focus point.
        MvrObject group = mvrObject(MvrObject::GroupObject, 1, QStringLiteral("Group A"));
        group.matrix = at(3000, 0, 0);
        group.children.push_back(mvrObject(MvrObject::FocusPoint, 5, QStringLiteral("DSC")));
        const ImportOutcome outcome = drawing.build(ScannedMvr(sceneWith({group}), files()).input());
        ASSERT_TRUE(outcome.ok);

        EXPECT_EQ(stored->childrenLink().linkedObjects(), bodyBefore) << "no member joins the body parts";
        EXPECT_EQ(stored->location(), locationBefore);
        if (body) {
            EXPECT_EQ(body->symbolAsset().linkedObject(), resourceBefore);
        }
        if (attribute(stored, "universe")) {
            EXPECT_EQ(attribute(stored, "universe")->toVariant(), universeBefore);
        }
        EXPECT_EQ(MvrIdentity::storedUuid(stored), mvrId(1));
        SceneGroup *made = nullptr;
        // The exact type name leaves out the stored device or hoist, though it is a SceneGroup
        // too.
        for (SceneGroup *g : drawing.all<SceneGroup>("SceneGroup"))
            made = g->label() == QStringLiteral("Group A") ? g : made;
        // Expectations only, so a failing row does not hide the next one.
        EXPECT_NE(made, nullptr) << "the members come in as a new group";
        if (made) {
            EXPECT_EQ(made->childrenLink().size(), 1);
            if (made->childrenLink().size() == 1) {
                EXPECT_EQ(made->childrenLink().linkedObjects().front()->label(), QStringLiteral("DSC"));
            }
            EXPECT_NE(MvrIdentity::storedUuid(made), mvrId(1)) << "the UUID stays with the stored object";
        }
        EXPECT_TRUE(outcome.detailLines.contains(
            QStringLiteral("Kept as it is in the drawing (the file has it as a group; its contents came in as a new "
                           "group): Group A (%1)")
                .arg(mvrId(1))))
            << outcome.detailLines.join('\n').toStdString();
        // Nothing of the stored object was updated, and the note says so.
        EXPECT_EQ(outcome.notes,
                  QStringList{QStringLiteral("1 object in this drawing is a group in the file (Group A (%1)). It was "
                                             "left as it is; the group's contents came in as a new group.")
                                  .arg(mvrId(1))});
    }
}

TEST(MvrReimport, FixtureOnARebuiltTrussEndsAtTheFilesPoseInEitherOrder)
{
    struct Row
    {
        const char *name;
        bool fixtureFirst;
    };
    const Row rows[] = {{"fixture listed first", true}, {"truss listed first", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MvrDrawing drawing;
        ASSERT_TRUE(
            drawing.build(ScannedMvr(sceneWith({truss("box.glb"), spot("head.gdtf", "Basic")}), files()).input()).ok);
        // Searches the drawing anew on each call, because the second import replaces the truss.
        const auto trussNamed = [&] {
            SceneObject3D *found = nullptr;
            for (SceneObject3D *m : drawing.all<SceneObject3D>("SceneObject3D"))
                found = m->label() == QStringLiteral("Truss A") ? m : found;
            return found;
        };
        SceneObject3D *oldTruss = trussNamed();
        ASSERT_NE(oldTruss, nullptr);
        LightingDevice *device = drawing.all<LightingDevice>("LightingDevice").front();
        const glm::dmat4 world = device->worldMatrix();
        device->attachParentLink().setLink(oldTruss);
        // Gives the pose relative to the truss: 10000, 0, 50000 under a truss at 0, 0, 60000
        // becomes 10000, 0, -10000. Without it, the new link would shift the device by the truss's
        // position.
        const Transform3D local = Transform3D::fromMatrix(glm::inverse(oldTruss->worldMatrix()) * world);
        device->setLocation(local.location);
        device->setRotation(local.rotation);
        ASSERT_EQ(device->worldMatrix()[3], glm::dvec4(10000, 0, 50000, 1));

        // Type and mode stay the same, so the device is updated in place and its pointer can be
        // used after the import.
        MvrObject moved = spot("head.gdtf", "Basic");
        moved.matrix = at(2500, 0, 5500);
        const MvrObject rebuiltTruss = truss("big.glb");
        std::vector<MvrObject> objects = row.fixtureFirst ? std::vector<MvrObject>{moved, rebuiltTruss}
                                                          : std::vector<MvrObject>{rebuiltTruss, moved};
        const ImportOutcome outcome = drawing.build(ScannedMvr(sceneWith(objects), files()).input());
        ASSERT_TRUE(outcome.ok);
        SceneObject3D *newTruss = trussNamed();
        ASSERT_NE(newTruss, nullptr);
        EXPECT_NE(newTruss, oldTruss);
        EXPECT_EQ(device->attachParentLink().linkedObject(), newTruss) << "hung on the new truss";
        // Hides the at() helper for the rest of the loop body. The file's 2500, 0, 5500 must
        // arrive as a world position, whether the device was placed before or after its truss was
        // replaced.
        const glm::dvec4 at = device->worldMatrix()[3];
        EXPECT_NEAR(at.x, 25000, 1e-6);
        EXPECT_NEAR(at.y, 0, 1e-6);
        EXPECT_NEAR(at.z, 55000, 1e-6);
    }
}
