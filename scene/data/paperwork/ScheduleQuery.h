#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/paperwork/ScheduleTableResult.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace VRO {

class Document;
class DocumentObject;
class ScheduleObject;

// One filter of a schedule's filter list.
struct ScheduleFilterSpec
{
    enum Op : qint32 { Equals = 0, NotEquals, Contains, Exists, Empty, Greater, Less };

    QString key;
    Op op = Equals;
    QString value;

    static QString opToString(Op op);
    // Unknown texts read as Equals.
    static Op opFromString(const QString &text);
    static QString opLabel(Op op);
};

// A schedule summarised by its group keys.
struct ScheduleResult
{
    struct GroupRow
    {
        QList<QString> values;
        qint32 count = 0;
    };

    QList<QString> groupKeys;
    QList<GroupRow> rows;
};

// Which document objects a schedule lists and what they show. Stateless.
class ScheduleQuery
{
public:
    static QString attributeDisplay(const DocumentObject *object, const QString &key);
    static double attributeNumber(const DocumentObject *object, const QString &key, bool &ok);

    // The objects of the schedule's source that pass its filters and bounds,
    // in document order (or in the order of `candidates` when given).
    static QList<DocumentObject *> matchingObjects(const ScheduleObject *schedule, Document *document);
    static QList<DocumentObject *> collectMatches(const ScheduleObject *schedule, Document *document,
                                                  const QList<DocumentObject *> *candidates);
    static bool couldAffect(const ScheduleObject *schedule, const DocumentObject *object);

    static ScheduleResult evaluate(const ScheduleObject *schedule, Document *document);
    static ScheduleTableResult evaluateTable(const ScheduleObject *schedule, Document *document,
                                             const QList<DocumentObject *> *candidates = nullptr);

    static QList<QPair<QString, QString>> availableKeys(const ScheduleObject *schedule, Document *document);
    static QString keyLabel(const ScheduleObject *schedule, Document *document, const QString &key);
};

// The ids of the objects that could belong to a schedule, in the order they
// joined.
class ScheduleCandidateSet
{
public:
    void clear();
    bool add(const UniqueId &id);
    bool remove(const UniqueId &id);
    void seed(const ScheduleObject *schedule, const Document *document);
    bool onAdded(const ScheduleObject *schedule, const DocumentObject *object);
    bool onChanged(const ScheduleObject *schedule, const DocumentObject *object);
    bool onAboutToRemove(const UniqueId &id) { return remove(id); }
    QList<DocumentObject *> resolve(const Document *document) const;

    QSet<UniqueId> ids;
    QList<UniqueId> order;
};

} // namespace VRO
