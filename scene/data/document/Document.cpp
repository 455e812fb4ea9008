/*
 * Holds a document's objects in an ordered owning list with an id index beside it, and keeps a
 * graph of which object links to which. Adding fills the list and index. Removing asks the graph
 * for the referrers, detaches them, drops the id from graph and index, and only then destroys the
 * object. Link registration can be deferred and is settled by the first removal, referrer or
 * container query. An open transaction records changes unless undo is suppressed, and bulk mode
 * gathers additions into a single signal. Edits advance a change serial besides setting the
 * modified flag.
 */
#include "scene/data/document/Document.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Transaction.h"
#include "diagnostics/lifecycle/Lifecycle.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <future>
#include <utility>

namespace VRO {

// A graph being built off the GUI thread; its end waits for the build.
struct Document::KeptLinkGraph
{
    // Held by pointer because DependencyGraph has its copy constructor deleted and so cannot be
    // returned from the thread by value. An exception thrown during the build is stored here too
    // and comes out of get().
    std::future<std::unique_ptr<DependencyGraph>> graph;
};

Document::Document(QObject *parent)
    : QObject(parent)
    , m_graph(this)
{
    // Ids travel in signal arguments.
    registerUniqueIdMetaTypes();
}

Document::~Document()
{
    // If releaseSome() has already run in part, this count still includes the slots it emptied,
    // since the list is not shortened until the last one is done.
    lifecycle::Span(QStringLiteral("shutdown ~Document"), QString::number(m_objects.size())).end();
    // A negative budget means no time limit, so this finishes whatever earlier calls left over.
    releaseSome(-1);
}

// Tears the document down in slices: true means everything is gone, false means call again. The
// clock is read once per 64 objects, so a slice can overrun its budget by up to that many
// destructions. With 200 objects and a budget of 0, calls stop at 64, 128 and 192, and the fourth
// returns true.
bool Document::releaseSome(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    if (m_releasedUpTo < 0) {
        // Reverse declaration order, objects last and in document order; nothing
        // is signalled and the open transaction is simply dropped.
        m_graph.clear();
        m_pendingBulkObjects.clear();
        m_activeTransaction.reset();
        m_redoStack.clear();
        m_undoStack.clear();
        // Emptied before any object is destroyed, so a lookup made during the teardown finds
        // nothing rather than a pointer to a freed object.
        m_objectsById.clear();
        m_activeDesignLayer = m_activeObjectType = m_activeDepartment = m_activeContainer = nullptr;
        m_releasedUpTo = 0;
    }
    const qsizetype count = qsizetype(m_objects.size());
    while (m_releasedUpTo < count) {
        // The slot is emptied but stays in the list, which keeps the count and the resume position
        // valid from one call to the next.
        m_objects[size_t(m_releasedUpTo++)].reset();
        if (budgetNs >= 0 && (m_releasedUpTo & 63) == 0 && m_releasedUpTo < count && clock.nsecsElapsed() >= budgetNs)
            return false;
    }
    m_objects.clear();
    return true;
}

// --- objects

DocumentObject *Document::addObject(std::unique_ptr<DocumentObject> owned)
{
    if (!owned)
        return nullptr;
    // The raw pointer is taken now because ownership moves into the list below, and the index, the
    // signal and the caller need it after that.
    DocumentObject *object = owned.get();
    object->setOwnerDocument(this);
    *m_objectsById.insert(object->id(), object).first = object;
    m_objects.push_back(std::move(owned));
    // The creation is recorded with an empty attribute map, so values set later are not part of
    // this entry.
    if (m_activeTransaction && !m_undoSuppressed)
        m_activeTransaction->recordCreation(object->id(), object->typeName(), QVariantMap());
    if (m_bulkAdding)
        m_pendingBulkObjects.append(object);
    else
        emit objectAdded(object);
    markModified();
    return object;
}

void Document::reserveObjects(size_t count)
{
    m_objects.reserve(count);
    m_objectsById.reserve(count);
}

DocumentObject *Document::objectById(const UniqueId &id) const
{
    DocumentObject *const *found = m_objectsById.find(id);
    return found ? *found : nullptr;
}

void Document::removeObject(const UniqueId &idRef)
{
    const UniqueId id = idRef; // the caller may pass the leaving object's own id
    if (m_linkDependenciesDeferred)
        registerLinkDependencies();
    DocumentObject *const *found = m_objectsById.find(id);
    if (!found)
        return;
    DocumentObject *object = *found;
    emit aboutToRecordRemoval(object);
    if (objectById(id) != object)
        return; // a listener removed it meanwhile

    unlinkForRemoval(id, object);
    if (m_bulkAdding)
        m_pendingBulkObjects.removeAll(object);

    auto it = std::find_if(m_objects.begin(), m_objects.end(),
                           [object](const std::unique_ptr<DocumentObject> &p) { return p.get() == object; });
    if (it != m_objects.end()) {
        clearActivePointersFor(object);
        // Listeners get a living object here, although objectById() no longer finds it. By the
        // time objectRemoved goes out the object has been destroyed, which is why that signal
        // carries only the id.
        emit aboutToRemoveObject(object);
        // Look again: a listener may have changed the list.
        it = std::find_if(m_objects.begin(), m_objects.end(),
                          [object](const std::unique_ptr<DocumentObject> &p) { return p.get() == object; });
        if (it != m_objects.end())
            m_objects.erase(it);
    }
    emit objectRemoved(id);
    markModified();
}

void Document::removeObjects(const QList<UniqueId> &idsIn)
{
    if (idsIn.isEmpty())
        return;
    if (m_linkDependenciesDeferred)
        registerLinkDependencies();

    // The vector keeps the caller's order for the signals, while the set drops repeats and serves
    // the lookups. Unknown ids enter neither: a list of A, A and an unknown id leaves one entry.
    std::vector<std::pair<UniqueId, DocumentObject *>> collected;
    std::unordered_set<UniqueId> ids;
    for (const UniqueId &id : idsIn) {
        DocumentObject *object = objectById(id);
        if (object && ids.insert(id).second)
            collected.emplace_back(id, object);
    }
    if (collected.empty())
        return;
    // Looked up again for each entry, because a listener called for an earlier one may have
    // removed this one. Only the pointer value is compared, so a destroyed object is not touched.
    for (const auto &[id, object] : collected)
        if (objectById(id) == object)
            emit aboutToRecordRemoval(object);
    // A listener may have removed some meanwhile.
    std::erase_if(collected, [this, &ids](const std::pair<UniqueId, DocumentObject *> &entry) {
        if (objectById(entry.first) == entry.second)
            return false;
        ids.erase(entry.first);
        return true;
    });
    if (collected.empty())
        return;

    // The whole batch is unlinked before anything is destroyed. If A links to B and A goes first,
    // A's edges leave the graph, so B no longer sees A as a referrer and A still holds its pointer
    // to B. That is harmless only because both stay alive until the list is erased below.
    for (const auto &[id, object] : collected) {
        unlinkForRemoval(id, object);
        clearActivePointersFor(object);
        emit aboutToRemoveObject(object);
    }
    if (m_bulkAdding && !m_pendingBulkObjects.isEmpty()) {
        // One pass over the pending list, however many objects go.
        std::unordered_set<const DocumentObject *> gone;
        for (const auto &entry : collected)
            gone.insert(entry.second);
        m_pendingBulkObjects.removeIf([&gone](DocumentObject *object) { return gone.count(object) != 0; });
    }
    eraseObjectsFromList(ids);
    for (const auto &entry : collected)
        emit objectRemoved(entry.first);
    markModified();
}

// Detaches an object from everything that refers to it, then takes its id out of the graph and the
// index. The object itself stays alive and in the list, and destroying it is the caller's part.
// With undo active the links are cleared as recorded changes; with undo suppressed they are only
// unresolved and their owners remembered.
void Document::unlinkForRemoval(const UniqueId &id, DocumentObject *object)
{
    // The referrers are gathered once: clearing one reference drops a count
    // in the graph, and asking again would miss the owner's other references.
    std::vector<DocumentObject *> referrers = referrersOf(object);
    if (!m_undoSuppressed) {
        // Ids are copied up front because a handler may destroy a referrer, and its id could not
        // be read from it afterwards.
        std::vector<UniqueId> referrerIds;
        referrerIds.reserve(referrers.size());
        for (DocumentObject *referrer : referrers)
            referrerIds.push_back(referrer->id());
        // A referrer that a handler removed meanwhile is skipped, by id.
        auto stillHere = [&](size_t i) { return objectById(referrerIds[i]) == referrers[i]; };
        // Two separate passes: each remaining referrer has dropped its membership before the first
        // one is told that the object is going.
        for (size_t i = 0; i < referrers.size(); ++i)
            if (stillHere(i))
                referrers[i]->removeMember(object);
        for (size_t i = 0; i < referrers.size(); ++i)
            if (stillHere(i))
                referrers[i]->onReferencedObjectRemoved(object);
        // Closes the gaps left by vanished referrers and keeps the order: with four referrers and
        // the second gone, the others move to places 0, 1 and 2 and the list shrinks to three.
        size_t kept = 0;
        for (size_t i = 0; i < referrers.size(); ++i)
            if (stillHere(i))
                referrers[kept++] = referrers[i];
        referrers.resize(kept);
        clearReferencesTo(object, referrers);
        // Recorded after the links to the object were cleared, so the deletion follows those
        // changes in the transaction. It must also come while the object is alive, since its
        // attribute values are read here.
        if (m_activeTransaction)
            m_activeTransaction->recordDeletion(id, object->typeName(), object->attributesToVariantMap(),
                                                UniqueId::createNull());
    } else {
        unresolveReferrers(object, referrers);
    }
    m_graph.removeAllDependencies(id);
    m_objectsById.erase(id);
}

void Document::settleLinkDependencies() const
{
    // A query asked before the post-open registration would answer from an
    // empty graph: text on a sheet, say, would be laid out as design text and
    // kept so. Documents are never made const, so registering here is sound.
    if (m_linkDependenciesDeferred)
        const_cast<Document *>(this)->registerLinkDependencies();
}

// Returns a list of its own, so callers may change links and the graph while walking it. An owner
// appears once however many of its links point at the object, and an object that links to itself
// can be among its own referrers.
std::vector<DocumentObject *> Document::referrersOf(const DocumentObject *object) const
{
    settleLinkDependencies();
    std::vector<DocumentObject *> referrers;
    for (const UniqueId &dependent : m_graph.dependents(object->id()))
        if (DocumentObject *referrer = objectById(dependent))
            referrers.push_back(referrer);
    return referrers;
}

void Document::eraseObjectsFromList(const std::unordered_set<UniqueId> &ids)
{
    if (ids.empty())
        return;
    // A stable partition keeps the surviving objects in document order and handles any number of
    // ids in one pass. The objects are destroyed by the erase that follows.
    auto keep = std::stable_partition(m_objects.begin(), m_objects.end(),
                                      [&ids](const std::unique_ptr<DocumentObject> &p) {
                                          return !ids.count(p->id());
                                      });
    m_objects.erase(keep, m_objects.end());
}

// Each pointer is set to null before its signal goes out, so a listener that reads the active
// object back does not get the leaving one.
void Document::clearActivePointersFor(DocumentObject *object)
{
    if (m_activeDesignLayer == object) {
        m_activeDesignLayer = nullptr;
        emit activeDesignLayerChanged(nullptr);
    }
    if (m_activeObjectType == object) {
        m_activeObjectType = nullptr;
        emit activeObjectTypeChanged(nullptr);
    }
    if (m_activeDepartment == object) {
        m_activeDepartment = nullptr;
        emit activeDepartmentChanged(nullptr);
    }
    if (m_activeContainer == object) {
        m_activeContainer = nullptr;
        emit activeContainerChanged(nullptr);
    }
}

void Document::clearReferencesTo(DocumentObject *object, const std::vector<DocumentObject *> &referrers)
{
    // Whatever link still points at the leaving object (built-in ones that no
    // override handled) is cleared as an ordinary, recorded change, so that no
    // pointer outlives the object and undo puts the links back.
    for (DocumentObject *referrer : referrers) {
        // A link from the object to itself is left alone: it goes with the object, and the
        // deletion record then still contains it.
        if (referrer == object)
            continue;
        for (Attribute *attribute : referrer->attributes()) {
            if (auto *link = dynamic_cast<AttributeLink *>(attribute)) {
                if (link->linkedObject() == object)
                    link->clearLink();
            } else if (auto *list = dynamic_cast<AttributeLinkList *>(attribute)) {
                list->removeAllLinksTo(object);
            }
        }
    }
}

// The counterpart of clearReferencesTo() for when undo is suppressed. Nothing is recorded; the
// affected owners are instead noted under the leaving id, so that resolveWaitingReferrers() can
// reconnect them if an object with that id appears again.
void Document::unresolveReferrers(DocumentObject *object, const std::vector<DocumentObject *> &referrers)
{
    const UniqueId id = object->id();
    for (DocumentObject *referrer : referrers) {
        if (referrer == object)
            continue;
        bool touched = false;
        for (Attribute *attribute : referrer->attributes()) {
            if (auto *link = dynamic_cast<AttributeLink *>(attribute)) {
                if (link->linkedObject() == object) {
                    link->unresolve();
                    touched = true;
                }
            } else if (auto *list = dynamic_cast<AttributeLinkList *>(attribute)) {
                const auto &pointers = list->linkedObjects();
                if (std::find(pointers.begin(), pointers.end(), object) != pointers.end()) {
                    list->unresolve(object);
                    touched = true;
                }
            }
        }
        // One entry per owner, even if several of its attributes pointed at the object, because
        // resolving later goes through all of the owner's attributes anyway.
        if (touched)
            m_waitingReferrers[id].push_back(referrer->id());
    }
}

void Document::resolveWaitingReferrers(const UniqueId &id)
{
    auto it = m_waitingReferrers.find(id);
    if (it == m_waitingReferrers.end())
        return;
    // The list is moved out and its entry erased before any link is resolved, so the loop does not
    // depend on the map if resolving changes it.
    const std::vector<UniqueId> referrers = std::move(it->second);
    m_waitingReferrers.erase(it);
    for (const UniqueId &referrerId : referrers)
        if (DocumentObject *referrer = objectById(referrerId))
            for (Attribute *attribute : referrer->attributes())
                attribute->resolveLinks(this);
}

void Document::registerLinkDependencies()
{
    if (!m_linkDependenciesDeferred)
        return;
    // Cleared before the work starts, so a query that arrives during the registration returns at
    // once instead of starting it again.
    m_linkDependenciesDeferred = false;
    // Links gathered as the file was read stand while nothing has touched
    // the graph since; the walk below counts them all again otherwise.
    if (const std::unique_ptr<KeptLinkGraph> kept = std::move(m_keptLinkGraph)) {
        std::unique_ptr<DependencyGraph> built;
        try {
            // Waits here if the build is still running.
            built = kept->graph.get();
        } catch (const std::exception &) {
            // Out of memory on the way: the walk below counts them instead.
        }
        // An unchanged edit count proves that no link was registered or dropped since the edges
        // were handed over. If it differs, the built graph is out of date and is discarded.
        if (built && m_graph.edits() == m_keptLinkEdgesAt) {
            m_graph.adopt(std::move(*built));
            return;
        }
    }
    // Links set while registration was deferred are counted again below.
    m_graph.clear();
    // Starting from an empty graph matters because edges count references. A link already
    // registered once would be counted as 2 by the walk, and removing it would leave an edge
    // behind.
    m_graph.reserve(m_objects.size());
    for (const auto &object : m_objects)
    {
        const UniqueId owner = object->id();
        object->forEachLinkAttribute([this, &owner](Attribute *link) { link->registerLinkDependenciesOf(this, owner); });
    }
}

// Completes the deferred registration from edges the caller already has, without walking the
// objects. The blocks replace the whole graph, so they must hold all the links. Once registration
// has taken place the call does nothing, which protects the live graph.
void Document::registerLinkEdges(const std::vector<std::vector<LinkEdge>> &blocks)
{
    if (!m_linkDependenciesDeferred)
        return;
    m_linkDependenciesDeferred = false;
    m_keptLinkGraph.reset();
    m_graph.assign(blocks);
}

void Document::keepLinkEdges(std::vector<std::vector<LinkEdge>> blocks)
{
    if (!m_linkDependenciesDeferred)
        return;
    // Remembers the state of the graph these edges belong to; registerLinkDependencies() accepts
    // the built graph only if this count still matches.
    m_keptLinkEdgesAt = m_graph.edits();
    // Dropping an earlier build waits for its thread to finish.
    m_keptLinkGraph.reset();
    // With no edges nothing is kept, and the later registration walks the objects instead.
    if (blocks.empty())
        return;
    // Only the edges are read there: the graph is the thread's own until it
    // is handed over.
    m_keptLinkGraph = std::make_unique<KeptLinkGraph>();
    // The blocks are moved into the task, so the thread shares no data with the caller, and the
    // graph is built with a null document.
    m_keptLinkGraph->graph = std::async(std::launch::async, [edges = std::move(blocks)] {
        auto graph = std::make_unique<DependencyGraph>(nullptr);
        graph->assign(edges);
        return graph;
    });
}

void Document::recomputeFrom(DocumentObject *object)
{
    if (!object)
        return;
    std::vector<DocumentObject *> order = m_graph.recomputationOrder(object->id());
    // The graph's order leaves the start out unless it sits on a cycle, and
    // drops cycles altogether; an owner and its generated children always
    // form one, so without this the owner would never recompute.
    if (std::find(order.begin(), order.end(), object) == order.end())
        order.insert(order.begin(), object);
    ++m_changeSerial;
    // Each object is recomputed and announced before the next one starts, so its listeners may
    // still see old results in objects later in the order.
    for (DocumentObject *each : order) {
        each->recompute();
        each->purgeTouched();
        each->notifyChanged();
    }
}

// Bulk mode is a flag, not a counter, so calls do not nest: a second begin forgets the objects
// gathered so far.
void Document::beginBulkAdd()
{
    m_bulkAdding = true;
    m_pendingBulkObjects.clear();
}

void Document::endBulkAdd()
{
    m_bulkAdding = false;
    // The flag is down and the list moved out before the signal, so an object added by a listener
    // is announced on its own. The signal is sent even when nothing was added.
    const QList<DocumentObject *> added = std::move(m_pendingBulkObjects);
    m_pendingBulkObjects.clear();
    emit bulkObjectsAdded(added);
}

// --- containers

void Document::setActiveContainer(DocumentObject *container)
{
    if (container == m_activeContainer)
        return;
    m_activeContainer = container;
    emit activeContainerChanged(container);
}

void Document::addToActiveContainer(DocumentObject *object)
{
    if (!object || !m_activeContainer)
        return;
    if (m_activeContainer->acceptsMember(object) && !m_activeContainer->containsMember(object))
        m_activeContainer->addMember(object);
}

DocumentObject *Document::containerOf(const DocumentObject *object) const
{
    if (!object)
        return nullptr;
    settleLinkDependencies();
    auto *mutableObject = const_cast<DocumentObject *>(object);
    // Being a dependent only means that some link points at the object, so each candidate is asked
    // whether it really holds it as a member. The first to say yes is returned.
    for (const UniqueId &dependent : m_graph.dependents(object->id()))
        if (DocumentObject *candidate = objectById(dependent))
            if (candidate->containsMember(mutableObject))
                return candidate;
    return nullptr;
}

void Document::detachFromContainers(DocumentObject *object)
{
    if (!object)
        return;
    // Every referrer is asked, container or not. The loop runs over a copied list, so removals may
    // change the graph meanwhile.
    for (DocumentObject *candidate : referrersOf(object))
        candidate->removeMember(object);
}

// --- active organisation

void Document::setActiveDesignLayer(DocumentObject *layer)
{
    if (layer == m_activeDesignLayer)
        return;
    m_activeDesignLayer = layer;
    emit activeDesignLayerChanged(layer);
}

void Document::setActiveObjectType(DocumentObject *type)
{
    if (type == m_activeObjectType)
        return;
    m_activeObjectType = type;
    emit activeObjectTypeChanged(type);
}

void Document::setActiveDepartment(DocumentObject *department)
{
    if (department == m_activeDepartment)
        return;
    m_activeDepartment = department;
    emit activeDepartmentChanged(department);
}

// --- modified flag and view state

void Document::setModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit documentModified(modified);
}

void Document::markModified()
{
    // Advances even when the document is already modified: three calls on an unmodified document
    // raise the serial by three but emit documentModified once.
    ++m_changeSerial;
    setModified(true);
}

// A slot outside the stored range yields a default-constructed view, and setFrameView() ignores
// such a slot.
Document::FrameView Document::frameView(int slot) const
{
    if (slot < 0 || slot >= int(m_frameViews.size()))
        return FrameView();
    return m_frameViews[size_t(slot)];
}

void Document::setFrameView(int slot, const FrameView &view)
{
    if (slot < 0 || slot >= int(m_frameViews.size()))
        return;
    m_frameViews[size_t(slot)] = view;
}

// Slot 0 gets a view that is valid and otherwise default. Other numbers get an orthographic 3D
// view, with set angles for 1 and 2 and the default angles of FrameView for the rest.
Document::FrameView Document::defaultFrameView(int slot)
{
    FrameView view;
    view.valid = true;
    if (slot == 0)
        return view;
    view.is3D = true;
    view.ortho = true;
    if (slot == 1) {
        view.yaw = 0.0;
        view.pitch = 0.0;
    } else if (slot == 2) {
        view.yaw = -90.0;
        view.pitch = 0.0;
    }
    return view;
}

// --- attribute hooks

void Document::signalAttributeChanged(Attribute *attribute)
{
    // Counted even while undo is suppressed: the value changed all the same.
    ++m_changeSerial;
    if (m_undoSuppressed || !attribute)
        return;
    markModified();
    // During a bulk add the document is marked modified, but the attribute and its owner are
    // neither stamped nor announced one by one.
    if (m_bulkAdding)
        return;
    attribute->setModifiedTime(quint32(QDateTime::currentSecsSinceEpoch()));
    if (DocumentObject *object = attribute->owningObject()) {
        object->stampModified();
        object->notifyChanged();
    }
}

void Document::recordAttributeSnapshot(Attribute *attribute)
{
    // Without an open transaction, or while undo is suppressed, the change leaves no record.
    if (m_activeTransaction && !m_undoSuppressed)
        m_activeTransaction->recordSnapshot(attribute);
}

} // namespace VRO
