#pragma once

namespace VRO {

class ScheduleObject;

// The two shipped schedules. Each overwrites the schedule's name, source,
// row mode, grouping and columns through the attributes' own setters, in
// the caller's transaction; a null schedule is left alone.
class SchedulePresets
{
public:
    static void applyEquipmentSummary(ScheduleObject *schedule);
    static void applyInstrumentSchedule(ScheduleObject *schedule);
};

} // namespace VRO
