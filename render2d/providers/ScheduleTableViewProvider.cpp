/*
 * Keeps a schedule table's rows in step with the document without gathering the candidate objects
 * afresh on each change. Seeding builds the candidate set, and object signals and transactions
 * then edit it in place. A change that matters ends in scheduleReeval, which folds a burst of
 * requests into one later runReeval; that evaluates the schedule over the candidates, hands the
 * result to the table and redraws. A change to the schedule's source settings, or a different
 * linked schedule, discards the set and seeds it anew.
 */
#include "render2d/providers/ScheduleTableViewProvider.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DependencyGraph.h"
#include "scene/data/document/Transaction.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QSet>
#include <algorithm>
#include <QTimer>

namespace VRO {

namespace {

constexpr int kRetryMs = 50;

// A change to one of these on the linked schedule makes the candidate set stale as a whole, so it
// leads to a new seed instead of an edit of single entries.
const QSet<QString> &scheduleSourceKeys()
{
    static const QSet<QString> keys{QStringLiteral("ScheduleObjectType"), QStringLiteral("ScheduleIncludeSubtypes"),
                                    QStringLiteral("ScheduleSourceKind"),  QStringLiteral("ScheduleSourceValue"),
                                    QStringLiteral("ScheduleSourceIds"),   QStringLiteral("ScheduleFilterExpr")};
    return keys;
}

// The newest entry has the highest index: with three names it is index 2. An empty stack gives
// null, which onTransactionChanged takes as nothing to do.
const Transaction *newestUndo(const Document *document)
{
    const int n = int(document->undoStackNames().size());
    return n > 0 ? document->undoTransactionAt(n - 1) : nullptr;
}

const Transaction *newestRedo(const Document *document)
{
    const int n = int(document->redoStackNames().size());
    return n > 0 ? document->redoTransactionAt(n - 1) : nullptr;
}

} // namespace

ScheduleTableViewProvider::ScheduleTableViewProvider(ScheduleTableObject *table, Scene2DRenderer *renderer,
                                                     QObject *parent)
    : GroupViewProvider(table, renderer, parent)
    , m_table(table)
{
    if (table) {
        connect(table, &DocumentObject::objectChanged, this, [this] {
            // Regenerating the children may make the table signal a change again; the
            // isRegenerating test keeps that from calling regenerateChildren from within itself.
            if (!m_table || m_table->isRegenerating() || bulkSuppressed())
                return;
            m_table->regenerateChildren();
            if (m_table->isLive())
                scheduleReeval();
        });
        connect(table, &ScheduleTableObject::outOfDateChanged, this, [this] { update2DRepresentation(); });
    }
    scheduleReeval();
}

ScheduleTableViewProvider::~ScheduleTableViewProvider()
{
    for (const QMetaObject::Connection &c : std::as_const(m_candidateConnections))
        disconnect(c);
    disconnect(m_scheduleConnection);
}

void ScheduleTableViewProvider::scheduleReeval()
{
    // One run is enough for a burst: ten changes before control returns to the event loop start
    // one timer and cost one evaluation.
    if (m_reevalPending)
        return;
    m_reevalPending = true;
    QTimer::singleShot(0, this, [this] { runReeval(); });
}

void ScheduleTableViewProvider::runReeval()
{
    // Cleared before the work, so that a request raised while the table is being evaluated starts
    // another run instead of being swallowed.
    m_reevalPending = false;
    ScheduleObject *schedule = m_table ? m_table->linkedSchedule() : nullptr;
    if (!schedule)
        return;
    Document *document = m_table->document();
    if (!document)
        return;
    if (document->hasActiveTransaction()) {
        // The flag goes back up while waiting, so further requests add no timers of their own. The
        // check repeats every 50 ms until no transaction is open, and the rows are then evaluated
        // once.
        m_reevalPending = true;
        QTimer::singleShot(kRetryMs, this, [this] { runReeval(); });
        return;
    }
    // Has to precede resolve, which would otherwise read candidates gathered for an earlier
    // schedule or earlier source settings.
    seedIfNeeded(schedule, document);
    const QList<DocumentObject *> objects = m_candidates.resolve(document);
    ++m_evaluations;
    m_table->applyLiveResult(ScheduleQuery::evaluateTable(schedule, document, &objects));
    // An in-place refresh writes its cells unsignalled; draw them now.
    update2DRepresentation();
}

void ScheduleTableViewProvider::seedIfNeeded(ScheduleObject *schedule, Document *document)
{
    // When the remembered schedule is null, a real schedule counts as different and forces a seed;
    // two nulls count as the same.
    const bool sameSchedule = m_seededSchedule ? schedule == m_seededSchedule.data() : schedule == nullptr;
    if (m_seeded && !m_reseedRequested && sameSchedule)
        return;
    m_reseedRequested = false;
    // Emptying the list alone would leave the old signals attached, and objects no longer listed
    // would go on calling onCandidateChanged.
    for (const QMetaObject::Connection &c : std::as_const(m_candidateConnections))
        disconnect(c);
    m_candidateConnections.clear();
    m_candidates.clear();
    m_candidates.seed(schedule, document);
    for (const UniqueId &id : std::as_const(m_candidates.order))
        connectCandidate(id);
    disconnect(m_scheduleConnection);
    if (schedule)
        m_scheduleConnection = connect(schedule, &DocumentObject::objectChanged, this, [this] { scheduleReeval(); });
    // Done once and not again on a later seed, since a second wiring would handle each commit,
    // undo and removal twice.
    if (!m_documentWired && document)
        wireDocumentSignals(document);
    m_seeded = true;
    m_seededSchedule = schedule;
}

void ScheduleTableViewProvider::wireDocumentSignals(Document *document)
{
    m_documentWired = true;
    connect(document, &Document::transactionCommitted, this,
            [this, document] { onTransactionChanged(newestUndo(document)); });
    // An undone transaction has moved to the redo stack, so it is looked up there. A redone one is
    // back on the undo stack, the same place as a fresh commit.
    connect(document, &Document::undone, this, [this, document] { onTransactionChanged(newestRedo(document)); });
    connect(document, &Document::redone, this, [this, document] { onTransactionChanged(newestUndo(document)); });
    connect(document, &Document::aboutToRemoveObject, this, [this](DocumentObject *object) {
        if (!object || !m_candidates.ids.contains(object->id()))
            return;
        // The object still exists at this signal, so its id can be read; the entry and its
        // connection go now, before the evaluation resolves ids to objects again.
        m_candidates.onAboutToRemove(object->id());
        disconnectCandidate(object->id());
        scheduleReeval();
    });
}

void ScheduleTableViewProvider::connectCandidate(const UniqueId &id)
{
    // Keeps to one connection per id, however often an object is offered, so that a single change
    // is not handled twice.
    if (m_candidateConnections.contains(id) || !m_table)
        return;
    const Document *document = m_table->document();
    DocumentObject *object = document ? document->objectById(id) : nullptr;
    if (!object)
        return;
    m_candidateConnections.insert(id, connect(object, &DocumentObject::objectChanged, this,
                                              [this, object] { onCandidateChanged(object); }));
}

void ScheduleTableViewProvider::disconnectCandidate(const UniqueId &id)
{
    const auto it = m_candidateConnections.find(id);
    if (it == m_candidateConnections.end())
        return;
    disconnect(*it);
    m_candidateConnections.erase(it);
}

void ScheduleTableViewProvider::onCandidateChanged(DocumentObject *object)
{
    ScheduleObject *schedule = m_table ? m_table->linkedSchedule() : nullptr;
    if (!schedule || !object)
        return;
    m_candidates.onChanged(schedule, object);
    // The update above may have dropped the object from the set. Its signal is then cut, and the
    // evaluation still runs because a row may have to go.
    if (!m_candidates.ids.contains(object->id()))
        disconnectCandidate(object->id());
    scheduleReeval();
}

bool ScheduleTableViewProvider::isTopLevelCandidate(const DocumentObject *object)
{
    const auto *scene = qobject_cast<const SceneObject *>(object);
    if (!scene || qobject_cast<const ScheduleTableObject *>(object))
        return false;
    // Both halves of each link are tested: an id whose object is not resolved still marks the
    // object as having a parent, so it is not top level.
    return !scene->parentGroupLink().linkedObject() && scene->parentGroupLink().linkedId().isNull() &&
           !scene->parentAssetLink().linkedObject() && scene->parentAssetLink().linkedId().isNull();
}

bool ScheduleTableViewProvider::touchesListedLoad(const Transaction *transaction, Document *document) const
{
    // Tells whether a transaction may change the load of a listed rig member that it did not touch
    // itself. With no member among the candidates there is no such load, and the walk below is
    // spared.
    const bool listsMembers = std::any_of(m_candidates.ids.cbegin(), m_candidates.ids.cend(), [&](const UniqueId &id) {
        return qobject_cast<const RigMemberObject *>(document->objectById(id)) != nullptr;
    });
    if (!listsMembers)
        return false;
    // Bounds the walk through what follows a touched object (a member's or a
    // fixture's linked equipment, the type behind it); past it, assume the
    // worst.
    constexpr int kDepth = 3;
    constexpr qsizetype kVisited = 256;
    auto touches = [&](const UniqueId &id) {
        DocumentObject *start = document->objectById(id);
        // A hang made, changed or taken away, or an object gone with its
        // hangs: what it hung on is no longer known, so every row may move.
        if (!start || qobject_cast<const Connection *>(start))
            return true;
        QSet<UniqueId> seen{id};
        QList<DocumentObject *> level{start};
        // Goes breadth first: the three passes look at the touched object, then its dependents,
        // then theirs. Each object is tested both as a listed member and as something hanging from
        // one.
        for (int depth = 0; depth < kDepth && !level.isEmpty(); ++depth) {
            QList<DocumentObject *> next;
            for (DocumentObject *object : std::as_const(level)) {
                if (m_candidates.ids.contains(object->id()) && qobject_cast<const RigMemberObject *>(object))
                    return true;
                if (auto *scene = qobject_cast<SceneObject *>(object)) {
                    for (const Connection *hang : hangingConnectionsOf(document, scene))
                        if (m_candidates.ids.contains(hang->toObject().linkedId()))
                            return true;
                }
                for (const UniqueId &dependent : document->dependencyGraph().dependents(object->id())) {
                    // Ids are marked when found, so a dependent shared by two objects, or a cycle
                    // in the graph, is not queued again.
                    if (seen.contains(dependent))
                        continue;
                    seen.insert(dependent);
                    // The touched object itself is in seen, so the 256th distinct dependent brings
                    // the size to 257 and ends the walk with true.
                    if (seen.size() > kVisited)
                        return true;
                    if (DocumentObject *d = document->objectById(dependent))
                        next.append(d);
                }
            }
            level = std::move(next);
        }
        return false;
    };
    for (const Transaction::ObjectCreation &c : transaction->creations())
        if (touches(c.objectId))
            return true;
    for (const Transaction::ObjectDeletion &d : transaction->deletions())
        if (touches(d.objectId))
            return true;
    for (const Transaction::AttributeSnapshot &s : transaction->snapshots())
        if (touches(s.objectId))
            return true;
    return false;
}

void ScheduleTableViewProvider::onTransactionChanged(const Transaction *transaction)
{
    ScheduleObject *schedule = m_table ? m_table->linkedSchedule() : nullptr;
    Document *document = m_table ? m_table->document() : nullptr;
    if (!transaction || !schedule || !document)
        return;
    // Checked before the candidates are edited one by one: the coming seed rebuilds the whole set,
    // so such edits would be wasted.
    for (const Transaction::AttributeSnapshot &s : transaction->snapshots()) {
        if (s.objectId == schedule->id() && scheduleSourceKeys().contains(s.propertyName)) {
            m_reseedRequested = true;
            scheduleReeval();
            return;
        }
    }
    bool relevant = false;
    if (!m_seeded) {
        relevant = m_reseedRequested;
    } else if (m_reseedRequested) {
        relevant = true;
    } else {
        // Sorts one touched id into the set. A matching object is updated, or added and connected;
        // a listed one that no longer matches is removed. After the undo of a creation the id is
        // still among the creations but objectById gives null, so it takes the removal branch and
        // its row goes.
        auto consider = [&](const UniqueId &id) {
            if (id == schedule->id())
                return;
            DocumentObject *object = document->objectById(id);
            if (object && isTopLevelCandidate(object) && ScheduleQuery::couldAffect(schedule, object)) {
                relevant = true;
                if (m_candidates.ids.contains(id)) {
                    m_candidates.onChanged(schedule, object);
                } else {
                    m_candidates.onAdded(schedule, object);
                    connectCandidate(id);
                }
            } else if (m_candidates.ids.contains(id)) {
                relevant = true;
                m_candidates.onAboutToRemove(id);
                disconnectCandidate(id);
            }
        };
        // The three lists are walked to the end even once relevant is true, because consider also
        // keeps the candidate set right, and stopping early would leave later ids out of step.
        for (const Transaction::ObjectCreation &c : transaction->creations())
            consider(c.objectId);
        for (const Transaction::ObjectDeletion &d : transaction->deletions())
            consider(d.objectId);
        for (const Transaction::AttributeSnapshot &s : transaction->snapshots())
            consider(s.objectId);
        // A listed member's load follows what hangs on it: a hang, or a
        // weight or name of what hangs there, changes its row without
        // touching it. Anything else leaves the rows as they are, which
        // spares a large rig's truss list an evaluation on every step.
        if (!relevant && touchesListedLoad(transaction, document))
            relevant = true;
    }
    if (relevant)
        scheduleReeval();
}

} // namespace VRO
