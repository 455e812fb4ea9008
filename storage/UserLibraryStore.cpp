/*
 * Keeps a user's library in one SQLite file: asset rows, folders, an index from source signatures
 * to assets, and cached files by asset and mesh key. open() must succeed first, as it brings up
 * both the connection and the schema. After that, readers give empty values for a missing row, and
 * writers report failure through their result. A folder exists as a row of its own or merely as a
 * path that assets carry, so renaming and deleting one edits both tables together. Grouped writes
 * use a transaction, or a savepoint when a batch from beginBatch() is already running.
 */
#include "storage/UserLibraryStore.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <utility>

namespace VRO {
namespace {

const QString kNotOpen = QStringLiteral("Library database is not open");

struct ColumnMigration
{
    const char *name;
    const char *sql;
};

// Columns added after the first layout of the assets table, oldest first.
const ColumnMigration k_cols[] = {
    {"type", "ALTER TABLE assets ADD COLUMN type TEXT NOT NULL DEFAULT 'symbol'"},
    {"folder_path", "ALTER TABLE assets ADD COLUMN folder_path TEXT NOT NULL DEFAULT ''"},
    {"colour", "ALTER TABLE assets ADD COLUMN colour INTEGER NOT NULL DEFAULT 0"},
    {"tags", "ALTER TABLE assets ADD COLUMN tags TEXT NOT NULL DEFAULT ''"},
    {"model_blob", "ALTER TABLE assets ADD COLUMN model_blob BLOB"},
    {"model_format", "ALTER TABLE assets ADD COLUMN model_format TEXT NOT NULL DEFAULT ''"},
};

// Whole seconds since the epoch, the unit of created_at and modified_at.
long long nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Empty bytes are stored as NULL instead of the zero-length blob that Stmt::bind() would write.
// columnBlob() reads both back as an empty array.
bool bindBlobOrNull(Stmt &stmt, int index, const QByteArray &bytes)
{
    return bytes.isEmpty() ? stmt.bindNull(index) : stmt.bind(index, bytes);
}

// Binds the values in list order; parameters count from 1, hence i + 1. A statement with plain ?
// marks needs a value for every mark, so a text used three times is listed three times.
bool bindAll(Stmt &stmt, const QStringList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (!stmt.bind(i + 1, values.at(i)))
            return false;
    }
    return true;
}

// Runs one query keyed by a single text parameter and hands its first row
// to read; false when there is no row or the statement fails.
template<typename Read>
bool readFirstRow(Sqlite &db, const QString &sql, const QString &key, Read read)
{
    if (!db.isOpen())
        return false;
    Stmt stmt(db, sql);
    // The chain stops at the first stage that fails, so read() is only called with the statement
    // standing on a row.
    if (!stmt.isPrepared() || !stmt.bind(1, key) || stmt.step() != Stmt::Row)
        return false;
    // The statement is finalized when this function returns, so read() has to copy out what it
    // needs and keep no view of a column.
    read(stmt);
    return true;
}

// An all-or-nothing group of writes: a transaction of its own, or a
// savepoint inside a batch's transaction.
class AtomicWrite
{
public:
    // Whether the write is nested is settled here, before begin() opens anything; asked later,
    // inTransaction() would take this object's own transaction for a batch's. There is no
    // destructor to clean up, so each path after a successful begin() must end in commit() or
    // rollback().
    explicit AtomicWrite(Sqlite &db)
        : m_db(db)
        , m_nested(db.inTransaction())
    {
    }

    bool begin() { return m_nested ? m_db.exec(QStringLiteral("SAVEPOINT library_write")) : m_db.beginTransaction(); }
    // Releasing the savepoint merges its writes into the outer transaction. They last only if that
    // transaction is committed later.
    bool commit() { return m_nested ? m_db.exec(QStringLiteral("RELEASE library_write")) : m_db.commit(); }
    void rollback()
    {
        if (!m_nested) {
            m_db.rollback();
        } else if (m_db.inTransaction()) {
            // An I/O error may have ended the whole transaction already.
            m_db.exec(QStringLiteral("ROLLBACK TO library_write"));
            // ROLLBACK TO undoes the writes but leaves the savepoint on the stack, so it is
            // released as well. What the batch wrote before the savepoint is kept.
            m_db.exec(QStringLiteral("RELEASE library_write"));
        }
    }

private:
    Sqlite &m_db;
    const bool m_nested;
};

// Runs the statements of one folder edit as one write; any failure rolls
// all of them back.
bool runFolderEdit(Sqlite &db, QString &lastError,
                   const QList<std::pair<QString, QStringList>> &statements)
{
    AtomicWrite write(db);
    if (!write.begin()) {
        lastError = db.lastError();
        return false;
    }
    // The statements run in list order, and a later one sees the changes of those before it.
    for (const auto &[sql, params] : statements) {
        Stmt stmt(db, sql);
        if (!stmt.isPrepared() || !bindAll(stmt, params) || !stmt.exec()) {
            lastError = stmt.lastError();
            // Stmt::exec() does not reset a statement that failed, so that is done here, before
            // the rollback and while the statement still exists.
            stmt.reset();
            write.rollback();
            return false;
        }
    }
    if (!write.commit()) {
        // A failed COMMIT can leave the transaction open, so it is rolled back explicitly. The
        // message is taken first because a failing rollback would put its own in its place.
        lastError = db.lastError();
        write.rollback();
        return false;
    }
    return true;
}

// Gives the strings of a JSON array. Text that is no JSON array gives no tags, and entries that
// are not strings are dropped: ["steel", 3, "roof"] gives steel and roof.
QStringList parseTags(const QString &text)
{
    QStringList tags;
    if (text.isEmpty())
        return tags;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return tags;
    const QJsonArray array = doc.array();
    for (const QJsonValue &value : array) {
        if (value.isString())
            tags.append(value.toString());
    }
    return tags;
}

// Writes the form parseTags() reads back: steel and roof become ["steel","roof"]. The null string
// returned for an empty list is bound as '' by Stmt::bind(), which the NOT NULL column accepts.
QString encodeTags(const QStringList &tags)
{
    // No tags is the empty text, not "[]".
    if (tags.isEmpty())
        return QString();
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(tags)).toJson(QJsonDocument::Compact));
}

} // namespace

UserLibraryStore::~UserLibraryStore()
{
    // A batch left open was not finished; closing the connection rolls it back.
    m_db.close();
}

QString UserLibraryStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/libraries/user/user_assets.db");
}

bool UserLibraryStore::open(const QString &path)
{
    const QString filePath = path.isEmpty() ? defaultPath() : QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(filePath).absolutePath();
    // SQLite creates a missing file but not the folders above it, so they are made first. mkpath()
    // also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        m_lastError = QStringLiteral("Failed to create library directory: %1").arg(folder);
        return false;
    }

    // The path is kept before the connection is tried, so after a failure it names the file that
    // was attempted.
    m_path = filePath;
    if (!m_db.open(m_path)) {
        m_lastError = m_db.lastError();
        qWarning() << "UserLibraryStore: failed to open" << m_path << "-" << m_lastError;
        return false;
    }
    // A library whose schema cannot be completed is closed again, so later calls meet a closed
    // connection instead of missing tables or columns.
    if (!ensureSchema()) {
        m_db.close();
        return false;
    }
    qDebug() << "UserLibraryStore: opened" << m_path;
    return true;
}

bool UserLibraryStore::ensureSchema()
{
    // The check only reads, so opening a library that is up to date takes no write lock.
    if (schemaComplete())
        return true;
    // In one transaction: a new library costs one sync to disk instead of
    // one a statement, and a migration cut short leaves the old schema whole.
    if (!m_db.beginTransaction()) {
        m_lastError = m_db.lastError();
        qWarning() << "UserLibraryStore::ensureSchema:" << m_lastError;
        return false;
    }
    // createOrMigrateSchema() has already stored its message in m_lastError, which the rollback
    // does not touch.
    if (!createOrMigrateSchema()) {
        m_db.rollback();
        return false;
    }
    if (!m_db.commit()) {
        m_lastError = m_db.lastError();
        m_db.rollback();
        qWarning() << "UserLibraryStore::ensureSchema:" << m_lastError;
        return false;
    }
    return true;
}

// Whether every table, index and column ensureSchema makes is there: then
// it writes nothing.
bool UserLibraryStore::schemaComplete() const
{
    // The text of one column of every row; none when the query fails.
    const auto namesOf = [&](const QString &sql, int column) {
        QSet<QString> names;
        Stmt stmt(m_db, sql);
        while (stmt.isPrepared() && stmt.step() == Stmt::Row)
            names.insert(stmt.columnText(column));
        return names;
    };
    const QSet<QString> objects =
        namesOf(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index')"), 0);
    // These names must match what createOrMigrateSchema() makes; source_index_asset is the index,
    // the others are tables. A name added in only one of the two places would either never be
    // created in an existing library or send each open through the migration.
    for (const char *name : {"assets", "folders", "source_index", "source_index_asset", "balsam_cache"})
        if (!objects.contains(QLatin1String(name)))
            return false;
    // Field 1 of a table_info row is the column's name. Only the columns in k_cols are checked,
    // because the others come with the table itself.
    const QSet<QString> columns = namesOf(QStringLiteral("PRAGMA table_info(assets)"), 1);
    for (const ColumnMigration &column : k_cols)
        if (!columns.contains(QLatin1String(column.name)))
            return false;
    return true;
}

// Creates the assets table in its first layout and then adds the columns of k_cols one by one, so
// new and old libraries reach the same table by the same steps. Each step passes over what is
// already there, so a schema that is complete in part can be finished. The caller holds the
// transaction that makes it all one change.
bool UserLibraryStore::createOrMigrateSchema()
{
    if (!m_db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS assets (  id            TEXT PRIMARY KEY,  name          TEXT "
            "NOT NULL,  thumbnail     BLOB,  geometry_json TEXT NOT NULL,  created_at    INTEGER NOT "
            "NULL,  modified_at   INTEGER NOT NULL)"))) {
        m_lastError = m_db.lastError();
        qWarning() << "UserLibraryStore::ensureSchema:" << m_lastError;
        return false;
    }

    for (const ColumnMigration &column : k_cols) {
        const QString name = QString::fromLatin1(column.name);
        bool present = false;
        {
            // The enclosing block finalizes this query before another statement alters the table,
            // even when the loop breaks off at a match.
            Stmt info(m_db, QStringLiteral("PRAGMA table_info(assets)"));
            while (info.isPrepared() && info.step() == Stmt::Row) {
                if (info.columnText(1) == name) {
                    present = true;
                    break;
                }
            }
        }
        if (present)
            continue;
        if (!m_db.exec(QString::fromLatin1(column.sql))) {
            m_lastError = m_db.lastError();
            qWarning() << "UserLibraryStore::ensureSchema migrate:" << m_lastError;
            return false;
        }
    }

    // The index comes after the table it refers to. It serves lookups by asset, such as the update
    // in setThumbnailVersion(), since the primary key covers only the signature. The key of
    // balsam_cache has three parts because an asset can have several mesh keys and each of those
    // several files.
    const QString tables[] = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS folders (  path       TEXT PRIMARY KEY,  colour     "
                       "INTEGER NOT NULL DEFAULT 0,  created_at INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS source_index (  source_sig TEXT PRIMARY KEY,  "
                       "asset_id   TEXT NOT NULL,  import_ver INTEGER NOT NULL DEFAULT 0,  thumb_ver  "
                       "INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS source_index_asset ON source_index(asset_id)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS balsam_cache (  asset_id  TEXT NOT NULL,  mesh_key  "
                       "TEXT NOT NULL,  file_path TEXT NOT NULL,  file_data BLOB NOT NULL,  PRIMARY KEY "
                       "(asset_id, mesh_key, file_path))"),
    };
    for (const QString &sql : tables) {
        if (!m_db.exec(sql)) {
            m_lastError = m_db.lastError();
            return false;
        }
    }
    return true;
}

namespace {

// entryOfRow() reads these columns by position, so a change of order here needs the same change
// there. Callers append their own WHERE or ORDER BY.
const QString kEntryColumns = QStringLiteral("SELECT id, name, type, folder_path, colour, tags FROM assets");

UserLibraryEntry entryOfRow(Stmt &stmt)
{
    UserLibraryEntry entry;
    entry.id = stmt.columnText(0);
    entry.name = stmt.columnText(1);
    entry.type = stmt.columnText(2);
    // An empty type is read as 'symbol', the same default that the column and exportAsset() use.
    if (entry.type.isEmpty())
        entry.type = QStringLiteral("symbol");
    entry.folderPath = stmt.columnText(3);
    entry.colour = stmt.columnInt(4);
    entry.tags = parseTags(stmt.columnText(5));
    return entry;
}

} // namespace

// The order is SQLite's default byte order, in which capitals come first: "Zinc" is listed before
// "arch".
QList<UserLibraryEntry> UserLibraryStore::entries() const
{
    QList<UserLibraryEntry> result;
    if (!m_db.isOpen())
        return result;
    Stmt stmt(m_db, kEntryColumns + QStringLiteral(" ORDER BY name"));
    while (stmt.isPrepared() && stmt.step() == Stmt::Row)
        result.append(entryOfRow(stmt));
    return result;
}

// An empty or unknown id gives a default-constructed entry, not an error.
UserLibraryEntry UserLibraryStore::entry(const QString &id) const
{
    UserLibraryEntry found;
    if (!id.isEmpty())
        readFirstRow(m_db, kEntryColumns + QStringLiteral(" WHERE id = ?"), id,
                     [&](Stmt &s) { found = entryOfRow(s); });
    return found;
}

// UNION drops duplicates, so a folder that has a row and also holds assets is listed once. Parents
// are not filled in: with no folder rows, an asset in "Roof/Old" yields "Roof/Old" but not "Roof".
QStringList UserLibraryStore::folders() const
{
    QStringList result;
    if (!m_db.isOpen())
        return result;
    Stmt stmt(m_db, QStringLiteral("SELECT path FROM folders UNION SELECT DISTINCT folder_path FROM "
                                   "assets WHERE folder_path <> '' ORDER BY 1"));
    while (stmt.isPrepared() && stmt.step() == Stmt::Row) {
        const QString path = stmt.columnText(0);
        if (!path.isEmpty())
            result.append(path);
    }
    return result;
}

bool UserLibraryStore::hasAsset(const QString &id) const
{
    if (id.isEmpty())
        return false;
    // Only the presence of a row matters, so the query selects a constant and the reader does
    // nothing.
    return readFirstRow(m_db, QStringLiteral("SELECT 1 FROM assets WHERE id = ?"), id, [](Stmt &) {});
}

bool UserLibraryStore::hasAssetWithIdPrefix(const QString &prefix) const
{
    if (prefix.isEmpty())
        return false;
    // Both uses of ?1 share one bound value. Comparing the first characters directly treats % and
    // _ in the prefix as ordinary characters and respects case: "ab1" matches "ab12" but not
    // "AB12".
    return readFirstRow(m_db, QStringLiteral("SELECT 1 FROM assets WHERE substr(id, 1, length(?1)) = ?1 LIMIT 1"),
                        prefix, [](Stmt &) {});
}

// The result is empty both for an unknown id and for an asset stored without a thumbnail;
// hasAsset() tells the two apart.
QByteArray UserLibraryStore::thumbnail(const QString &id) const
{
    QByteArray bytes;
    readFirstRow(m_db, QStringLiteral("SELECT thumbnail FROM assets WHERE id = ?"), id,
                 [&](Stmt &s) { bytes = s.columnBlob(0); });
    return bytes;
}

QString UserLibraryStore::geometryJson(const QString &id) const
{
    QString json;
    readFirstRow(m_db, QStringLiteral("SELECT geometry_json FROM assets WHERE id = ?"), id,
                 [&](Stmt &s) { json = s.columnText(0); });
    return json;
}

// As with thumbnail(), an asset without a model and an unknown id both give empty bytes.
QByteArray UserLibraryStore::modelBlob(const QString &id) const
{
    QByteArray bytes;
    readFirstRow(m_db, QStringLiteral("SELECT model_blob FROM assets WHERE id = ?"), id,
                 [&](Stmt &s) { bytes = s.columnBlob(0); });
    return bytes;
}

QString UserLibraryStore::modelFormat(const QString &id) const
{
    QString format;
    readFirstRow(m_db, QStringLiteral("SELECT model_format FROM assets WHERE id = ?"), id,
                 [&](Stmt &s) { format = s.columnText(0); });
    return format;
}

// Gives 0 for an unknown id. exportAsset(), setName() and duplicateAsset() are what write this
// time; changing the folder, colour, tags or thumbnail leaves it as it was.
long long UserLibraryStore::modifiedAt(const QString &id) const
{
    long long seconds = 0;
    readFirstRow(m_db, QStringLiteral("SELECT modified_at FROM assets WHERE id = ?"), id,
                 [&](Stmt &s) { seconds = s.columnInt64(0); });
    return seconds;
}

// A folder known only through its assets has no row and so gives 0, the same as a folder whose
// colour was never set.
int UserLibraryStore::folderColour(const QString &path) const
{
    if (path.isEmpty())
        return 0;
    int colour = 0;
    readFirstRow(m_db, QStringLiteral("SELECT colour FROM folders WHERE path = ?"), path,
                 [&](Stmt &s) { colour = s.columnInt(0); });
    return colour;
}

UserLibraryStore::SourceRecord UserLibraryStore::sourceRecord(const QString &sig) const
{
    SourceRecord record;
    if (sig.isEmpty())
        return record;
    readFirstRow(m_db,
                 QStringLiteral("SELECT asset_id, import_ver, thumb_ver FROM source_index WHERE source_sig = ?"),
                 sig, [&](Stmt &s) {
                     record.assetId = s.columnText(0);
                     record.importVersion = s.columnInt(1);
                     record.thumbnailVersion = s.columnInt(2);
                     // Set only when a row was read, so a record with both versions at 0 can be
                     // told from no record at all.
                     record.found = true;
                 });
    return record;
}

// Stops at the first matching row and selects no file data, so it costs far less than asking
// balsamOutput() whether it is empty.
bool UserLibraryStore::hasBalsamOutput(const QString &assetId, const QString &meshKey) const
{
    if (!m_db.isOpen())
        return false;
    Stmt stmt(m_db, QStringLiteral("SELECT 1 FROM balsam_cache WHERE asset_id = ? AND mesh_key = ? LIMIT 1"));
    return stmt.isPrepared() && stmt.bind(1, assetId) && stmt.bind(2, meshKey) && stmt.step() == Stmt::Row;
}

UserLibraryStore::BalsamFiles UserLibraryStore::balsamOutput(const QString &assetId,
                                                             const QString &meshKey) const
{
    BalsamFiles files;
    if (!m_db.isOpen())
        return files;
    Stmt stmt(m_db, QStringLiteral("SELECT file_path, file_data FROM balsam_cache WHERE asset_id = ? AND mesh_key = ?"));
    if (!stmt.isPrepared() || !stmt.bind(1, assetId) || !stmt.bind(2, meshKey))
        return files;
    // Each row is one file of the conversion, keyed by its stored path.
    while (stmt.step() == Stmt::Row)
        files.insert(stmt.columnText(0), stmt.columnBlob(1));
    return files;
}

QHash<QString, UserLibraryStore::BalsamFiles> UserLibraryStore::allBalsamOutput(const QString &assetId) const
{
    QHash<QString, BalsamFiles> byKey;
    if (!m_db.isOpen())
        return byKey;
    Stmt stmt(m_db, QStringLiteral("SELECT mesh_key, file_path, file_data FROM balsam_cache WHERE asset_id = ?"));
    if (!stmt.isPrepared() || !stmt.bind(1, assetId))
        return byKey;
    // The rows need no particular order: operator[] creates the inner map when a mesh key first
    // appears and finds it again afterwards.
    while (stmt.step() == Stmt::Row)
        byKey[stmt.columnText(0)].insert(stmt.columnText(1), stmt.columnBlob(2));
    return byKey;
}

// Empty bytes clear the stored thumbnail. Success means that the statement ran: an UPDATE that
// matches no row is no error in SQLite, so an unknown id also gives true.
bool UserLibraryStore::setThumbnail(const QString &id, const QByteArray &png)
{
    if (!m_db.isOpen()) {
        m_lastError = kNotOpen;
        return false;
    }
    Stmt stmt(m_db, QStringLiteral("UPDATE assets SET thumbnail = ? WHERE id = ?"));
    if (!stmt.isPrepared() || !bindBlobOrNull(stmt, 1, png) || !stmt.bind(2, id) || !stmt.exec()) {
        m_lastError = stmt.lastError();
        return false;
    }
    return true;
}

// An empty path takes the asset out of its folder. No isPrepared() test is needed, because bind()
// on an unprepared statement already returns false.
bool UserLibraryStore::setFolder(const QString &id, const QString &folderPath)
{
    if (!m_db.isOpen())
        return false;
    Stmt stmt(m_db, QStringLiteral("UPDATE assets SET folder_path = ? WHERE id = ?"));
    return stmt.bind(1, folderPath) && stmt.bind(2, id) && stmt.exec();
}

int UserLibraryStore::setFolderOfRows(const QStringList &ids, const QString &folderPath)
{
    if (!m_db.isOpen() || ids.isEmpty())
        return 0;
    // One commit for all: a commit per row costs a disk sync each.
    if (!m_db.beginTransaction()) {
        m_lastError = m_db.lastError();
        return 0;
    }
    int moved = 0;
    {
        // One prepared statement serves all the ids, and the block finalizes it before the commit
        // below.
        Stmt stmt(m_db, QStringLiteral("UPDATE assets SET folder_path = ? WHERE id = ?"));
        for (const QString &id : ids) {
            if (!stmt.isPrepared() || !stmt.bind(1, folderPath) || !stmt.bind(2, id) || !stmt.exec()) {
                m_lastError = stmt.lastError();
                // Stops at the first failure, but the rows already moved are still committed and
                // counted. If the third of five ids fails, two are moved, 2 is returned and
                // m_lastError holds the reason.
                break;
            }
            ++moved;
        }
    }
    if (!m_db.commit()) {
        m_lastError = m_db.lastError();
        m_db.rollback();
        return 0;
    }
    return moved;
}

bool UserLibraryStore::setColour(const QString &id, int colour)
{
    if (!m_db.isOpen())
        return false;
    Stmt stmt(m_db, QStringLiteral("UPDATE assets SET colour = ? WHERE id = ?"));
    return stmt.bind(1, colour) && stmt.bind(2, id) && stmt.exec();
}

// Replaces the whole list; an empty one clears the tags.
bool UserLibraryStore::setTags(const QString &id, const QStringList &tags)
{
    if (!m_db.isOpen())
        return false;
    Stmt stmt(m_db, QStringLiteral("UPDATE assets SET tags = ? WHERE id = ?"));
    return stmt.bind(1, encodeTags(tags)) && stmt.bind(2, id) && stmt.exec();
}

// Surrounding spaces are removed before the check, so a name of nothing but spaces is refused and
// the old one stays.
bool UserLibraryStore::setName(const QString &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (!m_db.isOpen() || trimmed.isEmpty())
        return false;
    Stmt stmt(m_db, QStringLiteral("UPDATE assets SET name = ?, modified_at = ? WHERE id = ?"));
    return stmt.bind(1, trimmed) && stmt.bind(2, nowSeconds()) && stmt.bind(3, id) && stmt.exec();
}

// A folder that already has a row keeps its colour and creation time, and the call still succeeds
// because OR IGNORE skips the conflicting insert.
bool UserLibraryStore::createFolder(const QString &path)
{
    if (!m_db.isOpen() || path.isEmpty())
        return false;
    Stmt stmt(m_db, QStringLiteral("INSERT OR IGNORE INTO folders (path, colour, created_at) VALUES (?, 0, ?)"));
    return stmt.bind(1, path) && stmt.bind(2, nowSeconds()) && stmt.exec();
}

// A folder known only through its assets gets its row here. For one that has a row, only the
// colour changes and created_at stays; "excluded" is SQL's name for the row that could not be
// inserted.
bool UserLibraryStore::setFolderColour(const QString &path, int colour)
{
    if (!m_db.isOpen() || path.isEmpty())
        return false;
    Stmt stmt(m_db, QStringLiteral("INSERT INTO folders (path, colour, created_at) VALUES (?, ?, ?) ON "
                                   "CONFLICT(path) DO UPDATE SET colour = excluded.colour"));
    return stmt.bind(1, path) && stmt.bind(2, colour) && stmt.bind(3, nowSeconds()) && stmt.exec();
}

// Each signature has one row, so recording it again replaces the asset and both versions. Several
// signatures may point to the same asset.
bool UserLibraryStore::recordSource(const QString &sig, const QString &assetId, int importVersion,
                                    int thumbnailVersion)
{
    if (!m_db.isOpen() || sig.isEmpty() || assetId.isEmpty())
        return false;
    Stmt stmt(m_db, QStringLiteral("INSERT INTO source_index (source_sig, asset_id, import_ver, thumb_ver)  "
                                   "VALUES (?, ?, ?, ?) ON CONFLICT(source_sig) DO UPDATE SET   asset_id = "
                                   "excluded.asset_id,   import_ver = excluded.import_ver,   thumb_ver = "
                                   "excluded.thumb_ver"));
    if (!stmt.isPrepared() || !stmt.bind(1, sig) || !stmt.bind(2, assetId)
        || !stmt.bind(3, static_cast<long long>(importVersion))
        || !stmt.bind(4, static_cast<long long>(thumbnailVersion)) || !stmt.exec()) {
        m_lastError = stmt.lastError();
        return false;
    }
    return true;
}

// Matches by asset, so all signatures that lead to this asset get the new version together.
bool UserLibraryStore::setThumbnailVersion(const QString &assetId, int thumbnailVersion)
{
    if (!m_db.isOpen() || assetId.isEmpty())
        return false;
    Stmt stmt(m_db, QStringLiteral("UPDATE source_index SET thumb_ver = ? WHERE asset_id = ?"));
    if (!stmt.isPrepared() || !stmt.bind(1, thumbnailVersion) || !stmt.bind(2, assetId) || !stmt.exec()) {
        m_lastError = stmt.lastError();
        return false;
    }
    return true;
}

bool UserLibraryStore::clearBalsamOutputExcept(const QString &assetId, const QString &keepPrefix)
{
    if (!m_db.isOpen() || assetId.isEmpty())
        return false;
    Stmt stmt(m_db, QStringLiteral("DELETE FROM balsam_cache WHERE asset_id = ? AND mesh_key NOT LIKE ?"));
    if (!stmt.isPrepared() || !stmt.bind(1, assetId) || !stmt.bind(2, keepPrefix + QLatin1Char('%'))
        || !stmt.exec()) {
        m_lastError = stmt.lastError();
        return false;
    }
    return true;
}

// Inserts a new asset or updates the one with the same id. An update keeps created_at, folder,
// colour and tags, so folderPath counts only for a new asset. Thumbnail and model are replaced
// even by empty bytes, which means that exporting again without them removes the stored ones.
bool UserLibraryStore::exportAsset(const QString &id, const QString &name, const QString &geometryJson,
                                   const QByteArray &thumbnail, const QString &type,
                                   const QString &folderPath, const QByteArray &modelBlob,
                                   const QString &modelFormat)
{
    if (!m_db.isOpen()) {
        m_lastError = kNotOpen;
        return false;
    }
    Stmt stmt(m_db, QStringLiteral(
                        "INSERT INTO assets  (id, name, thumbnail, geometry_json, created_at, modified_at,   "
                        "type, folder_path, colour, tags, model_blob, model_format)  VALUES (?, ?, ?, ?, ?, ?, "
                        "?, ?, 0, '', ?, ?) ON CONFLICT(id) DO UPDATE SET   name = excluded.name,   thumbnail "
                        "= excluded.thumbnail,   geometry_json = excluded.geometry_json,   modified_at = "
                        "excluded.modified_at,   type = excluded.type,   model_blob = excluded.model_blob,   "
                        "model_format = excluded.model_format"));
    if (!stmt.isPrepared()) {
        m_lastError = stmt.lastError();
        return false;
    }
    const long long now = nowSeconds();
    // Ten parameters fill twelve columns, since colour and tags are literals in the statement. The
    // chain ends at the first failure, so lastError() describes that step.
    const bool ok = stmt.bind(1, id)
        && stmt.bind(2, name.isEmpty() ? QStringLiteral("Unnamed") : name)
        && bindBlobOrNull(stmt, 3, thumbnail)
        && stmt.bind(4, geometryJson)
        && stmt.bind(5, now)
        && stmt.bind(6, now)
        && stmt.bind(7, type.isEmpty() ? QStringLiteral("symbol") : type)
        && stmt.bind(8, folderPath)
        && bindBlobOrNull(stmt, 9, modelBlob)
        && stmt.bind(10, modelFormat)
        && stmt.exec();
    if (!ok) {
        m_lastError = stmt.lastError();
        qWarning() << "UserLibraryStore: exportAsset failed for" << name << "-" << m_lastError;
        return false;
    }
    qDebug() << "UserLibraryStore: exported" << name << "id:" << id;
    return true;
}

// The copy is made inside SQLite, so the blobs never pass through this process's own buffers.
// "Truss" becomes "Truss Copy" in the same folder, with the same colour and tags but new times.
// Rows that other tables hold for the old id are not copied.
QString UserLibraryStore::duplicateAsset(const QString &id)
{
    if (!m_db.isOpen())
        return QString();
    const QString newId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const long long now = nowSeconds();
    Stmt stmt(m_db, QStringLiteral(
                        "INSERT INTO assets  (id, name, thumbnail, geometry_json, created_at, modified_at,   "
                        "type, folder_path, colour, tags, model_blob, model_format) SELECT ?, name || ' Copy', "
                        "thumbnail, geometry_json, ?, ?,   type, folder_path, colour, tags, model_blob, "
                        "model_format FROM assets WHERE id = ?"));
    if (!stmt.isPrepared() || !stmt.bind(1, newId) || !stmt.bind(2, now) || !stmt.bind(3, now)
        || !stmt.bind(4, id) || !stmt.exec()) {
        m_lastError = stmt.lastError();
        return QString();
    }
    // A missing source inserts nothing; handing out an id of no row would
    // let the caller select an asset that does not exist.
    if (!hasAsset(newId)) {
        m_lastError = QStringLiteral("Library asset not found: %1").arg(id);
        return QString();
    }
    return newId;
}

bool UserLibraryStore::removeAsset(const QString &id)
{
    if (!m_db.isOpen())
        return false;
    {
        Stmt files(m_db, QStringLiteral("DELETE FROM balsam_cache WHERE asset_id = ?"));
        if (files.bind(1, id))
            files.exec();
    }
    Stmt stmt(m_db, QStringLiteral("DELETE FROM assets WHERE id = ?"));
    return stmt.bind(1, id) && stmt.exec();
}

bool UserLibraryStore::renameFolder(const QString &oldPath, const QString &newPath)
{
    if (!m_db.isOpen() || oldPath.isEmpty() || newPath.isEmpty() || oldPath == newPath)
        return false;
    // The slash keeps a sibling such as "Truss2" out of the match for "Truss". Renaming "Truss" to
    // "Roof" gives the prefix "Truss/", of length 6. substr() counts from 1, so "Truss/Old" from
    // position 6 is "/Old", and the result is "Roof/Old".
    const QString prefix = oldPath + QLatin1Char('/');
    // Subfolders move before the folder itself: otherwise a new path below
    // the old one (Truss to Truss/Old) would be caught again by the prefix
    // match. The prefix is measured by SQLite in its own characters, which
    // substr() counts too, so names beyond the BMP match.
    const QString subFolders = QStringLiteral(
        "UPDATE folders SET path = ? || substr(path, length(?)) WHERE substr(path, 1, length(?)) = ?");
    const QString subAssets = QStringLiteral(
        "UPDATE assets SET folder_path = ? || substr(folder_path, length(?)) "
        "WHERE substr(folder_path, 1, length(?)) = ?");
    // The four values of a prefix statement fill its marks in order: the new path, then the prefix
    // for the cut, the length and the comparison. If a new path is already taken in folders, the
    // primary key fails the update and the whole rename is rolled back.
    return runFolderEdit(
        m_db, m_lastError,
        {
            {subFolders, {newPath, prefix, prefix, prefix}},
            {QStringLiteral("UPDATE folders SET path = ? WHERE path = ?"), {newPath, oldPath}},
            {subAssets, {newPath, prefix, prefix, prefix}},
            {QStringLiteral("UPDATE assets SET folder_path = ? WHERE folder_path = ?"), {newPath, oldPath}},
        });
}

// Removes the folder and all folders below it, but no assets: theirs is set to the empty path.
// Deleting "Truss" also removes "Truss/Old" and leaves "Truss2" alone, because the prefix compared
// ends in a slash.
bool UserLibraryStore::deleteFolder(const QString &path)
{
    if (!m_db.isOpen() || path.isEmpty())
        return false;
    const QString prefix = path + QLatin1Char('/');
    return runFolderEdit(
        m_db, m_lastError,
        {
            {QStringLiteral("DELETE FROM folders WHERE path = ? OR substr(path, 1, length(?)) = ?"),
             {path, prefix, prefix}},
            {QStringLiteral("UPDATE assets SET folder_path = '' WHERE folder_path = ? OR "
                            "substr(folder_path, 1, length(?)) = ?"),
             {path, prefix, prefix}},
        });
}

// An empty set of files is refused, since without rows it could not be told from a conversion that
// was never stored.
bool UserLibraryStore::storeBalsamOutput(const QString &assetId, const QString &meshKey,
                                         const BalsamFiles &files)
{
    if (!m_db.isOpen() || assetId.isEmpty() || meshKey.isEmpty() || files.isEmpty())
        return false;
    // One write, so that a failure leaves the previous conversion in place
    // instead of a partial one that hasBalsamOutput would report.
    AtomicWrite write(m_db);
    if (!write.begin()) {
        m_lastError = m_db.lastError();
        return false;
    }
    {
        // The old files go first because the new set may lack some of them, and those would
        // otherwise remain mixed in with the new ones. Paths present in both sets would also
        // collide on the primary key.
        Stmt clear(m_db, QStringLiteral("DELETE FROM balsam_cache WHERE asset_id = ? AND mesh_key = ?"));
        if (clear.bind(1, assetId) && clear.bind(2, meshKey))
            clear.exec();
    }
    {
        Stmt insert(m_db, QStringLiteral(
                              "INSERT INTO balsam_cache (asset_id, mesh_key, file_path, file_data) VALUES (?, ?, ?, ?)"));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // All four values are bound for each file, because a successful exec() clears the
            // bindings.
            const bool ok = insert.isPrepared() && insert.bind(1, assetId) && insert.bind(2, meshKey)
                && insert.bind(3, it.key()) && insert.bind(4, it.value()) && insert.exec();
            if (!ok) {
                m_lastError = insert.lastError();
                // The failed statement is reset before the rollback, as in runFolderEdit(); its
                // message has been copied by then.
                insert.reset();
                write.rollback();
                return false;
            }
        }
    }
    // Within a batch this only releases the savepoint, so the files become permanent when
    // endBatch() commits.
    if (!write.commit()) {
        m_lastError = m_db.lastError();
        write.rollback();
        return false;
    }
    return true;
}

// Opens one transaction for the writes that follow, which then share a single commit. Batches do
// not nest, but writes made through AtomicWrite do: they see the transaction and use a savepoint,
// so one of them can fail without undoing the rest of the batch.
bool UserLibraryStore::beginBatch()
{
    if (m_batchOpen) {
        m_lastError = QStringLiteral("A batch of library writes is already open");
        return false;
    }
    if (!m_db.isOpen() || !m_db.beginTransaction()) {
        m_lastError = m_db.isOpen() ? m_db.lastError() : QStringLiteral("Library database is not open");
        return false;
    }
    // Set only once the transaction has really begun, so a failed start leaves nothing for
    // endBatch() to close.
    m_batchOpen = true;
    return true;
}

// A true result means that the batch was committed. Without an open batch it returns false and
// leaves m_lastError alone.
bool UserLibraryStore::endBatch()
{
    if (!m_batchOpen)
        return false;
    // Cleared before the outcome is known, so a failed batch does not keep the next one from
    // starting.
    m_batchOpen = false;
    // After some I/O errors SQLite ends the transaction itself: what the
    // batch wrote before is gone, and saying it was kept would be false.
    if (!m_db.inTransaction()) {
        m_lastError = QStringLiteral("The library writes of this batch were rolled back by the database");
        return false;
    }
    if (!m_db.commit()) {
        // The message is saved before the rollback, whose own failure would overwrite it in the
        // connection.
        m_lastError = m_db.lastError();
        m_db.rollback();
        return false;
    }
    return true;
}

} // namespace VRO
