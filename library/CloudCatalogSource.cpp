/*
 * Serves a remote asset catalogue through a local cache. A JSON manifest, read from disk and then
 * refreshed over the network, fills the entries and their id index. An asset's bundle is
 * downloaded to a file, checked, unpacked into a cache database and marked in cachedRows; previews
 * and imports then go through a wrapped source that reads that database. Bundles arrive either
 * asynchronously, ending in finishDownload, or through a bounded wait in a nested event loop. With
 * devEditing on, browsing and edits go straight to the wrapped source instead of the manifest.
 */
#include "library/CloudCatalogSource.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/GlobalLibrarySource.h"
#include "library/JsonNumbers.h"
#include "platform/files/PlainFileRead.h"
#include "platform/files/SaveFile.h"
#include "scene/data/document/Document.h"
#include "library/LibraryPublisher.h"
#include "mesh/model/ConvertedModelCheck.h"
#include "storage/ImageAsset.h"

#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace VRO {

namespace {

const QString k_baseUrlKey = QStringLiteral("Library/catalogBaseUrl");
// The leading slash matters: the name is appended directly to the config directory.
const QString k_keyFile = QStringLiteral("/catalog-access-key");
// Stands in when no key is stored. isKeyConfigured recognises it by its "PASTE_" start, so the two
// must change together.
const QString k_placeholderKey = QStringLiteral("PASTE_CATALOG_ACCESS_KEY");

QString keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + k_keyFile;
}

// Creates the parent folder and writes through QSaveFile, so an early return leaves the previous
// file at the path untouched. Default permissions mean that none are set.
bool writeAtomically(const QString &path, const QByteArray &bytes,
                     QFileDevice::Permissions permissions = QFileDevice::Permissions())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Permissions are set before the bytes are written, so the content does not first sit in a
    // file with wider access.
    if (permissions != QFileDevice::Permissions() && !file.setPermissions(permissions))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return Files::commitWhole(file);
}

// Compares the SHA-256 of the bytes with the expected hex digest, ignoring letter case, and writes
// only on a match. With an empty digest there is nothing to compare and the bytes are written as
// they are.
bool writeVerifiedBundle(const QString &path, const QByteArray &bytes, const QString &expected)
{
    if (!expected.isEmpty()) {
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        if (digest.compare(expected, Qt::CaseInsensitive) != 0)
            return false;
    }
    return writeAtomically(path, bytes);
}

// A converted-model path must stay inside the folder it is unpacked to.
bool isContainedPath(const QString &path)
{
    // Besides rooted paths this refuses drive forms such as "C:x" on every platform, since a
    // bundle may have been made on another one. The size test guards at(1) for one-letter names.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('/'))
        || path.startsWith(QLatin1Char('\\')) || (path.size() > 1 && path.at(1) == QLatin1Char(':')))
        return false;
    // Backslashes count as separators too, so "a\..\b" is split and refused. Only a whole ".."
    // part is rejected; a name such as "..a" passes.
    const QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &p) { return p == QLatin1String(".."); });
}

// A missing key and a value of another type both give an empty string, so callers need a single
// test.
QString textOf(const QCborMap &map, const char *key)
{
    const QCborValue v = map.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

QByteArray bytesOf(const QCborMap &map, const char *key)
{
    const QCborValue v = map.value(QLatin1String(key));
    return v.isByteArray() ? v.toByteArray() : QByteArray();
}

// Cuts a reply off once it brings more than `maxBytes`.
void capReply(QNetworkReply *reply, qint64 maxBytes)
{
    // Aborting makes the reply finish with an error, so the finished handlers take their ordinary
    // failure path. The reply is also the context object, which ends the connection with it.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
        if (received > maxBytes)
            reply->abort();
    });
}

// Waits for the reply within `limitMs` in all, aborting it once more than
// `maxBytes` have come; the body, or empty on any failure.
QByteArray awaitBody(QNetworkReply *reply, qint64 maxBytes, int limitMs)
{
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer limits the whole wait, however steadily data arrives. Its abort makes the reply
    // emit finished, and that in turn quits the loop.
    QObject::connect(&bound, &QTimer::timeout, reply, &QNetworkReply::abort);
    capReply(reply, maxBytes);
    bound.start(limitMs);
    // A reply that has already finished will not emit the signal again, so entering the loop for
    // it would leave nothing to quit it.
    if (!reply->isFinished())
        loop.exec();
    // Deletion is deferred until control returns to an event loop, so the reply can still be read
    // below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return {};
    // Reading one byte past the limit tells a body of exactly maxBytes, which is kept, from a
    // longer one, which is dropped.
    const QByteArray body = reply->read(maxBytes + 1);
    return body.size() > maxBytes ? QByteArray() : body;
}

// An entry size of zero or less means the manifest gave none, and then any non-empty body passes.
// With a size of 5000, a body of 4999 bytes is refused.
bool acceptableBody(const QByteArray &body, const CloudCatalogSource::Entry &entry)
{
    return !body.isEmpty() && (entry.size <= 0 || body.size() == entry.size);
}

} // namespace

// The order counts: the cache folder must exist before the database in it is opened, and the store
// is opened before the wrapped source gets it. The disk manifest is loaded first so that a listing
// is there while refresh is still waiting for the network, or when it sends nothing.
CloudCatalogSource::CloudCatalogSource(QObject *parent)
    : LibrarySource(parent)
    , baseUrl(configuredBaseUrl())
    , accessKey(configuredAccessKey())
{
    network = new QNetworkAccessManager(this);
    cacheDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/cache/vro-library");
    QDir().mkpath(cacheDir);
    cacheStore.open(cacheDir + QStringLiteral("/catalog_cache.db"));
    cacheSource = new GlobalLibrarySource(this);
    cacheSource->setStore(&cacheStore);
    loadManifestFromDisk();
    refresh();
}

// The wrapped source goes before the store it reads.
CloudCatalogSource::~CloudCatalogSource()
{
    delete cacheSource;
}

QString CloudCatalogSource::configuredBaseUrl()
{
    return QSettings().value(k_baseUrlKey).toString();
}

void CloudCatalogSource::setConfiguredBaseUrl(const QString &url)
{
    QSettings().setValue(k_baseUrlKey, url);
}

// Reads at most 4096 bytes and trims them, so a trailing newline in the file does no harm. A file
// that is missing, unreadable or blank gives the placeholder, which refresh takes as "send
// nothing".
QString CloudCatalogSource::configuredAccessKey()
{
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return k_placeholderKey;
    const QString key = QString::fromUtf8(file.read(4096)).trimmed();
    return key.isEmpty() ? k_placeholderKey : key;
}

// Writes the key file with access for its owner only. The accessKey member of an existing source
// is not changed here; it was read when that source was constructed.
bool CloudCatalogSource::storeAccessKey(const QString &key)
{
    return writeAtomically(keyFilePath(), key.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool CloudCatalogSource::isKeyConfigured(const QString &key)
{
    return !key.startsWith(QLatin1String("PASTE_"));
}

QString CloudCatalogSource::sourceId() const
{
    return QStringLiteral("vro-library");
}

QString CloudCatalogSource::displayName() const
{
    return QStringLiteral("VRO Library");
}

// Leading slashes are removed so that a path resolves below the base path and not at the host's
// root: with base path /lib/, "/a/b.bin" becomes /lib/a/b.bin. The base needs its trailing slash,
// because URL resolution replaces the last segment of /lib. A path that is itself a full URL comes
// back as that URL, so fetch checks the result.
QUrl CloudCatalogSource::resolvedUrl(const QString &path) const
{
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl(baseUrl, QUrl::TolerantMode).resolved(QUrl(relative, QUrl::TolerantMode));
}

// True when the URL has the base address's scheme, host and port, which decides whether the access
// key may go with a request. The default port is filled in on both sides, so an https base without
// a port equals one that names 443.
bool CloudCatalogSource::isCatalogueUrl(const QUrl &url) const
{
    const QUrl base(baseUrl, QUrl::TolerantMode);
    const QString scheme = base.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return base.isValid() && url.isValid() && !base.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
           && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0
           && url.host().compare(base.host(), Qt::CaseInsensitive) == 0
           && url.port(defaultPort) == base.port(defaultPort);
}

QNetworkRequest CloudCatalogSource::makeRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    if (isCatalogueUrl(url)) {
        request.setRawHeader("X-VRO-Key", accessKey.toUtf8());
        // Redirects are followed only within the same origin, so the key header set above is not
        // carried to another host.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    return request;
}

// Returns null for a URL outside the catalogue's origin, so callers must test the reply before
// connecting to it. A timeout of 0 leaves the request's own setting; a positive one aborts a
// transfer that stalls for that long.
QNetworkReply *CloudCatalogSource::fetch(const QString &path, int transferTimeoutMs) const
{
    const QUrl url = resolvedUrl(path);
    if (!isCatalogueUrl(url))
        return nullptr;
    QNetworkRequest request = makeRequest(url);
    if (transferTimeoutMs > 0)
        request.setTransferTimeout(transferTimeoutMs);
    return network->get(request);
}

// The manifest's size can lower the cap but not raise it above maxBundleBytes. Without a size,
// maxBundleBytes alone applies.
qint64 CloudCatalogSource::bundleLimit(const Entry &entry) const
{
    return entry.size > 0 ? std::min(entry.size, maxBundleBytes) : maxBundleBytes;
}

// The wrapped source does the actual importing, so it must hold the same store. onBundleReady
// swaps its copy for a moment and then puts this one back.
void CloudCatalogSource::setActiveAssetStore(DocumentAssetStore *store)
{
    activeAssetStore = store;
    cacheSource->activeAssetStore = store;
}

// Switching changes where folders, items and thumbnails are read from, so views are told to
// rebuild, but only on a real change.
void CloudCatalogSource::setDevEditing(bool on)
{
    if (on == devEditing)
        return;
    devEditing = on;
    emit structureChanged();
}

void CloudCatalogSource::refresh()
{
    // Without an address or a key nothing is sent.
    if (!isKeyConfigured(accessKey) || QUrl(baseUrl, QUrl::TolerantMode).host().isEmpty())
        return;
    QNetworkReply *reply = fetch(QStringLiteral("manifest.json"));
    if (!reply)
        return;
    capReply(reply, k_maxManifest);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QByteArray body = reply->readAll();
        // Only a manifest that parses replaces the disk copy: a portal's page
        // or an empty 200 must not cost the cached listing.
        if (parseManifest(body))
            writeAtomically(cacheDir + QStringLiteral("/manifest.json"), body);
    });
}

void CloudCatalogSource::loadManifestFromDisk()
{
    QFile file(cacheDir + QStringLiteral("/manifest.json"));
    if (file.open(QIODevice::ReadOnly))
        parseManifest(file.read(k_maxManifest));
}

// Replaces the whole listing, or returns false and leaves the old one as it was when the text is
// not a JSON object. Replacing it invalidates pointers handed out by entryOf, which is why code
// that waits or finishes later works on copies.
bool CloudCatalogSource::parseManifest(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return false;
    entries.clear();
    index.clear();
    const QJsonArray assets = document.object().value(QStringLiteral("assets")).toArray();
    entries.reserve(assets.size());
    for (const QJsonValue &value : assets) {
        const QJsonObject o = value.toObject();
        Entry entry;
        entry.id = o.value(QStringLiteral("id")).toString();
        // The index, the cache paths and the database rows are keyed by id, so an asset without
        // one is skipped.
        if (entry.id.isEmpty())
            continue;
        entry.name = o.value(QStringLiteral("name")).toString();
        entry.type = o.value(QStringLiteral("type")).toString();
        entry.folder = o.value(QStringLiteral("folder")).toString();
        entry.modifiedAt = truncatedInt64(o.value(QStringLiteral("modifiedAt")));
        const QJsonObject payload = o.value(QStringLiteral("payload")).toObject();
        entry.sha256 = payload.value(QStringLiteral("sha256")).toString();
        entry.size = truncatedInt64(payload.value(QStringLiteral("size")));
        entry.payloadUrl = payload.value(QStringLiteral("url")).toString();
        const QJsonObject thumb = o.value(QStringLiteral("thumb")).toObject();
        entry.thumbHash = thumb.value(QStringLiteral("hash")).toString();
        entry.thumbUrl = thumb.value(QStringLiteral("url")).toString();
        entry.geometry = o.value(QStringLiteral("geometry")).toString();
        // The position is taken before the append, so it is the slot the entry is about to fill.
        index.insert(entry.id, int(entries.size()));
        entries.append(entry);
    }
    emit structureChanged();
    return true;
}

// The pointer goes into the entries list and holds only until the next parseManifest. Null means
// the manifest does not list the id.
const CloudCatalogSource::Entry *CloudCatalogSource::entryOf(const QString &id) const
{
    const auto it = index.constFind(id);
    return it == index.cend() ? nullptr : &entries.at(it.value());
}

// The digest is part of the file name, so when the manifest announces new content the path changes
// and the older file is no longer found. Thumbnails do the same with their hash.
QString CloudCatalogSource::bundleCachePath(const Entry &entry) const
{
    return cacheDir + QStringLiteral("/assets/") + catalogPathSlug(entry.id) + QLatin1Char('/')
           + catalogPathSlug(entry.sha256) + QStringLiteral(".bin");
}

QString CloudCatalogSource::thumbCachePath(const Entry &entry) const
{
    return cacheDir + QStringLiteral("/thumbs/") + catalogPathSlug(entry.id) + QLatin1Char('/')
           + catalogPathSlug(entry.thumbHash) + QStringLiteral(".png");
}

bool CloudCatalogSource::bundleOnDisk(const QString &id) const
{
    const Entry *entry = entryOf(id);
    return entry && QFileInfo::exists(bundleCachePath(*entry));
}

// Entries without a folder add nothing here; items reaches them with an empty folder name. Sorting
// ignores case.
QStringList CloudCatalogSource::folders() const
{
    if (devEditing)
        return cacheSource->folders();
    QStringList list;
    for (const Entry &entry : entries)
        if (!entry.folder.isEmpty() && !list.contains(entry.folder))
            list << entry.folder;
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return list;
}

QList<LibraryItem> CloudCatalogSource::items(const QString &folder) const
{
    QList<LibraryItem> list;
    if (devEditing) {
        list = cacheSource->items(folder);
        // The ids are the wrapped source's, but the items must name this source so that later
        // calls for them come back here.
        for (LibraryItem &item : list)
            item.sourceId = sourceId();
        return list;
    }
    for (const Entry &entry : entries) {
        if (entry.folder != folder)
            continue;
        LibraryItem item;
        item.id = entry.id;
        item.sourceId = sourceId();
        // An entry without a type counts as a symbol. contentTypes applies the same default, so
        // the types it offers match the items listed.
        item.contentType = entry.type.isEmpty() ? QStringLiteral("symbol") : entry.type;
        item.name = entry.name;
        item.folder = entry.folder;
        item.modified = std::uint32_t(entry.modifiedAt);
        list << item;
    }
    return list;
}

QStringList CloudCatalogSource::contentTypes() const
{
    if (devEditing)
        return cacheSource->contentTypes();
    QStringList types;
    for (const Entry &entry : entries) {
        const QString type = entry.type.isEmpty() ? QStringLiteral("symbol") : entry.type;
        if (!types.contains(type))
            types << type;
    }
    return types;
}

// Prefers the geometry carried by the manifest, which needs no bundle. Otherwise it reads the
// database, but only for a row already unpacked in this run; it does not start a download.
QString CloudCatalogSource::rawGeometryJson(const QString &itemId) const
{
    if (devEditing)
        return cacheSource->rawGeometryJson(itemId);
    const Entry *entry = entryOf(itemId);
    if (!entry)
        return {};
    if (!entry->geometry.isEmpty())
        return entry->geometry;
    return cachedRows.contains(itemId) ? cacheSource->rawGeometryJson(itemId) : QString();
}

// Developer editing works on the cache database; otherwise nothing changes.
QColor CloudCatalogSource::folderColour(const QString &folder) const
{
    return devEditing ? cacheSource->folderColour(folder) : QColor();
}
bool CloudCatalogSource::setFolderColour(const QString &folder, const QColor &colour)
{
    return devEditing && cacheSource->setFolderColour(folder, colour);
}
bool CloudCatalogSource::createFolder(const QString &path)
{
    return devEditing && cacheSource->createFolder(path);
}
bool CloudCatalogSource::renameFolder(const QString &from, const QString &to)
{
    return devEditing && cacheSource->renameFolder(from, to);
}
bool CloudCatalogSource::deleteFolder(const QString &path)
{
    return devEditing && cacheSource->deleteFolder(path);
}
bool CloudCatalogSource::moveItem(const QString &itemId, const QString &folder)
{
    return devEditing && cacheSource->moveItem(itemId, folder);
}
bool CloudCatalogSource::setItemColour(const QString &itemId, const QColor &colour)
{
    return devEditing && cacheSource->setItemColour(itemId, colour);
}
bool CloudCatalogSource::setItemTags(const QString &itemId, const QStringList &tags)
{
    return devEditing && cacheSource->setItemTags(itemId, tags);
}
bool CloudCatalogSource::canRenameItem(const QString &itemId) const
{
    return devEditing && cacheSource->canRenameItem(itemId);
}
bool CloudCatalogSource::canDuplicateItem(const QString &itemId) const
{
    return devEditing && cacheSource->canDuplicateItem(itemId);
}
bool CloudCatalogSource::canDeleteItem(const QString &itemId) const
{
    return devEditing && cacheSource->canDeleteItem(itemId);
}
bool CloudCatalogSource::renameItem(const QString &itemId, const QString &name)
{
    return devEditing && cacheSource->renameItem(itemId, name);
}
// An empty string means that no copy was made, which is the answer whenever developer editing is
// off.
QString CloudCatalogSource::duplicateItem(const QString &itemId)
{
    return devEditing ? cacheSource->duplicateItem(itemId) : QString();
}
bool CloudCatalogSource::deleteItem(const QString &itemId)
{
    return devEditing && cacheSource->deleteItem(itemId);
}

// Starts one download per id at a time; thumbRequests holds the ids in flight. The id is taken out
// again whatever the outcome, so a failed thumbnail can be requested again later.
void CloudCatalogSource::requestThumbnail(const Entry &entry) const
{
    if (entry.thumbUrl.isEmpty() || entry.thumbHash.isEmpty() || thumbRequests.contains(entry.id))
        return;
    QNetworkReply *reply = fetch(entry.thumbUrl);
    if (!reply)
        return;
    thumbRequests.insert(entry.id);
    // The path and id are copied for the handler, because a refreshed manifest may have replaced
    // the entry by the time the reply ends.
    const QString path = thumbCachePath(entry);
    const QString id = entry.id;
    capReply(reply, k_maxManifest);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, path] {
        reply->deleteLater();
        thumbRequests.remove(id);
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QByteArray body = reply->readAll();
        if (body.isEmpty() || !writeAtomically(path, body))
            return;
        // Listeners that ask for the thumbnail again now find the file. The cast is needed because
        // this method is const, as thumbnail calls it, while the signal is not.
        emit const_cast<CloudCatalogSource *>(this)->itemChanged(id);
    });
}

// Does not wait for the network: a missing thumbnail is requested, an empty pixmap is returned,
// and itemChanged follows once the file is there.
QPixmap CloudCatalogSource::thumbnail(const QString &itemId, int size) const
{
    if (devEditing)
        return cacheSource->thumbnail(itemId, size);
    const Entry *entry = entryOf(itemId);
    if (!entry || entry->thumbUrl.isEmpty())
        return {};
    const QString path = thumbCachePath(*entry);
    if (QFileInfo::exists(path)) {
        // What the server sent is kept as it came: read as a plain file and
        // decoded as the PNG a thumbnail is, never by what its bytes say.
        std::string bytes;
        if (Files::readPlainFile(QFile::encodeName(path).constData(), size_t(k_maxManifest), bytes)
            != Files::PlainRead::Ok)
            return {};
        QPixmap pixmap = QPixmap::fromImage(decodePngThumbnail(QByteArray::fromStdString(bytes)));
        // The size bounds both sides: at 64, a 200 by 100 picture becomes 64 by 32. Zero or less
        // keeps the stored size.
        if (size > 0 && !pixmap.isNull())
            pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return pixmap;
    }
    requestThumbnail(*entry);
    return {};
}

// The blocking way to get a bundle file. A transfer that stalls for 30 seconds is aborted, and
// syncWaitLimitMs bounds the wait as a whole. Other events run meanwhile, so callers must not hold
// pointers into entries across it.
bool CloudCatalogSource::ensureBundle(const Entry &entry) const
{
    const QString path = bundleCachePath(entry);
    if (QFileInfo::exists(path))
        return true;
    if (entry.payloadUrl.isEmpty())
        return false;
    QNetworkReply *reply = fetch(entry.payloadUrl, 30000);
    if (!reply)
        return false;
    const QByteArray body = awaitBody(reply, bundleLimit(entry), syncWaitLimitMs);
    return acceptableBody(body, entry) && writeVerifiedBundle(path, body, entry.sha256);
}

// Unpacks a bundle file into the cache database, fetching the file first if needed. The
// constructor leaves cachedRows alone, so after a restart the first use of an id unpacks its
// bundle again even if the database still has the row.
bool CloudCatalogSource::ensureRowInCache(const QString &id) const
{
    if (cachedRows.contains(id))
        return true;
    const Entry *found = entryOf(id);
    if (!found)
        return false;
    const Entry entry = *found; // a nested wait may replace the entries
    const QString path = bundleCachePath(entry);
    if (!QFileInfo::exists(path) && !ensureBundle(entry))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    const QCborMap map = QCborValue::fromCbor(bytes).toMap();
    QHash<QString, UserLibraryStore::BalsamFiles> balsam;
    bool contained = true;
    // "balsam" maps a mesh key to a map from file path to file bytes. All of it is collected and
    // checked before the database is touched, so a refused bundle leaves no partial row.
    const QCborMap meshes = map.value(QLatin1String("balsam")).toMap();
    for (auto mesh = meshes.cbegin(); mesh != meshes.cend(); ++mesh) {
        const QString key = mesh.key().toString();
        const QCborMap files = mesh.value().toMap();
        UserLibraryStore::BalsamFiles hash;
        for (auto f = files.cbegin(); f != files.cend(); ++f) {
            const QString filePath = f.key().toString();
            // Once false, the flag stays false, so one bad path refuses the whole bundle.
            contained = contained && isContainedPath(filePath);
            hash.insert(filePath, f.value().toByteArray());
        }
        contained = contained && (key.isEmpty() || isContainedPath(key));
        // The 3D view loads a conversion's component as QML: one that is
        // not the converter's own form would run what the bundle brings.
        if (contained && !key.startsWith(GdtfLibraryImporter::kGlbSourcePrefix))
            if (const QString why = convertedmodel::filesProblem(hash); !why.isEmpty()) {
                qWarning().noquote() << "[catalogue] bundle of" << entry.id << "refused:" << why;
                contained = false;
            }
        if (!key.isEmpty() && !hash.isEmpty())
            balsam.insert(key, hash);
    }
    // A damaged bundle, or one whose converted files would land outside
    // their folder or hold more than converted models, is dropped so that
    // nothing of it is used.
    if (map.isEmpty() || !contained) {
        // Removing the file lets a later attempt download it anew; otherwise bundleOnDisk would go
        // on reporting it as present.
        QFile::remove(path);
        return false;
    }
    // A bundle without its own picture borrows the separately downloaded thumbnail, if that file
    // is already on disk.
    QByteArray thumb = bytesOf(map, "thumb");
    if (thumb.isEmpty()) {
        QFile thumbFile(thumbCachePath(entry));
        if (thumbFile.open(QIODevice::ReadOnly))
            thumb = thumbFile.readAll();
    }
    if (!cacheStore.exportAsset(entry.id, textOf(map, "name"), textOf(map, "geometry"), thumb, textOf(map, "type"),
                                textOf(map, "folder"), bytesOf(map, "model"), textOf(map, "modelFormat")))
        return false;
    // Done after the row is written, as in addFromStore, so that what was parsed earlier does not
    // outlive the data it came from.
    GdtfLibraryImporter::dropUserLibraryParses();
    for (auto it = balsam.cbegin(); it != balsam.cend(); ++it)
        cacheStore.storeBalsamOutput(entry.id, it.key(), it.value());
    // Marked last, so that a failed export is tried again on the next call.
    cachedRows.insert(entry.id);
    return true;
}

// The asynchronous way to get a bundle. Each path ends in finishDownload, directly or through
// onBundleReady, except when the id is already downloading; then the running request reports for
// both. With the file on disk, or on an early failure, the signals fire before this method
// returns.
void CloudCatalogSource::startBundleDownload(const QString &id)
{
    const Entry *found = entryOf(id);
    if (!found) {
        finishDownload(id, false);
        return;
    }
    // The handler checks the body against the entry as it was when requested, even if the manifest
    // is replaced during the transfer.
    const Entry entry = *found;
    const QString path = bundleCachePath(entry);
    if (QFileInfo::exists(path)) {
        onBundleReady(id);
        return;
    }
    if (entry.payloadUrl.isEmpty()) {
        finishDownload(id, false);
        return;
    }
    if (downloads.contains(id))
        return;
    QNetworkReply *reply = fetch(entry.payloadUrl);
    if (!reply) {
        finishDownload(id, false);
        return;
    }
    downloads.insert(id);
    emit downloadProgress(id, 0, entry.size);
    // Going over the limit aborts the reply, which reaches the handler below as an error and so as
    // a failed download.
    capReply(reply, bundleLimit(entry));
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, id](qint64 received, qint64 total) { emit downloadProgress(id, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, path, entry] {
        reply->deleteLater();
        downloads.remove(id);
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (acceptableBody(body, entry) && writeVerifiedBundle(path, body, entry.sha256))
            onBundleReady(id);
        else
            finishDownload(id, false);
    });
}

// Unpacks the bundle and then carries out the placement that importItem left waiting, if there is
// one. The placement comes before finishDownload, so listeners to downloadFinished find it already
// done.
void CloudCatalogSource::onBundleReady(const QString &id)
{
    const bool ok = ensureRowInCache(id);
    // Taking the placement removes it, so it is carried out once at most. For an id with none
    // waiting this yields a default value, which the valid flag tells apart.
    const PendingPlace place = pendingPlaces.take(id);
    // The document and the asset store may have gone away during the download, so both are tested
    // again here.
    if (ok && place.valid && place.document && place.assetStore) {
        cacheSource->activeAssetStore = place.assetStore;
        cacheSource->placeAt = place.at;
        cacheSource->hangOnRig = place.hang;
        cacheSource->importItem(id, place.document.data());
        // The placement used the store that was active when it was requested; the current one is
        // put back for later imports.
        cacheSource->activeAssetStore = activeAssetStore;
    }
    finishDownload(id, ok);
}

void CloudCatalogSource::finishDownload(const QString &id, bool ok)
{
    if (ok) {
        emit downloadFinished(id, true);
        emit itemChanged(id);
    } else {
        // Drops the waiting placement, so that a later prefetch of the same id does not suddenly
        // place the asset.
        pendingPlaces.remove(id);
        emit downloadFinished(id, false);
    }
    // Failures count as done too, so bulk progress reaches its total: with three pending and one
    // failing it still goes 1, 2, 3 of 3. Downloads outside the bulk run are not in the set and do
    // not count.
    if (bulkPending.remove(id)) {
        ++bulkDone;
        emit bulkProgress(bulkDone, bulkTotal);
    }
}

void CloudCatalogSource::prefetch(const QString &itemId)
{
    if (index.contains(itemId) && !cachedRows.contains(itemId) && !bundleOnDisk(itemId))
        startBundleDownload(itemId);
}

// Answers whether the item can be used without a download. Ids the manifest does not list also
// give true, since there is nothing to fetch for them.
bool CloudCatalogSource::isItemLocal(const QString &itemId) const
{
    if (devEditing || !index.contains(itemId) || cachedRows.contains(itemId))
        return true;
    return bundleOnDisk(itemId);
}

// Waits for a missing item and sends the same signals as the asynchronous way. True can also mean
// that only the bundle file is present; previewEntries and importItem unpack it when they need the
// row.
bool CloudCatalogSource::ensureLocalNow(const QString &itemId)
{
    if (devEditing || !index.contains(itemId) || cachedRows.contains(itemId) || bundleOnDisk(itemId))
        return true;
    // The early return above has ruled out ids missing from the index, so entryOf does not give
    // null here.
    emit downloadProgress(itemId, 0, entryOf(itemId)->size);
    const bool ok = ensureRowInCache(itemId);
    emit downloadFinished(itemId, ok);
    if (ok)
        emit itemChanged(itemId);
    return ok;
}

bool CloudCatalogSource::localCopyComplete() const
{
    // An empty listing would satisfy all_of, yet it says nothing about a local copy, so it counts
    // as incomplete.
    if (entries.isEmpty())
        return false;
    QSet<QString> rows;
    // Asks the database and not cachedRows, so rows unpacked in an earlier run count as well.
    for (const UserLibraryEntry &row : cacheStore.entries())
        rows.insert(row.id);
    return std::all_of(entries.cbegin(), entries.cend(), [&rows](const Entry &e) { return rows.contains(e.id); });
}

void CloudCatalogSource::downloadAll()
{
    bulkPending.clear();
    // Entries without a payload address are left out, as they cannot be downloaded. An id already
    // in flight is included, and its running request counts it when it ends.
    for (const Entry &entry : std::as_const(entries))
        if (!entry.payloadUrl.isEmpty() && !cachedRows.contains(entry.id) && !QFileInfo::exists(bundleCachePath(entry)))
            bulkPending.insert(entry.id);
    bulkTotal = int(bulkPending.size());
    bulkDone = 0;
    emit bulkProgress(0, bulkTotal);
    if (bulkTotal == 0)
        return;
    // Works on a copy of the ids: a download that fails at once calls finishDownload, which
    // removes from bulkPending during this loop.
    const QStringList ids(bulkPending.cbegin(), bulkPending.cend());
    for (const QString &id : ids)
        startBundleDownload(id);
    const QList<Entry> copy = entries;
    for (const Entry &entry : copy)
        requestThumbnail(entry);
}

// Removes the database rows, bundles and thumbnails but keeps manifest.json and the entries, so
// the catalogue is still listed and can be downloaded again.
void CloudCatalogSource::deleteLocalCopy()
{
    for (const UserLibraryEntry &row : cacheStore.entries())
        cacheStore.removeAsset(row.id);
    QDir(cacheDir + QStringLiteral("/assets")).removeRecursively();
    QDir(cacheDir + QStringLiteral("/thumbs")).removeRecursively();
    // Must go together with the rows: a leftover id would make ensureRowInCache report a row that
    // no longer exists.
    cachedRows.clear();
    thumbRequests.clear();
    bulkPending.clear();
    bulkTotal = 0;
    bulkDone = 0;
    GdtfLibraryImporter::dropUserLibraryParses();
    emit structureChanged();
}

// Copies an asset from another store into the cache database under the same id. The manifest is
// not changed, so an id it does not list shows up only with developer editing on.
bool CloudCatalogSource::addFromStore(UserLibraryStore *store, const QString &itemId)
{
    if (!store)
        return false;
    const UserLibraryEntry row = store->entry(itemId);
    if (row.id.isEmpty())
        return false;
    if (!cacheStore.exportAsset(itemId, row.name, store->geometryJson(itemId), store->thumbnail(itemId), row.type,
                                row.folderPath, store->modelBlob(itemId), store->modelFormat(itemId)))
        return false;
    // Colour and tags are not part of exportAsset's arguments, so they are set afterwards, and
    // only when the source row has them.
    if (row.colour != 0)
        cacheStore.setColour(itemId, row.colour);
    if (!row.tags.isEmpty())
        cacheStore.setTags(itemId, row.tags);
    cachedRows.insert(itemId);
    GdtfLibraryImporter::dropUserLibraryParses();
    emit structureChanged();
    return true;
}

// Does not touch the network: an asset that has neither a row nor a bundle file gives an empty
// list. A bundle on disk is unpacked first.
QList<AssetPreviewEntry> CloudCatalogSource::previewEntries(const QString &itemId) const
{
    if (!devEditing) {
        if (!index.contains(itemId))
            return {};
        if (!cachedRows.contains(itemId) && !bundleOnDisk(itemId))
            return {};
        if (!ensureRowInCache(itemId))
            return {};
    }
    return cacheSource->previewEntries(itemId);
}

// Places the asset at once if it is local. Otherwise it records where and into what to place it,
// starts the download and returns true, which then means accepted and not yet placed;
// downloadFinished tells the outcome.
bool CloudCatalogSource::importItem(const QString &itemId, Document *document)
{
    if (!devEditing) {
        if (!index.contains(itemId))
            return false;
        if (!cachedRows.contains(itemId) && !bundleOnDisk(itemId)) {
            // The store, position and hang setting are captured now, because these members may
            // change before the bundle arrives.
            pendingPlaces.insert(itemId, PendingPlace{document, activeAssetStore, placeAt, hangOnRig, true});
            startBundleDownload(itemId);
            return true;
        }
        if (!ensureRowInCache(itemId))
            return false;
    }
    // The wrapped source places by its own members, so the current values are handed over before
    // each import. This also replaces whatever a delayed placement left in them.
    cacheSource->activeAssetStore = activeAssetStore;
    cacheSource->placeAt = placeAt;
    cacheSource->hangOnRig = hangOnRig;
    return cacheSource->importItem(itemId, document);
}

} // namespace VRO
