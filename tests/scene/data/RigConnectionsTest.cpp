#include "scene/data/rig/RigConnections.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/RigConnectable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace VRO;

namespace {

// Small stand-ins for the rig classes, so the relinking is tested on exactly
// the attributes it works with.
class RigThing : public SceneObject, public RigConnectable
{
public:
    // No points are offered and moves do nothing, so the results below cannot come from connection
    // points or drags.
    std::vector<RigConnectionPoint> rigConnectionPoints() const override { return {}; }
    void moveRigConnectionPoint(int, const RigDropTarget &, bool) override {}
};

class TestFixture : public RigThing
{
public:
    // The code under test does not know this class, so it can reach `m_position` only through the
    // attribute registered here.
    TestFixture() { addAttribute(&m_position, QStringLiteral("position")); }
    QString typeName() const override { return QStringLiteral("TestFixture"); }
    AttributeLink m_position;
};

class TestTruss : public RigThing
{
public:
    // The two ends are registered under different names, which lets a test tell whether a joint
    // was restored at the right end.
    TestTruss()
    {
        addAttribute(&m_start, QStringLiteral("StartConnection"));
        addAttribute(&m_end, QStringLiteral("EndConnection"));
    }
    // Differs from the class name on purpose of the lookup: it is the key under which the suite
    // setup registers `TestTruss`.
    QString typeName() const override { return QStringLiteral("RigMemberObject"); }
    AttributeLink m_start;
    AttributeLink m_end;
};

class TestHoist : public RigThing
{
public:
    QString typeName() const override { return QStringLiteral("TestHoist"); }
    bool followsHostRigidly() const override { return false; }
    void recompute() override { ++recomputes[id()]; }
    // Counts calls per object id. It is static and so outlives a single test, which means a test
    // has to clear it before measuring.
    static inline std::map<UniqueId, int> recomputes;
};

class RigConnectionsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        DocumentObjectFactory::registerType(QStringLiteral("TestFixture"), [] { return new TestFixture; });
        DocumentObjectFactory::registerType(QStringLiteral("RigMemberObject"), [] { return new TestTruss; });
        DocumentObjectFactory::registerType(QStringLiteral("TestHoist"), [] { return new TestHoist; });
        DocumentObjectFactory::registerType(QStringLiteral("SceneGroup"), [] { return new SceneGroup; });
        DocumentObjectFactory::registerType(QStringLiteral("Connection"), [] { return new Connection; });
    }

    // Each test starts inside this open transaction, so its edits need no transaction of their
    // own.
    void SetUp() override { doc.openTransaction(QStringLiteral("Setup")); }

    // `from` is the object that hangs and `to` is its host. The two points differ in every
    // coordinate, so swapped or dropped points show up in the comparisons.
    Connection *connect(SceneObject *from, SceneObject *to, const QString &type, const QString &label = QString())
    {
        auto *c = doc.addObject<Connection>();
        c->setLabel(label);
        c->setConnectionType(type);
        c->fromObject().setLink(from);
        c->toObject().setLink(to);
        c->setFromPoint(glm::dvec3(1, 2, 3));
        c->setToPoint(glm::dvec3(4, 5, 6));
        return c;
    }

    // Keeps the order of the document's object list. Tests take `back()` as the newest connection,
    // which relies on new objects being put at the end.
    std::vector<Connection *> connections() const
    {
        std::vector<Connection *> out;
        for (const auto &object : doc.objects())
            if (auto *c = qobject_cast<Connection *>(object.get()))
                out.push_back(c);
        return out;
    }

    template <typename T>
    T *duplicate(const SceneObject *source)
    {
        return dynamic_cast<T *>(source->duplicate(&doc));
    }

    // GoogleTest builds a new fixture object for each test, so every test gets its own document.
    Document doc;
};

} // namespace

TEST_F(RigConnectionsTest, RecordsOnlyConnectionsInsideTheSetOnce)
{
    auto *truss = doc.addObject<TestTruss>();
    auto *other = doc.addObject<TestTruss>();
    auto *f1 = doc.addObject<TestFixture>();
    auto *f2 = doc.addObject<TestFixture>();
    auto *f3 = doc.addObject<TestFixture>();
    connect(f1, truss, QStringLiteral("hanging"), QStringLiteral("A"));
    connect(f2, truss, QStringLiteral("hanging"));
    connect(f3, other, QStringLiteral("hanging")); // host not in the set
    // The truss is in the set asked about below but `other` is not, so this tests a connection
    // whose host end lies outside.
    connect(truss, other, QStringLiteral("clamp"));

    // Of the four connections only f1 to truss and f2 to truss have both ends in the set, hence
    // two records.
    const auto records = internalRigConnections(&doc, {truss, f1, f2, f3});
    ASSERT_EQ(records.size(), 2u);
    // Collected in a set because the order of the records is not part of what is checked.
    std::set<UniqueId> froms;
    for (const auto &r : records) {
        EXPECT_EQ(r.to, truss->id());
        EXPECT_EQ(r.type, QStringLiteral("hanging"));
        EXPECT_EQ(r.fromPoint, glm::dvec3(1, 2, 3));
        EXPECT_EQ(r.toPoint, glm::dvec3(4, 5, 6));
        froms.insert(r.from);
    }
    EXPECT_EQ(froms, (std::set<UniqueId>{f1->id(), f2->id()}));

    // Members of a plain group count; the clamp now lies inside the set.
    auto *group = doc.addObject<SceneGroup>();
    group->childrenLink().addLink(other);
    group->childrenLink().addLink(f3);
    // The group stands for `other` and `f3`, so f3 to other and truss to other now count. The
    // connections of f1 and f2 drop out because those fixtures are not in this set.
    EXPECT_EQ(internalRigConnections(&doc, {group, truss}).size(), 2u);

    // Listed twice, an object's connections are still recorded once.
    EXPECT_EQ(internalRigConnections(&doc, {truss, f1, truss, f1, f2}).size(), 2u);

    // A null document or an empty set gives no records.
    EXPECT_TRUE(internalRigConnections(nullptr, {truss, f1}).empty());
    EXPECT_TRUE(internalRigConnections(&doc, {}).empty());
}

TEST_F(RigConnectionsTest, CopiedFixtureHangsFromCopiedTruss)
{
    auto *truss = doc.addObject<TestTruss>();
    truss->setLocation(glm::dvec3(1000, 0, 5000));
    auto *fixture = doc.addObject<TestFixture>();
    // The fixture refers to the truss in three ways: attach parent, position attribute and
    // connection. Relinking has to carry over each of them.
    fixture->attachParentLink().setLink(truss);
    fixture->setLocation(glm::dvec3(10, 20, -30));
    fixture->setRotation(glm::dvec3(0, 0, 0.5));
    fixture->m_position.setLink(truss);
    connect(fixture, truss, QStringLiteral("hanging"), QStringLiteral("Pipe 1"));
    // Taken before anything is duplicated, so the records can describe only the sources.
    const auto records = internalRigConnections(&doc, {truss, fixture});
    ASSERT_EQ(records.size(), 1u);

    auto *trussCopy = duplicate<TestTruss>(truss);
    auto *fixtureCopy = duplicate<TestFixture>(fixture);
    ASSERT_TRUE(trussCopy && fixtureCopy);
    EXPECT_EQ(fixtureCopy->attachParentLink().linkedObject(), nullptr); // duplication detaches

    relinkRigClones(&doc, {{truss, trussCopy}, {fixture, fixtureCopy}}, records);
    EXPECT_EQ(fixtureCopy->attachParentLink().linkedObject(), trussCopy);
    // The copy must end with the source's own location and rotation numbers. Setting the parent
    // must not leave them converted to fit the new parent.
    EXPECT_EQ(fixtureCopy->location(), glm::dvec3(10, 20, -30));
    EXPECT_EQ(fixtureCopy->rotation(), glm::dvec3(0, 0, 0.5));
    EXPECT_EQ(fixtureCopy->m_position.linkedObject(), trussCopy);

    const auto all = connections();
    // The original connection stays and one is added, so the last entry is the one made for the
    // copies.
    ASSERT_EQ(all.size(), 2u);
    const Connection *made = all.back();
    EXPECT_EQ(made->fromObject().linkedObject(), fixtureCopy);
    EXPECT_EQ(made->toObject().linkedObject(), trussCopy);
    EXPECT_EQ(made->connectionType(), QStringLiteral("hanging"));
    EXPECT_EQ(made->label(), QStringLiteral("Pipe 1"));
    EXPECT_EQ(made->fromPoint(), glm::dvec3(1, 2, 3));
    EXPECT_EQ(made->toPoint(), glm::dvec3(4, 5, 6));
}

TEST_F(RigConnectionsTest, FixtureCopiedAloneStaysFree)
{
    auto *truss = doc.addObject<TestTruss>();
    auto *fixture = doc.addObject<TestFixture>();
    fixture->attachParentLink().setLink(truss);
    fixture->m_position.setLink(truss);
    connect(fixture, truss, QStringLiteral("hanging"));
    // The truss is left out of the set, so the fixture's only connection has one end outside and
    // is not recorded.
    const auto records = internalRigConnections(&doc, {fixture});
    EXPECT_TRUE(records.empty());

    auto *copy = duplicate<TestFixture>(fixture);
    // A record naming an end that was not copied is skipped too.
    relinkRigClones(&doc, {{fixture, copy}}, {RigConnectionRecord{fixture->id(), truss->id(), "hanging", "", {}, {}}});
    EXPECT_EQ(copy->attachParentLink().linkedObject(), nullptr);
    // With no copy of the truss to point to, the position link keeps its original target and is
    // not cleared.
    EXPECT_EQ(copy->m_position.linkedObject(), truss);
    EXPECT_EQ(connections().size(), 1u);
}

TEST_F(RigConnectionsTest, JoinedMembersAreJoinedAtTheSameEnds)
{
    auto *a = doc.addObject<TestTruss>();
    auto *b = doc.addObject<TestTruss>();
    // a's end 1 meets b's end 0.
    a->m_end.setLink(b);
    b->m_start.setLink(a);

    auto *a2 = duplicate<TestTruss>(a);
    auto *b2 = duplicate<TestTruss>(b);
    // Cleared by hand so that the joints found below can only come from relinking, whatever the
    // duplication did with these links.
    a2->m_end.clearLink();
    b2->m_start.clearLink();
    // No records are passed: the joints between members are worked out from the sources' own end
    // attributes.
    relinkRigClones(&doc, {{a, a2}, {b, b2}}, {});
    EXPECT_EQ(a2->m_end.linkedObject(), b2);
    EXPECT_EQ(b2->m_start.linkedObject(), a2);
    // The ends that were free on the sources must stay free. A joint made at the wrong end would
    // show up here.
    EXPECT_TRUE(a2->m_start.linkedId().isNull());
    EXPECT_TRUE(b2->m_end.linkedId().isNull());
}

TEST_F(RigConnectionsTest, GroupMembersPairByIndexAndHoistsAreRecomputed)
{
    auto *truss = doc.addObject<TestTruss>();
    auto *hoist = doc.addObject<TestHoist>();
    hoist->attachParentLink().setLink(truss);
    connect(hoist, truss, QStringLiteral("hanging"));
    auto *group = doc.addObject<SceneGroup>();
    group->childrenLink().addLink(truss);
    group->childrenLink().addLink(hoist);
    // The group alone is enough, because its members count as part of the set.
    const auto records = internalRigConnections(&doc, {group});
    ASSERT_EQ(records.size(), 1u);

    auto *groupCopy = duplicate<SceneGroup>(group);
    ASSERT_NE(groupCopy, nullptr);
    const auto &children = groupCopy->childrenLink().linkedObjects();
    ASSERT_EQ(children.size(), 2u);
    // Children are expected in the order they were listed in the source group, truss at 0 and
    // hoist at 1. Pairing by index depends on this.
    auto *trussCopy = dynamic_cast<TestTruss *>(children[0]);
    auto *hoistCopy = dynamic_cast<TestHoist *>(children[1]);
    ASSERT_TRUE(trussCopy && hoistCopy);

    // Drops calls counted while setting up and duplicating, so that only those made by relinking
    // remain.
    TestHoist::recomputes.clear();
    // Only the groups are paired. The pairs for the truss and the hoist have to be derived from
    // their places in the child lists.
    relinkRigClones(&doc, {{group, groupCopy}}, records);
    // Hoists follow their host by their own means: no rig parent, but a
    // hanging connection and a recompute.
    EXPECT_EQ(hoistCopy->attachParentLink().linkedObject(), nullptr);
    const Connection *made = connections().back();
    EXPECT_EQ(made->fromObject().linkedObject(), hoistCopy);
    EXPECT_EQ(made->toObject().linkedObject(), trussCopy);
    EXPECT_EQ(TestHoist::recomputes[hoistCopy->id()], 1);
    // Uses `count` because indexing the map would insert an entry for the original hoist, which
    // must not have been recomputed.
    EXPECT_EQ(TestHoist::recomputes.count(hoist->id()), 0u);
}

TEST_F(RigConnectionsTest, AGroupCopyWithOtherChildrenIsNotRelinked)
{
    auto *truss = doc.addObject<TestTruss>();
    auto *fixture = doc.addObject<TestFixture>();
    fixture->m_position.setLink(truss);
    connect(fixture, truss, QStringLiteral("hanging"));
    auto *group = doc.addObject<SceneGroup>();
    group->childrenLink().addLink(truss);
    group->childrenLink().addLink(fixture);
    const auto records = internalRigConnections(&doc, {group});
    // Makes sure there is a record that could be applied. Without one, the unchanged connection
    // count below would prove nothing.
    ASSERT_EQ(records.size(), 1u);

    // Its first two children match by position, but a third makes the copy
    // another group: pairing by index would guess.
    auto *other = doc.addObject<SceneGroup>();
    auto *trussCopy = duplicate<TestTruss>(truss);
    auto *fixtureCopy = duplicate<TestFixture>(fixture);
    other->childrenLink().addLink(trussCopy);
    other->childrenLink().addLink(fixtureCopy);
    other->childrenLink().addLink(doc.addObject<TestFixture>());
    relinkRigClones(&doc, {{group, other}}, records);
    EXPECT_EQ(connections().size(), 1u);
    // The copied fixture still points at the original truss, so its attribute was left alone as
    // well as the connections.
    EXPECT_EQ(fixtureCopy->m_position.linkedObject(), truss);
}

TEST_F(RigConnectionsTest, NothingHappensWithoutDocumentOrPairs)
{
    auto *truss = doc.addObject<TestTruss>();
    auto *fixture = doc.addObject<TestFixture>();
    connect(fixture, truss, QStringLiteral("hanging"));
    const auto records = internalRigConnections(&doc, {truss, fixture});
    auto *copy = duplicate<TestFixture>(fixture);
    // The first call lacks a document and the second lacks pairs. Both get a valid record, yet the
    // count stays at the one original connection.
    relinkRigClones(nullptr, {{fixture, copy}}, records);
    relinkRigClones(&doc, {}, records);
    EXPECT_EQ(connections().size(), 1u);
}

TEST_F(RigConnectionsTest, TwoArgumentFormRecordsAmongTheSourcesItself)
{
    auto *truss = doc.addObject<TestTruss>();
    auto *fixture = doc.addObject<TestFixture>();
    connect(fixture, truss, QStringLiteral("clamp"), QStringLiteral("Tie"));
    auto *trussCopy = duplicate<TestTruss>(truss);
    auto *fixtureCopy = duplicate<TestFixture>(fixture);
    // The copies already exist here, so the records must be taken from the source side of the
    // pairs.
    relinkRigClones(&doc, {{truss, trussCopy}, {fixture, fixtureCopy}});
    const auto all = connections();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.back()->fromObject().linkedObject(), fixtureCopy);
    EXPECT_EQ(all.back()->toObject().linkedObject(), trussCopy);
    EXPECT_EQ(all.back()->label(), QStringLiteral("Tie"));

    // As in the form with records, a null document or an empty list of pairs adds nothing to the
    // two connections.
    relinkRigClones(nullptr, {{truss, trussCopy}});
    relinkRigClones(&doc, {});
    EXPECT_EQ(connections().size(), 2u);
}

TEST_F(RigConnectionsTest, ConnectionIdsOfAnObjectOrAGroupAreAppendedOnce)
{
    auto *truss = doc.addObject<TestTruss>();
    auto *f1 = doc.addObject<TestFixture>();
    auto *f2 = doc.addObject<TestFixture>();
    Connection *c1 = connect(f1, truss, QStringLiteral("hanging"));
    Connection *c2 = connect(f2, truss, QStringLiteral("hanging"));
    auto *group = doc.addObject<SceneGroup>();
    group->childrenLink().addLink(f1);
    group->childrenLink().addLink(f2);
    // Serves as an entry that belongs to neither connection, to show that ids already in the list
    // survive.
    const UniqueId already = UniqueId();

    struct Case
    {
        const char *name;
        const DocumentObject *object;
        QList<UniqueId> start;
        std::set<UniqueId> expected;
    };
    // In the fourth row the list already holds c2, so only c1 is appended and three ids result. A
    // null object leaves the list as it was.
    const Case cases[] = {
        {"fixture", f1, {}, {c1->id()}},
        {"truss", truss, {}, {c1->id(), c2->id()}},
        {"group of fixtures", group, {}, {c1->id(), c2->id()}},
        {"keeps the list and skips what it holds", group, {already, c2->id()}, {already, c1->id(), c2->id()}},
        {"null object", nullptr, {already}, {already}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<UniqueId> ids = c.start;
        appendRigConnectionIds(&doc, c.object, ids);
        EXPECT_EQ(std::set<UniqueId>(ids.cbegin(), ids.cend()), c.expected);
        // Turning the list into a set hides repeats: [c1, c1] would equal {c1}. Comparing the
        // sizes as well, 2 against 1, exposes them.
        EXPECT_EQ(std::size_t(ids.size()), c.expected.size()) << "an id was appended twice";
        // New ids may only go after the existing ones, so the start list must still be the
        // beginning of the result.
        for (qsizetype i = 0; i < c.start.size(); ++i)
            EXPECT_EQ(ids.at(i), c.start.at(i)) << "the ids already listed moved";
    }
    QList<UniqueId> none;
    // A null document appends nothing, even for an object that has connections.
    appendRigConnectionIds(nullptr, truss, none);
    EXPECT_TRUE(none.isEmpty());
}
