#include "exchange/gdtf/ContentHash.h"
#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/gdtf/GdtfLibraryRows.h"

#include "mesh/model/BalsamConverter.h"
#include "platform/files/PlainFile.h"
#include "storage/UserLibraryStore.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace VRO {

namespace {

// Conversions are whole processes: more than this at once only thrashes, and
// a value from the command line must never reach the arithmetic below unbounded.
constexpr int kMaxJobs = 64;
// As the interactive importers allow.
constexpr qint64 kMaxGdtfBytes = 512ll << 20;
constexpr qint64 kMaxBytesInFlight = 1ll << 30;
// A commit costs syncs to disk; a crash loses what is not committed.
constexpr qsizetype kFilesPerCommit = 32;
constexpr qint64 kCommitAfterMs = 1000;
// Within a commit's own delay: the library's write lock is held as long
// when no converter is free.
constexpr int kShortConverterWaitMs = 250;

struct Note
{
    QString file;
    QString message;
};

struct Consumer
{
    QString assetId;
    QString meshKey;
};

struct ConvOut
{
    QByteArray contentKey;
    QHash<QString, QByteArray> files;
    // Started before any file asked for it (MeshScheduler::startEarly).
    bool early = false;
};

// A conversion started before the file that needs it is written.
struct EarlyConversion
{
    QString format;
    bool claimed = false;
    bool finished = false;
    QHash<QString, QByteArray> files;
};

QStringList findFiles(const QString &source)
{
    const QFileInfo info(source);
    QStringList files;
    if (info.isDir()) {
        // Extensions in any letter case count.
        QDirIterator all(source, QDir::Files, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            if (path.endsWith(QLatin1String(".gdtf"), Qt::CaseInsensitive))
                files << QFileInfo(path).absoluteFilePath();
        }
        std::sort(files.begin(), files.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    } else if (info.isFile()) {
        files << info.absoluteFilePath();
    }
    return files;
}

// The conversions of one run: identical mesh bytes convert once, results come
// back to the main thread, which alone writes the library.
class MeshScheduler
{
public:
    MeshScheduler(UserLibraryStore &store, int jobs) : m_store(store), m_permits(2 * jobs)
    {
        m_pool.setMaxThreadCount(jobs);
    }

    int converted = 0;
    int reused = 0;
    int skippedInDb = 0;
    int failed = 0;
    // Ends the library's open batch, saying which files it lost if it fails.
    std::function<void()> commitEarly;

    void schedule(const GdtfLibraryImporter::PartJob &job)
    {
        if (m_store.hasBalsamOutput(job.assetId, job.meshKey)) {
            ++skippedInDb;
            return;
        }
        const QByteArray key = job.contentKey.isEmpty()
                                   ? sha256(job.bytes)
                                   : job.contentKey;
        const Consumer consumer{job.assetId, job.meshKey};
        const auto done = m_done.constFind(key);
        if (done != m_done.constEnd()) {
            const auto files = m_store.balsamOutput(done->assetId, done->meshKey);
            if (!files.isEmpty())
                m_store.storeBalsamOutput(job.assetId, job.meshKey, files);
            ++reused;
            return;
        }
        if (m_inFlight.contains(key)) {
            m_consumers[key].append(consumer);
            ++reused;
            return;
        }
        if (claimEarly(key, job.format, consumer))
            return;
        countAgain(key);
        m_inFlight.insert(key);
        m_consumers[key].append(consumer);
        if (!m_permits.tryAcquire() && !m_permits.tryAcquire(1, kShortConverterWaitMs)) {
            // Waiting long for a converter while holding the library's write
            // lock would stall every other writer: what the batch holds goes
            // first. A short wait is not worth the syncs of a commit.
            const bool batched = m_store.inBatch();
            if (batched)
                commitEarly();
            m_permits.acquire();
            if (batched)
                m_store.beginBatch();
        }
        start(key, job.bytes, job.format, false);
        drain();
    }

    // Converts a mesh of a file read but not yet written while a converter
    // is free, so that conversions run beside the making of rows instead of
    // after it; the result waits for schedule() to ask for it. Never waits.
    void startEarly(const QByteArray &key, const QByteArray &bytes, const QString &format)
    {
        if (key.isEmpty() || m_done.contains(key) || m_inFlight.contains(key) || m_early.contains(key)
            || !m_permits.tryAcquire())
            return;
        m_early.insert(key, EarlyConversion{format});
        start(key, bytes, format, true);
    }

    // A row rewritten by a later file of this run: conversions still waiting
    // for it, or done for it and since deleted by that import, no longer
    // belong to it.
    void forgetAsset(const QString &assetId)
    {
        for (auto &list : m_consumers)
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const Consumer &c) { return c.assetId == assetId; }),
                       list.end());
        for (auto it = m_done.begin(); it != m_done.end();) {
            if (it->assetId == assetId) {
                m_lost.insert(it.key());
                it = m_done.erase(it);
            } else {
                ++it;
            }
        }
    }

    void drain()
    {
        QList<ConvOut> finished;
        {
            QMutexLocker lock(&m_mutex);
            finished.swap(m_results);
        }
        // The results of one drain are stored in one transaction.
        const bool batched = !finished.isEmpty() && !m_store.inBatch() && m_store.beginBatch();
        for (ConvOut &c : finished) {
            if (c.early) {
                const auto early = m_early.find(c.contentKey);
                if (early == m_early.end())
                    continue;
                if (!early->claimed) {
                    early->finished = true;
                    early->files = std::move(c.files);
                    continue;
                }
                m_early.erase(early);
            }
            const QList<Consumer> consumers = m_consumers.take(c.contentKey);
            m_inFlight.remove(c.contentKey);
            const bool again = m_again.remove(c.contentKey);
            if (!c.files.isEmpty()) {
                for (const Consumer &who : consumers)
                    m_store.storeBalsamOutput(who.assetId, who.meshKey, c.files);
                if (!again)
                    ++converted;
            } else {
                ++failed;
            }
            if (!consumers.isEmpty())
                m_done.insert(c.contentKey, consumers.first());
            else
                m_lost.insert(c.contentKey);
        }
        if (batched)
            m_store.endBatch();
    }

    int inFlight() const { return int(m_inFlight.size()); }

    void finish()
    {
        m_pool.waitForDone();
        drain();
    }

private:
    void start(const QByteArray &key, const QByteArray &bytes, const QString &format, bool early)
    {
        m_pool.start([this, key, bytes, format, early] {
            ConvOut out{key, convertPartFiles(bytes, format), early};
            {
                QMutexLocker lock(&m_mutex);
                m_results.append(std::move(out));
            }
            m_permits.release();
        });
    }

    // Where schedule() would start a conversion: one started early for the
    // same bytes and format serves, counted as this conversion.
    bool claimEarly(const QByteArray &key, const QString &format, const Consumer &consumer)
    {
        const auto early = m_early.find(key);
        if (early == m_early.end() || early->format != format)
            return false;
        if (!early->finished) {
            early->claimed = true;
            countAgain(key);
            m_inFlight.insert(key);
            m_consumers[key].append(consumer);
            drain();
            return true;
        }
        const QHash<QString, QByteArray> files = std::move(early->files);
        m_early.erase(early);
        if (!files.isEmpty()) {
            m_store.storeBalsamOutput(consumer.assetId, consumer.meshKey, files);
            if (m_lost.remove(key))
                ++reused;
            else
                ++converted;
        } else {
            ++failed;
        }
        m_done.insert(key, consumer);
        return true;
    }

    // Bytes converted before whose files went with a row a later file of the
    // run rewrote: converting them again stands for the reuse a run that met
    // them in another order would have made, and is counted as one, so the
    // counts do not depend on which file was written first.
    void countAgain(const QByteArray &key)
    {
        if (m_lost.remove(key)) {
            ++reused;
            m_again.insert(key);
        }
    }

    UserLibraryStore &m_store;
    QThreadPool m_pool;
    QSemaphore m_permits;
    QMutex m_mutex;
    QList<ConvOut> m_results;
    QSet<QByteArray> m_inFlight;
    QHash<QByteArray, QList<Consumer>> m_consumers;
    QHash<QByteArray, Consumer> m_done;
    QHash<QByteArray, EarlyConversion> m_early;
    QSet<QByteArray> m_lost;
    QSet<QByteArray> m_again;
};

// Tells the GUI thread that a task of the pool has finished.
class Finished
{
public:
    quint64 count() const
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    void bump()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_one();
    }
    void waitPast(quint64 seen) const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_count != seen; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    quint64 m_count = 0;
};

// One file of a batch on its way through: read and hashed on the pool, then,
// unless the library holds it already, parsed, its rows made and its card
// painted on the pool; only a card drawn from the symbol is made on the GUI
// thread.
struct BatchFile
{
    int index = 0;
    QString path;
    qint64 heldBytes = 0;
    QString readError;
    QString shortError;
    QByteArray bytes;
    QString signature;
    GdtfImporter::GdtfFixture fixture;
    // The library row the file writes, known once it is parsed (or found
    // unchanged): files of one row are written in the files' order.
    QString libraryId;
    QString parseException;
    QHash<QString, QByteArray> meshKeys;
    std::promise<void> readPromise;
    std::future<void> read = readPromise.get_future();
    // Read and looked up in the library: an unchanged file is not parsed.
    bool checked = false;
    std::promise<void> parsedPromise;
    // Valid once its parsing is started.
    std::future<void> parsed;
    // Its rows are made, or left to write().
    bool dispatched = false;
    gdtf_detail::LibraryRows rows;
    // Valid once its rows are made on the pool.
    std::promise<void> preparedPromise;
    std::future<void> prepared;
    // Written to the library, maybe before files ahead of it; what that
    // printed and counted is reported in the files' order.
    bool written = false;
    QString outText;
    QString errText;
    QList<Note> failures;
    QList<Note> skipped;
    QList<Note> incomplete;
    QList<Note> noted;
    int imported = 0;
    int unchanged = 0;
    // Went through the import (not stopped as unreadable, not a .gdtf file
    // or unchanged): only such files report progress.
    bool attempted = false;
};

void readOrThrow(BatchFile &file)
{
    const Files::PlainRead read = Files::readPlainFile(file.path, kMaxGdtfBytes, &file.bytes);
    if (read == Files::PlainRead::TooLarge) {
        file.readError = QStringLiteral("too large (over %1 MB)").arg(kMaxGdtfBytes >> 20);
        file.shortError = QStringLiteral("too large");
    } else if (read != Files::PlainRead::Ok) {
        file.readError = QStringLiteral("unreadable: %1").arg(Files::plainReadReason(read, kMaxGdtfBytes));
        file.shortError = QStringLiteral("unreadable");
    } else {
        file.signature = GdtfLibraryImporter::sourceSignature(file.bytes);
    }
}

void parseOrThrow(BatchFile &file)
{
    file.fixture = GdtfImporter::parse(file.bytes, nullptr, true);
    file.libraryId = GdtfLibraryImporter::libraryId(file.fixture);
    file.meshKeys = gdtf_detail::meshContentKeys(file.fixture);
}

// Runs `work`; what it throws becomes the error text returned, and
// nothing escapes: empty when it ran to the end.
template <typename Work>
QString exceptionText(Work &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        return QStringLiteral("exception: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
    return {};
}

// On a pool thread: nothing may escape these, and the GUI thread waits for
// them.
void readAndHash(BatchFile &file)
{
    file.parseException = exceptionText([&] { readOrThrow(file); });
    file.readPromise.set_value();
}

void parse(BatchFile &file)
{
    file.parseException = exceptionText([&] { parseOrThrow(file); });
    file.parsedPromise.set_value();
}

// The file's rows. Off the GUI thread, rows that need it are left unmade
// and the fixture kept for the GUI thread to make them.
void prepare(BatchFile &file, bool offGuiThread)
{
    if (!file.parseException.isEmpty()) {
        file.rows.result.error = file.parseException;
        return;
    }
    const QString error = exceptionText([&] {
        file.rows = gdtf_detail::prepareLibraryRows(std::move(file.fixture), true, offGuiThread);
        if (file.rows.needsGuiThread) {
            file.fixture = std::move(file.rows.fixture);
            file.rows = gdtf_detail::LibraryRows();
            return;
        }
        file.rows.meshKeys = std::move(file.meshKeys);
    });
    if (!error.isEmpty()) {
        file.rows = gdtf_detail::LibraryRows();
        file.rows.result.error = error;
    }
}

// Pool priorities: a file's rows before any file's reading, larger files
// first within each.
constexpr int kPreparePriority = 1 << 24;

int taskPriority(qint64 bytes)
{
    return int(std::clamp<qint64>(bytes >> 10, 0, kPreparePriority - 1));
}

// On a pool thread, with mesh caches of its own.
void prepareOnWorker(BatchFile &file)
{
    try {
        gdtf_detail::BatchMeshCaches caches;
        prepare(file, true);
    } catch (...) {
        // Caches that could not be made: write() makes the rows.
        file.rows = gdtf_detail::LibraryRows();
    }
}

} // namespace

int GdtfLibraryImporter::runBatch(const QString &source, const QString &outDb, int jobs, QTextStream *outStream,
                                  QTextStream *errStream)
{
    QTextStream stdOut(stdout);
    QTextStream stdErr(stderr);
    QTextStream &out = outStream ? *outStream : stdOut;
    QTextStream &err = errStream ? *errStream : stdErr;

    if (source.isEmpty()) {
        err << "Usage: Tarnwick --gdtf-to-library <file.gdtf | directory> [--out-db <user_assets.db>]\n";
        err.flush();
        return 64;
    }
    const QStringList files = findFiles(source);
    if (files.isEmpty()) {
        err << "No .gdtf files found at: " << source << "\n";
        err.flush();
        return 66;
    }
    UserLibraryStore store;
    if (!store.open(outDb)) {
        err << "Failed to open " << (outDb.isEmpty() ? "user library" : "output db") << ": " << store.lastError()
            << "\n";
        err.flush();
        return 74;
    }
    out << "Importing " << files.size() << " GDTF file(s) into " << store.path() << "\n";
    out.flush();
    if (jobs < 1)
        jobs = QThread::idealThreadCount();
    jobs = std::clamp(jobs, 1, kMaxJobs);
    const bool converter = !BalsamConverter::executablePath().isEmpty();
    if (!converter)
        err << QStringLiteral("WARNING: balsam not found \u2014 3D meshes will NOT be pre-converted; fixtures still "
                              "import and placement converts on demand.\n");
    out << "Mesh conversion: up to " << jobs << " parallel job(s).\n";
    out.flush();
    err.flush();

#ifdef __GLIBC__
    // Every thread of the batch allocates in an arena of its own, which the
    // C library grows a page at a time, each step a change of the process's
    // mappings that stalls every other thread's page faults: arenas made
    // with room to spare grow rarely, and are not given back between files.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
    MeshScheduler meshes(store, jobs);
    QElapsedTimer clock;
    clock.start();
    QList<Note> failures;
    QList<Note> skipped;
    QList<Note> incomplete;
    QList<Note> noted;
    // By file; empty for a file not imported.
    QStringList importedLines(files.size());
    QHash<QString, QString> idMap;
    int imported = 0;
    int unchanged = 0;
    int stale = 0;

    // Files are read, hashed and (unless unchanged) parsed on the pool, and
    // their rows made and cards painted there; the library is written here,
    // one file at a time, each as soon as it is ready unless a file ahead of
    // it writes the same row: it ends as an import of one file at a time
    // leaves it, and what is printed keeps the files' order.
    gdtf_detail::prepareWorkerThreads();
    // Before the pool, whose end waits for the tasks that tell it.
    Finished finished;
    QThreadPool workers;
    workers.setMaxThreadCount(jobs);
    const qsizetype window = 2 * qsizetype(jobs);
    // In the files' order; any of them may be read or prepared first.
    std::deque<std::shared_ptr<BatchFile>> inFlight;
    qsizetype nextFile = 0;
    qsizetype unwritten = 0;
    // Files in flight are held whole: their bytes are bounded as well.
    qint64 bytesInFlight = 0;
    const auto readAhead = [&] {
        while (nextFile < files.size() && unwritten < window) {
            const qint64 size = std::clamp<qint64>(QFileInfo(files[nextFile]).size(), 0, kMaxGdtfBytes);
            if (bytesInFlight > 0 && bytesInFlight + size > kMaxBytesInFlight)
                return;
            auto file = std::make_shared<BatchFile>();
            file->index = int(++nextFile);
            file->path = files[nextFile - 1];
            file->heldBytes = size;
            bytesInFlight += size;
            // The largest files go first, whose making takes longest.
            workers.start(
                [file, &finished] {
                    readAndHash(*file);
                    finished.bump();
                },
                taskPriority(size));
            inFlight.push_back(std::move(file));
            ++unwritten;
        }
    };

    // The file's record when the library holds it at this version already;
    // not found otherwise.
    const auto unchangedRecord = [&](const QString &signature) {
        UserLibraryStore::SourceRecord record = store.sourceRecord(signature);
        if (record.found && !(record.importVersion == kImportPipelineVersion && store.hasAsset(record.assetId)))
            record.found = false;
        return record;
    };

    // The files whose rows the open batch holds: a commit that fails loses
    // them all, and each counts as failed. Each file's rows and source
    // record share a transaction, so whatever commits is whole files, and a
    // crash loses at most the files since the last commit.
    QStringList uncommitted;
    QElapsedTimer sinceCommit;
    const auto openGroup = [&] {
        if (!store.inBatch() && store.beginBatch())
            sinceCommit.start();
    };
    const auto commit = [&] {
        if (store.inBatch() && !store.endBatch())
            for (const QString &path : std::as_const(uncommitted)) {
                failures << Note{path, QStringLiteral("library writes not kept: %1").arg(store.lastError())};
                err << "  FAIL " << QFileInfo(path).fileName() << ": library writes not kept\n";
            }
        uncommitted.clear();
    };
    const auto commitIfDue = [&] {
        if (store.inBatch() && (uncommitted.size() >= kFilesPerCommit || sinceCommit.elapsed() >= kCommitAfterMs))
            commit();
    };
    meshes.commitEarly = commit;

    const auto write = [&](BatchFile &work) {
        const QString &path = work.path;
        const QString name = QFileInfo(path).fileName();
        QTextStream out(&work.outText);
        QTextStream err(&work.errText);
        if (!work.readError.isEmpty()) {
            work.failures << Note{path, work.readError};
            err << "  FAIL " << name << ": " << work.shortError << "\n";
        } else if (!path.endsWith(QLatin1String(".gdtf"), Qt::CaseInsensitive)) {
            work.skipped << Note{path, QStringLiteral("not a .gdtf file")};
            out << "  SKIP " << name << ": not a .gdtf file\n";
        } else if (const UserLibraryStore::SourceRecord record = unchangedRecord(work.signature); record.found) {
            work.unchanged = 1;
            if (record.thumbnailVersion != kThumbnailPipelineVersion)
                ++stale;
            idMap.insert(record.assetId, path);
        } else {
            work.attempted = true;
            if (!work.rows.ready && work.rows.result.error.isEmpty()) {
                const gdtf_detail::BatchMeshCaches caches;
                prepare(work, false);
            }
            QList<PartJob> jobList;
            Result result;
            // Files' rows, and the converted meshes stored while their own are
            // scheduled, reach the disk together, a group of files per commit
            // (see commitIfDue). A wait for a converter commits early.
            openGroup();
            const QString error = exceptionText([&] {
                result = gdtf_detail::storeLibraryRows(work.rows, work.bytes, &store, &jobList, work.signature);
                // Before its meshes are scheduled, whose wait for a converter
                // may commit the open batch.
                if (result.ok && store.inBatch())
                    uncommitted << path;
            });
            if (!error.isEmpty()) {
                result = Result();
                result.error = error;
            }
            if (!result.ok) {
                if (result.excluded) {
                    work.skipped << Note{path, result.error};
                    out << "  SKIP " << name << ": " << result.error << "\n";
                } else {
                    work.failures << Note{path, result.error};
                    err << "  FAIL " << name << ": " << result.error << "\n";
                }
            } else if (idMap.contains(result.assetId)) {
                const QString first = idMap.value(result.assetId);
                work.skipped << Note{path, QStringLiteral("duplicate fixture id %1 (first: %2) \u2014 row upserted, last file wins")
                                               .arg(result.assetId, first)};
                out << "  DUP  " << name << "  (same fixture id as " << QFileInfo(first).fileName() << ")\n";
                // The row now holds this file and its earlier converted meshes are
                // gone: convert this file's meshes for it.
                if (converter) {
                    meshes.forgetAsset(result.assetId);
                    for (const PartJob &job : jobList)
                        meshes.schedule(job);
                }
            } else {
                idMap.insert(result.assetId, path);
                work.imported = 1;
                const QString line = QStringLiteral("%1  [%2]%3%4  <- %5")
                                         .arg(result.name, result.folder,
                                              result.hasSymbol ? QStringLiteral("  +2D") : QString(),
                                              result.has3D ? QStringLiteral("  +3D") : QString(), name);
                importedLines[work.index - 1] = line;
                if (result.modelProblems.isEmpty()) {
                    out << "  OK   " << result.name << "  [" << result.folder << "]" << (result.hasSymbol ? "  +2D" : "")
                        << (result.has3D ? "  +3D" : "") << "\n";
                } else {
                    work.incomplete << Note{path, result.modelProblems.join(QStringLiteral("; "))};
                    out << "  WARN " << result.name << "  [" << result.folder << "]: "
                        << result.modelProblems.join(QStringLiteral("; ")) << "\n";
                }
                for (const QString &note : std::as_const(result.notes))
                    out << "  NOTE " << result.name << ": " << note << "\n";
                if (!result.notes.isEmpty())
                    work.noted << Note{path, result.notes.join(QStringLiteral("; "))};
                if (converter)
                    for (const PartJob &job : jobList)
                        meshes.schedule(job);
            }
            commitIfDue();
        }
        out.flush();
        err.flush();
        work.written = true;
        // Its bytes and rows are in the library now; only the report waits.
        work.bytes = QByteArray();
        work.rows = gdtf_detail::LibraryRows();
        work.fixture = GdtfImporter::GdtfFixture();
    };

    // In the files' order, whichever was written first: what each printed,
    // its notes, and the counts so far.
    const auto report = [&](BatchFile &work) {
        const int i = work.index;
        out << work.outText;
        err << work.errText;
        failures << work.failures;
        skipped << work.skipped;
        incomplete << work.incomplete;
        noted << work.noted;
        imported += work.imported;
        unchanged += work.unchanged;
        if (work.attempted && (i % 25 == 0 || i == files.size())) {
            out << "-- progress " << i << "/" << files.size() << "  (ok " << imported << ", unchanged " << unchanged
                << ", failed " << failures.size() << ", skipped " << skipped.size() << "; meshes conv "
                << meshes.converted << " reuse " << meshes.reused << " skip " << meshes.skippedInDb << " fail "
                << meshes.failed << "; " << clock.elapsed() / 1000 << "s)\n";
            out.flush();
            err.flush();
        }
    };

    // A file read: it is parsed on the pool unless it failed to read or the
    // library holds it at this version already, whose row is then known
    // without parsing; write() counts those.
    const auto check = [&](const std::shared_ptr<BatchFile> &file) {
        file->checked = true;
        if (!file->parseException.isEmpty() || !file->readError.isEmpty()
            || !file->path.endsWith(QLatin1String(".gdtf"), Qt::CaseInsensitive)) {
            file->dispatched = true;
            return;
        }
        if (const UserLibraryStore::SourceRecord record = unchangedRecord(file->signature); record.found) {
            file->libraryId = record.assetId;
            file->dispatched = true;
            return;
        }
        file->parsed = file->parsedPromise.get_future();
        // Ahead of every read, so that a file once read is done soon.
        workers.start(
            [file, &finished] {
                parse(*file);
                finished.bump();
            },
            taskPriority(file->heldBytes) + kPreparePriority);
    };

    // A file parsed: its rows are made on the pool unless the library holds
    // it at this version already (an earlier file of the run wrote the same
    // bytes); write() counts those.
    const auto dispatch = [&](const std::shared_ptr<BatchFile> &file) {
        file->dispatched = true;
        if (unchangedRecord(file->signature).found)
            return;
        if (converter)
            gdtf_detail::forEachMeshToConvert(file->fixture, [&](const GdtfImporter::GeoPart &p, const QString &format) {
                meshes.startEarly(file->meshKeys.value(p.modelFile), p.meshBytes, format);
            });
        file->prepared = file->preparedPromise.get_future();
        // Ahead of every read, so that a file once read is done soon.
        workers.start(
            [file, &finished] {
                prepareOnWorker(*file);
                file->preparedPromise.set_value();
                finished.bump();
            },
            taskPriority(file->heldBytes) + kPreparePriority);
    };
    const auto isReady = [](const std::future<void> &f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };

    for (;;) {
        const quint64 seen = finished.count();
        readAhead();
        for (const std::shared_ptr<BatchFile> &file : inFlight) {
            if (!file->checked && isReady(file->read))
                check(file);
            if (!file->dispatched && file->parsed.valid() && isReady(file->parsed))
                dispatch(file);
        }
        // A file ready is written unless a file ahead of it not written yet
        // may write the same row, or is not parsed, so that none can tell.
        bool wrote = false;
        QSet<QString> rowsAhead;
        bool unknownAhead = false;
        for (const std::shared_ptr<BatchFile> &file : inFlight) {
            if (file->written)
                continue;
            const bool ready = file->dispatched && (!file->prepared.valid() || isReady(file->prepared));
            if (ready && !unknownAhead && (file->libraryId.isEmpty() || !rowsAhead.contains(file->libraryId))) {
                write(*file);
                bytesInFlight -= file->heldBytes;
                --unwritten;
                wrote = true;
            } else if (!file->dispatched) {
                unknownAhead = true;
            } else if (!file->libraryId.isEmpty()) {
                rowsAhead.insert(file->libraryId);
            }
        }
        while (!inFlight.empty() && inFlight.front()->written) {
            report(*inFlight.front());
            inFlight.pop_front();
        }
        if (inFlight.empty() && nextFile >= files.size())
            break;
        // What was written made room in the window; otherwise the next step
        // is a task's.
        if (!wrote)
            finished.waitPast(seen);
    }
    commit();

    if (converter && meshes.inFlight() > 0) {
        out << "-- finishing mesh conversion (" << meshes.inFlight() << " unique mesh(es) still converting)...\n";
        out.flush();
    }
    meshes.finish();

    QString summary;
    QTextStream s(&summary);
    s << QStringLiteral("GDTF batch import \u2014 ") << QDateTime::currentDateTime().toString(Qt::ISODate) << "\n";
    s << "Source : " << QFileInfo(source).absoluteFilePath() << "\n";
    s << "Library: " << store.path() << "\n";
    s << "Files  : " << files.size() << "   elapsed " << clock.elapsed() / 1000 << "s\n";
    s << "OK     : " << imported << "   (rows in catalog: " << idMap.size() << ")\n";
    s << "UNCHANGED: " << unchanged << "   (already imported at pipeline v" << kImportPipelineVersion << ")\n";
    s << "FAILED : " << failures.size() << "\n";
    s << "SKIPPED: " << skipped.size() << "\n";
    s << "MESHES : converted " << meshes.converted << ", reused(dedup) " << meshes.reused
      << ", skipped(already-in-db) " << meshes.skippedInDb << ", failed " << meshes.failed << "\n";
    if (stale > 0)
        s << "\nNOTE: " << stale << " unchanged row(s) still carry a card "
          << "drawn by an older thumbnail pipeline (v" << kThumbnailPipelineVersion << " is current).\n"
          << "      Run:  Tarnwick --refresh-thumbnails \"" << store.path() << "\"\n";
    if (!failures.isEmpty()) {
        s << "\n--- Failures ---\n";
        for (const Note &n : failures)
            s << n.file << "\n    " << n.message << "\n";
    }
    if (!incomplete.isEmpty()) {
        s << "\n--- Imported without some models ---\n";
        for (const Note &n : incomplete)
            s << n.file << "\n    " << n.message << "\n";
    }
    if (!noted.isEmpty()) {
        s << "\n--- Imported with notes ---\n";
        for (const Note &n : noted)
            s << n.file << "\n    " << n.message << "\n";
    }
    if (!skipped.isEmpty()) {
        s << "\n--- Skipped ---\n";
        for (const Note &n : skipped)
            s << n.file << "\n    " << n.message << "\n";
    }
    s.flush();
    out << "\n" << summary;
    out.flush();

    QString body = summary;
    importedLines.removeAll(QString());
    if (!importedLines.isEmpty()) {
        body += QStringLiteral("\n--- Imported fixtures ---\n");
        for (const QString &line : importedLines)
            body += line + QLatin1Char('\n');
    }
    gdtf_detail::writeReportFile(store.path(), QStringLiteral("import-report-"), body, out, err);
    out.flush();
    err.flush();
    return failures.isEmpty() ? 0 : 1;
}

} // namespace VRO
