#pragma once

#include "devtools/bench/BenchWindow.h"

#include <QList>
#include <QString>

class QImage;

namespace VRO {

struct PerfTransformOptions
{
    QString csvPath;
    QString docPath;
    QString config;
    int genCount = 0;
    int selectCount = 0;
    int repeats = 10;
    int stride = 1;
    double delta = 5000;
    double fraction = 1.0;
    bool live = false;
};

// Times committed moves of many 2D objects by phase 100 ms from now,
// checks the in-place result against a full re-bake and ends the process:
// 0, 66 (the document does not open), 70 (no 2D canvas view) or 73 (the CSV
// cannot be opened).
void startPerfTransform(const BenchWindow &window, const PerfTransformOptions &options);

namespace bench {

// The indices of `eligible` objects the selection options pick.
QList<qsizetype> transformSelection(qsizetype eligible, int selectCount, int stride, double fraction);

struct ImageComparison
{
    qint64 count = 0;   // differing pixels; -1 when the images cannot be compared
    qint64 maxDiff = 0; // largest channel difference
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int sampleX = 0, sampleY = 0;
    int sampleA[4] = {0, 0, 0, 0};
    int sampleB[4] = {0, 0, 0, 0};
};
ImageComparison comparePixels(const QImage &inPlace, const QImage &rebake);
QString verdict(const ImageComparison &comparison);

} // namespace bench
} // namespace VRO
