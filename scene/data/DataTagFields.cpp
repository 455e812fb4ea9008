/*
 * Answers which fields an object offers to a data tag and what text each one shows. Every query
 * about an object first goes through fieldHost, which may swap a pair or group for the part that
 * carries the schema, so listing and reading agree on the same host. Field lists come from
 * flattening nested attribute definitions and then adding three pseudo fields whose keys start
 * with "@". A separate counter per document lets callers notice that field values may have
 * changed.
 */
#include "scene/data/DataTagFields.h"

#include "scene/data/AttributeDisplay.h"
#include "scene/data/ComputedGeometryObject.h"
#include "scene/data/EquipmentSchemaCatalog.h"
#include "scene/data/SceneGroup.h"
#include "scene/data/SceneObject2D.h"
#include "scene/data/SchemaCatalog.h"

#include <QHash>
#include <QSet>

namespace VRO::DataTagFields {

namespace {

// GUI thread only; entries live until the program ends.
QHash<const Document *, quint64> &epochStore()
{
    static QHash<const Document *, quint64> store;
    return store;
}

bool hasSchema(const DocumentObject *object)
{
    return object && !object->schema().empty();
}

// Searches depth first. A definition with children acts only as a group, so its own key is not
// matched.
const AttributeDefinition *findDef(const std::vector<AttributeDefinition> &definitions, const QString &key)
{
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            if (const AttributeDefinition *found = findDef(definition.children, key))
                return found;
            continue;
        }
        if (definition.key == key)
            return &definition;
    }
    return nullptr;
}

bool editableType(AttributeType type)
{
    return type == AttributeType::Text || type == AttributeType::Int || type == AttributeType::Float
        || type == AttributeType::Bool;
}

// Turns the definition tree into a flat list in definition order. A field takes the label of its
// nearest labelled group: under "Power" containing an unlabelled group, it still lists as "Power",
// and with no labelled group at all it lists as "General". The shared key set makes the first
// visible definition of a key win over later ones.
void flatten(const std::vector<AttributeDefinition> &definitions, const QString &group, QList<ObjectField> &out,
             QSet<QString> &taken)
{
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            flatten(definition.children, definition.label.isEmpty() ? group : definition.label, out, taken);
            continue;
        }
        if (!definition.editorVisible || definition.key.isEmpty() || taken.contains(definition.key))
            continue;
        taken.insert(definition.key);
        out.append({definition.key, definition.label.isEmpty() ? definition.key : definition.label,
                    group.isEmpty() ? QStringLiteral("General") : group, definition.quantity,
                    editableType(definition.type) && !definition.readOnly});
    }
}

// The "@" prefix keeps these keys apart from attribute names; rawValue relies on it to skip the
// attribute lookup. They are marked as not editable.
void appendPseudoFields(QList<ObjectField> &out)
{
    const QString general = QStringLiteral("General");
    out.append({QStringLiteral("@name"), QStringLiteral("Name"), general, QuantityKind::None, false});
    out.append({QStringLiteral("@type"), QStringLiteral("Type"), general, QuantityKind::None, false});
    out.append({QStringLiteral("@layer"), QStringLiteral("Layer"), general, QuantityKind::None, false});
}

QString looseName(QString name)
{
    name.remove(QLatin1Char('_'));
    return name.toLower();
}

} // namespace

// An object with its own schema is its own host. Otherwise a pair offers its 2D half and a group
// its first child with a schema; the search goes one level down and does not recurse. If nothing
// is found the object itself comes back, so the result is null only for null input.
const DocumentObject *fieldHost(const DocumentObject *object)
{
    if (!object || hasSchema(object))
        return object;
    if (const auto *pair = qobject_cast<const ComputedGeometryObject *>(object)) {
        if (hasSchema(pair->twoD()))
            return pair->twoD();
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        for (const DocumentObject *child : group->childrenLink().linkedObjects()) {
            if (hasSchema(child))
                return child;
        }
    }
    return object;
}

DocumentObject *fieldHost(DocumentObject *object)
{
    // The cast to const picks the other overload; without it this function would call itself
    // endlessly.
    return const_cast<DocumentObject *>(fieldHost(static_cast<const DocumentObject *>(object)));
}

QList<ObjectField> fieldsForType(const QString &typeName)
{
    QList<ObjectField> out;
    if (typeName.isEmpty())
        return out;
    QSet<QString> taken;
    flatten(equipmentSeedCatalog().resolvedSchema(typeName), QString(), out, taken);
    appendPseudoFields(out);
    return out;
}

// A null object gives an empty list, while any other object gives at least the three pseudo
// fields.
QList<ObjectField> objectFields(const DocumentObject *object)
{
    QList<ObjectField> out;
    const DocumentObject *host = fieldHost(object);
    if (!host)
        return out;
    QSet<QString> taken;
    flatten(host->attributeDescriptions(), QString(), out, taken);
    appendPseudoFields(out);
    return out;
}

QString rawValue(const DocumentObject *object, const QString &key, QuantityKind *kind)
{
    // Set before the early return, so the caller gets a defined kind even for a null object or
    // empty key.
    if (kind)
        *kind = QuantityKind::None;
    if (!object || key.isEmpty())
        return QString();
    const DocumentObject *host = fieldHost(object);
    QString name = key;
    // An exact name wins. Failing that, the first attribute that matches without underscores and
    // case is taken, so "beam_angle" finds "BeamAngle" because both reduce to "beamangle". A key
    // with no match is passed on unchanged.
    if (!key.startsWith(QLatin1Char('@')) && !host->attributeByName(key)) {
        const QString wanted = looseName(key);
        for (const Attribute *attribute : host->attributes()) {
            if (looseName(attribute->name()) == wanted) {
                name = attribute->name();
                break;
            }
        }
    }
    // Uses the resolved name, since findDef compares keys exactly.
    if (kind && !name.startsWith(QLatin1Char('@'))) {
        if (const AttributeDefinition *definition = findDef(host->attributeDescriptions(), name))
            *kind = definition->quantity;
    }
    return attributeDisplayText(host, name);
}

quint64 fieldEpoch(const Document *document)
{
    return document ? epochStore().value(document, 0) : 0;
}

void bumpFieldEpoch(Document *document)
{
    // The subscript creates a missing entry as 0, so the first bump yields 1, which differs from
    // the 0 that fieldEpoch reports for an unknown document.
    if (document)
        ++epochStore()[document];
}

} // namespace VRO::DataTagFields
