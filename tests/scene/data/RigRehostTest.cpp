#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigConnections.h"

#include "tests/scene/data/HoistTestFixtures.h"

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::testing;

namespace {

class RigRehostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }
    void SetUp() override { doc.openTransaction(QStringLiteral("Rig")); }
    void TearDown() override { doc.commitTransaction(); }

    Document doc;
};

} // namespace

TEST_F(RigRehostTest, HostsPlacedThroughTheObjectAreRefused)
{
    EquipmentObject *object = addHost(doc, {0, 0, 0});
    EquipmentObject *child = addHost(doc, {100, 0, 0});
    EquipmentObject *grandChild = addHost(doc, {200, 0, 0});
    EquipmentObject *unrelated = addHost(doc, {0, 500, 0});
    child->attachParentLink().setLink(object);
    grandChild->attachParentLink().setLink(child);
    auto *group = doc.addObject<SceneGroup>();
    EquipmentObject *member = addHost(doc, {0, 900, 0});
    group->childrenLink().addLink(member);
    member->parentGroupLink().setLink(group);

    struct Case
    {
        const char *name;
        SceneObject *object;
        SceneObject *host;
        bool accepted;
    };
    const Case cases[] = {
        {"itself", object, object, false},
        {"its attached child", object, child, false},
        {"a grandchild", object, grandChild, false},
        {"a group's own member", group, member, false},
        {"an unrelated host", object, unrelated, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const glm::dmat4 before = c.object->worldMatrix();
        const std::size_t connections = connectionCount(doc);
        Connection *made = rehostHangingConnection(&doc, c.object, targetOn(c.host), glm::dvec3(0.0), false, {});
        EXPECT_EQ(made != nullptr, c.accepted);
        EXPECT_EQ(placesThrough(c.host, c.object), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(connectionCount(doc), connections);
            EXPECT_EQ(c.object->worldMatrix(), before);
            EXPECT_NE(c.object->attachParentLink().linkedObject(), c.host);
        }
    }
}

TEST_F(RigRehostTest, PositionLinkFollowsTheHostAndIsClearedOnDetach)
{
    EquipmentObject *host = addHost(doc, {0, 0, 5000});
    // A fixture carries its hanging position as a "position" link.
    auto *object = doc.addObject<LightingDevice>();
    object->applySchemaFromType(ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device")));
    object->setLocation({300, 0, 4000});
    auto *positionLink = dynamic_cast<AttributeLink *>(object->attributeByName(QStringLiteral("position")));
    ASSERT_TRUE(positionLink);
    AttributeLink &position = *positionLink;

    ASSERT_TRUE(rehostHangingConnection(&doc, object, targetOn(host, {300, 0, -1000}), glm::dvec3(0.0), false, {}));
    EXPECT_EQ(position.linkedObject(), host);
    expectNear(glm::dvec3(object->worldMatrix()[3]), {300, 0, 4000});

    // A detach that moves the attachment point onto the target first.
    EXPECT_EQ(rehostHangingConnection(&doc, object, freeSpace({-50, 60, 70}), glm::dvec3(0.0), true, {}), nullptr);
    EXPECT_TRUE(position.linkedId().isNull());
    EXPECT_TRUE(object->attachParentLink().linkedId().isNull());
    expectNear(glm::dvec3(object->worldMatrix()[3]), {-50, 60, 70});
}

TEST_F(RigRehostTest, RigidRehostLeavesAGroupAndKeepsTheWorldPlacement)
{
    EquipmentObject *host = addHost(doc, {1000, 0, 5000});
    auto *group = doc.addObject<SceneGroup>();
    group->setLocation({0, 2000, 0});
    group->setRotation({0, 0, 0.7});
    EquipmentObject *object = addHost(doc, {50, 0, 0});
    group->childrenLink().addLink(object);
    object->parentGroupLink().setLink(group);
    const glm::dmat4 world = object->worldMatrix();

    ASSERT_TRUE(rehostHangingConnection(&doc, object, targetOn(host), glm::dvec3(0.0), false, {}));
    EXPECT_TRUE(object->parentGroupLink().linkedId().isNull());
    EXPECT_TRUE(group->childrenLink().linkedObjects().empty());
    EXPECT_EQ(object->attachParentLink().linkedObject(), host);
    const glm::dmat4 after = object->worldMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(after[c][r], world[c][r], 1e-9);
}

