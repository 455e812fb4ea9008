/*
 * Records changes to a document as transactions and plays them back for undo, redo and rollback. A
 * transaction is opened, gathers snapshots, creations and deletions, and on commit moves to the
 * undo stack. undo() and redo() pop an entry and run it through applyEntry(), which changes the
 * document and fills an inverse entry for the opposite stack. Link values are put back raw first
 * and resolved to objects only when everything the step restores is in place. m_undoSuppressed is
 * set while values are put back, and listeners hear of changed objects after it is cleared.
 */
#include "scene/data/document/Document.h"

#include "scene/data/document/ActiveLayerFallback.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/Transaction.h"

#include <algorithm>
#include <type_traits>

namespace VRO {

namespace {

// Taking back the step that made the active layer would leave a drawing with
// nowhere to put new objects; the layer active before it, or the first one,
// takes over. A layer that was not active (say, one brought back from
// deletion) is left as it was.
template <typename TakeBack>
void keepingAnActiveLayer(Document &document, TakeBack &&takeBack)
{
    // The property is read before takeBack() runs, because that may delete the layer. Afterwards
    // the pointer is only tested for null and never followed.
    const DocumentObject *active = document.activeDesignLayer();
    const QString layerBefore = active ? active->property(kLayerActiveBefore).toString() : QString();
    takeBack();
    if (active && !document.activeDesignLayer())
        document.setActiveDesignLayer(fallbackDesignLayer(document, layerBefore));
}

// Links whose values were put back raw; their pointers are found again once
// every value and object of the step is in place.
struct RestoredLinks
{
    struct Entry
    {
        Attribute *attribute;
        DocumentObject *owner;
        // Kept by value, so forget() can match entries against erased ids without reading the
        // owner.
        UniqueId ownerId;
        bool isList;
    };
    std::vector<Entry> entries;

    // The raw value drops the references of the old target(s) from the graph.
    void restore(Attribute *attribute, DocumentObject *owner, const QVariant &value)
    {
        // Only the two link kinds need a second pass; any other attribute is complete once its
        // value is set.
        if (auto *link = dynamic_cast<AttributeLink *>(attribute)) {
            link->fromVariant(value);
            entries.push_back({link, owner, owner->id(), false});
            return;
        }
        if (auto *list = dynamic_cast<AttributeLinkList *>(attribute)) {
            list->fromVariant(value);
            entries.push_back({list, owner, owner->id(), true});
            return;
        }
        attribute->fromVariant(value);
    }

    // Objects that the same step deletes take their attributes with them.
    void forget(const std::unordered_set<UniqueId> &erased)
    {
        if (erased.empty())
            return;
        // Without this, resolve() would call through pointers to attributes destroyed along with
        // their objects.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&erased](const Entry &e) { return erased.count(e.ownerId) != 0; }),
                      entries.end());
    }

    void resolve(Document *document)
    {
        // Two passes put all lists before all single links, whatever the order of restoring:
        // entries link A, list B, link C are resolved as B, A, C.
        for (const Entry &e : entries)
            if (e.isList)
                e.attribute->resolveLinks(document);
        for (const Entry &e : entries)
            if (!e.isList)
                e.attribute->resolveLinks(document);
    }
};

// Whether the attribute recorded in a snapshot still belongs to the object;
// compares addresses only, so a freed attribute is never touched.
bool stillOwns(const DocumentObject *object, const Attribute *attribute, const QString &name)
{
    if (!object || !attribute)
        return false;
    if (object->attributeByName(name) == attribute)
        return true;
    // The name may find a different attribute or none, so the address is also looked for among all
    // attributes the object has now.
    const auto &all = object->attributes();
    return std::find(all.begin(), all.end(), attribute) != all.end();
}

} // namespace

// --- transactions

void Document::openTransaction(const QString &name)
{
    // Transactions do not nest: one still open is committed as a step of its own. Redo entries go
    // at opening, not at commit, because they describe a state that the coming changes will leave
    // behind.
    if (m_activeTransaction)
        commitTransaction();
    m_activeTransaction = std::make_unique<Transaction>(name);
    clearRedos();
    emit transactionOpened(name);
}

void Document::commitTransaction()
{
    if (!m_activeTransaction)
        return;
    // Moved out first, so listeners to the signals below find no active transaction. An empty one
    // is destroyed here and leaves neither an undo entry nor a signal.
    std::unique_ptr<Transaction> transaction = std::move(m_activeTransaction);
    if (transaction->isEmpty())
        return;
    m_undoStack.push_back(std::move(transaction));
    enforceUndoDepthLimit();
    emit transactionCommitted();
    markModified();
}

// Puts back attribute values only: objects created in the transaction stay and deleted ones do not
// return. rollbackTransaction() reverses those as well.
void Document::abortTransaction()
{
    if (!m_activeTransaction)
        return;
    // Restored values come back without the change hook.
    ++m_changeSerial;
    m_undoSuppressed = true;
    RestoredLinks restored;
    std::vector<UniqueId> noted;
    // A reference into the active transaction, which therefore has to live until the loop is done.
    const auto &snapshots = m_activeTransaction->snapshots();
    // Newest first, so the oldest value is written last. With two snapshots of one attribute,
    // prior values 1 and then 2, the loop writes 2 and then 1, the value from before the
    // transaction.
    for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
        if (!it->attribute)
            continue;
        // The recorded attribute is only touched while its object is still
        // here and still owns an attribute of that name at that address; an
        // object deleted in this transaction took its attributes with it.
        DocumentObject *object = objectById(it->objectId);
        if (!stillOwns(object, it->attribute, it->propertyName))
            continue;
        restored.restore(it->attribute, object, it->priorValue);
        // Each object is noted once, however many of its attributes were restored.
        if (!it->objectId.isNull() && std::find(noted.begin(), noted.end(), it->objectId) == noted.end())
            noted.push_back(it->objectId);
    }
    restored.resolve(this);
    m_undoSuppressed = false;
    m_activeTransaction.reset();
    // Sent after the transaction is gone, so what listeners change is not added to it. Objects are
    // looked up again by id because an earlier listener may have removed one.
    for (const UniqueId &id : noted)
        if (DocumentObject *object = objectById(id))
            object->notifyChanged();
    emit transactionAborted();
}

void Document::rollbackTransaction()
{
    if (!m_activeTransaction)
        return;
    std::unique_ptr<Transaction> transaction = std::move(m_activeTransaction);
    // applyEntry() needs an inverse to write to; this one is thrown away, so a rollback cannot be
    // redone.
    Transaction scratch(transaction->name());
    keepingAnActiveLayer(*this, [&] { applyEntry(*transaction, scratch, Direction::Undo); });
    emit transactionAborted();
}

// Drops the record but keeps the changes, which can then no longer be undone through it.
void Document::discardTransaction()
{
    m_activeTransaction.reset();
}

// Makes the newest undo entry active again, so that further changes join that step. Refused while
// a transaction is open, which would otherwise be overwritten.
bool Document::reopenLastTransaction()
{
    if (m_activeTransaction || m_undoStack.empty())
        return false;
    m_activeTransaction = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    return true;
}

// Sets the open transaction aside, so that openTransaction() does not commit it. The caller holds
// it until it is handed to resumeTransaction().
std::unique_ptr<Transaction> Document::takeActiveTransaction()
{
    return std::move(m_activeTransaction);
}

void Document::resumeTransaction(std::unique_ptr<Transaction> outer)
{
    if (!outer)
        return;
    // What was recorded in between is merged into the outer transaction and becomes part of the
    // same undo step. With a null outer the active transaction is left as it is.
    if (m_activeTransaction)
        outer->absorb(*m_activeTransaction);
    m_activeTransaction = std::move(outer);
}

bool Document::discardIfNoNetChange()
{
    if (!m_activeTransaction)
        return false;
    const Transaction &t = *m_activeTransaction;
    // Any creation or deletion counts as a change, even when the values all match. A transaction
    // with no records at all passes every test and is dropped with true.
    if (!t.creations().empty() || !t.deletions().empty())
        return false;
    std::vector<Attribute *> attributes;
    attributes.reserve(t.snapshots().size());
    for (const auto &s : t.snapshots()) {
        // A snapshot whose object has gone counts as a change: its attribute
        // cannot be read any more.
        if (!stillOwns(objectById(s.objectId), s.attribute, s.propertyName))
            return false;
        // Compares the present value with the recorded one: a value that went from 5 to 7 and back
        // to 5 is no change.
        if (s.attribute->toVariant() != s.priorValue)
            return false;
        attributes.push_back(s.attribute);
    }
    // Modification times go back only after every value has matched, so a return of false has
    // altered nothing. The two lists share their indexes, one attribute for each snapshot.
    for (size_t i = 0; i < attributes.size(); ++i)
        attributes[i]->setModifiedTime(t.snapshots()[i].priorModified);
    m_activeTransaction.reset();
    return true;
}

bool Document::recordExistingCreation(const UniqueId &id)
{
    if (!m_activeTransaction || m_undoSuppressed)
        return false;
    DocumentObject *object = objectById(id);
    if (!object)
        return false;
    // An empty state is enough: undo reads only the id of a creation, and removeAll() saves the
    // full state in the inverse entry before the object goes, which is what redo builds from.
    m_activeTransaction->recordCreation(id, object->typeName(), QVariantMap());
    markModified();
    return true;
}

// --- undo and redo

void Document::applyEntry(const Transaction &entry, Transaction &inverse, Direction direction)
{
    // Restored values come back without the change hook.
    ++m_changeSerial;
    const bool undoing = direction == Direction::Undo;

    // Undo is about to delete these objects, so restoring their attributes first would be wasted;
    // their snapshots are skipped below. On redo the set stays empty.
    std::unordered_set<UniqueId> created;
    if (undoing)
        for (const auto &c : entry.creations())
            if (objectById(c.objectId))
                created.insert(c.objectId);

    m_undoSuppressed = true;

    RestoredLinks restored;
    // Snapshots of objects that this step brings back are applied once they
    // are back (their stored state predates links cleared when they left).
    std::vector<const Transaction::AttributeSnapshot *> waiting;
    const auto applySnapshot = [&](const Transaction::AttributeSnapshot &s) {
        DocumentObject *object = objectById(s.objectId);
        // Found by name, not through the snapshot's pointer, since the object may have been
        // deleted and rebuilt with new attributes since the snapshot was taken.
        Attribute *attribute = object ? object->attributeByName(s.propertyName) : nullptr;
        if (!attribute)
            return false;
        // Has to come before the write, so that the inverse holds the present value. With a
        // present value of 2 and a prior value of 1, the inverse keeps 2 and the attribute gets 1;
        // applying the inverse swaps them back.
        inverse.recordSnapshot(attribute);
        attribute->setModifiedTime(s.priorModified);
        restored.restore(attribute, object, s.priorValue);
        return true;
    };
    const auto &snapshots = entry.snapshots();
    for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
        if (undoing && created.count(it->objectId))
            continue;
        // Kept as pointers into the entry, in the same newest-first order, and applied after the
        // objects have returned.
        if (!objectById(it->objectId))
            waiting.push_back(&*it);
        else
            applySnapshot(*it);
    }

    std::vector<DocumentObject *> broughtBack;
    const auto bringBack = [&](const UniqueId &id, const QString &typeName, const QVariantMap &state,
                               const UniqueId *layerId) {
        // An object already in the document under this id is left alone and not recorded in the
        // inverse.
        if (objectById(id))
            return;
        DocumentObject *object = DocumentObjectFactory::create(typeName);
        if (!object)
            return;
        object->setId(id);
        object->setOwnerDocument(this);
        // Run-time attributes have to exist before the next call can fill them from the same map.
        object->materializeDynamicAttributes(state);
        object->attributesFromVariantMap(state);
        // The inverse keeps the kind of the original record: a deletion stays a deletion and a
        // creation stays a creation. The direction alone decides whether applyEntry() removes or
        // brings back, so one entry form serves both stacks.
        if (layerId)
            inverse.recordDeletion(id, object->typeName(), object->attributesToVariantMap(), *layerId);
        else
            inverse.recordCreation(id, object->typeName(), object->attributesToVariantMap());
        m_objects.emplace_back(object);
        *m_objectsById.insert(id, object).first = object;
        broughtBack.push_back(object);
    };
    const auto removeAll = [&](const auto &records) {
        std::unordered_set<UniqueId> erased;
        for (const auto &r : records) {
            DocumentObject *object = objectById(r.objectId);
            if (!object)
                continue;
            const UniqueId id = r.objectId;
            emit aboutToRecordRemoval(object);
            // Listeners to the signal above may have removed or replaced the object, so it is
            // checked again before use. The state is saved only now and includes what they
            // changed.
            if (objectById(id) != object)
                continue;
            // Decided at compile time, because this lambda takes both record types and only the
            // deletion branch reads layerId.
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Transaction::ObjectDeletion>)
                inverse.recordDeletion(id, object->typeName(), object->attributesToVariantMap(), r.layerId);
            else
                inverse.recordCreation(id, object->typeName(), object->attributesToVariantMap());
            // Runs after the state was saved, so the record still describes the object as it was
            // before the links to it were undone.
            unresolveReferrers(object, referrersOf(object));
            m_graph.removeAllDependencies(id);
            m_objectsById.erase(id);
            if (m_bulkAdding)
                m_pendingBulkObjects.removeAll(object);
            clearActivePointersFor(object);
            // The object is still alive during both signals, though its id has left m_objectsById;
            // it is destroyed with the others after the loop.
            emit aboutToRemoveObject(object);
            emit objectRemoved(id);
            erased.insert(id);
        }
        restored.forget(erased);
        eraseObjectsFromList(erased);
    };

    // Undo removes what the step created and then restores what it deleted; redo runs the two
    // halves in the opposite order.
    if (undoing) {
        removeAll(entry.creations());
        for (const auto &d : entry.deletions())
            bringBack(d.objectId, d.typeName, d.fullState, &d.layerId);
    } else {
        for (const auto &c : entry.creations())
            bringBack(c.objectId, c.typeName, c.fullState, nullptr);
        removeAll(entry.deletions());
    }

    // Applied on top of the stored state. Where an object could not be made, applySnapshot() finds
    // nothing and the snapshot is passed over.
    for (const Transaction::AttributeSnapshot *s : waiting)
        applySnapshot(*s);

    // Waits until all objects are back, so two that were deleted together and link to each other
    // can both be resolved.
    for (DocumentObject *object : broughtBack)
        for (Attribute *attribute : object->attributes())
            if (dynamic_cast<AttributeLink *>(attribute) || dynamic_cast<AttributeLinkList *>(attribute))
                attribute->resolveLinks(this);
    restored.resolve(this);
    for (DocumentObject *object : broughtBack)
        resolveWaitingReferrers(object->id());

    if (undoing) {
        // Undo announces in reverse: objects brought back as A, B are reported as B, A.
        for (auto it = broughtBack.rbegin(); it != broughtBack.rend(); ++it)
            emit objectAdded(*it);
    } else {
        for (DocumentObject *object : broughtBack)
            emit objectAdded(object);
    }

    // Once every link of the step is found again: the objects brought back
    // and those whose links name them.
    {
        // An object can be reached both as one brought back and as a dependent of another; the set
        // makes sure it is told once.
        std::unordered_set<const DocumentObject *> told;
        const auto tell = [&told](DocumentObject *object) {
            if (object && told.insert(object).second)
                object->onLinksRestored();
        };
        for (DocumentObject *object : broughtBack) {
            tell(object);
            for (const UniqueId &dependent : m_graph.dependents(object->id()))
                tell(objectById(dependent));
        }
    }

    m_undoSuppressed = false;

    std::unordered_set<UniqueId> seen;
    // One recompute and one announcement per object: three snapshots of one object still give a
    // single call of each. Recompute comes first, so listeners see derived values that are up to
    // date. Objects the step removed are not found and are passed over.
    for (const auto &s : snapshots) {
        if (s.objectId.isNull() || (undoing && created.count(s.objectId)) || !seen.insert(s.objectId).second)
            continue;
        if (DocumentObject *object = objectById(s.objectId)) {
            object->recompute();
            object->notifyChanged();
        }
    }
}

DocumentObject *fallbackDesignLayer(const Document &document, const QString &preferred)
{
    const auto isLayer = [](const DocumentObject *object) {
        return object && object->typeName() == QLatin1String("DesignLayer");
    };
    // The preferred id counts only if it names an existing DesignLayer; otherwise the first layer
    // in document order is used, and null is returned when there is none.
    if (!preferred.isEmpty())
        if (DocumentObject *object = document.objectById(UniqueId::fromString(preferred)); isLayer(object))
            return object;
    for (const auto &object : document.objects())
        if (isLayer(object.get()))
            return object.get();
    return nullptr;
}

void Document::undo()
{
    if (m_undoStack.empty())
        return;
    // Changes still open become the newest step, and that is the one undone here.
    if (m_activeTransaction)
        commitTransaction();
    // The commit trims the stack and emits signals that others may act on, so it is checked again
    // before back() is called.
    if (m_undoStack.empty())
        return;
    // Taken off the stack before it is applied; its inverse goes onto the redo stack only when the
    // step is complete.
    std::unique_ptr<Transaction> entry = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    auto inverse = std::make_unique<Transaction>(entry->name());
    keepingAnActiveLayer(*this, [&] { applyEntry(*entry, *inverse, Direction::Undo); });
    m_redoStack.push_back(std::move(inverse));
    emit undone(entry->name());
}

void Document::redo()
{
    if (m_redoStack.empty())
        return;
    std::unique_ptr<Transaction> entry = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    // The inverse recorded here becomes the next undo entry, so undo and redo can alternate over
    // the same step.
    auto inverse = std::make_unique<Transaction>(entry->name());
    applyEntry(*entry, *inverse, Direction::Redo);
    m_undoStack.push_back(std::move(inverse));
    emit redone(entry->name());
}

QString Document::undoText() const
{
    return m_undoStack.empty() ? QString() : m_undoStack.back()->name();
}

QString Document::redoText() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back()->name();
}

QStringList Document::undoStackNames() const
{
    // Oldest step first; the last name is the one undoText() returns.
    QStringList names;
    for (const auto &t : m_undoStack)
        names.append(t->name());
    return names;
}

QStringList Document::redoStackNames() const
{
    QStringList names;
    for (const auto &t : m_redoStack)
        names.append(t->name());
    return names;
}

const Transaction *Document::undoTransactionAt(int index) const
{
    // Index 0 is the oldest entry and the last index the next to be undone. Negative values are
    // tested first, as -1 converted to size_t would be a huge number. The stack keeps ownership,
    // so the pointer is valid only while the entry stays there.
    return (index < 0 || size_t(index) >= m_undoStack.size()) ? nullptr : m_undoStack[size_t(index)].get();
}

const Transaction *Document::redoTransactionAt(int index) const
{
    return (index < 0 || size_t(index) >= m_redoStack.size()) ? nullptr : m_redoStack[size_t(index)].get();
}

void Document::setMaxUndoDepth(int depth)
{
    m_maxUndoDepth = depth;
    enforceUndoDepthLimit();
}

void Document::enforceUndoDepthLimit()
{
    // Zero or a negative depth means that no steps are kept, not that there is no limit. Otherwise
    // the oldest go first: with 5 entries and a limit of 3, the first 2 are erased.
    const size_t limit = m_maxUndoDepth > 0 ? size_t(m_maxUndoDepth) : 0;
    if (m_undoStack.size() > limit)
        m_undoStack.erase(m_undoStack.begin(), m_undoStack.begin() + std::ptrdiff_t(m_undoStack.size() - limit));
}

void Document::pushUndoTransaction(std::unique_ptr<Transaction> transaction)
{
    if (!transaction)
        return;
    // Becomes the next step to be undone. Unlike a commit it sends no signal and does not mark the
    // document modified.
    m_undoStack.push_back(std::move(transaction));
    enforceUndoDepthLimit();
}

void Document::pushRedoTransaction(std::unique_ptr<Transaction> transaction)
{
    if (transaction)
        m_redoStack.push_back(std::move(transaction));
}

void Document::clearRedos()
{
    m_redoStack.clear();
}

void Document::clearUndos()
{
    m_undoStack.clear();
    // Redo entries go too, as they continue from the history just dropped. An open transaction is
    // not affected.
    m_redoStack.clear();
}

} // namespace VRO
