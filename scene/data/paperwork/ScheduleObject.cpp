/*
 * Holds the settings of a schedule as named attributes and translates the list-valued ones between
 * Qt lists and JSON text. The list getters parse the stored text anew at every call, and the
 * setters replace it whole. Reading drops what it can't use instead of reporting an error. The
 * column setter leaves out values that the getter fills in by itself, so the two have to agree on
 * the defaults.
 */
#include "scene/data/paperwork/ScheduleObject.h"

#include "scene/data/document/Document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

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
    m_scheduleIncludeSubtypes.setValue(true);
    m_scheduleUnitPrecision.setValue(-1);
}

QString ScheduleObject::typeName() const
{
    // all() compares with this same string, so a change here has to be made there too.
    return QStringLiteral("Schedule");
}

namespace {

QJsonArray arrayOf(const QString &text)
{
    // Empty text, malformed JSON and JSON whose root is not an array come back as an empty array,
    // so the callers loop without a check.
    if (text.isEmpty())
        return {};
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    return json.isArray() ? json.array() : QJsonArray();
}

QStringList readStringList(const QString &text)
{
    QStringList out;
    for (const QJsonValue &value : arrayOf(text)) {
        // toString gives an empty string for a value that is no string, so numbers and empty
        // entries fall out together: ["a",5,"","b"] reads as a, b.
        const QString entry = value.toString();
        if (!entry.isEmpty())
            out.append(entry);
    }
    return out;
}

QString writeStringList(const QStringList &list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// A whole number that fits an int, else the fallback.
int wholeNumber(const QJsonObject &object, const char *name, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(name));
    // A missing name is no double either and gives the fallback. 2.0 passes as 2, while 2.5 and
    // the string "3" do not.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The range test comes before the cast, because converting a double outside the range of int
    // is undefined.
    if (!std::isfinite(number) || number != std::trunc(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return fallback;
    return int(number);
}

} // namespace

QList<ScheduleTableColumn> ScheduleObject::tableColumnList() const
{
    QList<ScheduleTableColumn> columns;
    for (const QJsonValue &value : arrayOf(m_scheduleTableColumns.value())) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        ScheduleTableColumn column;
        column.key = object.value(QLatin1String("key")).toString();
        const QJsonValue width = object.value(QLatin1String("width"));
        column.width = width.isDouble() && std::isfinite(width.toDouble()) ? width.toDouble() : 0.0;
        column.sort = wholeNumber(object, "sort", 0);
        column.filterOp = object.value(QLatin1String("filterOp")).toString();
        column.filterValue = object.value(QLatin1String("filterValue")).toString();
        column.format = object.value(QLatin1String("format")).toString();
        column.header = object.value(QLatin1String("header")).toString();
        column.align = wholeNumber(object, "align", 0);
        column.widthMode = wholeNumber(object, "widthMode", 0);
        column.agg = wholeNumber(object, "agg", 0);
        // The fallback is -1 rather than 0 because the setter stores 0 as a value of its own.
        column.dp = wholeNumber(object, "dp", -1);
        column.units = wholeNumber(object, "units", -1);
        // A count column stands without a key, while {"header":"X"} alone is dropped. Positions in
        // the result can therefore differ from those in the stored array.
        if (column.agg == 1 || !column.key.isEmpty() || !column.format.isEmpty())
            columns.append(column);
    }
    return columns;
}

void ScheduleObject::setTableColumnList(const QList<ScheduleTableColumn> &columns)
{
    QJsonArray array;
    for (const ScheduleTableColumn &column : columns) {
        // The key is written even when empty, the other values when they differ from their
        // defaults: key "watts" with sort -1 gives [{"key":"watts","sort":-1}].
        QJsonObject object{{QStringLiteral("key"), column.key}};
        if (column.width > 0.0)
            object.insert(QStringLiteral("width"), column.width);
        if (column.sort != 0)
            object.insert(QStringLiteral("sort"), column.sort);
        // The value goes along with the operator: without an operator it is not stored and reads
        // back empty.
        if (!column.filterOp.isEmpty()) {
            object.insert(QStringLiteral("filterOp"), column.filterOp);
            object.insert(QStringLiteral("filterValue"), column.filterValue);
        }
        if (!column.format.isEmpty())
            object.insert(QStringLiteral("format"), column.format);
        if (!column.header.isEmpty())
            object.insert(QStringLiteral("header"), column.header);
        if (column.align != 0)
            object.insert(QStringLiteral("align"), column.align);
        if (column.widthMode != 0)
            object.insert(QStringLiteral("widthMode"), column.widthMode);
        if (column.agg != 0)
            object.insert(QStringLiteral("agg"), column.agg);
        // A negative value is left out and reads back as -1.
        if (column.dp >= 0)
            object.insert(QStringLiteral("dp"), column.dp);
        if (column.units >= 0)
            object.insert(QStringLiteral("units"), column.units);
        array.append(object);
    }
    m_scheduleTableColumns.setValue(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QStringList ScheduleObject::groupKeyList() const
{
    return readStringList(m_scheduleGroupKeys.value());
}

void ScheduleObject::setGroupKeyList(const QStringList &keys)
{
    m_scheduleGroupKeys.setValue(writeStringList(keys));
}

QStringList ScheduleObject::sourceIdList() const
{
    return readStringList(m_scheduleSourceIds.value());
}

void ScheduleObject::setSourceIdList(const QStringList &ids)
{
    m_scheduleSourceIds.setValue(writeStringList(ids));
}

// The result follows the order of the document and holds plain pointers that keep nothing alive,
// so they are usable as long as the objects exist. A null document gives an empty list.
QList<ScheduleObject *> ScheduleObject::all(const Document *document)
{
    QList<ScheduleObject *> out;
    if (!document)
        return out;
    for (const auto &object : document->objects()) {
        // Both the type name and the cast have to fit, so a subclass that reports another type
        // name is left out.
        if (object->typeName() == QLatin1String("Schedule"))
            if (auto *schedule = qobject_cast<ScheduleObject *>(object.get()))
                out.append(schedule);
    }
    return out;
}

} // namespace VRO
