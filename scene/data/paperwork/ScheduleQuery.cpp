/*
 * Turns a schedule's settings into rows. Objects pass a source test, stored filters, a filter
 * expression and a viewport bound in forEachMatch; the evaluate functions then group, sum and sort
 * what is left. Table cells and expression keys are settled by normalizeKey, then read from an
 * attribute on the field host if there is one, or through fieldDisplay and fieldNumber if not.
 * CellReader and ExprReader keep look-ups between reads, so on() must name the current object
 * first. ScheduleCandidateSet remembers objects that pass the source test, and evaluateTable
 * accepts its resolved list in place of the whole document.
 */
#include "scene/data/paperwork/ScheduleQuery.h"

#include "scene/data/document/AttributeDisplay.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/FieldResolver.h"
#include "scene/data/paperwork/ScheduleExpr.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RiggedLoad.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace VRO {

namespace {

const QString kType = QStringLiteral("@type");
const QString kLayer = QStringLiteral("@layer");
const QString kName = QStringLiteral("@name");
const QString kHost = QStringLiteral("@host");
// Upper limit on the source objects looked at when keys are gathered or a filter's field is
// searched for, which bounds the field reads in a large document. A field found only on a later
// object is not seen.
constexpr int kKeyCandidateLimit = 64;
// Joins the texts of a row's key fields into one hash key. A control character hardly occurs in
// field text; joined without it, 1 and 23 would give the same 123 as 12 and 3.
const QChar kUnitSeparator(0x001F);

bool isBuiltInKey(const QString &key)
{
    // Matches the exact spelling only; normalizeKey turns the bare words into these first.
    return key == kType || key == kLayer || key == kName || key == kHost;
}

double numberOf(const Attribute *attribute, bool &ok)
{
    // Cleared up front, so the null return and kinds that hold no number report failure; the 0.0
    // they return then means nothing.
    ok = false;
    if (!attribute)
        return 0.0;
    // The common exact kinds skip the chain of casts, as attributeDisplayText does.
    const std::type_info &type = typeid(*attribute);
    // typeid sees only the exact class. An attribute of a derived class falls through to the
    // dynamic_casts below, which is why those repeat the integer and text cases.
    if (type == typeid(AttributeInt)) {
        ok = true;
        return static_cast<const AttributeInt *>(attribute)->value();
    }
    if (type == typeid(AttributeString)) {
        const double value = textNumber(static_cast<const AttributeString *>(attribute)->value().trimmed(), &ok);
        return ok ? value : 0.0;
    }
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
        const double value = textNumber(text->value().trimmed(), &ok);
        return ok ? value : 0.0;
    }
    return 0.0;
}

bool classMatches(const QString &path, const QString &value, bool subtypes)
{
    // The dash keeps the match to whole path parts: with subtypes on, Light matches Light-Spot but
    // not Lighting.
    return path == value || (subtypes && path.startsWith(value + QLatin1Char('-')));
}

QSet<QString> selectionIds(const ScheduleObject *schedule)
{
    // Filled for source kind 4 alone and built once per pass, so sourceMatch can test membership
    // by hash instead of scanning the id list for an object.
    QSet<QString> out;
    if (schedule->sourceKind() == 4) {
        for (const QString &id : schedule->sourceIdList())
            out.insert(id);
    }
    return out;
}

bool sourceMatch(const ScheduleObject *schedule, const DocumentObject *object, const QSet<QString> &selection)
{
    // Only scene objects that stand by themselves become rows: a member of a group or an asset is
    // turned away whatever the source kind.
    const auto *scene = qobject_cast<const SceneObject *>(object);
    if (!scene || scene->parentGroupLink().linkedObject() || scene->parentAssetLink().linkedObject())
        return false;
    const QString value = schedule->sourceValue().trimmed();
    // An empty value in kinds 1 to 3, or an empty type in the default case, lets every remaining
    // object through. Kind 4 is the reverse: with no ids selected nothing matches.
    switch (schedule->sourceKind()) {
    case 1:
        return value.isEmpty() || designLayerName(object) == value;
    case 2:
        return value.isEmpty() || classMatches(objectTypeDisplayPath(object), value, schedule->includeSubtypes());
    case 3: {
        if (value.isEmpty())
            return true;
        // An object without a department, or linked to something that is not one, fails here,
        // since the cast gives null.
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

QJsonArray jsonArray(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Broken JSON, or JSON that is not an array, reads as an empty list, so such filters or
    // columns are ignored and no error is raised.
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    return json.isArray() ? json.array() : QJsonArray();
}

QList<ScheduleFilterSpec> filtersOf(const ScheduleObject *schedule)
{
    QList<ScheduleFilterSpec> out;
    for (const QJsonValue &value : jsonArray(schedule->scheduleFilters())) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        ScheduleFilterSpec spec;
        // An entry without a key is dropped. An unknown operator becomes Equals, and a value
        // stored as a JSON number rather than a string reads as empty text.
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
    // The key is used as stored, without the normalising and header look-up that keys of the
    // filter expression get in ExprReader.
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
        // A field that does not read as a number fails both comparisons, so it is neither greater
        // nor less. The bound itself is excluded: 5 is not greater than 5. A filter value that is
        // no number counts as 0.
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
        // A definition with children is a heading and offers no key itself; only its leaves do.
        // `seen` is carried from object to object, so where several share a key the first label
        // met stays.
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

// The first leaf of the key, depth first; `path` gets the index taken at
// each level to reach it.
const AttributeDefinition *schemaDefinition(const std::vector<AttributeDefinition> &definitions, const QString &name,
                                            QList<qsizetype> *path = nullptr)
{
    // The index is pushed before the node is tried and popped if its branch fails, so on success
    // `path` holds just the route taken. With A(x, y) and B(z), looking for z pushes 0, drops it
    // again, and ends with 1, 0. A failed search leaves `path` as it came in.
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const AttributeDefinition &definition = definitions[i];
        if (path)
            path->append(qsizetype(i));
        // A node with children does not match by its own key, even if the name is the same.
        if (definition.children.empty() ? definition.key == name : false)
            return &definition;
        if (const AttributeDefinition *found = schemaDefinition(definition.children, name, path))
            return found;
        if (path)
            path->removeLast();
    }
    return nullptr;
}

bool sameKey(const AttributeDefinition &a, const AttributeDefinition &b)
{
    // Schemas copied from one type share their key texts.
    const QString &x = a.key, &y = b.key;
    // Sizes and data pointers are compared first, so schemas that share key texts need no
    // character comparison. The child count makes a leaf and a heading of the same key differ.
    return x.size() == y.size() && (x.constData() == y.constData() || x == y)
           && a.children.size() == b.children.size();
}

// Whether two schemas have the same tree of the same keys.
bool sameKeyTree(const std::vector<AttributeDefinition> &a, const std::vector<AttributeDefinition> &b)
{
    // One and the same vector needs no walk.
    if (&a == &b)
        return true;
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameKey(a[i], b[i]) || !sameKeyTree(a[i].children, b[i].children))
            return false;
    }
    return true;
}

// The same for the nodes up to the one at `path`, depth first: where they
// agree, a key's first leaf at `path` in one is its first leaf in the other.
bool sameKeysUpTo(const std::vector<AttributeDefinition> &a, const std::vector<AttributeDefinition> &b,
                  const QList<qsizetype> &path, qsizetype depth = 0)
{
    // `path` must not be empty, as its entry at `depth` is read at once.
    const std::size_t last = std::size_t(path[depth]);
    if (a.size() <= last || b.size() <= last)
        return false;
    // Siblings before the path node are compared with their whole subtrees, since an earlier leaf
    // of the wanted key could sit there. The path node itself is compared by key and child count,
    // and its children one level down. For path 2, 1 that means nodes 0 and 1 whole, node 2 alone,
    // then its child 0 whole and child 1 alone.
    for (std::size_t i = 0; i <= last; ++i) {
        if (!sameKey(a[i], b[i]) || (i < last && !sameKeyTree(a[i].children, b[i].children)))
            return false;
    }
    return depth + 1 == path.size() || sameKeysUpTo(a[last].children, b[last].children, path, depth + 1);
}

// The attribute a normalised key reads straight on the field host; null
// where the key is built in, loose, derived or not there.
const Attribute *directAttribute(const DocumentObject *host, const QString &normal)
{
    // Keys with an @ and load fields take the slower route even if the host has an attribute of
    // that name.
    if (!host || normal.isEmpty() || normal.startsWith(QLatin1Char('@')) || loadFieldMember(host, normal))
        return nullptr;
    return host->attributeByName(normal);
}

// The column's decimals and unit suffix where it inherits the schedule's.
FieldOptions columnDefaults(const ScheduleTableColumn &column, const ScheduleObject *schedule)
{
    FieldOptions options;
    // Negative means inherit, so dp 0 is a real choice of whole numbers. For units, 1 shows the
    // suffix and 0 hides it even when the schedule shows it.
    options.decimals = column.dp >= 0 ? column.dp : schedule->unitPrecision();
    options.showUnits = column.units >= 0 ? column.units == 1 : schedule->showUnits();
    return options;
}

// A column read once per evaluation: its defaults, and its format split
// into plain runs and parsed tokens. Each key read knows its place among
// the evaluation's keys (`keys` of prepareColumn).
struct PreparedColumn
{
    struct Segment
    {
        QString plain;
        bool isToken = false;
        ParsedToken token;
        // Stays -1 for plain runs, which read no key.
        qsizetype keyIndex = -1;
    };

    FieldOptions defaults;
    QString key;
    qsizetype keyIndex = -1;
    bool formatted = false;
    QList<Segment> segments;
};

qsizetype keyIndexOf(const QString &normal, QStringList &keys)
{
    // One key gets one index however many columns or tokens read it. Entries are only appended, so
    // indices handed out earlier stay true.
    const qsizetype found = keys.indexOf(normal);
    if (found >= 0)
        return found;
    keys.append(normal);
    return keys.size() - 1;
}

PreparedColumn prepareColumn(const ScheduleTableColumn &column, const ScheduleObject *schedule, QStringList &keys)
{
    PreparedColumn out;
    out.defaults = columnDefaults(column, schedule);
    out.key = ScheduleQuery::normalizeKey(column.key);
    // A formatted column registers its own key too, though its text comes from the tokens' keys.
    out.keyIndex = keyIndexOf(out.key, keys);
    out.formatted = !column.format.isEmpty();
    // The format is cut up once here and replayed for each object: {universe}.{address|pad=3}
    // becomes a token, a plain dot and a second token. An empty format leaves `formatted` false,
    // and the column's key is read instead.
    forEachFieldToken(
        column.format, [&](QStringView plain) { out.segments.append({plain.toString(), false, {}}); },
        [&](QStringView content) {
            // The optional object. prefix is seven characters long; once it is cut, object.model
            // and model share one key index.
            ParsedToken token = FieldResolver::parseToken(content);
            if (token.key.startsWith(QLatin1String("object.")))
                token.key.remove(0, 7);
            token.key = ScheduleQuery::normalizeKey(token.key);
            // A token cannot switch off a suffix or decimals the column asks for.
            if (token.options.decimals < 0 && out.defaults.decimals >= 0)
                token.options.decimals = out.defaults.decimals;
            // Units are joined by "or", so a token shows them if it or the column asks. Decimals
            // differ: a token's own setting wins and the column's only fills a gap.
            token.options.showUnits = token.options.showUnits || out.defaults.showUnits;
            const qsizetype index = keyIndexOf(token.key, keys);
            out.segments.append({QString(), true, token, index});
        },
        false);
    return out;
}

// Reads the cells of one object after another. The field host is found
// once per object, and its schema, where a cell needs a quantity, walked
// once for the definitions of every key the columns read.
class CellReader
{
public:
    // Positions and places are sized from `keys` here and the list is held by reference, so the
    // columns must all be prepared before a reader is built, and the list must outlive it.
    CellReader(Document *document, const QStringList &keys)
        : m_document(document)
        , m_keys(keys)
        , m_positions(std::size_t(keys.size()), kUnknown)
        , m_places(std::size_t(keys.size()))
    {
    }

    // Makes `object` the one that later display() calls read. What was learnt of the reference
    // schema is kept; only the check that this object's schema agrees with it is due again.
    void on(const DocumentObject *object)
    {
        m_object = object;
        m_host = DataTagFields::fieldHost(object);
        m_checked = false;
        // Hosts of one layout find a name at the same position.
        const void *layout = m_host ? m_host->sharedLayout() : nullptr;
        if (layout != m_layout) {
            // Positions belong to one layout: kept past a change they could point at some other
            // attribute.
            m_layout = layout;
            std::fill(m_positions.begin(), m_positions.end(), kUnknown);
        }
    }
    const DocumentObject *host() const { return m_host; }

    // Builds the cell text from the key or from the format's segments. `raw` gets the same content
    // before decimals, units or padding are applied: where the fields read 2 and 7, the format
    // {universe}.{address|pad=3} shows 2.007 and has the raw text 2.7. Pass null when only the
    // display text is wanted.
    QString display(const PreparedColumn &column, QVariant *raw)
    {
        QString display, rawText;
        if (column.formatted) {
            // One allocation each for the short texts tokens make.
            display.reserve(32);
            if (raw)
                rawText.reserve(32);
        }
        if (!column.formatted) {
            display = optionDisplay(column.key, column.keyIndex, column.defaults, raw ? &rawText : nullptr);
        } else {
            for (const PreparedColumn::Segment &segment : column.segments) {
                if (!segment.isToken) {
                    display += segment.plain;
                    rawText += segment.plain;
                    continue;
                }
                QString value;
                display += optionDisplay(segment.token.key, segment.keyIndex, segment.token.options, &value);
                rawText += value;
            }
        }
        if (raw)
            *raw = rawText;
        return display;
    }

private:
    // fieldDisplay() of a normalised key with `options` applied, finding the
    // attribute once per cell.
    QString optionDisplay(const QString &normal, qsizetype keyIndex, const FieldOptions &options, QString *raw)
    {
        // Fast route: the attribute is found by position and formatted here. The full
        // fieldDisplay() is used when there is no direct attribute, or when its text may be a
        // number but the schema has no definition to give its quantity.
        if (const Attribute *attribute = attributeOf(normal, keyIndex)) {
            QString text = attributeDisplayText(attribute);
            if (DataTagFields::isUnsetChannel(m_object, normal, text))
                text.clear();
            // Only text that may read as a number is changed by a quantity or
            // by decimals, so other text needs neither the schema nor a parse.
            if (!mayReadAsNumber(text)) {
                if (raw)
                    *raw = text;
                // Padding and letter case can still change such text, so applyOptions() is skipped
                // only when neither is set.
                return options.leadingZeros > 0 || options.letterCase != 0
                           ? FieldResolver::applyOptions(text, options, QuantityKind::None)
                           : text;
            }
            if (const AttributeDefinition *definition = definitionOf(keyIndex)) {
                if (raw)
                    *raw = text;
                // Only lengths, angles and set decimals change a number.
                const QuantityKind kind = definition->quantity;
                if (kind != QuantityKind::Length && kind != QuantityKind::Angle && options.decimals < 0
                    && options.leadingZeros <= 0 && options.letterCase == 0)
                    return text;
                return FieldResolver::applyOptions(text, options, kind);
            }
        }
        // Reached by built-in keys, load fields, names that match only loosely and numbers outside
        // the schema. fieldDisplay() reports the quantity along with the text, so the options can
        // still be applied.
        QuantityKind kind = QuantityKind::None;
        const QString text = ScheduleQuery::fieldDisplay(m_object, m_document, normal, &kind);
        if (raw)
            *raw = text;
        return FieldResolver::applyOptions(text, options, kind);
    }

    // directAttribute() of the key on the host.
    const Attribute *attributeOf(const QString &normal, qsizetype keyIndex)
    {
        // Without a shared layout there is nothing to tie a position to, so the name is looked up
        // anew for the object.
        if (!m_layout)
            return directAttribute(m_host, normal);
        // Repeated for each object ahead of the cache, since whether a key is a load field is
        // asked of the host and not of the layout.
        if (normal.isEmpty() || normal.startsWith(QLatin1Char('@')) || loadFieldMember(m_host, normal))
            return nullptr;
        const AttributeList attributes = m_host->attributes();
        int &position = m_positions[std::size_t(keyIndex)];
        if (position == kUnknown) {
            // The position is found by searching the list for the very pointer attributeByName()
            // returns. A miss is stored as -1, which differs from kUnknown, so an absent name is
            // searched for once until the layout changes.
            const auto found = std::find(attributes.cbegin(), attributes.cend(), m_host->attributeByName(normal));
            position = found == attributes.cend() ? -1 : int(found - attributes.cbegin());
        }
        return position >= 0 ? attributes[std::size_t(position)] : nullptr;
    }

    // The host's schema definition of the key, as schemaDefinition() finds
    // it. Objects of one type have schemas of the same keys, where a key's
    // first leaf is at the same place: once found on one object (the
    // reference), it is taken from that place on the others, after checking
    // that their schemas agree with the reference's up to there.
    const AttributeDefinition *definitionOf(qsizetype keyIndex)
    {
        // The caller has already found an attribute on the host, so m_host is not null here.
        const std::vector<AttributeDefinition> &schema = m_host->schema();
        // Done at the first quantity asked of an object. If the schema is the reference itself, it
        // agrees whole. If some key was missing from the reference, that holds for this schema
        // only when the whole trees match. Otherwise a comparison up to the furthest place found
        // covers the keys known so far; with no place found yet, nothing needs checking.
        if (!m_checked) {
            m_checked = true;
            m_agreedPath.clear();
            m_agreesWhole = m_reference == &schema;
            if (!m_agreesWhole && m_reference) {
                bool agrees = true;
                if (m_anyMissing)
                    agrees = m_agreesWhole = sameKeyTree(*m_reference, schema);
                else if (!m_furthest.isEmpty() && (agrees = sameKeysUpTo(*m_reference, schema, m_furthest)))
                    m_agreedPath = m_furthest;
                if (!agrees)
                    m_reference = nullptr;
            }
            // Either there was no reference yet or this schema differs from it, so this one takes
            // over and the known places are dropped.
            if (!m_reference)
                useAsReference(schema);
        }
        Place &place = m_places[std::size_t(keyIndex)];
        if (!place.searched) {
            place.searched = true;
            // The key is searched in the reference, not in the current schema, and the answer is
            // kept even when there is none.
            place.found = schemaDefinition(*m_reference, m_keys[keyIndex], &place.path) != nullptr;
            if (!place.found) {
                place.path.clear();
                m_anyMissing = true;
            } else if (m_furthest < place.path) {
                m_furthest = place.path;
            }
            // A place found just now may lie beyond what this object's schema was checked for.
            // Paths compare in depth-first order, so 1, 4 comes before 2, 0: a place no further
            // than m_agreedPath needs no new check, while a missing key needs the whole trees
            // compared.
            if (!m_agreesWhole) {
                const bool agrees = place.found ? !(m_agreedPath < place.path)
                                                      || sameKeysUpTo(*m_reference, schema, place.path)
                                                : sameKeyTree(*m_reference, schema);
                if (!agrees) {
                    // The answer holds for the reference but not for this object. Taking this
                    // schema as the reference sets m_agreesWhole, so the second call skips this
                    // check and cannot recurse again.
                    useAsReference(schema);
                    return definitionOf(keyIndex);
                }
                // The comparison just made is remembered, so later keys of this object can rely on
                // it.
                if (!place.found)
                    m_agreesWhole = true;
                else if (m_agreedPath < place.path)
                    m_agreedPath = place.path;
            }
        }
        if (!place.found)
            return nullptr;
        // The indices are followed through this object's own schema rather than the reference's,
        // so the definition and its quantity are the object's own.
        const AttributeDefinition *definition = nullptr;
        for (const std::vector<AttributeDefinition> *level = &schema; const qsizetype i : place.path) {
            definition = &(*level)[std::size_t(i)];
            level = &definition->children;
        }
        return definition;
    }

    void useAsReference(const std::vector<AttributeDefinition> &schema)
    {
        // Only the address is kept, so the schema has to stay in place while the reader is used.
        // Paths found in the former reference mean nothing in the new one, which is why the places
        // are emptied.
        m_reference = &schema;
        m_agreesWhole = true;
        m_anyMissing = false;
        m_furthest.clear();
        for (Place &place : m_places)
            place = {};
    }

    // Where a key's first leaf is in the reference schema.
    struct Place
    {
        // Tells a key not looked for yet from one the reference is known to lack.
        bool searched = false;
        bool found = false;
        QList<qsizetype> path;
    };

    Document *m_document;
    const QStringList &m_keys;
    static constexpr int kUnknown = -2;
    const void *m_layout = nullptr;
    std::vector<int> m_positions;
    const std::vector<AttributeDefinition> *m_reference = nullptr;
    std::vector<Place> m_places;
    // The furthest place found, whether some key has none, and how far this
    // object's schema is known to agree with the reference.
    QList<qsizetype> m_furthest;
    bool m_anyMissing = false;
    QList<qsizetype> m_agreedPath;
    bool m_agreesWhole = false;
    bool m_checked = false;
    const DocumentObject *m_object = nullptr;
    const DocumentObject *m_host = nullptr;
};

// A header as a filter names it: letter case, blanks and underscores aside.
QString headerName(QString text)
{
    // Unit Number and unit_number both become unitnumber.
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('_'));
    return text.toLower();
}

// Whether the field host has an attribute of that name, exactly or loosely.
bool hostNamesField(const DocumentObject *host, const QString &normal)
{
    // One test, two answers: no host gives false, an exact attribute gives true. Only a host
    // without the exact name goes on to the loose scan.
    if (!host || host->attributeByName(normal))
        return host != nullptr;
    const QString wanted = headerName(normal);
    for (const Attribute *attribute : host->attributes()) {
        if (headerName(attribute->name()) == wanted)
            return true;
    }
    return false;
}

// Reads a filter expression's keys on one object after another. A key's
// text and number are asked in turn, so its last look-up is kept.
class ExprReader
{
public:
    // `columns` lend their keys to filters that name them by their headers.
    ExprReader(Document *document, const QList<ScheduleTableColumn> &columns)
        : m_document(document)
    {
        // With two columns of one header the first is kept. Columns without a header or without a
        // key lend nothing.
        for (const ScheduleTableColumn &column : columns) {
            const QString name = headerName(column.header);
            if (!name.isEmpty() && !column.key.trimmed().isEmpty() && !m_headerKeys.contains(name))
                m_headerKeys.insert(name, column.key.trimmed());
        }
        // Both callbacks hold `this`. A copied reader would carry callbacks into the original,
        // hence the deleted copying below.
        m_resolver.text = [this](const QString &key) { return text(key); };
        m_resolver.number = [this](const QString &key, bool &ok) { return number(key, ok); };
    }
    ExprReader(const ExprReader &) = delete;
    ExprReader &operator=(const ExprReader &) = delete;

    // The returned resolver reads this object until the next on() call. Clearing m_found drops the
    // look-up kept for the object before, whose attribute pointer must not be used for this one.
    const ScheduleExprResolver &on(const DocumentObject *object)
    {
        m_object = object;
        m_host = DataTagFields::fieldHost(object);
        m_found = false;
        return m_resolver;
    }

private:
    void find(const QString &key)
    {
        if (m_found && key == m_key)
            return;
        m_found = true;
        m_key = key;
        m_normal = ScheduleQuery::normalizeKey(key);
        m_attribute = directAttribute(m_host, m_normal);
        // A key that names no field of the object may be a column's header:
        // "unit" for the Unit column's unitNumber.
        // The cheap tests first: this runs for every key of every object.
        if (m_attribute || m_headerKeys.isEmpty() || m_normal.startsWith(QLatin1Char('@')))
            return;
        // The object's own field wins over a column header, even if its name matches only loosely.
        // When the header is used, the column's key takes the place of m_normal, so text() and
        // number() both follow it.
        const auto header = m_headerKeys.constFind(headerName(key));
        if (header != m_headerKeys.constEnd() && !hostNamesField(m_host, m_normal)) {
            m_normal = ScheduleQuery::normalizeKey(header.value());
            m_attribute = directAttribute(m_host, m_normal);
        }
    }
    QString text(const QString &key)
    {
        find(key);
        return m_attribute ? attributeDisplayText(m_attribute) : ScheduleQuery::fieldDisplay(m_object, m_document, m_normal);
    }
    double number(const QString &key, bool &ok)
    {
        find(key);
        return m_attribute ? numberOf(m_attribute, ok) : ScheduleQuery::fieldNumber(m_object, m_document, m_normal, ok);
    }

    Document *m_document;
    ScheduleExprResolver m_resolver;
    QHash<QString, QString> m_headerKeys;
    const DocumentObject *m_object = nullptr;
    const DocumentObject *m_host = nullptr;
    bool m_found = false;
    QString m_key;
    QString m_normal;
    const Attribute *m_attribute = nullptr;
};

QString sumText(double value, const ScheduleTableColumn &column, const ScheduleObject *schedule, QuantityKind kind)
{
    // A sum gets the column's decimals and unit suffix, while `kind` tells applyOptions() whether
    // it is a length, an angle or a plain number.
    return FieldResolver::applyOptions(ScheduleQuery::formatNumber(value), columnDefaults(column, schedule), kind);
}

// Ranks `texts` in natural order into `rankOf`, equal ranks for texts that
// compare equal. Natural order is a strict weak order while every digit is
// ASCII; other digits can make it cyclic, and the caller then sorts by
// comparing as it always did (false).
bool naturalRankable(QList<QString> texts, QHash<QString, int> &rankOf)
{
    // Gives up before anything is sorted, so `rankOf` is untouched and the caller can fall back.
    for (const QString &text : std::as_const(texts)) {
        for (const QChar c : text) {
            if (c.unicode() >= 0x80 && c.isDigit())
                return false;
        }
    }
    std::sort(texts.begin(), texts.end(),
              [](const QString &a, const QString &b) { return ScheduleExpr::naturalCompare(a, b) < 0; });
    int rank = 0;
    // The rank goes up only where neighbours compare unequal, so texts of equal order tie and the
    // next sort key decides. Unit 2 and Unit 10 get ranks 0 and 1, where plain text order would
    // put Unit 10 first.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0 && ScheduleExpr::naturalCompare(texts[i - 1], texts[i]) != 0)
            ++rank;
        rankOf[texts[i]] = rank;
    }
    return true;
}

ScheduleCell emptyCell()
{
    return {};
}

// The objects of the schedule's source that pass its filters, its expression
// and its viewport bound, in document order, or in the order of `candidates`
// when given.
template <typename Visit>
void forEachMatch(const ScheduleObject *schedule, Document *document, const QList<DocumentObject *> *candidates,
                  Visit visit)
{
    if (!schedule || !document)
        return;
    // What follows is worked out once, before the loop. `visit` is called while the document's
    // list may be being walked, so it must not add or remove objects.
    const QSet<QString> selection = selectionIds(schedule);
    const QList<ScheduleFilterSpec> filters = filtersOf(schedule);
    const ScheduleExpr expression = ScheduleExpr::parse(schedule->filterExpr());
    const auto *viewport = qobject_cast<const Viewport *>(schedule->scheduleViewport().linkedObject());
    // A schedule bound to a viewport without a finished snapshot keeps no rows at all, instead of
    // ignoring the bound.
    const bool boundReady = viewport && viewport->hasCompletedScopeSnapshot();
    QSet<UniqueId> visible;
    if (boundReady) {
        const Viewport::ScopeSnapshot snapshot = viewport->scopeSnapshot();
        visible.reserve(snapshot.records.size());
        for (const Viewport::ScopeRecord &record : snapshot.records)
            visible.insert(record.objectId);
    }
    ExprReader reader(document, schedule->tableColumnList());
    auto test = [&](DocumentObject *object) {
        // An object has to pass all the tests, and the first failure ends the work for it. The
        // source test comes first and spares the objects it rejects the field reads of the
        // filters.
        if (!sourceMatch(schedule, object, selection))
            return;
        for (const ScheduleFilterSpec &filter : filters) {
            if (!passes(filter, object))
                return;
        }
        // on() has to run before matches(), since the resolver it returns reads the object set
        // there.
        if (!expression.empty && !expression.matches(reader.on(object)))
            return;
        if (viewport && (!boundReady || !visible.contains(object->id())))
            return;
        visit(object);
    };
    // Candidates go through the same tests as document objects, so one that no longer fits only
    // costs time. Null entries are skipped.
    if (candidates) {
        for (DocumentObject *object : *candidates) {
            if (object)
                test(object);
        }
    } else {
        for (const auto &object : document->objects())
            test(object.get());
    }
}

QList<DocumentObject *> collectMatchesImpl(const ScheduleObject *schedule, Document *document,
                                           const QList<DocumentObject *> *candidates)
{
    QList<DocumentObject *> out;
    forEachMatch(schedule, document, candidates, [&out](DocumentObject *object) { out.append(object); });
    return out;
}

void collectExprKeys(const ScheduleExpr::Node *node, QStringList &keys)
{
    if (!node)
        return;
    // Either side of a comparison can name a field. In a list, the items and their key flags run
    // in parallel, and the loop stops at the shorter of the two. A key used twice is listed twice.
    if (node->lhsIsKey)
        keys.append(node->lhs);
    if (node->rhsIsKey)
        keys.append(node->rhs);
    for (qsizetype i = 0; i < node->items.size() && i < node->itemIsKey.size(); ++i)
        if (node->itemIsKey[i])
            keys.append(node->items[i]);
    collectExprKeys(node->left.get(), keys);
    collectExprKeys(node->right.get(), keys);
}

// Visits the first objects of the schedule's source, before its filters, while
// `visit` answers true; whether it went through them all.
template <typename Visit>
bool forFirstSourceObjects(const ScheduleObject *schedule, Document *document, Visit visit)
{
    // Neither the schedule nor the document may be null. Only objects that pass the source test
    // count towards the limit, so with few matches the whole document is walked. True also comes
    // back when the limit ended the walk.
    const QSet<QString> selection = selectionIds(schedule);
    int looked = 0;
    for (const auto &object : document->objects()) {
        if (looked >= kKeyCandidateLimit)
            break;
        if (!sourceMatch(schedule, object.get(), selection))
            continue;
        ++looked;
        if (!visit(object.get()))
            return false;
    }
    return true;
}

// Whether one of the first objects of the schedule's source has the field,
// as the filter reads it: by name, loosely, or as a field of its own.
bool sourceHasField(const ScheduleObject *schedule, Document *document, const QString &key)
{
    // The visitor goes on while an object lacks the field, so stopping early means it was found
    // and the answer is turned round. A source without objects gives false. A field the host has
    // by name counts even if it is empty.
    return !forFirstSourceObjects(schedule, document, [&](const DocumentObject *object) {
        return !hostNamesField(DataTagFields::fieldHost(object), key)
            && DataTagFields::rawValue(object, key).isEmpty();
    });
}

// A filter naming a field that none of the schedule's objects has keeps no
// row: say so, and which field a column of that name reads.
QString unknownKeyInFilter(const ScheduleExpr &expression, const ScheduleObject *schedule, Document *document)
{
    // A broken expression has its error reported by the parser, and an empty one names no keys.
    if (!expression.valid || expression.empty || !expression.root)
        return {};
    QStringList keys;
    collectExprKeys(expression.root.get(), keys);
    const QList<QPair<QString, QString>> offered = ScheduleQuery::availableKeys(schedule, document);
    QSet<QString> headers;
    for (const ScheduleTableColumn &column : schedule->tableColumnList())
        headers.insert(headerName(column.header));
    // Stops at the first key that cannot be accounted for, so the message names one field even if
    // several are unknown.
    for (const QString &key : std::as_const(keys)) {
        const QString normal = ScheduleQuery::normalizeKey(key);
        // A built-in key, or a column's header, which reads that column's key.
        if (normal.startsWith(QLatin1Char('@')) || headers.contains(headerName(key)))
            continue;
        const QString loose = headerName(normal);
        // The offered list comes from the attribute descriptions of the first source objects. Only
        // if it lacks the key are the objects themselves asked, through sourceHasField().
        const auto known = std::find_if(offered.cbegin(), offered.cend(), [&](const QPair<QString, QString> &pair) {
            return headerName(pair.first) == loose;
        });
        if (known != offered.cend() || sourceHasField(schedule, document, normal))
            continue;
        // Catches a label typed in place of a field name: with a field manufacturer labelled Make,
        // a filter on make gets the hint that this column is the field manufacturer.
        const auto labelled = std::find_if(offered.cbegin(), offered.cend(), [&](const QPair<QString, QString> &pair) {
            return pair.second.compare(normal, Qt::CaseInsensitive) == 0;
        });
        if (labelled != offered.cend())
            return QStringLiteral("The filter names \u201c%1\u201d, which none of these objects has; the \u201c%2\u201d "
                                  "column is the field %3.")
                .arg(key, labelled->second, labelled->first);
        return QStringLiteral("The filter names \u201c%1\u201d, which none of these objects has.").arg(key);
    }
    return {};
}

} // namespace

QString ScheduleColumnSpec::aggToString(Agg agg)
{
    // Indexed by the enum value, so the texts must follow the order of the enum from Sum to List.
    // A value outside that range is written as sum.
    static const char *const texts[] = {"sum", "min", "max", "avg", "list"};
    return agg >= Sum && agg <= List ? QString::fromLatin1(texts[agg]) : QStringLiteral("sum");
}

ScheduleColumnSpec::Agg ScheduleColumnSpec::aggFromString(const QString &text)
{
    // Case and outer blanks are ignored. Both list and concat read as List, but aggToString()
    // writes list, so concat does not survive a round trip. Unknown or empty text becomes Sum.
    const QString key = text.trimmed().toLower();
    if (key == QLatin1String("min"))
        return Min;
    if (key == QLatin1String("max"))
        return Max;
    if (key == QLatin1String("avg"))
        return Avg;
    if (key == QLatin1String("list") || key == QLatin1String("concat"))
        return List;
    return Sum;
}

QString ScheduleFilterSpec::opToString(Op op)
{
    // Indexed by the enum value as well. opFromString() runs through the same texts, so a new
    // operator needs its entry at the matching place here and in opLabel().
    static const char *const texts[] = {"equals", "notEquals", "contains", "exists", "empty", "greater", "less"};
    return op >= Equals && op <= Less ? QString::fromLatin1(texts[op]) : QStringLiteral("equals");
}

ScheduleFilterSpec::Op ScheduleFilterSpec::opFromString(const QString &text)
{
    const QString key = text.trimmed().toLower();
    for (int op = Equals; op <= Less; ++op) {
        // The table's text is lowered too, since a name such as notEquals holds a capital that the
        // lowered key could not match. Text that fits none of them becomes Equals.
        if (opToString(Op(op)).toLower() == key)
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
    // Load fields are asked for first; an attribute of the same name is read only if there is no
    // such load field.
    if (const std::optional<LoadField> load = loadField(object, key))
        return load->text;
    return attributeDisplayText(object, key);
}

double ScheduleQuery::attributeNumber(const DocumentObject *object, const QString &key, bool &ok)
{
    ok = false;
    // Built-in keys have no number here; fieldNumber() handles them by parsing their text.
    if (!object || key.isEmpty() || isBuiltInKey(key))
        return 0.0;
    if (const std::optional<LoadField> load = loadField(object, key)) {
        // A load field may have text but no number. Then `ok` is false, and no attribute of that
        // name is tried instead.
        ok = load->number.has_value();
        return load->number.value_or(0.0);
    }
    return numberOf(object->attributeByName(key), ok);
}

QString ScheduleQuery::hostName(const DocumentObject *object, Document *document)
{
    const auto *scene = qobject_cast<const SceneObject *>(object);
    if (!scene || !document)
        return QString();
    // Takes the first hanging connection that has a linked host and ignores the rest, so an object
    // hung from two positions shows one.
    for (const Connection *connection : hangingConnectionsOf(document, scene)) {
        const DocumentObject *host = connection->toObject().linkedObject();
        if (!host)
            continue;
        // A truss or pipe is its type until the designer names the position.
        const auto *named = dynamic_cast<const AttributeString *>(
            DataTagFields::fieldHost(host)->attributeByName(QStringLiteral("positionName")));
        // A missing positionName gives null and a blank one trims to nothing; both fall back to
        // the host's label.
        if (const QString name = named ? named->value().trimmed() : QString(); !name.isEmpty())
            return name;
        return host->label();
    }
    return QString();
}

QString ScheduleQuery::normalizeKey(const QString &key)
{
    // An exact built-in key is returned untouched. One with an @ but other capitals, such as
    // @Type, is not recognised and stays as typed.
    if (isBuiltInKey(key))
        return key;
    const QString trimmed = key.trimmed();
    // The four words are compared without their @, so Type becomes @type, and host with blanks
    // around it becomes @host. Where an attribute has one of these words as its name, the built-in
    // key wins.
    for (const QString *builtIn : {&kType, &kLayer, &kName, &kHost}) {
        // Case folding keeps the length of these ASCII names.
        if (trimmed.size() == builtIn->size() - 1
            && trimmed.compare(QStringView(*builtIn).mid(1), Qt::CaseInsensitive) == 0)
            return *builtIn;
    }
    return trimmed;
}

QString ScheduleQuery::fieldDisplay(const DocumentObject *object, Document *document, const QString &key,
                                    QuantityKind *kind)
{
    // Set before any return, so a caller does not read a leftover quantity from an earlier call.
    if (kind)
        *kind = QuantityKind::None;
    const QString normal = normalizeKey(key);
    // The host depends on the document's connections, so it has its own route; the other built-in
    // keys need just the object.
    if (normal == kHost)
        return hostName(object, document);
    if (normal == kType || normal == kLayer || normal == kName)
        return attributeDisplay(object, normal);
    // An attribute of exactly the key's name on the field host is read
    // straight away, and its quantity taken from the host's schema: the full
    // definition list is rebuilt on every call, once per cell.
    const QString text = [&] {
        const DocumentObject *host = DataTagFields::fieldHost(object);
        if (directAttribute(host, normal)) {
            // The schema is walked only if the quantity is wanted. If it lacks the key, the read
            // goes on to rawValue(), which is handed `kind` as well.
            const AttributeDefinition *definition = kind ? schemaDefinition(host->schema(), normal) : nullptr;
            if (!kind || definition) {
                if (definition)
                    *kind = definition->quantity;
                return attributeDisplayText(host, normal);
            }
        }
        return DataTagFields::rawValue(object, normal, kind);
    }();
    // Applied to both routes, so a channel that DataTagFields counts as unset shows blank
    // whichever way it was read.
    return DataTagFields::isUnsetChannel(object, normal, text) ? QString() : text;
}

double ScheduleQuery::fieldNumber(const DocumentObject *object, Document *document, const QString &key, bool &ok)
{
    ok = false;
    const QString normal = normalizeKey(key);
    if (isBuiltInKey(normal)) {
        // Built-in keys have only text, which is parsed: an object named 12 gives 12, one named
        // Truss gives no number.
        const double value = textNumber(fieldDisplay(object, document, normal).trimmed(), &ok);
        return ok ? value : 0.0;
    }
    const DocumentObject *host = DataTagFields::fieldHost(object);
    // The object itself stands in where it has no field host.
    return attributeNumber(host ? host : object, normal, ok);
}

ScheduleExprResolver ScheduleQuery::makeExprResolver(const DocumentObject *object, Document *document)
{
    // The callbacks hold bare pointers, so the resolver may not be used once the object or the
    // document is gone. Unlike ExprReader it keeps no look-up and knows no column headers.
    ScheduleExprResolver resolver;
    resolver.text = [object, document](const QString &key) { return fieldDisplay(object, document, key); };
    resolver.number = [object, document](const QString &key, bool &ok) {
        return fieldNumber(object, document, key, ok);
    };
    return resolver;
}

QString ScheduleQuery::formatNumber(double value)
{
    return displayNumber(value);
}

int ScheduleQuery::naturalCompare(const QString &left, const QString &right)
{
    return ScheduleExpr::naturalCompare(left, right);
}

QList<DocumentObject *> ScheduleQuery::matchingObjects(const ScheduleObject *schedule, Document *document)
{
    return collectMatchesImpl(schedule, document, nullptr);
}

bool ScheduleQuery::couldAffect(const ScheduleObject *schedule, const DocumentObject *object)
{
    // Asks only the source test. An object that the filters or the viewport reject at the moment
    // still counts, since an edit could let it in.
    return schedule && object && sourceMatch(schedule, object, selectionIds(schedule));
}

bool ScheduleQuery::visibleInViewport(const DocumentObject *object, const Viewport *viewport)
{
    // Same rule as in forEachMatch(): no viewport means no bound, while a viewport without a
    // finished snapshot hides the object.
    if (!viewport)
        return true;
    if (!object || !viewport->hasCompletedScopeSnapshot())
        return false;
    return viewport->scopeRecordIndex(object->id()) >= 0;
}

ScheduleResult ScheduleQuery::evaluate(const ScheduleObject *schedule, Document *document)
{
    ScheduleResult result;
    if (!schedule || !document)
        return result;
    // Works on the JSON column specs and returns plain values, one row per group; the columns with
    // formats, sorting and subtotals belong to evaluateTable().
    result.groupKeys = schedule->groupKeyList();
    for (const QString &key : std::as_const(result.groupKeys))
        result.groupLabels.append(keyLabel(schedule, document, key));
    for (const QJsonValue &value : jsonArray(schedule->scheduleColumns())) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        ScheduleColumnSpec column;
        column.key = object.value(QLatin1String("key")).toString();
        if (column.key.isEmpty())
            continue;
        column.agg = ScheduleColumnSpec::aggFromString(object.value(QLatin1String("agg")).toString());
        column.label = object.value(QLatin1String("label")).toString();
        if (column.label.isEmpty())
            column.label = keyLabel(schedule, document, column.key);
        result.columns.append(column);
    }
    const qsizetype n = result.columns.size();
    struct Accum
    {
        QStringList groupValues;
        qint32 count = 0;
        QList<double> acc;
        QList<int> counts;
        QList<QStringList> lists;
    };
    QHash<QString, Accum> groups;
    QStringList firstMet;
    const QList<DocumentObject *> objects = matchingObjects(schedule, document);
    result.total = qint32(objects.size());
    for (const DocumentObject *object : objects) {
        QStringList values;
        values.reserve(result.groupKeys.size());
        for (const QString &key : std::as_const(result.groupKeys))
            values.append(attributeDisplay(object, key));
        // Objects with the same texts for the group keys share one accumulator. The hash has no
        // order, so firstMet keeps the identities for the sort below. Without group keys all
        // objects fall into one row.
        const QString identity = values.join(kUnitSeparator);
        auto it = groups.find(identity);
        if (it == groups.end()) {
            it = groups.insert(identity, {values, 0, QList<double>(n, 0.0), QList<int>(n, 0), QList<QStringList>(n)});
            firstMet.append(identity);
        }
        ++it->count;
        for (qsizetype c = 0; c < n; ++c) {
            const ScheduleColumnSpec &column = result.columns[c];
            // Lists gather distinct non-empty texts in the order they are met and leave the
            // numeric accumulator alone.
            if (column.agg == ScheduleColumnSpec::List) {
                const QString text = attributeDisplay(object, column.key);
                if (!text.isEmpty() && !it->lists[c].contains(text))
                    it->lists[c].append(text);
                continue;
            }
            bool ok = false;
            const double number = attributeNumber(object, column.key, ok);
            if (!ok)
                continue;
            // The first number replaces the starting 0.0, which would otherwise win as the minimum
            // of positive values: 5 then 3 gives 3, not 0. Avg adds up like Sum and is divided at
            // the end.
            double &acc = it->acc[c];
            if (it->counts[c] == 0)
                acc = number;
            else if (column.agg == ScheduleColumnSpec::Max)
                acc = std::max(acc, number);
            else if (column.agg == ScheduleColumnSpec::Min)
                acc = std::min(acc, number);
            else
                acc += number;
            // Counts only values that read as numbers, so 10, 20 and an object without the field
            // average to 15, not 10.
            ++it->counts[c];
        }
    }
    // Groups are ordered by locale comparison, key by key; the table path uses natural order
    // instead.
    std::sort(firstMet.begin(), firstMet.end(), [&](const QString &a, const QString &b) {
        const QStringList &x = groups[a].groupValues, &y = groups[b].groupValues;
        for (qsizetype i = 0; i < x.size() && i < y.size(); ++i) {
            const int order = QString::localeAwareCompare(x[i], y[i]);
            if (order != 0)
                return order < 0;
        }
        return x.size() < y.size();
    });
    for (const QString &identity : std::as_const(firstMet)) {
        const Accum &group = groups[identity];
        ScheduleGroupRow row{group.groupValues, group.count, {}};
        // A column in which no object gave a number yields an invalid QVariant, so a missing value
        // can be told from a sum of 0.
        for (qsizetype c = 0; c < n; ++c) {
            const ScheduleColumnSpec::Agg agg = result.columns[c].agg;
            if (agg == ScheduleColumnSpec::List)
                row.values.append(group.lists[c].join(QStringLiteral(", ")));
            else if (group.counts[c] == 0)
                row.values.append(QVariant());
            else if (agg == ScheduleColumnSpec::Avg)
                row.values.append(group.acc[c] / group.counts[c]);
            else
                row.values.append(group.acc[c]);
        }
        result.rows.append(row);
    }
    return result;
}

ScheduleTableResult ScheduleQuery::evaluateTable(const ScheduleObject *schedule, Document *document,
                                                 const QList<DocumentObject *> *candidates)
{
    ScheduleTableResult result = evaluateTableRows(schedule, document, candidates);
    // The search for an unknown key runs only when no object passed, so a filter that keeps rows
    // pays nothing for it. An error already reported by the parser is left in place.
    if (schedule && document && result.objectCount == 0 && result.filterError.isEmpty())
        result.filterError = unknownKeyInFilter(ScheduleExpr::parse(schedule->filterExpr()), schedule, document);
    return result;
}

ScheduleTableResult ScheduleQuery::evaluateTableRows(const ScheduleObject *schedule, Document *document,
                                                     const QList<DocumentObject *> *candidates)
{
    ScheduleTableResult result;
    if (!schedule || !document)
        return result;
    // Parsed here only for the error text; forEachMatch() parses the expression again for the
    // matching.
    ScheduleExpr::parse(schedule->filterExpr(), &result.filterError);
    QList<ScheduleTableColumn> columns = schedule->tableColumnList();
    // Without columns of its own the schedule shows its group keys, plus a count when rows are
    // summarised.
    if (columns.isEmpty()) {
        for (const QString &key : schedule->groupKeyList()) {
            ScheduleTableColumn column;
            column.key = key;
            columns.append(column);
        }
        if (schedule->rowMode() == 0) {
            ScheduleTableColumn count;
            count.header = QStringLiteral("Count");
            count.agg = 1;
            columns.append(count);
        }
    }
    const qsizetype k = columns.size();
    QList<PreparedColumn> prepared;
    prepared.reserve(k);
    QStringList keys;
    for (const ScheduleTableColumn &column : std::as_const(columns)) {
        prepared.append(prepareColumn(column, schedule, keys));
        ScheduleTableColumnOut out;
        out.key = column.key;
        out.header = !column.header.isEmpty()                 ? column.header
                     : column.agg == 1 && column.key.isEmpty() ? QStringLiteral("Count")
                                                               : keyLabel(schedule, document, column.key);
        out.alignment = column.align == 2 ? 0x84 : column.align == 3 ? 0x82 : 0x81;
        out.fixedWidth = column.widthMode == 1;
        out.width = column.width;
        out.agg = column.agg;
        result.columns.append(out);
    }
    // Sums take the quantity of the first object's values.
    QList<QuantityKind> kinds(k, QuantityKind::None);
    // fieldDisplay() is called only for its `kind` output. The quantity comes from one object, so
    // the sums take it that the others measure the same thing. Columns without a key keep None.
    auto readKinds = [&](const DocumentObject *first) {
        for (qsizetype c = 0; c < k; ++c) {
            if (!columns[c].key.isEmpty())
                fieldDisplay(first, document, columns[c].key, &kinds[c]);
        }
    };
    const bool hasAggregates =
        std::any_of(columns.cbegin(), columns.cend(), [](const ScheduleTableColumn &c) { return c.agg == 1 || c.agg == 2; });

    // Any row mode but 0 gives one row per object.
    if (schedule->rowMode() != 0) {
        const QString groupKey = schedule->groupKey().trimmed();
        result.grouped = !groupKey.isEmpty();
        // Sort priority follows column order: the leftmost sorted column decides first and the
        // next breaks its ties.
        QList<qsizetype> sortColumns;
        for (qsizetype c = 0; c < k; ++c) {
            if (columns[c].sort != 0)
                sortColumns.append(c);
        }
        const QString groupNormal = normalizeKey(groupKey);
        CellReader reader(document, keys);
        // Reads the host found by the reader, so reader.on(object) must come first.
        auto groupDisplay = [&](const DocumentObject *object) {
            const Attribute *attribute = directAttribute(reader.host(), groupNormal);
            return attribute ? attributeDisplayText(attribute) : fieldDisplay(object, document, groupNormal);
        };
        struct RowData
        {
            const DocumentObject *object = nullptr;
            QString groupValue;
            QList<ScheduleCell> cells;
        };
        std::vector<RowData> rows;
        // Each row is read as its object passes the filters, while the
        // object is still at hand.
        forEachMatch(schedule, document, candidates, [&](const DocumentObject *object) {
            if (rows.empty())
                readKinds(object);
            reader.on(object);
            RowData row{object, result.grouped ? groupDisplay(object) : QString(), {}};
            // Count columns stay empty on data rows.
            row.cells.resize(k);
            // Cells keep their column index, as the sort below addresses them by column. A sum
            // column shows the object's own value here.
            for (qsizetype c = 0; c < k; ++c) {
                if (columns[c].agg == 1)
                    continue;
                ScheduleCell &cell = row.cells[c];
                cell.text = reader.display(prepared[c], &cell.value);
            }
            rows.push_back(std::move(row));
        });
        result.objectCount = qint32(rows.size());
        // Natural comparison is costly and sort texts repeat, so each
        // distinct text is ranked once and the rows compare ranks.
        std::vector<std::vector<int>> ranks;
        bool ranked = true;
        // The hash first serves as a set of the distinct texts; naturalRankable() then replaces
        // its zeros with ranks. One text that cannot be ranked turns `ranked` off for the whole
        // sort, not just for its column.
        auto rankBy = [&](auto textOf) {
            QHash<QString, int> rankOf;
            for (const RowData &row : rows)
                rankOf.insert(textOf(row), 0);
            if (!naturalRankable(rankOf.keys(), rankOf)) {
                ranked = false;
                return;
            }
            std::vector<int> out;
            out.reserve(rows.size());
            for (const RowData &row : rows)
                out.push_back(rankOf.value(textOf(row)));
            ranks.push_back(std::move(out));
        };
        // The group's ranks go in first and the sort columns follow in order; the comparator
        // counts through `ranks` in the same sequence.
        if (result.grouped)
            rankBy([](const RowData &row) -> const QString & { return row.groupValue; });
        for (const qsizetype c : std::as_const(sortColumns)) {
            if (ranked)
                rankBy([c](const RowData &row) -> const QString & { return row.cells.at(c).text; });
        }
        // Indices are sorted instead of the rows, because `ranks` is addressed by a row's original
        // position.
        std::vector<std::size_t> order(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            order[r] = r;
        if (ranked) {
            // A stable sort leaves rows that tie throughout in the order they were visited.
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                std::size_t key = 0;
                if (result.grouped && ranks[key][a] != ranks[key][b])
                    return ranks[key][a] < ranks[key][b];
                key += result.grouped ? 1 : 0;
                for (const qsizetype c : std::as_const(sortColumns)) {
                    const int x = ranks[key][a], y = ranks[key][b];
                    ++key;
                    // A positive sort is ascending and a negative one descending; the groups
                    // themselves are ascending whatever the columns say.
                    if (x != y)
                        return columns[c].sort > 0 ? x < y : x > y;
                }
                return false;
            });
        } else {
            // Follows the same key order as the ranked branch but compares the texts directly, so
            // a change to one has to be made in both.
            std::stable_sort(order.begin(), order.end(), [&](std::size_t ia, std::size_t ib) {
                const RowData &a = rows[ia], &b = rows[ib];
                if (result.grouped) {
                    const int compared = naturalCompare(a.groupValue, b.groupValue);
                    if (compared != 0)
                        return compared < 0;
                }
                for (const qsizetype c : std::as_const(sortColumns)) {
                    const int compared = naturalCompare(a.cells.value(c).text, b.cells.value(c).text);
                    if (compared != 0)
                        return columns[c].sort > 0 ? compared < 0 : compared > 0;
                }
                return false;
            });
        }
        {
            std::vector<RowData> sorted;
            // An index occurs once in `order`, so its row can be moved out instead of copied.
            sorted.reserve(rows.size());
            for (const std::size_t r : order)
                sorted.push_back(std::move(rows[r]));
            rows = std::move(sorted);
        }
        // Without rows there is no Total either, though the columns and any filter error are
        // already in the result.
        if (rows.empty())
            return result;
        auto aggregateRow = [&](ScheduleRowKind kind, std::size_t first, std::size_t last, const QString &label) {
            // Covers the rows from `first` up to but not including `last`. Sums read the field's
            // number again rather than the cell text, so rounding in the display does not add up.
            // Values that are no number are left out.
            QList<double> sums(k, 0.0);
            for (std::size_t r = first; r < last; ++r) {
                for (qsizetype c = 0; c < k; ++c) {
                    if (columns[c].agg != 2)
                        continue;
                    bool ok = false;
                    const double number = fieldNumber(rows[r].object, document, columns[c].key, ok);
                    if (ok)
                        sums[c] += number;
                }
            }
            ScheduleTableRow row;
            row.kind = kind;
            row.label = label;
            // The label goes into the first column that neither counts nor sums. If there is no
            // such column, it is found only in row.label.
            bool placed = label.isEmpty();
            for (qsizetype c = 0; c < k; ++c) {
                if (columns[c].agg == 1) {
                    const int count = int(last - first);
                    row.cells.append({QString::number(count), count});
                } else if (columns[c].agg == 2) {
                    row.cells.append({sumText(sums[c], columns[c], schedule, kinds[c]), sums[c]});
                } else if (!placed) {
                    row.cells.append({label, label});
                    placed = true;
                } else {
                    row.cells.append(emptyCell());
                }
            }
            return row;
        };
        auto dataRow = [](const RowData &data) {
            return ScheduleTableRow{ScheduleRowKind::Data, data.cells, QString(), data.object->id()};
        };
        result.rows.reserve(qsizetype(rows.size()) + 2);
        if (!result.grouped) {
            for (const RowData &data : rows)
                result.rows.append(dataRow(data));
        } else {
            // A group is a run of neighbouring rows with identical text, which relies on the group
            // value being the first sort key. For A, A, B the first pass covers rows 0 and 1, the
            // second row 2.
            for (std::size_t first = 0; first < rows.size();) {
                std::size_t last = first + 1;
                while (last < rows.size() && rows[last].groupValue == rows[first].groupValue)
                    ++last;
                ScheduleTableRow header;
                header.kind = ScheduleRowKind::GroupHeader;
                header.label = rows[first].groupValue;
                // Empty cells, one per column, keep the row as wide as the others; the group's
                // name is only in the label.
                header.cells = QList<ScheduleCell>(k);
                result.rows.append(header);
                for (std::size_t r = first; r < last; ++r)
                    result.rows.append(dataRow(rows[r]));
                if (hasAggregates)
                    result.rows.append(aggregateRow(ScheduleRowKind::Subtotal, first, last, QStringLiteral("Subtotal")));
                first = last;
            }
        }
        // Added up from the objects, not from the subtotals, and written for ungrouped tables too.
        if (hasAggregates)
            result.rows.append(aggregateRow(ScheduleRowKind::Total, 0, rows.size(), QStringLiteral("Total")));
        return result;
    }

    // Summarised: one row per distinct combination of the key columns.
    const QList<DocumentObject *> objects = collectMatchesImpl(schedule, document, candidates);
    result.objectCount = qint32(objects.size());
    if (!objects.isEmpty())
        readKinds(objects.first());
    struct Acc
    {
        QStringList parts;
        int count = 0;
        QList<double> sums;
    };
    QHash<QString, Acc> groups;
    QStringList order;
    QList<double> grand(k, 0.0);
    int counter = 0;
    CellReader reader(document, keys);
    for (const DocumentObject *object : objects) {
        reader.on(object);
        QStringList parts;
        // Columns that neither count nor sum form the row's key. Their displayed text is used, so
        // at one decimal 1.21 and 1.24 both read 1.2 and fall into one row.
        for (qsizetype c = 0; c < k; ++c) {
            if (columns[c].agg != 1 && columns[c].agg != 2)
                parts.append(reader.display(prepared[c], nullptr));
        }
        const QString identity = parts.join(kUnitSeparator);
        auto it = groups.find(identity);
        if (it == groups.end()) {
            it = groups.insert(identity, {parts, 0, QList<double>(k, 0.0)});
            order.append(identity);
        }
        ++counter;
        ++it->count;
        for (qsizetype c = 0; c < k; ++c) {
            if (columns[c].agg != 2)
                continue;
            bool ok = false;
            const double number = fieldNumber(object, document, columns[c].key, ok);
            if (ok) {
                // Group and grand sums grow side by side from the unrounded numbers, so the total
                // need not equal the sum of the displayed figures.
                it->sums[c] += number;
                grand[c] += number;
            }
        }
    }
    // Rows are ordered by their key texts from left to right in natural order; the columns' sort
    // settings play no part in this mode.
    std::sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        const QStringList &x = groups[a].parts, &y = groups[b].parts;
        for (qsizetype i = 0; i < x.size() && i < y.size(); ++i) {
            const int compared = naturalCompare(x[i], y[i]);
            if (compared != 0)
                return compared < 0;
        }
        return x.size() < y.size();
    });
    for (const QString &identity : std::as_const(order)) {
        const Acc &group = groups[identity];
        ScheduleTableRow row;
        // Steps through `parts`, which has no entries for count and sum columns: with Type, Count,
        // Model the texts at 0 and 1 belong to columns 0 and 2.
        qsizetype part = 0;
        for (qsizetype c = 0; c < k; ++c) {
            if (columns[c].agg == 1) {
                row.cells.append({QString::number(group.count), group.count});
            } else if (columns[c].agg == 2) {
                row.cells.append({sumText(group.sums[c], columns[c], schedule, kinds[c]), group.sums[c]});
            } else {
                const QString text = group.parts.value(part++);
                row.cells.append({text, text});
            }
        }
        result.rows.append(row);
    }
    // The label is placed as in aggregateRow(). No total is written when no object matched or no
    // column counts or sums.
    if (hasAggregates && !order.isEmpty()) {
        ScheduleTableRow total;
        total.kind = ScheduleRowKind::Total;
        total.label = QStringLiteral("Total");
        bool placed = false;
        for (qsizetype c = 0; c < k; ++c) {
            if (columns[c].agg == 1) {
                total.cells.append({QString::number(counter), counter});
            } else if (columns[c].agg == 2) {
                total.cells.append({sumText(grand[c], columns[c], schedule, kinds[c]), grand[c]});
            } else if (!placed) {
                total.cells.append({total.label, total.label});
                placed = true;
            } else {
                total.cells.append(emptyCell());
            }
        }
        result.rows.append(total);
    }
    return result;
}

QList<QPair<QString, QString>> ScheduleQuery::availableKeys(const ScheduleObject *schedule, Document *document)
{
    // The built-in keys come first in a fixed order and are offered even without a document; the
    // objects' own keys follow, sorted by label.
    QList<QPair<QString, QString>> out{{kType, QStringLiteral("Object Type")},
                                       {kLayer, QStringLiteral("Design Layer")},
                                       {kName, QStringLiteral("Name")},
                                       {kHost, QStringLiteral("Host")}};
    if (!document)
        return out;
    QList<QPair<QString, QString>> found;
    QSet<QString> seen;
    // The source's objects, before the filters: a filter that keeps no row
    // must not take away the keys a column could change to.
    if (schedule)
        forFirstSourceObjects(schedule, document, [&](const DocumentObject *object) {
            collectKeys(object->attributeDescriptions(), found, seen);
            // Lets the walk run on to the limit, so keys of differing object types are gathered
            // together.
            return true;
        });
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
    // Each call gathers and sorts the available keys again, so this is costly for keys that are
    // not built in. A key that no examined object offers is shown as itself.
    for (const auto &pair : availableKeys(schedule, document)) {
        if (pair.first == key)
            return pair.second;
    }
    return key;
}

void ScheduleCandidateSet::clear()
{
    // `ids` answers membership and `order` keeps the sequence. The two must hold the same objects,
    // so add() and remove() change them together as well.
    ids.clear();
    order.clear();
}

bool ScheduleCandidateSet::add(const UniqueId &id)
{
    // The answer tells whether the set changed: a second add of one id gives false and leaves its
    // place in the order.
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
    // Removing one entry is enough, as add() lets no id in twice. The list is searched from the
    // start, unlike the hash.
    order.removeOne(id);
    return true;
}

void ScheduleCandidateSet::seed(const ScheduleObject *schedule, const Document *document)
{
    // The old set is dropped even if there is nothing to seed from. Afterwards the set follows
    // document order.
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
    // add() stands last in the chain, so an object outside the source leaves the set as it was.
    return schedule && object && ScheduleQuery::couldAffect(schedule, object) && add(object->id());
}

bool ScheduleCandidateSet::onChanged(const ScheduleObject *schedule, const DocumentObject *object)
{
    if (!schedule || !object)
        return false;
    // Brings membership in line with the object's present state. False means only that the set did
    // not change: a member that was edited and still fits gives false too, though its row may read
    // differently now.
    return ScheduleQuery::couldAffect(schedule, object) ? add(object->id()) : remove(object->id());
}

QList<DocumentObject *> ScheduleCandidateSet::resolve(const Document *document) const
{
    QList<DocumentObject *> out;
    if (!document)
        return out;
    // Ids whose objects are gone are skipped but stay in the set. The order is that of adding, so
    // an object that left and came back stands at the end, which can differ from document order.
    for (const UniqueId &id : order) {
        if (DocumentObject *object = document->objectById(id))
            out.append(object);
    }
    return out;
}

} // namespace VRO
