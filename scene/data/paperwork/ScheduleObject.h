/*
 * Declares the settings object of a schedule and the record for one of its table columns.
 * ScheduleObject keeps each setting in an attribute, with plain accessors that pass the value
 * through unchecked and list accessors that convert to and from JSON text. Some settings look
 * alike but are stored apart: the column text and the table column list, and the single group key
 * and the group key list.
 */
#pragma once

#include "scene/data/document/DocumentObject.h"

#include <QList>
#include <QStringList>

namespace VRO {

// One table column of a schedule, as stored in "ScheduleTableColumns".
struct ScheduleTableColumn
{
    // May be empty when format is set or agg is 1; otherwise tableColumnList drops the column.
    QString key;
    // Zero or less is not stored and reads back as 0.
    double width = 0.0;
    qint32 sort = 0;  // 1 ascending, -1 descending, 0 none
    QString filterOp;
    // Stored together with filterOp, and lost when the operator is empty.
    QString filterValue;
    QString format;
    QString header;
    int align = 0;
    int widthMode = 0;
    int agg = 0;  // 0 none, 1 count, 2 sum
    // Here and in units, a negative value means unset and is not stored; 0 is.
    int dp = -1;
    int units = -1;
};

// A schedule definition: which objects a schedule lists and how; the
// list-valued settings are JSON text.
class ScheduleObject : public DocumentObject
{
    Q_OBJECT

public:
    ScheduleObject();

    QString typeName() const override;

    // Columns with a count, a key or a format, in stored order; malformed
    // JSON or elements read as nothing.
    QList<ScheduleTableColumn> tableColumnList() const;
    // Replaces the whole list, so to change one column, read the list, edit it and set it again.
    void setTableColumnList(const QList<ScheduleTableColumn> &columns);
    // The non-empty keys; the setter stores every entry given.
    QStringList groupKeyList() const;
    void setGroupKeyList(const QStringList &keys);
    QStringList sourceIdList() const;
    void setSourceIdList(const QStringList &ids);

    static QList<ScheduleObject *> all(const Document *document);

    const QString &scheduleObjectType() const { return m_scheduleObjectType.value(); }
    void setScheduleObjectType(const QString &type) { m_scheduleObjectType.setValue(type); }
    bool includeSubtypes() const { return m_scheduleIncludeSubtypes.value(); }
    void setIncludeSubtypes(bool on) { m_scheduleIncludeSubtypes.setValue(on); }
    const QString &scheduleFilters() const { return m_scheduleFilters.value(); }
    void setScheduleFilters(const QString &json) { m_scheduleFilters.setValue(json); }
    // Hands out the link itself, so a caller can change it in place.
    AttributeLink &scheduleViewport() { return m_scheduleViewport; }
    const AttributeLink &scheduleViewport() const { return m_scheduleViewport; }
    int rowMode() const { return m_scheduleRowMode.value(); }
    void setRowMode(int mode) { m_scheduleRowMode.setValue(mode); }
    int sourceKind() const { return m_scheduleSourceKind.value(); }
    void setSourceKind(int kind) { m_scheduleSourceKind.setValue(kind); }
    const QString &sourceValue() const { return m_scheduleSourceValue.value(); }
    void setSourceValue(const QString &value) { m_scheduleSourceValue.setValue(value); }
    const QString &filterExpr() const { return m_scheduleFilterExpr.value(); }
    // Stores the text without parsing it, so an invalid expression is accepted here.
    void setFilterExpr(const QString &expr) { m_scheduleFilterExpr.setValue(expr); }
    const QString &scheduleColumns() const { return m_scheduleColumns.value(); }
    // Leaves "ScheduleTableColumns", the text behind tableColumnList, untouched.
    void setScheduleColumns(const QString &json) { m_scheduleColumns.setValue(json); }
    const QString &groupKey() const { return m_scheduleGroupKey.value(); }
    void setGroupKey(const QString &key) { m_scheduleGroupKey.setValue(key); }
    int unitPrecision() const { return m_scheduleUnitPrecision.value(); }
    void setUnitPrecision(int decimals) { m_scheduleUnitPrecision.setValue(decimals); }
    bool showUnits() const { return m_scheduleShowUnits.value(); }
    void setShowUnits(bool on) { m_scheduleShowUnits.setValue(on); }

protected:
    // The constructor registers these members one by one, so a new attribute needs its own
    // addAttribute call there.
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
