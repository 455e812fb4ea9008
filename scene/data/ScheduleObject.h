#pragma once

#include "scene/data/DocumentObject.h"

namespace VRO {

// A schedule definition: which objects a schedule lists and how; the
// list-valued settings are JSON text.
class ScheduleObject : public DocumentObject
{
    Q_OBJECT

public:
    ScheduleObject();

    QString typeName() const override;

protected:
    AttributeString m_scheduleObjectType;
    AttributeBool m_scheduleIncludeSubtypes;
    AttributeString m_scheduleGroupKeys;
    AttributeString m_scheduleColumns;
    AttributeString m_scheduleFilters;
    AttributeLink m_scheduleViewport;
    AttributeString m_scheduleTableColumns;
    AttributeInt m_scheduleRowMode;
    AttributeInt m_scheduleSourceKind;
    AttributeString m_scheduleSourceValue;
    AttributeString m_scheduleSourceIds;
    AttributeString m_scheduleFilterExpr;
    AttributeString m_scheduleGroupKey;
    AttributeInt m_scheduleUnitPrecision;
    AttributeBool m_scheduleShowUnits;
};

} // namespace VRO
