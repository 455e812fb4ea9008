/*
 * Decides when an import or export shows the loading bar, estimates its duration, and words the
 * closing messages. A task's first accepted report begins the bar and starts the throttle; later
 * ones update the stage and let the interface run when enough time has passed. The started flag
 * records that this task owns the bar, so finishing leaves another task's bar alone.
 */
#include "app/ImportProgress.h"

#include "app/StatusProgressBar.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace VRO {

namespace {

constexpr qint64 kYieldEveryMs = 250;

qint64 elapsedSinceYield(TaskProgress &task)
{
    return task.sinceYield ? task.sinceYield() : task.throttle.elapsed();
}

void yieldNow(TaskProgress &task, bool repaintOnly)
{
    if (task.yield) {
        task.yield(repaintOnly);
        return;
    }
    if (repaintOnly)
        task.progressBar->repaint();
    else
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

bool importShowsProgress(bool windowVisible, qint64 fileBytes, int contentTotal)
{
    return windowVisible && (fileBytes > 2097151 || contentTotal > 200);
}

double importExpectedMs(int contentTotal, qint64 fileBytes)
{
    // 100 items in a 10 MiB file give 400 + 1500 + 4000 = 5900 ms; an empty tiny file gives about
    // 1500, raised to 2000.
    const double ms = 4.0 * contentTotal + 1500.0 + 400.0 * (double(fileBytes) / 1048576.0);
    return std::clamp(ms, 2000.0, 180000.0);
}

double exportExpectedMs(int objectCount)
{
    return std::clamp(6.0 * objectCount + 1500.0, 2000.0, 180000.0);
}

void reportTaskProgress(TaskProgress &task, const QString &stage, double fraction, bool repaintOnly)
{
    if (!task.showProgress || !task.progressBar)
        return;
    if (!task.started) {
        // The task stays unstarted here, so each later report tries again and begins the bar once
        // it is idle.
        if (task.progressBar->isActive())
            return;
        task.started = true;
        task.progressBar->begin(stage, task.expectedMs);
        task.throttle.start();
        return;
    }
    task.progressBar->setStage(stage, fraction);
    if (elapsedSinceYield(task) >= kYieldEveryMs) {
        task.throttle.restart();
        yieldNow(task, repaintOnly);
    }
}

void finishTaskProgress(TaskProgress &task)
{
    if (task.started && task.progressBar)
        task.progressBar->finish();
    task.started = false;
}

QString countPhrase(int count, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? singular : plural);
}

QString mvrExportMessage(const QString &fileName, const MvrExportCounts &counts)
{
    const QStringList parts = mvrCountParts(counts);
    if (parts.isEmpty())
        return QCoreApplication::translate("VRO::MainWindow", "Exported %1.").arg(fileName);
    // Both texts go into one arg call, so a percent sign followed by a digit in the file name is
    // not taken for a place marker.
    return QCoreApplication::translate("VRO::MainWindow", "Exported %1: %2.")
        .arg(fileName, parts.join(QStringLiteral(", ")));
}

QString unsupportedFilesMessage(const QList<QString> &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return QCoreApplication::translate("VRO::MainWindow", "Can't open %1 \u2014 unsupported file type.")
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace VRO
