#include "scene/data/document/DocumentObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SharedSchemas.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cstdint>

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

// Equal only where the stored text is sure to be equal too: the same
// types, and floating values equal bit for bit (so -0 and 0 differ).
bool sameVariant(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.metaType().id()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Double:
        return std::bit_cast<std::uint64_t>(a.toDouble()) == std::bit_cast<std::uint64_t>(b.toDouble());
    case QMetaType::Float:
        return std::bit_cast<std::uint32_t>(a.toFloat()) == std::bit_cast<std::uint32_t>(b.toFloat());
    case QMetaType::QString:
        return a.toString() == b.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::QStringList:
        return a == b;
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameVariant);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j)
            if (i.key() != j.key() || !sameVariant(i.value(), j.value()))
                return false;
        return true;
    }
    default:
        return false; // anything else is serialised afresh
    }
}

bool sameDefinitions(const std::vector<AttributeDefinition> &a, const std::vector<AttributeDefinition> &b);

bool sameDefinition(const AttributeDefinition &a, const AttributeDefinition &b)
{
    return a.key == b.key && a.label == b.label && a.type == b.type && a.shape == b.shape && a.quantity == b.quantity
           && a.refCategory == b.refCategory && a.desc == b.desc && a.editorVisible == b.editorVisible
           && a.readOnly == b.readOnly && a.category == b.category && a.hint == b.hint
           && sameVariant(a.defaultValue, b.defaultValue)
           && std::equal(a.options.begin(), a.options.end(), b.options.begin(), b.options.end(), sameVariant)
           && sameDefinitions(a.children, b.children);
}

bool sameDefinitions(const std::vector<AttributeDefinition> &a, const std::vector<AttributeDefinition> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameDefinition);
}

// A cheap first test for the cache below; equality still decides.
size_t roughHash(const std::vector<AttributeDefinition> &definitions, size_t seed = 0)
{
    for (const AttributeDefinition &d : definitions) {
        seed = qHashMulti(seed, d.key, d.label, int(d.type), d.options.size(), d.children.size());
        for (const QVariant &option : d.options)
            if (option.metaType().id() == QMetaType::QString)
                seed = qHash(option.toString(), seed);
        seed = roughHash(d.children, seed);
    }
    return seed;
}

// Every object placed from one type stores the same schema text, and
// writing it out is most of what placing costs; the last few texts are kept
// per thread with the schemas they came from.
const QString &schemaJson(const std::vector<AttributeDefinition> &definitions)
{
    struct Entry
    {
        size_t hash;
        std::vector<AttributeDefinition> definitions;
        QString json;
    };
    constexpr size_t kEntries = 32;
    thread_local std::vector<Entry> recent;
    const size_t hash = roughHash(definitions);
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->hash == hash && sameDefinitions(it->definitions, definitions)) {
            std::rotate(recent.begin(), it, it + 1);
            return recent.front().json;
        }
    }
    if (recent.size() == kEntries)
        recent.pop_back();
    recent.insert(recent.begin(), Entry{hash, definitions, AttributeDefinition::toJson(definitions)});
    return recent.front().json;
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

struct DocumentObject::RunTimeSchema
{
    std::vector<Attribute *> attributes; // owned
    std::shared_ptr<const std::vector<AttributeDefinition>> definitions;
    // The "InstanceSchema" text the definitions were read from or written
    // as; an undo that puts an older text back leaves the two apart.
    QString text;
    AttributeString instanceSchema;
};

DocumentObject::RunTimeSchema &DocumentObject::runTimeSchema()
{
    if (!m_runTime)
        m_runTime = std::make_unique<RunTimeSchema>();
    return *m_runTime;
}

const std::vector<Attribute *> &DocumentObject::dynamicAttributes() const
{
    static const std::vector<Attribute *> kNone;
    return m_runTime ? m_runTime->attributes : kNone;
}

const std::vector<AttributeDefinition> &DocumentObject::schema() const
{
    return m_runTime && m_runTime->definitions ? *m_runTime->definitions : kNoSchema;
}

DocumentObject::DocumentObject(QObject *parent)
    : QObject(parent)
{
    addAttribute(&m_label, QStringLiteral("Label"));
    addAttribute(&m_sortKey, QStringLiteral("SortKey"));
    addAttribute(&m_modifiedAt, QStringLiteral("ModifiedAt"));
}

DocumentObject::~DocumentObject()
{
    if (m_runTime)
        for (Attribute *attribute : m_runTime->attributes)
            delete attribute;
}

void DocumentObject::recompute() {}

QMap<QString, QVariant> DocumentObject::attributesToPersistentMap() const
{
    return attributesToVariantMap();
}

const std::vector<AttributeDefinition> DocumentObject::kNoSchema;

QList<EditableAttribute> DocumentObject::editableAttributes() const
{
    return {};
}

std::vector<AttributeDefinition> DocumentObject::attributeDescriptions() const
{
    std::vector<AttributeDefinition> result;
    const QList<EditableAttribute> rows = editableAttributes();
    result.reserve(size_t(rows.size()) + schema().size());
    for (const EditableAttribute &row : rows)
        result.push_back(attributeFromEditable(row));
    for (const AttributeDefinition &d : schema()) {
        result.push_back(d);
        result.back().hint = hintForDefinition(d);
    }
    return result;
}

void DocumentObject::registerInstanceSchema()
{
    if (!attributeByName(kInstanceSchema))
        addHeldAttribute(&runTimeSchema().instanceSchema, kInstanceSchema);
}

void DocumentObject::materializeDynamicAttributes(const QMap<QString, QVariant> &map)
{
    const QString json = map.value(kInstanceSchema).toString();
    if (json.isEmpty())
        return;
    registerInstanceSchema();
    std::shared_ptr<const std::vector<AttributeDefinition>> definitions = SharedSchemas::fromJson(json);
    forEachLeaf(*definitions, [this](const AttributeDefinition &d) { addDynamicAttribute(d); });
    shareNameIndex(*this);
    RunTimeSchema &runTime = runTimeSchema();
    runTime.definitions = std::move(definitions);
    runTime.text = json;
}

void DocumentObject::applySchema(const std::vector<AttributeDefinition> &definitions)
{
    applySharedSchema(std::make_shared<const std::vector<AttributeDefinition>>(definitions));
}

void DocumentObject::applySharedSchema(std::shared_ptr<const std::vector<AttributeDefinition>> definitions)
{
    if (!definitions)
        definitions = std::make_shared<const std::vector<AttributeDefinition>>();
    registerInstanceSchema();
    forEachLeaf(*definitions, [this](const AttributeDefinition &d) {
        if (Attribute *attribute = addDynamicAttribute(d))
            applyAttributeDefault(attribute, d);
    });
    shareNameIndex(*this);
    RunTimeSchema &runTime = runTimeSchema();
    runTime.definitions = std::move(definitions);
    runTime.text = schemaJson(*runTime.definitions);
    runTime.instanceSchema.setValue(runTime.text);
}

void DocumentObject::copyDynamicAttributesFrom(const DocumentObject &source)
{
    if (&source == this || !source.m_runTime || source.m_runTime->instanceSchema.value().isEmpty())
        return;
    const RunTimeSchema &from = *source.m_runTime;
    const QString &stored = from.instanceSchema.value();
    // Where the stored text still names the live definitions they are
    // copied as they are: reading them back costs most of a copy. Where it
    // does not (an undone applySchema), the text is what the copy's values
    // name, so it is read as a load reads it.
    if (stored != from.text || !from.definitions) {
        materializeDynamicAttributes({{kInstanceSchema, stored}});
        return;
    }
    registerInstanceSchema();
    forEachLeaf(source.schema(), [this](const AttributeDefinition &d) { addDynamicAttribute(d); });
    shareNameIndex(*this);
    RunTimeSchema &runTime = runTimeSchema();
    runTime.definitions = from.definitions;
    runTime.text = from.text;
}

Attribute *DocumentObject::addDynamicAttribute(const AttributeDefinition &definition)
{
    if (definition.key.isEmpty() || attributeByName(definition.key))
        return nullptr;
    Attribute *attribute = makeAttribute(definition);
    if (!attribute)
        return nullptr;
    addHeldAttribute(attribute, definition.key);
    runTimeSchema().attributes.push_back(attribute);
    return attribute;
}

void DocumentObject::onReferencedObjectRemoved(DocumentObject *removed)
{
    if (!removed)
        return;
    const UniqueId &removedId = removed->id();
    for (Attribute *attribute : dynamicAttributes()) {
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

void DocumentObject::onLinksRestored() {}

void DocumentObject::stampModified()
{
    m_modifiedAt.fromVariant(QVariant(double(QDateTime::currentMSecsSinceEpoch())));
}

QList<EditableAttribute> DocumentObject::dynamicEditableAttributes() const
{
    QList<EditableAttribute> rows;
    for (const AttributeDefinition &d : schema()) {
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

// Views of the whole document hear every change through one connection.
void DocumentObject::announceToDocument()
{
    emit ownerDocument()->objectChangeAnnounced(this);
}

} // namespace VRO
