/*
 * Keeps two views of one object's attributes: a list in registration order and a hash by name. The
 * maps for values and modified times are written from the list and read back through the hash, so
 * the registered name is the key that ties saved data to an attribute.
 */
#include "scene/data/AttributeContainer.h"

#include "scene/data/Attribute.h"

namespace VRO {

AttributeContainer::AttributeContainer() = default;
AttributeContainer::~AttributeContainer() = default;

// A null attribute is ignored. Registering a name twice leaves both attributes in the list, but
// the hash then finds the later one.
void AttributeContainer::addAttribute(Attribute *attribute, const QString &name)
{
    if (!attribute)
        return;
    attribute->setName(name);
    attribute->setContainer(this);
    m_attributes.push_back(attribute);
    m_byName.insert(name, attribute);
}

Attribute *AttributeContainer::attributeByName(const QString &name) const
{
    return m_byName.value(name, nullptr);
}

QVariantMap AttributeContainer::attributesToVariantMap() const
{
    QVariantMap map;
    for (const Attribute *attribute : m_attributes)
        map.insert(attribute->name(), attribute->toVariant());
    return map;
}

// Keys without a matching attribute are skipped, and attributes missing from the map keep their
// current value.
void AttributeContainer::attributesFromVariantMap(const QVariantMap &map)
{
    if (m_byName.isEmpty())
        return;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (Attribute *attribute = m_byName.value(it.key(), nullptr))
            attribute->fromVariant(it.value());
}

// Times of zero are left out, so a missing entry stands for zero.
QVariantMap AttributeContainer::attributeModifiedTimesToMap() const
{
    QVariantMap map;
    for (const Attribute *attribute : m_attributes)
        if (attribute->modifiedTime() != 0)
            map.insert(attribute->name(), QVariant::fromValue<quint32>(attribute->modifiedTime()));
    return map;
}

void AttributeContainer::attributeModifiedTimesFromMap(const QVariantMap &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (Attribute *attribute = m_byName.value(it.key(), nullptr))
            attribute->setModifiedTime(it.value().toUInt());
}

} // namespace VRO
