/*
 * Checks how a set of ids grows into the full list of objects to delete, and how deleting that
 * list behaves with undo and redo. The tests build small documents in setUpStep, ask
 * Ops::expandDeletion for the list, and run Ops::deleteObjects through expectStep, which is given
 * the expected undo name, or nullptr when no step may appear. Objects are followed by id across
 * those steps, because undo and redo replace the objects behind earlier pointers.
 */
#include "ops/DeletionOps.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/PointObject.h"

#include "tests/ops/OpsTestSupport.h"

using namespace VRO;
using namespace VRO::testing;

namespace {

class DeletionOpsTest : public OpsTest
{
protected:
    SceneGroup *group(std::initializer_list<SceneObject *> members)
    {
        auto *g = doc.addObject<SceneGroup>();
        for (SceneObject *member : members) {
            // Membership is recorded from both sides, in the group's child links and in the
            // member's parent link. The list order becomes the child order, which the expansion
            // test relies on.
            g->childrenLink().addLink(member);
            member->parentGroupLink().setLink(g);
        }
        return g;
    }

    Connection *connect(DocumentObject *from, DocumentObject *to)
    {
        auto *c = doc.addObject<Connection>();
        c->setConnectionType(QStringLiteral("custom"));
        c->fromObject().setLink(from);
        c->toObject().setLink(to);
        return c;
    }
};

} // namespace

TEST_F(DeletionOpsTest, GroupsExpandDepthFirstAndEachIdOnce)
{
    PointObject *m1 = nullptr, *m3 = nullptr;
    SceneGroup *m2 = nullptr, *g = nullptr;
    setUpStep([&] {
        m1 = doc.addObject<PointObject>();
        m3 = doc.addObject<PointObject>();
        m2 = group({m3});
        g = group({m1, m2});
    });
    const UniqueId unknown;
    struct Case
    {
        const char *name;
        QList<UniqueId> input;
        QList<UniqueId> expected;
    };
    // Expected lists run depth first: g gives g, m1, m2, then m3 from inside m2. An id already
    // listed is skipped when met again, so input m1, g gives m1, g, m2, m3, with m1 keeping its
    // first place.
    const Case cases[] = {
        {"group", {g->id()}, {g->id(), m1->id(), m2->id(), m3->id()}},
        {"member first", {m1->id(), g->id()}, {m1->id(), g->id(), m2->id(), m3->id()}},
        {"unknown ids dropped", {unknown, m3->id(), unknown}, {m3->id()}},
        {"repeats", {m2->id(), m2->id()}, {m2->id(), m3->id()}},
        {"nothing", {unknown}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ops::expandDeletion(&doc, c.input), c.expected);
    }
    EXPECT_TRUE(Ops::expandDeletion(nullptr, {g->id()}).isEmpty());

    // Undo and redo recreate the objects: keep their ids, not pointers.
    const UniqueId groupId = g->id(), innerId = m3->id();
    int count = 0;
    expectStep("Delete Objects", [&] { count = Ops::deleteObjects(&doc, {groupId}); });
    EXPECT_EQ(count, 4);
    EXPECT_EQ(doc.objectById(innerId), nullptr);
    // The group went in the step before, so its id now matches nothing: the count is 0 and no undo
    // step is left.
    expectStep(nullptr, [&] { count = Ops::deleteObjects(&doc, {groupId}); });
    EXPECT_EQ(count, 0);
}

TEST_F(DeletionOpsTest, ConnectionsGoWithEitherEndButNotTheOtherObject)
{
    for (int deleteTruss = 0; deleteTruss < 2; ++deleteTruss) {
        SCOPED_TRACE(deleteTruss ? "truss" : "fixture");
        RigMemberObject *truss = nullptr;
        LightingDevice *fixture = nullptr;
        setUpStep([&] {
            truss = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 5000});
            fixture = makeFixture(&doc);
            ASSERT_TRUE(Ops::hang(&doc, fixture, snapOn(truss, 0.5), true));
        });
        const std::vector<Connection *> hanging = connectionsOfType(doc, QStringLiteral("hanging"));
        ASSERT_EQ(hanging.size(), 1u);
        const UniqueId connectionId = hanging[0]->id();
        const UniqueId trussId = truss->id(), fixtureId = fixture->id();
        const UniqueId gone = deleteTruss ? trussId : fixtureId;
        const UniqueId kept = deleteTruss ? fixtureId : trussId;

        const QList<UniqueId> expanded = Ops::expandDeletion(&doc, {gone});
        EXPECT_TRUE(expanded.contains(connectionId));
        EXPECT_FALSE(expanded.contains(kept));
        expectStep("Delete Objects", [&] { Ops::deleteObjects(&doc, {gone}); });
        EXPECT_EQ(doc.objectById(gone), nullptr);
        EXPECT_EQ(doc.objectById(connectionId), nullptr);
        EXPECT_NE(doc.objectById(kept), nullptr);
        doc.undo();
        EXPECT_NE(doc.objectById(gone), nullptr);
        ASSERT_NE(doc.objectById(connectionId), nullptr);
        // Undo must bring back the link as well as the connection object. The truss is the "to"
        // end in both passes, whichever object was deleted.
        EXPECT_EQ(qobject_cast<Connection *>(doc.objectById(connectionId))->toObject().linkedId(), trussId);
        // Redo takes the connection away again. Without it the second pass would find two hanging
        // connections and fail its size check.
        doc.redo();
    }
}

TEST_F(DeletionOpsTest, OnlyOneLevelOfConnectionsIsAdded)
{
    PointObject *a = nullptr, *b = nullptr;
    Connection *direct = nullptr, *onConnection = nullptr, *onNamedConnection = nullptr;
    setUpStep([&] {
        a = doc.addObject<PointObject>();
        b = doc.addObject<PointObject>();
        direct = connect(a, b);
        onConnection = connect(direct, b);
        onNamedConnection = connect(b, onConnection);
    });
    const QList<UniqueId> fromA = Ops::expandDeletion(&doc, {a->id()});
    // Deleting a takes direct with it, but onConnection, attached to direct, is not followed.
    EXPECT_EQ(fromA, (QList<UniqueId>{a->id(), direct->id()}));
    const QList<UniqueId> fromNamed = Ops::expandDeletion(&doc, {onConnection->id()});
    // Here onConnection is itself in the input, so the connection attached to it is added.
    EXPECT_TRUE(fromNamed.contains(onNamedConnection->id()));
    EXPECT_FALSE(fromNamed.contains(b->id()));
}

TEST_F(DeletionOpsTest, InsideACallersTransactionOneUndoRestoresAll)
{
    PointObject *a = nullptr, *b = nullptr;
    Connection *c = nullptr;
    setUpStep([&] {
        a = doc.addObject<PointObject>();
        b = doc.addObject<PointObject>();
        c = connect(a, b);
    });
    const UniqueId ids[] = {a->id(), b->id(), c->id()};
    doc.openTransaction(QStringLiteral("Cut"));
    // The first call removes a and the connection c, hence 2; that leaves b alone for the second
    // call, hence 1.
    EXPECT_EQ(Ops::deleteObjects(&doc, {ids[0]}), 2);
    EXPECT_EQ(Ops::deleteObjects(&doc, {ids[1]}), 1);
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames().back(), QStringLiteral("Cut"));
    doc.undo();
    for (const UniqueId &id : ids)
        EXPECT_NE(doc.objectById(id), nullptr);
}
