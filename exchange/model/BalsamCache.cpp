/*
 * Maps an asset key to its folder under the user's cache location and writes ready-made files into
 * it.
 */
#include "exchange/model/BalsamCache.h"

#include "exchange/model/BalsamConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace VRO {

BalsamCache &BalsamCache::instance()
{
    static BalsamCache *cache = new BalsamCache;
    return *cache;
}

QString BalsamCache::outputFolder(const QString &assetKey) const
{
    // A key must name a single folder, so a slash is refused even where the path stays contained.
    if (!isContainedRelativePath(assetKey) || assetKey.contains(QLatin1Char('/')))
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/balsam/") + assetKey;
}

// One bad file does not stop the others: false can mean a partly filled folder. Existing files of
// the same name are overwritten, and others stay.
bool BalsamCache::seed(const QString &assetKey, const QHash<QString, QByteArray> &files)
{
    const QString folder = outputFolder(assetKey);
    if (folder.isEmpty())
        return false;
    bool ok = true;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (!isContainedRelativePath(it.key())) {
            ok = false;
            continue;
        }
        const QString path = folder + QLatin1Char('/') + it.key();
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            ok = false;
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(it.value()) != it.value().size())
            ok = false;
    }
    return ok;
}

} // namespace VRO
