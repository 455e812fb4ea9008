/*
 * Ties an MVR UUID to a document object through two attributes, the UUID and the id of the object
 * it was stamped on, and reads it back only while both agree. stamp writes the pair through
 * setValue, which calls ensureMvrGroup when the key is missing and then looks it up again.
 * exportUuid prefers what storedUuid accepts and otherwise derives a UUID from the object's id.
 * The MvrIdentity methods take a null object and then return an empty result or do nothing.
 */
#include "exchange/mvr/MvrIdentity.h"

#include "exchange/mvr/MvrUuid.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/MvrAttributeGroup.h"

#include <cmath>

namespace VRO {

namespace {

const AttributeDefinition &currentGroup()
{
    static const AttributeDefinition group = mvrAttributeGroup();
    return group;
}

// A childless attribute that merely shares the key does not count as the group, so ensureMvrGroup
// copies it over unchanged.
bool isGroupKey(const AttributeDefinition &d)
{
    return d.key == QLatin1StringView(MvrBag::kGroup) && !d.children.empty();
}

const AttributeDefinition *findGroup(const std::vector<AttributeDefinition> &list)
{
    for (const AttributeDefinition &d : list) {
        if (d.children.empty())
            continue;
        if (d.key == QLatin1StringView(MvrBag::kGroup))
            return &d;
        if (const AttributeDefinition *inner = findGroup(d.children))
            return inner;
    }
    return nullptr;
}

// The object must not be null here. A missing attribute and an empty one both give an empty text.
QString textOf(const DocumentObject *object, const char *key)
{
    const Attribute *a = object->attributeByName(QString::fromLatin1(key));
    return a ? a->toVariant().toString() : QString();
}

} // namespace

QVariant MvrIdentity::value(const DocumentObject *object, const QString &key)
{
    if (!object)
        return {};
    const Attribute *a = object->attributeByName(key);
    return a ? a->toVariant() : QVariant();
}

bool MvrIdentity::hasMvrGroup(const DocumentObject *object)
{
    return object && object->attributeByName(QString::fromLatin1(MvrBag::kUuid));
}

QString MvrIdentity::storedUuid(const DocumentObject *object)
{
    if (!hasMvrGroup(object))
        return {};
    const QString owner = textOf(object, MvrBag::kUuidOwner);
    // An empty owner also means no claim; that is the state stamp leaves behind when it clears the
    // pair.
    if (owner.isEmpty() || owner.compare(object->id().toString(), Qt::CaseInsensitive) != 0)
        return {};
    return MvrUuid::normalize(textOf(object, MvrBag::kUuid));
}

QString MvrIdentity::exportUuid(const DocumentObject *object)
{
    if (!object)
        return {};
    const QString stored = storedUuid(object);
    return stored.isEmpty() ? MvrUuid::fromUniqueId(object->id()) : stored;
}

void MvrIdentity::ensureMvrGroup(DocumentObject *object)
{
    if (!object)
        return;
    const AttributeDefinition &group = currentGroup();
    const std::vector<AttributeDefinition> &schema = object->schema();
    // Only the number of children is compared: a group with fewer than the current definition is
    // rebuilt, one with as many or more stays as it is.
    if (const AttributeDefinition *found = findGroup(schema); found && found->children.size() >= group.children.size())
        return;

    std::vector<AttributeDefinition> next;
    next.reserve(schema.size() + 1);
    bool replaced = false;
    // The first group is replaced at its own position and further ones are dropped, so the order
    // of the other attributes is kept.
    for (const AttributeDefinition &d : schema) {
        if (isGroupKey(d)) {
            if (!replaced)
                next.push_back(group);
            replaced = true;
            continue;
        }
        next.push_back(d);
    }
    if (!replaced)
        next.push_back(group);
    object->applySchema(next);
}

void MvrIdentity::setValue(DocumentObject *object, const QString &key, const QVariant &value)
{
    if (!object)
        return;
    Attribute *a = object->attributeByName(key);
    if (!a) {
        ensureMvrGroup(object);
        a = object->attributeByName(key);
        if (!a)
            return;
    }
    // Each branch compares before writing, so setting an equal value does not reach the setter and
    // records no undo.
    if (auto *s = dynamic_cast<AttributeString *>(a)) {
        const QString v = value.toString();
        if (s->value() != v)
            s->setValue(v);
    } else if (auto *i = dynamic_cast<AttributeInt *>(a)) {
        const int v = value.toInt();
        if (i->value() != v)
            i->setValue(v);
    } else if (auto *b = dynamic_cast<AttributeBool *>(a)) {
        const bool v = value.toBool();
        if (b->value() != v)
            b->setValue(v);
    } else if (auto *f = dynamic_cast<AttributeFloat *>(a)) {
        const double v = value.toDouble();
        if (f->value() != v || std::isnan(v) || std::isnan(f->value()))
            f->setValue(v);
    }
}

void MvrIdentity::stamp(DocumentObject *object, const QString &uuid)
{
    if (!object)
        return;
    const QString normalized = MvrUuid::normalize(uuid);
    if (normalized.isEmpty())
        return;
    const QString own = MvrUuid::fromUniqueId(object->id());
    const QString uuidKey = QString::fromLatin1(MvrBag::kUuid);
    const QString ownerKey = QString::fromLatin1(MvrBag::kUuidOwner);
    // exportUuid derives this very UUID from the id, so nothing has to be stored. An older stamp
    // must be cleared, though, or it would still win; an object without the group is not given one
    // for this.
    if (normalized == own) {
        if (hasMvrGroup(object) && !textOf(object, MvrBag::kUuid).isEmpty()) {
            setValue(object, uuidKey, QString());
            setValue(object, ownerKey, QString());
        }
        return;
    }
    // Both values are needed: storedUuid ignores a UUID whose owner is not this object's id.
    setValue(object, uuidKey, normalized);
    setValue(object, ownerKey, object->id().toString());
}

} // namespace VRO
