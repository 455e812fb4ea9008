#include "library/CloudCatalogSource.h"

namespace VRO {

CloudCatalogSource::CloudCatalogSource(QObject *parent)
    : LibrarySource(parent)
{
}

QString CloudCatalogSource::sourceId() const
{
    return QStringLiteral("vro-library");
}

QString CloudCatalogSource::displayName() const
{
    return QStringLiteral("VRO Library");
}

bool CloudCatalogSource::isItemLocal(const QString &) const
{
    return true;
}

bool CloudCatalogSource::ensureLocalNow(const QString &itemId)
{
    return isItemLocal(itemId);
}

void CloudCatalogSource::prefetch(const QString &)
{
}

} // namespace VRO
