/*
 * Exercises the document's undo and redo machinery through small test objects, checking both the
 * resulting state and the signals sent on the way. Changes made while a transaction is open are
 * recorded in it, committing moves it to the undo stack, and undo and redo pass entries between
 * the two stacks. Objects that leave the document come back under the same id, so the tests look
 * them up again by id instead of keeping old pointers. Event logs are attached or cleared just
 * before the step of interest, because earlier set-up also sends signals.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/Transaction.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own document and
// empty stacks.
class UndoRedo : public ::testing::Test
{
protected:
    // Undoing a deletion rebuilds the object from its type name, which needs the type registered
    // beforehand.
    void SetUp() override { registerTestTypes(); }

    // The document takes ownership, so the returned pointer must not be used once the object has
    // been removed.
    TestObject *add()
    {
        return static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    }
    // Gives null for an id that isn't in the document, as the cast keeps a null pointer null. The
    // cast itself relies on these documents holding nothing but TestObject.
    TestObject *find(const UniqueId &id) const { return static_cast<TestObject *>(doc.objectById(id)); }

    // Makes one undo entry per call, provided the value differs from the current one; an unchanged
    // value leaves the transaction empty and it is dropped.
    void edit(const QString &name, int value, TestObject *object)
    {
        doc.openTransaction(name);
        object->number.setValue(value);
        doc.commitTransaction();
    }

    Document doc;
};

} // namespace

TEST_F(UndoRedo, TransactionsDoNotNest)
{
    TestObject *obj = add();
    // Clears the flag so that the first edit below is what turns it on and sends "modified".
    doc.setModified(false);
    EventLog log;
    log.watch(&doc, &Document::transactionOpened, QStringLiteral("opened"));
    log.watch(&doc, &Document::transactionCommitted, QStringLiteral("committed"));
    log.watch(&doc, &Document::documentModified, QStringLiteral("modified"));
    doc.openTransaction(QStringLiteral("First"));
    obj->number.setValue(1);
    // Opening while "First" is still open commits it, which is why "committed" appears before the
    // second "opened" and both names end up on the stack.
    doc.openTransaction(QStringLiteral("Second"));
    obj->number.setValue(2);
    doc.commitTransaction();
    // The first change already marked the document modified.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("opened"), QStringLiteral("modified"), QStringLiteral("committed"),
                                       QStringLiteral("opened"), QStringLiteral("committed")}));
    EXPECT_EQ(doc.undoStackNames(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));

    // A transaction that changed nothing is dropped silently.
    log.events.clear();
    doc.openTransaction(QStringLiteral("Nothing"));
    // The value is already 2, so nothing is recorded: no "committed" event and no third entry.
    obj->number.setValue(2);
    doc.commitTransaction();
    EXPECT_EQ(log.events, QStringList{QStringLiteral("opened")});
    EXPECT_EQ(doc.undoStackNames().size(), 2);
}

TEST_F(UndoRedo, DepthLimitAndStackAccess)
{
    TestObject *obj = add();
    // One edit more than the limit of 50 pushes out the oldest entry, "Step 1". Index 0 is
    // therefore "Step 2", and an index outside 0 to 49 gives null.
    for (int i = 1; i <= 51; ++i)
        edit(QStringLiteral("Step %1").arg(i), i, obj);
    EXPECT_EQ(doc.undoStackNames().size(), 50);
    EXPECT_EQ(doc.undoStackNames().first(), QStringLiteral("Step 2"));
    EXPECT_EQ(doc.undoText(), QStringLiteral("Step 51"));
    EXPECT_EQ(doc.undoTransactionAt(0)->name(), QStringLiteral("Step 2"));
    EXPECT_EQ(doc.undoTransactionAt(50), nullptr);
    EXPECT_EQ(doc.undoTransactionAt(-1), nullptr);

    // Undoing everything that is left stops at the oldest kept value.
    while (doc.canUndo())
        doc.undo();
    // The value stops at 1 and not at the initial 0, because the entry that could undo "Step 1" is
    // gone.
    EXPECT_EQ(obj->number.value(), 1);
    EXPECT_EQ(doc.redoStackNames().size(), 50);
    // The entry undone last is the first to be redone.
    EXPECT_EQ(doc.redoText(), QStringLiteral("Step 2"));

    // A null entry is ignored instead of taking a place on the stack.
    doc.pushRedoTransaction(nullptr);
    EXPECT_EQ(doc.redoStackNames().size(), 50);
    for (int i = 0; i < 3; ++i)
        doc.pushUndoTransaction(std::make_unique<Transaction>(QStringLiteral("Loaded")));
    // Lowering the limit trims entries that are already there, from three to two, and a limit of 0
    // empties the undo stack.
    doc.setMaxUndoDepth(2);
    EXPECT_EQ(doc.undoStackNames().size(), 2);
    doc.setMaxUndoDepth(0);
    EXPECT_FALSE(doc.canUndo());
    doc.clearUndos();
    EXPECT_FALSE(doc.canRedo());
}

TEST_F(UndoRedo, RedoStackLifetime)
{
    TestObject *obj = add();
    edit(QStringLiteral("A"), 1, obj);
    edit(QStringLiteral("B"), 2, obj);
    doc.undo();
    ASSERT_TRUE(doc.canRedo());
    EXPECT_TRUE(doc.reopenLastTransaction()); // "A" open again
    // Reopening fails while a transaction is open, and "A" is open now.
    EXPECT_FALSE(doc.reopenLastTransaction());
    doc.commitTransaction();
    // Committing a reopened entry leaves the redo stack alone, so "B" can still be redone.
    EXPECT_TRUE(doc.canRedo());
    // Opening a new transaction drops the redo entries at once, before anything has been changed.
    doc.openTransaction(QStringLiteral("C"));
    EXPECT_FALSE(doc.canRedo());
}

TEST_F(UndoRedo, UndoCommitsOpenTransactionFirst)
{
    TestObject *obj = add();
    doc.openTransaction(QStringLiteral("Open"));
    doc.undo(); // empty stack: the transaction stays open
    EXPECT_TRUE(doc.hasActiveTransaction());
    obj->number.setValue(5);
    doc.commitTransaction();

    edit(QStringLiteral("Older"), 6, obj);
    doc.openTransaction(QStringLiteral("Newest"));
    obj->number.setValue(7);
    // The open "Newest" is committed and then undone, so the value goes from 7 to 6 and "Older"
    // stays in place.
    doc.undo();
    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(obj->number.value(), 6);
    EXPECT_EQ(doc.redoText(), QStringLiteral("Newest"));
}

TEST_F(UndoRedo, ValuesAndModificationTimesComeBack)
{
    TestObject *obj = add();
    obj->number.fromVariant(1);
    // A fixed time makes it possible to tell a restored stamp from one set by the undo itself.
    obj->number.setModifiedTime(1000);
    doc.setModified(false);
    doc.openTransaction(QStringLiteral("Edit"));
    obj->number.setValue(2);
    obj->name.setValue(QStringLiteral("x"));
    doc.commitTransaction();
    doc.setModified(false);
    // Kept because redo has to bring back the time of the edit, not the time of the redo.
    const quint32 editedTime = obj->number.modifiedTime();

    EventLog log;
    log.watch(obj, &DocumentObject::objectChanged, QStringLiteral("changed"));
    log.watch(&doc, &Document::undone, QStringLiteral("undone"));
    log.watch(&doc, &Document::redone, QStringLiteral("redone"));
    log.watch(&doc, &Document::documentModified, QStringLiteral("modified"));
    const int recomputes = obj->recomputeCount;
    doc.undo();
    EXPECT_EQ(obj->number.value(), 1);
    EXPECT_EQ(obj->number.modifiedTime(), 1000u);
    EXPECT_EQ(obj->name.value(), QString());
    // Two values changed, yet the object recomputes once and sends a single "changed" for the
    // whole entry.
    EXPECT_EQ(obj->recomputeCount, recomputes + 1); // once per object
    doc.redo();
    EXPECT_EQ(obj->number.value(), 2);
    EXPECT_EQ(obj->number.modifiedTime(), editedTime);
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("changed"), QStringLiteral("undone"), QStringLiteral("changed"),
                                       QStringLiteral("redone")}));
    // Neither undo nor redo marks the document modified here; the log above has no "modified"
    // event either.
    EXPECT_FALSE(doc.isModified());
}

TEST_F(UndoRedo, CreatedObjectsLeaveAndComeBackThroughTheFactory)
{
    doc.openTransaction(QStringLiteral("Draw"));
    TestObject *obj = add();
    obj->number.setValue(9);
    // Adds an attribute that exists on this object alone, so the redo has to rebuild its
    // definition as well as its value.
    obj->applySchema({AttributeDefinition::fromMap({{QStringLiteral("key"), QStringLiteral("Gel")}})});
    obj->attributeByName(QStringLiteral("Gel"))->fromVariant(QStringLiteral("L201"));
    doc.commitTransaction();
    const UniqueId id = obj->id();
    EXPECT_EQ(doc.undoTransactionAt(0)->creations().size(), 1u);
    // Edits to an object created in the same transaction need no snapshot, since undoing the
    // creation removes them along with the object.
    EXPECT_TRUE(doc.undoTransactionAt(0)->snapshots().empty());

    EventLog log;
    log.watch(&doc, &Document::aboutToRemoveObject, QStringLiteral("aboutToRemove"));
    log.watch(&doc, &Document::objectRemoved, QStringLiteral("removed"));
    log.watch(&doc, &Document::objectAdded, QStringLiteral("added"));
    doc.undo();
    EXPECT_EQ(doc.objectById(id), nullptr);
    EXPECT_TRUE(doc.objects().empty());
    doc.redo();
    TestObject *back = find(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->typeName(), QStringLiteral("TestObject"));
    // The 9 was set after the object was created and there is no snapshot of it, so the creation
    // record has to carry the object's later state.
    EXPECT_EQ(back->number.value(), 9);
    ASSERT_NE(back->attributeByName(QStringLiteral("Gel")), nullptr);
    EXPECT_EQ(back->attributeByName(QStringLiteral("Gel"))->toVariant(), QVariant(QStringLiteral("L201")));
    EXPECT_EQ(back->document(), &doc);
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("aboutToRemove"), QStringLiteral("removed"), QStringLiteral("added")}));
}

TEST_F(UndoRedo, DeletedObjectsComeBackAtTheEndWithStateAndLinks)
{
    TestObject *first = add();
    TestObject *victim = add();
    TestObject *last = add();
    victim->number.fromVariant(42);
    victim->name.fromVariant(QStringLiteral("keep me"));
    last->attachParent.setLink(victim);
    doc.setActiveDesignLayer(victim);
    const UniqueId id = victim->id();

    // Attached after the layer was made active, so the single "layer" event expected below comes
    // from the removal and the undo adds none.
    EventLog log;
    log.watch(&doc, &Document::activeDesignLayerChanged, QStringLiteral("layer"));
    doc.openTransaction(QStringLiteral("Delete"));
    doc.removeObject(id);
    doc.commitTransaction();
    EXPECT_EQ(last->attachParent.linkedObject(), nullptr);

    doc.undo();
    TestObject *back = find(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->number.value(), 42);
    EXPECT_EQ(back->name.value(), QStringLiteral("keep me"));
    // The order was first, victim, last and is now first, last, victim: a restored object is
    // appended, not put back in its old place.
    EXPECT_EQ(doc.objects().back().get(), back);
    EXPECT_EQ(doc.objects().front().get(), first);
    EXPECT_EQ(last->attachParent.linkedObject(), back);
    // The dependency graph has to be mended along with the link, or changes to the restored object
    // wouldn't reach the one that depends on it.
    EXPECT_EQ(doc.dependencyGraph().dependents(id), std::vector<UniqueId>{last->id()});
    EXPECT_EQ(doc.activeDesignLayer(), nullptr); // not made active again
    EXPECT_EQ(log.events, QStringList{QStringLiteral("layer")});
    ASSERT_EQ(doc.redoTransactionAt(0)->deletions().size(), 1u);
    // After the undo the entry sits on the redo stack and still holds the object's full state.
    EXPECT_FALSE(doc.redoTransactionAt(0)->deletions()[0].fullState.isEmpty());

    doc.redo();
    EXPECT_EQ(doc.objectById(id), nullptr);
    EXPECT_EQ(last->attachParent.linkedObject(), nullptr);
}

// Built-in style links ("DesignLayer", "ObjectType", ...) must not keep
// pointing at an object once it is removed, and undo must put them back.
TEST_F(UndoRedo, NoLinkDanglesAcrossRemovalUndoAndRedo)
{
    TestObject *target = add();
    TestObject *referrer = add();
    referrer->designLayer.setLink(target);
    referrer->objectType.setLink(target);
    referrer->department.setLink(target);
    referrer->parentGroup.setLink(target);
    referrer->parentAsset.setLink(target);
    referrer->attachParent.setLink(target);
    referrer->members.addLink(target);
    const UniqueId targetId = target->id();

    doc.openTransaction(QStringLiteral("Delete"));
    doc.removeObject(targetId);
    doc.commitTransaction();
    // These pointers stay valid through all the steps below because the referrer itself is never
    // removed.
    const AttributeLink *links[] = {&referrer->designLayer, &referrer->objectType,  &referrer->department,
                                    &referrer->parentGroup, &referrer->parentAsset, &referrer->attachParent};
    for (const AttributeLink *link : links) {
        EXPECT_EQ(link->linkedObject(), nullptr) << qPrintable(link->name());
        // A recorded removal clears the stored id as well as the pointer; the undo entry is what
        // brings the link back.
        EXPECT_TRUE(link->linkedId().isNull()) << qPrintable(link->name());
    }
    EXPECT_EQ(referrer->members.size(), 0);
    // Using the referrer touches no freed object (ASan watches this).
    for (const AttributeLink *link : links)
        if (link->linkedObject())
            (void)link->linkedObject()->typeName();

    doc.undo();
    TestObject *back = find(targetId);
    ASSERT_NE(back, nullptr);
    for (const AttributeLink *link : links)
        EXPECT_EQ(link->linkedObject(), back) << qPrintable(link->name());
    // The list link gets its entry back exactly once, without a duplicate.
    EXPECT_EQ(referrer->members.linkedObjects(), std::vector<DocumentObject *>{back});

    doc.redo();
    EXPECT_EQ(doc.objectById(targetId), nullptr);
    for (const AttributeLink *link : links)
        EXPECT_EQ(link->linkedObject(), nullptr) << qPrintable(link->name());
    // After the redo the list may be empty or keep an entry that resolves to null; both are
    // accepted, as neither points at the removed object.
    EXPECT_TRUE(referrer->members.linkedObjects().empty() || referrer->members.linkedObjects()[0] == nullptr);

    // A second undo shows that the entry survives a full round trip and can still restore the
    // links.
    doc.undo();
    back = find(targetId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(referrer->parentGroup.linkedObject(), back);
}

// Removing an object together with the object that refers to it must bring
// both back linked, even though the link was cleared before the referrer's
// state was taken.
TEST_F(UndoRedo, UndoOfBatchRemovalRestoresLinksBetweenRemovedObjects)
{
    TestObject *group = add();
    TestObject *child = add();
    child->parentGroup.setLink(group);
    child->name.setValue(QStringLiteral("before"));
    const UniqueId groupId = group->id(), childId = child->id();

    doc.openTransaction(QStringLiteral("Delete both"));
    // Edits the child in the same transaction that removes it, so its state at removal is not the
    // state the undo has to reach.
    child->name.setValue(QStringLiteral("after"));
    // The group is listed first, so its removal clears the child's link before the child itself is
    // taken out.
    doc.removeObjects({groupId, childId});
    doc.commitTransaction();
    ASSERT_TRUE(doc.objects().empty());

    doc.undo();
    TestObject *g = find(groupId);
    TestObject *c = find(childId);
    ASSERT_TRUE(g && c);
    EXPECT_EQ(c->parentGroup.linkedObject(), g);
    // Undo goes back to the start of the transaction, past the rename to "after", not merely to
    // the moment of removal.
    EXPECT_EQ(c->name.value(), QStringLiteral("before"));
    // Repeats the cycle to show that the link between the two survives a redo as well.
    doc.redo();
    EXPECT_TRUE(doc.objects().empty());
    doc.undo();
    ASSERT_NE(find(childId), nullptr);
    EXPECT_EQ(find(childId)->parentGroup.linkedObject(), find(groupId));
}

// A link set while recording was suppressed is not in any undo entry; undoing
// the creation of its target must not leave it pointing at freed memory, and
// redo finds the target again.
TEST_F(UndoRedo, UnrecordedLinksAreReResolved)
{
    doc.openTransaction(QStringLiteral("Create"));
    TestObject *target = add();
    doc.commitTransaction();
    const UniqueId id = target->id();
    TestObject *generated = nullptr;
    // The second object and its link are made outside any undo entry, while the creation of the
    // target is recorded.
    doc.setUndoSuppressed(true);
    generated = add();
    generated->parentGroup.setLink(target);
    doc.setUndoSuppressed(false);

    doc.undo();
    EXPECT_EQ(generated->parentGroup.linkedObject(), nullptr);
    // The id stays although the object is gone, unlike after a recorded removal, and it is what
    // lets the redo find the target again.
    EXPECT_EQ(generated->parentGroup.linkedId(), id);
    doc.redo();
    EXPECT_EQ(generated->parentGroup.linkedObject(), find(id));
    EXPECT_EQ(doc.dependencyGraph().dependents(id), std::vector<UniqueId>{generated->id()});
}

TEST_F(UndoRedo, UnknownTypesAreSkipped)
{
    // Builds an entry with two deletions, the first of a type that isn't registered, so the undo
    // must get past it to reach the second.
    auto entry = Transaction::fromVariantMap(
        {{QStringLiteral("name"), QStringLiteral("Loaded")},
         {QStringLiteral("deletions"),
          QVariantList{QVariantMap{{QStringLiteral("objectId"), UniqueId().toString()},
                                   {QStringLiteral("typeName"), QStringLiteral("NoSuchType")}},
                       QVariantMap{{QStringLiteral("objectId"), UniqueId().toString()},
                                   {QStringLiteral("typeName"), QStringLiteral("TestObject")}}}}});
    doc.pushUndoTransaction(std::move(entry));
    // Silences messages during the undo; the previous handler is put back straight afterwards so
    // that later output isn't lost.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    doc.undo();
    qInstallMessageHandler(previous);
    EXPECT_EQ(doc.objects().size(), 1u);
    ASSERT_TRUE(doc.canRedo());
    // The redo entry lists just the object that was rebuilt, so a redo won't try to remove one
    // that never came back.
    EXPECT_EQ(doc.redoTransactionAt(0)->deletions().size(), 1u);
}

TEST_F(UndoRedo, AbortRestoresValuesOnly)
{
    TestObject *obj = add();
    TestObject *doomed = add();
    const UniqueId doomedId = doomed->id();
    obj->number.fromVariant(1);
    edit(QStringLiteral("Kept"), 2, obj);

    EventLog log;
    log.watch(obj, &DocumentObject::objectChanged, QStringLiteral("changed"));
    log.watch(&doc, &Document::transactionAborted, QStringLiteral("aborted"));
    doc.openTransaction(QStringLiteral("Abandoned"));
    obj->number.setValue(3);
    obj->name.setValue(QStringLiteral("temp"));
    doomed->number.setValue(5); // snapshot of an object that then goes away
    TestObject *created = add();
    doc.removeObject(doomedId);
    // Drops the events of the edits so that the log shows what the abort alone sends.
    log.events.clear();
    doc.abortTransaction();

    // Back to 2, the value when the transaction was opened, not 1: the committed "Kept" edit
    // stands.
    EXPECT_EQ(obj->number.value(), 2);
    EXPECT_EQ(obj->name.value(), QString());
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("changed"), QStringLiteral("aborted")}));
    // Abort puts values back but leaves creations and removals as they are: the new object stays
    // and the removed one stays away. rollbackTransaction reverses those too.
    EXPECT_EQ(doc.objectById(created->id()), created);
    EXPECT_EQ(doc.objectById(doomedId), nullptr);
    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Kept")});
}

TEST_F(UndoRedo, RollbackUndoesTheWholeOpenTransaction)
{
    TestObject *kept = add();
    TestObject *doomed = add();
    TestObject *referrer = add();
    referrer->parentGroup.setLink(doomed);
    doomed->number.fromVariant(11);
    kept->number.fromVariant(1);
    edit(QStringLiteral("Earlier"), 2, kept);
    doc.undo();
    doc.redo(); // one undo entry, redo stack empty again
    // After this edit and its undo, kept is 2, "Earlier" is on the undo stack and "Redoable" waits
    // on the redo stack.
    edit(QStringLiteral("Redoable"), 3, kept);
    doc.undo();
    const UniqueId doomedId = doomed->id();

    EventLog log;
    log.watch(&doc, &Document::objectAdded, QStringLiteral("added"));
    log.watch(&doc, &Document::objectRemoved, QStringLiteral("removed"));
    log.watch(&doc, &Document::transactionAborted, QStringLiteral("aborted"));
    doc.openTransaction(QStringLiteral("Script"));
    EXPECT_FALSE(doc.canRedo()); // opening dropped it, as any edit does
    // Taken after opening, as the rollback must return the undo stack to this state without adding
    // an entry.
    const QStringList undoBefore = doc.undoStackNames();
    kept->number.setValue(7);
    TestObject *created = add();
    created->number.setValue(8);
    const UniqueId createdId = created->id();
    doomed->number.setValue(12);
    doc.removeObject(doomedId);
    log.events.clear();
    doc.rollbackTransaction();

    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(kept->number.value(), 2);
    EXPECT_EQ(doc.objectById(createdId), nullptr);
    TestObject *back = find(doomedId);
    ASSERT_NE(back, nullptr);
    // 11 and not 12: the edit made just before the removal is rolled back too.
    EXPECT_EQ(back->number.value(), 11);
    EXPECT_EQ(referrer->parentGroup.linkedObject(), back);
    EXPECT_EQ(doc.undoStackNames(), undoBefore);
    EXPECT_FALSE(doc.canRedo());
    // The created object leaves before the deleted one returns, and "aborted" comes last, when the
    // document is already back in its earlier state.
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("removed"), QStringLiteral("added"), QStringLiteral("aborted")}));

    doc.rollbackTransaction(); // nothing open: nothing happens
    EXPECT_EQ(log.events.size(), 3);
}

TEST_F(UndoRedo, DiscardIfNoNetChange)
{
    TestObject *obj = add();
    obj->number.setModifiedTime(500);
    // With no transaction open there is nothing to discard, so the answer is false.
    EXPECT_FALSE(doc.discardIfNoNetChange());

    doc.openTransaction(QStringLiteral("Wiggle"));
    obj->number.setValue(4);
    // Back to the initial 0, so the two edits cancel out. The discard also has to restore the time
    // stamp of 500, which the edits had touched.
    obj->number.setValue(0);
    EXPECT_TRUE(doc.discardIfNoNetChange());
    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(obj->number.modifiedTime(), 500u);

    doc.openTransaction(QStringLiteral("Move"));
    obj->number.setValue(4);
    // A real difference keeps the transaction open, so the caller still has to commit or discard
    // it.
    EXPECT_FALSE(doc.discardIfNoNetChange());
    doc.discardTransaction();
    EXPECT_FALSE(doc.canUndo());

    doc.openTransaction(QStringLiteral("Create"));
    add();
    // A created object counts as a net change even though no value was edited.
    EXPECT_FALSE(doc.discardIfNoNetChange());
}

TEST_F(UndoRedo, ReopenAndRecordExistingCreation)
{
    TestObject *obj = add();
    edit(QStringLiteral("Drag"), 1, obj);
    ASSERT_TRUE(doc.reopenLastTransaction());
    // Recorded into the reopened "Drag" entry, so there is still one entry and a single undo
    // reverts both the number and the name.
    obj->name.setValue(QStringLiteral("renamed"));
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames().size(), 1);
    doc.undo();
    EXPECT_EQ(obj->number.value(), 0);
    EXPECT_EQ(obj->name.value(), QString());

    // Added with no transaction open, so its creation isn't in any undo entry until it is recorded
    // below.
    TestObject *preview = add();
    const UniqueId previewId = preview->id();
    EXPECT_FALSE(doc.recordExistingCreation(preview->id())); // nothing open
    doc.openTransaction(QStringLiteral("Place"));
    // An id that belongs to no object is refused even while a transaction is open.
    EXPECT_FALSE(doc.recordExistingCreation(UniqueId()));
    doc.setModified(false);
    EXPECT_TRUE(doc.recordExistingCreation(preview->id()));
    EXPECT_TRUE(doc.isModified());
    doc.commitTransaction();
    // Removes the preview although it was created before "Place" was opened, because its creation
    // was recorded there.
    doc.undo();
    EXPECT_EQ(doc.objectById(previewId), nullptr);
}

TEST_F(UndoRedo, SuppressionRecordsAndSignalsNothing)
{
    TestObject *obj = add();
    SignalCounter changed(obj, &DocumentObject::objectChanged);
    doc.openTransaction(QStringLiteral("Generate"));
    // Saves the current state and puts it back later instead of assuming false, so that the
    // pattern also works inside code that is already suppressing.
    const bool saved = doc.isUndoSuppressed();
    doc.setUndoSuppressed(true);
    obj->number.setValue(3);
    // This second object is what front() finds below, after the first one has been removed.
    add();
    doc.removeObject(obj->id());
    // Refused because of the suppression alone: the transaction is open and the id is that of an
    // existing object.
    EXPECT_FALSE(doc.recordExistingCreation(doc.objects().front()->id()));
    doc.setUndoSuppressed(saved);
    EXPECT_EQ(changed.count(), 0);
    // An edit, an addition and a removal have left no record, so the commit drops the transaction
    // and there is nothing to undo.
    EXPECT_TRUE(doc.activeTransaction()->isEmpty());
    doc.commitTransaction();
    EXPECT_FALSE(doc.canUndo());
}
