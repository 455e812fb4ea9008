/*
 * Answers requests for triangle soups from a hash of entries and builds the absent ones in the
 * background. A first request for GLB data stores a Pending entry and hands the bytes to the
 * thread pool; the worker touches no cache state and posts its result back to the cache's own
 * thread. There the result is accepted only if the entry is still pending and the cache has not
 * been cleared meanwhile, and soupReady tells callers to ask again.
 */
#include "exchange/meshsoup/MeshSoupCache.h"

#include "exchange/meshsoup/GlbTriangles.h"
#include "diagnostics/lifecycle/Lifecycle.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace VRO {

namespace {

bool placementDiagEnabled()
{
    // Read once on first use, so changing the variable later has no effect; unset or non-numeric
    // text counts as off.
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

// Maps an empty result to null, so a non-null soup holds at least one point.
MeshSoupCache::Soup toSoup(std::vector<glm::dvec3> points)
{
    if (points.empty())
        return nullptr;
    return std::make_shared<const std::vector<glm::dvec3>>(std::move(points));
}

bool isGlbFormat(const QString &format)
{
    return format.compare(QLatin1String("glb"), Qt::CaseInsensitive) == 0 ||
           format.compare(QLatin1String("gltf"), Qt::CaseInsensitive) == 0;
}

} // namespace

MeshSoupCache *MeshSoupCache::instance()
{
    // The object belongs to the thread that makes this first call, and queued build results are
    // delivered there.
    static MeshSoupCache *cache = new MeshSoupCache; // never destroyed
    return cache;
}

QString MeshSoupCache::cacheKey(const QString &assetId, const QString &partKey)
{
    // The separator ends the id: "a1" gives "a1|", which removeAsset can match as a prefix without
    // also hitting "a12|".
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
        case Pending:
            lifecycle::countTime("meshsoup.hit.pending", 0, 1);
            logStage(assetId, "pending", 0, 0);
            return nullptr;
        default:
            lifecycle::countTime("meshsoup.hit.failed", 0, 1);
            logStage(assetId, "failed", 0, 0);
            return nullptr;
        }
    }
    // Parts of converted meshes come from the converted-mesh cache, which
    // this build does not have: such requests get no soup and no entry.
    if (!partKey.isEmpty() || !isGlbFormat(effectiveFormat) || !bytes)
        return nullptr;
    // The provider runs on the calling thread, and only for a key without an entry. Empty data
    // leaves no entry, so a later request asks the provider again.
    const QByteArray data = bytes();
    if (data.isEmpty())
        return nullptr;
    // Marks the key so that further requests do not start a second build; finishGlbBuild also
    // requires this entry.
    entries.insert(key, Entry{Pending, partKey, nullptr});
    startGlbBuild(assetId, key, data);
    logStage(assetId, "glb-pending", 0, 0);
    return nullptr;
}

void MeshSoupCache::startGlbBuild(const QString &assetId, const QString &key, const QByteArray &bytes)
{
    // Remembers which generation the build belongs to; clear() moves the number on, and a late
    // result no longer matches.
    const quint64 stamp = generation;
    QPointer<MeshSoupCache> self(this);
    QThreadPool::globalInstance()->start(
        [self, assetId, key, bytes, stamp, target = this]() {
            QElapsedTimer timer;
            timer.start();
            const Soup soup = toSoup(glbTriangleSoup(bytes));
            const qint64 ns = timer.nsecsElapsed();
            // Queued so that entries is changed on the cache's thread and never from the pool. The
            // raw target stays valid because the instance is not destroyed.
            QMetaObject::invokeMethod(
                target,
                [self, assetId, key, stamp, ns, soup]() {
                    if (self)
                        self->finishGlbBuild(assetId, key, stamp, ns, soup);
                },
                Qt::QueuedConnection);
        },
        0);
}

void MeshSoupCache::finishGlbBuild(const QString &assetId, const QString &key, quint64 stamp, qint64 ns,
                                   const Soup &soup)
{
    auto it = entries.find(key);
    if (stamp != generation || it == entries.end() || it->state != Pending)
        return;
    // A failed parse sends no soupReady, and the next request for the key starts over.
    if (!soup) {
        // No converted-mesh fallback here: the key is left without an entry.
        entries.erase(it);
        return;
    }
    lifecycle::countTime("meshsoup.build.glb", ns, 1);
    lifecycle::countTime("meshsoup.triangles", 0, qint64(soup->size() / 3));
    logStage(assetId, "glb-async", ns, soup->size() / 3);
    it->state = Ready;
    it->soup = soup;
    // Sent last, so a slot that calls soupFor at once finds the entry Ready; the iterator is not
    // used afterwards, so slots may alter the cache.
    emit soupReady(assetId);
}

bool MeshSoupCache::isPending(const QString &assetId, const QString &partKey) const
{
    const auto it = entries.constFind(cacheKey(assetId, partKey));
    return it != entries.constEnd() && it->state == Pending;
}

void MeshSoupCache::clear()
{
    // Soups already handed out live on through their shared pointers.
    entries.clear();
    waitingKeys.clear();
    ++generation;
}

void MeshSoupCache::removeAsset(const QString &assetId)
{
    if (assetId.isEmpty())
        return;
    const QString prefix = assetId + QLatin1Char('|');
    for (auto it = entries.begin(); it != entries.end();) {
        if (it.key().startsWith(prefix))
            it = entries.erase(it);
        else
            ++it;
    }
    waitingKeys.remove(assetId);
}

} // namespace VRO
