/*
 * Answers requests for an asset's triangles from a table keyed by asset and part, and starts the
 * work when the table has no answer. A GLB asked for without a part key is parsed from its bytes
 * and falls back to BalsamCache when that gives no triangles; other requests go straight to
 * BalsamCache. A Pending entry is settled later by finishGlbBuild or onAssetConverted, and
 * soupReady announces a late success. The tables and the generation counter have no lock, so pool
 * threads leave them alone and queue their result back to the cache's thread.
 */
#include "mesh/soup/MeshSoupCache.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/GlbMesh.h"
#include "mesh/model/MeshAssetTriangles.h"
#include "platform/turns/TurnQueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace VRO {

namespace {

bool placementDiagEnabled()
{
    // Read once per process; changing the variable later has no effect.
    static const bool enabled = qEnvironmentVariableIntValue("VRO_PLACEMENT_DIAG") != 0;
    return enabled;
}

void logStage(const QString &assetId, const char *stage, qint64 ns, std::size_t triangles)
{
    if (!placementDiagEnabled())
        return;
    qInfo().noquote() << QStringLiteral("[placement-diag] stage=soup asset=%1 cache=%2 ms=%3 triangles=%4")
                             .arg(assetId, QLatin1String(stage), QString::number(double(ns) / 1e6, 'f', 3))
                             .arg(qulonglong(triangles));
}

MeshSoupCache::Soup toSoup(std::vector<glm::dvec3> points)
{
    // No triangles is stored as null, so whoever holds a soup need not test it for emptiness.
    if (points.empty())
        return nullptr;
    return std::make_shared<const std::vector<glm::dvec3>>(std::move(points));
}

// Three points a triangle, from our own GLB reader.
MeshSoupCache::Soup glbSoup(const QByteArray &bytes)
{
    return MeshSoupCache::soupOfMesh(GlbMesh::parse(bytes));
}

bool isGlbFormat(const QString &format)
{
    // Bytes labelled "gltf" try the GLB reader too; if it finds no triangles, the converter gets
    // them.
    return format.compare(QLatin1String("glb"), Qt::CaseInsensitive) == 0 ||
           format.compare(QLatin1String("gltf"), Qt::CaseInsensitive) == 0;
}

void countBuilt(const MeshSoupCache::Soup &soup)
{
    if (soup)
        lifecycle::countTime("meshsoup.triangles", 0, qint64(soup->size() / 3));
}

} // namespace

MeshSoupCache::Soup MeshSoupCache::soupOfMesh(const GlbMeshData &mesh)
{
    if (!mesh.ok)
        return nullptr;
    std::vector<glm::dvec3> points;
    points.reserve(mesh.indices.size());
    const size_t vertices = mesh.vertexCount();
    for (const uint32_t i : mesh.indices) {
        if (i >= vertices)
            continue;
        // Three floats a vertex: index 2 starts at float 6.
        const float *p = mesh.positions.data() + size_t(i) * 3;
        points.emplace_back(double(p[0]), double(p[1]), double(p[2]));
    }
    return toSoup(std::move(points));
}

MeshSoupCache::MeshSoupCache()
{
    // Connected once, to the BalsamCache current on this thread now; one that becomes current
    // later is not heard.
    connect(&BalsamCache::instance(), &BalsamCache::assetConverted, this, &MeshSoupCache::onAssetConverted);
}

namespace {
thread_local MeshSoupCache *t_localCache = nullptr;
} // namespace

MeshSoupCache::LocalScope::LocalScope() : ThreadCacheScope(t_localCache, new MeshSoupCache) {}

MeshSoupCache *MeshSoupCache::instance()
{
    if (t_localCache)
        return t_localCache;
    // The object belongs to the thread that makes the first call, and queued build results are
    // delivered there, so that call has to come from the GUI thread.
    static MeshSoupCache *cache = new MeshSoupCache; // never destroyed
    return cache;
}

QString MeshSoupCache::cacheKey(const QString &assetId, const QString &partKey)
{
    // "car" and "door" give "car|door", and a whole asset gives "car|". releaseAllBut cuts at the
    // first '|', so an asset id must not contain one.
    return assetId + QLatin1Char('|') + partKey;
}

MeshSoupCache::Soup MeshSoupCache::soupFor(const QString &assetId, const QString &format, const QString &partKey,
                                          const std::function<QByteArray()> &bytes)
{
    if (assetId.isEmpty())
        return nullptr;
    const QString effectiveFormat = format.isEmpty() ? QStringLiteral("glb") : format;
    const QString key = cacheKey(assetId, partKey);
    const auto found = entries.constFind(key);
    if (found != entries.constEnd()) {
        switch (found->state) {
        case Ready:
            lifecycle::countTime("meshsoup.hit", 0, 1);
            return found->soup;
        // The build under way will settle this entry; asking again starts no second one.
        case Pending:
            lifecycle::countTime("meshsoup.hit.pending", 0, 1);
            logStage(assetId, "pending", 0, 0);
            return nullptr;
        // A failure is remembered: the same key is not tried again until clear, removeAsset or
        // releaseAllBut drops the entry.
        default:
            lifecycle::countTime("meshsoup.hit.failed", 0, 1);
            logStage(assetId, "failed", 0, 0);
            return nullptr;
        }
    }
    // The GLB reader gives the whole model as one soup, so a single part has to come from the
    // converted mesh files.
    if (partKey.isEmpty() && isGlbFormat(effectiveFormat)) {
        const QByteArray data = bytes ? bytes() : QByteArray();
        // No entry is stored, so a later call can try again once the bytes are there.
        if (data.isEmpty())
            return nullptr;
        if (!BalsamCache::instance().synchronous) {
            // finishGlbBuild accepts a result only while a Pending entry stands under the key.
            entries.insert(key, Entry{Pending, partKey, nullptr});
            startGlbBuild(assetId, effectiveFormat, partKey, key, data);
            logStage(assetId, "glb-pending", 0, 0);
            return nullptr;
        }
        QElapsedTimer timer;
        timer.start();
        const Soup soup = glbSoup(data);
        const qint64 ns = timer.nsecsElapsed();
        if (soup) {
            lifecycle::countTime("meshsoup.build.glb", ns, 1);
            countBuilt(soup);
            logStage(assetId, "glb-miss", ns, soup->size() / 3);
            entries.insert(key, Entry{Ready, partKey, soup});
            return soup;
        }
        // Nothing readable in the GLB itself: the converter may still read it.
        return requestConverted(assetId, effectiveFormat, partKey, key, [data] { return data; }, "mesh-miss", false);
    }
    // The caller gets a finished soup as the return value, so soupReady is not emitted for it.
    return requestConverted(assetId, effectiveFormat, partKey, key, bytes, "mesh-miss", false);
}

// Turns BalsamCache's answer into an entry and, if the mesh files are ready, builds the soup at
// once. `announce` is set by finishGlbBuild, which drops the return value: there the signal is the
// only way the soup becomes known.
MeshSoupCache::Soup MeshSoupCache::requestConverted(const QString &assetId, const QString &format,
                                                   const QString &partKey, const QString &key,
                                                   const std::function<QByteArray()> &bytes, const char *readyStage,
                                                   bool announce)
{
    switch (BalsamCache::instance().request(assetId, format, bytes)) {
    // Nothing is stored, so the next request asks again.
    case BalsamCache::NoSource:
        return nullptr;
    case BalsamCache::Pending:
        entries.insert(key, Entry{Pending, partKey, nullptr});
        // Several parts of one asset can wait for the same conversion, each under its own key.
        waitingKeys.insert(assetId, key);
        logStage(assetId, "balsam-pending", 0, 0);
        return nullptr;
    case BalsamCache::Ready: {
        QElapsedTimer timer;
        timer.start();
        const Soup soup = buildSoup(assetId, partKey);
        const qint64 ns = timer.nsecsElapsed();
        lifecycle::countTime("meshsoup.build.mesh", ns, 1);
        if (!soup) {
            entries.insert(key, Entry{Failed, partKey, nullptr});
            return nullptr;
        }
        countBuilt(soup);
        logStage(assetId, readyStage, ns, soup->size() / 3);
        entries.insert(key, Entry{Ready, partKey, soup});
        // Emitted after the insert, so a slot that calls soupFor at once finds the entry Ready.
        if (announce)
            emit soupReady(assetId);
        return soup;
    }
    default:
        entries.insert(key, Entry{Failed, partKey, nullptr});
        return nullptr;
    }
}

// Reads one mesh file for a part, or joins all mesh files in the asset's folder when the part key
// is empty. It changes no entry, which lets onAssetConverted hold an iterator across the call.
MeshSoupCache::Soup MeshSoupCache::buildSoup(const QString &assetId, const QString &partKey) const
{
    const BalsamCache &converted = BalsamCache::instance();
    if (!partKey.isEmpty()) {
        const QString path = converted.partMeshPath(assetId, partKey);
        return path.isEmpty() ? nullptr : toSoup(MeshAssetTriangles::loadMeshFile(path));
    }
    const QString folder = converted.outDir(assetId);
    if (folder.isEmpty())
        return nullptr;
    const QDir meshes(folder + QStringLiteral("/meshes"));
    std::vector<glm::dvec3> all;
    // Sorted by name, so the triangles come in the same order for the same files.
    for (const QString &name : meshes.entryList({QStringLiteral("*.mesh")}, QDir::Files, QDir::Name)) {
        const std::vector<glm::dvec3> part = MeshAssetTriangles::loadMeshFile(meshes.filePath(name));
        all.insert(all.end(), part.begin(), part.end());
    }
    return toSoup(std::move(all));
}

void MeshSoupCache::onAssetConverted(const QString &assetId)
{
    const QList<QString> keys = waitingKeys.values(assetId);
    if (keys.isEmpty())
        return;
    // Removed before the builds, so each waiting key is settled by one conversion and not again by
    // the next.
    waitingKeys.remove(assetId);
    bool anyReady = false;
    for (const QString &key : keys) {
        auto it = entries.find(key);
        if (it == entries.end())
            continue;
        QElapsedTimer timer;
        timer.start();
        const Soup soup = buildSoup(assetId, it->partKey);
        lifecycle::countTime("meshsoup.build.mesh", timer.nsecsElapsed(), 1);
        // buildSoup reads files only; the entry is still where it was.
        if (soup) {
            countBuilt(soup);
            it->state = Ready;
            it->soup = soup;
            anyReady = true;
        } else {
            it->state = Failed;
            it->soup = nullptr;
        }
    }
    // One signal for the asset, sent after all its waiting keys are settled. If every build failed
    // none is sent, and isPending simply turns false.
    if (anyReady)
        emit soupReady(assetId);
}

void MeshSoupCache::startGlbBuild(const QString &assetId, const QString &format, const QString &partKey,
                                  const QString &key, const QByteArray &bytes)
{
    // clear() raises the generation, which makes older builds stale even if the same key was
    // requested again. A build started at 0 and finished after one clear meets 1 and is dropped.
    const quint64 stamp = generation;
    QPointer<MeshSoupCache> self(this);
    QThreadPool::globalInstance()->start(
        [self, assetId, format, partKey, key, bytes, stamp, target = this]() {
            QElapsedTimer timer;
            timer.start();
            // Runs on a pool thread and works only on the captured bytes.
            const Soup soup = glbSoup(bytes);
            const qint64 ns = timer.nsecsElapsed();
            QMetaObject::invokeMethod(
                target,
                [self, assetId, format, partKey, key, bytes, stamp, ns, soup]() {
                    if (!self)
                        return;
                    // `self` is tested again inside because the cache may be gone by the time a
                    // posted turn runs.
                    const auto finish = [self, assetId, format, partKey, key, bytes, stamp, ns, soup] {
                        if (self)
                            self->finishGlbBuild(assetId, format, partKey, key, bytes, stamp, ns, soup);
                    };
                    // Every provider of a large rig hears each soup: builds that end
                    // together are told a turn at a time, not all in one step.
                    if (QCoreApplication::instance() && self->thread() == QCoreApplication::instance()->thread())
                        turns::post(self.data(), finish);
                    else
                        finish();
                },
                Qt::QueuedConnection);
        },
        0);
}

void MeshSoupCache::finishGlbBuild(const QString &assetId, const QString &format, const QString &partKey,
                                   const QString &key, const QByteArray &bytes, quint64 stamp, qint64 ns,
                                   const Soup &soup)
{
    // The result is dropped if clear ran since the start, removeAsset took the entry, or the entry
    // is already settled.
    auto it = entries.find(key);
    if (stamp != generation || it == entries.end() || it->state != Pending)
        return;
    if (soup) {
        lifecycle::countTime("meshsoup.build.glb", ns, 1);
        countBuilt(soup);
        logStage(assetId, "glb-async", ns, soup->size() / 3);
        it->state = Ready;
        it->soup = soup;
        // The iterator is not used after this: a slot may change the table.
        emit soupReady(assetId);
        return;
    }
    // Erased first because requestConverted stores nothing when there is no source; the key would
    // otherwise stay Pending with no build left to settle it.
    entries.erase(it);
    requestConverted(assetId, format, partKey, key, [bytes] { return bytes; }, "mesh-fallback", true);
}

bool MeshSoupCache::isPending(const QString &assetId, const QString &partKey) const
{
    const auto it = entries.constFind(cacheKey(assetId, partKey));
    return it != entries.constEnd() && it->state == Pending;
}

// Running builds are not stopped; the new generation makes finishGlbBuild ignore what they bring.
void MeshSoupCache::clear()
{
    entries.clear();
    waitingKeys.clear();
    ++generation;
}

int MeshSoupCache::releaseAllBut(const QSet<QString> &heldAssetIds)
{
    int released = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        const QString &key = it.key();
        // The view points into the entry's key, so it may be used only before the erase.
        const QStringView assetId = QStringView(key).left(key.indexOf(QLatin1Char('|')));
        // Dropping a Pending entry would make its result go unused, and soupReady would never come
        // for those waiting.
        if (it->state != Pending && !heldAssetIds.contains(assetId.toString())) {
            it = entries.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

void MeshSoupCache::removeAsset(const QString &assetId)
{
    if (assetId.isEmpty())
        return;
    // The separator belongs to the prefix: removing "car" must not take "car2|".
    const QString prefix = assetId + QLatin1Char('|');
    for (auto it = entries.begin(); it != entries.end();) {
        if (it.key().startsWith(prefix))
            it = entries.erase(it);
        else
            ++it;
    }
    // A conversion that ends later then finds no key to settle for this asset.
    waitingKeys.remove(assetId);
}

} // namespace VRO
