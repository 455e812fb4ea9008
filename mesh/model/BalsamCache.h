#pragma once

#include "mesh/model/MeshConversion.h"
#include "mesh/model/ModelBounds.h"
#include "mesh/model/ThreadCacheScope.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace VRO {

// Models converted for the 3D view, kept as files in a temporary folder of
// the process, one folder per model asset. Conversions run on a small pool of
// their own and report back on the GUI thread, or at once while the
// synchronous switch is on. GUI thread only: work on other threads brings
// a cache of its own (LocalScope).
class BalsamCache : public QObject
{
    Q_OBJECT

public:
    // While it lives, instance() on the thread that made it returns a cache
    // of that thread's own, synchronous (such a thread may have no event loop
    // to hear of a background conversion), whose files go with the scope.
    class LocalScope : public ThreadCacheScope<BalsamCache>
    {
    public:
        LocalScope();
    };

    enum Status : int { Ready = 0, Pending = 1, Failed = 2, NoSource = 3 };

    static BalsamCache &instance();

    // While set, a conversion asked of the cache runs at once on the calling
    // thread.
    bool synchronous = false;
    void setSynchronous(bool on) { synchronous = on; }
    bool isSynchronous() const { return synchronous; }

    int request(const QString &assetId, const QString &format, const std::function<QByteArray()> &bytes);
    // Converts at once unless a background conversion already runs.
    int requestNow(const QString &assetId, const QString &format, const std::function<QByteArray()> &bytes);

    QString componentQml(const QString &assetId) const;
    QStringList partKeys(const QString &assetId) const;
    QString partMeshPath(const QString &assetId, const QString &partKey) const;
    // The asset's conversion folder (not created); empty without a usable
    // temporary folder.
    QString outDir(const QString &assetId) const;

    ModelAabb bounds(const QString &assetId) const;
    bool hasBounds(const QString &assetId) const;
    void setBounds(const QString &assetId, const ModelAabb &box);

    // Installs already converted files for the asset without converting.
    // File paths that would leave the asset's folder are refused (the others
    // are written) and make the call fail. Files that are not the converter's
    // own form (a script in the component, a file it does not write) are
    // refused whole: nothing is written and the call fails. Conversions are
    // held to the same form before their component is handed out.
    bool seed(const QString &assetId, const QHash<QString, QByteArray> &files);

    // Why the asset's conversion failed, as the converter said; empty when it
    // did not fail or gave no reason.
    QString failure(const QString &assetId) const { return failedWhy.value(assetId); }

    bool isPending(const QString &assetId) const { return pending.contains(assetId); }
    bool hasPending() const { return !pending.isEmpty(); }

    // Forgets everything and deletes the converted files.
    void clear();

    // The conversion every request runs: the in-process converter unless a
    // test installs a stand-in. Called on pool threads.
    using Converter = std::function<MeshConversionResult(const QByteArray &, const QString &, const QString &)>;
    void setConverter(Converter convert);

signals:
    void assetConverted(QString assetId);

private:
    friend class ThreadCacheScope<BalsamCache>;
    BalsamCache();
    ~BalsamCache() override;

    QHash<QString, QString> qmlByAsset;
    QHash<QString, ModelAabb> boundsByAsset;
    QSet<QString> pending;
    QSet<QString> failed;
    QHash<QString, QString> failedWhy;
    mutable std::unique_ptr<QTemporaryDir> tempRoot;
    Converter converter;
    // Stamps background jobs, so that one finishing after clear is dropped.
    quint64 generation = 0;
};

} // namespace VRO
