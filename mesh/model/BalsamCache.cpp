/*
 * Turns the bytes of a model into a checked folder of converted files per asset and remembers the
 * outcome by asset id. A request is answered from the records of failed, converted and running
 * assets first; otherwise the converter runs on the calling thread, or on a small pool whose
 * finished handler moves the asset from pending to converted or failed. Stored conversions enter
 * the same records through seed, and a component path is recorded only after checkedComponent
 * accepted its folder. Clearing the cache raises the generation, by which results of jobs begun
 * earlier are told apart and dropped.
 */
#include "mesh/model/BalsamCache.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/model/BalsamConverter.h"
#include "mesh/model/ConvertedModelCheck.h"
#include "mesh/model/InProcessConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace VRO {

namespace {

// Filled on a pool thread and read by the finished handler once the future is done, so the two
// threads never share it while it changes.
struct BalsamJob
{
    bool ok = false;
    QString error;
    QString qmlPath;
    QStringList meshFiles;
    ModelAabb bounds;
    qint64 elapsedNs = 0;
};

// Half the ideal thread count, but one thread up to three: 8 gives 4, 4 gives 2, 3 gives 1. The
// pool is never deleted, so no static destructor waits for its threads.
QThreadPool *balsamPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        const int ideal = QThread::idealThreadCount();
        p->setMaxThreadCount(ideal <= 3 ? 1 : ideal / 2);
        return p;
    }();
    return pool;
}

// Gives one output character for each input character, so "a/b.c" becomes "a_b_c". Letters and
// digits outside ASCII are kept; separators and dots are not, which is what keeps the result a
// single folder name.
QString folderName(const QString &assetId)
{
    QString name;
    name.reserve(assetId.size());
    for (const QChar c : assetId) {
        const bool ascii = c.unicode() < 128;
        const bool keep = ascii ? (c.isLetterOrNumber() || c == QLatin1Char('-')) : c.isLetterOrNumber();
        name.append(keep ? c : QLatin1Char('_'));
    }
    return name;
}

// The component of a finished conversion, or empty with a warning unless
// its folder holds the converter's own form only: the view loads it as QML.
QString checkedComponent(const QString &assetId, const QString &folder, const MeshConversionResult &r)
{
    // A converter that reports success must also have left its file; the folder check is not tried
    // otherwise.
    if (!r.ok || !QFileInfo::exists(r.qmlPath))
        return {};
    QString component;
    if (const QString why = convertedmodel::folderProblem(folder, &component); !why.isEmpty()) {
        qWarning().noquote() << "[3d] converted model of asset" << assetId << "refused:" << why;
        return {};
    }
    return component;
}

// Runs as a Qt post routine. The shared cache object is never destroyed, so this clear is what
// deletes its temporary folder.
void releaseBalsamCacheAtExit()
{
    BalsamCache::instance().clear();
}

// Null unless a LocalScope lives on this thread; instance() looks here before it falls back to the
// shared cache.
thread_local BalsamCache *t_localCache = nullptr;

} // namespace

BalsamCache::LocalScope::LocalScope()
    : ThreadCacheScope(t_localCache, new BalsamCache)
{
    cache()->synchronous = true;
}

BalsamCache &BalsamCache::instance()
{
    if (t_localCache)
        return *t_localCache;
    static BalsamCache *cache = [] {
        auto *c = new BalsamCache; // never destroyed; its files go at exit
        qAddPostRoutine(releaseBalsamCacheAtExit);
        return c;
    }();
    return *cache;
}

BalsamCache::BalsamCache()
    : converter(&InProcessConverter::convert)
{
}

// An empty function brings back the in-process converter, so the member can be called without a
// test. Jobs already queued keep the copy they captured.
void BalsamCache::setConverter(Converter convert)
{
    converter = convert ? std::move(convert) : Converter(&InProcessConverter::convert);
}
// Defined here because the header only declares QTemporaryDir, and the unique_ptr needs the
// complete type to delete it.
BalsamCache::~BalsamCache() = default;

// Makes the temporary root on first use, which is why tempRoot is mutable. An empty id is turned
// away because it would name the root itself and not a folder below it.
QString BalsamCache::outDir(const QString &assetId) const
{
    if (assetId.isEmpty())
        return {};
    if (!tempRoot)
        tempRoot = std::make_unique<QTemporaryDir>();
    if (!tempRoot->isValid())
        return {};
    // "." and ".." are made of replaced characters only, so every name stays
    // a single folder below the root.
    return tempRoot->path() + QLatin1Char('/') + folderName(assetId);
}

// The source bytes are asked for only after all the records miss, so a repeated request does not
// read the model again. A failure is final until clear: the same id returns Failed without another
// attempt.
int BalsamCache::request(const QString &assetId, const QString &format, const std::function<QByteArray()> &bytes)
{
    if (assetId.isEmpty())
        return NoSource;
    if (failed.contains(assetId)) {
        lifecycle::count("balsam.hit.failed");
        return Failed;
    }
    const auto known = qmlByAsset.constFind(assetId);
    if (known != qmlByAsset.constEnd()) {
        // The file may have gone from the temporary folder since; the record is then dropped and
        // the asset converted anew.
        if (!known->isEmpty() && QFileInfo::exists(*known)) {
            lifecycle::count("balsam.hit");
            return Ready;
        }
        qmlByAsset.erase(known);
    }
    if (pending.contains(assetId)) {
        lifecycle::count("balsam.hit.pending");
        return Pending;
    }
    // A missing source is not recorded, so a later request that can supply bytes still gets its
    // conversion.
    const QByteArray data = bytes ? bytes() : QByteArray();
    if (data.isEmpty()) {
        lifecycle::count("balsam.nosource");
        return NoSource;
    }
    const QString folder = outDir(assetId);
    if (folder.isEmpty())
        return NoSource;
    const QString effectiveFormat = format.isEmpty() ? QStringLiteral("glb") : format;

    if (synchronous) {
        QElapsedTimer timer;
        timer.start();
        const MeshConversionResult r = converter(data, effectiveFormat, folder);
        lifecycle::countTime("balsam.convert", timer.nsecsElapsed());
        if (const QString component = checkedComponent(assetId, folder, r); !component.isEmpty()) {
            qmlByAsset.insert(assetId, component);
            // A box set earlier through setBounds is kept here, and the bytes are then not
            // measured.
            if (!boundsByAsset.contains(assetId))
                boundsByAsset.insert(assetId, ModelBounds::compute(data, effectiveFormat));
            return Ready;
        }
        lifecycle::count("balsam.convert.failed");
        failed.insert(assetId);
        // This is the converter's own reason. When the converter succeeded and checkedComponent
        // refused the folder, the reason of the refusal is in the log.
        failedWhy.insert(assetId, r.error);
        // Never read again: a model stopped at the bound of what a
        // conversion may write left up to that much here.
        QDir(folder).removeRecursively();
        return Failed;
    }

    // Entered before the job starts, so that a second request returns Pending and does not start
    // another conversion into the same folder.
    pending.insert(assetId);
    auto *watcher = new QFutureWatcher<BalsamJob>(this);
    const quint64 stamp = generation;
    // Copied now because clear resets tempRoot, and the handler of a dropped job still needs the
    // old path.
    const QString root = tempRoot->path();
    // Connected before setFuture, so a job that ends at once is still heard. With this as context
    // the handler runs on the cache's thread and may touch the records without a lock.
    connect(watcher, &QFutureWatcher<BalsamJob>::finished, this, [this, watcher, assetId, stamp, root]() {
        watcher->deleteLater();
        const BalsamJob job = watcher->result();
        // A job begun at generation 0 and finished after one clear finds 1 here. It must leave
        // pending alone, since the same asset may have been requested again and have a new entry
        // there.
        if (stamp != generation) {
            // The folder was deleted by clear while the job wrote into it.
            QDir(root).removeRecursively();
            return;
        }
        pending.remove(assetId);
        lifecycle::countTime("balsam.convert", job.elapsedNs);
        if (job.ok && QFileInfo::exists(job.qmlPath)) {
            qmlByAsset.insert(assetId, job.qmlPath);
            boundsByAsset.insert(assetId, job.bounds);
            emit assetConverted(assetId);
        } else {
            lifecycle::count("balsam.convert.failed");
            failed.insert(assetId);
            failedWhy.insert(assetId, job.error);
            QDir(outDir(assetId)).removeRecursively();
        }
    });
    // All that the job needs is captured by value, converter included; it does not touch the
    // cache, which belongs to another thread.
    watcher->setFuture(QtConcurrent::run(balsamPool(), [assetId, data, effectiveFormat, folder, convert = converter]() {
        QElapsedTimer timer;
        timer.start();
        BalsamJob job;
        const MeshConversionResult r = convert(data, effectiveFormat, folder);
        job.qmlPath = checkedComponent(assetId, folder, r);
        job.ok = !job.qmlPath.isEmpty();
        job.error = r.error;
        job.meshFiles = r.meshFiles;
        if (job.ok)
            job.bounds = ModelBounds::compute(data, effectiveFormat);
        job.elapsedNs = timer.nsecsElapsed();
        return job;
    }));
    return Pending;
}

// Borrows the synchronous switch for one request and then puts back the former value, so a cache
// that was synchronous before stays so.
int BalsamCache::requestNow(const QString &assetId, const QString &format, const std::function<QByteArray()> &bytes)
{
    if (pending.contains(assetId))
        return Pending;
    const bool previous = synchronous;
    synchronous = true;
    const int status = request(assetId, format, bytes);
    synchronous = previous;
    return status;
}

QString BalsamCache::componentQml(const QString &assetId) const
{
    return qmlByAsset.value(assetId);
}

// Sorted by name, so the same folder gives the same order of keys, each in the form
// "meshes/name.mesh" that partMeshPath takes.
QStringList BalsamCache::partKeys(const QString &assetId) const
{
    if (qmlByAsset.value(assetId).isEmpty())
        return {};
    const QDir meshes(outDir(assetId) + QStringLiteral("/meshes"));
    if (!meshes.exists())
        return {};
    QStringList keys;
    for (const QString &name : meshes.entryList({QStringLiteral("*.mesh")}, QDir::Files, QDir::Name))
        keys << QStringLiteral("meshes/") + name;
    return keys;
}

QString BalsamCache::partMeshPath(const QString &assetId, const QString &partKey) const
{
    // Part keys come from documents. The folder also keeps the source bytes
    // and files the scene would load as QML, so only a part mesh file of the
    // meshes folder names a part.
    if (assetId.isEmpty() || !isPartMeshKey(partKey) || qmlByAsset.value(assetId).isEmpty())
        return {};
    const QString path = outDir(assetId) + QLatin1Char('/') + partKey;
    return QFileInfo(path).isFile() ? path : QString();
}

// An unknown asset gives a default box; hasBounds tells that apart from a recorded one.
ModelAabb BalsamCache::bounds(const QString &assetId) const
{
    return boundsByAsset.value(assetId);
}

bool BalsamCache::hasBounds(const QString &assetId) const
{
    return boundsByAsset.contains(assetId);
}

void BalsamCache::setBounds(const QString &assetId, const ModelAabb &box)
{
    if (!assetId.isEmpty())
        boundsByAsset.insert(assetId, box);
}

// Works in steps that must keep their order: sort out paths that leave the folder, judge the rest
// in memory, write them, then judge the folder on disk. An asset already converted counts as
// success and nothing is written.
bool BalsamCache::seed(const QString &assetId, const QHash<QString, QByteArray> &files)
{
    if (assetId.isEmpty() || files.isEmpty())
        return false;
    if (qmlByAsset.contains(assetId))
        return true;
    if (failed.contains(assetId))
        return false;
    const QString folder = outDir(assetId);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    bool refused = false;
    QHash<QString, QByteArray> contained;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (isContainedRelativePath(it.key()))
            contained.insert(it.key(), it.value());
        else
            refused = true;
    }
    // Stored conversions come from libraries and downloads: one that holds
    // anything but the converter's own form is not written at all.
    if (const QString why = convertedmodel::filesProblem(contained); !why.isEmpty()) {
        qWarning().noquote() << "[3d] stored conversion of asset" << assetId << "refused:" << why;
        lifecycle::count("balsam.seed.refused");
        return false;
    }
    QString component;
    for (auto it = contained.constBegin(); it != contained.constEnd(); ++it) {
        const QString path = folder + QLatin1Char('/') + it.key();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        f.write(it.value());
        f.close();
        // filesProblem has refused a set with two components, so the unordered walk of the hash
        // cannot change which one is found.
        if (component.isEmpty() && it.key().endsWith(QLatin1String(".qml")))
            component = path;
    }
    // A set without a component passes filesProblem and is turned away here.
    if (refused || component.isEmpty() || !QFileInfo::exists(component))
        return false;
    // With what earlier seeds of the asset left in its folder.
    MeshConversionResult written;
    written.ok = true;
    written.qmlPath = component;
    component = checkedComponent(assetId, folder, written);
    if (component.isEmpty())
        return false;
    lifecycle::count("balsam.seed");
    // From here a request for the asset returns Ready without asking for its bytes. No bounds are
    // recorded by this path.
    qmlByAsset.insert(assetId, component);
    return true;
}

// Resetting tempRoot deletes the folder, and the next outDir makes a new one. The converter and
// the synchronous switch stay as they were.
void BalsamCache::clear()
{
    qmlByAsset.clear();
    boundsByAsset.clear();
    pending.clear();
    failed.clear();
    failedWhy.clear();
    tempRoot.reset();
    ++generation;
}

} // namespace VRO
