#pragma once

#include "mesh/model/ThreadCacheScope.h"

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace VRO {

struct GlbMeshData;

// Process-wide cache of the triangle soups of model assets, one per asset
// and part. GLB bytes are parsed on the global thread pool (at once while the
// converted-mesh cache is synchronous); parts and other formats come from the
// converted-mesh cache's mesh files. A request that cannot be answered at
// once returns null and soupReady follows. Lives on the GUI thread; not
// thread-safe: work on other threads brings a cache of its own (LocalScope).
class MeshSoupCache : public QObject
{
    Q_OBJECT

public:
    // While it lives, instance() on the thread that made it returns a cache
    // of that thread's own, fed by the converted-mesh cache instance() gives
    // there when the scope begins (a local one too, off the GUI thread).
    class LocalScope : public ThreadCacheScope<MeshSoupCache>
    {
    public:
        LocalScope();
    };

    using Soup = std::shared_ptr<const std::vector<glm::dvec3>>;
    enum State : int { Pending = 0, Ready = 1, Failed = 2 };

    struct Entry
    {
        int state = Pending;
        QString partKey;
        Soup soup;
    };

    static MeshSoupCache *instance();
    static QString cacheKey(const QString &assetId, const QString &partKey);
    // Three points a triangle of a read GLB `mesh`; an index whose vertex
    // lies outside its positions is skipped. Null when the mesh did not read
    // or no point is left.
    static Soup soupOfMesh(const GlbMeshData &mesh);

    // Null while pending or failed, for an empty asset id, or when the byte
    // provider yields nothing; a handed-out soup is never empty.
    Soup soupFor(const QString &assetId, const QString &format, const QString &partKey,
                 const std::function<QByteArray()> &bytes);
    bool isPending(const QString &assetId, const QString &partKey) const;
    void clear();
    void removeAsset(const QString &assetId);
    // Lets go of the finished soups of every asset not in `heldAssetIds`
    // (builds still running are left to end); returns how many went.
    int releaseAllBut(const QSet<QString> &heldAssetIds);
    // Entries of every state, for memory checks.
    int size() const { return int(entries.size()); }

Q_SIGNALS:
    void soupReady(const QString &assetId);

private:
    MeshSoupCache();

    Soup buildSoup(const QString &assetId, const QString &partKey) const;
    void onAssetConverted(const QString &assetId);
    Soup requestConverted(const QString &assetId, const QString &format, const QString &partKey, const QString &key,
                          const std::function<QByteArray()> &bytes, const char *readyStage, bool announce);
    void startGlbBuild(const QString &assetId, const QString &format, const QString &partKey, const QString &key,
                       const QByteArray &bytes);
    void finishGlbBuild(const QString &assetId, const QString &format, const QString &partKey, const QString &key,
                        const QByteArray &bytes, quint64 stamp, qint64 ns, const Soup &soup);

    QHash<QString, Entry> entries;
    QMultiHash<QString, QString> waitingKeys;
    quint64 generation = 0;
};

} // namespace VRO
