#include "scene/data/document/DocumentObject.h"

#include <QDateTime>

namespace VRO {

namespace {

const QString kInstanceSchema = QStringLiteral("InstanceSchema");

// Leaf definitions depth first; a definition with children is a group.
template <typename Visit>
void forEachLeaf(const std::vector<AttributeDefinition> &definitions, const Visit &visit)
{
    for (const AttributeDefinition &d : definitions) {
        if (!d.children.empty())
            forEachLeaf(d.children, visit);
        else
            visit(d);
    }
}

// A schema grows an object past the index its class shares, so it holds
// an index of its own, and look-ups over many such objects miss the cache
// on every one. Assigning the container its own copy drops that index; the
// next look-up finds (or publishes) the one shared by this final layout.
void shareNameIndex(AttributeContainer &container)
{
    container = AttributeContainer(container);
}

} // namespace

DocumentObject::DocumentObject(QObject *parent)
    : QObject(parent)
{
    addAttribute(&m_label, QStringLiteral("Label"));
    addAttribute(&m_sortKey, QStringLiteral("SortKey"));
    addAttribute(&m_modifiedAt, QStringLiteral("ModifiedAt"));
}

DocumentObject::~DocumentObject()
{
    for (Attribute *attribute : m_dynamicAttributes)
        delete attribute;
}

void DocumentObject::recompute() {}

QMap<QString, QVariant> DocumentObject::attributesToPersistentMap() const
{
    return attributesToVariantMap();
}

QList<EditableAttribute> DocumentObject::editableAttributes() const
{
    return {};
}

std::vector<AttributeDefinition> DocumentObject::attributeDescriptions() const
{
    std::vector<AttributeDefinition> result;
    const QList<EditableAttribute> rows = editableAttributes();
    result.reserve(size_t(rows.size()) + m_schema.size());
    for (const EditableAttribute &row : rows)
        result.push_back(attributeFromEditable(row));
    for (const AttributeDefinition &d : m_schema) {
        result.push_back(d);
        result.back().hint = hintForDefinition(d);
    }
    return result;
}

void DocumentObject::registerInstanceSchema()
{
    if (!attributeByName(kInstanceSchema))
        addAttribute(&m_instanceSchema, kInstanceSchema);
}

void DocumentObject::materializeDynamicAttributes(const QMap<QString, QVariant> &map)
{
    const QString json = map.value(kInstanceSchema).toString();
    if (json.isEmpty())
        return;
    registerInstanceSchema();
    std::vector<AttributeDefinition> definitions = AttributeDefinition::fromJson(json);
    forEachLeaf(definitions, [this](const AttributeDefinition &d) { addDynamicAttribute(d); });
    shareNameIndex(*this);
    m_schema = std::move(definitions);
}

void DocumentObject::applySchema(const std::vector<AttributeDefinition> &definitions)
{
    registerInstanceSchema();
    forEachLeaf(definitions, [this](const AttributeDefinition &d) {
        if (Attribute *attribute = addDynamicAttribute(d))
            applyAttributeDefault(attribute, d);
    });
    shareNameIndex(*this);
    m_schema = definitions;
    m_instanceSchema.setValue(AttributeDefinition::toJson(definitions));
}

void DocumentObject::copyDynamicAttributesFrom(const DocumentObject &source)
{
    // The definitions are copied as they are: reading them back from the
    // stored text costs most of a copy.
    if (&source == this || source.m_instanceSchema.value().isEmpty())
        return;
    registerInstanceSchema();
    forEachLeaf(source.m_schema, [this](const AttributeDefinition &d) { addDynamicAttribute(d); });
    shareNameIndex(*this);
    m_schema = source.m_schema;
}

Attribute *DocumentObject::addDynamicAttribute(const AttributeDefinition &definition)
{
    if (definition.key.isEmpty() || attributeByName(definition.key))
        return nullptr;
    Attribute *attribute = makeAttribute(definition);
    if (!attribute)
        return nullptr;
    addAttribute(attribute, definition.key);
    m_dynamicAttributes.push_back(attribute);
    return attribute;
}

void DocumentObject::onReferencedObjectRemoved(DocumentObject *removed)
{
    if (!removed)
        return;
    const UniqueId &removedId = removed->id();
    for (Attribute *attribute : m_dynamicAttributes) {
        if (auto *link = dynamic_cast<AttributeLink *>(attribute)) {
            if (link->linkedId() == removedId)
                link->clearLink();
        } else if (auto *list = dynamic_cast<AttributeLinkList *>(attribute)) {
            if (list->contains(removedId))
                list->removeLink(removed);
        }
    }
}

bool DocumentObject::acceptsMember(DocumentObject *) const { return false; }
bool DocumentObject::containsMember(DocumentObject *) const { return false; }
void DocumentObject::addMember(DocumentObject *) {}
void DocumentObject::removeMember(DocumentObject *) {}
bool DocumentObject::usesDesignOrganization() const { return true; }
void DocumentObject::onAssignedToContainer() {}

void DocumentObject::stampModified()
{
    m_modifiedAt.fromVariant(QVariant(double(QDateTime::currentMSecsSinceEpoch())));
}

QList<EditableAttribute> DocumentObject::dynamicEditableAttributes() const
{
    QList<EditableAttribute> rows;
    for (const AttributeDefinition &d : m_schema) {
        Attribute *attribute = attributeByName(d.key);
        if (d.key.isEmpty() || !attribute)
            continue;
        EditableAttribute row;
        row.label = d.label.isEmpty() ? d.key : d.label;
        row.attribute = attribute;
        row.hint = hintForDefinition(d);
        row.choices = d.options;
        rows.append(std::move(row));
    }
    return rows;
}

QList<EditableAttribute> DocumentObject::panelAttributes() const
{
    QList<EditableAttribute> rows = editableAttributes();
    rows.append(dynamicEditableAttributes());
    return rows;
}

} // namespace VRO
