#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

namespace VRO {

// Models converted for the 3D view, kept as files in a cache folder by model
// asset key.
class BalsamCache : public QObject
{
    Q_OBJECT

public:
    static BalsamCache &instance();

    // While set, a conversion asked of the cache runs at once on the calling
    // thread.
    bool synchronous = false;

    // Installs already converted files for the key without converting. Keys
    // and file paths that would leave the cache folder are refused.
    bool seed(const QString &assetKey, const QHash<QString, QByteArray> &files);

    QString outputFolder(const QString &assetKey) const;

signals:
    void assetConverted(QString assetId);

private:
    BalsamCache() = default;
};

} // namespace VRO
