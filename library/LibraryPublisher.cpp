/*
 * Turns a library database into a static file tree that a web host can serve, rebuilding bundles
 * just where the saved state no longer fits. publishLibrary walks the entries in id order, and
 * each one either takes over its row from the last run or is encoded to CBOR, hashed and written
 * under a name made from that hash. The rows collected on the way become the next state file, and
 * the paths collected beside them decide what prune may delete. Order matters: bundles and
 * thumbnails come first, then the manifest that names them, then the pruning of files it no longer
 * names, and last the state.
 */
#include "library/LibraryPublisher.h"

#include "library/JsonNumbers.h"
#include "platform/files/SaveFile.h"
#include "storage/UserLibraryStore.h"

#include <QCborStreamWriter>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace VRO {

namespace {

// Saved in the state file and compared on the next run. Raising it makes every stored row
// unusable, so all bundles are encoded again, which a change to the layout in encodeBundle needs.
constexpr int k_bundleFormat = 2;
const QString k_stateFile = QStringLiteral(".publish-state.json");

// What one run remembers about an asset's bundle, so that the next run can list it in the manifest
// without encoding it again.
struct StagedRow
{
    // The store's modification value at the time of staging; it is tested for equality, so a
    // database put back to an earlier state also counts as changed.
    qint64 mod = 0;
    // Relative to the output root, with forward slashes and no leading one, as bundlePath builds
    // it; the manifest url puts the "/" in front.
    QString rel;
    // SHA-256 of the bundle bytes as 64 lower-case hex digits, which is also the file's base name.
    QString sha;
    qint64 size = 0;
};

void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

void err(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

// toHex gives lower-case digits, the one form that isHex accepts when names are checked later.
QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Through QSaveFile, so a failed or short write leaves any earlier file whole.
bool writeFile(const QString &path, const QByteArray &bytes, QString &error)
{
    // Slug folders are made on demand here, so callers need to create nothing but the output root;
    // mkpath also succeeds when the folder is already there.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // The size test comes first, so a short write returns before the commit and the temporary file
    // is dropped with the QSaveFile.
    if (file.write(bytes) != bytes.size() || !Files::commitWhole(file)) {
        error = QStringLiteral("short write to ") + path;
        return false;
    }
    return true;
}

// A missing or unreadable state, or one that is not JSON, gives no rows and format 0, which the
// caller treats like a first run: everything is built.
QHash<QString, StagedRow> readState(const QString &outDir, int &format)
{
    QHash<QString, StagedRow> rows;
    format = 0;
    QFile file(QDir(outDir).filePath(k_stateFile));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    format = root.value(QStringLiteral("bundleFormat")).toInt();
    const QJsonObject assets = root.value(QStringLiteral("assets")).toObject();
    for (auto it = assets.constBegin(); it != assets.constEnd(); ++it) {
        const QJsonObject o = it.value().toObject();
        StagedRow row;
        row.mod = truncatedInt64(o.value(QStringLiteral("mod")));
        row.rel = o.value(QStringLiteral("rel")).toString();
        row.sha = o.value(QStringLiteral("sha")).toString();
        row.size = truncatedInt64(o.value(QStringLiteral("size")));
        rows.insert(it.key(), row);
    }
    return rows;
}

bool writeState(const QString &outDir, const QHash<QString, StagedRow> &rows, QString &error)
{
    QJsonObject assets;
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
        assets.insert(it.key(), QJsonObject{{QStringLiteral("mod"), double(it->mod)},
                                            {QStringLiteral("rel"), it->rel},
                                            {QStringLiteral("sha"), it->sha},
                                            {QStringLiteral("size"), double(it->size)}});
    const QJsonObject root{{QStringLiteral("bundleFormat"), k_bundleFormat}, {QStringLiteral("assets"), assets}};
    return writeFile(QDir(outDir).filePath(k_stateFile), QJsonDocument(root).toJson(QJsonDocument::Compact), error);
}

// Packs one asset into a self-contained CBOR map. The file name is the hash of these bytes, so a
// change to any key, value or their order gives the asset a new path.
QByteArray encodeBundle(const UserLibraryEntry &entry, const UserLibraryStore &store)
{
    const QHash<QString, UserLibraryStore::BalsamFiles> balsam = store.allBalsamOutput(entry.id);
    QByteArray bytes;
    QCborStreamWriter w(&bytes);
    // The map is opened with a fixed length, so this count must equal the pairs appended below:
    // ten from "v" to "model", and an eleventh when there is Balsam output. Adding a key means
    // raising both numbers.
    w.startMap(balsam.isEmpty() ? 10 : 11);
    w.append(QLatin1String("v"));
    w.append(quint64(1));
    w.append(QLatin1String("id"));
    w.append(entry.id);
    w.append(QLatin1String("name"));
    w.append(entry.name);
    w.append(QLatin1String("type"));
    w.append(entry.type);
    w.append(QLatin1String("folder"));
    w.append(entry.folderPath);
    w.append(QLatin1String("colour"));
    w.append(qint64(entry.colour));
    w.append(QLatin1String("tags"));
    w.startArray(quint64(entry.tags.size()));
    for (const QString &tag : entry.tags)
        w.append(tag);
    w.endArray();
    w.append(QLatin1String("geometry"));
    w.append(store.geometryJson(entry.id));
    w.append(QLatin1String("modelFormat"));
    w.append(store.modelFormat(entry.id));
    w.append(QLatin1String("model"));
    w.append(store.modelBlob(entry.id));
    if (!balsam.isEmpty()) {
        w.append(QLatin1String("balsam"));
        w.startMap(quint64(balsam.size()));
        for (auto mesh = balsam.constBegin(); mesh != balsam.constEnd(); ++mesh) {
            w.append(mesh.key());
            w.startMap(quint64(mesh->size()));
            for (auto file = mesh->constBegin(); file != mesh->constEnd(); ++file) {
                w.append(file.key());
                w.append(file.value());
            }
            w.endMap();
        }
        w.endMap();
    }
    w.endMap();
    return bytes;
}

// Upper-case digits fail on purpose of the format: names come from toHex, so "AB" is not one of
// ours while "ab" is.
bool isHex(QStringView text, qsizetype length)
{
    if (text.size() != length)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// The single place that lays out a bundle path; the reuse test compares a stored path with this
// result, so a change here makes old rows fail that test and rebuild.
QString bundlePath(const QString &slug, const QString &sha)
{
    return QStringLiteral("assets/") + slug + QLatin1Char('/') + sha + QStringLiteral(".bin");
}

// Only files the publisher itself names are pruned: "<64 hex>.bin" below
// assets/ and "<8 hex>.png" below thumbs/; anything else someone put there
// stays. Live paths compare case-blind, since on such a file system two ids
// that differ only by case share one slug folder under the first one's name.
int prune(const QString &outDir, const QString &subfolder, qsizetype hexLength, const QString &suffix,
          const QSet<QString> &livePaths)
{
    const QDir root(outDir);
    // Paths are gathered first and removed after the walk, so the directory is not altered while
    // the iterator is still reading it.
    QStringList stale;
    QDirIterator it(root.filePath(subfolder), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        // The suffix test must stay in front, since chopped() requires a name at least as long as
        // the suffix.
        if (!name.endsWith(suffix) || !isHex(QStringView(name).chopped(suffix.size()), hexLength))
            continue;
        QString rel = root.relativeFilePath(path);
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!livePaths.contains(rel.toLower()))
            stale << path;
    }
    // Counts successful removals; a file that could not be deleted stays, and a later run finds it
    // stale again.
    int pruned = 0;
    for (const QString &path : stale)
        if (QFile::remove(path))
            ++pruned;
    return pruned;
}

} // namespace

// Replaces code units one for one, so "wall/lamp 1" becomes "wall-lamp-1". A character outside the
// basic plane is two surrogates, neither of them a letter, and gives "--". Different ids can share
// a slug, as "a/b" and "a b" do; the hash in the file name then keeps their bundles apart, because
// the id is part of the hashed bytes.
QString catalogPathSlug(const QString &part)
{
    QString slug = part;
    for (QChar &c : slug) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                          || u == '.' || u == '_' || (u > 127 && c.isLetterOrNumber());
        if (!keep)
            c = QLatin1Char('-');
    }
    // Both would pass the character test, yet as a path component they mean the current or the
    // parent folder.
    if (slug == QLatin1String(".") || slug == QLatin1String(".."))
        return QStringLiteral("-");
    return slug;
}

int publishLibrary(const QString &databasePath, const QString &outDir, qint64 catalogVersion)
{
    if (databasePath.isEmpty() || outDir.isEmpty()) {
        err(QStringLiteral("Usage: Tarnwick --publish-library <catalog.db> --out <staging-dir> [--catalog-version N]"));
        return 64;
    }
    // Tested ahead of the open, so a wrong path ends with 66, while a database that exists but
    // cannot be opened ends with 74.
    if (!QFileInfo::exists(databasePath)) {
        err(QStringLiteral("No such database: ") + databasePath);
        return 66;
    }
    UserLibraryStore store;
    if (!store.open(databasePath)) {
        err(QStringLiteral("Cannot open library db: ") + store.lastError());
        return 74;
    }
    QList<UserLibraryEntry> entries = store.entries();
    if (entries.isEmpty()) {
        err(QStringLiteral("Library is empty: ") + databasePath);
        return 66;
    }
    // Fixes the order of the manifest's assets whatever order the store lists them in, so two
    // manifests can be compared line by line.
    std::sort(entries.begin(), entries.end(),
              [](const UserLibraryEntry &a, const UserLibraryEntry &b) { return a.id < b.id; });

    const QString outAbs = QFileInfo(outDir).absoluteFilePath();
    if (!QDir().mkpath(outAbs)) {
        err(QStringLiteral("Cannot create output dir: ") + outDir);
        return 74;
    }
    const QDir root(outAbs);
    int oldFormat = 0;
    const QHash<QString, StagedRow> previous = readState(outAbs, oldFormat);
    // An empty state stays silent, as on a first run there is nothing to rebuild. The flush shows
    // the message before the long loop starts, even when stdout is buffered.
    if (!previous.isEmpty() && oldFormat != k_bundleFormat) {
        out(QStringLiteral("Bundle format changed (v%1 -> v%2) \u2014 rebuilding every bundle.")
                .arg(oldFormat)
                .arg(k_bundleFormat));
        std::fflush(stdout);
    }

    // Holds rows for current entries alone, so an asset deleted from the library drops out of the
    // state, and its files, absent from livePaths, are pruned.
    QHash<QString, StagedRow> staged;
    staged.reserve(entries.size());
    QSet<QString> livePaths;
    QJsonArray manifestAssets;
    int built = 0;
    int reused = 0;
    int published = 0;
    QString error;
    for (const UserLibraryEntry &entry : std::as_const(entries)) {
        const QByteArray thumb = store.thumbnail(entry.id);
        const qint64 modified = store.modifiedAt(entry.id);
        const QString slug = catalogPathSlug(entry.id);

        StagedRow row;
        // Besides the row's own checks, the bundle must still exist on disk: deleting one .bin
        // file from the tree makes the next run build that asset again and reuse the others.
        const auto old = previous.constFind(entry.id);
        // Only a row naming this asset's own bundle file is reused: a state
        // edited by hand must not put paths outside assets/ in the manifest.
        if (old != previous.cend() && oldFormat == k_bundleFormat && old->mod == modified && isHex(old->sha, 64)
            && old->rel == bundlePath(slug, old->sha) && QFileInfo::exists(root.filePath(old->rel))) {
            row = *old;
            ++reused;
        } else {
            const QByteArray bundle = encodeBundle(entry, store);
            row.sha = sha256Hex(bundle);
            row.size = bundle.size();
            row.rel = bundlePath(slug, row.sha);
            // Stopping here leaves the earlier manifest and every file it names in place, since
            // neither the manifest nor the pruning has been reached.
            if (!writeFile(root.filePath(row.rel), bundle, error)) {
                err(QStringLiteral("FAILED ") + entry.id + QStringLiteral(": ") + error);
                return 74;
            }
            ++built;
        }
        row.mod = modified;
        staged.insert(entry.id, row);
        livePaths.insert(row.rel.toLower());

        QJsonObject item{{QStringLiteral("id"), entry.id},
                         {QStringLiteral("name"), entry.name},
                         {QStringLiteral("type"), entry.type},
                         {QStringLiteral("folder"), entry.folderPath}};
        // Zero means no colour and is left out. Others are written as unsigned decimal text, so
        // 0xFF000000 becomes "4278190080".
        if (entry.colour != 0)
            item.insert(QStringLiteral("colour"), QString::number(quint32(entry.colour)));
        if (!entry.tags.isEmpty())
            item.insert(QStringLiteral("tags"), QJsonArray::fromStringList(entry.tags));
        item.insert(QStringLiteral("payload"), QJsonObject{{QStringLiteral("sha256"), row.sha},
                                                           {QStringLiteral("size"), double(row.size)},
                                                           {QStringLiteral("url"), QLatin1Char('/') + row.rel}});
        if (!thumb.isEmpty()) {
            // Eight digits here must match the length given to prune for thumbs/, or outdated
            // thumbnails would no longer be recognised. As the name follows the content, a file
            // already there is not written again.
            const QString hash = sha256Hex(thumb).left(8);
            const QString thumbRel = QStringLiteral("thumbs/") + slug + QLatin1Char('/') + hash + QStringLiteral(".png");
            livePaths.insert(thumbRel.toLower());
            if (!QFileInfo::exists(root.filePath(thumbRel)) && !writeFile(root.filePath(thumbRel), thumb, error)) {
                err(QStringLiteral("FAILED ") + entry.id + QStringLiteral(" (thumb): ") + error);
                return 74;
            }
            item.insert(QStringLiteral("thumb"),
                        QJsonObject{{QStringLiteral("hash"), hash}, {QStringLiteral("url"), QLatin1Char('/') + thumbRel}});
        }
        // Small geometry of assets without a model format is repeated in the manifest, so a reader
        // has it without fetching the bundle. The limit counts UTF-16 units: 4096 is included,
        // 4097 is not.
        if (store.modelFormat(entry.id).isEmpty()) {
            const QString geometry = store.geometryJson(entry.id);
            if (!geometry.isEmpty() && geometry.size() <= 4096)
                item.insert(QStringLiteral("geometry"), geometry);
        }
        if (modified > 0)
            item.insert(QStringLiteral("modifiedAt"), double(modified));
        manifestAssets.append(item);
        if (++published % 100 == 0)
            out(QStringLiteral("  published %1 / %2").arg(published).arg(entries.size()));
    }

    if (catalogVersion < 1)
        catalogVersion = QDateTime::currentSecsSinceEpoch();
    const QJsonObject manifest{
        {QStringLiteral("schemaVersion"), 2},
        {QStringLiteral("catalogVersion"), double(catalogVersion)},
        {QStringLiteral("publishedAt"),
         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z')},
        {QStringLiteral("assets"), manifestAssets},
    };
    // Written once all bundles and thumbnails exist, so it names no file that is still to come.
    if (!writeFile(root.filePath(QStringLiteral("manifest.json")), QJsonDocument(manifest).toJson(QJsonDocument::Indented),
                   error)) {
        err(QStringLiteral("FAILED manifest: ") + error);
        return 74;
    }
    // Runs after the new manifest is in place; pruning sooner could remove files that the manifest
    // on disk still names.
    const int pruned = prune(outAbs, QStringLiteral("assets"), 64, QStringLiteral(".bin"), livePaths)
                       + prune(outAbs, QStringLiteral("thumbs"), 8, QStringLiteral(".png"), livePaths);
    // A failure here is just a warning, because the published tree is already complete; the next
    // run compares against the older state and rebuilds the rows that do not fit.
    if (!writeState(outAbs, staged, error))
        err(QStringLiteral("WARNING: could not write publish state: ") + error);

    out(QStringLiteral("Published %1 assets to %2").arg(published).arg(outAbs));
    QString bundles = QStringLiteral("  bundles: %1 built, %2 reused").arg(built).arg(reused);
    if (pruned > 0)
        bundles += QStringLiteral(", %1 stale file(s) pruned").arg(pruned);
    out(bundles);
    out(QStringLiteral("  manifest.json  schemaVersion=2  catalogVersion=%1").arg(catalogVersion));
    // Uploaded the other way round, the manifest would for a while point to files the host does
    // not have yet.
    out(QStringLiteral("Upload order: assets/ + thumbs/ FIRST, then manifest.json."));
    return 0;
}

} // namespace VRO
