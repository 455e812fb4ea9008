/*
 * Pins down the document's own behaviour: ownership and lookup of objects, the order of its
 * signals, removal and the links it clears, containers, recomputing, view settings and teardown.
 * Most tests attach an event log through watchAll and compare the recorded tags with an exact
 * list. When the log is attached matters, since whatever happened before isn't recorded, and a
 * document that is already modified doesn't announce that again.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/Transaction.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QPointer>

#include <algorithm>
#include <memory>

using namespace VRO;

namespace {

// The document takes ownership. The returned pointer is only borrowed and stays valid until the
// object is removed or the document goes.
TestObject *add(Document &doc)
{
    return static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
}

// Each signal is logged under a short tag, so a test can compare the order across different
// signals. Aborted, undone and redone aren't watched, so an empty log says nothing about those
// three.
void watchAll(EventLog &log, Document &doc)
{
    log.watch(&doc, &Document::objectAdded, QStringLiteral("added"));
    log.watch(&doc, &Document::bulkObjectsAdded, QStringLiteral("bulk"));
    log.watch(&doc, &Document::aboutToRemoveObject, QStringLiteral("aboutToRemove"));
    log.watch(&doc, &Document::objectRemoved, QStringLiteral("removed"));
    log.watch(&doc, &Document::documentModified, QStringLiteral("modified"));
    log.watch(&doc, &Document::activeDesignLayerChanged, QStringLiteral("layer"));
    log.watch(&doc, &Document::activeObjectTypeChanged, QStringLiteral("type"));
    log.watch(&doc, &Document::activeDepartmentChanged, QStringLiteral("department"));
    log.watch(&doc, &Document::activeContainerChanged, QStringLiteral("container"));
    log.watch(&doc, &Document::transactionOpened, QStringLiteral("opened"));
    log.watch(&doc, &Document::transactionCommitted, QStringLiteral("committed"));
}

} // namespace

TEST(Document, AddObjectOutsideTransaction)
{
    Document doc;
    EventLog log;
    watchAll(log, doc);
    TestObject *a = add(doc);
    TestObject *b = add(doc);
    // The first add also turns the modified flag on, which is announced after the object. The
    // second finds it on already and adds only its own event.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("added"), QStringLiteral("modified"), QStringLiteral("added")}));
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.objectById(a->id()), a);
    EXPECT_EQ(a->document(), &doc);
    ASSERT_EQ(doc.objects().size(), 2u);
    EXPECT_EQ(doc.objects()[1].get(), b);
    // Without an open transaction, adding an object leaves no undo step.
    EXPECT_FALSE(doc.canUndo());
}

TEST(Document, BulkAddAnnouncesOnceWithoutRemovedObjects)
{
    Document doc;
    std::vector<QList<DocumentObject *>> batches;
    QObject::connect(&doc, &Document::bulkObjectsAdded, [&](const QList<DocumentObject *> &l) { batches.push_back(l); });
    EventLog log;
    watchAll(log, doc);
    doc.beginBulkAdd();
    TestObject *a = add(doc);
    TestObject *b = add(doc);
    TestObject *c = add(doc);
    SignalCounter changed(a, &DocumentObject::objectChanged);
    a->number.setValue(3); // no stamp, no objectChanged during bulk add
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(a->number.modifiedTime(), 0u);
    // Removed before the batch is announced, so the list at the end must hold a and c only;
    // listeners would otherwise receive a pointer to a removed object.
    doc.removeObject(b->id());
    doc.endBulkAdd();
    // The single signals are replaced by the batch, not merely delayed until its end.
    EXPECT_EQ(log.count(QStringLiteral("added")), 0);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], (QList<DocumentObject *>{a, c}));

    // An empty batch is still announced, with an empty list, so a listener can count on one signal
    // for every begin and end pair.
    doc.beginBulkAdd();
    doc.endBulkAdd();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_TRUE(batches[1].isEmpty());
}

TEST(Document, RemovingUnknownIdsDoesNothing)
{
    Document doc;
    EventLog log;
    watchAll(log, doc);
    doc.removeObject(UniqueId());
    doc.removeObjects({});
    // Neither id belongs to an object. A removal that finds nothing must not even set the modified
    // flag.
    doc.removeObjects({UniqueId(), UniqueId()});
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(doc.isModified());
}

TEST(Document, RemoveObjectOrderAndActivePointers)
{
    Document doc;
    // A plain test object serves as the layer and as the container; the setters don't insist on a
    // particular type.
    TestObject *layer = add(doc);
    doc.setActiveDesignLayer(layer);
    doc.setActiveContainer(layer);
    // Cleared so that the removal has to announce the modification again, which makes its place in
    // the order visible.
    doc.setModified(false);

    EventLog log;
    watchAll(log, doc);
    bool lookedUpDuringSignal = true;
    QObject::connect(&doc, &Document::aboutToRemoveObject, [&](DocumentObject *o) {
        // During aboutToRemoveObject the object is still alive but can't be found by its id any
        // more. Listeners must use the pointer they are given.
        lookedUpDuringSignal = doc.objectById(o->id()) != nullptr;
        EXPECT_EQ(o->typeName(), QStringLiteral("TestObject")); // still alive
    });
    doc.removeObject(layer->id());
    // The active pointers are cleared before the removal is announced, so a listener to either
    // removal signal no longer finds the object as active layer or container. The modified flag
    // comes last.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("layer"), QStringLiteral("container"), QStringLiteral("aboutToRemove"),
                                       QStringLiteral("removed"), QStringLiteral("modified")}));
    EXPECT_FALSE(lookedUpDuringSignal);
    EXPECT_EQ(doc.activeDesignLayer(), nullptr);
    EXPECT_EQ(doc.activeContainer(), nullptr);
    EXPECT_TRUE(doc.objects().empty());
}

TEST(Document, RemoveObjectsBatchKeepsOrderAndAnnouncesAfter)
{
    Document doc;
    TestObject *a = add(doc);
    TestObject *b = add(doc);
    TestObject *c = add(doc);
    TestObject *d = add(doc);
    EventLog log;
    watchAll(log, doc);
    // c is listed twice but removed once: two objects, two pairs of events. Every aboutToRemove
    // comes before the first removed, and b and d keep their order.
    doc.removeObjects({c->id(), a->id(), c->id()});
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("aboutToRemove"), QStringLiteral("aboutToRemove"),
                                       QStringLiteral("removed"), QStringLiteral("removed")}));
    ASSERT_EQ(doc.objects().size(), 2u);
    EXPECT_EQ(doc.objects()[0].get(), b);
    EXPECT_EQ(doc.objects()[1].get(), d);
}

TEST(Document, SuppressedRemovalSkipsBookkeepingButLeavesNoDanglingLink)
{
    Document doc;
    auto *container = static_cast<TestContainer *>(doc.addObject(std::make_unique<TestContainer>()));
    TestObject *member = add(doc);
    TestObject *referrer = add(doc);
    // Two kinds of reference to the member: the container's list and a single link. Neither may
    // keep a dangling pointer afterwards.
    container->addMember(member);
    referrer->parentGroup.setLink(member);
    doc.setActiveDepartment(member);

    doc.openTransaction(QStringLiteral("Quiet"));
    // With undo suppressed, the removal records nothing in the open transaction and leaves the
    // links' ids in place.
    doc.setUndoSuppressed(true);
    EventLog log;
    watchAll(log, doc);
    doc.removeObject(member->id());
    doc.setUndoSuppressed(false);
    // The active department is still cleared and announced. No "modified" appears because the adds
    // above had set the flag already.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("department"), QStringLiteral("aboutToRemove"), QStringLiteral("removed")}));
    EXPECT_TRUE(doc.activeTransaction()->isEmpty());
    EXPECT_EQ(container->members.size(), 1); // not detached
    // The link keeps the id but no longer points at freed memory.
    EXPECT_EQ(referrer->parentGroup.linkedObject(), nullptr);
    EXPECT_FALSE(referrer->parentGroup.linkedId().isNull());
    // The container's list keeps its entry, so its size stays 1, but the entry points to nothing.
    // Code walking such a list has to expect null.
    EXPECT_EQ(container->members.linkedObjects()[0], nullptr);
}

TEST(Document, ContainersAndAddObjectTemplate)
{
    Document doc;
    auto *space = static_cast<TestContainer *>(doc.addObject(std::make_unique<TestContainer>()));
    TestObject *layer = add(doc);
    TestObject *type = add(doc);
    TestObject *dept = add(doc);
    doc.setActiveDesignLayer(layer);
    doc.setActiveObjectType(type);
    doc.setActiveDepartment(dept);

    EXPECT_EQ(doc.containerOf(nullptr), nullptr);
    EXPECT_EQ(doc.containerOf(layer), nullptr);

    // Model space: filed, and given the active organisation.
    doc.setActiveContainer(space);
    // The organisation operations live with the organisation code; only the
    // filing of the template is checked here.
    auto *placed = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    doc.addToActiveContainer(placed);
    EXPECT_TRUE(space->containsMember(placed));
    EXPECT_EQ(doc.containerOf(placed), space);
    // Filing twice must not list the member twice.
    doc.addToActiveContainer(placed); // already contained
    EXPECT_EQ(space->members.size(), 1);
    doc.detachFromContainers(placed);
    EXPECT_FALSE(space->containsMember(placed));

    // Model space through the template: filed and organised.
    AssignedObject *inModel = doc.addObject<AssignedObject>();
    EXPECT_TRUE(space->containsMember(inModel));
    EXPECT_EQ(inModel->designLayer.linkedObject(), layer);
    EXPECT_EQ(inModel->objectType.linkedObject(), type);
    EXPECT_EQ(inModel->department.linkedObject(), dept);
    // The object is told of its assignment exactly once, although layer, type and department are
    // all set.
    EXPECT_EQ(inModel->assignedCount, 1);

    // A sheet: filed and assigned, no organisation applied.
    space->organised = false;
    AssignedObject *onSheet = doc.addObject<AssignedObject>();
    EXPECT_TRUE(space->containsMember(onSheet));
    EXPECT_EQ(onSheet->assignedCount, 1);
    EXPECT_EQ(onSheet->designLayer.linkedObject(), nullptr);
}

TEST(Document, RemovingAMemberDetachesItAndClearsEveryLinkToIt)
{
    Document doc;
    auto *space = static_cast<TestContainer *>(doc.addObject(std::make_unique<TestContainer>()));
    TestObject *target = add(doc);
    TestObject *referrer = add(doc);
    space->addMember(target);
    referrer->designLayer.setLink(target);
    referrer->parentAsset.setLink(target);
    referrer->members.addLink(target);
    // The same target is linked twice in one list, and the removal has to clear both entries.
    referrer->members.addLink(target);

    doc.openTransaction(QStringLiteral("Delete"));
    doc.removeObject(target->id());
    EXPECT_EQ(space->members.size(), 0);
    EXPECT_EQ(referrer->designLayer.linkedObject(), nullptr);
    // An ordinary removal clears the id along with the pointer, unlike the suppressed one, which
    // keeps the id.
    EXPECT_TRUE(referrer->designLayer.linkedId().isNull());
    EXPECT_EQ(referrer->parentAsset.linkedObject(), nullptr);
    EXPECT_EQ(referrer->members.size(), 0);
    const Transaction *t = doc.activeTransaction();
    ASSERT_EQ(t->deletions().size(), 1u);
    // The target itself was never put on a layer, so the deletion record has no layer id.
    EXPECT_TRUE(t->deletions()[0].layerId.isNull());
    // One snapshot is taken for each changed attribute, not for each link: the space's members,
    // then designLayer, parentAsset and members of the referrer. The double entry in members
    // counts once, which makes 4.
    EXPECT_EQ(t->snapshots().size(), 4u); // Members of space, three links of the referrer
}

TEST(Document, SignalAttributeChangedStampsAndRecomputeFrom)
{
    Document doc;
    TestObject *base = add(doc);
    TestObject *dependent = add(doc);
    dependent->parentGroup.setLink(base);
    SignalCounter baseChanged(base, &DocumentObject::objectChanged);
    SignalCounter dependentChanged(dependent, &DocumentObject::objectChanged);

    // Setting a value emits objectChanged once and stamps both the object and the attribute, in
    // contrast to a bulk add, where neither the signal nor the attribute's stamp comes.
    base->number.setValue(1);
    EXPECT_EQ(baseChanged.count(), 1);
    EXPECT_GT(base->modifiedAt(), 0.0);
    EXPECT_GT(base->number.modifiedTime(), 0u);

    dependent->touch();
    // Recomputes the given object and the one that links to it, once each. The dependent loses its
    // touched mark and reports one change.
    doc.recomputeFrom(base);
    EXPECT_EQ(base->recomputeCount, 1);
    EXPECT_EQ(dependent->recomputeCount, 1);
    EXPECT_FALSE(dependent->isTouched());
    EXPECT_EQ(dependentChanged.count(), 1);
    // Null is accepted and does nothing that the test would notice as a failure.
    doc.recomputeFrom(nullptr);
}

TEST(Document, RecomputeFromReachesAnOwnerOnACycle)
{
    // Owners and their generated children link both ways; the owner must
    // still recompute when asked to.
    Document doc;
    TestObject *owner = add(doc);
    TestObject *child = add(doc);
    child->parentGroup.setLink(owner);
    owner->parentGroup.setLink(child);
    doc.recomputeFrom(owner);
    // Exactly once: the cycle must neither shut the owner out nor bring it round a second time.
    EXPECT_EQ(owner->recomputeCount, 1);
}

TEST(Document, DeferredLinkRegistration)
{
    Document doc;
    TestObject *a = add(doc);
    TestObject *b = add(doc);
    // Sets the link from the id as text and then resolves it against the document, instead of
    // going through setLink.
    b->parentGroup.fromVariant(a->id().toString());
    b->parentGroup.resolveLinkPointers(&doc);
    doc.setLinkDependenciesDeferred(true);
    // While registration is deferred, the graph knows nothing of b's link, although the link
    // itself already points at a.
    EXPECT_TRUE(doc.dependencyGraph().dependents(a->id()).empty());
    doc.openTransaction(QStringLiteral("Delete"));
    doc.removeObject(a->id()); // registers first, so b is told
    // The removal ends the deferral. Without the registration it brings, b wouldn't be found as a
    // dependent and would keep its link to the removed object.
    EXPECT_FALSE(doc.linkDependenciesDeferred());
    EXPECT_EQ(b->parentGroup.linkedObject(), nullptr);
    EXPECT_TRUE(b->parentGroup.linkedId().isNull());
}

TEST(Document, ModifiedFlagAndViewState)
{
    Document doc;
    EventLog log;
    watchAll(log, doc);
    doc.setModified(false);
    doc.setModified(true);
    doc.setModified(true);
    // Three calls, one event: a new document is unmodified already, so the first changes nothing,
    // the second switches the flag and the third repeats it.
    EXPECT_EQ(log.events, QStringList{QStringLiteral("modified")});

    Document::ViewState2D v;
    v.zoom = 3;
    doc.setViewState2D(v);
    doc.setSplitLayout(4);
    EXPECT_EQ(doc.viewState2D().zoom, 3.0);
    EXPECT_EQ(doc.splitLayout(), 4);
    EXPECT_EQ(doc.viewState3D().distance, 10000.0);
    EXPECT_EQ(doc.viewRenderMode(), 1);
    // Still the one event from above: view state and split layout are stored without marking the
    // document as modified.
    EXPECT_EQ(log.events.size(), 1);
}

TEST(Document, FrameViews)
{
    Document doc;
    // A frame that was never set reads as invalid, and so do the indexes 4 and -1; asking for them
    // must not fail.
    EXPECT_FALSE(doc.frameView(0).valid);
    EXPECT_FALSE(doc.frameView(4).valid);
    EXPECT_FALSE(doc.frameView(-1).valid);
    Document::FrameView f = Document::defaultFrameView(2);
    EXPECT_TRUE(f.valid && f.is3D && f.ortho);
    EXPECT_EQ(f.yaw, -90.0);
    doc.setFrameView(2, f);
    doc.setFrameView(4, f);
    EXPECT_TRUE(doc.frameView(2).valid);
    // Setting frame 2 must not make another frame valid.
    EXPECT_FALSE(doc.frameView(0).valid);
    EXPECT_FALSE(Document::defaultFrameView(0).is3D);
    EXPECT_EQ(Document::defaultFrameView(1).yaw, 0.0);
    // An index of 7 still gives a 3D orthographic default with fixed angles, whereas frameView
    // answers 4 with an invalid view.
    const Document::FrameView seven = Document::defaultFrameView(7);
    EXPECT_TRUE(seven.is3D && seven.ortho);
    EXPECT_EQ(seven.yaw, 45.0);
    EXPECT_EQ(seven.pitch, -35.264);
}

TEST(Document, DestroyingWithOpenTransactionIsSilent)
{
    // Declared outside the inner block because the lambdas hold a reference to it and the document
    // is destroyed at the end of that block.
    int emitted = 0;
    {
        auto doc = std::make_unique<Document>();
        add(*doc)->number.setValue(1);
        doc->openTransaction(QStringLiteral("Open"));
        add(*doc);
        // Connected after the objects were added and the transaction opened, so only what the
        // destructor emits is counted.
        QObject::connect(doc.get(), &Document::transactionCommitted, [&] { ++emitted; });
        QObject::connect(doc.get(), &Document::transactionAborted, [&] { ++emitted; });
        QObject::connect(doc.get(), &Document::objectRemoved, [&] { ++emitted; });
    }
    EXPECT_EQ(emitted, 0);
}

// Listeners may find the document's signals by index: the fourteen come
// first, in their fixed order, and the document has no slots or properties
// of its own beyond them.
TEST(Document, SignalsInTheirFixedOrder)
{
    const QMetaObject &meta = Document::staticMetaObject;
    // The signatures are compared as text, so a parameter type spelled without its VRO:: prefix
    // would fail here as surely as a changed order.
    const QStringList expected = {
        QStringLiteral("transactionOpened(QString)"),
        QStringLiteral("transactionCommitted()"),
        QStringLiteral("transactionAborted()"),
        QStringLiteral("undone(QString)"),
        QStringLiteral("redone(QString)"),
        QStringLiteral("objectAdded(VRO::DocumentObject*)"),
        QStringLiteral("bulkObjectsAdded(QList<VRO::DocumentObject*>)"),
        QStringLiteral("aboutToRemoveObject(VRO::DocumentObject*)"),
        QStringLiteral("objectRemoved(VRO::UniqueId)"),
        QStringLiteral("documentModified(bool)"),
        QStringLiteral("activeDesignLayerChanged(VRO::DocumentObject*)"),
        QStringLiteral("activeObjectTypeChanged(VRO::DocumentObject*)"),
        QStringLiteral("activeDepartmentChanged(VRO::DocumentObject*)"),
        QStringLiteral("activeContainerChanged(VRO::DocumentObject*)"),
    };
    // Stops the test before the loop asks for methods that don't exist.
    ASSERT_GE(meta.methodCount() - meta.methodOffset(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        // methodOffset skips the methods inherited from the base class, so index 0 here is the
        // document's first own signal.
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(QString::fromLatin1(method.methodSignature()), expected[i]) << "index " << i;
        EXPECT_EQ(method.methodType(), QMetaMethod::Signal) << "index " << i;
    }
    // Covers every method the class adds, including any after the fixed ones: a further signal
    // passes, a slot or other invokable method doesn't.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        EXPECT_EQ(meta.method(i).methodType(), QMetaMethod::Signal) << meta.method(i).methodSignature().constData();
    // Equal numbers mean that all properties are inherited ones.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
}

// Let go of a piece at a time, a document frees its objects in document
// order, signals nothing, and ends as its destructor would leave it.
TEST(Document, ReleasingAPieceAtATimeFreesInOrderAndSignalsNothing)
{
    // The counts lie around the piece size of 64: none, one, just below, exact, just above, and
    // several pieces.
    for (const int count : {0, 1, 63, 64, 65, 300}) {
        SCOPED_TRACE(count);
        auto doc = std::make_unique<Document>();
        // A QPointer turns null when its object is destroyed, so the list shows which objects are
        // gone without touching freed memory.
        QList<QPointer<TestObject>> made;
        for (int i = 0; i < count; ++i)
            made << add(*doc);
        // Left open on purpose, so the release also has to cope with a transaction in progress
        // without announcing a commit.
        doc->openTransaction(QStringLiteral("Left Open"));
        EventLog log;
        watchAll(log, *doc);
        int steps = 0;
        // No time at all: one piece per call.
        while (!doc->releaseSome(0)) {
            ++steps;
            const auto gone = std::count_if(made.cbegin(), made.cend(), [](const auto &p) { return p.isNull(); });
            ASSERT_GT(gone, 0);
            // If n objects are gone, they must be the first n made. A later object freed too early
            // would leave a live one among them.
            for (int i = 0; i < int(gone); ++i)
                EXPECT_TRUE(made[i].isNull()) << "object " << i << " outlived one made after it";
            // Ends the test if the release never reports that it is done, instead of looping for
            // ever.
            ASSERT_LT(steps, count + 2);
        }
        // The last piece returns true and isn't counted. For 64 objects, 63 / 64 gives 0 steps;
        // for 65 it is 1; for 300, 299 / 64 gives 4, with the remaining 44 objects freed by the
        // fifth call.
        EXPECT_EQ(steps, count > 0 ? (count - 1) / 64 : 0);
        EXPECT_TRUE(std::all_of(made.cbegin(), made.cend(), [](const auto &p) { return p.isNull(); }));
        EXPECT_TRUE(doc->objects().empty());
        EXPECT_TRUE(doc->releaseSome(0)) << "a second release found more";
        EXPECT_TRUE(log.events.isEmpty()) << log.events.join(QLatin1Char(',')).toStdString();
        // Destroys the emptied document while the log that watches it still exists, since the log
        // would otherwise go out of scope first.
        doc.reset();
    }
}
