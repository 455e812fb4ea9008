#pragma once

#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/paperwork/ScheduleQuery.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

namespace VRO {

class Document;
class ScheduleObject;
class ScheduleTableObject;
class Transaction;

// A schedule table on a sheet: its children regenerate with it, and a live
// table re-evaluates its schedule over the objects that could belong to it,
// after the steps that touch them, never inside an open step.
class ScheduleTableViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    ScheduleTableViewProvider(ScheduleTableObject *table, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~ScheduleTableViewProvider() override;

    void scheduleReeval();
    void runReeval();
    void seedIfNeeded(ScheduleObject *schedule, Document *document);
    void connectCandidate(const UniqueId &id);
    void disconnectCandidate(const UniqueId &id);
    void onCandidateChanged(DocumentObject *object);
    void onTransactionChanged(const Transaction *transaction);
    // Whether the step may change a listed rig member's load.
    bool touchesListedLoad(const Transaction *transaction, Document *document) const;
    void wireDocumentSignals(Document *document);
    static bool isTopLevelCandidate(const DocumentObject *object);

    const ScheduleCandidateSet &candidates() const { return m_candidates; }
    // Evaluations run so far (for tests and benchmarks of the coalescing).
    int evaluationCount() const { return m_evaluations; }

private:
    QPointer<ScheduleTableObject> m_table;
    ScheduleCandidateSet m_candidates;
    QHash<UniqueId, QMetaObject::Connection> m_candidateConnections;
    QMetaObject::Connection m_scheduleConnection;
    bool m_documentWired = false;
    bool m_reevalPending = false;
    bool m_seeded = false;
    bool m_reseedRequested = false;
    QPointer<ScheduleObject> m_seededSchedule;
    int m_evaluations = 0;
};

} // namespace VRO
