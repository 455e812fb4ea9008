/*
 * Holds a document's assets in two places, the live maps and the recycle bin, and its viewport
 * renders in two more, the active records and those just loaded. load() fills them from the
 * database, save() empties the tables and writes them all again, and between the two the other
 * methods work in memory only. Renders read from the file wait apart until
 * activateLoadedViewportRenders() moves them over, yet are saved even if that never happens.
 * Failures in load(), save() and the imports leave their reason in m_lastError.
 */
#include "storage/DocumentAssetStore.h"

#include "platform/files/PlainFile.h"
#include "scene/data/document/UniqueId.h"
#include "storage/ImageAsset.h"
#include "storage/Sqlite.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace VRO {

namespace {

QString newAssetId()
{
    return UniqueId().toString();
}

QString mimeTypeForFormat(const QByteArray &format)
{
    const QString name = QString::fromLatin1(format).toLower();
    if (name == QLatin1String("jpg") || name == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    return QStringLiteral("image/") + name;
}

// Seventeen significant digits let a double survive the trip through text exactly; 0.1 is written
// as 0.10000000000000001. arg() formats with a point whatever the locale, so the comma is free to
// separate the parts.
QString rectToText(const QRectF &r)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(r.x(), 0, 'g', 17)
        .arg(r.y(), 0, 'g', 17)
        .arg(r.width(), 0, 'g', 17)
        .arg(r.height(), 0, 'g', 17);
}

QRectF rectFromText(const QString &text)
{
    // Empty parts are kept so that positions hold: "1,,3,4" still has four parts and reads as 1,
    // 0, 3, 4. Any other count gives a zero rectangle.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return QRectF(0, 0, 0, 0);
    // A part that is no number reads as 0, which is what toDouble gives.
    return QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
}

// The ids are joined without escaping, so an id must not contain a comma. The order follows the
// hash and may differ between runs; only the membership matters.
QString idSetToText(const QSet<QString> &ids)
{
    QString out;
    bool first = true;
    for (const QString &id : ids) {
        if (!first)
            out += QLatin1Char(',');
        out += id;
        first = false;
    }
    return out;
}

QSet<QString> idSetFromText(const QString &text)
{
    QSet<QString> out;
    // Splitting an empty text with kept parts would give one empty id; skipping them turns it back
    // into the empty set that idSetToText() wrote.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    out.reserve(parts.size());
    for (const QString &part : parts)
        out.insert(part);
    return out;
}

std::shared_ptr<ImageAsset> makeImageAsset(const QString &id, const QString &name, const QByteArray &bytes,
                                           const QString &mimeType, int width, int height)
{
    auto asset = std::make_shared<ImageAsset>();
    asset->id = id;
    asset->name = name;
    asset->data = bytes;
    asset->mimeType = mimeType;
    asset->width = width;
    asset->height = height;
    return asset;
}

} // namespace

// ---------------------------------------------------------------------------
// ViewportRenderRecord

QImage ViewportRenderRecord::image() const
{
    // Decoding waits until the picture is first asked for, and the result stays in the mutable
    // cache. Bytes that do not decode leave the image null, and the next call tries again. As this
    // const method writes to the record, threads sharing one need a lock of their own.
    if (cachedImage.isNull() && !cachedPng.isEmpty()) {
        QImage decoded;
        if (decoded.loadFromData(cachedPng, "PNG") && !decoded.isNull())
            cachedImage = decoded.convertToFormat(QImage::Format_RGBA8888);
    }
    return cachedImage;
}

void ViewportRenderRecord::setImage(const QImage &image)
{
    cachedImage = image;
    // The old bytes belong to the former picture; if they stayed, encodedPng() would return them
    // and save() would store the wrong render.
    cachedPng.clear();
}

QByteArray ViewportRenderRecord::encoded(const QImage &image)
{
    QByteArray png;
    if (image.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written part of the data, so the bytes are cleared and callers need
    // only test for empty.
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}

QByteArray ViewportRenderRecord::encodedPng() const
{
    // Encodes once and keeps the result, so a second save() of an unchanged render costs no
    // encoding.
    if (cachedPng.isEmpty() && !cachedImage.isNull())
        cachedPng = encoded(cachedImage);
    return cachedPng;
}

void ViewportRenderRecord::setEncodedPng(const QByteArray &png)
{
    cachedPng = png;
    // Dropped for the same reason as in setImage(): image() prefers a decoded picture and would go
    // on showing the old one.
    cachedImage = QImage();
}

void ViewportRenderRecord::keepEncodedOnly()
{
    // The call encodes if needed, and the decoded picture goes only once there are bytes to
    // rebuild it from.
    if (!encodedPng().isEmpty())
        cachedImage = QImage();
}

// ---------------------------------------------------------------------------
// DocumentAssetStore

DocumentAssetStore::DocumentAssetStore() = default;
DocumentAssetStore::~DocumentAssetStore() = default;

// Fills both maps under the same id. The live maps must hold the same ids, since save() takes
// names from one and image data from the other.
void DocumentAssetStore::registerAsset(const AssetMetadata &meta, std::shared_ptr<LibraryAsset> asset)
{
    m_metadataById.insert(meta.id, meta);
    m_assetsById.insert(meta.id, std::move(asset));
}

// Each statement creates its table only if it is absent, so this can run on new and existing files
// alike. It stops at the first failure, which goes to the log and not to lastError(), as the
// method is static.
bool DocumentAssetStore::ensureSchema(Sqlite &db)
{
    struct Table
    {
        const char *label;
        const char *sql;
    };
    static const Table tables[] = {
        {"DocumentAssetStore::ensureSchema: asset_registry:",
         "CREATE TABLE IF NOT EXISTS asset_registry (  id    TEXT PRIMARY KEY,  type  TEXT NOT NULL,  name  TEXT "
         "NOT NULL)"},
        {"DocumentAssetStore::ensureSchema: viewport_renders:",
         "CREATE TABLE IF NOT EXISTS viewport_renders (  viewport_id TEXT PRIMARY KEY,  state_key   TEXT NOT "
         "NULL,  source_rect TEXT NOT NULL,  visible     TEXT NOT NULL,  deps        TEXT NOT NULL,  png         "
         "BLOB NOT NULL)"},
        // Files taken out of the library (an undone import) are kept in the
        // file for the saved redo step, listed here so they open out of it.
        {"DocumentAssetStore::ensureSchema: asset_recycle_bin:",
         "CREATE TABLE IF NOT EXISTS asset_recycle_bin (  asset_id TEXT PRIMARY KEY)"},
        {"DocumentAssetStore::ensureSchema: assets_image:",
         "CREATE TABLE IF NOT EXISTS assets_image (  asset_id   TEXT PRIMARY KEY REFERENCES asset_registry(id) ON "
         "DELETE CASCADE,  mime_type  TEXT NOT NULL,  width      INTEGER NOT NULL,  height     INTEGER NOT NULL,  "
         "data       BLOB NOT NULL)"},
    };
    for (const Table &table : tables) {
        if (!db.exec(QString::fromLatin1(table.sql))) {
            qWarning() << table.label << db.lastError();
            return false;
        }
    }
    return true;
}

bool DocumentAssetStore::load(Sqlite &db)
{
    m_metadataById.clear();
    m_assetsById.clear();

    {
        // The join returns only ids that have both a registry row and an image row, so each loaded
        // asset has its data.
        Stmt query(db, QStringLiteral("SELECT r.id, r.name, i.mime_type, i.width, i.height, i.data "
                                      "FROM asset_registry r JOIN assets_image i ON i.asset_id = r.id"));
        if (!query.isPrepared()) {
            m_lastError = query.lastError();
            return false;
        }
        for (;;) {
            const int rc = query.step();
            // step() gives 0 for a row and 1 at the end; any other value is an error and fails the
            // load.
            if (rc == 1)
                break;
            if (rc != 0) {
                m_lastError = query.lastError();
                return false;
            }
            const QString id = query.columnText(0);
            const QString name = query.columnText(1);
            const QString mimeType = query.columnText(2);
            const int width = query.columnInt(3);
            const int height = query.columnInt(4);
            registerAsset(AssetMetadata{id, QStringLiteral("image"), name, mimeType},
                          makeImageAsset(id, name, query.columnBlob(5), mimeType, width, height));
            qDebug() << "DocumentAssetStore: loaded image" << name
                     << QStringLiteral("(%1x%2, %3)").arg(width).arg(height).arg(mimeType) << "id:" << id;
        }
    }

    // Files from before the bin lack its table: everything opens in the library.
    Stmt recycled(db, QStringLiteral("SELECT asset_id FROM asset_recycle_bin"));
    // All assets were registered as live above; the ones listed here now move from the live maps
    // to the bin, so this must follow the main query.
    if (recycled.isPrepared()) {
        while (recycled.step() == 0) {
            const QString id = recycled.columnText(0);
            const auto asset = m_assetsById.find(id);
            if (asset == m_assetsById.end())
                continue;
            // The metadata and the asset are put in the bin before the live entries go, because
            // the iterator is no longer valid after erase(). An id listed without a loaded asset
            // is passed over.
            m_recycleBin.insert(id, RecycledAsset{m_metadataById.value(id), asset.value()});
            m_assetsById.erase(asset);
            m_metadataById.remove(id);
        }
    }

    m_viewportRenders.clear();
    m_loadedViewportRenders.clear();

    // Files from before retained renders lack the table: that is no error.
    Stmt renders(db, QStringLiteral("SELECT viewport_id, state_key, source_rect, visible, deps, png "
                                    "FROM viewport_renders"));
    if (renders.isPrepared()) {
        while (renders.step() == 0) {
            ViewportRenderRecord record;
            record.stateKey = renders.columnText(1);
            record.sourceRect = rectFromText(renders.columnText(2));
            record.visible = idSetFromText(renders.columnText(3));
            record.deps = idSetFromText(renders.columnText(4));
            // Only the bytes are set, so opening a document decodes no render; image() does that
            // on first use.
            record.cachedPng = renders.columnBlob(5);
            record.loadedFromFile = true;
            // Loaded records stay out of viewportRender() until they are activated.
            m_loadedViewportRenders.insert(renders.columnText(0), std::move(record));
        }
    }

    qDebug() << "DocumentAssetStore: loaded" << m_assetsById.size() << "asset(s),"
             << m_loadedViewportRenders.size() << "viewport render(s)";
    return true;
}

bool DocumentAssetStore::save(Sqlite &db) const
{
    // Image rows go before the registry rows they refer to, so the deletion does not depend on the
    // cascade or break the reference. From here the tables are empty until refilled, which is why
    // the caller's transaction is needed: after a failure, only a rollback brings the former rows
    // back.
    if (!db.exec(QStringLiteral("DELETE FROM assets_image")) || !db.exec(QStringLiteral("DELETE FROM asset_registry"))) {
        m_lastError = db.lastError();
        return false;
    }

    {
        Stmt insert(db, QStringLiteral("INSERT INTO asset_registry (id, type, name) VALUES (?, ?, ?)"));
        if (!insert.isPrepared()) {
            m_lastError = insert.lastError();
            return false;
        }
        // Recycled files are saved too: a saved redo step may bring them back
        // after the document is reopened. They open in the bin again.
        QList<AssetMetadata> saved = m_metadataById.values();
        // An id can be both live and in the bin, for instance when adopt() brings in an asset that
        // was recycled here. The live one wins; writing both would break the primary key.
        for (const RecycledAsset &recycled : m_recycleBin)
            if (!m_metadataById.contains(recycled.metadata.id))
                saved.append(recycled.metadata);
        for (const AssetMetadata &meta : saved) {
            insert.reset();
            if (!insert.bind(1, meta.id) || !insert.bind(2, meta.type) || !insert.bind(3, meta.name)
                || !insert.exec()) {
                m_lastError = insert.lastError();
                return false;
            }
        }
    }

    {
        Stmt insert(db, QStringLiteral("INSERT INTO assets_image (asset_id, mime_type, width, height, data) "
                                       "VALUES (?, ?, ?, ?, ?)"));
        if (!insert.isPrepared()) {
            m_lastError = insert.lastError();
            return false;
        }
        // The list copies shared pointers, not image data.
        QList<std::shared_ptr<LibraryAsset>> savedAssets = m_assetsById.values();
        for (auto it = m_recycleBin.cbegin(); it != m_recycleBin.cend(); ++it)
            if (!m_assetsById.contains(it.key()))
                savedAssets.append(it->asset);
        for (const auto &entry : savedAssets) {
            // Only image assets have a data table, so an asset of another class gets no row here.
            const auto *image = dynamic_cast<const ImageAsset *>(entry.get());
            if (!image)
                continue;
            insert.reset();
            if (!insert.bind(1, image->id) || !insert.bind(2, image->mimeType) || !insert.bind(3, int(image->width))
                || !insert.bind(4, int(image->height)) || !insert.bind(5, image->data) || !insert.exec()) {
                m_lastError = insert.lastError();
                return false;
            }
        }
    }

    if (!db.exec(QStringLiteral("DELETE FROM asset_recycle_bin"))) {
        m_lastError = db.lastError();
        return false;
    }
    {
        Stmt insert(db, QStringLiteral("INSERT INTO asset_recycle_bin (asset_id) VALUES (?)"));
        if (!insert.isPrepared()) {
            m_lastError = insert.lastError();
            return false;
        }
        for (auto it = m_recycleBin.cbegin(); it != m_recycleBin.cend(); ++it) {
            // An id that is live again must not be listed, or the next load() would move it back
            // into the bin.
            if (m_metadataById.contains(it.key()))
                continue;
            insert.reset();
            if (!insert.bind(1, it.key()) || !insert.exec()) {
                m_lastError = insert.lastError();
                return false;
            }
        }
    }

    if (!db.exec(QStringLiteral("DELETE FROM viewport_renders"))) {
        m_lastError = db.lastError();
        return false;
    }

    Stmt insert(db, QStringLiteral("INSERT INTO viewport_renders (viewport_id, state_key, source_rect, visible, "
                                   "deps, png) VALUES (?, ?, ?, ?, ?, ?)"));
    if (!insert.isPrepared()) {
        m_lastError = insert.lastError();
        return false;
    }
    // Stores one record, encoding its picture first if only the decoded form is held. A record
    // without usable bytes is skipped and counts as success, so one render that cannot be encoded
    // does not fail the whole save.
    auto writeRecord = [&](const QString &viewportId, const ViewportRenderRecord &record) {
        const QByteArray png = record.encodedPng();
        if (png.isEmpty())
            return true;
        insert.reset();
        if (!insert.bind(1, viewportId) || !insert.bind(2, record.stateKey)
            || !insert.bind(3, rectToText(record.sourceRect)) || !insert.bind(4, idSetToText(record.visible))
            || !insert.bind(5, idSetToText(record.deps)) || !insert.bind(6, png) || !insert.exec()) {
            m_lastError = insert.lastError();
            return false;
        }
        return true;
    };
    for (auto it = m_viewportRenders.cbegin(); it != m_viewportRenders.cend(); ++it) {
        if (!writeRecord(it.key(), it.value()))
            return false;
    }
    // Renders not yet activated are written too, otherwise saving before activation would lose
    // them. Where both sets hold an id, the active record is the current one.
    for (auto it = m_loadedViewportRenders.cbegin(); it != m_loadedViewportRenders.cend(); ++it) {
        if (m_viewportRenders.contains(it.key()))
            continue;
        if (!writeRecord(it.key(), it.value()))
            return false;
    }

    qDebug() << "DocumentAssetStore: saved" << m_assetsById.size() << "asset(s) to db";
    return true;
}

// As the interactive importers allow.
constexpr qint64 kMaxImportBytes = 512ll << 20;

// Keeps the file's own bytes rather than re-encoding them; the reader serves only to learn the
// format and the size. The checks run from cheap to costly, and nothing is registered until all
// have passed, so a failure leaves the store as it was. Returns the new id, or an empty string.
QString DocumentAssetStore::importImage(const QString &path, const QString &name)
{
    // A FIFO or device would block the reader for ever, a huge file fill memory.
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_lastError = QStringLiteral("Cannot read image: not a regular file");
        return QString();
    }
    if (info.size() > kMaxImportBytes) {
        // Shifting right by 20 undoes the shift in the constant, so the message says 512 MB.
        m_lastError = QStringLiteral("Cannot read image: larger than %1 MB").arg(kMaxImportBytes >> 20);
        return QString();
    }
    QImageReader reader(path);
    if (readsAsSvg(reader)) {
        m_lastError = QStringLiteral("Cannot read image: an SVG drawing is brought in with Import SVG, not as a picture");
        return QString();
    }
    if (!reader.canRead()) {
        m_lastError = QStringLiteral("Cannot read image: %1").arg(reader.errorString());
        return QString();
    }
    const QSize size = reader.size();
    // A reader that cannot tell the size returns an invalid QSize of -1 by -1.
    if (size.width() < 0 || size.height() < 0) {
        m_lastError = QStringLiteral("Could not determine image dimensions");
        return QString();
    }
    const QString mimeType = mimeTypeForFormat(reader.format());

    // Read at the file's own size: a read "up to the cap" would set the whole
    // cap aside for every picture brought in.
    QByteArray bytes;
    const Files::PlainRead read = Files::readPlainFile(path, kMaxImportBytes, &bytes);
    // The limit is tested again because the file may have grown since its size was looked up.
    if (read == Files::PlainRead::TooLarge) {
        m_lastError = QStringLiteral("Cannot read image: larger than %1 MB").arg(kMaxImportBytes >> 20);
        return QString();
    }
    if (read != Files::PlainRead::Ok) {
        m_lastError = QStringLiteral("Cannot read image: %1").arg(Files::plainReadReason(read, kMaxImportBytes));
        return QString();
    }

    const QString assetName = name.isEmpty() ? QFileInfo(path).fileName() : name;
    const QString id = newAssetId();
    auto asset = makeImageAsset(id, assetName, bytes, mimeType, size.width(), size.height());
    qDebug() << "DocumentAssetStore: importing" << path
             << QStringLiteral("-> %1x%2, %3, %4 bytes").arg(size.width()).arg(size.height()).arg(mimeType).arg(bytes.size());

    registerAsset(AssetMetadata{id, QStringLiteral("image"), assetName, mimeType}, std::move(asset));
    qDebug() << "DocumentAssetStore: stored in memory -" << assetName << "id:" << id
             << "| total assets in memory:" << m_assetsById.size();
    return id;
}

// Takes PNG only. The picture is decoded to prove that it is readable and to learn its size; the
// decoded form is then dropped and the given bytes are stored.
QString DocumentAssetStore::importImageData(const QByteArray &bytes, const QString &name)
{
    QImage decoded;
    if (bytes.isEmpty() || !decoded.loadFromData(bytes, "PNG") || decoded.isNull()) {
        m_lastError = QStringLiteral("Could not decode image data");
        return QString();
    }
    const QString assetName = name.isEmpty() ? QStringLiteral("image") : name;
    const QString id = newAssetId();
    const QString mimeType = QStringLiteral("image/png");
    registerAsset(AssetMetadata{id, QStringLiteral("image"), assetName, mimeType},
                  makeImageAsset(id, assetName, bytes, mimeType, decoded.width(), decoded.height()));
    qDebug() << "DocumentAssetStore: stored image data -" << assetName << "id:" << id
             << QStringLiteral("(%1x%2, %3 bytes)").arg(decoded.width()).arg(decoded.height()).arg(bytes.size());
    return id;
}

// Stores the bytes undecoded under the given MIME type, with a size of 0 by 0 since none was
// measured. It is still an ImageAsset of type "image", so save() and load() handle it like the
// others.
QString DocumentAssetStore::importRawData(const QByteArray &bytes, const QString &mimeType, const QString &name)
{
    if (bytes.isEmpty()) {
        m_lastError = QStringLiteral("Cannot store empty asset data");
        return QString();
    }
    const QString assetName = name.isEmpty() ? QStringLiteral("asset") : name;
    const QString id = newAssetId();
    registerAsset(AssetMetadata{id, QStringLiteral("image"), assetName, mimeType},
                  makeImageAsset(id, assetName, bytes, mimeType, 0, 0));
    qDebug() << "DocumentAssetStore: stored raw asset -" << assetName << "id:" << id
             << QStringLiteral("(%1, %2 bytes)").arg(mimeType).arg(bytes.size());
    return id;
}

// Reaches live assets only; an unknown or recycled id, or a name of nothing but spaces, gives
// false.
bool DocumentAssetStore::renameAsset(const QString &id, const QString &newName)
{
    auto meta = m_metadataById.find(id);
    const QString trimmed = newName.trimmed();
    if (meta == m_metadataById.end() || trimmed.isEmpty())
        return false;
    meta->name = trimmed;
    // The name is held twice, in the metadata that save() writes and in the asset object, so both
    // are changed.
    if (const auto asset = m_assetsById.value(id))
        asset->name = trimmed;
    return true;
}

// Takes the asset out of the live maps without a way back through restoreAsset(); recycleAsset()
// is the one that keeps it. A copy in the bin is not touched.
bool DocumentAssetStore::removeAsset(const QString &id)
{
    if (!m_assetsById.contains(id))
        return false;
    // Read before the metadata is removed, for the log line below.
    const QString name = m_metadataById.value(id).name;
    m_assetsById.remove(id);
    m_metadataById.remove(id);
    qDebug() << "DocumentAssetStore: removed from memory -" << name << "id:" << id
             << "| total assets in memory:" << m_assetsById.size();
    return true;
}

// The bin holds the metadata along with the asset, so restoreAsset() can put back both. Recycling
// an id that is already there counts as done.
bool DocumentAssetStore::recycleAsset(const QString &id)
{
    if (m_recycleBin.contains(id))
        return true;
    const auto asset = m_assetsById.find(id);
    if (asset == m_assetsById.end())
        return false;
    m_recycleBin.insert(id, RecycledAsset{m_metadataById.value(id), asset.value()});
    m_assetsById.erase(asset);
    m_metadataById.remove(id);
    return true;
}

bool DocumentAssetStore::restoreAsset(const QString &id)
{
    const auto entry = m_recycleBin.find(id);
    if (entry == m_recycleBin.end())
        return false;
    // When the id has become live again in the meantime, the live asset stays and only the bin
    // entry is dropped.
    if (!m_assetsById.contains(id)) {
        m_metadataById.insert(id, entry->metadata);
        m_assetsById.insert(id, entry->asset);
    }
    m_recycleBin.erase(entry);
    return true;
}

bool DocumentAssetStore::adopt(const DocumentAssetStore &other, const QString &id)
{
    // An id that is already live is left as it is, so adopting never replaces an asset of this
    // store.
    if (id.isEmpty() || m_assetsById.contains(id))
        return false;
    // Looks only among the other store's live assets; one in its recycle bin is not found.
    const auto theirs = other.m_assetsById.find(id);
    if (theirs == other.m_assetsById.end())
        return false;
    m_assetsById.insert(id, theirs.value());
    m_metadataById.insert(id, other.m_metadataById.value(id));
    return true;
}

void DocumentAssetStore::setViewportRender(const QString &viewportId, const ViewportRenderRecord &record)
{
    m_viewportRenders.insert(viewportId, record);
    // The record read from the file is now outdated; removing it keeps the id in one set only.
    m_loadedViewportRenders.remove(viewportId);
}

// Looks at active records only, so a render just loaded gives null until it is activated. The
// pointer leads into the hash, where an insertion or removal can invalidate it.
const ViewportRenderRecord *DocumentAssetStore::viewportRender(const QString &viewportId) const
{
    const auto it = m_viewportRenders.constFind(viewportId);
    return it == m_viewportRenders.cend() ? nullptr : &it.value();
}

void DocumentAssetStore::removeViewportRender(const QString &viewportId)
{
    m_viewportRenders.remove(viewportId);
    // Both sets must let go of the id: a loaded record left behind would be saved, or come back on
    // activation.
    m_loadedViewportRenders.remove(viewportId);
}

void DocumentAssetStore::clearViewportRenders()
{
    m_viewportRenders.clear();
    m_loadedViewportRenders.clear();
}

void DocumentAssetStore::activateLoadedViewportRenders()
{
    for (auto it = m_loadedViewportRenders.cbegin(); it != m_loadedViewportRenders.cend(); ++it) {
        // A render set since loading is newer than the one in the file, so it is not overwritten.
        if (!m_viewportRenders.contains(it.key()))
            m_viewportRenders.insert(it.key(), it.value());
    }
    m_loadedViewportRenders.clear();
}

// May encode on the calling thread when the record has no bytes yet; adoptEncodedViewportRender()
// spares that by taking bytes that are already made.
void DocumentAssetStore::keepViewportRenderEncoded(const QString &viewportId)
{
    for (QHash<QString, ViewportRenderRecord> *records : {&m_viewportRenders, &m_loadedViewportRenders})
        if (const auto it = records->find(viewportId); it != records->end())
            it->keepEncodedOnly();
}

void DocumentAssetStore::adoptEncodedViewportRender(const QString &viewportId, qint64 imageKey,
                                                    const QByteArray &png)
{
    for (QHash<QString, ViewportRenderRecord> *records : {&m_viewportRenders, &m_loadedViewportRenders}) {
        const auto it = records->find(viewportId);
        // The cache key changes with the picture's content, so bytes made from an earlier picture
        // do not match and are ignored. A record without a decoded picture has nothing to release.
        if (it == records->end() || it->cachedImage.isNull() || it->cachedImage.cacheKey() != imageKey)
            continue;
        // Bytes the record already has are kept, since they stand for the same picture.
        if (it->cachedPng.isEmpty())
            it->cachedPng = png;
        // With an empty `png` and no bytes of its own, the record keeps its decoded picture;
        // releasing it would lose the render.
        if (!it->cachedPng.isEmpty())
            it->cachedImage = QImage();
    }
}

// A record held only as PNG adds 0, while a decoded RGBA8888 picture of 1000 by 500 adds 1000 *
// 500 * 4 = 2,000,000 bytes. Pictures that share their pixels are counted once per record.
qint64 DocumentAssetStore::decodedViewportRenderBytes() const
{
    qint64 bytes = 0;
    for (const QHash<QString, ViewportRenderRecord> *records : {&m_viewportRenders, &m_loadedViewportRenders})
        for (const ViewportRenderRecord &record : *records)
            bytes += record.cachedImage.sizeInBytes();
    return bytes;
}

} // namespace VRO
