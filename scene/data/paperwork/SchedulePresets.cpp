/*
 * Fills a given schedule with one of two ready-made setups. Each public method builds its columns
 * and hands them, with a small preset record, to a shared helper. That helper writes the settings
 * through the schedule's setters in a fixed order.
 */
#include "scene/data/paperwork/SchedulePresets.h"

#include "scene/data/paperwork/ScheduleObject.h"

namespace VRO {

namespace {

struct Preset
{
    const char *label;
    const char *objectType;
    int rowMode;
    const char *groupKey;
};

ScheduleTableColumn column(const char *header, const char *key)
{
    ScheduleTableColumn out;
    out.header = QString::fromUtf8(header);
    out.key = QString::fromUtf8(key);
    return out;
}

void apply(ScheduleObject *schedule, const Preset &preset, const QList<ScheduleTableColumn> &columns)
{
    if (!schedule)
        return;
    schedule->setLabel(QString::fromUtf8(preset.label));
    schedule->setSourceKind(0);
    schedule->setScheduleObjectType(QString::fromUtf8(preset.objectType));
    schedule->setIncludeSubtypes(true);
    // Emptied so that an earlier source value or filter expression cannot narrow the preset's
    // rows.
    schedule->setSourceValue(QString());
    schedule->setFilterExpr(QString());
    schedule->setRowMode(preset.rowMode);
    schedule->setGroupKey(QString::fromUtf8(preset.groupKey));
    schedule->setTableColumnList(columns);
}

} // namespace

void SchedulePresets::applyEquipmentSummary(ScheduleObject *schedule)
{
    ScheduleTableColumn count = column("Count", "");
    count.agg = 1;
    // Row mode 0 gives one row for each distinct type, make and model, so three alike units become
    // one row counting 3.
    apply(schedule, {"Equipment Summary", "", 0, ""},
          {column("Type", "@type"), column("Make", "manufacturer"), column("Model", "model"), count});
}

void SchedulePresets::applyInstrumentSchedule(ScheduleObject *schedule)
{
    ScheduleTableColumn unit = column("Unit", "unitNumber");
    unit.sort = 1;
    ScheduleTableColumn address = column("Address", "");
    // Universe 2 address 7 reads 2.007.
    address.format = QStringLiteral("{universe}.{address|pad=3}");
    // Whole numbers whatever the schedule's precision: inheriting it would
    // show universe 2 address 7 at two decimals as "2.00.007.00".
    address.dp = 0;
    // Row mode 1 gives a row per object, here grouped by host and sorted by unit.
    apply(schedule, {"Instrument Schedule", "Lighting Device", 1, "@host"},
          {column("Position", "@host"), unit, column("Type", "@type"), column("Purpose", "purpose"),
           column("Channel", "channel"), address, column("Mode", "mode"), column("Colour", "colour")});
}

} // namespace VRO
