/*
 * Implements a tree of types whose only stored structure is each type's link to its parent;
 * children, depth, path and inherited visibility are worked out on request. Upward walks follow
 * parentType() and stop after maxAncestors steps, so they end even on a cycle. The attribute
 * schema is stored as JSON text, with a parsed copy cached beside it and checked against the text
 * at each read. flattenedHierarchy() turns a loose set of types into display order.
 */
#include "scene/data/organisation/ObjectType.h"

#include "scene/data/document/Document.h"

#include <QHash>

#include <algorithm>

namespace VRO {

namespace {

// Orders siblings: stack order 5 comes before 2, and equal orders fall back to the identifier, so
// the result does not depend on the input order.
bool listedBefore(const ObjectType *a, const ObjectType *b)
{
    if (a->stackOrder() != b->stackOrder())
        return a->stackOrder() > b->stackOrder();
    return a->id() < b->id();
}

} // namespace

ObjectType::ObjectType()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_description, QStringLiteral("Description"));
    addAttribute(&m_visibility, QStringLiteral("Visibility"));
    addAttribute(&m_stackOrder, QStringLiteral("StackOrder"));
    addAttribute(&m_parent, QStringLiteral("Parent"));
    addAttribute(&m_strokeColour, QStringLiteral("StrokeColour"));
    addAttribute(&m_fillColour, QStringLiteral("FillColour"));
    addAttribute(&m_attributeSchema, QStringLiteral("AttributeSchema"));
    m_visibility.setValue(1.0);
    // Colours are ARGB bits held in a signed int: this is opaque black, and -1 below is
    // 0xFFFFFFFF, opaque white.
    m_strokeColour.setValue(int(0xFF000000u));
    m_fillColour.setValue(-1);
}

QString ObjectType::typeName() const
{
    return QStringLiteral("ObjectType");
}

void ObjectType::onReferencedObjectRemoved(DocumentObject *removed)
{
    DocumentObject::onReferencedObjectRemoved(removed);
    // Compares identifiers, so the check does not need the link to resolve to the removed object.
    if (removed && m_parent.linkedId() == removed->id())
        m_parent.clearLink();
}

ObjectType *ObjectType::parentType() const
{
    return qobject_cast<ObjectType *>(m_parent.linkedObject());
}

double ObjectType::effectiveVisibility() const
{
    return std::min(visibility(), ancestorVisibility());
}

double ObjectType::ancestorVisibility() const
{
    // With parents at 0.5 and 0.9 this returns 0.5, and effectiveVisibility() of a type at 0.8 is
    // then 0.5 too. Starting at 1 caps larger stored values.
    double result = 1.0;
    const ObjectType *ancestor = parentType();
    for (int i = 0; ancestor && i < maxAncestors; ++i, ancestor = ancestor->parentType())
        result = std::min(result, ancestor->visibility());
    return result;
}

bool ObjectType::isAncestorOf(const ObjectType *other) const
{
    if (!other)
        return false;
    // Starts at the parent, so a type is not its own ancestor unless the links form a cycle.
    const ObjectType *ancestor = other->parentType();
    for (int i = 0; ancestor && i < maxAncestors; ++i, ancestor = ancestor->parentType())
        if (ancestor == this)
            return true;
    return false;
}

int ObjectType::depth() const
{
    int count = 0;
    // In a cycle the count ends at maxAncestors, 64.
    for (const ObjectType *ancestor = parentType(); ancestor && count < maxAncestors;
         ancestor = ancestor->parentType())
        ++count;
    return count;
}

QString ObjectType::displayPath() const
{
    const ObjectType *ancestor = parentType();
    // A root type is its name (as the join gives it: null when empty),
    // without building a list for it.
    if (!ancestor)
        return name().isEmpty() ? QString() : name();
    QStringList segments{name()};
    // The walk goes upwards, hence prepend: C under B under A gives "A-B-C".
    for (int i = 0; ancestor && i < maxAncestors; ++i, ancestor = ancestor->parentType())
        segments.prepend(ancestor->name());
    return segments.join(QLatin1Char('-'));
}

std::vector<ObjectType *> ObjectType::childTypes() const
{
    std::vector<ObjectType *> children;
    const Document *doc = document();
    if (!doc)
        return children;
    for (const UniqueId &dependent : doc->dependencyGraph().dependents(id())) {
        // An object can depend on this type through other links as well, so only types whose
        // parent resolves to this one are kept.
        auto *type = qobject_cast<ObjectType *>(doc->objectById(dependent));
        if (type && type->parentType() == this)
            children.push_back(type);
    }
    return children;
}

const std::vector<AttributeDefinition> &ObjectType::attributeDefinitions() const
{
    // Called for its effect on the cache; the member keeps the vector alive for the returned
    // reference.
    sharedAttributeDefinitions();
    return *m_parsedDefinitions;
}

std::shared_ptr<const std::vector<AttributeDefinition>> ObjectType::sharedAttributeDefinitions() const
{
    // Compared by text, so a write through undo or a load that bypasses
    // setAttributeDefinitions is seen as well.
    const QString &schema = m_attributeSchema.value();
    // m_parsed is needed because an empty schema equals the initial m_parsedSchema and would
    // otherwise leave the pointer null. The sharing test avoids comparing the characters of an
    // unchanged text.
    if (!m_parsed || (!schema.isSharedWith(m_parsedSchema) && schema != m_parsedSchema)) {
        // A new vector replaces the old one instead of changing it, so holders of the earlier
        // pointer keep consistent definitions.
        m_parsedDefinitions = std::make_shared<const std::vector<AttributeDefinition>>(AttributeDefinition::fromJson(schema));
        m_parsedSchema = schema;
        m_parsed = true;
    }
    return m_parsedDefinitions;
}

void ObjectType::setAttributeDefinitions(const std::vector<AttributeDefinition> &definitions)
{
    m_attributeSchema.setValue(AttributeDefinition::toJson(definitions));
}

std::vector<ObjectType *> ObjectType::flattenedHierarchy(const std::vector<ObjectType *> &types)
{
    std::vector<ObjectType *> ordered;
    ordered.reserve(types.size());

    // A parent counts only when it is itself in the input.
    QHash<const ObjectType *, bool> present;
    present.reserve(qsizetype(types.size()));
    for (const ObjectType *type : types)
        present.insert(type, true);

    std::vector<ObjectType *> roots;
    QHash<const ObjectType *, std::vector<ObjectType *>> childrenOf;
    for (ObjectType *type : types) {
        if (!type)
            continue;
        const ObjectType *parent = type->parentType();
        // A type whose parent is not in the input becomes a root, so a partial selection is still
        // listed.
        if (parent && present.contains(parent))
            childrenOf[parent].push_back(type);
        else
            roots.push_back(type);
    }
    std::sort(roots.begin(), roots.end(), listedBefore);
    for (auto &children : childrenOf)
        std::sort(children.begin(), children.end(), listedBefore);

    // Depth first without recursion: a stack of pending subtrees.
    std::vector<ObjectType *> pending(roots.rbegin(), roots.rend());
    while (!pending.empty()) {
        ObjectType *type = pending.back();
        pending.pop_back();
        ordered.push_back(type);
        const auto children = childrenOf.constFind(type);
        if (children != childrenOf.constEnd())
            pending.insert(pending.end(), children->rbegin(), children->rend());
    }
    return ordered;
}

} // namespace VRO
