/*
 * Registers a schedule's settings as named attributes and sets the few starting values that matter
 * here. It only holds the definition: no objects are collected and no text is parsed in this code.
 */
#include "scene/data/ScheduleObject.h"

namespace VRO {

ScheduleObject::ScheduleObject()
{
    addAttribute(&m_scheduleObjectType, QStringLiteral("ScheduleObjectType"));
    addAttribute(&m_scheduleIncludeSubtypes, QStringLiteral("ScheduleIncludeSubtypes"));
    addAttribute(&m_scheduleGroupKeys, QStringLiteral("ScheduleGroupKeys"));
    addAttribute(&m_scheduleColumns, QStringLiteral("ScheduleColumns"));
    addAttribute(&m_scheduleFilters, QStringLiteral("ScheduleFilters"));
    addAttribute(&m_scheduleViewport, QStringLiteral("ScheduleViewport"));
    addAttribute(&m_scheduleTableColumns, QStringLiteral("ScheduleTableColumns"));
    addAttribute(&m_scheduleRowMode, QStringLiteral("ScheduleRowMode"));
    addAttribute(&m_scheduleSourceKind, QStringLiteral("ScheduleSourceKind"));
    addAttribute(&m_scheduleSourceValue, QStringLiteral("ScheduleSourceValue"));
    addAttribute(&m_scheduleSourceIds, QStringLiteral("ScheduleSourceIds"));
    addAttribute(&m_scheduleFilterExpr, QStringLiteral("ScheduleFilterExpr"));
    addAttribute(&m_scheduleGroupKey, QStringLiteral("ScheduleGroupKey"));
    addAttribute(&m_scheduleUnitPrecision, QStringLiteral("ScheduleUnitPrecision"));
    addAttribute(&m_scheduleShowUnits, QStringLiteral("ScheduleShowUnits"));
    m_label.setValue(QStringLiteral("Schedule"));
    // Set explicitly so that a new schedule starts with subtypes included.
    m_scheduleIncludeSubtypes.setValue(true);
    // Starts at -1, which keeps an untouched precision distinct from a chosen precision of 0.
    m_scheduleUnitPrecision.setValue(-1);
}

QString ScheduleObject::typeName() const
{
    // Shorter than the class name, so code that compares type names must look for "Schedule", not
    // "ScheduleObject".
    return QStringLiteral("Schedule");
}

} // namespace VRO
