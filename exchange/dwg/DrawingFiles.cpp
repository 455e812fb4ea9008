#include "exchange/dwg/DrawingFiles.h"

#include "storage/DocumentAssetStore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace VRO {
namespace {

// Drawings saved on Windows name their files with backslashes.
QString withSlashes(const QString &named)
{
    QString p = named;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

} // namespace

DrawingFiles::DrawingFiles(const QString &folder)
    : m_folder(folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath())
{
}

QString DrawingFiles::resolve(const QString &named) const
{
    if (named.isEmpty() || m_folder.isEmpty())
        return {};
    const QString p = withSlashes(named);
    const QDir folder(m_folder);
    QStringList candidates;
    // A relative name as given first; an absolute one is another machine's
    // or this one's outside the drawing, and only its file name is looked for.
    if (!QDir::isAbsolutePath(p) && !(p.size() > 1 && p.at(1) == QLatin1Char(':')))
        candidates << folder.filePath(p);
    candidates << folder.filePath(QFileInfo(p).fileName());
    const QString inside = m_folder + QLatin1Char('/');
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // Links are followed before the folder test, so none leads out.
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(inside))
            continue;
        const QFileInfo target(real);
        if (target.isFile() && target.size() <= kMaxFileBytes)
            return real;
    }
    return {};
}

QString DrawingFiles::fileNameOf(const QString &named)
{
    return QFileInfo(withSlashes(named)).fileName();
}

void DrawingFiles::noteNotRead(const QString &named) const
{
    if (!named.isEmpty() && !m_notRead.contains(named))
        m_notRead.append(named);
}

QString DrawingFiles::imageAsset(const QString &named, DocumentAssetStore *store) const
{
    const QString path = resolve(named);
    if (path.isEmpty()) {
        noteNotRead(named);
        return {};
    }
    // Without a store nothing is read, but the file itself was not refused.
    if (!store)
        return {};
    if (const auto found = m_assets.constFind(path); found != m_assets.constEnd())
        return *found;
    const QString id = store->importImage(path, QString());
    if (id.isEmpty())
        noteNotRead(named);
    m_assets.insert(path, id);
    return id;
}

QString DrawingFiles::pdfAsset(const QString &named, const QString &path, DocumentAssetStore *store) const
{
    if (const auto found = m_assets.constFind(path); found != m_assets.constEnd())
        return *found;
    QString id;
    QFile file(path);
    if (store && !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[DwgImporter] PDFUNDERLAY could not open PDF, skipped:" << named;
    } else if (store) {
        const QByteArray bytes = file.read(kMaxFileBytes + 1);
        if (bytes.size() <= kMaxFileBytes)
            id = store->importRawData(bytes, QStringLiteral("application/pdf"),
                                     QFileInfo(fileNameOf(named)).completeBaseName());
    }
    if (id.isEmpty())
        noteNotRead(named);
    m_assets.insert(path, id);
    return id;
}

} // namespace VRO
