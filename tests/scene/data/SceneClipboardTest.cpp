/*
 * Checks copying scene objects to the system clipboard as JSON and building new objects from it,
 * in the same document or another one. The fixture registers the object types with the factory,
 * since pasting creates objects from the type names in the JSON, and two helpers read and write
 * the raw payload. Most tests fill a document, copy, then inspect the JSON or the pasted objects:
 * their placement, ids, undo steps, group members and rig connections. The clipboard is shared
 * state, so it is cleared before each test. The last tests use the direct routes that build
 * objects without the clipboard, and groups that list themselves.
 */
#include "scene/data/document/SceneClipboard.h"

#include "scene/data/organisation/Connection.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigConnections.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "SelfListingGroups.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

#include <functional>

using namespace VRO;

namespace {

// A box of 100 x 50 scene units whose corner sits at its location.
class TestBox : public SceneObject
{
public:
    QString typeName() const override { return QStringLiteral("TestBox"); }
    QRectF worldBounds() const override
    {
        // Column 3 of the world matrix holds the translation, so the box follows its position in
        // the world. Rotation and scale do not change its size, which keeps the expected bounds
        // easy to work out.
        const glm::dmat4 m = worldMatrix();
        return QRectF(m[3][0], m[3][1], 100.0, 50.0);
    }
};

// No extent at all.
class TestDot : public SceneObject
{
public:
    QString typeName() const override { return QStringLiteral("TestDot"); }
};

// Implements the rig interface so that connections to it count as rig connections. It reports no
// connection points of its own; the points checked later come from the Connection objects.
class TestFixture : public TestBox, public RigConnectable
{
public:
    QString typeName() const override { return QStringLiteral("TestFixture"); }
    std::vector<RigConnectionPoint> rigConnectionPoints() const override { return {}; }
    void moveRigConnectionPoint(int, const RigDropTarget &, bool) override {}
};

class TestTruss : public TestBox, public RigConnectable
{
public:
    QString typeName() const override { return QStringLiteral("TestTruss"); }
    std::vector<RigConnectionPoint> rigConnectionPoints() const override { return {}; }
    void moveRigConnectionPoint(int, const RigDropTarget &, bool) override {}
};

// Gives an empty object when the format is absent, when the data does not parse, or when the root
// is not an object, so callers can look up keys without further checks.
QJsonObject clipboardJson()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(SceneClipboard::mimeType()))
        return {};
    return QJsonDocument::fromJson(data->data(SceneClipboard::mimeType())).object();
}

// Puts a hand-made payload on the clipboard, for cases that copy() would not write itself.
void setClipboardJson(const QJsonObject &root)
{
    auto *mime = new QMimeData;
    mime->setData(SceneClipboard::mimeType(), QJsonDocument(root).toJson(QJsonDocument::Compact));
    // The clipboard takes ownership of the mime data, so it must be allocated with new and not
    // deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

class SceneClipboardTest : public ::testing::Test
{
protected:
    // Runs once before the first test. The names must match what typeName() returns, because that
    // is what a copied node carries.
    static void SetUpTestSuite()
    {
        DocumentObjectFactory::registerType(QStringLiteral("TestBox"), [] { return new TestBox; });
        DocumentObjectFactory::registerType(QStringLiteral("TestDot"), [] { return new TestDot; });
        DocumentObjectFactory::registerType(QStringLiteral("TestFixture"), [] { return new TestFixture; });
        DocumentObjectFactory::registerType(QStringLiteral("TestTruss"), [] { return new TestTruss; });
        DocumentObjectFactory::registerType(QStringLiteral("SceneGroup"), [] { return new SceneGroup; });
        // Connection is registered as well, so when a Connection node is skipped on paste, the
        // reason is its kind and not an unknown type name.
        DocumentObjectFactory::registerType(QStringLiteral("Connection"), [] { return new Connection; });
    }

    void SetUp() override
    {
        // The clipboard belongs to the whole application and would otherwise carry the payload of
        // one test into the next.
        QGuiApplication::clipboard()->clear();
        // Objects added by a test fall into this transaction. Tests that count undo steps commit
        // it first, so that the paste gets a step of its own.
        doc.openTransaction(QStringLiteral("Setup"));
    }

    // The fixed z of 7 lets the placement tests show that a paste shifts x and y and leaves the
    // height alone.
    template <typename T>
    T *add(Document &d, double x, double y, const QString &label = QString())
    {
        auto *object = d.addObject<T>();
        object->setLocation(glm::dvec3(x, y, 7.0));
        object->setLabel(label);
        return object;
    }

    // Returns the connections in document order; the pointers still belong to the document and
    // must not outlive it.
    static std::vector<Connection *> connections(const Document &d)
    {
        std::vector<Connection *> out;
        for (const auto &object : d.objects())
            if (auto *c = qobject_cast<Connection *>(object.get()))
                out.push_back(c);
        return out;
    }

    // Gives null for an object that is not a scene object. The tests use the result directly, so
    // they check the number of pasted objects first.
    static SceneObject *scene(DocumentObject *object) { return qobject_cast<SceneObject *>(object); }

    Document doc;
};

} // namespace

TEST_F(SceneClipboardTest, CopyWithoutSceneObjectsKeepsClipboard)
{
    EXPECT_EQ(SceneClipboard::mimeType(), QStringLiteral("application/x-tarnwick-objects"));
    EXPECT_EQ(SceneClipboard::pasteOffsetSu(), 250.0);
    EXPECT_FALSE(SceneClipboard::hasObjects());
    QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(SceneClipboard::hasObjects());

    auto *connection = doc.addObject<Connection>();
    // Neither entry can be copied: one is not a scene object and the other is null. The clipboard
    // must then keep its text instead of being overwritten with an empty payload.
    SceneClipboard::copy({connection, nullptr});
    EXPECT_FALSE(SceneClipboard::hasObjects());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain text"));

    auto *box = add<TestBox>(doc, 0, 0);
    // In a mixed selection the connection is left out and the box is still copied.
    SceneClipboard::copy({connection, box});
    EXPECT_TRUE(SceneClipboard::hasObjects());
    const QJsonObject root = clipboardJson();
    ASSERT_EQ(root.value(QStringLiteral("objects")).toArray().size(), 1);
    // A copy with nothing to write must also keep an earlier object payload, which is compared as
    // a whole below.
    SceneClipboard::copy({connection});
    EXPECT_TRUE(SceneClipboard::hasObjects());
    EXPECT_EQ(clipboardJson(), root);
}

TEST_F(SceneClipboardTest, CopyWritesNodesAnchorAndSource)
{
    auto *a = add<TestBox>(doc, 300, 40, QStringLiteral("A"));
    auto *b = add<TestBox>(doc, -20, 900, QStringLiteral("B"));
    auto *dot = add<TestDot>(doc, -5000, -5000);
    // The nodes keep the order of this list and not the order of creation, which is why the dot is
    // expected at index 1.
    SceneClipboard::copy({a, dot, b});
    const QJsonObject root = clipboardJson();
    const QJsonArray nodes = root.value(QStringLiteral("objects")).toArray();
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("TestBox"));
    EXPECT_EQ(nodes[0].toObject().value(QStringLiteral("srcId")).toString(), a->id().toString());
    EXPECT_EQ(nodes[1].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("TestDot"));
    EXPECT_EQ(nodes[2].toObject().value(QStringLiteral("props")).toObject().value(QStringLiteral("Label")).toString(),
              QStringLiteral("B"));
    // The dot has no extent and does not pull the anchor.
    EXPECT_EQ(root.value(QStringLiteral("anchorX")).toDouble(), -20.0);
    // The anchor is the top left corner of the joint bounds and need not be a corner of any one
    // box: x = -20 comes from B and y = 40 from A.
    EXPECT_EQ(root.value(QStringLiteral("anchorY")).toDouble(), 40.0);
    // The source is identified by the address of the document in memory, so it has a meaning only
    // within the running process.
    EXPECT_EQ(root.value(QStringLiteral("sourceDoc")).toString(), QString::number(quintptr(&doc)));
    EXPECT_FALSE(root.contains(QStringLiteral("rigConnections")));

    SceneClipboard::copy({dot});
    // With no bounds at all the anchor keys are left out, not written as zero, so a reader can
    // tell "no anchor" from an anchor at the origin.
    EXPECT_FALSE(clipboardJson().contains(QStringLiteral("anchorX")));
    EXPECT_FALSE(clipboardJson().contains(QStringLiteral("anchorY")));
}

TEST_F(SceneClipboardTest, PasteWithOffsetIntoSameDocumentIsOneUndoStep)
{
    auto *a = add<TestBox>(doc, 100, 200, QStringLiteral("A"));
    auto *b = add<TestBox>(doc, -50, 10, QStringLiteral("B"));
    doc.commitTransaction();
    const std::size_t before = doc.objects().size();
    const int undoDepth = doc.undoStackNames().size();

    SceneClipboard::copy({a, b});
    // Starts with the opposite of the expected value, so the check fails if paste() does not write
    // it.
    bool fromOther = true;
    const QList<DocumentObject *> pasted = SceneClipboard::paste(&doc, SceneClipboard::Offset, QPointF(), &fromOther);
    EXPECT_FALSE(fromOther);
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_NE(pasted[0]->id(), a->id());
    EXPECT_EQ(pasted[0]->label(), QStringLiteral("A"));
    // The offset of 250 is added to both axes: (100, 200) becomes (350, 450) and (-50, 10) becomes
    // (200, 260).
    EXPECT_EQ(scene(pasted[0])->location(), glm::dvec3(350, 450, 7));
    EXPECT_EQ(scene(pasted[1])->location(), glm::dvec3(200, 260, 7));
    // The originals must stay where they were, as the shift applies to the copies.
    EXPECT_EQ(a->location(), glm::dvec3(100, 200, 7));
    EXPECT_EQ(doc.objects().size(), before + 2);
    EXPECT_EQ(doc.undoStackNames().size(), undoDepth + 1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Paste"));
    EXPECT_FALSE(doc.hasActiveTransaction());

    // A single undo takes back both copies, since they were pasted in one transaction.
    doc.undo();
    EXPECT_EQ(doc.objects().size(), before);
}

TEST_F(SceneClipboardTest, PastePlacements)
{
    auto *a = add<TestBox>(doc, 0, 0);
    auto *b = add<TestBox>(doc, 200, 100);
    doc.commitTransaction();
    SceneClipboard::copy({a, b}); // joint bounds (0, 0)-(300, 150), centre (150, 75)

    Document other;
    bool fromOther = false;
    auto inPlace = SceneClipboard::paste(&other, SceneClipboard::InPlace, QPointF(), &fromOther);
    EXPECT_TRUE(fromOther);
    ASSERT_EQ(inPlace.size(), 2);
    // InPlace keeps the source coordinates, even in another document.
    EXPECT_EQ(scene(inPlace[0])->location(), glm::dvec3(0, 0, 7));
    EXPECT_EQ(scene(inPlace[1])->location(), glm::dvec3(200, 100, 7));

    // AtPoint moves the centre of the joint bounds to the given point. Here the point is that
    // centre, so the shift is zero.
    auto atCentre = SceneClipboard::paste(&other, SceneClipboard::AtPoint, QPointF(150, 75));
    EXPECT_EQ(scene(atCentre[1])->location(), glm::dvec3(200, 100, 7));

    // The shift is (1150 - 150, -925 - 75) = (1000, -1000). It is the same for both boxes, so
    // their distance from each other is kept.
    auto atPoint = SceneClipboard::paste(&other, SceneClipboard::AtPoint, QPointF(1150, -925));
    ASSERT_EQ(atPoint.size(), 2);
    EXPECT_EQ(scene(atPoint[0])->location(), glm::dvec3(1000, -1000, 7));
    EXPECT_EQ(scene(atPoint[1])->location(), glm::dvec3(1200, -900, 7));

    // Copies without extent give no bounds: nothing moves.
    auto *dot = add<TestDot>(doc, 33, 44);
    // Without bounds there is no centre to move to the point (1000, 1000), so the dot keeps its
    // source position.
    SceneClipboard::copy({dot});
    auto dots = SceneClipboard::paste(&other, SceneClipboard::AtPoint, QPointF(1000, 1000));
    ASSERT_EQ(dots.size(), 1);
    EXPECT_EQ(scene(dots[0])->location(), glm::dvec3(33, 44, 7));
}

TEST_F(SceneClipboardTest, FreeStandingCopiesCarryNoSource)
{
    // This object was created outside any document, so there is no source to record and no
    // document in which to look for connections.
    TestBox loose;
    loose.setLocation(glm::dvec3(5, 6, 0));
    SceneClipboard::copy({&loose});
    const QJsonObject root = clipboardJson();
    EXPECT_FALSE(root.contains(QStringLiteral("sourceDoc")));
    EXPECT_FALSE(root.contains(QStringLiteral("rigConnections")));
    bool fromOther = false;
    const auto pasted = SceneClipboard::paste(&doc, SceneClipboard::InPlace, QPointF(), &fromOther);
    // A payload that names no source counts as coming from elsewhere, whichever document it is
    // pasted into.
    EXPECT_TRUE(fromOther);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(scene(pasted[0])->location(), glm::dvec3(5, 6, 0));
}

TEST_F(SceneClipboardTest, UnusableClipboardsPasteNothing)
{
    doc.commitTransaction();
    const int undoDepth = doc.undoStackNames().size();
    bool flag = true;
    // The clipboard was emptied in SetUp(). A failed paste must still write the flag, and it
    // reports false, not "from another document".
    EXPECT_TRUE(SceneClipboard::paste(&doc, SceneClipboard::Offset, QPointF(), &flag).isEmpty());
    EXPECT_FALSE(flag);

    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    EXPECT_TRUE(SceneClipboard::paste(&doc).isEmpty());

    // In turn: text that does not parse, a root that is an array, an object without the "objects"
    // key, a value of the wrong type and an empty list.
    const QByteArray bad[] = {"not json", "[1, 2]", "{}", R"({"objects": 5})", R"({"objects": []})"};
    for (const QByteArray &payload : bad) {
        auto *mime = new QMimeData;
        mime->setData(SceneClipboard::mimeType(), payload);
        QGuiApplication::clipboard()->setMimeData(mime);
        // Set again for each payload, since the paste before has turned it to false.
        flag = true;
        EXPECT_TRUE(SceneClipboard::paste(&doc, SceneClipboard::Offset, QPointF(), &flag).isEmpty()) << payload.constData();
        EXPECT_FALSE(flag);
    }
    // None of the failed pastes may leave an empty step on the undo stack.
    EXPECT_EQ(doc.undoStackNames().size(), undoDepth);

    auto *box = add<TestBox>(doc, 0, 0);
    doc.commitTransaction();
    // A valid payload is placed first, so the empty result below can only come from the null
    // document.
    SceneClipboard::copy({box});
    EXPECT_TRUE(SceneClipboard::paste(nullptr).isEmpty());
}

TEST_F(SceneClipboardTest, UnknownAndNonSceneNodesAreSkipped)
{
    doc.commitTransaction();
    const int undoDepth = doc.undoStackNames().size();
    QJsonObject good;
    good.insert(QStringLiteral("type"), QStringLiteral("TestBox"));
    good.insert(QStringLiteral("props"), QJsonObject{{QStringLiteral("Label"), QStringLiteral("kept")}});
    // Two of the four nodes are usable. The last one has a number where its properties should be,
    // which counts as having none: the box is created with an empty label.
    const QJsonArray nodes{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("NoSuchType")}},
        good,
        QJsonObject{{QStringLiteral("type"), QStringLiteral("Connection")}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("TestBox")}, {QStringLiteral("props"), 3}},
    };
    setClipboardJson(QJsonObject{{QStringLiteral("objects"), nodes}});
    const auto pasted = SceneClipboard::paste(&doc, SceneClipboard::InPlace);
    // The results close up over skipped nodes, so the second result belongs to the fourth node.
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(pasted[0]->label(), QStringLiteral("kept"));
    EXPECT_EQ(pasted[1]->label(), QString());
    EXPECT_TRUE(connections(doc).empty());
    EXPECT_EQ(doc.undoStackNames().size(), undoDepth + 1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Paste"));

    // Every node skipped: the "Paste" step records nothing and is dropped.
    const std::size_t objectCount = doc.objects().size();
    // The two unusable nodes from above are joined by a number and a string, which are not even
    // objects.
    setClipboardJson(QJsonObject{{QStringLiteral("objects"), QJsonArray{nodes[0], nodes[2], 7, QStringLiteral("x")}}});
    EXPECT_TRUE(SceneClipboard::paste(&doc, SceneClipboard::Offset).isEmpty());
    EXPECT_EQ(doc.objects().size(), objectCount);
    // The count is still one above the start because of the first paste; this one adds nothing.
    EXPECT_EQ(doc.undoStackNames().size(), undoDepth + 1);
    EXPECT_FALSE(doc.hasActiveTransaction());
}

TEST_F(SceneClipboardTest, GroupsPasteWithTheirMembers)
{
    auto *group = doc.addObject<SceneGroup>();
    auto *m1 = add<TestBox>(doc, 10, 10, QStringLiteral("m1"));
    auto *m2 = add<TestBox>(doc, 500, 10, QStringLiteral("m2"));
    // Membership is linked from both sides: the group lists its members and each member names its
    // group.
    group->childrenLink().addLink(m1);
    group->childrenLink().addLink(m2);
    m1->parentGroupLink().setLink(group);
    m2->parentGroupLink().setLink(group);
    doc.commitTransaction();

    // Only the group is passed; the members must come along nested inside its node.
    SceneClipboard::copy({group});
    const QJsonArray children = clipboardJson()
                                    .value(QStringLiteral("objects"))
                                    .toArray()[0]
                                    .toObject()
                                    .value(QStringLiteral("children"))
                                    .toArray();
    ASSERT_EQ(children.size(), 2);
    // Nested nodes carry their source ids too, so that connections between members can be matched
    // after a paste.
    EXPECT_EQ(children[1].toObject().value(QStringLiteral("srcId")).toString(), m2->id().toString());

    const std::size_t before = doc.objects().size();
    const auto pasted = SceneClipboard::paste(&doc, SceneClipboard::InPlace);
    // Just the top-level copy is returned, although three objects are added: the group and its two
    // members.
    ASSERT_EQ(pasted.size(), 1);
    auto *copy = qobject_cast<SceneGroup *>(pasted[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(doc.objects().size(), before + 3);
    const auto &members = copy->childrenLink().linkedObjects();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->label(), QStringLiteral("m1"));
    EXPECT_EQ(members[1]->label(), QStringLiteral("m2"));
    EXPECT_NE(members[0], m1);
    EXPECT_EQ(scene(members[1])->worldBounds(), m2->worldBounds());

    // Called directly, serializeNode() writes no source ids at any level; they appear in nodes
    // written by copy().
    const QJsonObject node = SceneClipboard::serializeNode(group);
    EXPECT_FALSE(node.contains(QStringLiteral("srcId")));
    EXPECT_FALSE(node.value(QStringLiteral("children")).toArray()[0].toObject().contains(QStringLiteral("srcId")));
    EXPECT_TRUE(SceneClipboard::serializeNode(nullptr).isEmpty());
    SceneGroup empty;
    // A group without members still writes an empty "children" array, whereas a null object gives
    // an empty node.
    const QJsonObject emptyNode = SceneClipboard::serializeNode(&empty);
    EXPECT_TRUE(emptyNode.value(QStringLiteral("children")).isArray());
    EXPECT_TRUE(emptyNode.value(QStringLiteral("children")).toArray().isEmpty());
}

TEST_F(SceneClipboardTest, RigConnectionsTravelWithTheCopies)
{
    auto *truss = add<TestTruss>(doc, 0, 0, QStringLiteral("truss"));
    auto *spot = add<TestFixture>(doc, 100, 0, QStringLiteral("spot"));
    auto *stray = add<TestFixture>(doc, 900, 0, QStringLiteral("stray"));
    auto *otherTruss = add<TestTruss>(doc, 900, 500);
    // The two points are different and partly fractional, so swapped ends or rounding would show
    // up in the checks after the paste.
    auto link = [&](SceneObject *from, SceneObject *to, const QString &label) {
        auto *c = doc.addObject<Connection>();
        c->setLabel(label);
        c->setConnectionType(QStringLiteral("hanging"));
        c->fromObject().setLink(from);
        c->toObject().setLink(to);
        c->setFromPoint(glm::dvec3(0.5, 0, -20));
        c->setToPoint(glm::dvec3(100, 0.25, 0));
        return c;
    };
    link(spot, truss, QStringLiteral("Spot on truss"));
    link(stray, otherTruss, QStringLiteral("outside"));
    doc.commitTransaction();

    SceneClipboard::copy({truss, spot, stray});
    const QJsonArray entries = clipboardJson().value(QStringLiteral("rigConnections")).toArray();
    // The connection of the stray fixture is left out, because its other end is not among the
    // copied objects. An entry is written only if both ends travel.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("from")).toString(), spot->id().toString());
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("fromPoint")).toArray(), (QJsonArray{0.5, 0, -20}));

    Document target;
    const auto pasted = SceneClipboard::paste(&target, SceneClipboard::InPlace);
    ASSERT_EQ(pasted.size(), 3);
    const auto made = connections(target);
    ASSERT_EQ(made.size(), 1u);
    // The entry refers to source ids, and the paste has to translate them to the new objects. The
    // results follow the copy order of truss, spot, stray, so the spot is index 1 and the truss
    // index 0.
    EXPECT_EQ(made[0]->fromObject().linkedObject(), pasted[1]);
    EXPECT_EQ(made[0]->toObject().linkedObject(), pasted[0]);
    EXPECT_EQ(made[0]->connectionType(), QStringLiteral("hanging"));
    EXPECT_EQ(made[0]->label(), QStringLiteral("Spot on truss"));
    EXPECT_EQ(made[0]->fromPoint(), glm::dvec3(0.5, 0, -20));
    EXPECT_EQ(made[0]->toPoint(), glm::dvec3(100, 0.25, 0));
    EXPECT_EQ(target.undoText(), QStringLiteral("Paste"));

    // Entries with unreadable ends are dropped; bad points read as zero.
    QJsonObject root = clipboardJson();
    QJsonObject entry = entries[0].toObject();
    // The two kinds of bad point differ: a list without exactly three entries makes the whole
    // point zero, while a non-number among three entries turns just that coordinate into zero, so
    // [1, "x", 3] reads as (1, 0, 3).
    entry.insert(QStringLiteral("fromPoint"), QJsonArray{1, 2});
    entry.insert(QStringLiteral("toPoint"), QJsonArray{1, QStringLiteral("x"), 3});
    QJsonObject broken = entry;
    broken.insert(QStringLiteral("to"), QStringLiteral("not an id"));
    // The broken entry comes first, to show that dropping it does not stop the reading of the next
    // one.
    root.insert(QStringLiteral("rigConnections"), QJsonArray{broken, entry});
    setClipboardJson(root);
    Document third;
    SceneClipboard::paste(&third, SceneClipboard::InPlace);
    const auto remade = connections(third);
    ASSERT_EQ(remade.size(), 1u);
    EXPECT_EQ(remade[0]->fromPoint(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(remade[0]->toPoint(), glm::dvec3(1, 0, 3));
}

TEST_F(SceneClipboardTest, ReconstructIntoAndFromJson)
{
    auto *box = add<TestBox>(doc, 12, 34, QStringLiteral("box"));
    auto *connection = doc.addObject<Connection>();
    doc.commitTransaction();

    Document other;
    EXPECT_TRUE(SceneClipboard::reconstructInto(nullptr, {box}).isEmpty());
    EXPECT_TRUE(SceneClipboard::reconstructInto(&other, {}).isEmpty());
    // This route bypasses the clipboard. The connection is passed over, as in copy(), and the box
    // lands at its source position without an offset.
    const auto copies = SceneClipboard::reconstructInto(&other, {box, connection});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0]->label(), QStringLiteral("box"));
    EXPECT_NE(copies[0]->id(), box->id());
    EXPECT_EQ(scene(copies[0])->location(), glm::dvec3(12, 34, 7));
    EXPECT_FALSE(other.canUndo()); // the caller's transaction records, none of its own

    // Of these five records three are built: the "@meta" and "Nope" types are skipped. Properties
    // may stand under "props" or "data", and "props" wins when both are present. An unreadable
    // "srcId" does no harm, and a child may have no properties at all.
    const QString json = QStringLiteral(R"([
        {"type": "@meta", "props": {"Label": "skip"}},
        {"type": "TestBox", "data": {"Label": "from data"}},
        {"type": "TestBox", "props": {"Label": "props win"}, "data": {"Label": "ignored"}},
        {"type": "SceneGroup", "props": {}, "srcId": "not used", "children": [{"type": "TestBox"}]},
        {"type": "Nope"}
    ])");
    const auto built = SceneClipboard::reconstructFromJson(&other, json);
    ASSERT_EQ(built.size(), 3);
    EXPECT_EQ(built[0]->label(), QStringLiteral("from data"));
    EXPECT_EQ(built[1]->label(), QStringLiteral("props win"));
    auto *group = qobject_cast<SceneGroup *>(built[2]);
    ASSERT_NE(group, nullptr);
    // A group in a record comes back with its members.
    ASSERT_EQ(group->childrenLink().size(), 1);
    EXPECT_NE(group->childrenLink().linkedObjects()[0], nullptr);

    // The root must be an array; a single record on its own builds nothing.
    EXPECT_TRUE(SceneClipboard::reconstructFromJson(&other, QStringLiteral(R"({"type": "TestBox"})")).isEmpty());
    EXPECT_TRUE(SceneClipboard::reconstructFromJson(nullptr, json).isEmpty());
}

TEST_F(SceneClipboardTest, GroupsListingThemselvesCopyAtOnce)
{
    // A truss shared by every rung carries one connection to a spot at the top.
    const std::function<int(const QJsonObject &)> countNodes = [&](const QJsonObject &node) {
        int count = 1;
        for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray())
            count += countNodes(child.toObject());
        return count;
    };
    for (const VRO::testing::SelfListingShape &shape : VRO::testing::kSelfListingShapes) {
        SCOPED_TRACE(shape.name);
        Document source;
        auto *truss = add<TestTruss>(source, 0, 0, QStringLiteral("truss"));
        auto *spot = add<TestFixture>(source, 100, 0, QStringLiteral("spot"));
        auto *top = source.addObject<SceneGroup>();
        top->childrenLink().addLink(spot);
        top->childrenLink().addLink(truss);
        // The first callback supplies the groups for the shape and the second puts the shared
        // truss into each rung. A walk that entered groups again would do so endlessly on a cycle
        // and repeat ever more work where rungs share groups.
        VRO::testing::buildSelfListing(
            top, shape, [&source] { return source.addObject<SceneGroup>(); },
            [truss](SceneGroup *rung) { rung->childrenLink().addLink(truss); });
        auto *connection = source.addObject<Connection>();
        connection->fromObject().setLink(spot);
        connection->toObject().setLink(truss);

        QList<UniqueId> ids;
        appendRigConnectionIds(&source, top, ids);
        // The truss can be reached through many groups, yet its connection must be listed once.
        EXPECT_EQ(ids, QList<UniqueId>{connection->id()});

        // Each group once, each with its own entry for the shared truss.
        const QJsonObject node = SceneClipboard::serializeNode(top);
        // The 3 stands for the top group, the spot and the truss listed directly in it. Each rung
        // adds a group and one truss entry, so a ladder of 4 would give 11 nodes.
        EXPECT_EQ(countNodes(node), 3 + 2 * shape.ladder);

        SceneClipboard::copy({top});
        EXPECT_EQ(clipboardJson().value(QStringLiteral("rigConnections")).toArray().size(), 1);
        Document target;
        const auto pasted = SceneClipboard::paste(&target, SceneClipboard::InPlace);
        ASSERT_EQ(pasted.size(), 1);
        auto *copy = qobject_cast<SceneGroup *>(pasted[0]);
        ASSERT_NE(copy, nullptr);
        // One fewer than the node count, because the top group is not its own descendant. The
        // pasted tree thus has the size of the written one, and the links back to groups already
        // visited add nothing.
        EXPECT_EQ(copy->descendantSceneObjects().size(), 2 + 2 * shape.ladder);
    }
}
