// Reading a document file back into a Document: objects are made from their
// decoded rows and their links resolved in parallel; everything touching the
// document itself stays on the calling thread.
#include "storage/DocumentStore.h"
#include "storage/RecycledAssets.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "scene/data/document/Transaction.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "storage/JsonNumbers.h"
#include "storage/ObjectRowReader.h"
#include "scene/data/document/ThreadHandover.h"
#include "scene/data/document/ThreadHeap.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace VRO {
namespace {

// A block of row bytes mapped on its own: unmapped, it goes back to the
// system at once. Taken from the heap, a rig's half a gigabyte of rows stayed
// in the program's memory after the open, free only for its own later use.
class MappedBlock
{
public:
    explicit MappedBlock(size_t size)
        : m_size(size)
    {
        void *at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            throw std::bad_alloc();
        m_at = static_cast<char *>(at);
    }
    ~MappedBlock() { munmap(m_at, m_size); }
    MappedBlock(const MappedBlock &) = delete;
    MappedBlock &operator=(const MappedBlock &) = delete;
    char *data() const { return m_at; }

private:
    char *m_at = nullptr;
    size_t m_size = 0;
};

// The bytes of rows' ids and data, in a few large blocks instead of one
// allocation per row: the reading thread only copies. Each chunk of rows has
// its own, freed as soon as the chunk's objects are filled.
class RowBytes
{
public:
    RowBytes() = default;
    RowBytes(RowBytes &&other) noexcept
        : m_blocks(std::move(other.m_blocks))
        , m_next(std::exchange(other.m_next, nullptr))
        , m_left(std::exchange(other.m_left, 0))
    {
    }
    RowBytes &operator=(RowBytes &&other) noexcept
    {
        m_blocks = std::move(other.m_blocks);
        m_next = std::exchange(other.m_next, nullptr);
        m_left = std::exchange(other.m_left, 0);
        return *this;
    }

    QByteArrayView copy(QByteArrayView bytes)
    {
        const size_t size = size_t(bytes.size());
        if (size == 0)
            return {};
        char *at;
        if (size > kBlock / 4) {
            // A large row gets a block of its own; the current one goes on.
            at = m_blocks.emplace_back(std::make_unique<MappedBlock>(size))->data();
        } else {
            if (size > m_left) {
                m_next = m_blocks.emplace_back(std::make_unique<MappedBlock>(kBlock))->data();
                m_left = kBlock;
            }
            at = m_next;
            m_next += size;
            m_left -= size;
        }
        std::memcpy(at, bytes.data(), size);
        return QByteArrayView(at, qsizetype(size));
    }

private:
    static constexpr size_t kBlock = size_t(1) << 20;
    std::vector<std::unique_ptr<MappedBlock>> m_blocks;
    char *m_next = nullptr;
    size_t m_left = 0;
};

// One object row: the raw column values. Text ids and the data point into
// the load's RowBytes.
struct Row
{
    QByteArrayView idText; // UTF-8
    QString typeName;
    QByteArrayView data;
    // The raw values of a row whose id or type name is not text, kept in
    // case the row has to be written back as read.
    QVariant rawId;
    QVariant rawType;
    QVariant rawData;
    bool textId = true;
    bool textType = true;
    int dataClass = 4;
};

// The rows of a load; their bytes are held by the chunks filled from them.
struct RowStore
{
    std::deque<Row> rows;
};

bool insertNew(QSet<QString> &set, const QString &text)
{
    const qsizetype before = set.size();
    set.insert(text);
    return set.size() != before;
}

// The row as read, for writing back unchanged.
Document::UnreadObject unreadObject(const Row &row)
{
    Document::UnreadObject unread;
    if (row.textId) {
        // An empty text id is still text, not NULL.
        const QString id = QString::fromUtf8(row.idText);
        unread.id = id.isNull() ? QStringLiteral("") : id;
    } else {
        unread.id = row.rawId;
    }
    unread.typeName = row.textType ? QVariant(row.typeName) : row.rawType;
    // Copied: the row's bytes are freed after the load.
    if (row.dataClass == 3)
        unread.data = QString::fromUtf8(row.data);
    else if (row.dataClass == 4)
        unread.data = row.data.isEmpty() ? QByteArray("", 0) : row.data.toByteArray();
    else
        unread.data = row.rawData;
    return unread;
}

// Work lists are cut into chunks of 2048 items, or n/16 for long lists, so
// progress can be reported between chunks without starving the pool.
qsizetype chunkSize(qsizetype n)
{
    return n > 32783 ? n / 16 : 2048;
}

// A document holds few types among many rows: rows of one type share one
// type-name string instead of each decoding its own.
class TypeNames
{
public:
    QString name(QByteArrayView utf8)
    {
        if (m_last < m_names.size() && m_names[m_last].first == utf8)
            return m_names[m_last].second;
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i].first == utf8) {
                m_last = i;
                return m_names[i].second;
            }
        }
        QString name = QString::fromUtf8(utf8);
        if (m_names.size() < kMaxShared) {
            m_last = m_names.size();
            m_names.emplace_back(utf8.toByteArray(), name);
        }
        return name;
    }

private:
    static constexpr size_t kMaxShared = 256;
    std::vector<std::pair<QByteArray, QString>> m_names;
    size_t m_last = 0;
};

// One row and the object made from it on the pool: null for a row whose
// type name is not text or names no registered type.
struct FillItem
{
    Row *row;
    QThread *home; // the loading thread, which will own the object
    std::unique_ptr<DocumentObject> object;
    // Read off the object where it was made, so that the loading thread need
    // not touch it before adding it.
    UniqueId id = UniqueId::createNull();
    bool regenerable = false; // has generated geometry rebuilt after the load
};

// Objects whose generated geometry is rebuilt once they are in the document.
bool hasGeneratedGeometry(const DocumentObject *object)
{
    return qobject_cast<const StageObject *>(object) || qobject_cast<const ComputedGeometryObject *>(object);
}

// Makes and fills the row's object where its row is decoded, then hands it
// to the loading thread: an object made on the pool would otherwise keep a
// pool thread as its own, and its signals would be queued there.
void makeAndFill(FillItem &item)
{
    Row &row = *item.row;
    if (!row.textType)
        return;
    // Ids are parsed here, off the creating thread; collisions are settled
    // when the objects are added, in row order.
    const QByteArray data = row.data.isEmpty() ? QByteArray() : QByteArray::fromRawData(row.data.data(), row.data.size());
    item.object = objectFromRow(row.typeName,
                                row.textId ? UniqueId::fromString(QString::fromUtf8(row.idText)) : UniqueId::createNull(),
                                data);
    if (!item.object)
        return;
    item.id = item.object->id();
    item.regenerable = hasGeneratedGeometry(item.object.get());
    if (item.object->thread() != item.home)
        item.object->moveToThread(item.home);
}

// About what a loaded object and its values take on the heap.
constexpr size_t kHeapBytesPerObject = 4096;

// How many objects ahead a pass over freshly made objects fetches.
constexpr qsizetype kPrefetchAhead = 8;

// The lines adding an object to its document writes: its owner and its id.
void prefetchForAdding(const DocumentObject *object)
{
    __builtin_prefetch(static_cast<const AttributeContainer *>(object), 1);
    __builtin_prefetch(&object->id(), 1);
}

// k of "report after every k-th item" for loops of n items.
qsizetype reportStep(qsizetype n, qsizetype threshold, qsizetype parts)
{
    return n > threshold ? n / parts : 1;
}

Document::FrameView frameViewFromJson(const QJsonObject &object)
{
    Document::FrameView view;
    view.valid = true;
    view.is3D = object.value(QLatin1String("is3D")).toBool(false);
    view.hasCam = object.value(QLatin1String("hasCam")).toBool(false);
    view.cx = object.value(QLatin1String("cx")).toDouble(0.0);
    view.cy = object.value(QLatin1String("cy")).toDouble(0.0);
    view.zoom = object.value(QLatin1String("zoom")).toDouble(1.0);
    view.rot = object.value(QLatin1String("rot")).toDouble(0.0);
    view.tx = object.value(QLatin1String("tx")).toDouble(0.0);
    view.ty = object.value(QLatin1String("ty")).toDouble(0.0);
    view.tz = object.value(QLatin1String("tz")).toDouble(0.0);
    view.yaw = object.value(QLatin1String("yaw")).toDouble(45.0);
    view.pitch = object.value(QLatin1String("pitch")).toDouble(-35.264);
    view.dist = object.value(QLatin1String("dist")).toDouble(10000.0);
    view.ortho = object.value(QLatin1String("ortho")).toBool(false);
    return view;
}

} // namespace

bool DocumentStore::load(Document *doc, bool loadUndoStacks, bool registerLinks)
{
    if (!m_db.isOpen()) {
        m_lastError = QStringLiteral("No database open");
        return false;
    }
    if (!doc) {
        m_lastError = QStringLiteral("No document to load into");
        return false;
    }
    qDebug() << "DocumentStore: loading" << m_path;
    // Mapped, the file reads faster than page by page; left mapped, every
    // page read stays in the program's memory while the document is open,
    // as much as a rig's file is large. The pages the read leaves in the
    // connection's cache are let go too. Tuning only, as at the open.
    const auto unmap = qScopeGuard([this] {
        m_db.exec(QStringLiteral("PRAGMA mmap_size = 0"));
        m_db.exec(QStringLiteral("PRAGMA shrink_memory"));
    });
    const int trace = qEnvironmentVariableIntValue("VRO_TRACE_STORELOAD");
    QElapsedTimer timer;
    timer.start();
    LoadStats stats;

    // Reading the rows.
    qsizetype rowCount = 0;
    if (m_progressCallback) {
        Stmt count(m_db, QStringLiteral("SELECT COUNT(*) FROM objects"));
        if (count.isPrepared() && count.step() == Stmt::Row)
            rowCount = count.columnInt64(0);
        report(0, 0.0, QStringLiteral("Reading document\u2026"));
    }
    // The objects are made, decoded and filled on the pool chunk by chunk,
    // each where its row is decoded, while this thread reads the rows of the
    // next chunk. A row's decoded map is freed by the thread that built it,
    // right after filling, so the maps never pile up and their memory is
    // reused by the next row. The objects are in no document yet: nothing is
    // recorded or signalled, and each object and row is touched by one thread
    // at a time. Rows stay where they were read (a deque never moves them)
    // while the pool reads them.
    struct FillChunk
    {
        qsizetype begin = 0;
        std::vector<FillItem> items;
        QFuture<void> filling;
        // The bytes the chunk's rows point into, held until it is filled:
        // a rig's rows, all held at once, took as much memory as its file.
        RowBytes bytes;
        bool bytesFreed = false;
        // The rows no object was made from, as read, in row order.
        std::vector<std::pair<size_t, Document::UnreadObject>> unreadRows;
    };
    // Only once the chunk is filled; a row that made no object is copied
    // first, to be written back as read.
    const auto freeBytes = [](FillChunk &fill) {
        if (fill.bytesFreed)
            return;
        fill.bytesFreed = true;
        for (size_t k = 0; k < fill.items.size(); ++k) {
            Row &row = *fill.items[k].row;
            if (!fill.items[k].object)
                fill.unreadRows.emplace_back(k, unreadObject(row));
            row.idText = {};
            row.data = {};
        }
        fill.bytes = RowBytes();
    };
    RowBytes readBytes;
    auto rowStore = std::make_shared<RowStore>();
    std::deque<Row> &rows = rowStore->rows;
    std::vector<std::unique_ptr<FillChunk>> fills;
    qint64 createNs = 0;
    QThread *const home = QThread::currentThread();
    const auto startFill = [&](qsizetype begin, qsizetype end) {
        auto fill = std::make_unique<FillChunk>();
        fill->begin = begin;
        fill->bytes = std::move(readBytes);
        fill->items.reserve(size_t(end - begin));
        for (qsizetype i = begin; i < end; ++i)
            fill->items.push_back({&rows[size_t(i)], home, nullptr});
        if (fill->items.size() > 255) {
            // The pool's copy of the function is made after this mark:
            // it carries nothing, all it needs is in the items.
            const size_t share = fill->items.size() * kHeapBytesPerObject
                                 / size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
            const std::uint64_t generation = nextThreadHeapGeneration();
            handOver(&PoolTokens::started);
            fill->filling = QtConcurrent::map(fill->items, [share, generation](FillItem &item) {
                takeOver(&PoolTokens::started);
                reserveThreadHeap(share, generation);
                makeAndFill(item);
                handOver(&PoolTokens::done);
            });
        } else {
            const qint64 createStart = timer.nsecsElapsed();
            for (FillItem &item : fill->items)
                makeAndFill(item);
            createNs += timer.nsecsElapsed() - createStart;
        }
        fills.push_back(std::move(fill));
    };
    {
        // This thread, reading, counts as one of the pool's: the pool runs one
        // fewer of its own meanwhile, so reading is not crowded out by the
        // decoding it feeds. A pool of one or two keeps all of its threads.
        QThreadPool *const pool = QThreadPool::globalInstance();
        bool reserved = pool->maxThreadCount() > 2;
        if (reserved)
            pool->reserveThread();
        const auto release = [pool, &reserved] {
            if (std::exchange(reserved, false))
                pool->releaseThread();
        };
        const auto released = qScopeGuard(release);
        TypeNames typeNames;
        Stmt select(m_db, QStringLiteral("SELECT id, type_name, data FROM objects"));
        if (!select.isPrepared()) {
            m_lastError = select.lastError();
            return false;
        }
        const qsizetype step = reportStep(rowCount, 127, 64);
        // Without a count, chunks of a fixed size keep the pool fed.
        const qsizetype chunk = rowCount > 0 ? chunkSize(rowCount) : 4096;
        qsizetype begin = 0;
        int rc;
        m_rowKeys.clear();
        while ((rc = select.step()) == Stmt::Row) {
            m_rowKeys.insert(rowKey(select.columnView(0)));
            Row &row = rows.emplace_back();
            row.textId = select.columnType(0) == 3;
            row.textType = select.columnType(1) == 3;
            if (row.textId)
                row.idText = readBytes.copy(select.columnTextView(0));
            else
                row.rawId = select.columnValue(0);
            if (row.textType)
                row.typeName = typeNames.name(select.columnView(1));
            else
                row.rawType = select.columnValue(1);
            row.dataClass = select.columnType(2);
            if (row.dataClass == 3 || row.dataClass == 4)
                row.data = readBytes.copy(select.columnView(2));
            else
                row.rawData = select.columnValue(2);
            const qsizetype read = qsizetype(rows.size());
            if (m_progressCallback && rowCount > 0 && read % step == 0)
                report(0, double(read) / double(rowCount), QStringLiteral("Reading document\u2026"));
            if (read - begin == chunk) {
                startFill(begin, read);
                begin = read;
                for (const auto &fill : fills) {
                    if (!fill->bytesFreed && fill->filling.isFinished()) {
                        takeOver(&PoolTokens::done);
                        freeBytes(*fill);
                    }
                }
            }
        }
        if (rc == Stmt::Error) {
            // Nothing the pool holds may outlive the rows it reads; the
            // reserved thread is given back first, so that all of it runs.
            release();
            for (const auto &fill : fills)
                fill->filling.waitForFinished();
            takeOver(&PoolTokens::done);
            m_lastError = select.lastError();
            return false;
        }
        if (begin < qsizetype(rows.size()))
            startFill(begin, qsizetype(rows.size()));
    }
    // Objects made on this thread while reading count as building.
    const qint64 createdWhileReading = createNs;
    const qint64 objectsStart = timer.nsecsElapsed();
    stats.sqlNs = objectsStart - createdWhileReading;
    const qsizetype n = qsizetype(rows.size());
    const QString readingObjects = QStringLiteral("Reading objects\u2026");
    // The rows are all read before the first chunk is waited for, so the
    // reading phase reports each chunk's share here, in order.
    report(1, 0.0, readingObjects);
    for (const auto &fill : fills) {
        const qsizetype end = fill->begin + qsizetype(fill->items.size());
        if (end < n)
            report(1, double(end) / double(n), readingObjects);
    }
    std::vector<Document::UnreadObject> unread;
    const QString rebuilding = QStringLiteral("Rebuilding objects\u2026");
    report(2, 0.0, rebuilding);
    // The objects of each chunk are added to the document, on this thread,
    // as soon as the chunk is filled, while the pool fills the later ones.
    QHash<QString, qint64> perType;
    const size_t before = doc->objects().size();
    doc->reserveObjects(before + size_t(n));
    // Objects to rebuild geometry for, in document order.
    std::vector<DocumentObject *> regenerable;
    for (size_t i = 0; i < before; ++i)
        if (hasGeneratedGeometry(doc->objects()[i].get()))
            regenerable.push_back(doc->objects()[i].get());
    qsizetype m = 0; // objects added
    qint64 waitNs = 0;
    {
        const qsizetype step = reportStep(n, 63, 32);
        // Filling and adding each take half of the phase: the chunks are
        // filled and added in turn, so separate ranges for the two would
        // send the bar back at every chunk; one measure over both keeps
        // it moving forward.
        const double span = 2.0 * double(std::max<qsizetype>(1, n));
        qsizetype filled = 0;
        // Rows of one type come in runs: the count of a run is added at once.
        const QString *runType = nullptr;
        qint64 run = 0;
        for (const auto &fill : fills) {
            const qint64 waitStart = timer.nsecsElapsed();
            fill->filling.waitForFinished();
            takeOver(&PoolTokens::done);
            freeBytes(*fill);
            waitNs += timer.nsecsElapsed() - waitStart;
            size_t nextUnread = 0;
            filled += qsizetype(fill->items.size());
            report(2, 0.05 + 0.95 * double(filled + m) / span, rebuilding);
            const size_t count = fill->items.size();
            for (size_t k = 0; k < count; ++k) {
                FillItem &item = fill->items[k];
                // The objects were made on other threads; what adding writes
                // is fetched ahead so the misses overlap.
                if (k + size_t(kPrefetchAhead) < count)
                    if (const DocumentObject *next = fill->items[k + size_t(kPrefetchAhead)].object.get())
                        prefetchForAdding(next);
                if (!item.object) {
                    // Said here, in row order, as a failed creation says it,
                    // without asking the factory again.
                    if (item.row->textType)
                        DocumentObjectFactory::warnUnknownType(item.row->typeName);
                    qWarning() << "DocumentStore::load: keeping a row of unknown type" << item.row->typeName;
                    if (nextUnread < fill->unreadRows.size() && fill->unreadRows[nextUnread].first == k)
                        unread.push_back(std::move(fill->unreadRows[nextUnread++].second));
                    continue;
                }
                // Ids that parse alike (case, braces), null and unreadable ones
                // would collide at the next save: each such object gets a fresh id.
                if (item.id.isNull() || doc->objectById(item.id)) {
                    UniqueId id;
                    while (doc->objectById(id))
                        id = UniqueId();
                    item.object->setId(id);
                    ++stats.reidentifiedCount;
                }
                const QString &type = item.row->typeName;
                if (!runType || !runType->isSharedWith(type)) {
                    if (runType)
                        perType[*runType] += run;
                    runType = &type;
                    run = 0;
                }
                ++run;
                if (item.regenerable)
                    regenerable.push_back(item.object.get());
                doc->addObject(std::move(item.object));
                ++m;
                if (m_progressCallback && m % step == 0)
                    report(2, 0.05 + 0.95 * double(filled + m) / span, rebuilding);
            }
        }
        if (runType)
            perType[*runType] += run;
        fills.clear();
    }
    stats.parseNs = waitNs;
    stats.createNs = createNs;
    stats.addNs = timer.nsecsElapsed() - objectsStart - waitNs;
    for (auto it = perType.cbegin(); it != perType.cend(); ++it)
        lifecycle::count((QByteArrayLiteral("load.type.") + it.key().toLatin1()).constData(), it.value());
    stats.buildNs = timer.nsecsElapsed() - stats.sqlNs - stats.parseNs;
    qint64 mark = timer.nsecsElapsed();


    // Rows the program cannot represent go back into the file at the next
    // save. Their ids must not collide with what that save writes either.
    if (!unread.empty()) {
        QSet<QString> texts;
        texts.reserve(qsizetype(doc->objects().size() + unread.size()));
        for (const auto &object : doc->objects())
            texts.insert(object->id().toString());
        std::vector<Document::UnreadObject> kept;
        kept.reserve(unread.size());
        for (Document::UnreadObject &row : unread) {
            if (row.id.typeId() == QMetaType::QString && !insertNew(texts, row.id.toString())) {
                QString fresh;
                do
                    fresh = UniqueId().toString();
                while (!insertNew(texts, fresh));
                row.id = fresh;
                ++stats.reidentifiedCount;
            }
            kept.push_back(std::move(row));
        }
        stats.unreadRowCount = int(kept.size());
        doc->setUnreadObjects(std::move(kept));
    } else {
        doc->setUnreadObjects({});
    }
    if (stats.reidentifiedCount > 0 || stats.unreadRowCount > 0)
        qWarning() << "DocumentStore::load:" << stats.reidentifiedCount << "object(s) given a fresh id,"
                   << stats.unreadRowCount << "row(s) of unknown type kept";

    const QString linking = QStringLiteral("Linking objects\u2026");
    report(3, 0.0, linking);
    doc->setLinkDependenciesDeferred(true);

    // Resolving link pointers: only look-ups by id while nothing is added.
    // Each block of objects also lists the links it resolved, so that their
    // registration on this thread reads no object.
    {
        std::vector<DocumentObject *> objects;
        objects.reserve(doc->objects().size());
        for (const auto &object : doc->objects())
            objects.push_back(object.get());
        const qsizetype count = qsizetype(objects.size());
        const qsizetype chunk = chunkSize(count);
        constexpr qsizetype kBlock = 256;
        struct Block
        {
            qsizetype begin;
            qsizetype end;
            std::vector<Document::LinkEdge> *edges;
        };
        // One list per block, in object order. Blocks point into it, so it
        // is reserved for every block at once: at most one partial per chunk.
        std::vector<std::vector<Document::LinkEdge>> edges;
        const qsizetype chunks = count > 0 ? (count + chunk - 1) / chunk : 0;
        edges.reserve(size_t(count / kBlock + chunks));
        const auto resolveBlock = [&objects, doc](Block &block) {
            std::vector<UniqueId> targets;
            for (qsizetype i = block.begin; i < block.end; ++i) {
                DocumentObject *object = objects[size_t(i)];
                object->forEachLinkAttribute([&](Attribute *link) {
                    link->resolveLinkPointers(doc);
                    link->appendLinkTargets(targets);
                });
                for (const UniqueId &target : targets)
                    block.edges->emplace_back(object->id(), target);
                targets.clear();
            }
        };
        std::vector<Block> blocks;
        for (qsizetype begin = 0; begin < count; begin += chunk) {
            const qsizetype end = std::min(count, begin + chunk);
            blocks.clear();
            for (qsizetype b = begin; b < end; b += kBlock)
                blocks.push_back({b, std::min(end, b + kBlock), &edges.emplace_back()});
            if (end - begin > 255)
                blockingMapHandedOver(QThreadPool::globalInstance(), blocks, resolveBlock);
            else
                std::for_each(blocks.begin(), blocks.end(), resolveBlock);
            if (end < count)
                report(3, double(end) / double(count), linking);
        }
        // A registration left for later takes them then.
        if (registerLinks)
            doc->registerLinkEdges(edges);
        else
            doc->keepLinkEdges(std::move(edges));
    }
    stats.linkNs = timer.nsecsElapsed() - mark;
    // The row data is no longer needed; free it off this thread, once the
    // links are registered: freeing it meanwhile made resolving and
    // registering them about twice as slow. Only the task holds them, so
    // they are never freed here should it finish first.
    {
        static char released = 0;
        QRunnable *task = QRunnable::create([release = std::move(rowStore)]() mutable {
            takeOver(&released);
            release.reset();
        });
        handOver(&released);
        QThreadPool::globalInstance()->start(task);
    }
    mark = timer.nsecsElapsed();

    // Scene objects without a sort key get one here.
    const QString geometry = QStringLiteral("Rebuilding geometry\u2026");
    report(4, 0.0, geometry);
    const qsizetype docCount = qsizetype(doc->objects().size());
    const qsizetype docStep = reportStep(docCount, 63, 32);
    for (qsizetype i = 0; i < docCount; ++i) {
        if (i + kPrefetchAhead < docCount)
            __builtin_prefetch(doc->objects()[size_t(i + kPrefetchAhead)].get());
        doc->objects()[size_t(i)]->onAssignedToContainer();
        if (m_progressCallback && (i + 1) % docStep == 0)
            report(4, 0.3 * double(i + 1) / double(std::max<qsizetype>(1, docCount)), geometry);
    }
    stats.sortKeyNs = timer.nsecsElapsed() - mark;

    regenerateGeometry(doc, regenerable, docStep, geometry);

    report(4, 0.6, QStringLiteral("Loading embedded assets\u2026"));
    mark = timer.nsecsElapsed();
    if (!m_assetStore.load(m_db)) {
        m_lastError = m_assetStore.lastError();
        return false;
    }
    // A file whose bin holds what an object still names (written by a
    // build that kept no bin list) must not lose it.
    restoreRecycledAssetsInUse(*doc, m_assetStore);
    stats.assetNs = timer.nsecsElapsed() - mark;

    mark = timer.nsecsElapsed();
    if (loadUndoStacks && !loadUndoRedoStacks(doc))
        return false;
    stats.stackNs = timer.nsecsElapsed() - mark;

    m_assetCatalog.clear();
    restoreMetadata(doc);

    stats.objectCount = int(m);
    m_loadStats = stats;
    if (trace != 0) {
        auto ms = [](qint64 ns) { return double(ns) / 1e6; };
        qDebug().nospace() << "storeload sub-phases (" << stats.objectCount << " objs): sql(read) "
                           << ms(stats.sqlNs) << " | parse(parallel) " << ms(stats.parseNs) << " | build "
                           << ms(stats.buildNs) << " | link " << ms(stats.linkNs) << " | sortkey "
                           << ms(stats.sortKeyNs) << " | asset " << ms(stats.assetNs) << " | undo/redo stack "
                           << ms(stats.stackNs) << " ms";
    }
    qDebug() << "DocumentStore: load complete -" << doc->objects().size() << "object(s),"
             << m_assetStore.allAssets().size() << "asset(s)," << doc->undoStackNames().size() << "undo +"
             << doc->redoStackNames().size() << "redo";
    doc->setModified(false);
#if defined(__GLIBC__)
    // The objects were made on the pool's threads, whose heaps keep what the
    // rows' decoding freed there: nothing this thread allocates later reuses
    // it, so it is handed back to the system instead.
    malloc_trim(0);
#endif
    return true;
}

void DocumentStore::regenerateGeometry(Document *doc, const std::vector<DocumentObject *> &candidates, qsizetype step,
                                       const QString &caption)
{
    const bool suppressed = doc->isUndoSuppressed();
    doc->setUndoSuppressed(true);
    const qsizetype count = qsizetype(doc->objects().size());
    size_t next = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Generated meshes are not stored; they are rebuilt here. Only the
        // objects known to have them are looked at.
        DocumentObject *object = doc->objects()[size_t(i)].get();
        if (next < candidates.size() && candidates[next] == object) {
            ++next;
            if (auto *stage = qobject_cast<StageObject *>(object)) {
                stage->regenerateGeometry();
            } else if (auto *pair = qobject_cast<ComputedGeometryObject *>(object)) {
                const SceneObject3D *mesh = pair->threeD();
                if (mesh && mesh->meshAssetId().isEmpty())
                    pair->regenerateMesh();
            }
        }
        if (m_progressCallback && (i + 1) % step == 0)
            report(4, 0.3 + 0.3 * double(i + 1) / double(std::max<qsizetype>(1, count)), caption);
    }
    doc->setUndoSuppressed(suppressed);
}

bool DocumentStore::loadUndoRedoStacks(Document *doc)
{
    if (!m_db.isOpen()) {
        m_lastError = QStringLiteral("No database open");
        return false;
    }
    return loadStack(doc, true) && loadStack(doc, false);
}

bool DocumentStore::loadStack(Document *doc, bool undo)
{
    const QString table = undo ? QStringLiteral("undo_stack") : QStringLiteral("redo_stack");
    Stmt select(m_db, QStringLiteral("SELECT data FROM %1 ORDER BY position ASC").arg(table));
    if (!select.isPrepared()) {
        m_lastError = select.lastError();
        return false;
    }
    int rc;
    while ((rc = select.step()) == Stmt::Row) {
        const QJsonDocument json = QJsonDocument::fromJson(select.columnText(0).toUtf8());
        // A garbled entry is dropped rather than replayed as an empty step.
        if (!json.isObject())
            continue;
        std::unique_ptr<Transaction> transaction =
            Transaction::fromVariantMap(decodeNonFiniteNumbers(json.toVariant()).toMap());
        if (!transaction)
            continue;
        if (undo)
            doc->pushUndoTransaction(std::move(transaction));
        else
            doc->pushRedoTransaction(std::move(transaction));
    }
    if (rc == Stmt::Error) {
        m_lastError = select.lastError();
        return false;
    }
    return true;
}

void DocumentStore::restoreMetadata(Document *doc)
{
    Stmt select(m_db, QStringLiteral("SELECT key, value FROM metadata"));
    if (!select.isPrepared())
        return;
    Document::ViewState2D view2D;
    Document::ViewState3D view3D;
    bool seen2D = false;
    bool seen3D = false;
    while (select.step() == Stmt::Row) {
        const QString key = select.columnText(0);
        const QString value = select.columnText(1);
        if (key == QLatin1String("asset_catalog")) {
            m_assetCatalog.fromJson(value);
            continue;
        }
        if (key == QLatin1String("view_frames")) {
            const QJsonDocument json = QJsonDocument::fromJson(value.toUtf8());
            if (!json.isArray())
                continue;
            const QJsonArray frames = json.array();
            for (int slot = 0; slot < 4 && slot < frames.size(); ++slot) {
                const QJsonObject object = frames.at(slot).toObject();
                if (object.value(QLatin1String("valid")).toBool(false))
                    doc->setFrameView(slot, frameViewFromJson(object));
            }
            continue;
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        // "nan" and "inf" read as numbers, but no view stands there.
        if (!ok || !std::isfinite(number))
            continue;
        if (key == QLatin1String("view_center_x")) {
            view2D.centerX = number;
        } else if (key == QLatin1String("view_center_y")) {
            view2D.centerY = number;
        } else if (key == QLatin1String("view_rotation")) {
            view2D.rotation = number;
        } else if (key == QLatin1String("view_zoom")) {
            view2D.zoom = number;
            seen2D = true;
        } else if (key == QLatin1String("view3d_target_x")) {
            view3D.targetX = number;
        } else if (key == QLatin1String("view3d_target_y")) {
            view3D.targetY = number;
        } else if (key == QLatin1String("view3d_target_z")) {
            view3D.targetZ = number;
        } else if (key == QLatin1String("view3d_yaw")) {
            view3D.yaw = number;
        } else if (key == QLatin1String("view3d_pitch")) {
            view3D.pitch = number;
        } else if (key == QLatin1String("view3d_dist")) {
            view3D.distance = number;
            seen3D = true;
        } else if (key == QLatin1String("view3d_ortho")) {
            view3D.ortho = number != 0;
        } else if (key == QLatin1String("view3d_render_mode")) {
            // Shaded or hidden line; anything else keeps the default.
            if (number == 0.0 || number == 1.0)
                doc->setViewRenderMode(int(number));
        } else if (key == QLatin1String("view_split_layout")) {
            // Truncated toward zero; a value no int can hold is ignored.
            if (std::trunc(number) >= double(std::numeric_limits<int>::min())
                && std::trunc(number) <= double(std::numeric_limits<int>::max()))
                doc->setSplitLayout(int(number));
        }
    }
    if (seen2D) {
        view2D.valid = true;
        doc->setViewState2D(view2D);
    }
    if (seen3D && view3D.distance > 0) {
        view3D.valid = true;
        doc->setViewState3D(view3D);
    }
}

} // namespace VRO
