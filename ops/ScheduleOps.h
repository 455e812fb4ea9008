#pragma once

#include <QList>
#include <QPointF>
#include <QString>

namespace VRO {
class Document;
class GeneralSceneDescription;
class ScheduleObject;
class ScheduleTableObject;
}

namespace VRO::Ops {

// The extent of a table's last layout.
struct ScheduleTableSize
{
    double width = 0.0;
    double height = 0.0;
    qint32 flowColumns = 0;
};

// A frozen copy of the schedule's rows: headers, rows and widths, grouped
// with a "Count" column when the schedule summarises. False (all lists
// empty) for a null schedule or document or a schedule without columns.
bool scheduleGrid(const ScheduleObject *schedule, Document *document, QList<QString> &headers,
                  QList<QList<QString>> &rows, QList<double> &widths);

// A static table holding the grid ("Insert Schedule Table"); null without
// headers.
ScheduleTableObject *createScheduleTableFromGrid(Document *document, const QList<QString> &headers,
                                                 const QList<QList<QString>> &rows, const QList<double> &widths,
                                                 const QPointF &position);

// A live table linked to the schedule, or a static copy of its grid.
ScheduleTableObject *createScheduleTable(Document *document, const ScheduleObject *schedule,
                                         const QPointF &position, bool live);

// Moves `table`, made on the sheet `space`, to the nearest spot within the
// paper's margins that covers nothing the sheet shows (its viewports, their
// captions, the title block, other items), as "Insert on sheet" places it.
// False, the table left where it is, when no spot holds it; true, nothing
// moved, where `space` is no sheet or its paper did not load.
bool moveScheduleTableClearOnSheet(Document *document, const GeneralSceneDescription *space,
                                   ScheduleTableObject *table);

// Rebuilds a live table from its schedule ("Update Table").
void updateScheduleTable(Document *document, ScheduleTableObject *table);

ScheduleTableSize scheduleTableSize(const ScheduleTableObject *table);

} // namespace VRO::Ops
