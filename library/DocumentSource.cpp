#include "library/DocumentSource.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"

namespace VRO {

DocumentSource::DocumentSource()
    : LibrarySource(QStringLiteral("document"))
{
}

void DocumentSource::setDocument(Document *document)
{
    doc = document;
}

QString DocumentSource::displayName() const
{
    return QObject::tr("This Document");
}

QStringList DocumentSource::folders() const
{
    return {QString()};
}

QList<LibraryItem> DocumentSource::items(const QString &folder) const
{
    QList<LibraryItem> list;
    if (!doc || !folder.isEmpty())
        return list;
    for (const auto &object : doc->objects()) {
        auto *asset = qobject_cast<Asset *>(object.get());
        if (!asset)
            continue;
        LibraryItem item;
        item.id = asset->id().toString();
        item.sourceId = sourceId();
        item.contentType = contentTypeOf(asset);
        item.name = asset->name().isEmpty() ? QObject::tr("Asset") : asset->name();
        list << item;
    }
    return list;
}

Asset *DocumentSource::assetById(const QString &id) const
{
    if (!doc || id.isEmpty())
        return nullptr;
    const UniqueId key = UniqueId::fromString(id);
    return key.isNull() ? nullptr : qobject_cast<Asset *>(doc->objectById(key));
}

QString DocumentSource::contentTypeOf(const Asset *asset)
{
    if (!asset)
        return {};
    if (asset->isDataTagStyle())
        return QStringLiteral("data-tag-style");
    if (asset->isTitleBlockPart())
        return QStringLiteral("title-block-part");
    return QStringLiteral("2d-object");
}

} // namespace VRO
