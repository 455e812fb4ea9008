#pragma once

#include "devtools/bench/BenchWindow.h"
#include "diagnostics/lifecycle/Lifecycle.h"

#include <QList>
#include <QMap>
#include <QString>

class QFile;
class QTextStream;

namespace VRO {

struct LifecycleOptions
{
    QString csvPath;
    QString docPath;
    QString config;
    int repeats = 5;
    int warmup = 1;
};

// Times open, save, reopen and new of the test document 100 ms from now,
// phase by phase, into the results CSV and its counters CSV, and ends the
// process: 0, 70 (an operation failed) or 73 (a CSV cannot be opened).
void startPerfLifecycle(const BenchWindow &window, const LifecycleOptions &options);

namespace bench {

using Counters = QMap<QString, lifecycle::CounterValue>;

// One timed operation; milliseconds, every field 0 unless the operation
// measures it.
struct OpRow
{
    QString op;
    int repeat = 0;
    double totalMs = 0, storeMs = 0, vpbuildMs = 0, commitMs = 0, firstpaintMs = 0, postMs = 0, residualMs = 0;
    double loadSqlMs = 0, loadParseMs = 0, loadBuildMs = 0, loadLinkMs = 0, loadSortkeyMs = 0, loadAssetMs = 0,
           loadStackMs = 0, storeResidualMs = 0;
    Counters counters;
    double saveDeleteMs = 0, saveSerializeMs = 0, saveWriteMs = 0, saveAssetMs = 0, saveStackMs = 0,
           saveCommitMs = 0, saveMapbuildMs = 0, saveJsonencMs = 0;
    int objects = 0;
};

// The upper middle value of the sorted list; 0 for none.
double median(QList<double> values);
// Strictly above 5 ms and strictly above 5 % of its parent.
bool unexplained(double residual, double parent);
// "<csv minus .csv in any case>.counters.csv", else "<csv>.counters.csv".
QString countersPath(const QString &csvPath);
// The counters of `after` whose count or time differ from `before`, with
// their changes.
Counters counterDelta(const Counters &before, const Counters &after);

void writeResultsHeader(QTextStream &out);
void appendRow(QFile &csv, const QString &test, const QString &config, const OpRow &row);
// The counter rows of `row`; the header first into an empty file.
void appendCounterRows(QFile &csv, const QString &test, const QString &config, const OpRow &row);
void printOpTree(QTextStream &out, const OpRow &row);

} // namespace bench
} // namespace VRO
