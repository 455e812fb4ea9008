/*
 * Maps stored type names to creator functions in one shared hash and makes objects from it;
 * create() is createQuietly() plus a warning when that returns null.
 */
#include "scene/data/document/DocumentObjectFactory.h"

#include "scene/data/document/DocumentObject.h"

#include <QDebug>

#include <algorithm>

namespace VRO {

QHash<QString, DocumentObjectFactory::Creator> &DocumentObjectFactory::registry()
{
    // Built on first use, so registration does not depend on the order in which static objects are
    // initialised.
    static QHash<QString, Creator> map;
    return map;
}

void DocumentObjectFactory::registerType(const QString &typeName, Creator creator)
{
    // A name registered twice keeps the later creator.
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
    // An empty creator counts as an unknown name, since calling it would throw.
    if (it == map.cend() || !*it)
        return nullptr;
    return (*it)();
}

QStringList DocumentObjectFactory::registeredTypes()
{
    QStringList names = registry().keys();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace VRO
