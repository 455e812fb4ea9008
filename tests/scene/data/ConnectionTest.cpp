/*
 * Checks that links between document objects follow removal, undo and redo, first for the
 * department an object belongs to and then for the two ends of a connection. Changes that are to
 * be undone run inside a transaction, and the links are then compared with what the document holds
 * under the same ids. The last test skips the document's removal and sends the removal notice to
 * the connection directly.
 */
#include "scene/data/organisation/Connection.h"

#include "SceneObjectFixtures.h"

#include "scene/data/organisation/Department.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::testing::TestBox;

namespace {

class ConnectionTest : public VRO::testing::SceneFixture
{
};

} // namespace

TEST_F(ConnectionTest, DepartmentsHaveTheirDefaultsAndBecomeActive)
{
    Department fresh;
    EXPECT_EQ(fresh.typeName(), "Department");
    EXPECT_EQ(fresh.visibility(), 1.0);
    EXPECT_EQ(fresh.stackOrder(), 0);
    EXPECT_TRUE(fresh.description().isEmpty());
    const char *names[] = {"Name", "Description", "Visibility", "StackOrder"};
    const auto &attributes = fresh.attributes();
    // Counted back from the end, so the department's own four attributes must come last and in
    // this order, after whatever precedes them in the list.
    const size_t first = attributes.size() - std::size(names);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(attributes[first + i]->name(), QString::fromLatin1(names[i]));

    // The surrounding blanks are there to be trimmed: the stored name is "Audio".
    auto *audio = static_cast<Department *>(doc->addDepartment(QStringLiteral(" Audio ")));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->name(), "Audio");
    EXPECT_EQ(doc->activeDepartment(), audio);
    // The value is used as it is: no cap at 1.
    audio->setVisibility(1.5);
    EXPECT_EQ(audio->visibility(), 1.5);

    // A new object is linked to the department that is active when it is added, with no explicit
    // call.
    auto *box = doc->addObject<TestBox>();
    EXPECT_EQ(box->departmentLink().linkedObject(), audio);
    inTransaction([&] { doc->removeDepartment(audio); });
    EXPECT_TRUE(box->departmentLink().linkedId().isNull());
    EXPECT_EQ(doc->activeDepartment(), nullptr);
    doc->undo();
    // Looked up by id instead of compared with the old pointer, so the check does not depend on
    // undo restoring the same instance. Two nulls would also be equal, which the next line rules
    // out.
    EXPECT_EQ(box->departmentLink().linkedObject(), doc->objectById(box->departmentLink().linkedId()));
    EXPECT_NE(box->departmentLink().linkedObject(), nullptr);
}

// Every kind of connection keeps its kind and points, loses exactly the end
// that is removed, and gets it back on undo.
TEST_F(ConnectionTest, ConnectionsOfEveryKindLoseOnlyTheRemovedEnd)
{
    struct Case
    {
        const char *kind;
        bool removeFrom;
        bool removeTo;
    } cases[] = {
        {"end-to-end", true, false}, {"hanging", false, true}, {"clamp", true, true},
        {"custom kind", true, false}, {"", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        auto *from = add<TestBox>();
        auto *to = add<TestBox>();
        auto *bystander = add<TestBox>();
        Connection *connection = nullptr;
        inTransaction([&] {
            connection = doc->addObject<Connection>();
            connection->fromObject().setLink(from);
            connection->toObject().setLink(to);
            connection->setConnectionType(QString::fromLatin1(c.kind));
            connection->setFromPoint({1, 2, 3});
            connection->setToPoint({-4, 5, 0.5});
        });
        EXPECT_EQ(connection->typeName(), "Connection");
        // The ids are taken while both ends still exist, because after the removal they are the
        // way to find the objects again.
        const UniqueId fromId = from->id();
        const UniqueId toId = to->id();

        // Removing an object that neither end names must leave both links alone.
        inTransaction([&] { doc->removeObject(bystander->id()); });
        EXPECT_EQ(connection->fromObject().linkedObject(), from);
        EXPECT_EQ(connection->toObject().linkedObject(), to);

        QList<UniqueId> removed;
        if (c.removeFrom)
            removed << fromId;
        if (c.removeTo)
            removed << toId;
        // Both ends go in one call and one transaction, so the single undo below has to bring back
        // both.
        inTransaction([&] { doc->removeObjects(removed); });
        EXPECT_EQ(connection->fromObject().linkedId().isNull(), c.removeFrom);
        EXPECT_EQ(connection->toObject().linkedId().isNull(), c.removeTo);
        EXPECT_EQ(connection->connectionType(), QString::fromLatin1(c.kind));
        EXPECT_EQ(connection->fromPoint(), glm::dvec3(1, 2, 3));
        EXPECT_EQ(connection->toPoint(), glm::dvec3(-4, 5, 0.5));
        // The connection itself stays in the document, even in the clamp case where it has lost
        // both ends.
        EXPECT_NE(doc->objectById(connection->id()), nullptr);

        doc->undo();
        EXPECT_EQ(connection->fromObject().linkedObject(), doc->objectById(fromId));
        EXPECT_EQ(connection->toObject().linkedObject(), doc->objectById(toId));
        EXPECT_NE(connection->fromObject().linkedObject(), nullptr);
        EXPECT_NE(connection->toObject().linkedObject(), nullptr);

        doc->redo();
        EXPECT_EQ(connection->fromObject().linkedId().isNull(), c.removeFrom);
        EXPECT_EQ(connection->toObject().linkedId().isNull(), c.removeTo);
        // Empties the history so that the next case starts without this one's steps.
        doc->clearUndos();
    }
}

TEST_F(ConnectionTest, AnObjectConnectedToItselfLosesBothEnds)
{
    auto *box = add<TestBox>();
    auto *self = add<Connection>();
    self->fromObject().setLink(box);
    self->toObject().setLink(box);
    // A null notice matches no end, so both links must survive it.
    self->onReferencedObjectRemoved(nullptr);
    EXPECT_EQ(self->fromObject().linkedObject(), box);
    // One notice has to clear both ends; stopping at the first match would leave the second link
    // set.
    self->onReferencedObjectRemoved(box);
    EXPECT_TRUE(self->fromObject().linkedId().isNull());
    EXPECT_TRUE(self->toObject().linkedId().isNull());
}
