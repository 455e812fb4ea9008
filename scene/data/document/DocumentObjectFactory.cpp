#include "scene/data/document/DocumentObjectFactory.h"

#include "scene/data/document/DocumentObject.h"

#include <QDebug>

#include <algorithm>

namespace VRO {

QHash<QString, DocumentObjectFactory::Creator> &DocumentObjectFactory::registry()
{
    static QHash<QString, Creator> map;
    return map;
}

void DocumentObjectFactory::registerType(const QString &typeName, Creator creator)
{
    registry().insert(typeName, std::move(creator));
}

DocumentObject *DocumentObjectFactory::create(const QString &typeName)
{
    DocumentObject *object = createQuietly(typeName);
    if (!object)
        warnUnknownType(typeName);
    return object;
}

void DocumentObjectFactory::warnUnknownType(const QString &typeName)
{
    qWarning().noquote() << QStringLiteral("DocumentObjectFactory: unknown type \"%1\"").arg(typeName);
}

DocumentObject *DocumentObjectFactory::createQuietly(const QString &typeName)
{
    const auto &map = registry();
    auto it = map.constFind(typeName);
    if (it == map.cend() || !*it)
        return nullptr;
    // Each type's attribute count, learnt from the last object made, lets
    // the next one lay out its attribute list in one allocation.
    thread_local QHash<QString, size_t> attributeCounts;
    const auto known = attributeCounts.constFind(typeName);
    if (known != attributeCounts.cend())
        AttributeContainer::expectAttributes(*known);
    DocumentObject *object = (*it)();
    AttributeContainer::expectAttributes(0);
    if (object && (known == attributeCounts.cend() || *known != object->attributes().size()))
        attributeCounts.insert(typeName, object->attributes().size());
    return object;
}

QStringList DocumentObjectFactory::registeredTypes()
{
    QStringList names = registry().keys();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace VRO
