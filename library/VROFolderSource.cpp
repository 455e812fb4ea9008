/*
 * Presents a folder of document files as a library, taking the folder names from the files and the
 * items from the assets inside them. A folder name leads through m_files to a path, and the path
 * through loadVRO() to a cached document. An item id carries both path and asset id, so calls made
 * with one need no listing. Listing and cache are filled from const methods without a lock, so
 * calls must not overlap on several threads. A change in the watched folder rebuilds the listing
 * and then signals it, while cached documents are checked against the file time on use.
 */
#include "library/VROFolderSource.h"

#include "library/LibraryOps.h"
#include "library/codec/LibraryAssetCodec.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "render2d/previews/AssetThumbnail.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/document/SceneObject.h"
#include "storage/DocumentStore.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace VRO {

namespace {

// Whole seconds since the epoch. The value also goes into the origin record on import, so a change
// of unit here would reach stored records as well as the cache check.
qint64 mtimeOf(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

const QString k_assetType = QStringLiteral("Asset");

} // namespace

VROFolderSource::VROFolderSource(QString dir, QString sourceId, QString displayName, QObject *parent)
    : LibrarySource(parent)
    , m_dir(std::move(dir))
    , m_sourceId(std::move(sourceId))
    , m_displayName(std::move(displayName))
{
    // The default folder is created when missing. Another folder given by the caller is left
    // alone, so a wrong path creates nothing on disk.
    if (!m_dir.isEmpty() && m_dir == defaultDir())
        QDir().mkpath(m_dir);
    m_watcher = new QFileSystemWatcher(this);
    // A path can be watched only once it exists, so this comes after mkpath().
    if (!m_dir.isEmpty() && QFileInfo(m_dir).isDir())
        m_watcher->addPath(m_dir);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &VROFolderSource::onDirChanged);
    rescan();
}

VROFolderSource::VROFolderSource(QObject *parent)
    : VROFolderSource(defaultDir(), QStringLiteral("vro-files"), QStringLiteral("Files"), parent)
{
}

QString VROFolderSource::defaultDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/libraries/kwz");
}

QString VROFolderSource::makeItemId(const QString &path, const QString &assetId)
{
    return path + QLatin1Char('|') + assetId;
}

// With "/lib/a|b.kwz|42" the path is "/lib/a|b.kwz" and the asset id "42", so a bar in a file name
// does no harm. A bar at either end leaves one part empty and gives false, though both outputs
// have been written by then.
bool VROFolderSource::splitItemId(const QString &itemId, QString &path, QString &assetId)
{
    const qsizetype bar = itemId.lastIndexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    path = itemId.left(bar);
    assetId = itemId.mid(bar + 1);
    return !path.isEmpty() && !assetId.isEmpty();
}

// Builds the map anew, so entries of removed files drop out. The key loses just the last suffix:
// "show.v2.kwz" is listed as "show.v2". Files that share such a key share one entry, and the later
// one in the sorted list stays. Loaded documents in m_cache are not touched.
void VROFolderSource::rescan() const
{
    m_files.clear();
    if (m_dir.isEmpty())
        return;
    QDir folder(m_dir);
    folder.setNameFilters({QStringLiteral("*.kwz"), QStringLiteral("*.VRO")});
    // Name filters already match without regard to case.
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        m_files.insert(file.completeBaseName(), file.absoluteFilePath());
}

void VROFolderSource::onDirChanged()
{
    // Before the signal, so that a listener asking for a folder's path already meets the new map.
    rescan();
    emit structureChanged();
}

QStringList VROFolderSource::folders() const
{
    rescan();
    QStringList names = m_files.keys();
    // QHash returns its keys in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

QString VROFolderSource::pathOfFolder(const QString &folder) const
{
    if (folder.isEmpty())
        return {};
    // Scans just when the map is empty; otherwise the last listing answers. A name not in it gives
    // an empty path, which the callers treat as an empty folder.
    if (m_files.isEmpty())
        rescan();
    return m_files.value(folder);
}

std::shared_ptr<Document> VROFolderSource::loadVRO(const QString &path) const
{
    // Read before the load: if the file is written meanwhile, the entry keeps the older time and
    // the next call loads again.
    const qint64 mtime = mtimeOf(path);
    const auto cached = m_cache.constFind(path);
    if (cached != m_cache.cend() && cached->mtime == mtime && cached->doc)
        return cached->doc;
    auto document = std::make_shared<Document>();
    {
        // open() refuses a missing file or one that is no document, so a
        // vanished file is never made again here.
        DocumentStore store;
        // A failed load is not cached, so the next call tries again. On success the cache and its
        // callers share one document, which they must therefore leave unchanged.
        if (!store.open(path) || !store.load(document.get(), true, true))
            return nullptr;
    }
    m_cache.insert(path, Cache{mtime, document});
    return document;
}

QList<LibraryItem> VROFolderSource::items(const QString &folder) const
{
    QList<LibraryItem> list;
    const QString path = pathOfFolder(folder);
    if (path.isEmpty())
        return list;
    const std::shared_ptr<Document> document = loadVRO(path);
    if (!document)
        return list;
    for (const auto &owned : document->objects()) {
        // The exact type name is what makes the static_cast below valid.
        if (owned->typeName() != k_assetType)
            continue;
        const auto *asset = static_cast<const Asset *>(owned.get());
        LibraryItem item;
        item.id = makeItemId(path, asset->id().toString());
        item.sourceId = sourceId();
        item.contentType = QStringLiteral("2d-object");
        item.name = asset->name().isEmpty() ? QStringLiteral("Unnamed") : asset->name();
        item.folder = folder;
        list << item;
    }
    return list;
}

QList<LibraryItem> VROFolderSource::folderPreviewItems(const QString &folder, int limit) const
{
    const QString path = pathOfFolder(folder);
    if (path.isEmpty())
        return {};
    const auto cached = m_cache.constFind(path);
    // The same conditions as a cache hit in loadVRO(): entry present, document set, time equal. A
    // stale entry counts as not loaded.
    if (cached == m_cache.cend() || !cached->doc || cached->mtime != mtimeOf(path))
        return {};
    return LibrarySource::folderPreviewItems(folder, limit);
}

// The returned pointer is owned by the document in holder. The caller keeps holder in scope while
// using the asset, since a reload can drop the cache's own reference.
Asset *VROFolderSource::findAsset(const QString &itemId, std::shared_ptr<Document> &holder) const
{
    QString path;
    QString assetId;
    if (!splitItemId(itemId, path, assetId))
        return nullptr;
    holder = loadVRO(path);
    if (!holder)
        return nullptr;
    for (const auto &owned : holder->objects())
        if (owned->typeName() == k_assetType && owned->id().toString() == assetId)
            return static_cast<Asset *>(owned.get());
    return nullptr;
}

QPixmap VROFolderSource::thumbnail(const QString &itemId, int size) const
{
    std::shared_ptr<Document> holder;
    const Asset *asset = findAsset(itemId, holder);
    return asset ? renderAssetThumbnail(asset, size) : QPixmap();
}

QList<AssetPreviewEntry> VROFolderSource::previewEntries(const QString &itemId) const
{
    std::shared_ptr<Document> holder;
    const Asset *asset = findAsset(itemId, holder);
    return asset ? buildAssetPreviewEntries(asset) : QList<AssetPreviewEntry>();
}

QString VROFolderSource::itemFilePath(const QString &itemId) const
{
    QString path;
    QString assetId;
    return splitItemId(itemId, path, assetId) ? path : QString();
}

bool VROFolderSource::importItem(const QString &itemId, Document *document)
{
    if (!document)
        return false;
    std::shared_ptr<Document> holder;
    const Asset *source = findAsset(itemId, holder);
    if (!source)
        return false;
    QString path;
    QString assetId;
    // Cannot fail here, because findAsset() has already split the same id.
    splitItemId(itemId, path, assetId);

    // Commits any step still open first, so the import is a step of its own.
    document->openTransaction(QStringLiteral("Import Asset"));
    QList<DocumentObject *> content;
    for (DocumentObject *object : source->childObjects().linkedObjects())
        if (object)
            content << object;
    QList<SceneObject *> copies;
    // Copies that are not scene objects are left out of the new asset. If no scene object remains,
    // the asset is not built and the rollback below applies.
    for (DocumentObject *copy : SceneClipboard::reconstructInto(document, content))
        if (auto *scene = qobject_cast<SceneObject *>(copy))
            copies << scene;
    Asset *asset = copies.isEmpty() ? nullptr : buildAssetFromObjects(document, copies);
    if (!asset) {
        // Nothing usable came over: leave no stray copies behind.
        document->rollbackTransaction();
        return false;
    }
    if (!source->name().isEmpty())
        asset->setName(source->name());
    // Set before the commit, so the origin belongs to the same undo step as the asset.
    LibraryAssetCodec::setTextAttribute(asset, QStringLiteral("OriginRef"),
                                        LibraryOps::documentFileOrigin(path, assetId, mtimeOf(path)));
    document->commitTransaction();
    return true;
}

} // namespace VRO
