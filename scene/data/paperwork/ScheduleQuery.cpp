#include "scene/data/paperwork/ScheduleQuery.h"

#include "scene/data/document/AttributeDisplay.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>

namespace VRO {

namespace {

const QString kType = QStringLiteral("@type");
const QString kLayer = QStringLiteral("@layer");
const QString kName = QStringLiteral("@name");
const QString kHost = QStringLiteral("@host");
constexpr int kKeyCandidateLimit = 64;

bool classMatches(const QString &path, const QString &value, bool subtypes)
{
    return path == value || (subtypes && path.startsWith(value + QLatin1Char('-')));
}

QSet<QString> selectionIds(const ScheduleObject *schedule)
{
    QSet<QString> out;
    if (schedule->sourceKind() == 4) {
        for (const QString &id : schedule->sourceIdList())
            out.insert(id);
    }
    return out;
}

bool sourceMatch(const ScheduleObject *schedule, const DocumentObject *object, const QSet<QString> &selection)
{
    const auto *scene = qobject_cast<const SceneObject *>(object);
    if (!scene || scene->parentGroupLink().linkedObject() || scene->parentAssetLink().linkedObject())
        return false;
    const QString value = schedule->sourceValue().trimmed();
    switch (schedule->sourceKind()) {
    case 1:
        return value.isEmpty() || designLayerName(object) == value;
    case 2:
        return value.isEmpty() || classMatches(objectTypeDisplayPath(object), value, schedule->includeSubtypes());
    case 3: {
        if (value.isEmpty())
            return true;
        const auto *department = qobject_cast<const Department *>(scene->departmentLink().linkedObject());
        return department && department->name() == value;
    }
    case 4:
        return selection.contains(object->id().toString());
    default: {
        const QString type = schedule->scheduleObjectType().trimmed();
        return type.isEmpty() || classMatches(objectTypeDisplayPath(object), type, schedule->includeSubtypes());
    }
    }
}

QList<ScheduleFilterSpec> filtersOf(const ScheduleObject *schedule)
{
    QList<ScheduleFilterSpec> out;
    const QJsonDocument json = QJsonDocument::fromJson(schedule->scheduleFilters().toUtf8());
    if (!json.isArray())
        return out;
    for (const QJsonValue &value : json.array()) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        ScheduleFilterSpec spec;
        spec.key = object.value(QLatin1String("key")).toString();
        if (spec.key.isEmpty())
            continue;
        spec.op = ScheduleFilterSpec::opFromString(object.value(QLatin1String("op")).toString());
        spec.value = object.value(QLatin1String("value")).toString();
        out.append(spec);
    }
    return out;
}

bool passes(const ScheduleFilterSpec &filter, const DocumentObject *object)
{
    const QString text = ScheduleQuery::attributeDisplay(object, filter.key);
    switch (filter.op) {
    case ScheduleFilterSpec::NotEquals:
        return QString::compare(text, filter.value, Qt::CaseInsensitive) != 0;
    case ScheduleFilterSpec::Contains:
        return text.contains(filter.value, Qt::CaseInsensitive);
    case ScheduleFilterSpec::Exists:
        return !text.isEmpty();
    case ScheduleFilterSpec::Empty:
        return text.isEmpty();
    case ScheduleFilterSpec::Greater:
    case ScheduleFilterSpec::Less: {
        bool ok = false;
        const double number = ScheduleQuery::attributeNumber(object, filter.key, ok);
        if (!ok)
            return false;
        const double bound = filter.value.toDouble();
        return filter.op == ScheduleFilterSpec::Greater ? number > bound : number < bound;
    }
    default:
        return QString::compare(text, filter.value, Qt::CaseInsensitive) == 0;
    }
}

void collectKeys(const std::vector<AttributeDefinition> &definitions, QList<QPair<QString, QString>> &out,
                 QSet<QString> &seen)
{
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            collectKeys(definition.children, out, seen);
            continue;
        }
        if (definition.key.isEmpty() || seen.contains(definition.key))
            continue;
        seen.insert(definition.key);
        out.append({definition.key, definition.label.isEmpty() ? definition.key : definition.label});
    }
}

} // namespace

QString ScheduleFilterSpec::opToString(Op op)
{
    static const char *const texts[] = {"equals", "notEquals", "contains", "exists", "empty", "greater", "less"};
    return op >= Equals && op <= Less ? QString::fromLatin1(texts[op]) : QStringLiteral("equals");
}

ScheduleFilterSpec::Op ScheduleFilterSpec::opFromString(const QString &text)
{
    for (int op = Equals; op <= Less; ++op) {
        if (opToString(Op(op)) == text)
            return Op(op);
    }
    return Equals;
}

QString ScheduleFilterSpec::opLabel(Op op)
{
    static const char *const labels[] = {"is", "is not", "contains", "is set", "is empty", "greater than", "less than"};
    return op >= Equals && op <= Less ? QString::fromLatin1(labels[op]) : QStringLiteral("is");
}

QString ScheduleQuery::attributeDisplay(const DocumentObject *object, const QString &key)
{
    return attributeDisplayText(object, key);
}

double ScheduleQuery::attributeNumber(const DocumentObject *object, const QString &key, bool &ok)
{
    ok = false;
    if (!object || key.isEmpty() || key == kType || key == kLayer || key == kName || key == kHost)
        return 0.0;
    const Attribute *attribute = object->attributeByName(key);
    if (const auto *number = dynamic_cast<const AttributeInt *>(attribute)) {
        ok = true;
        return number->value();
    }
    if (const auto *number = dynamic_cast<const AttributeFloat *>(attribute)) {
        ok = true;
        return number->value();
    }
    if (const auto *flag = dynamic_cast<const AttributeBool *>(attribute)) {
        ok = true;
        return flag->value() ? 1.0 : 0.0;
    }
    if (const auto *text = dynamic_cast<const AttributeString *>(attribute)) {
        const double value = text->value().trimmed().toDouble(&ok);
        return ok ? value : 0.0;
    }
    return 0.0;
}

QList<DocumentObject *> ScheduleQuery::collectMatches(const ScheduleObject *schedule, Document *document,
                                                      const QList<DocumentObject *> *candidates)
{
    QList<DocumentObject *> out;
    if (!schedule || !document)
        return out;
    const QSet<QString> selection = selectionIds(schedule);
    const QList<ScheduleFilterSpec> filters = filtersOf(schedule);
    // Filter expressions have no evaluator yet: one that is set lists
    // nothing rather than everything.
    const bool expressionBlocks = !schedule->filterExpr().trimmed().isEmpty();
    // A viewport bound lists nothing until the viewport has a completed
    // scope, which no viewport records yet.
    const bool boundBlocks = qobject_cast<const Viewport *>(schedule->scheduleViewport().linkedObject()) != nullptr;
    auto test = [&](DocumentObject *object) {
        if (!sourceMatch(schedule, object, selection))
            return;
        for (const ScheduleFilterSpec &filter : filters) {
            if (!passes(filter, object))
                return;
        }
        if (expressionBlocks || boundBlocks)
            return;
        out.append(object);
    };
    if (candidates) {
        for (DocumentObject *object : *candidates) {
            if (object)
                test(object);
        }
    } else {
        for (const auto &object : document->objects())
            test(object.get());
    }
    return out;
}

QList<DocumentObject *> ScheduleQuery::matchingObjects(const ScheduleObject *schedule, Document *document)
{
    return collectMatches(schedule, document, nullptr);
}

bool ScheduleQuery::couldAffect(const ScheduleObject *schedule, const DocumentObject *object)
{
    return schedule && object && sourceMatch(schedule, object, selectionIds(schedule));
}

ScheduleResult ScheduleQuery::evaluate(const ScheduleObject *schedule, Document *document)
{
    ScheduleResult result;
    if (!schedule || !document)
        return result;
    result.groupKeys = schedule->groupKeyList();
    std::vector<ScheduleResult::GroupRow> groups;
    QHash<QStringList, int> index;
    for (const DocumentObject *object : matchingObjects(schedule, document)) {
        QStringList values;
        values.reserve(result.groupKeys.size());
        for (const QString &key : result.groupKeys)
            values.append(attributeDisplay(object, key));
        auto it = index.find(values);
        if (it == index.end()) {
            it = index.insert(values, int(groups.size()));
            groups.push_back({values, 0});
        }
        ++groups[std::size_t(*it)].count;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const ScheduleResult::GroupRow &a, const ScheduleResult::GroupRow &b) {
        for (int i = 0; i < a.values.size() && i < b.values.size(); ++i) {
            const int order = QString::localeAwareCompare(a.values[i], b.values[i]);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
    result.rows = QList<ScheduleResult::GroupRow>(groups.begin(), groups.end());
    return result;
}

ScheduleTableResult ScheduleQuery::evaluateTable(const ScheduleObject *schedule, Document *document,
                                                 const QList<DocumentObject *> *candidates)
{
    ScheduleTableResult result;
    if (!schedule || !document)
        return result;
    const QList<ScheduleTableColumn> columns = schedule->tableColumnList();
    for (const ScheduleTableColumn &column : columns) {
        ScheduleTableColumnOut out;
        out.key = column.key;
        out.header = column.header.isEmpty() ? keyLabel(schedule, document, column.key) : column.header;
        out.alignment = column.align == 2 ? 0x84 : column.align == 3 ? 0x82 : 0x81;
        out.fixedWidth = column.widthMode == 1;
        out.width = column.width;
        out.agg = column.agg;
        result.columns.append(out);
    }
    if (!schedule->filterExpr().trimmed().isEmpty())
        result.filterError = QStringLiteral("Filter expressions are not supported");
    const QList<DocumentObject *> objects = collectMatches(schedule, document, candidates);
    result.objectCount = qint32(objects.size());
    auto cellsOf = [&](const DocumentObject *object) {
        QList<ScheduleCell> cells;
        for (const ScheduleTableColumn &column : columns)
            cells.append({column.agg == 0 ? attributeDisplay(object, column.key) : QString()});
        return cells;
    };
    if (schedule->rowMode() != 0) {
        for (const DocumentObject *object : objects)
            result.rows.append({ScheduleRowKind::Data, QString(), cellsOf(object)});
        return result;
    }
    // Summarised: one row per distinct combination of the plain columns,
    // counts and sums filled per row.
    std::vector<ScheduleTableRow> rows;
    std::vector<QList<const DocumentObject *>> members;
    QHash<QStringList, int> index;
    for (const DocumentObject *object : objects) {
        const QList<ScheduleCell> cells = cellsOf(object);
        QStringList key;
        for (const ScheduleCell &cell : cells)
            key.append(cell.text);
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, int(rows.size()));
            rows.push_back({ScheduleRowKind::Data, QString(), cells});
            members.emplace_back();
        }
        members[std::size_t(*it)].append(object);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].agg == 1) {
                rows[r].cells[c].text = QString::number(members[r].size());
            } else if (columns[c].agg == 2) {
                double sum = 0.0;
                for (const DocumentObject *object : members[r]) {
                    bool ok = false;
                    const double value = attributeNumber(object, columns[c].key, ok);
                    sum += ok ? value : 0.0;
                }
                rows[r].cells[c].text = displayNumber(sum);
            }
        }
    }
    result.rows = QList<ScheduleTableRow>(rows.begin(), rows.end());
    return result;
}

QList<QPair<QString, QString>> ScheduleQuery::availableKeys(const ScheduleObject *schedule, Document *document)
{
    QList<QPair<QString, QString>> out{{kType, QStringLiteral("Object Type")},
                                       {kLayer, QStringLiteral("Design Layer")},
                                       {kName, QStringLiteral("Name")},
                                       {kHost, QStringLiteral("Host")}};
    if (!document)
        return out;
    QList<QPair<QString, QString>> found;
    QSet<QString> seen;
    const QList<DocumentObject *> candidates = matchingObjects(schedule, document);
    for (int i = 0; i < candidates.size() && i < kKeyCandidateLimit; ++i)
        collectKeys(candidates[i]->attributeDescriptions(), found, seen);
    std::sort(found.begin(), found.end(), [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    return out + found;
}

QString ScheduleQuery::keyLabel(const ScheduleObject *schedule, Document *document, const QString &key)
{
    if (key == kType)
        return QStringLiteral("Object Type");
    if (key == kLayer)
        return QStringLiteral("Design Layer");
    if (key == kName)
        return QStringLiteral("Name");
    if (key == kHost)
        return QStringLiteral("Host");
    for (const auto &pair : availableKeys(schedule, document)) {
        if (pair.first == key)
            return pair.second;
    }
    return key;
}

void ScheduleCandidateSet::clear()
{
    ids.clear();
    order.clear();
}

bool ScheduleCandidateSet::add(const UniqueId &id)
{
    if (ids.contains(id))
        return false;
    ids.insert(id);
    order.append(id);
    return true;
}

bool ScheduleCandidateSet::remove(const UniqueId &id)
{
    if (!ids.remove(id))
        return false;
    order.removeOne(id);
    return true;
}

void ScheduleCandidateSet::seed(const ScheduleObject *schedule, const Document *document)
{
    clear();
    if (!schedule || !document)
        return;
    for (const auto &object : document->objects()) {
        if (ScheduleQuery::couldAffect(schedule, object.get()))
            add(object->id());
    }
}

bool ScheduleCandidateSet::onAdded(const ScheduleObject *schedule, const DocumentObject *object)
{
    return schedule && object && ScheduleQuery::couldAffect(schedule, object) && add(object->id());
}

bool ScheduleCandidateSet::onChanged(const ScheduleObject *schedule, const DocumentObject *object)
{
    if (!schedule || !object)
        return false;
    return ScheduleQuery::couldAffect(schedule, object) ? add(object->id()) : remove(object->id());
}

QList<DocumentObject *> ScheduleCandidateSet::resolve(const Document *document) const
{
    QList<DocumentObject *> out;
    if (!document)
        return out;
    for (const UniqueId &id : order) {
        if (DocumentObject *object = document->objectById(id))
            out.append(object);
    }
    return out;
}

} // namespace VRO
