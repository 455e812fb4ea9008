#pragma once

#include "render2d/Scene2DRenderer.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>

class QImage;

namespace VRO {

class Canvas2DView;
class Viewport3D;

namespace bench {

// The value at index min(n - 1, trunc(n * p)) of the sorted values; 0 for none.
double percentile(QList<double> values, double p);

// Opens `path` for appending; `header` is written first only into a missing
// or empty file. Null when the file cannot be opened.
std::unique_ptr<QFile> openCsv(const QString &path, const std::function<void(QTextStream &)> &header);
// Adds rows (whole lines) to the CSV file openCsv opens; false when they did
// not all reach it.
bool appendCsv(const QString &path, const std::function<void(QTextStream &)> &header, const QString &rows);

// Repaints `view` and waits for the frame up to `timeoutMs`. Returns false
// when no frame came; the statistics then still hold the previous frame's.
bool renderOneFrame(Canvas2DView *view, int timeoutMs = 5000);

// Processes events while `busy()` holds and no more than `capMs` have
// passed, sleeping in each call until an event comes, at most `waitMs`.
// Returns the milliseconds it took.
qint64 processEventsWhile(const std::function<bool()> &busy, qint64 capMs, int waitMs = 100);

// The complete base name of a path (no folder, no last suffix).
QString testName(const QString &path);

// Puts `viewport` in the mode a 3D bench times: hidden lines only when
// `hiddenLine` asks for them, whatever mode the document was saved in.
void setTimedRenderMode(Viewport3D &viewport, bool hiddenLine);
// Prints the mode `viewport` draws in, as "perf-bench: 3D mode <shaded|hidden-line>".
void printTimedRenderMode(const Viewport3D &viewport);

} // namespace bench
} // namespace VRO
