#include "widgets/help/ToolDemos.h"

#include <QHash>

namespace VRO {

namespace {

QHash<QString, ToolDemo> &registry()
{
    static QHash<QString, ToolDemo> demos;
    return demos;
}

} // namespace

void registerToolDemo(const ToolDemo &demo)
{
    if (!demo.key.isEmpty())
        registry().insert(demo.key, demo);
}

std::optional<ToolDemo> findToolDemo(const QString &key)
{
    const auto found = registry().constFind(key);
    if (found == registry().cend())
        return std::nullopt;
    return *found;
}

void registerTransformDemos()
{
    registerToolDemo({QStringLiteral("help:transform-space"),
                      {QStringLiteral("Local: each object turns about its own origin"),
                       QStringLiteral("World: the selection turns as one group about a shared pivot")}});
}

} // namespace VRO
