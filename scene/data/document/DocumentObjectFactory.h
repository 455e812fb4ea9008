#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace VRO {

class DocumentObject;

// Process-wide registry from stored type name to a creator of the class.
class DocumentObjectFactory
{
public:
    using Creator = std::function<DocumentObject *()>;

    static void registerType(const QString &typeName, Creator creator);
    // A new object the caller owns, or null (with a warning) for unknown names.
    static DocumentObject *create(const QString &typeName);
    // The same without the warning, for callers that report unknown names
    // themselves. Safe on any thread once the types are registered; the
    // object belongs to the calling thread.
    static DocumentObject *createQuietly(const QString &typeName);
    // The warning create() gives for a name it cannot make.
    static void warnUnknownType(const QString &typeName);
    // Every registered name, in ascending case-sensitive order.
    static QStringList registeredTypes();

private:
    static QHash<QString, Creator> &registry();
};

} // namespace VRO
