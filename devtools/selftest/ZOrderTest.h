#pragma once

#include <QtGlobal>

#include <functional>

class QImage;
class QSize;
class QString;

namespace VRO {

class Canvas2DView;

struct ImageDiff
{
    qint64 differingPixels = 0;   // largest channel difference above 0
    qint64 significantPixels = 0; // largest channel difference above 32
    int maxChannelDelta = 0;
    bool comparable = false;      // both non-null and of one size
};

ImageDiff zoDiffImages(const QImage &a, const QImage &b);

// The image file of a step in a view: scene name, two-digit step index, step
// name and view name, joined by "_", then ".png".
QString zoStepImageName(const QString &sceneName, int index, const QString &stepName, const QString &viewName);

// Builds the z-order scene, renders its 25 steps in two views into images and
// a stats CSV under `outDir`, compares them with `baselineDir` when given and
// checks the incremental tiles against a full rebuild. 0 pass, 1 fail.
// `beforeFullRebuild` runs on the canvas in the self-check of each view,
// between its control image and the full rebuild: a test plants there what
// only a full rebuild may show.
int runZOrderTest(const QString &outDir, const QString &sceneName, const QString &baselineDir, const QSize &size,
                  const std::function<void(Canvas2DView &)> &beforeFullRebuild = {});

} // namespace VRO
