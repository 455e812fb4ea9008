/*
 * Keeps a Document in an SQLite file: object rows, assets, undo and redo steps and key/value
 * metadata, all written by save() in one transaction. open() and create() pair a connection in
 * m_db with a lock on the file in m_lockFd; close() ends both, the connection first. save()
 * rewrites the object table, encoding rows on a thread pool one chunk ahead of the inserts, after
 * comparing data_version and row keys to notice rows from other writers. Whole-file saving runs
 * the same create() and save() on a temporary file and then commits that over the target.
 * Functions that open or save return false on failure and leave the reason in m_lastError.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/Transaction.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "storage/JsonNumbers.h"
#include "platform/files/OutputFile.h"
#include "scene/data/document/ThreadHandover.h"

#include <QCborValue>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFuture>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace VRO {
namespace {

// One value for the whole process, not per store. saveStack() applies it to each stack separately:
// a negative value means no limit, 0 saves no steps.
int g_maxSavedUndoSteps = 100;

// IF NOT EXISTS lets ensureSchema() run these on an existing document without touching its tables.
// SQLite's TEXT affinity does not convert blobs, so the declared type of the data column leaves a
// value bound as a blob unchanged.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS objects (  id        TEXT PRIMARY KEY,  type_name TEXT NOT NULL,  data      TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS metadata (  key   TEXT PRIMARY KEY,  value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS undo_stack (  position INTEGER PRIMARY KEY,  data     TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS redo_stack (  position INTEGER PRIMARY KEY,  data     TEXT NOT NULL)",
};

// Seventeen significant digits let any finite double be read back exactly; fewer would shift the
// view a little with each save and load. 0.1 becomes 0.10000000000000001.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// An invalid view shrinks to its "valid" flag alone, so leftover numbers never reach the file, yet
// it still yields an object that holds its slot's place in the array.
QJsonObject frameViewToJson(const Document::FrameView &view)
{
    QJsonObject object;
    object.insert(QStringLiteral("valid"), view.valid);
    if (!view.valid)
        return object;
    object.insert(QStringLiteral("is3D"), view.is3D);
    object.insert(QStringLiteral("hasCam"), view.hasCam);
    object.insert(QStringLiteral("cx"), view.cx);
    object.insert(QStringLiteral("cy"), view.cy);
    object.insert(QStringLiteral("zoom"), view.zoom);
    object.insert(QStringLiteral("rot"), view.rot);
    object.insert(QStringLiteral("tx"), view.tx);
    object.insert(QStringLiteral("ty"), view.ty);
    object.insert(QStringLiteral("tz"), view.tz);
    object.insert(QStringLiteral("yaw"), view.yaw);
    object.insert(QStringLiteral("pitch"), view.pitch);
    object.insert(QStringLiteral("dist"), view.dist);
    object.insert(QStringLiteral("ortho"), view.ortho);
    return object;
}

using MetadataRows = std::vector<std::pair<QString, QString>>;

// Parts that are not set give no row at all instead of a default. Since saveMetadata() empties the
// table first, a view that has become invalid also disappears from the file.
MetadataRows metadataRows(const Document &doc, const DocumentAssetCatalog &catalog)
{
    MetadataRows rows;
    rows.emplace_back(QStringLiteral("schema_version"), QStringLiteral("3"));
    const QString catalogJson = catalog.toJson();
    if (!catalogJson.isEmpty())
        rows.emplace_back(QStringLiteral("asset_catalog"), catalogJson);
    const Document::ViewState2D view2D = doc.viewState2D();
    if (view2D.valid) {
        rows.emplace_back(QStringLiteral("view_center_x"), number(view2D.centerX));
        rows.emplace_back(QStringLiteral("view_center_y"), number(view2D.centerY));
        rows.emplace_back(QStringLiteral("view_zoom"), number(view2D.zoom));
        rows.emplace_back(QStringLiteral("view_rotation"), number(view2D.rotation));
    }
    const Document::ViewState3D view3D = doc.viewState3D();
    if (view3D.valid) {
        rows.emplace_back(QStringLiteral("view3d_target_x"), number(view3D.targetX));
        rows.emplace_back(QStringLiteral("view3d_target_y"), number(view3D.targetY));
        rows.emplace_back(QStringLiteral("view3d_target_z"), number(view3D.targetZ));
        rows.emplace_back(QStringLiteral("view3d_yaw"), number(view3D.yaw));
        rows.emplace_back(QStringLiteral("view3d_pitch"), number(view3D.pitch));
        rows.emplace_back(QStringLiteral("view3d_dist"), number(view3D.distance));
        rows.emplace_back(QStringLiteral("view3d_ortho"), view3D.ortho ? QStringLiteral("1") : QStringLiteral("0"));
    }
    rows.emplace_back(QStringLiteral("view3d_render_mode"), QString::number(doc.viewRenderMode()));
    rows.emplace_back(QStringLiteral("view_split_layout"), QString::number(doc.splitLayout()));
    QJsonArray frames;
    bool anyFrame = false;
    // Invalid slots are appended too, so the array index stays the slot number: with only slot 2
    // valid, the array still has four entries and that view is the third. With no valid slot the
    // whole row is left out.
    for (int slot = 0; slot < 4; ++slot) {
        const Document::FrameView view = doc.frameView(slot);
        anyFrame = anyFrame || view.valid;
        frames.append(frameViewToJson(view));
    }
    if (anyFrame)
        rows.emplace_back(QStringLiteral("view_frames"),
                          QString::fromUtf8(QJsonDocument(frames).toJson(QJsonDocument::Compact)));
    return rows;
}

int undoStackSize(const Document &doc, bool undo)
{
    return int(undo ? doc.undoStackNames().size() : doc.redoStackNames().size());
}

// The result never drops below 2048, so the loop in save() always advances. The threshold is where
// a sixteenth first exceeds that: 32784 / 16 = 2049. Above it a save takes 16 chunks, or 17 when
// the division leaves a remainder; 100000 objects give chunks of 6250.
qsizetype saveChunkSize(qsizetype n)
{
    return n > 32783 ? n / 16 : 2048;
}

// Holds finished values only, so the inserting thread needs no further access to the object they
// came from.
struct EncodedRow
{
    QString id;
    QString typeName;
    QByteArray data;
};

// Builds and encodes the object rows of one chunk at a time. Each object is
// read by one thread; the durations are summed over all threads.
class RowEncoder
{
public:
    // Each task points to a row of its own, which is why pool threads can fill the rows of a batch
    // without a lock.
    struct Task
    {
        RowEncoder *encoder;
        qsizetype object;
        EncodedRow *row;
    };
    // While encoding runs, tasks and rows must neither be resized nor destroyed: QtConcurrent::map
    // walks tasks in place, and each task holds a pointer into rows.
    struct Batch
    {
        std::vector<Task> tasks;
        std::vector<EncodedRow> rows;
        QFuture<void> encoding;
    };

    // Only references are kept, so the objects and the timer must outlive the encoder, and the
    // timer must be running before the first batch starts.
    RowEncoder(const std::vector<std::unique_ptr<DocumentObject>> &objects, const QElapsedTimer &timer)
        : m_objects(objects)
        , m_timer(timer)
    {
    }

    // Call it only on a batch whose previous encoding has finished. Rows get their final size
    // before pointers to them are taken, since a later resize could move them. Rows left from an
    // earlier round are reused, and encode() overwrites all their fields.
    void start(Batch &batch, qsizetype begin, qsizetype end)
    {
        batch.rows.resize(size_t(end - begin));
        batch.tasks.clear();
        batch.tasks.reserve(size_t(end - begin));
        for (qsizetype i = begin; i < end; ++i)
            batch.tasks.push_back({this, i, &batch.rows[size_t(i - begin)]});
        if (end - begin > 255) {
            // The pool's copy of the function is made after this mark: it
            // carries nothing, all it needs is in the tasks.
            handOver(&PoolTokens::started);
            batch.encoding = QtConcurrent::map(batch.tasks, [](const Task &task) {
                // Each task takes the started mark before it reads its object and hands over the
                // done mark after its row is filled; joined() is the counterpart of the latter on
                // the waiting thread.
                takeOver(&PoolTokens::started);
                task.encoder->encode(task.object, *task.row);
                handOver(&PoolTokens::done);
            });
        } else {
            // Up to 255 rows are encoded on the calling thread, so such a batch is complete when
            // start() returns.
            for (const Task &task : batch.tasks)
                encode(task.object, *task.row);
            // A default-constructed future counts as finished: the wait in save() returns at once,
            // and nothing refers to an earlier pool run of this batch.
            batch.encoding = QFuture<void>();
        }
    }

    // After waiting for a batch: its rows are this thread's to read.
    void joined() const { takeOver(&PoolTokens::done); }

    qint64 mapBuildNs() const { return m_mapBuildNs.load(); }
    qint64 encodeNs() const { return m_encodeNs.load(); }

private:
    // Runs on several threads at once. The object is only read, the row belongs to this call, and
    // the two atomic sums are the only members changed.
    void encode(qsizetype index, EncodedRow &row)
    {
        static const QString ptimesKey = QStringLiteral("@ptimes");
        const DocumentObject &object = *m_objects[size_t(index)];
        const qint64 t0 = m_timer.nsecsElapsed();
        QVariantMap map = object.attributesToPersistentMap();
        // The modified times travel inside the attribute map under a key of their own, so the
        // table needs no column for them; an object without any gets no such key.
        QVariantMap times = object.attributeModifiedTimesToMap();
        if (!times.isEmpty())
            map.insert(ptimesKey, times);
        const qint64 t1 = m_timer.nsecsElapsed();
        row.id = object.id().toString();
        row.typeName = object.typeName();
        // CBOR can hold NaN and infinities, so the map is stored directly, without the number
        // encoding that saveStack() applies before writing JSON.
        row.data = QCborValue::fromVariant(map).toCbor();
        const qint64 t2 = m_timer.nsecsElapsed();
        // Relaxed order is enough: the sums publish no other data, and save() reads them after it
        // has waited for the batches.
        m_mapBuildNs.fetch_add(t1 - t0, std::memory_order_relaxed);
        m_encodeNs.fetch_add(t2 - t1, std::memory_order_relaxed);
    }

    const std::vector<std::unique_ptr<DocumentObject>> &m_objects;
    const QElapsedTimer &m_timer;
    std::atomic<qint64> m_mapBuildNs{0};
    std::atomic<qint64> m_encodeNs{0};
};

} // namespace

namespace {

const char *const kHeldElsewhere = "The document is open in another window, so it opened read-only: save your "
                                   "changes under another name";

} // namespace

// Which store may write a document file: an exclusive lock on the file
// itself, taken on its own descriptor and kept while the store has the file
// open. SQLite's locks are of another kind and never meet it, and the lock
// goes with the process, however it ends.
bool DocumentStore::holdFile(const QString &path)
{
    // An earlier hold has to go first: flock belongs to the open file description, so a second
    // descriptor on the same file would be refused even within this process.
    releaseFile();
    m_heldElsewhere = false;
    // O_NONBLOCK keeps the open from waiting on a FIFO, O_NOCTTY keeps a terminal from becoming
    // the controlling one, and O_CLOEXEC keeps a program started later from inheriting the
    // descriptor and with it the lock. Read access is enough for flock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return true; // SQLite tells why the file cannot be opened
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        return true;
    }
    // errno is read before close(), which may change it. Only EWOULDBLOCK means that someone else
    // holds the file; after any other failure, such as a file system without flock, the store goes
    // on without a lock.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    m_heldElsewhere = held;
    return !held;
}

// Closing the descriptor drops the lock, so no explicit unlock is needed. The reset to -1 makes a
// repeated call do nothing, which the failure paths and close() rely on.
void DocumentStore::releaseFile()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

// What SQLite counts of other connections' commits: a change since the last
// read or write means rows this store never saw.
qint64 DocumentStore::dataVersion()
{
    Stmt version(m_db, QStringLiteral("PRAGMA data_version"));
    return version.isPrepared() && version.step() == Stmt::Row ? version.columnInt64(0) : -1;
}

// Hashes the UTF-8 bytes of the id. qHash promises no stable values across Qt versions, so these
// keys belong in memory and not in the file.
std::size_t DocumentStore::rowKey(QByteArrayView id)
{
    return qHash(id);
}

// Must give the same key as the byte overload for the same id. ASCII characters are the same
// single bytes in UTF-8, so the stack copy equals what toUtf8() would give. The first character
// from 0x80 up ends the copy, n stays short of the size, and the whole id is converted instead. A
// plain id of 36 characters takes the short way; one of 65 characters does not.
std::size_t DocumentStore::rowKey(QStringView id)
{
    // Ids are short and plain: no allocation for them in the save's loop.
    char ascii[64];
    if (id.size() <= qsizetype(sizeof ascii)) {
        qsizetype n = 0;
        for (const QChar c : id) {
            if (c.unicode() >= 0x80)
                break;
            ascii[n++] = char(c.unicode());
        }
        if (n == id.size())
            return rowKey(QByteArrayView(ascii, n));
    }
    return rowKey(QByteArrayView(id.toUtf8()));
}

// Looks in one direction: a table row whose key is not in m_rowKeys gives false, while a known row
// that is gone from the table is no objection. A query that fails to prepare or ends in anything
// but Done also gives false, so save() refuses instead of deleting rows it could not check.
bool DocumentStore::holdsOnlyKnownRows()
{
    Stmt ids(m_db, QStringLiteral("SELECT id FROM objects"));
    if (!ids.isPrepared())
        return false;
    int rc;
    while ((rc = ids.step()) == Stmt::Row)
        if (!m_rowKeys.count(rowKey(ids.columnView(0))))
            return false;
    return rc == Stmt::Done;
}

DocumentStore::DocumentStore() = default;

DocumentStore::~DocumentStore()
{
    close();
}

int DocumentStore::maxSavedUndoSteps()
{
    return g_maxSavedUndoSteps;
}

void DocumentStore::setMaxSavedUndoSteps(int steps)
{
    g_maxSavedUndoSteps = steps;
}

void DocumentStore::report(int phase, double fraction, const QString &caption) const
{
    if (m_progressCallback)
        m_progressCallback(phase, fraction, caption);
}

// The order matters: checks on the path, then the lock, then a connection whose mode depends on
// the lock, then checks of the content, and only then ensureSchema(), the first step that may
// write. The previous document is closed even if the new one fails to open.
bool DocumentStore::open(const QString &path)
{
    close();
    // Checked before SQLite sees the path: it would create a missing file
    // and take an empty one for a new database.
    const QFileInfo info(path);
    QString refusal;
    if (!info.exists())
        refusal = QStringLiteral("The document file does not exist");
    else if (!info.isFile())
        refusal = QStringLiteral("The path is not a file");
    else if (info.size() == 0)
        refusal = QStringLiteral("The file is empty: it is not a document");
    if (!refusal.isEmpty()) {
        m_lastError = refusal;
        qWarning() << "DocumentStore: failed to open" << path << "-" << m_lastError;
        return false;
    }
    // A file held elsewhere is still opened, but read-only; m_heldElsewhere stays set so that
    // save() can name this as the reason for refusing.
    const bool writable = holdFile(path);
    if (!openConnection(path, writable ? Sqlite::OpenMode::ReadWrite : Sqlite::OpenMode::ReadOnly)) {
        releaseFile();
        return false;
    }
    // Only the object table makes a document; another program's database
    // is not written into.
    Stmt tables(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'objects'"));
    const int rc = tables.isPrepared() ? tables.step() : Stmt::Error;
    QString error;
    if (rc == Stmt::Error)
        error = tables.lastError();
    else if (rc != Stmt::Row)
        error = QStringLiteral("The file is not a document: it has no object table");
    // Ends the read once its error text has been taken, so it is no longer pending on the
    // connection when ensureSchema() creates tables.
    tables.reset();
    if (error.isEmpty() && !refuseForeignSchema())
        error = m_lastError;
    // Each check runs only while error is empty, so the first reason is the one reported. A
    // read-only connection could not create tables, so there the file is taken with those it has.
    if (error.isEmpty() && !m_readOnly && !ensureSchema())
        error = m_lastError;
    if (!error.isEmpty()) {
        // Closed rather than left half open: a connection without its tables
        // would fail every later read and write while isOpen() said yes.
        m_lastError = error;
        qWarning() << "DocumentStore: failed to open" << path << "-" << m_lastError;
        m_db.close();
        m_path.clear();
        releaseFile();
        return false;
    }
    // The baseline for save(): a commit by another connection after this point changes the number
    // and leads to the row check.
    m_dataVersion = dataVersion();
    qDebug() << "DocumentStore: opened" << path
             << (m_heldElsewhere ? "(read-only: open in another window)" : m_readOnly ? "(read-only)" : "");
    return true;
}

// An existing file keeps its content here, since the schema steps only check and add; its rows are
// replaced by the first save(). Failures delete the file only if this call made it.
bool DocumentStore::create(const QString &path)
{
    close();
    // SQLite would write into a device or wait on a FIFO.
    if (const QString refused = files::outputRefusal(path); !refused.isEmpty()) {
        m_lastError = refused;
        qWarning() << "DocumentStore: failed to create" << path << "-" << m_lastError;
        return false;
    }
    // Asked before SQLite opens the path, because that open creates a missing file and the answer
    // would then be true in either case.
    const bool existed = QFileInfo::exists(path);
    // A file another window holds is its document: a new one never lands on it.
    if (existed && !holdFile(path)) {
        m_lastError = QString::fromLatin1(kHeldElsewhere);
        qWarning() << "DocumentStore: failed to create" << path << "-" << m_lastError;
        return false;
    }
    if (!openConnection(path, Sqlite::OpenMode::ReadWriteCreate)) {
        releaseFile();
        return false;
    }
    // Until the first successful save or a close(), the file counts as new and unsaved, and
    // removeCreatedFile() may delete it. The flag is never set for a file that was there before.
    m_createdFile = !existed;
    // A missing file could not be locked earlier, as holdFile() opens without creating. Now that
    // SQLite has made it, the lock can be taken.
    if (!existed && !holdFile(path)) {
        m_lastError = QString::fromLatin1(kHeldElsewhere);
        removeCreatedFile();
        return false;
    }
    if (!refuseForeignSchema()) {
        m_db.close();
        m_path.clear();
        releaseFile();
        return false;
    }
    if (!ensureSchema()) {
        removeCreatedFile();
        return false;
    }
    m_dataVersion = dataVersion();
    qDebug() << "DocumentStore: opened" << path;
    return true;
}

// Does nothing for a file that existed before or has been saved, so failure paths call it without
// asking. Otherwise it leaves the store closed. The path is copied first because m_path is
// cleared, and the connection is closed before its files are removed.
void DocumentStore::removeCreatedFile()
{
    if (!m_createdFile)
        return;
    const QString path = m_path;
    m_db.close();
    m_path.clear();
    m_createdFile = false;
    releaseFile();
    // A journal left without its database would be played into the next
    // file of that name.
    for (const QString &name : {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
                                path + QStringLiteral("-shm")})
        QFile::remove(name);
    qDebug() << "DocumentStore: removed the unsaved new file" << path;
}

// Works through a store of its own, so the connection, lock and error text of a store that has a
// document open are not touched. error may be null and is written only on failure.
bool DocumentStore::saveWholeFile(const Document &document, const QString &path, QString *error)
{
    DocumentStore store;
    const bool saved = store.saveWholeFileWithAssets(document, path);
    if (!saved && error)
        *error = store.lastError();
    return saved;
}

// With false for documentsOnly, the content already at the path is not checked for being a
// document. The output has to span both calls: the first opens it, the second writes to its
// temporary path.
bool DocumentStore::saveWholeFileWithAssets(const Document &document, const QString &path)
{
    files::OutputFile output(QFile::encodeName(path).toStdString());
    return openWholeFile(output, path, false) && saveWholeFileWithAssets(document, output);
}

namespace {

// Why what stands at `path` is no document that a new one may replace: empty
// for a new name, an empty file or a document file.
QString notADocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return {};
    // A separate read-only connection, so asking neither changes nor creates the file. SQLite's
    // error text is itself returned as the refusal: a file that cannot be examined is not
    // replaced.
    Sqlite db;
    if (!db.open(path, Sqlite::OpenMode::ReadOnly))
        return db.lastError();
    Stmt tables(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'objects'"));
    const int rc = tables.isPrepared() ? tables.step() : Stmt::Error;
    if (rc == Stmt::Error)
        return tables.lastError();
    return rc == Stmt::Row ? QString() : QStringLiteral("The file is not a document: it has no object table");
}

} // namespace

// An empty m_lastError is the sign of success here, so it is cleared first. The checks form one
// chain: the first refusal skips the later ones, and output is opened only if none was made.
bool DocumentStore::openWholeFile(files::OutputFile &output, const QString &path, bool documentsOnly)
{
    close();
    m_lastError.clear();
    // The output rule's refusals come first: a FIFO is never opened to be read.
    if (const QString refused = files::outputRefusal(path); !refused.isEmpty())
        m_lastError = refused;
    else if (!holdFile(path))
        m_lastError = QString::fromLatin1(kHeldElsewhere);
    else if (documentsOnly)
        m_lastError = notADocument(path);
    // The file is replaced, not written: its hold only had to be free.
    releaseFile();
    if (m_lastError.isEmpty() && !output.open())
        m_lastError = QFile::decodeName(output.error().c_str());
    return m_lastError.isEmpty();
}

// The document becomes a complete database at the temporary path, and the target is replaced only
// by commit(); a save that fails before that ends in discard().
bool DocumentStore::saveWholeFileWithAssets(const Document &document, files::OutputFile &output)
{
    close();
    const QString temporary = QFile::decodeName(output.temporaryPath().c_str());
    const bool saved = create(temporary) && save(&document);
    // The connection has to be gone before commit() or discard() deals with the file. close()
    // leaves m_lastError alone, so the reason for a failed save survives it.
    close();
    if (!saved) {
        // A journal that outlived a failed write would be played into the
        // next file of that name.
        if (!temporary.isEmpty())
            QFile::remove(temporary + QStringLiteral("-journal"));
        output.discard();
        return false;
    }
    if (!output.commit()) {
        m_lastError = QFile::decodeName(output.error().c_str());
        return false;
    }
    return true;
}

bool DocumentStore::openConnection(const QString &path, Sqlite::OpenMode mode)
{
    m_path = path;
    if (!m_db.open(path, mode)) {
        m_lastError = m_db.lastError();
        qWarning() << "DocumentStore: failed to open" << path << "-" << m_lastError;
        m_path.clear();
        return false;
    }
    // Asked of the connection, not derived from the mode: SQLite falls back to read-only when
    // read-write is requested for a file without write permission.
    m_readOnly = m_db.isReadOnly();
    return true;
}

// A trigger can turn the save's writes into nothing while the save reports
// success, and a view can stand in for one of the tables: a document file
// holds neither, so a file that does is refused.
bool DocumentStore::refuseForeignSchema()
{
    Stmt query(m_db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') LIMIT 1"));
    const int rc = query.isPrepared() ? query.step() : Stmt::Error;
    if (rc == Stmt::Error) {
        m_lastError = query.lastError();
        return false;
    }
    if (rc == Stmt::Row) {
        m_lastError = QStringLiteral("The file is refused: it carries its own %1 \"%2\"")
                          .arg(query.columnText(0), query.columnText(1));
        return false;
    }
    return true;
}

// Needs a writable connection and must come after refuseForeignSchema(): CREATE TABLE IF NOT
// EXISTS is also satisfied by a view of that name and would report success without making a table.
bool DocumentStore::ensureSchema()
{
    for (const char *sql : kSchema) {
        if (!m_db.exec(QString::fromLatin1(sql))) {
            m_lastError = m_db.lastError();
            return false;
        }
    }
    if (!DocumentAssetStore::ensureSchema(m_db)) {
        m_lastError = m_db.lastError();
        return false;
    }
    return true;
}

// Also valid on a store without a connection, where it still drops a lock that holdFile() took.
void DocumentStore::close()
{
    // Clearing the flag first means that closing never deletes a new file, even one that was never
    // saved.
    m_createdFile = false;
    if (!m_db.isOpen()) {
        releaseFile();
        return;
    }
    qDebug() << "DocumentStore: closing" << m_path;
    lifecycle::Span span(QStringLiteral("store close"), QString());
    m_db.close();
    m_path.clear();
    // Let go only once SQLite closed its own descriptors of the file.
    releaseFile();
    span.end();
}

// m_rowKeys, m_dataVersion and m_saveStats change only after the commit, so after a failure they
// still describe what the file holds. If create() made the file and nothing was saved yet, a
// failure from the transaction's start onwards deletes it and closes the store.
bool DocumentStore::save(const Document *doc)
{
    if (!m_db.isOpen()) {
        m_lastError = QStringLiteral("No database open");
        return false;
    }
    if (!doc) {
        m_lastError = QStringLiteral("No document to save");
        return false;
    }
    if (m_readOnly) {
        m_lastError = m_heldElsewhere ? QString::fromLatin1(kHeldElsewhere)
                                      : QStringLiteral("The document file is read-only");
        return false;
    }
    const auto &objects = doc->objects();
    qDebug() << "DocumentStore: saving" << m_path << "-" << objects.size() << "object(s),"
             << m_assetStore.allAssets().size() << "asset(s)";

    QElapsedTimer timer;
    timer.start();
    SaveStats stats;

    if (!m_db.beginTransaction()) {
        m_lastError = m_db.lastError();
        removeCreatedFile();
        return false;
    }
    // Every failure below undoes the whole save, so the file keeps its
    // previous content.
    auto fail = [this](const QString &error) {
        // The reason is stored before the rollback, which runs on the same connection and could
        // replace its error text.
        m_lastError = error;
        m_db.rollback();
        removeCreatedFile();
        return false;
    };
    // Read inside the transaction: no other writer comes between the check
    // and the rewrite. Another connection's commit may have changed no row
    // (a schema change); a row this store never read would be dropped.
    if (dataVersion() != m_dataVersion && !holdsOnlyKnownRows())
        return fail(QStringLiteral("The document file was changed by another program since it was opened: save "
                                   "your changes under another name so that neither is lost"));
    // Gathered apart from m_rowKeys, which must go on describing the old content until the commit
    // succeeds.
    std::unordered_set<std::size_t> written;
    written.reserve(objects.size() + doc->unreadObjects().size());

    // Emptying the table drops the rows of deleted objects and frees the ids for plain INSERTs.
    // Two rows with the same id in one save then violate the primary key, and the whole save is
    // undone.
    if (!m_db.exec(QStringLiteral("DELETE FROM objects")))
        return fail(m_db.lastError());
    stats.deleteNs = timer.nsecsElapsed();

    {
        const qint64 prepareStart = timer.nsecsElapsed();
        Stmt insert(m_db, QStringLiteral("INSERT INTO objects (id, type_name, data) VALUES (?, ?, ?)"));
        if (!insert.isPrepared())
            return fail(insert.lastError());
        stats.writeNs += timer.nsecsElapsed() - prepareStart;
        // Rows are built and encoded on the pool, one chunk ahead of the
        // inserts on this thread; the document is only read meanwhile.
        RowEncoder encoder(objects, timer);
        const qsizetype count = qsizetype(objects.size());
        const qsizetype chunk = saveChunkSize(count);
        // The two batches take turns: one is inserted while the other is encoded. With 5000
        // objects the chunk is 2048, so batches[0] takes rows 0 to 2047, batches[1] 2048 to 4095,
        // and batches[0] again 4096 to 4999.
        RowEncoder::Batch batches[2];
        // The encoders' CPU time overlaps the inserts and each other; this
        // thread's share of the rows besides inserting them is starting the
        // batches (small ones are encoded right there) and waiting for them.
        auto serializing = [&](auto step) {
            const qint64 mark = timer.nsecsElapsed();
            step();
            stats.serializeNs += timer.nsecsElapsed() - mark;
        };
        if (count > 0)
            serializing([&] { encoder.start(batches[0], 0, std::min(count, chunk)); });
        int current = 0;
        for (qsizetype begin = 0; begin < count; begin += chunk) {
            RowEncoder::Batch &batch = batches[current];
            const qsizetype next = begin + chunk;
            // The next chunk starts before this one is inserted, so the pool works while this
            // thread writes. The other batch is free to restart, because its rows were inserted in
            // the previous round.
            serializing([&] {
                batch.encoding.waitForFinished();
                encoder.joined();
                if (next < count)
                    encoder.start(batches[1 - current], next, std::min(count, next + chunk));
            });
            const qint64 t0 = timer.nsecsElapsed();
            for (const EncodedRow &row : batch.rows) {
                written.insert(rowKey(QStringView(row.id)));
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                insert.reset();
                if (!insert.bind(1, row.id) || !insert.bind(2, row.typeName) || !insert.bind(3, row.data)
                    || !insert.exec()) {
                    // The other batch may still be encoding; returning at once would destroy its
                    // rows and the encoder under running tasks. If it has finished or was never
                    // started, the wait ends immediately.
                    batches[1 - current].encoding.waitForFinished();
                    encoder.joined();
                    return fail(insert.lastError());
                }
            }
            stats.writeNs += timer.nsecsElapsed() - t0;
            stats.objectCount += int(batch.rows.size());
            current = 1 - current;
        }
        stats.mapBuildNs = encoder.mapBuildNs();
        stats.encodeNs = encoder.encodeNs();
    }
    const qint64 unreadStart = timer.nsecsElapsed();
    if (!saveUnreadRows(doc))
        return fail(m_lastError);
    stats.writeNs += timer.nsecsElapsed() - unreadStart;

    qint64 mark = timer.nsecsElapsed();
    if (!m_assetStore.save(m_db))
        return fail(m_assetStore.lastError());
    stats.assetNs = timer.nsecsElapsed() - mark;

    mark = timer.nsecsElapsed();
    if (!saveStack(doc, true) || !saveStack(doc, false) || !saveMetadata(doc))
        return fail(m_lastError);
    stats.stackNs = timer.nsecsElapsed() - mark;

    mark = timer.nsecsElapsed();
    if (!m_db.commit()) {
        m_lastError = m_db.lastError();
        qWarning() << "DocumentStore: commit failed -" << m_lastError;
        // A refused COMMIT (e.g. SQLITE_BUSY) leaves the transaction open;
        // end it so the file keeps its previous content and the connection
        // stays usable.
        if (m_db.inTransaction())
            m_db.rollback();
        removeCreatedFile();
        return false;
    }
    stats.commitNs = timer.nsecsElapsed() - mark;
    m_createdFile = false;
    // This store's own commits do not move the number, but another connection's may have done so
    // and passed the row check. Taking it again keeps the next save from repeating that check for
    // the same commit.
    m_dataVersion = dataVersion();
    // An id may be a byte array or another type. Bytes are hashed as they are and the rest as
    // UTF-8, so the keys match those that holdsOnlyKnownRows() computes from the table.
    for (const Document::UnreadObject &row : doc->unreadObjects())
        written.insert(rowKey(QByteArrayView(row.id.typeId() == QMetaType::QByteArray ? row.id.toByteArray()
                                                                                       : row.id.toString().toUtf8())));
    m_rowKeys = std::move(written);
    m_saveStats = stats;
    qDebug() << "DocumentStore: save complete";
    return true;
}

// The DELETE in save() removed these rows as well, so they are written back from what the document
// kept of them. It must run inside that transaction, after the DELETE.
bool DocumentStore::saveUnreadRows(const Document *doc)
{
    if (doc->unreadObjects().empty())
        return true;
    Stmt insert(m_db, QStringLiteral("INSERT INTO objects (id, type_name, data) VALUES (?, ?, ?)"));
    if (!insert.isPrepared()) {
        m_lastError = insert.lastError();
        return false;
    }
    for (const Document::UnreadObject &row : doc->unreadObjects()) {
        insert.reset();
        if (!insert.bindValue(1, row.id) || !insert.bindValue(2, row.typeName) || !insert.bindValue(3, row.data)
            || !insert.exec()) {
            m_lastError = insert.lastError();
            return false;
        }
    }
    return true;
}

bool DocumentStore::saveStack(const Document *doc, bool undo)
{
    const QString table = undo ? QStringLiteral("undo_stack") : QStringLiteral("redo_stack");
    const int n = undoStackSize(*doc, undo);
    const int limit = g_maxSavedUndoSteps;
    // Keeps the end of the stack: with 250 entries and a limit of 100, first is 150 and entries
    // 150 to 249 are stored. With 40 entries the difference is negative and all are stored.
    int first = (limit < 0 || n - limit < 0) ? 0 : n - limit;

    if (!m_db.exec(QStringLiteral("DELETE FROM %1").arg(table))) {
        m_lastError = m_db.lastError();
        return false;
    }
    Stmt insert(m_db, QStringLiteral("INSERT INTO %1 (position, data) VALUES (?, ?)").arg(table));
    if (!insert.isPrepared()) {
        m_lastError = insert.lastError();
        return false;
    }
    int position = 0;
    for (int index = first; index < n; ++index) {
        const Transaction *transaction = undo ? doc->undoTransactionAt(index) : doc->redoTransactionAt(index);
        // A null entry is skipped without using up a position, so the stored positions run from 0
        // without gaps.
        if (!transaction)
            continue;
        // JSON has no NaN or infinity, and Qt would write them as null, so they are encoded before
        // the conversion.
        const QVariantMap map = encodeNonFiniteNumbers(transaction->toVariantMap()).toMap();
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
        insert.reset();
        if (!insert.bind(1, position) || !insert.bind(2, QString::fromUtf8(json)) || !insert.exec()) {
            m_lastError = insert.lastError();
            return false;
        }
        ++position;
    }
    return true;
}

bool DocumentStore::saveMetadata(const Document *doc)
{
    if (!m_db.exec(QStringLiteral("DELETE FROM metadata"))) {
        m_lastError = m_db.lastError();
        return false;
    }
    Stmt insert(m_db, QStringLiteral("INSERT OR REPLACE INTO metadata (key, value) VALUES (?, ?)"));
    if (!insert.isPrepared()) {
        m_lastError = insert.lastError();
        return false;
    }
    for (const auto &[key, value] : metadataRows(*doc, m_assetCatalog)) {
        insert.reset();
        if (!insert.bind(1, key) || !insert.bind(2, value) || !insert.exec()) {
            m_lastError = insert.lastError();
            return false;
        }
    }
    return true;
}

// Uses a connection of its own and no lock, so it can be asked about a file that is not open here.
// A null out, a failed open or a failed query gives false and leaves the target unchanged; a table
// without rows also gives false, but sets the sums to zero.
bool DocumentStore::queryLoadFeatures(const QString &path, LoadFeatures *out)
{
    if (!out)
        return false;
    Sqlite db;
    if (!db.open(path, Sqlite::OpenMode::ReadOnly))
        return false;
    // LENGTH counts bytes for a blob but characters for text. The grouping leaves one result row
    // per type, and no object has to be decoded.
    Stmt query(db, QStringLiteral("SELECT type_name, COUNT(*), SUM(LENGTH(data)) FROM objects GROUP BY type_name"));
    if (!query.isPrepared())
        return false;
    LoadFeatures sums;
    bool anyRow = false;
    int rc;
    while ((rc = query.step()) == Stmt::Row) {
        anyRow = true;
        const QString typeName = query.columnText(0);
        // Counts are in thousands and sizes in millions: 2500 rows with 3000000 bytes add 2.5 and
        // 3.0.
        const double k = double(query.columnInt64(1)) / 1000.0;
        sums.objectThousands += k;
        sums.dataMegabytes += double(query.columnInt64(2)) / 1000000.0;
        // A type counts in at most one of the two special sums, decided by its name alone; every
        // other type shows up only in the totals.
        if (typeName == QLatin1String("TextObject"))
            sums.textObjectThousands += k;
        else if (typeName.contains(QLatin1String("3D")))
            sums.objects3DThousands += k;
    }
    if (rc == Stmt::Error)
        return false;
    *out = sums;
    return anyRow;
}

} // namespace VRO
