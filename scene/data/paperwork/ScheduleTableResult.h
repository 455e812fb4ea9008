#pragma once

#include <QList>
#include <QString>

namespace VRO {

enum class ScheduleRowKind : int { Data = 0, GroupHeader = 1, Subtotal = 2, Total = 3 };

struct ScheduleCell
{
    QString text;
};

struct ScheduleTableRow
{
    ScheduleRowKind kind = ScheduleRowKind::Data;
    QString label;  // group headers
    QList<ScheduleCell> cells;
};

struct ScheduleTableColumnOut
{
    QString key;
    QString header;
    int alignment = 0x81;  // Qt alignment flags
    bool fixedWidth = false;
    double width = 0.0;
    int agg = 0;
};

// A schedule evaluated as a table: the evaluated columns and output rows.
struct ScheduleTableResult
{
    QList<ScheduleTableColumnOut> columns;
    QList<ScheduleTableRow> rows;
    qint32 objectCount = 0;
    QString filterError;
    bool grouped = false;
};

} // namespace VRO
