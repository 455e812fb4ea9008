/*
 * Converts a model's bytes into Qt Quick 3D assets in an output folder. convert checks the input,
 * writes it out as a source file, and then imports glTF in this process through importHere, or
 * hands other formats to MeshWorker. Each step reports failure as a non-empty string, which ends
 * the conversion and becomes the result's error.
 */
#include "mesh/model/InProcessConverter.h"

#include "mesh/model/MeshWorker.h"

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

QString InProcessConverter::importHere(const QString &source, const QString &outputDir)
{
    // Each manager makes importers (and their model library readers) of its
    // own, so conversions run side by side; only making the first manager,
    // which loads the importer plugins, is kept to one thread.
    std::unique_lock<std::mutex> guard(importMutex(), std::defer_lock);
    // Threads that still read false queue on the mutex and make their manager under it, one after
    // another; once the flag is set, later calls skip the lock.
    static std::atomic<bool> pluginsLoaded{false};
    if (!pluginsLoaded.load(std::memory_order_acquire))
        guard.lock();
    QSSGAssetImportManager manager;
    if (guard.owns_lock()) {
        // Set only after the manager exists, and before unlocking, so no thread sees true while
        // the plugins are still loading.
        pluginsLoaded.store(true, std::memory_order_release);
        guard.unlock();
    }
    QString why;
    const QDir out(QFileInfo(outputDir).absoluteFilePath());
    if (manager.importFile(source, out, &why) != QSSGAssetImportManager::ImportState::Success)
        return why.isEmpty() ? QStringLiteral("the importer gave no reason") : why;
    return {};
}

InProcessConverter::Result InProcessConverter::convert(const QByteArray &bytes, const QString &format,
                                                       const QString &outputDir)
{
    Result r;
    const meshconversion::ConversionInput in = meshconversion::conversionInput(bytes, format);
    // Runs before anything is written to disk or imported, since glTF is read inside this process,
    // where a damaged file would harm the caller too.
    if (in.gltf)
        if (const QString why = meshconversion::refusal(bytes); !why.isEmpty()) {
            r.error = why;
            return r;
        }
    if (!bytes.isEmpty() && !in.refused.isEmpty()) {
        r.error = in.refused;
        return r;
    }
    QString source;
    // The scratch folder holds the model alone: any file it names lies
    // outside it.
    const QByteArray model = in.format == QLatin1String("obj") ? meshconversion::withoutMaterialLibraries(bytes) : bytes;
    if (const QString why = meshconversion::writeSource(model, in.format, outputDir, source); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    QElapsedTimer timer;
    timer.start();
    const QString folder = QFileInfo(outputDir).absoluteFilePath();
    // Both branches return an empty string on success, so one check below serves them.
    const QString why =
        in.gltf ? importHere(source, folder) : MeshWorker::run({QStringLiteral("import"), source, folder}, folder);
    if (!why.isEmpty()) {
        r.error = QStringLiteral("in-process convert failed: %1").arg(why);
        qWarning().noquote() << "[import3d]" << r.error << "for" << source;
        return r;
    }
    meshconversion::collectAndLog(outputDir, source, "[import3d]", timer.elapsed(),
                                  in.gltf ? " (in-process)" : " (converter program)", r);
    return r;
}

} // namespace VRO
