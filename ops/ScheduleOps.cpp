/*
 * Turns schedules into table objects in a document, either as a frozen JSON grid or as a live
 * table that stays linked to its schedule. For a static table, scheduleGrid runs a temporary
 * query, flattens the result into text rows, and createScheduleTableFromGrid stores them. A live
 * table takes its result from the schedule directly and can be refreshed later. Both kinds receive
 * their content before buildChildren runs, and the size and sheet placement functions read the
 * built table, so they belong after it. Creating and updating open their own transaction; moving a
 * table on its sheet opens none.
 */
#include "ops/ScheduleOps.h"

#include "ops/OperationTransaction.h"
#include "ops/SheetRoom.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/paperwork/ScheduleTableObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>

namespace VRO::Ops {

namespace {

// The grid's query: the schedule's type, subtypes and viewport, grouped by
// the column keys and filtered by the column filters.
std::unique_ptr<ScheduleObject> queryFrom(const ScheduleObject *schedule)
{
    // This query object is never added to the document; it lives as long as the caller's
    // unique_ptr. Without a schedule it stays at its defaults.
    auto query = std::make_unique<ScheduleObject>();
    if (!schedule)
        return query;
    query->setScheduleObjectType(schedule->scheduleObjectType());
    query->setIncludeSubtypes(schedule->includeSubtypes());
    if (DocumentObject *viewport = schedule->scheduleViewport().linkedObject())
        query->scheduleViewport().setLink(viewport);
    const QList<ScheduleTableColumn> columns = schedule->tableColumnList();
    QStringList keys;
    QJsonArray filters;
    // Every key joins the grouping list, blank ones included, but a filter entry is written just
    // for a column with an operator. With no such column the filter text is an empty JSON array.
    for (const ScheduleTableColumn &column : columns) {
        keys.append(column.key);
        if (!column.filterOp.isEmpty())
            filters.append(QJsonObject{{QStringLiteral("key"), column.key},
                                       {QStringLiteral("op"), column.filterOp},
                                       {QStringLiteral("value"), column.filterValue}});
    }
    query->setGroupKeyList(keys);
    query->setScheduleFilters(QString::fromUtf8(QJsonDocument(filters).toJson(QJsonDocument::Compact)));
    return query;
}

// Numbers by value, anything else by the locale's collation; stable.
void sortGridRows(QList<QList<QString>> &rows, int column, int sort)
{
    // Two cells that both parse as numbers compare by value, so "9" comes before "10", which
    // character order would reverse. value() yields an empty string when a row has no such cell,
    // so a short row compares as blank text.
    auto compare = [column](const QList<QString> &a, const QList<QString> &b) {
        const QString left = a.value(column), right = b.value(column);
        bool leftNumber = false, rightNumber = false;
        const double x = left.toDouble(&leftNumber), y = right.toDouble(&rightNumber);
        if (leftNumber && rightNumber)
            return x < y ? -1 : (x > y ? 1 : 0);
        return QString::localeAwareCompare(left, right);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const QList<QString> &a, const QList<QString> &b) {
        const int order = compare(a, b);
        // Descending order flips the test instead of reversing the sorted rows, so rows with equal
        // cells keep their incoming order in both directions.
        return sort > 0 ? order < 0 : order > 0;
    });
}

ScheduleTableObject *newTable(Document *document)
{
    return document->addObject<ScheduleTableObject>();
}

} // namespace

bool scheduleGrid(const ScheduleObject *schedule, Document *document, QList<QString> &headers,
                  QList<QList<QString>> &rows, QList<double> &widths)
{
    headers.clear();
    rows.clear();
    widths.clear();
    if (!schedule || !document)
        return false;
    const QList<ScheduleTableColumn> columns = schedule->tableColumnList();
    if (columns.isEmpty())
        return false;
    const bool grouped = schedule->rowMode() == 0;
    // The first column with a nonzero sort decides the order and later ones are ignored. A
    // positive value sorts ascending, a negative one descending.
    int sortColumn = -1, sortValue = 0;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].sort != 0) {
            sortColumn = i;
            sortValue = columns[i].sort;
            break;
        }
    }
    const std::unique_ptr<ScheduleObject> query = queryFrom(schedule);
    if (grouped) {
        const ScheduleResult result = ScheduleQuery::evaluate(query.get(), document);
        // Group values come in the order of the non-empty keys.
        for (const ScheduleGroupRow &group : result.rows) {
            QList<QString> row;
            // Advances just on columns that have a key. With keys "a", "", "b" and group values x,
            // y the row becomes x, blank, y and then the count; the plain column index would pick
            // the wrong value after a blank column.
            int next = 0;
            for (const ScheduleTableColumn &column : columns)
                row.append(column.key.isEmpty() ? QString() : group.groupValues.value(next++));
            row.append(QString::number(group.count));
            rows.append(row);
        }
    } else {
        for (const DocumentObject *object : ScheduleQuery::matchingObjects(query.get(), document)) {
            QList<QString> row;
            for (const ScheduleTableColumn &column : columns)
                row.append(column.key.isEmpty() ? QString() : ScheduleQuery::attributeDisplay(object, column.key));
            rows.append(row);
        }
    }
    // Each row holds one cell per column, blank-key columns included, so the column index also
    // finds the cell to sort by. The count stands behind those cells and is never the sort key.
    if (sortColumn >= 0)
        sortGridRows(rows, sortColumn, sortValue);
    for (const ScheduleTableColumn &column : columns) {
        headers.append(ScheduleQuery::keyLabel(schedule, document, column.key));
        widths.append(column.width);
    }
    // Keeps headers and widths as long as the rows, which received a count cell above.
    if (grouped) {
        headers.append(QStringLiteral("Count"));
        widths.append(0.0);
    }
    return true;
}

ScheduleTableObject *createScheduleTableFromGrid(Document *document, const QList<QString> &headers,
                                                 const QList<QList<QString>> &rows, const QList<double> &widths,
                                                 const QPointF &position)
{
    if (!document || headers.isEmpty() || !allFinite({position.x(), position.y()}))
        return nullptr;
    QJsonArray jsonRows, jsonWidths;
    for (const QList<QString> &row : rows)
        jsonRows.append(QJsonArray::fromStringList(row));
    // JSON has no infinity or NaN, so a width that is not finite is stored as 0.0, which keeps the
    // widths aligned with the headers.
    for (double width : widths)
        jsonWidths.append(std::isfinite(width) ? width : 0.0);
    const QJsonObject grid{{QStringLiteral("headers"), QJsonArray::fromStringList(headers)},
                           {QStringLiteral("rows"), jsonRows},
                           {QStringLiteral("widths"), jsonWidths}};
    const QString json = QString::fromUtf8(QJsonDocument(grid).toJson(QJsonDocument::Compact));

    // Opened after the checks and the JSON are done, so a refused call starts no transaction.
    OperationTransaction transaction(document, QStringLiteral("Insert Schedule Table"));
    ScheduleTableObject *table = newTable(document);
    table->setScheduleTableGrid(json);
    table->setLocation({position.x(), position.y(), 0.0});
    table->buildChildren(document);
    return table;
}

ScheduleTableObject *createScheduleTable(Document *document, const ScheduleObject *schedule,
                                         const QPointF &position, bool live)
{
    if (!live) {
        QList<QString> headers;
        QList<QList<QString>> rows;
        QList<double> widths;
        if (!scheduleGrid(schedule, document, headers, rows, widths))
            return nullptr;
        // The position is not checked on this path until the callee does it, so a bad one still
        // yields null.
        return createScheduleTableFromGrid(document, headers, rows, widths, position);
    }
    if (!document || !schedule || schedule->tableColumnList().isEmpty() || !allFinite({position.x(), position.y()}))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Insert Schedule Table"));
    ScheduleTableObject *table = newTable(document);
    // The link takes a non-const pointer, hence the cast; no setter of the schedule is called
    // here.
    table->scheduleLink().setLink(const_cast<ScheduleObject *>(schedule));
    table->setLocation({position.x(), position.y(), 0.0});
    table->setLiveResult(ScheduleQuery::evaluateTable(schedule, document));
    table->buildChildren(document);
    return table;
}

bool moveScheduleTableClearOnSheet(Document *document, const GeneralSceneDescription *space,
                                   ScheduleTableObject *table)
{
    if (!document || !space || !space->isSheet() || !table)
        return true;
    const auto *sheet = qobject_cast<const PaperProperties *>(space->paperSetupLink().linkedObject());
    const QRectF bounds = table->worldBounds().normalized();
    // True covers every case with nothing to place, so false is left to mean that the sheet has no
    // room.
    if (!sheet || bounds.isEmpty())
        return true;
    const std::optional<QPointF> spot = placeClearOfSheetContent(document, sheet, bounds, table);
    if (!spot)
        return false;
    const glm::dvec3 at = table->location();
    // The spot is a top left corner, while the table's location need not be the corner of its
    // bounds, so the location shifts by the difference. With bounds starting at 100, a location of
    // 120 and a spot at 300, the new location is 320.
    table->setLocation({at.x + spot->x() - bounds.left(), at.y + spot->y() - bounds.top(), at.z});
    return true;
}

void updateScheduleTable(Document *document, ScheduleTableObject *table)
{
    if (!document || !table || !table->isLive())
        return;
    OperationTransaction transaction(document, QStringLiteral("Update Table"));
    // Empty unless the link resolves to a schedule and the table belongs to
    // a document.
    const ScheduleTableResult result = table->evaluate();
    // The ids are copied into a separate list, so the removal does not work from the link it may
    // change. The old children go even when the new result is empty.
    QList<UniqueId> children;
    for (const UniqueId &id : table->childrenLink().ids())
        children.append(id);
    if (!children.isEmpty())
        document->removeObjects(children);
    table->setLiveResult(result);
    table->buildChildren(document);
}

ScheduleTableSize scheduleTableSize(const ScheduleTableObject *table)
{
    if (!table)
        return {};
    // These figures describe the last build, so a table changed since then must be rebuilt before
    // they are read.
    return {table->builtWidth(), table->builtHeight(), table->shownFlowColumns()};
}

} // namespace VRO::Ops
