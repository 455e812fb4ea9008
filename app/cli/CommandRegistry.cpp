#include "app/cli/CommandRegistry.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace VRO::cli {

namespace {

// Function-local, so registrations made while static objects are built
// find the registry ready.
struct Registry
{
    QMutex mutex;
    QHash<QString, Routine> routines;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerCommand(const QString &option, Routine routine)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.routines.insert(option, std::move(routine));
}

Routine findCommand(const QString &option)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.routines.value(option);
}

bool isRegistered(const QString &option)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.routines.contains(option);
}

} // namespace VRO::cli
