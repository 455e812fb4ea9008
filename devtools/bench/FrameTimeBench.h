#pragma once

#include "devtools/bench/BenchWindow.h"

#include <QString>

class QTextStream;

namespace VRO {

struct PerfBenchOptions
{
    QString csvPath;
    QString docPath;
    QString config;
    int warmupFrames = 100;
    double seconds = 15;
    int maxFrames = 3000;
    bool view3d = false;
    bool hiddenLine = false;
    // With view3d: times the frame after one fixture moves instead of orbiting;
    // maxFrames is then the number of pairs.
    bool moveOne = false;
};

// Opens the test document in the shown window 100 ms from now, times its
// painted frames and ends the process: 0, 66 (the document does not open),
// 70 (no view to bench) or 73 (the CSV cannot be opened).
void startPerfBench(const BenchWindow &window, const PerfBenchOptions &options);

// The configuration label an empty --config takes.
QString derivedBenchConfig(bool view3d);
void writeBenchCsvHeader(QTextStream &out);

} // namespace VRO
