#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/paperwork/ScheduleTableResult.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace VRO {

class Document;
class DocumentObject;
class ScheduleObject;
class Viewport;
struct ScheduleExprResolver;
enum class QuantityKind : int;

// One summary column of a grouped summary.
struct ScheduleColumnSpec
{
    enum Agg : qint32 { Sum = 0, Min, Max, Avg, List };

    QString key;
    QString label;
    Agg agg = Sum;

    static QString aggToString(Agg agg);
    // Trimmed and case-blind; "concat" is a list, anything unknown a sum.
    static Agg aggFromString(const QString &text);
};

// One filter of a schedule's filter list.
struct ScheduleFilterSpec
{
    enum Op : qint32 { Equals = 0, NotEquals, Contains, Exists, Empty, Greater, Less };

    QString key;
    Op op = Equals;
    QString value;

    static QString opToString(Op op);
    // Trimmed and case-blind; unknown texts read as Equals.
    static Op opFromString(const QString &text);
    static QString opLabel(Op op);
};

// One group of a grouped summary.
struct ScheduleGroupRow
{
    QStringList groupValues;
    qint32 count = 0;
    // One per summary column; null where the group had no number.
    QList<QVariant> values;
};

// A schedule summarised by its group keys.
struct ScheduleResult
{
    QStringList groupKeys;
    QStringList groupLabels;
    QList<ScheduleColumnSpec> columns;
    QList<ScheduleGroupRow> rows;
    qint32 total = 0;
};

// Which document objects a schedule lists and what they show. Stateless.
class ScheduleQuery
{
public:
    static QString attributeDisplay(const DocumentObject *object, const QString &key);
    static double attributeNumber(const DocumentObject *object, const QString &key, bool &ok);
    // The label of what the object hangs from, or empty.
    static QString hostName(const DocumentObject *object, Document *document);

    // The value layer the table evaluation and filter expressions read:
    // short keys ("type", " Host ") are normalised, attributes are read on
    // the object's field host with loose names for texts.
    static QString normalizeKey(const QString &key);
    static QString fieldDisplay(const DocumentObject *object, Document *document, const QString &key,
                                QuantityKind *kind = nullptr);
    static double fieldNumber(const DocumentObject *object, Document *document, const QString &key, bool &ok);
    static ScheduleExprResolver makeExprResolver(const DocumentObject *object, Document *document);
    // Whole numbers below 1e15 as digits, else six significant digits.
    static QString formatNumber(double value);
    // -1, 0 or 1; case-insensitive with digit runs compared by value.
    static int naturalCompare(const QString &left, const QString &right);

    // The objects of the schedule's source that pass its filters, its
    // expression and its viewport bound, in document order.
    static QList<DocumentObject *> matchingObjects(const ScheduleObject *schedule, Document *document);
    static bool couldAffect(const ScheduleObject *schedule, const DocumentObject *object);
    static bool visibleInViewport(const DocumentObject *object, const Viewport *viewport);

    static ScheduleResult evaluate(const ScheduleObject *schedule, Document *document);
    static ScheduleTableResult evaluateTable(const ScheduleObject *schedule, Document *document,
                                             const QList<DocumentObject *> *candidates = nullptr);

    static QList<QPair<QString, QString>> availableKeys(const ScheduleObject *schedule, Document *document);
    static QString keyLabel(const ScheduleObject *schedule, Document *document, const QString &key);

private:
    // The table alone; evaluateTable adds what an empty result says of its filter.
    static ScheduleTableResult evaluateTableRows(const ScheduleObject *schedule, Document *document,
                                                 const QList<DocumentObject *> *candidates);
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
