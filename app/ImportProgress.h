#pragma once

#include "exchange/mvr/MvrExportCollector.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

namespace VRO {

class StatusProgressBar;

// One import apply's or export's use of the loading bar, shared by the
// progress function and its owner.
struct TaskProgress
{
    QPointer<StatusProgressBar> progressBar;
    bool showProgress = false;
    double expectedMs = 3000.0;
    bool started = false;
    QElapsedTimer throttle;
    // Lets the interface breathe: repaint the bar alone, or process events
    // other than user input. Replaceable so the throttling can be observed.
    std::function<void(bool repaintOnly)> yield;
    // Milliseconds since the throttle last restarted (replaceable likewise).
    std::function<qint64()> sinceYield;
};

// Files above 2 MiB - 1 byte or more than 200 items show progress.
bool importShowsProgress(bool windowVisible, qint64 fileBytes, int contentTotal);
// 4 ms an item, 1.5 s, 400 ms a MiB; within 2 s to 3 min.
double importExpectedMs(int contentTotal, qint64 fileBytes);
// 6 ms an object and 1.5 s; within 2 s to 3 min.
double exportExpectedMs(int objectCount);

// One report of a task: the first begins an idle bar (a busy bar drops it),
// later ones set the stage and yield at most every 250 ms.
void reportTaskProgress(TaskProgress &task, const QString &stage, double fraction, bool repaintOnly);
// Ends the bar when this task began it.
void finishTaskProgress(TaskProgress &task);

// "%1 %2" with the singular noun for exactly 1.
QString countPhrase(int count, const QString &singular, const QString &plural);

// The message of a finished MVR export: fixtures, trusses, hoists, and the
// other element kinds but groups summed as other objects.
QString mvrExportMessage(const QString &fileName, const MvrExportCounts &counts);

// "Can't open %1 — unsupported file type." naming the files.
QString unsupportedFilesMessage(const QList<QString> &paths);

} // namespace VRO
