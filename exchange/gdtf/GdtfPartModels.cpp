/*
 * Collects the distinct model ids from a fixture type's mesh map; a null object gives an empty
 * set, and empty ids are skipped.
 */
#include "exchange/gdtf/GdtfPartModels.h"

#include "exchange/gdtf/GdtfInternal.h"

namespace VRO {

QSet<QString> gdtfPartModelIds(const DocumentObject *fixtureType)
{
    QSet<QString> ids;
    if (!fixtureType)
        return ids;
    const QHash<QString, QString> map = gdtf_detail::meshMapFromJson(gdtf_detail::textOf(fixtureType, "GdtfMeshMap"));
    for (const QString &id : map)
        if (!id.isEmpty())
            ids.insert(id);
    return ids;
}

} // namespace VRO
