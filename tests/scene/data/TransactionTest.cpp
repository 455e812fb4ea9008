/*
 * Exercises the bookkeeping of a Transaction: prior attribute values, object creations and object
 * deletions, and how they affect each other. Each test records steps on a fresh Transaction and
 * then reads back its lists. The later tests also pass the map form through JSON or feed it
 * incomplete input, so they fix what a reloaded entry keeps and what it loses.
 */
#include "scene/data/document/Transaction.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace VRO;

TEST(Transaction, SnapshotOncePerAttribute)
{
    TestObject obj;
    obj.number.fromVariant(1);
    obj.number.setModifiedTime(10);
    Transaction t(QStringLiteral("Edit"));
    // The first snapshot wins: it holds value 1 and time 10, and the second call returns false
    // even though the attribute has since moved to 2 and 20.
    EXPECT_TRUE(t.recordSnapshot(&obj.number));
    obj.number.fromVariant(2);
    obj.number.setModifiedTime(20);
    EXPECT_FALSE(t.recordSnapshot(&obj.number));
    ASSERT_EQ(t.snapshots().size(), 1u);
    const auto &s = t.snapshots()[0];
    EXPECT_EQ(s.priorValue, QVariant(1));
    EXPECT_EQ(s.priorModified, 10u);
    EXPECT_EQ(s.objectId, obj.id());
    EXPECT_EQ(s.propertyName, QStringLiteral("Number"));
    // A null attribute is refused with false rather than dereferenced.
    EXPECT_FALSE(t.recordSnapshot(nullptr));
}

TEST(Transaction, CreatedObjectsTakeNoSnapshotsAndCancelOnDeletion)
{
    TestObject created, existing;
    Transaction t(QStringLiteral("Draw"));
    t.recordCreation(created.id(), created.typeName(), {});
    // Repeating a creation must not leave a second entry behind, since the single deletion below
    // has to empty the list.
    t.recordCreation(created.id(), created.typeName(), {});
    EXPECT_FALSE(t.recordSnapshot(&created.number));
    EXPECT_TRUE(t.recordSnapshot(&existing.number));
    // Deleting an object made in the same transaction removes its creation and adds no deletion,
    // so neither list mentions it.
    t.recordDeletion(created.id(), created.typeName(), {}, UniqueId::createNull());
    EXPECT_TRUE(t.creations().empty());
    EXPECT_TRUE(t.deletions().empty());

    t.recordDeletion(existing.id(), existing.typeName(), {}, UniqueId::createNull());
    EXPECT_EQ(t.deletions().size(), 1u);
    EXPECT_EQ(t.snapshots().size(), 1u); // kept

    // A creation and its deletion cancel completely, so the transaction counts as empty again, as
    // if nothing had been recorded.
    Transaction only(QStringLiteral("Flicker"));
    only.recordCreation(created.id(), created.typeName(), {});
    only.recordDeletion(created.id(), created.typeName(), {}, UniqueId::createNull());
    EXPECT_TRUE(only.isEmpty());
}

TEST(Transaction, DeletionsCancelTheirCreationsWhereverTheyStand)
{
    // "+X" creates X, "-X" deletes it, "?" reads the creations between steps.
    struct Row {
        const char *steps;
        const char *creations; // ids left, in creation order
        int deletions;         // of objects not made here
    };
    // Cancelling works once per creation: in "+A -A -A" the first deletion removes the creation
    // and the second, finding none, is listed, giving 1. Deletions of objects not made here are
    // not merged, so "-D +A -D" gives 2.
    const Row rows[] = {
        {"+A +B +C -B", "AC", 0},
        {"+A +B +C -A -C", "B", 0},
        {"+A +B -A ? +C -B ?", "C", 0},
        {"+A -A +A", "A", 0},
        {"+A +A -A", "", 0},
        {"+A -A -A", "", 1},
        {"-D +A -D", "A", 2},
        {"+A +B +C +D -D -C -B -A", "", 0},
    };
    TestObject objects[4];
    // Maps 'A' to 'D' onto the four objects; any other letter in a row would index outside the
    // array.
    const auto idOf = [&](char name) { return objects[name - 'A'].id(); };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.steps);
        Transaction t(QStringLiteral("Import"));
        // Moves one character at a time; letters and spaces match no branch, and a sign reads its
        // letter through step[1], so each sign needs a letter right after it.
        for (const char *step = row.steps; *step; ++step) {
            if (*step == '+')
                t.recordCreation(idOf(step[1]), QStringLiteral("TestObject"), {});
            else if (*step == '-')
                t.recordDeletion(idOf(step[1]), QStringLiteral("TestObject"), {}, UniqueId::createNull());
            else if (*step == '?')
                (void)t.creations();
        }
        // Follows the order of creations(), so the comparison checks order as well as content:
        // "CA" would fail where "AC" is expected.
        std::string left;
        for (const Transaction::ObjectCreation &c : t.creations())
            for (char name = 'A'; name <= 'D'; ++name)
                if (c.objectId == idOf(name))
                    left.push_back(name);
        EXPECT_EQ(left, row.creations);
        EXPECT_EQ(int(t.deletions().size()), row.deletions);
        EXPECT_EQ(t.isEmpty(), left.empty() && row.deletions == 0);
        // The map form must leave out cancelled creations too, not just the accessor.
        EXPECT_EQ(t.toVariantMap().value(QStringLiteral("creations")).toList().size(), qsizetype(left.size()));
    }
}

TEST(Transaction, FreeAttributeGetsGeneratedId)
{
    AttributeInt loose;
    Transaction t(QStringLiteral("Loose"));
    // The attribute belongs to no object, yet its snapshot still carries a non-null id.
    EXPECT_TRUE(t.recordSnapshot(&loose));
    EXPECT_FALSE(t.snapshots()[0].objectId.isNull());
}

TEST(Transaction, MapFormRoundTripsThroughJson)
{
    TestObject a, b;
    a.number.fromVariant(4);
    a.number.setModifiedTime(77);
    Transaction t(QStringLiteral("Mixed"));
    t.recordSnapshot(&a.number);
    t.recordSnapshot(&a.name); // time 0: no "priorModified"
    t.recordCreation(b.id(), b.typeName(), {});
    const UniqueId layer;
    t.recordDeletion(a.id(), a.typeName(), a.attributesToVariantMap(), layer);
    t.recordDeletion(UniqueId(), QStringLiteral("TestObject"), {}, UniqueId::createNull());

    const QVariantMap map = t.toVariantMap();
    const QVariantList snaps = map.value(QStringLiteral("snapshots")).toList();
    ASSERT_EQ(snaps.size(), 2);
    EXPECT_TRUE(snaps[0].toMap().contains(QStringLiteral("priorModified")));
    EXPECT_FALSE(snaps[1].toMap().contains(QStringLiteral("priorModified")));
    // A null layer is written out as the all-zero id string instead of being left out.
    EXPECT_EQ(map.value(QStringLiteral("deletions")).toList().at(1).toMap().value(QStringLiteral("layerId")),
              QVariant(QStringLiteral("00000000-0000-0000-0000-000000000000")));

    // As the document file keeps it: compact JSON.
    const QByteArray json = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    const auto back = Transaction::fromVariantMap(QJsonDocument::fromJson(json).toVariant().toMap());
    EXPECT_EQ(back->name(), QStringLiteral("Mixed"));
    ASSERT_EQ(back->snapshots().size(), 2u);
    // A pointer cannot survive saving, so a reloaded snapshot identifies its target only by object
    // id and property name.
    EXPECT_EQ(back->snapshots()[0].attribute, nullptr);
    EXPECT_EQ(back->snapshots()[0].objectId, a.id());
    // Compared through toInt() because JSON does not preserve the exact integer type of the
    // variant.
    EXPECT_EQ(back->snapshots()[0].priorValue.toInt(), 4);
    EXPECT_EQ(back->snapshots()[0].priorModified, 77u);
    // The key left out for time 0 reads back as 0, so omission loses nothing.
    EXPECT_EQ(back->snapshots()[1].priorModified, 0u);
    ASSERT_EQ(back->creations().size(), 1u);
    EXPECT_EQ(back->creations()[0].objectId, b.id());
    EXPECT_TRUE(back->creations()[0].fullState.isEmpty());
    ASSERT_EQ(back->deletions().size(), 2u);
    EXPECT_EQ(back->deletions()[0].layerId, layer);
    EXPECT_TRUE(back->deletions()[1].layerId.isNull());
    EXPECT_EQ(back->deletions()[0].fullState.value(QStringLiteral("Number")).toInt(), 4);

    // The look-up sets are not restored: a rebuilt entry records again.
    EXPECT_TRUE(back->recordSnapshot(&a.number));
    // b's creation is listed, but the rebuilt entry does not cancel it: the creation stays and the
    // deletion is added to the two loaded ones, making 3.
    back->recordDeletion(b.id(), b.typeName(), {}, UniqueId::createNull());
    EXPECT_EQ(back->creations().size(), 1u);
    EXPECT_EQ(back->deletions().size(), 3u);
}

TEST(Transaction, EmptyAndMalformedMaps)
{
    const auto empty = Transaction::fromVariantMap({});
    // An empty map still yields a usable object; the assertion stops the test before the pointer
    // is dereferenced.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->name().isEmpty());
    EXPECT_TRUE(empty->isEmpty());

    // Malformed entries are kept with null or invalid fields, not dropped: the number 3 is no map,
    // and "{ZZ}" does not parse as an id, yet each list still has one element.
    const auto odd = Transaction::fromVariantMap(
        {{QStringLiteral("snapshots"), QVariantList{3}},
         {QStringLiteral("deletions"), QVariantList{QVariantMap{{QStringLiteral("objectId"), QStringLiteral("{ZZ}")}}}}});
    ASSERT_EQ(odd->snapshots().size(), 1u);
    EXPECT_TRUE(odd->snapshots()[0].objectId.isNull());
    EXPECT_FALSE(odd->snapshots()[0].priorValue.isValid());
    ASSERT_EQ(odd->deletions().size(), 1u);
    EXPECT_TRUE(odd->deletions()[0].objectId.isNull());
}
