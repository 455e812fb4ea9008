#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace VRO {

enum class ScheduleRowKind : int { GroupHeader = 0, Data = 1, Subtotal = 2, Total = 3 };

struct ScheduleCell
{
    QString text;
    // The value behind the text: a QString, an int (counts) or a double
    // (sums); null for an empty cell.
    QVariant value;
};

struct ScheduleTableRow
{
    ScheduleRowKind kind = ScheduleRowKind::Data;
    QList<ScheduleCell> cells;
    // The group value of a header, "Subtotal" or "Total".
    QString label;
    // The object of an individual data row; a fresh id otherwise.
    UniqueId objectId;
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
