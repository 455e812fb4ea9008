#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Transaction.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>

#include <memory>



#include <cmath>
#include <cstring>
#include <limits>

using namespace VRO;

TEST(AttributeKinds, EqualValueIsNoChangeAndRealChangeIsRecordedOnce)
{
    Document doc;
    auto *obj = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    SignalCounter changed(obj, &DocumentObject::objectChanged);
    doc.openTransaction(QStringLiteral("Edit"));
    obj->number.setValue(0);
    obj->name.setValue(QString());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(obj->number.modifiedTime(), 0u);
    EXPECT_TRUE(doc.activeTransaction()->isEmpty());

    obj->number.setValue(5);
    obj->number.setValue(6);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_NE(obj->number.modifiedTime(), 0u);
    ASSERT_EQ(doc.activeTransaction()->snapshots().size(), 1u);
    EXPECT_EQ(doc.activeTransaction()->snapshots()[0].priorValue, QVariant(0));
}

TEST(AttributeKinds, OutsideDocumentSettersOnlyChangeValue)
{
    AttributeFloat f;
    f.setValue(2.5);
    EXPECT_EQ(f.value(), 2.5);
    EXPECT_EQ(f.modifiedTime(), 0u);
}

TEST(AttributeKinds, FloatComparesExactly)
{
    Document doc;
    auto obj = std::make_unique<TestObject>();
    AttributeFloat f;
    obj->addAttribute(&f, QStringLiteral("F"));
    TestObject *raw = static_cast<TestObject *>(doc.addObject(std::move(obj)));
    SignalCounter changed(raw, &DocumentObject::objectChanged);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    f.setValue(nan);
    f.setValue(nan); // NaN never equals itself
    EXPECT_EQ(changed.count(), 2);
    f.fromVariant(-0.0);
    f.setValue(0.0); // -0.0 == 0.0
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(std::signbit(f.value()));
}

TEST(AttributeKinds, VariantConversions)
{
    AttributeInt i;
    i.fromVariant(QStringLiteral("42"));
    EXPECT_EQ(i.value(), 42);
    i.fromVariant(QVariant());
    EXPECT_EQ(i.value(), 0);
    i.fromVariant(QStringLiteral("abc"));
    EXPECT_EQ(i.value(), 0);

    AttributeString s;
    s.fromVariant(17);
    EXPECT_EQ(s.value(), QStringLiteral("17"));

    AttributeVector v;
    v.fromVariant(QVariantList{1.0, 2.0, 3.0, 4.0});
    EXPECT_EQ(v.value(), glm::dvec3(1, 2, 3));
    v.fromVariant(QVariantList{9.0, 9.0});
    EXPECT_EQ(v.value(), glm::dvec3(1, 2, 3));
    EXPECT_EQ(v.toVariant(), QVariant(QVariantList{1.0, 2.0, 3.0}));

    AttributeVectorList vl;
    vl.fromVariant(QVariantList{QVariantList{1.0, 2.0, 3.0}, QVariantList{1.0, 2.0}, QVariantList{4, 5, 6}});
    ASSERT_EQ(vl.value().size(), 2u);
    EXPECT_EQ(vl.value()[1], glm::dvec3(4, 5, 6));

    AttributeIntList il;
    il.fromVariant(QVariantList{1, QStringLiteral("2"), 3.0});
    EXPECT_EQ(il.value(), (std::vector<int>{1, 2, 3}));
    // Neither a number nor a text is a list (a text is not read as characters).
    for (const QVariant &notAList : {QVariant(5), QVariant(QStringLiteral("123"))}) {
        il.fromVariant(QVariantList{1});
        il.fromVariant(notAList);
        EXPECT_TRUE(il.value().empty()) << qPrintable(notAList.toString());
    }
    v.fromVariant(QStringLiteral("987"));
    EXPECT_EQ(v.value(), glm::dvec3(1, 2, 3));

    AttributeStringList sl;
    sl.fromVariant(QVariantList{QStringLiteral("a"), 2});
    EXPECT_EQ(sl.value(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("2")}));
    EXPECT_EQ(sl.toVariant(), QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("2")}));
}

// Lists read from a row hold what they read and no growth slack: a rig's
// objects keep them to the end. Stated lengths are not trusted past the data.
TEST(AttributeKinds, ListsReadFromCborHoldNoSlack)
{
    QCborArray points, numbers;
    for (int i = 0; i < 1000; ++i) {
        points.append(QCborArray{i, 2.5, -i});
        numbers.append(i * 0.5);
    }
    points.append(QCborArray{1, 2});
    auto reader = [](const QByteArray &bytes) { return std::make_unique<QCborStreamReader>(bytes); };
    const QByteArray pointBytes = QCborValue(points).toCbor();
    AttributeVectorList vl;
    ASSERT_TRUE(vl.readCbor(*reader(pointBytes)));
    ASSERT_EQ(vl.value().size(), 1000u);
    EXPECT_EQ(vl.value()[999], glm::dvec3(999, 2.5, -999));
    EXPECT_EQ(vl.value().capacity(), vl.value().size());
    AttributeFloatList fl;
    ASSERT_TRUE(fl.readCbor(*reader(QCborValue(numbers).toCbor())));
    ASSERT_EQ(fl.value().size(), 1000u);
    EXPECT_EQ(fl.value().capacity(), fl.value().size());

    // Arrays stating far more items than they hold, and one cut short.
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"2^40 points, two given", QByteArray::fromHex("9b0000010000000000") + QCborValue(QCborArray{1, 2, 3}).toCbor()
                                       + QCborValue(QCborArray{4, 5, 6}).toCbor()},
        {"2^63 points, none given", QByteArray::fromHex("9b7fffffffffffffff")},
        {"2^32 numbers, one given", QByteArray::fromHex("9b0000000100000000f93c00")},
        {"points cut short", pointBytes.left(pointBytes.size() / 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttributeVectorList v;
        EXPECT_FALSE(v.readCbor(*reader(c.bytes)));
        EXPECT_LE(v.value().capacity(), 1000u);
        AttributeFloatList f;
        EXPECT_FALSE(f.readCbor(*reader(c.bytes)));
        EXPECT_LE(f.value().capacity(), 1000u);
    }
}

// The rows of a rig repeat short texts (a model's asset id, its format) in
// every fixture: texts read alike share one string, a change to one holder
// leaves the others as they were, and damaged texts are still refused.
TEST(AttributeKinds, ShortTextsReadAlikeShareOneString)
{
    const auto read = [](AttributeString &into, const QByteArray &bytes) {
        QCborStreamReader reader(bytes);
        return into.readCbor(reader);
    };
    const QString id = QStringLiteral("33d3d537-218e-4880-9883-c8d6f940c4e7");
    const QByteArray idBytes = QCborValue(id).toCbor();
    AttributeString first, second, other, empty;
    ASSERT_TRUE(read(first, idBytes));
    ASSERT_TRUE(read(other, QCborValue(QStringLiteral("glb")).toCbor()));
    ASSERT_TRUE(read(second, idBytes));
    ASSERT_TRUE(read(empty, QCborValue(QString()).toCbor()));
    EXPECT_EQ(first.value(), id);
    EXPECT_EQ(second.value(), id);
    EXPECT_EQ(first.value().constData(), second.value().constData());
    EXPECT_EQ(other.value(), QStringLiteral("glb"));
    EXPECT_TRUE(empty.value().isEmpty());
    second.setValue(QStringLiteral("changed"));
    EXPECT_EQ(first.value(), id);
    AttributeString third;
    ASSERT_TRUE(read(third, idBytes));
    EXPECT_EQ(third.value(), id);

    // A long text is read as it is; damaged and cut texts are refused as before.
    const QString longText(200, QChar(u'q'));
    AttributeString longOne;
    ASSERT_TRUE(read(longOne, QCborValue(longText).toCbor()));
    EXPECT_EQ(longOne.value(), longText);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut short", idBytes.left(10)},
        {"stated far longer than given", QByteArray::fromHex("7b00000001000000006162")},
        {"bad UTF-8", QByteArray::fromHex("62c328")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttributeString damaged;
        EXPECT_FALSE(read(damaged, c.bytes));
        AttributeString after;
        ASSERT_TRUE(read(after, idBytes));
        EXPECT_EQ(after.value(), id);
    }
}

// A rig's generated cells are the same points in every fixture of a type:
// lists of the same points, set or read, are held once, and a change to one
// holder leaves the others as they were.
TEST(AttributeKinds, PointListsOfTheSamePointsAreHeldOnce)
{
    std::vector<glm::dvec3> cell;
    QCborArray points;
    for (int i = 0; i < 64; ++i) {
        cell.emplace_back(i, 2.5 * i, -i);
        points.append(QCborArray{i, 2.5 * i, -i});
    }
    AttributeVectorList set, other, read;
    set.setValue(cell);
    other.setValue(std::vector<glm::dvec3>(cell));
    QCborStreamReader reader(QCborValue(points).toCbor());
    ASSERT_TRUE(read.readCbor(reader));
    EXPECT_EQ(read.value(), cell);
    EXPECT_EQ(other.value().data(), set.value().data()) << "two holders of the same points";
    EXPECT_EQ(read.value().data(), set.value().data()) << "the points read from a row";
    const std::unique_ptr<Attribute> copy(set.clone());
    EXPECT_EQ(static_cast<const AttributeVectorList &>(*copy).value().data(), set.value().data());

    std::vector<glm::dvec3> moved = cell;
    moved[5].x = 1000;
    other.setValue(moved);
    EXPECT_EQ(other.value(), moved);
    EXPECT_EQ(set.value(), cell);
    EXPECT_EQ(read.value(), cell);
    EXPECT_EQ(static_cast<const AttributeVectorList &>(*copy).value(), cell);

    // Alike but for a bit (the sign of a zero): a list of its own.
    std::vector<glm::dvec3> signedZero = cell;
    signedZero[0].x = -0.0;
    AttributeVectorList zero;
    zero.setValue(signedZero);
    EXPECT_NE(zero.value().data(), set.value().data());
    EXPECT_TRUE(std::signbit(zero.value()[0].x));
}

TEST(AttributeKinds, PlacementForms)
{
    AttributePlacement p;
    p.fromVariant(QVariantMap{{QStringLiteral("position"), QVariantList{1.0, 2.0, 3.0}},
                              {QStringLiteral("rotation"), QVariantList{0.5, 0.5, 0.5, 0.5}}});
    EXPECT_EQ(p.position(), glm::dvec3(1, 2, 3));
    EXPECT_EQ(p.rotation(), glm::dquat(0.5, 0.5, 0.5, 0.5));
    const QVariantMap written = p.toVariant().toMap();
    EXPECT_EQ(written.value(QStringLiteral("rotation")), QVariant(QVariantList{0.5, 0.5, 0.5, 0.5}));

    // A missing or too short part keeps its old value.
    p.fromVariant(QVariantMap{{QStringLiteral("position"), QVariantList{4.0, 5.0, 6.0}},
                              {QStringLiteral("rotation"), QVariantList{1.0, 0.0, 0.0}}});
    EXPECT_EQ(p.position(), glm::dvec3(4, 5, 6));
    EXPECT_EQ(p.rotation(), glm::dquat(0.5, 0.5, 0.5, 0.5));

    AttributePlacement q;
    q.fromVariant(QVariantMap{{QStringLiteral("position"), QVariantList{1.0, 2.0, 3.0}}});
    const glm::dmat4 m = q.toMatrix();
    EXPECT_EQ(m[3], glm::dvec4(1, 2, 3, 1));
    EXPECT_EQ(m[0], glm::dvec4(1, 0, 0, 0));
}

TEST(AttributeKinds, LinkStatesAndGraphEdges)
{
    Document doc;
    auto *a = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *b = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));

    // Empty link writes the null id and reads back empty.
    EXPECT_EQ(a->parentGroup.toVariant(), QVariant(UniqueId::createNull().toString()));

    a->parentGroup.setLink(b);
    EXPECT_EQ(a->parentGroup.linkedId(), b->id());
    EXPECT_EQ(doc.dependencyGraph().dependents(b->id()), std::vector<UniqueId>{a->id()});

    a->parentGroup.clearLink();
    EXPECT_TRUE(a->parentGroup.linkedId().isNull());
    EXPECT_TRUE(doc.dependencyGraph().dependents(b->id()).empty());

    // Unresolved: id kept, no pointer, no edge; resolveLinks finds it.
    a->parentGroup.fromVariant(b->id().toString());
    EXPECT_EQ(a->parentGroup.linkedObject(), nullptr);
    a->parentGroup.setLink(nullptr); // compares pointers only: nothing happens
    EXPECT_EQ(a->parentGroup.linkedId(), b->id());
    a->parentGroup.clearLink();
    EXPECT_EQ(a->parentGroup.linkedId(), b->id());
    a->parentGroup.resolveLinks(&doc);
    EXPECT_EQ(a->parentGroup.linkedObject(), b);
    EXPECT_EQ(doc.dependencyGraph().dependents(b->id()), std::vector<UniqueId>{a->id()});

    // A link to a missing object stays unresolved and keeps its id.
    const UniqueId missing;
    a->attachParent.fromVariant(missing.toString());
    a->attachParent.resolveLinks(&doc);
    EXPECT_EQ(a->attachParent.linkedObject(), nullptr);
    EXPECT_EQ(a->attachParent.toVariant(), QVariant(missing.toString()));
    EXPECT_TRUE(doc.dependencyGraph().dependents(missing).empty());

    a->attachParent.fromVariant(QStringLiteral("garbage"));
    EXPECT_TRUE(a->attachParent.linkedId().isNull());
}

TEST(AttributeKinds, LinkListMembershipAndRemoval)
{
    Document doc;
    auto *owner = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *x = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *y = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    AttributeLinkList &list = owner->members;

    list.clearLinks(); // empty: nothing recorded
    doc.openTransaction(QStringLiteral("Links"));
    list.clearLinks();
    EXPECT_TRUE(doc.activeTransaction()->isEmpty());

    list.addLink(x);
    list.addLink(x);
    list.addLink(y);
    EXPECT_EQ(list.linkedIds(), (std::vector<UniqueId>{x->id(), x->id(), y->id()}));
    list.removeLink(x);
    EXPECT_TRUE(list.contains(x->id()));
    list.removeLink(x);
    EXPECT_FALSE(list.contains(x->id()));
    EXPECT_EQ(list.linkedIds(), std::vector<UniqueId>{y->id()});

    // Removing an absent object changes nothing in the lists but still
    // counts as a change.
    SignalCounter changed(owner, &DocumentObject::objectChanged);
    list.removeLink(x);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list.linkedIds(), std::vector<UniqueId>{y->id()});

    // Unparsable entries read as the null id and are written back as such.
    list.fromVariant(QVariantList{y->id().toString(), QStringLiteral("nope")});
    EXPECT_EQ(list.linkedIds()[1], UniqueId::createNull());
    EXPECT_EQ(list.toVariant().toList().at(1).toString(), UniqueId::createNull().toString());
    EXPECT_TRUE(list.linkedObjects().empty());
    list.resolveLinkPointers(&doc);
    EXPECT_EQ(list.linkedObjects(), (std::vector<DocumentObject *>{y, nullptr}));
}

// Many links added at once leave the list and the graph as adding them one
// by one does, as one recorded change with one signal, and undo and redo
// take them out and back whole.
TEST(AttributeKinds, LinkListManyAtOnceAsOneByOne)
{
    Document doc;
    std::vector<TestObject *> pool;
    for (int i = 0; i < 40; ++i)
        pool.push_back(static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>())));
    auto *bulk = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *single = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *layer = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    for (TestObject *each : pool)
        each->designLayer.setLink(layer); // the targets' sides hold a dependency already
    std::vector<DocumentObject *> all(pool.begin(), pool.end());

    struct Batch
    {
        const char *name;
        std::vector<DocumentObject *> before; // in both lists first, one by one
        std::vector<DocumentObject *> added;
    };
    std::vector<DocumentObject *> withGaps = {nullptr, pool[3], nullptr, pool[3], pool[1], nullptr};
    std::vector<DocumentObject *> repeated = all;
    repeated.insert(repeated.end(), {pool[5], pool[5], pool[0], layer});
    const std::vector<Batch> batches = {
        {"whole pool", {}, all},
        {"repeats and the layer", {}, repeated},
        {"null entries skipped", {}, withGaps},
        {"onto links there before", {pool[2], pool[7]}, all},
        {"few", {pool[9]}, {pool[9], pool[10]}},
    };
    const auto graphOf = [&doc](const DocumentObject *owner) { return doc.dependencyGraph().dependencies(owner->id()); };
    for (const Batch &batch : batches) {
        SCOPED_TRACE(batch.name);
        for (TestObject *owner : {bulk, single}) {
            owner->members.clearLinks();
            for (DocumentObject *object : batch.before)
                owner->members.addLink(object);
        }
        const std::vector<UniqueId> idsBefore = bulk->members.ids();
        const std::vector<UniqueId> edgesBefore = graphOf(bulk);

        SignalCounter bulkChanged(bulk, &DocumentObject::objectChanged);
        SignalCounter announced(&doc, &Document::objectChangeAnnounced);
        doc.openTransaction(QStringLiteral("Many"));
        bulk->members.addLinks(batch.added);
        doc.commitTransaction();
        EXPECT_EQ(bulkChanged.count(), 1);
        EXPECT_EQ(announced.count(), 1);
        doc.openTransaction(QStringLiteral("One by one"));
        for (DocumentObject *object : batch.added)
            single->members.addLink(object);
        doc.commitTransaction();

        ASSERT_EQ(bulk->members.ids(), single->members.ids());
        EXPECT_EQ(bulk->members.linkedObjects(), single->members.linkedObjects());
        EXPECT_EQ(graphOf(bulk), graphOf(single));
        for (const DocumentObject *target : all) {
            EXPECT_EQ(bulk->members.contains(target->id()), single->members.contains(target->id()));
            const auto dependents = doc.dependencyGraph().dependents(target->id());
            const bool toBulk = std::count(dependents.begin(), dependents.end(), bulk->id()) == 1;
            const bool toSingle = std::count(dependents.begin(), dependents.end(), single->id()) == 1;
            EXPECT_EQ(toBulk, toSingle);
            EXPECT_EQ(doc.dependencyGraph().referenceCount(bulk->id(), target->id()),
                      doc.dependencyGraph().referenceCount(single->id(), target->id()));
            EXPECT_EQ(doc.dependencyGraph().referenceCount(target->id(), layer->id()), 1);
        }

        // The single additions' step first, then the bulk one: one step each.
        doc.undo();
        EXPECT_EQ(doc.undoText(), QStringLiteral("Many"));
        doc.undo();
        EXPECT_EQ(bulk->members.ids(), idsBefore);
        EXPECT_EQ(graphOf(bulk), edgesBefore);
        EXPECT_EQ(single->members.ids(), idsBefore);
        std::vector<UniqueId> expected = idsBefore;
        for (const DocumentObject *object : batch.added)
            if (object)
                expected.push_back(object->id());
        doc.redo();
        EXPECT_EQ(bulk->members.ids(), expected);
        doc.redo();
        ASSERT_EQ(bulk->members.ids(), single->members.ids());
        EXPECT_EQ(graphOf(bulk), graphOf(single));
    }
    // Nothing to add is no change.
    SignalCounter changed(bulk, &DocumentObject::objectChanged);
    doc.openTransaction(QStringLiteral("None"));
    bulk->members.addLinks(std::vector<DocumentObject *>{nullptr, nullptr});
    bulk->members.addLinks({});
    EXPECT_TRUE(doc.activeTransaction()->isEmpty());
    doc.commitTransaction();
    EXPECT_EQ(changed.count(), 0);
}

// Membership answers as the entries say through every kind of edit, while
// the list grows past and shrinks below the length it starts counting at.
TEST(AttributeKinds, LinkListMembershipFollowsEveryEditAtEveryLength)
{
    Document doc;
    std::vector<TestObject *> pool;
    for (int i = 0; i < 30; ++i)
        pool.push_back(static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>())));
    auto *owner = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    AttributeLinkList &list = owner->members;
    const auto expectMembership = [&](const AttributeLinkList &checked, const char *step) {
        SCOPED_TRACE(step);
        const std::vector<UniqueId> ids = checked.ids();
        for (const TestObject *object : pool)
            ASSERT_EQ(checked.contains(object->id()), std::count(ids.begin(), ids.end(), object->id()) > 0)
                << "entries " << ids.size();
        EXPECT_FALSE(checked.contains(owner->id()));
    };
    quint32 seed = 12345;
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 400; ++round) {
        TestObject *object = pool[next(quint32(pool.size()))];
        doc.openTransaction(QStringLiteral("Edit"));
        switch (next(8)) {
        case 0:
        case 1:
            list.addLink(object);
            expectMembership(list, "addLink");
            break;
        case 2: {
            std::vector<DocumentObject *> batch;
            for (quint32 n = next(12); n > 0; --n)
                batch.push_back(pool[next(quint32(pool.size()))]);
            list.addLinks(batch);
            expectMembership(list, "addLinks");
            break;
        }
        case 3:
            list.removeLink(object);
            expectMembership(list, "removeLink");
            break;
        case 4:
            list.removeAllLinksTo(object);
            expectMembership(list, "removeAllLinksTo");
            break;
        case 5: {
            const std::unique_ptr<Attribute> copy(list.clone());
            expectMembership(static_cast<AttributeLinkList &>(*copy), "clone");
            QVariantList entries = list.toVariant().toList();
            entries.append(object->id().toString());
            list.fromVariant(entries);
            list.resolveLinks(&doc);
            expectMembership(list, "fromVariant");
            break;
        }
        case 6:
            if (next(4) == 0)
                list.clearLinks();
            expectMembership(list, "clearLinks");
            break;
        default:
            break;
        }
        doc.commitTransaction();
        if (next(5) == 0) {
            doc.undo();
            expectMembership(list, "undo");
            doc.redo();
            expectMembership(list, "redo");
        }
        if (HasFatalFailure())
            return;
    }
}

TEST(AttributeKinds, CloneCopiesValueOnly)
{
    TestObject obj;
    obj.number.fromVariant(9);
    obj.number.setModifiedTime(1234);
    std::unique_ptr<Attribute> copy(obj.number.clone());
    EXPECT_EQ(copy->toVariant(), QVariant(9));
    EXPECT_TRUE(copy->name().isEmpty());
    EXPECT_EQ(copy->container(), nullptr);
    EXPECT_EQ(copy->modifiedTime(), 0u);
    EXPECT_EQ(copy->typeName(), QStringLiteral("AttributeInt"));

    TestObject target;
    obj.parentGroup.setLink(&target);
    std::unique_ptr<Attribute> link(obj.parentGroup.clone());
    EXPECT_EQ(static_cast<AttributeLink *>(link.get())->linkedObject(), &target);
}

// Removing an object the list does not hold leaves the lists and the graph
// alone, yet is a change all the same: the prior list is recorded, the time
// stamped and the change signalled.
TEST(AttributeKinds, RemovingAnAbsentLinkIsStillARecordedChange)
{
    Document doc;
    auto *owner = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *x = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *y = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    owner->members.addLink(y);
    owner->attachParent.setLink(x); // another reference of the owner to x
    owner->members.setModifiedTime(0);

    struct Case
    {
        const char *name;
        bool notify;
    };
    for (const Case &c : {Case{"removeLink", true}, Case{"removeLinkWithoutNotify", false}}) {
        SCOPED_TRACE(c.name);
        owner->members.setModifiedTime(0);
        SignalCounter changed(owner, &DocumentObject::objectChanged);
        doc.openTransaction(QStringLiteral("Remove absent"));
        if (c.notify)
            owner->members.removeLink(x);
        else
            owner->members.removeLinkWithoutNotify(x);
        ASSERT_EQ(doc.activeTransaction()->snapshots().size(), 1u);
        EXPECT_EQ(doc.activeTransaction()->snapshots()[0].propertyName, QStringLiteral("Members"));
        EXPECT_EQ(doc.activeTransaction()->snapshots()[0].priorValue, QVariant(QVariantList{y->id().toString()}));
        doc.commitTransaction();
        EXPECT_NE(owner->members.modifiedTime(), 0u);
        EXPECT_EQ(changed.count(), c.notify ? 1 : 0);
        EXPECT_EQ(owner->members.linkedIds(), std::vector<UniqueId>{y->id()});
        EXPECT_EQ(owner->members.linkedObjects(), std::vector<DocumentObject *>{y});
        EXPECT_EQ(doc.dependencyGraph().referenceCount(owner->id(), x->id()), 1);
        EXPECT_EQ(doc.dependencyGraph().referenceCount(owner->id(), y->id()), 1);
    }
    // Without an owner document there is nothing to record; the time is
    // stamped all the same.
    AttributeLinkList loose;
    loose.removeLinkWithoutNotify(x);
    EXPECT_NE(loose.modifiedTime(), 0u);
}

// Resolving pointers finds each from its id in the document it is given: a
// pointer carried over from elsewhere (a copy of the list) is replaced.
TEST(AttributeKinds, LinkListPointersAreRebuiltFromIds)
{
    TestObject elsewhere, missingHere;
    AttributeLinkList source;
    source.addLink(&elsewhere);
    source.addLink(&missingHere);

    Document doc;
    auto here = std::make_unique<TestObject>();
    here->setId(elsewhere.id());
    auto *counterpart = static_cast<TestObject *>(doc.addObject(std::move(here)));

    std::unique_ptr<Attribute> copy(source.clone());
    auto &list = static_cast<AttributeLinkList &>(*copy);
    ASSERT_EQ(list.linkedObjects(), (std::vector<DocumentObject *>{&elsewhere, &missingHere}));
    list.resolveLinkPointers(&doc);
    EXPECT_EQ(list.linkedObjects(), (std::vector<DocumentObject *>{counterpart, nullptr}));
    EXPECT_EQ(list.linkedIds(), (std::vector<UniqueId>{elsewhere.id(), missingHere.id()}));
    std::unique_ptr<Attribute> loose(source.clone());
    static_cast<AttributeLinkList &>(*loose).resolveLinkPointers(nullptr);
    EXPECT_EQ(static_cast<AttributeLinkList &>(*loose).linkedObjects(), (std::vector<DocumentObject *>{nullptr, nullptr}))
        << "without a document no entry names an object";

    // Resolving a list that is resolved already changes no count in the graph.
    auto *owner = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    owner->members.addLink(counterpart);
    owner->members.resolveLinks(&doc);
    owner->members.resolveLinkPointers(&doc);
    EXPECT_EQ(owner->members.linkedObjects(), std::vector<DocumentObject *>{counterpart});
    EXPECT_EQ(doc.dependencyGraph().referenceCount(owner->id(), counterpart->id()), 1);
}

// The virtual operations every kind shares come in one fixed order right
// after the destructor; the link kinds' own test follows them. Read from the
// Itanium C++ ABI form of a pointer to a virtual member (1 + its byte offset
// in the table; a virtual destructor takes the first two entries).
TEST(AttributeKinds, VirtualOperationsInDeclaredOrder)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
    const auto slotOf = [](auto member) {
        std::ptrdiff_t raw = 0;
        static_assert(sizeof(member) >= sizeof(raw));
        std::memcpy(&raw, &member, sizeof(raw));
        EXPECT_EQ(raw % std::ptrdiff_t(sizeof(void *)), 1) << "not a virtual member";
        return (raw - 1) / std::ptrdiff_t(sizeof(void *));
    };
    const std::ptrdiff_t order[] = {
        slotOf(&Attribute::toVariant),
        slotOf(&Attribute::fromVariant),
        slotOf(&Attribute::typeName),
        slotOf(&Attribute::clone),
        slotOf(&Attribute::resolveLinks),
        slotOf(&Attribute::resolveLinkPointers),
        slotOf(&Attribute::registerLinkDependencies),
    };
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(order[i], std::ptrdiff_t(i) + 2) << "operation " << i;
    EXPECT_GT(slotOf(&AttributeLink::isLinkAttribute), order[std::size(order) - 1]);
    EXPECT_EQ(slotOf(&AttributeLink::isLinkAttribute), slotOf(&AttributeLinkList::isLinkAttribute));
#else
    GTEST_SKIP() << "reads the Itanium C++ ABI";
#endif
}
