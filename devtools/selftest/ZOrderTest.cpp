/*
 * Replays a scripted series of edits on an off-screen canvas and judges the pictures it draws.
 * runZOrderTest builds the document, the canvas and the scene, applies one step at a time and
 * grabs each view through capture, which waits for a frame with nothing postponed. A framePainted
 * connection adds the renderer's frame stats to one shared sum, cleared before a step and after a
 * grab, so a CSV row covers one step in one view. zoDiffImages then serves two checks: images
 * against a baseline folder, and incrementally kept tiles against a full rebuild.
 */
#include "devtools/selftest/ZOrderTest.h"

#include "canvas/Canvas2DView.h"
#include "devtools/selftest/ZOrderScene.h"
#include "scene/data/document/Document.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace VRO {

namespace {

using Stats = Scene2DRenderer::FrameStats;

void clearStats(Stats &s)
{
    s = Stats{};
    // accumulate() leaves this field alone, so the sum holds -1 for the whole run.
    s.gpuNs = -1;
}

// Sums just the fields that the CSV and the printed line report; a newly reported field has to be
// added here too, or it stays at its cleared value.
void accumulate(Stats &sum, const Stats &frame)
{
    sum.fullRebuild += frame.fullRebuild;
    sum.partialRebuild += frame.partialRebuild;
    sum.rebuiltObjects += frame.rebuiltObjects;
    sum.partialScanned += frame.partialScanned;
    sum.tileRebuildNs += frame.tileRebuildNs;
}

// Read once for the process: a run must not switch modes half-way.
bool forceFull()
{
    // An unset or non-numeric variable reads as 0, which leaves the tiles incremental.
    static const bool force = qEnvironmentVariableIntValue("VRO_ZORDER_FORCE_FULL") != 0;
    return force;
}

// Grabs until a frame postponed nothing, so that the deferred builds and
// uploads, the tiles left for later and those following the zoom's level
// have landed in the image kept: the frame's build budget is time, and a
// loaded machine postpones more frames than an idle one.
QImage capture(Canvas2DView &canvas, const QRectF &world)
{
    canvas.frameWorldRect(world, 0.0);
    QImage image;
    // At most 60 grabs: if work is still pending after the last one, that image is returned as it
    // is.
    for (int i = 0; i < 60; ++i) {
        QCoreApplication::processEvents();
        image = canvas.grabFramebuffer();
        const Stats &frame = canvas.renderer.frameStats;
        const Scene2DRenderer &r = canvas.renderer;
        // The index test makes the fourth grab the earliest that can end the loop, even when the
        // first frames already report nothing pending.
        if (i >= 3 && frame.buildsDeferred == 0 && frame.uploadsDeferred == 0 && !r.deferredTilesPending
            && !r.curveLevelWorkPending && !r.moreFramesWanted && r.frameWhole())
            break;
    }
    return image;
}

// An image that cannot be written is a failure: an empty output folder must
// never pass as a baseline.
bool save(const QImage &image, const QString &path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "zorder: cannot write %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return false;
}

QString baselineSuffix(const ImageDiff &d, bool compared)
{
    // Tested first, because the untouched ImageDiff of a run without a baseline is not comparable
    // either and would read as MISSING.
    if (!compared)
        return {};
    if (!d.comparable)
        return QStringLiteral("  baseline=MISSING");
    if (d.significantPixels > 0)
        return QStringLiteral("  baseline=DIFF %1 significant px (%2 total, max %3)")
            .arg(d.significantPixels)
            .arg(d.differingPixels)
            .arg(d.maxChannelDelta);
    // Reached with differences of 32 or less per channel: 5 such pixels, the worst off by 12, give
    // "baseline=OK (5px noise, max 12)".
    return QStringLiteral("  baseline=OK (%1px noise, max %2)").arg(d.differingPixels).arg(d.maxChannelDelta);
}

} // namespace

ImageDiff zoDiffImages(const QImage &a, const QImage &b)
{
    ImageDiff d;
    // The counts stay 0 here just as for equal images, so a caller has to look at `comparable`
    // before it takes 0 for a match.
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return d;
    d.comparable = true;
    // A grabbed framebuffer and a loaded PNG may differ in pixel format. One layout of four bytes
    // per pixel lets the loops below compare channel by channel.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col, p += 4, q += 4) {
            // A pixel is judged by its worst channel, alpha included: (10, 20, 30, 255) against
            // (10, 60, 25, 255) gives 0, 40, 5 and 0, so m is 40 and the pixel counts as differing
            // and as significant.
            int m = 0;
            for (int c = 0; c < 4; ++c)
                m = std::max(m, std::abs(int(p[c]) - int(q[c])));
            if (m == 0)
                continue;
            ++d.differingPixels;
            d.maxChannelDelta = std::max(d.maxChannelDelta, m);
            if (m > 32)
                ++d.significantPixels;
        }
    }
    return d;
}

// The same name is used for writing and for looking up the baseline, so the output folder of one
// run can be the baseline folder of the next. Index 7 becomes "07", which keeps the files in step
// order when sorted by name.
QString zoStepImageName(const QString &sceneName, int index, const QString &stepName, const QString &viewName)
{
    // One pass: a "%" in any part is text, not a place for the next.
    return QStringLiteral("%1_%2_%3_%4.png")
        .arg(sceneName, QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0')), stepName, viewName);
}

int runZOrderTest(const QString &outDir, const QString &sceneName, const QString &baselineDir, const QSize &size,
                  const std::function<void(Canvas2DView &)> &beforeFullRebuild)
{
    const QByteArray name = sceneName.toLocal8Bit();
    // Points into `name`, which therefore has to live as long as the printing below.
    const char *scene8 = name.constData();
    QDir out(outDir);
    QDir().mkpath(outDir);

    auto document = std::make_unique<Document>(nullptr);
    zorder::ZOrderScene scene;
    GeneralSceneDescription *space = zorder::buildSpace(*document);

    auto canvas = std::make_unique<Canvas2DView>(nullptr);
    canvas->setDocument(document.get());
    canvas->setContentContainer(space);
    // Has to be set before show(): the widget then counts as shown and can be painted without a
    // window appearing.
    canvas->setAttribute(Qt::WA_DontShowOnScreen);
    // Each step's frame stats and image are read from whole frames.
    canvas->spreadsLongRedraws = false;
    canvas->resize(size);
    canvas->show();
    QCoreApplication::processEvents();
    std::printf("zorder %s rhi api: %d\n", scene8, int(canvas->api()));

    zorder::buildContent(scene, *document, space, sceneName);
    // A text keeps a picture painted at a zoom near the one it shows: a frame
    // at any other zoom before the first capture would make the images hang
    // on how many frames a loaded machine drew first.
    if (!scene.views.empty())
        canvas->frameWorldRect(scene.views.front().second, 0.0);
    QCoreApplication::processEvents();
    // Taken after buildContent has filled `scene`, which the steps go on referring to while they
    // run.
    const std::vector<zorder::Step> steps = zorder::steps(scene);

    int failedWrites = 0;
    QFile csvFile(out.filePath(sceneName + QStringLiteral("_stats.csv")));
    const bool csvOpen = csvFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The run goes on without the CSV, so the images are still made and compared, but the counted
    // failure makes the result 1.
    if (!csvOpen) {
        std::fprintf(stderr, "zorder: cannot write stats csv\n");
        ++failedWrites;
    }
    QTextStream csv(&csvFile);
    csv << "step,name,view,full_rebuilds,partial_rebuilds,objects_rebaked,partial_scanned,tile_rebuild_ms,"
           "baseline_diff_px,baseline_max_ch\n";

    Stats sum;
    clearStats(sum);
    // The lambda holds a reference to `sum`, which is declared after the canvas and would be
    // destroyed before it. The explicit canvas.reset() at the end drops the connection while `sum`
    // still exists.
    QObject::connect(canvas.get(), &Canvas2DView::framePainted, canvas.get(),
                     [&sum, view = canvas.get()](qint64) { accumulate(sum, view->renderer.frameStats); });

    const bool compare = !baselineDir.isEmpty();
    const QDir baseline(baselineDir);
    qint64 baselineTotal = 0;
    int missing = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        const zorder::Step &step = steps[k];
        clearStats(sum);
        // Step 0 shows the scene as built: its apply is never called.
        if (k > 0) {
            // Undo and redo work on transactions already committed, so they are not wrapped in
            // one. The choice hangs on the name alone: a step whose name begins with "undo" or
            // "redo" gets no transaction.
            if (step.name.startsWith(QLatin1String("undo")) || step.name.startsWith(QLatin1String("redo"))) {
                step.apply();
            } else {
                document->openTransaction(step.name);
                step.apply();
                document->commitTransaction();
            }
            if (forceFull())
                canvas->renderer.invalidateAllTiles();
        }
        // Frames painted here are added to the sum after it was cleared for this step, so the cost
        // of the edit shows in the row of the first view.
        QCoreApplication::processEvents();
        for (const auto &[viewName, world] : scene.views) {
            const QImage image = capture(*canvas, world);
            const int full = sum.fullRebuild;
            const int partial = sum.partialRebuild;
            const int rebaked = sum.rebuiltObjects;
            const int scanned = sum.partialScanned;
            const double tileMs = double(sum.tileRebuildNs) / 1e6;
            clearStats(sum);
            const QString file = zoStepImageName(sceneName, int(k), step.name, viewName);
            if (!save(image, out.filePath(file)))
                ++failedWrites;
            ImageDiff d;
            if (compare) {
                d = zoDiffImages(image, QImage(baseline.filePath(file)));
                if (d.comparable)
                    baselineTotal += d.significantPixels;
                else
                    ++missing;
            }
            csv << k << ',' << step.name << ',' << viewName << ',' << full << ',' << partial << ',' << rebaked << ','
                << scanned << ',' << QString::number(tileMs, 'f', 2) << ',';
            if (compare && d.comparable)
                csv << d.differingPixels << ',' << d.maxChannelDelta << '\n';
            else
                csv << "NA,NA\n";
            std::printf("zorder %s %02d %-26s %-4s full=%d partial=%d rebaked=%d scanned=%d tile=%.1fms%s\n", scene8,
                        int(k), qPrintable(step.name), qPrintable(viewName), full, partial, rebaked, scanned, tileMs,
                        qPrintable(baselineSuffix(d, compare)));
            std::fflush(stdout);
        }
    }

    // Three grabs per view: the tiles as the edits left them, the same again with nothing changed,
    // and one after all tiles were thrown away. The second only shows how much two grabs differ by
    // themselves; it is printed but does not count towards the result.
    qint64 selfCheck = 0;
    for (const auto &[viewName, world] : scene.views) {
        const QImage incremental = capture(*canvas, world);
        const QImage control = capture(*canvas, world);
        if (beforeFullRebuild)
            beforeFullRebuild(*canvas);
        canvas->renderer.invalidateAllTiles();
        const QImage rebuilt = capture(*canvas, world);
        const ImageDiff c = zoDiffImages(incremental, control);
        const ImageDiff r = zoDiffImages(incremental, rebuilt);
        // Images that cannot be compared count as one significant pixel, so a failed grab cannot
        // pass as a match.
        selfCheck += r.comparable ? r.significantPixels : 1;
        if (!save(rebuilt, out.filePath(QStringLiteral("%1_final_fullrebuild_%2.png").arg(sceneName, viewName))))
            ++failedWrites;
        std::printf("zorder %s SELFCHECK %s control %lld px (max %d); incremental vs full rebuild: %lld px, %lld "
                    "significant (max %d)\n",
                    scene8, qPrintable(viewName), (long long)c.differingPixels, c.maxChannelDelta,
                    (long long)r.differingPixels, (long long)r.significantPixels, r.maxChannelDelta);
    }

    const QString suffix = compare ? QStringLiteral(", baseline %1 significant px, missing %2").arg(baselineTotal).arg(missing)
                                   : QString();
    std::printf("zorder %s RESULT: selfcheck %lld significant px%s\n", scene8, (long long)selfCheck, qPrintable(suffix));
    std::fflush(stdout);
    // The stream buffers its text, so it is emptied while the file is still open; rows left in it
    // would miss the file, and a write error would not show in the check below.
    csv.flush();
    csvFile.close();
    // A file that never opened was already counted above.
    if (csvOpen && csvFile.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "zorder: cannot write stats csv\n");
        ++failedWrites;
    }
    // The canvas lets go of the document first, then goes itself, and the document it was drawing
    // goes last.
    canvas->setDocument(nullptr);
    canvas.reset();
    document.reset();
    return (selfCheck != 0 || baselineTotal != 0 || missing != 0 || failedWrites != 0) ? 1 : 0;
}

} // namespace VRO
