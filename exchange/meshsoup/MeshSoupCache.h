#pragma once

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QString>

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace VRO {

// Process-wide cache of the triangle soups of model assets, one per asset
// and part. GLB bytes are parsed on the global thread pool; a request that
// cannot be answered at once returns null and soupReady follows.
// Lives on the GUI thread; not thread-safe.
class MeshSoupCache : public QObject
{
    Q_OBJECT

public:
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

    // Null while pending or failed, for an empty asset id, or when the byte
    // provider yields nothing; a handed-out soup is never empty.
    Soup soupFor(const QString &assetId, const QString &format, const QString &partKey,
                 const std::function<QByteArray()> &bytes);
    bool isPending(const QString &assetId, const QString &partKey) const;
    void clear();
    void removeAsset(const QString &assetId);

Q_SIGNALS:
    void soupReady(const QString &assetId);

private:
    MeshSoupCache() = default;

    void startGlbBuild(const QString &assetId, const QString &key, const QByteArray &bytes);
    void finishGlbBuild(const QString &assetId, const QString &key, quint64 stamp, qint64 ns, const Soup &soup);

    QHash<QString, Entry> entries;
    QMultiHash<QString, QString> waitingKeys;
    quint64 generation = 0;
};

} // namespace VRO
