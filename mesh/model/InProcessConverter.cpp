#include "mesh/model/InProcessConverter.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <QtQuick3DAssetImport/private/qssgassetimportmanager_p.h>

#include <atomic>
#include <mutex>

namespace VRO {

namespace {

std::mutex &importMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

InProcessConverter::Result InProcessConverter::convert(const QByteArray &bytes, const QString &format,
                                                       const QString &outputDir)
{
    Result r;
    if (const QString why = meshconversion::refusal(bytes); !bytes.isEmpty() && !why.isEmpty()) {
        r.error = why;
        return r;
    }
    QString source;
    if (const QString why = meshconversion::writeSource(bytes, format, outputDir, source); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    QElapsedTimer timer;
    timer.start();
    {
        // Each manager makes importers (and their model library readers) of
        // its own, so conversions run side by side; only making the first
        // manager, which loads the importer plugins, is kept to one thread.
        std::unique_lock<std::mutex> guard(importMutex(), std::defer_lock);
        static std::atomic<bool> pluginsLoaded{false};
        if (!pluginsLoaded.load(std::memory_order_acquire))
            guard.lock();
        QSSGAssetImportManager manager;
        if (guard.owns_lock()) {
            pluginsLoaded.store(true, std::memory_order_release);
            guard.unlock();
        }
        QString why;
        const QDir out(QFileInfo(outputDir).absoluteFilePath());
        if (manager.importFile(source, out, &why) != QSSGAssetImportManager::ImportState::Success) {
            r.error = QStringLiteral("in-process convert failed: %1").arg(why);
            qWarning().noquote() << "[import3d]" << r.error << "for" << source;
            return r;
        }
    }
    meshconversion::collectAndLog(outputDir, source, "[import3d]", timer.elapsed(), " (in-process)", r);
    return r;
}

} // namespace VRO
