/*
 * Exercises a lighting device built from part objects: its joints, mode footprint, rig connection
 * point and duplication. Pan and tilt are clamped on the device and then written to one rotation
 * axis of each linked part, while the footprint comes from the count listed at the same index as
 * the current mode; recompute does both. Moving the connection point solves for the device's
 * location, and with the last argument true it also changes the host. Host link, group membership,
 * hanging connection and `position` attribute then have to agree, also after undo and redo.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"

#include <glm/gtc/constants.hpp>

using namespace VRO;
using namespace VRO::testing;

namespace {

AttributeDefinition definition(const char *key, AttributeType type, AttributeShape shape = AttributeShape::Single)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.type = type;
    d.shape = shape;
    return d;
}

// Scans the whole document and matches on the from end only, so a connection that merely points to
// the object is not found. The returned pointers are borrowed from the document.
std::vector<Connection *> connectionsFrom(Document &doc, const DocumentObject *object)
{
    std::vector<Connection *> out;
    for (const auto &each : doc.objects()) {
        auto *connection = qobject_cast<Connection *>(each.get());
        if (connection && connection->fromObject().linkedId() == object->id())
            out.push_back(connection);
    }
    return out;
}

class LightingDeviceTest : public SceneFixture
{
protected:
    // A device with two part children; the second one is the pan joint, the
    // third the tilt joint.
    LightingDevice *fixture()
    {
        auto *device = add<LightingDevice>();
        base = add<SceneObject3D>();
        yoke = add<SceneObject3D>();
        head = add<SceneObject3D>();
        // Pan drives z of the yoke and tilt drives x of the head. Those two start at zero and the
        // remaining angles do not, so a joint write that overwrote the wrong axis would show.
        yoke->setRotation({0.1, 0.2, 0.0});
        head->setRotation({0.0, 0.3, 0.4});
        for (SceneObject *part : {static_cast<SceneObject *>(base), static_cast<SceneObject *>(yoke),
                                  static_cast<SceneObject *>(head)})
            device->addChild(part);
        device->panJoint().setLink(yoke);
        device->tiltJoint().setLink(head);
        return device;
    }

    // Null until fixture() has run, and replaced by each further call. `base` is a plain part that
    // no joint links to.
    SceneObject3D *base = nullptr;
    SceneObject3D *yoke = nullptr;
    SceneObject3D *head = nullptr;
};

} // namespace

TEST_F(LightingDeviceTest, PanAndTiltAreClampedIntoLimitsThatHold)
{
    struct Case
    {
        // Limits apply only while minimum is strictly below maximum, with no tolerance: 4.0 in
        // -3..3 gives 3.0 and -0.5 in 0..1e-12 gives 0.0, but 4.0 in 2..2 stays 4.0.
        double value, minimum, maximum, expected;
    } cases[] = {
        {4.0, -3.0, 3.0, 3.0},    // above the range
        {-4.0, -3.0, 3.0, -3.0},  // below it
        {1.5, -3.0, 3.0, 1.5},    // inside
        {4.0, 0.0, 0.0, 4.0},     // no limit by default
        {4.0, 3.0, -3.0, 4.0},    // reversed limits clamp nothing
        {4.0, 2.0, 2.0, 4.0},     // an empty range clamps nothing
        {-0.5, 0.0, 1e-12, 0.0},  // the tiniest range holds
    };
    LightingDevice *device = fixture();
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in " << c.minimum << ".." << c.maximum);
        // One device runs through all the rows, so limits and angles are both set anew before they
        // are applied.
        device->setPanLimits(c.minimum, c.maximum);
        device->setTiltLimits(c.minimum, c.maximum);
        device->setPan(c.value);
        device->setTilt(c.value);
        device->applyPanTilt();
        // The clamped angle is written back to the device itself, not just to the joint.
        EXPECT_EQ(device->pan(), c.expected);
        EXPECT_EQ(device->tilt(), c.expected);
        // Only the joint's own axis follows; the builder's other angles stay.
        expectVecNear(yoke->rotation(), {0.1, 0.2, c.expected});
        expectVecNear(head->rotation(), {c.expected, 0.3, 0.4});
    }
}

TEST_F(LightingDeviceTest, JointsAreWrittenOnlyWhenTheyChangeAndSkippedWhenNotSceneObjects)
{
    LightingDevice *device = fixture();
    device->setPan(0.7);
    device->applyPanTilt();
    int yokeChanges = 0;
    // Connected after the first apply has brought the yoke to 0.7, so the second apply finds
    // nothing to change and the count has to stay at zero.
    QObject::connect(yoke, &DocumentObject::objectChanged, [&] { ++yokeChanges; });
    device->applyPanTilt();
    EXPECT_EQ(yokeChanges, 0);

    // A joint link to something that is not a scene object is left alone.
    auto *notAPart = add<Connection>();
    device->tiltJoint().setLink(notAPart);
    device->setTilt(0.9);
    device->applyPanTilt();
    // The angle is kept on the device even though no part can follow it, and the formerly linked
    // head no longer turns.
    EXPECT_EQ(device->tilt(), 0.9);
    expectVecNear(head->rotation(), {0.0, 0.3, 0.4});
}

TEST_F(LightingDeviceTest, EditableRowsAreThePanAndTiltAngles)
{
    LightingDevice *device = fixture();
    device->setPanLimits(-3.0, 3.0);
    device->setTiltLimits(2.0, -2.0);
    const QList<EditableAttribute> rows = device->editableAttributes();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].label, "Pan");
    EXPECT_EQ(rows[0].attribute, device->attributeByName(QStringLiteral("Pan")));
    EXPECT_EQ(rows[1].label, "Tilt");
    EXPECT_EQ(rows[1].attribute, device->attributeByName(QStringLiteral("Tilt")));
    for (const EditableAttribute &row : rows) {
        EXPECT_EQ(row.hint, 3);
        EXPECT_FALSE(row.doubleSetter || row.valueAcceptable || row.valueWarning || row.action);
        EXPECT_TRUE(row.choices.isEmpty());
    }
    // A row gets a range under the same condition that makes clamping work, minimum below maximum,
    // so the editor and applyPanTilt agree on when a limit exists.
    EXPECT_TRUE(rows[0].hasRange);
    EXPECT_EQ(rows[0].minimum, -3.0);
    EXPECT_EQ(rows[0].maximum, 3.0);
    // Reversed limits are no range: the panel offers its full sweep.
    EXPECT_FALSE(rows[1].hasRange);
}

TEST_F(LightingDeviceTest, FootprintFollowsTheFirstListedModeWithAPositiveCount)
{
    ObjectType *type = ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device"));
    ASSERT_NE(type, nullptr);
    struct Case
    {
        const char *mode;
        std::vector<QString> modes;
        // Paired with `modes` by index. `Extended` is at index 1 and takes 24, while `Third` is at
        // index 2, where a list of two counts has nothing to offer. With `Basic` listed twice the
        // search stops at the first entry and its zero, without going on to 40.
        std::vector<int> counts;
        // The footprint is set to 5 before the call, so an expected 5 means that it was left
        // alone.
        int expected;
    } cases[] = {
        {"Extended", {"Basic", "Extended"}, {12, 24}, 24},
        {"Basic", {"Basic", "Extended"}, {12, 24}, 12},
        {"Extended", {"Basic", "Extended"}, {12, 0}, 5},   // zero leaves it
        {"Extended", {"Basic", "Extended"}, {12, -3}, 5},  // so does a negative count
        {"basic", {"Basic", "Extended"}, {12, 24}, 5},     // names match case-sensitively
        {"Third", {"Basic", "Extended", "Third"}, {12, 24}, 5},  // no count for it
        {"Basic", {"Basic", "Basic"}, {0, 40}, 5},          // the first entry decides
        {"", {"Basic"}, {12}, 5},
        {"Unknown", {"Basic"}, {12}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        auto *device = add<LightingDevice>();
        // Creates the attributes looked up below; without the schema the casts would yield null
        // and the assertion would end the test.
        device->applySchemaFromType(type);
        auto *mode = dynamic_cast<AttributeString *>(device->attributeByName(QStringLiteral("mode")));
        auto *modes = dynamic_cast<AttributeStringList *>(device->attributeByName(QStringLiteral("dmxModes")));
        auto *counts = dynamic_cast<AttributeIntList *>(device->attributeByName(QStringLiteral("modeFootprints")));
        auto *footprint = dynamic_cast<AttributeInt *>(device->attributeByName(QStringLiteral("footprint")));
        ASSERT_TRUE(mode && modes && counts && footprint);
        // Applying the schema leaves the count to the mode.
        footprint->setValue(5);
        mode->setValue(QString::fromLatin1(c.mode));
        modes->setValue(c.modes);
        counts->setValue(c.counts);
        device->applyModeFootprint();
        EXPECT_EQ(footprint->value(), c.expected);
    }
}

TEST_F(LightingDeviceTest, FootprintNeedsEveryModeAttributeWithItsClass)
{
    using T = AttributeType;
    using S = AttributeShape;
    // Returns a fresh list for each case because one entry is then overwritten. The indices used
    // by the cases are 0 for `mode`, 1 for `dmxModes`, 2 for `modeFootprints` and 3 for
    // `footprint`.
    const auto good = [] {
        return std::vector<AttributeDefinition>{definition("mode", T::Text), definition("dmxModes", T::Text, S::List),
                                                definition("modeFootprints", T::Int, S::List),
                                                definition("footprint", T::Int)};
    };
    struct Case
    {
        const char *name;
        size_t index;  // the definition replaced
        AttributeDefinition replacement;
    } cases[] = {
        {"footprint as text", 3, definition("footprint", T::Text)},
        {"footprint as float", 3, definition("footprint", T::Float)},
        {"modes as one text", 1, definition("dmxModes", T::Text)},
        {"counts as floats", 2, definition("modeFootprints", T::Float, S::List)},
        {"mode as a list", 0, definition("mode", T::Text, S::List)},
        {"mode missing", 0, definition("unrelated", T::Text)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AttributeDefinition> schema = good();
        schema[c.index] = c.replacement;
        auto *device = add<LightingDevice>();
        device->applySchema(schema);
        // The casts are guarded because the replaced attribute has another class or is absent. The
        // remaining ones get values that would lead to a footprint of 7.
        if (auto *mode = dynamic_cast<AttributeString *>(device->attributeByName(QStringLiteral("mode"))))
            mode->setValue(QStringLiteral("A"));
        if (auto *modes = dynamic_cast<AttributeStringList *>(device->attributeByName(QStringLiteral("dmxModes"))))
            modes->setValue({QStringLiteral("A")});
        if (auto *n = dynamic_cast<AttributeIntList *>(device->attributeByName(QStringLiteral("modeFootprints"))))
            n->setValue({7});
        const Attribute *footprint = device->attributeByName(QStringLiteral("footprint"));
        ASSERT_NE(footprint, nullptr);
        // Compared as a variant because the footprint is a text or a float in two of the cases.
        const QVariant before = footprint->toVariant();
        device->applyModeFootprint();
        EXPECT_EQ(footprint->toVariant(), before);
    }

    // The well-formed schema does take the count, so the cases above fail
    // for their mistyped attribute alone.
    auto *device = add<LightingDevice>();
    device->applySchema(good());
    dynamic_cast<AttributeString *>(device->attributeByName(QStringLiteral("mode")))->setValue(QStringLiteral("A"));
    dynamic_cast<AttributeStringList *>(device->attributeByName(QStringLiteral("dmxModes")))->setValue({"A"});
    dynamic_cast<AttributeIntList *>(device->attributeByName(QStringLiteral("modeFootprints")))->setValue({7});
    // A null type must leave the existing schema and its values in place, otherwise the recompute
    // below could not arrive at 7.
    device->applySchemaFromType(nullptr);
    device->recompute();
    EXPECT_EQ(device->attributeByName(QStringLiteral("footprint"))->toVariant().toInt(), 7);
}

TEST_F(LightingDeviceTest, RecomputeClampsTurnsAndCountsInOneGo)
{
    LightingDevice *device = fixture();
    device->applySchemaFromType(ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device")));
    dynamic_cast<AttributeString *>(device->attributeByName(QStringLiteral("mode")))->setValue("16bit");
    dynamic_cast<AttributeStringList *>(device->attributeByName(QStringLiteral("dmxModes")))->setValue({"8bit", "16bit"});
    dynamic_cast<AttributeIntList *>(device->attributeByName(QStringLiteral("modeFootprints")))->setValue({9, 18});
    // Pan 2.0 in -1..1 becomes 1.0. Tilt has no limits set, and the default 0..0 restricts
    // nothing, so -0.25 passes unchanged. Mode `16bit` is at index 1 and selects 18.
    device->setPanLimits(-1.0, 1.0);
    device->setPan(2.0);
    device->setTilt(-0.25);
    device->recompute();
    EXPECT_EQ(device->pan(), 1.0);
    EXPECT_EQ(yoke->rotation().z, 1.0);
    EXPECT_EQ(head->rotation().x, -0.25);
    EXPECT_EQ(device->attributeByName(QStringLiteral("footprint"))->toVariant().toInt(), 18);
}

// A joint that leaves the document must not be reached through its link
// afterwards, across undo and redo of the removal.
TEST_F(LightingDeviceTest, RemovedJointsAreUnlinkedAndComeBackOnUndo)
{
    LightingDevice *device = fixture();
    // The ids are taken while the parts still exist; after the removal they are the only way to
    // find them again.
    const UniqueId yokeId = yoke->id();
    const UniqueId headId = head->id();

    inTransaction([&] { doc->removeObjects({yokeId, headId}); });
    EXPECT_EQ(device->panJoint().linkedObject(), nullptr);
    EXPECT_TRUE(device->panJoint().linkedId().isNull());
    EXPECT_TRUE(device->tiltJoint().linkedId().isNull());
    // Removal also takes the two parts out of the child list, leaving only `base`.
    EXPECT_EQ(device->childrenLink().size(), 1);
    // With the pan link empty, applying has to skip the joint without touching the removed part.
    device->setPan(0.5);
    device->applyPanTilt();

    doc->undo();
    // Looked up again by id instead of going through `yoke`, as undo need not bring back the
    // object at the same address.
    auto *restoredYoke = qobject_cast<SceneObject *>(doc->objectById(yokeId));
    ASSERT_NE(restoredYoke, nullptr);
    EXPECT_EQ(device->panJoint().linkedObject(), restoredYoke);
    EXPECT_EQ(device->tiltJoint().linkedObject(), doc->objectById(headId));
    device->setPan(0.25);
    device->applyPanTilt();
    // Shows that the restored link is live: the new pan reaches the part that came back.
    EXPECT_EQ(restoredYoke->rotation().z, 0.25);

    doc->redo();
    EXPECT_EQ(doc->objectById(yokeId), nullptr);
    EXPECT_EQ(device->panJoint().linkedObject(), nullptr);
    EXPECT_EQ(device->tiltJoint().linkedObject(), nullptr);
    // The same check after redo, this time also through recompute, which applies the joints as
    // well.
    device->setPan(-0.25);
    device->applyPanTilt();
    device->recompute();

    // A removal of something the device does not link to leaves the joints.
    doc->undo();
    auto *other = add<SceneObject3D>();
    inTransaction([&] { doc->removeObject(other->id()); });
    EXPECT_EQ(device->panJoint().linkedId(), yokeId);
    EXPECT_EQ(device->tiltJoint().linkedId(), headId);
}

TEST_F(LightingDeviceTest, HangingPointComesFromTheHangingConnection)
{
    // A device that belongs to no document and has no connection still reports one point, at its
    // own origin.
    LightingDevice loose;
    std::vector<RigConnectionPoint> points = loose.rigConnectionPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].objectId, loose.id());
    EXPECT_EQ(points[0].index, 0);
    EXPECT_EQ(points[0].role, 1);
    EXPECT_EQ(points[0].face, -1);
    EXPECT_TRUE(points[0].connectionId.isNull());
    expectVecNear(points[0].position, {0.0, 0.0, 0.0});

    LightingDevice *device = fixture();
    device->setLocation({1000.0, 2000.0, 300.0});
    device->setRotation({0.0, 0.0, glm::half_pi<double>()});
    auto *member = add<RigMemberObject>();

    // A connection of another kind does not count.
    auto *clamp = add<Connection>();
    clamp->setConnectionType(QStringLiteral("clamp"));
    clamp->fromObject().setLink(device);
    clamp->toObject().setLink(member);
    // An offset that would shift the reported point if this connection were counted by mistake.
    clamp->setFromPoint({5.0, 5.0, 5.0});
    points = device->rigConnectionPoints();
    EXPECT_TRUE(points[0].connectionId.isNull());
    expectVecNear(points[0].position, {1000.0, 2000.0, 300.0});

    auto *hanging = add<Connection>();
    hanging->setConnectionType(QStringLiteral("hanging"));
    hanging->fromObject().setLink(device);
    hanging->toObject().setLink(member);
    hanging->setFromPoint({100.0, 0.0, 50.0});
    // The anchor (100, 0, 50) turned a quarter about z is (0, 100, 50), and adding the location
    // (1000, 2000, 300) gives (1000, 2100, 350).
    points = device->rigConnectionPoints();
    EXPECT_EQ(points[0].connectionId, hanging->id());
    // The anchor turns with the device: +x becomes +y.
    expectVecNear(points[0].position, {1000.0, 2100.0, 350.0}, 1e-6);

    // Hanging the other way round: the id is reported, the anchor is not used.
    hanging->fromObject().setLink(member);
    hanging->toObject().setLink(device);
    points = device->rigConnectionPoints();
    EXPECT_EQ(points[0].connectionId, hanging->id());
    expectVecNear(points[0].position, {1000.0, 2000.0, 300.0});
}

TEST_F(LightingDeviceTest, MovingTheHangingPointWithoutRehostingPutsTheAnchorOnTheTarget)
{
    LightingDevice *device = fixture();
    device->setLocation({10.0, 20.0, 30.0});
    // Rotation about all axes, uneven scale and an off-centre anchor together mean that copying
    // the target point into the location would give a wrong result. The offset has to go through
    // the full transform.
    device->setRotation({0.3, -0.2, 1.1});
    device->setScale({2.0, 1.5, 0.5});
    auto *member = add<RigMemberObject>();
    auto *hanging = add<Connection>();
    hanging->setConnectionType(QStringLiteral("hanging"));
    hanging->fromObject().setLink(device);
    hanging->toObject().setLink(member);
    hanging->setFromPoint({40.0, -25.0, 60.0});

    // Under a rotated, scaled and moved group as well as at top level.
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped);
        if (grouped) {
            SceneGroup *group = groupOf({device});
            group->setLocation({-500.0, 250.0, 1000.0});
            group->setRotation({0.0, 0.4, -0.7});
            group->setScale({1.25, 1.25, 1.25});
        }
        // Taken after grouping, so the comparison below covers the move alone.
        const glm::dvec3 rotation = device->rotation();
        const glm::dvec3 scale = device->scale();
        RigDropTarget target;
        target.targetId = member->id();
        target.point = {1234.5, -678.25, 4321.0};
        // With the last argument false this is only a move: the location is solved so that the
        // anchor lands on the target, while rotation, scale and host stay exactly as they were.
        device->moveRigConnectionPoint(0, target, false);
        EXPECT_EQ(device->rotation(), rotation);
        EXPECT_EQ(device->scale(), scale);
        expectVecNear(device->rigConnectionPoints().front().position, target.point, 1e-6);
        // No connection was touched.
        EXPECT_EQ(hanging->toObject().linkedObject(), member);
        EXPECT_EQ(connectionsFrom(*doc, device).size(), 1u);

        const glm::dvec3 location = device->location();
        // Only index 0 exists, and any other index is ignored. That holds even for an empty target
        // with rehosting on, which for index 0 would unhang the device.
        device->moveRigConnectionPoint(1, target, false);
        device->moveRigConnectionPoint(-1, RigDropTarget{}, true);
        EXPECT_EQ(device->location(), location);
    }
}

TEST_F(LightingDeviceTest, ADragUnderAFlattenedGroupLeavesTheLocationAlone)
{
    // A group scaled to nothing along one axis has no frame to solve the
    // drag in: the device stays where it is instead of taking a location
    // that is not a number.
    LightingDevice *device = fixture();
    device->setLocation({10.0, 20.0, 30.0});
    SceneGroup *group = groupOf({device});
    // Flattening one axis is enough to make the group's transform impossible to invert; the second
    // scale flattens all three.
    for (const glm::dvec3 &scale : {glm::dvec3(1.0, 1.0, 0.0), glm::dvec3(0.0, 0.0, 0.0)}) {
        SCOPED_TRACE(scale.x);
        group->setScale(scale);
        RigDropTarget target;
        // No target id is set, so the rehosting call below counts as a drop in free space.
        target.point = {1234.5, -678.25, 4321.0};
        device->moveRigConnectionPoint(0, target, false);
        EXPECT_EQ(device->location(), glm::dvec3(10.0, 20.0, 30.0));
        // Dropped in free space it is unhung in place, also without a frame.
        inTransaction([&] { device->moveRigConnectionPoint(0, target, true); });
        EXPECT_EQ(device->location(), glm::dvec3(10.0, 20.0, 30.0));
    }
}

TEST_F(LightingDeviceTest, DroppingOnARigMemberRehostsThroughOneHangingConnection)
{
    LightingDevice *device = fixture();
    device->applySchemaFromType(ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device")));
    // The schema's link attribute, expected to follow the host on each rehost and on the undo and
    // redo of it.
    auto *position = dynamic_cast<AttributeLink *>(device->attributeByName(QStringLiteral("position")));
    ASSERT_NE(position, nullptr);
    device->setRotation({0.0, 0.0, 0.5});
    SceneGroup *group = groupOf({device});
    group->setLocation({100.0, 0.0, 0.0});

    auto *first = add<RigMemberObject>();
    first->setLocation({0.0, 0.0, 6000.0});
    auto *second = add<RigMemberObject>();
    second->setLocation({3000.0, 0.0, 7000.0});
    second->setRotation({0.0, 0.0, glm::half_pi<double>()});

    RigDropTarget onFirst;
    onFirst.targetId = first->id();
    onFirst.point = {500.0, 0.0, 6000.0};
    // The drop point in the host's own frame: (500, 0, 6000) less the member's location (0, 0,
    // 6000) is (500, 0, 0).
    onFirst.localPoint = {500.0, 0.0, 0.0};
    inTransaction([&] { device->moveRigConnectionPoint(0, onFirst, true); });

    EXPECT_EQ(device->attachParentLink().linkedObject(), first);
    // Hanging takes the device out of its group, and both ends are checked: the device's parent
    // link and the group's child list.
    EXPECT_TRUE(device->parentGroupLink().linkedId().isNull());
    EXPECT_FALSE(group->childrenLink().contains(device->id()));
    // The group only shifts and this host is not turned, so the device's own angle is the same
    // before and after.
    EXPECT_EQ(device->rotation().z, 0.5);
    std::vector<Connection *> hanging = connectionsFrom(*doc, device);
    ASSERT_EQ(hanging.size(), 1u);
    Connection *connection = hanging.front();
    EXPECT_EQ(connection->connectionType(), "hanging");
    EXPECT_EQ(connection->label(), "Rigging Attachment");
    EXPECT_EQ(connection->toObject().linkedObject(), first);
    // A first hanging uses the device's origin as its anchor, while the to point takes the drop's
    // local point unchanged.
    expectVecNear(connection->fromPoint(), {0.0, 0.0, 0.0});
    expectVecNear(connection->toPoint(), onFirst.localPoint);
    EXPECT_EQ(position->linkedObject(), first);
    RigConnectionPoint point = device->rigConnectionPoints().front();
    EXPECT_EQ(point.connectionId, connection->id());
    expectVecNear(point.position, onFirst.point, 1e-6);

    // Moving the host carries the device along.
    first->setLocation({0.0, 1000.0, 6000.0});
    expectVecNear(device->rigConnectionPoints().front().position, {500.0, 1000.0, 6000.0}, 1e-6);
    // Puts the host back, since the positions checked after the undo below assume it at y 0.
    first->setLocation({0.0, 0.0, 6000.0});

    // Dragged onto another member: the same connection, re-pointed.
    connection->setFromPoint({0.0, 0.0, 200.0});
    RigDropTarget onSecond;
    onSecond.targetId = second->id();
    // The second member is turned a quarter about z, so the local point (800, 0, 0) becomes (0,
    // 800, 0) in the world, and adding (3000, 0, 7000) gives this point.
    onSecond.point = {3000.0, 800.0, 7000.0};
    onSecond.localPoint = {800.0, 0.0, 0.0};
    inTransaction([&] { device->moveRigConnectionPoint(0, onSecond, true); });
    hanging = connectionsFrom(*doc, device);
    ASSERT_EQ(hanging.size(), 1u);
    EXPECT_EQ(hanging.front(), connection);
    EXPECT_EQ(connection->toObject().linkedObject(), second);
    // Re-pointing keeps the anchor edited above. The device is placed so that this anchor, and not
    // its origin, meets the drop point.
    expectVecNear(connection->fromPoint(), {0.0, 0.0, 200.0});
    EXPECT_EQ(device->attachParentLink().linkedObject(), second);
    EXPECT_EQ(position->linkedObject(), second);
    expectVecNear(device->rigConnectionPoints().front().position, onSecond.point, 1e-6);

    // Undo puts it back on the first member, redo on the second, with no
    // duplicate connection either way.
    doc->undo();
    EXPECT_EQ(device->attachParentLink().linkedObject(), first);
    EXPECT_EQ(connectionsFrom(*doc, device).size(), 1u);
    // The anchor was edited outside the transaction and undo leaves it alone. The device's origin
    // returns to (500, 0, 6000), and the anchor sits 200 above it, hence 6200.
    expectVecNear(device->rigConnectionPoints().front().position, {500.0, 0.0, 6200.0}, 1e-6);
    doc->redo();
    EXPECT_EQ(device->attachParentLink().linkedObject(), second);
    EXPECT_EQ(connectionsFrom(*doc, device).size(), 1u);

    // A device cannot hang from itself, nor from an id the document lacks.
    RigDropTarget self;
    self.targetId = device->id();
    RigDropTarget gone;
    gone.targetId = UniqueId();
    const Transform3D before = device->localTransform();
    for (const RigDropTarget &bad : {self, gone}) {
        device->moveRigConnectionPoint(0, bad, true);
        EXPECT_EQ(device->attachParentLink().linkedObject(), second);
        // The complete local transform must be equal, so a refused target may not move the device
        // even slightly.
        EXPECT_EQ(device->localTransform(), before);
        EXPECT_EQ(connectionsFrom(*doc, device).size(), 1u);
    }
}

TEST_F(LightingDeviceTest, ARefusedDropLeavesTheDeviceWhereItWas)
{
    // Hanging a device from one of its own parts would make it its own
    // parent: the drop is refused and the device stays in its group, placed
    // as before, with no connection.
    LightingDevice *device = fixture();
    device->setLocation({40.0, 50.0, 0.0});
    SceneGroup *group = groupOf({device});
    group->setLocation({100.0, 0.0, 0.0});
    const Transform3D before = device->localTransform();

    // Tries a plain part and a joint part, because neither may become the host of the device that
    // contains it.
    for (SceneObject *part : {static_cast<SceneObject *>(base), static_cast<SceneObject *>(head)}) {
        RigDropTarget onPart;
        onPart.targetId = part->id();
        onPart.point = {500.0, 0.0, 6000.0};
        inTransaction([&] { device->moveRigConnectionPoint(0, onPart, true); });
        // The group membership is checked from both sides, since a drop that left the group before
        // being refused could leave one of them behind.
        EXPECT_EQ(device->parentGroupLink().linkedObject(), group);
        EXPECT_TRUE(group->childrenLink().contains(device->id()));
        EXPECT_TRUE(device->attachParentLink().linkedId().isNull());
        EXPECT_EQ(device->localTransform(), before);
        EXPECT_TRUE(connectionsFrom(*doc, device).empty());
    }
}

TEST_F(LightingDeviceTest, DroppingInFreeSpaceUnhangsAndKeepsTheWorldPlacement)
{
    LightingDevice *device = fixture();
    device->applySchemaFromType(ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device")));
    auto *member = add<RigMemberObject>();
    member->setLocation({0.0, 0.0, 6000.0});
    // The host is turned so that the device's local and world rotations can differ once it hangs
    // there; otherwise keeping the wrong one would go unnoticed.
    member->setRotation({0.0, 0.0, 0.3});
    RigDropTarget onMember;
    onMember.targetId = member->id();
    onMember.point = {200.0, 100.0, 6000.0};
    inTransaction([&] { device->moveRigConnectionPoint(0, onMember, true); });
    ASSERT_EQ(connectionsFrom(*doc, device).size(), 1u);

    // Read while the device still hangs. Once it has no parent, its local rotation has to equal
    // this value.
    const glm::dvec3 worldRotation = device->worldTransform().rotation;
    RigDropTarget nowhere;
    // Leaving the target id unset is what makes this a drop in free space.
    nowhere.point = {-400.0, 900.0, 0.0};
    inTransaction([&] { device->moveRigConnectionPoint(0, nowhere, true); });
    EXPECT_TRUE(connectionsFrom(*doc, device).empty());
    EXPECT_TRUE(device->attachParentLink().linkedId().isNull());
    auto *position = dynamic_cast<AttributeLink *>(device->attributeByName(QStringLiteral("position")));
    // The schema's `position` link is cleared together with the connection and the attach link, so
    // none of the three still names the old host.
    EXPECT_TRUE(position->linkedId().isNull());
    const RigConnectionPoint point = device->rigConnectionPoints().front();
    EXPECT_TRUE(point.connectionId.isNull());
    expectVecNear(point.position, nowhere.point, 1e-6);
    expectVecNear(device->rotation(), worldRotation);

    // One undo restores the attach link, the connection and the `position` attribute together,
    // because the drop ran in a single transaction.
    doc->undo();
    EXPECT_EQ(device->attachParentLink().linkedObject(), member);
    EXPECT_EQ(connectionsFrom(*doc, device).size(), 1u);
    EXPECT_EQ(position->linkedObject(), member);
}

TEST_F(LightingDeviceTest, DuplicatesAreDeepWithTheirOwnJoints)
{
    auto *device = add<LightingDevice>();
    std::vector<SceneObject *> parts;
    for (int i = 0; i < 4; ++i) {
        auto *part = add<SceneObject3D>();
        part->setLocation({double(i) * 10.0, 0.0, 0.0});
        device->addChild(part);
        parts.push_back(part);
    }
    // The tilt joint sits one group further down, inside the fourth child.
    auto *arm = add<TestComposite>();
    auto *lens = add<SceneObject3D>();
    arm->addChild(lens);
    device->addChild(arm);
    device->panJoint().setLink(parts[1]);
    // A joint below a nested group checks that duplication maps links through the whole tree and
    // not just among the direct children.
    device->tiltJoint().setLink(lens);
    device->setPanLimits(-1.0, 1.0);
    device->setLocation({700.0, 800.0, 0.0});

    auto *copy = qobject_cast<LightingDevice *>(device->duplicate(doc.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id(), device->id());
    const auto &copies = copy->childrenLink().linkedObjects();
    // Four plain parts and the arm.
    ASSERT_EQ(copies.size(), 5u);
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        auto *child = qobject_cast<SceneObject *>(copies[i]);
        ASSERT_NE(child, nullptr);
        // Ids are compared slot by slot: each copy has to be a new object, with the copy of the
        // device as its parent.
        EXPECT_NE(child->id(), device->childrenLink().ids()[i]);
        EXPECT_EQ(child->parentGroupLink().linkedObject(), copy);
    }
    // The joint is re-linked to the counterpart in the same slot: parts[1] was the source's pan
    // joint, so copies[1] is the copy's.
    EXPECT_EQ(copy->panJoint().linkedObject(), copies[1]);
    auto *armCopy = qobject_cast<SceneGroup *>(copies[4]);
    ASSERT_NE(armCopy, nullptr);
    ASSERT_EQ(armCopy->childrenLink().size(), 1);
    // The lens is the arm's only child, so its counterpart is the front child of the copied arm.
    EXPECT_EQ(copy->tiltJoint().linkedObject(), armCopy->childrenLink().linkedObjects().front());
    EXPECT_NE(copy->tiltJoint().linkedId(), lens->id());

    // The source keeps its own joints; the copy's joints move with its pan.
    EXPECT_EQ(device->panJoint().linkedObject(), parts[1]);
    copy->setPan(3.0);
    copy->applyPanTilt();
    // Shows that the limits were copied too: 3.0 is clamped into -1..1 and gives 1.0.
    EXPECT_EQ(copy->pan(), 1.0);
    EXPECT_EQ(qobject_cast<SceneObject *>(copies[1])->rotation().z, 1.0);
    // The source's part must stay at zero, which it would not if both devices shared a joint.
    EXPECT_EQ(parts[1]->rotation().z, 0.0);

    // A joint that is not among the device's parts is not carried over.
    auto *outsider = add<SceneObject3D>();
    device->panJoint().setLink(outsider);
    auto *second = qobject_cast<LightingDevice *>(device->duplicate(doc.get()));
    ASSERT_NE(second, nullptr);
    // The copy's link is left empty instead of pointing at the outsider, or turning the copy would
    // move an object that belongs to neither device.
    EXPECT_TRUE(second->panJoint().linkedId().isNull());
    // Without a document to put the copy in, duplication returns null.
    EXPECT_EQ(device->duplicate(nullptr), nullptr);
}
