/*
 * Reads a viewport's visibility text into a hash of factors, then looks up a link's target in it
 * by identifier text.
 */
#include "render2d/providers/ViewportVisibility.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneObject.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace VRO {

QVariant viewportAttribute(const DocumentObject *viewport, const char *name)
{
    const Attribute *attribute = viewport ? viewport->attributeByName(QLatin1String(name)) : nullptr;
    return attribute ? attribute->toVariant() : QVariant();
}

QHash<QString, double> parseViewportVisibilityMap(const QString &text)
{
    QHash<QString, double> map;
    if (text.isEmpty())
        return map;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return map;
    const QJsonObject o = doc.object();
    // {"a": 0.5, "b": false} gives a 0.5 and b 1.0: a boolean false does not become 0.
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(it.key(), it.value().isDouble() ? it.value().toDouble() : 1.0);
    return map;
}

double viewportAxisFactor(const AttributeLink &link, const QHash<QString, double> &map, bool *found)
{
    if (map.isEmpty() || !link.linkedObject())
        return 1.0;
    // The match is exact, so keys must be spelled as the identifier's toString() writes them.
    const auto it = map.constFind(link.linkedObject()->id().toString());
    if (it == map.constEnd())
        return 1.0;
    // Never reset to false here, so the caller initialises it and may share one flag across
    // several lookups.
    if (found)
        *found = true;
    return *it;
}

bool isViewportTopLevel(const SceneObject *o)
{
    // An identifier without a resolved object still counts as membership.
    return o->parentAssetLink().linkedId().isNull() && !o->parentAssetLink().linkedObject() &&
           o->parentGroupLink().linkedId().isNull() && !o->parentGroupLink().linkedObject();
}

} // namespace VRO
