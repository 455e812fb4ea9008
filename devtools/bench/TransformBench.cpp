/*
 * Measures how long the 2D canvas takes to follow a move of many objects, then checks that the
 * moved picture matches one drawn from scratch. A run loads or generates a document, picks some of
 * its ungrouped 2D shapes and warms up. It then moves them back and forth, timing the document
 * change, the shift of the renderer's own copies and the redraw separately. Medians go to a CSV
 * row and a printed summary. The pixel check follows the timed moves, so its extra move and
 * redraws stay out of the phase figures.
 */
#include "devtools/bench/TransformBench.h"

#include "canvas/Canvas2DView.h"
#include "devtools/bench/BenchSupport.h"
#include "devtools/fixtures/TestScenes.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTextStream>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace VRO {

namespace bench {

// A positive selectCount takes precedence over stride and fraction and spreads the picks over the
// list: 3 of 10 gives step 3 and indices 0, 3, 6. Otherwise fraction sets an upper limit and
// stride the spacing: n 10, stride 3, fraction 0.5 allows 5 picks, but the list ends after 0, 3,
// 6, 9. With stride 1 the same fraction takes the first five.
QList<qsizetype> transformSelection(qsizetype n, int selectCount, int stride, double fraction)
{
    QList<qsizetype> picked;
    qsizetype target = 0;
    qsizetype step = 1;
    if (selectCount > 0) {
        target = std::min<qsizetype>(selectCount, n);
        // The inner max avoids a division by zero when n is 0, the outer one keeps the step at 1
        // or more so that the loop below advances.
        step = std::max<qsizetype>(1, n / std::max<qsizetype>(1, target));
    } else {
        step = std::max(1, stride);
        // Truncated, so a small fraction can pick nothing: 0.05 of 10 objects gives 0. The clamp
        // keeps the target within 0 to n.
        target = qsizetype(std::trunc(double(n) * std::clamp(fraction, 0.0, 1.0)));
    }
    picked.reserve(target);
    for (qsizetype i = 0; i < n && picked.size() < target; i += step)
        picked.append(i);
    return picked;
}

// Counts a pixel once however many of its channels differ: (10,20,30,255) against (12,20,25,255)
// adds 1 to count and offers 5 to maxDiff. The bounding box and the sample mean something only
// when count is above 0.
ImageComparison comparePixels(const QImage &inPlace, const QImage &rebake)
{
    ImageComparison result;
    // Checking one image for null is enough, as a null image has size 0 x 0 and so fails the size
    // test against a real one.
    if (inPlace.isNull() || inPlace.size() != rebake.size()) {
        result.count = -1;
        return result;
    }
    // Both images are brought to four bytes per pixel in the same channel order, which the 4 * x +
    // c indexing below relies on.
    const QImage a = inPlace.convertToFormat(QImage::Format_RGBA8888);
    const QImage b = rebake.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = a.constScanLine(y);
        const uchar *rb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            int diff = 0;
            for (int c = 0; c < 4; ++c)
                diff = std::max(diff, std::abs(int(ra[4 * x + c]) - int(rb[4 * x + c])));
            if (diff == 0)
                continue;
            // The first differing pixel in row order starts the bounding box and becomes the
            // sample. Starting the box at this pixel rather than at the zero defaults keeps minX
            // and minY from sticking at 0.
            if (result.count == 0) {
                result.minX = result.maxX = result.sampleX = x;
                result.minY = result.maxY = result.sampleY = y;
                for (int c = 0; c < 4; ++c) {
                    result.sampleA[c] = ra[4 * x + c];
                    result.sampleB[c] = rb[4 * x + c];
                }
            }
            ++result.count;
            result.maxDiff = std::max<qint64>(result.maxDiff, diff);
            result.minX = std::min(result.minX, x);
            result.minY = std::min(result.minY, y);
            result.maxX = std::max(result.maxX, x);
            result.maxY = std::max(result.maxY, y);
        }
    }
    return result;
}

// A negative count must be tested first, since it means that no comparison took place and is
// neither a match nor a mismatch.
QString verdict(const ImageComparison &comparison)
{
    if (comparison.count < 0)
        return QStringLiteral("=> INCONCLUSIVE");
    return comparison.count == 0 ? QStringLiteral("=> IDENTICAL (lossless)") : QStringLiteral("=> MISMATCH");
}

} // namespace bench

namespace {

// Byte-wise control of two grabs of one state.
std::pair<qint64, qint64> compareBytes(const QImage &first, const QImage &second)
{
    if (first.isNull() || first.size() != second.size())
        return {0, 0};
    const QImage a = first.convertToFormat(QImage::Format_RGBA8888);
    const QImage b = second.convertToFormat(QImage::Format_RGBA8888);
    qint64 count = 0;
    qint64 max = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = a.constScanLine(y);
        const uchar *rb = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) {
            const int d = std::abs(int(ra[i]) - int(rb[i]));
            if (d) {
                ++count;
                max = std::max<qint64>(max, d);
            }
        }
    }
    return {count, max};
}

// Takes the list by value, so sorting leaves the caller's samples in the order of the repeats. For
// an even number it gives the upper middle value: of 10 samples the sixth smallest.
double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Flushed each time because the progress lines are printed in pieces without a newline, which a
// buffered stdout could hold back until the phase is over.
void out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Holds the state of a single run. run() fills the document, view and selection first; move(),
// frame() and verify() use them without checking for null.
class TransformRun
{
public:
    TransformRun(const BenchWindow &window, const PerfTransformOptions &options)
        : m_window(window)
        , o(options)
    {
    }

    // Does not return: each path through it finishes in endBenchProcess, with the exit code
    // telling which step ended the run.
    [[noreturn]] void run()
    {
        QElapsedTimer load;
        load.start();
        Document *document = m_window.document();
        if (o.genCount > 0) {
            if (document)
                populateFixture(document, o.genCount);
        } else if (!m_window.openFile(o.docPath)) {
            std::fprintf(stderr, "perf-transform: failed to open %s\n", qPrintable(o.docPath));
            endBenchProcess(66);
        }
        const qint64 loadMs = load.elapsed();
        // Read again, because opening a file can change which document the window holds. The null
        // test for both the generated and the opened case comes after this.
        document = m_window.document();
        m_view = m_window.canvasView();
        if (!m_view || !document) {
            std::fprintf(stderr, "perf-transform: no 2D canvas view\n");
            endBenchProcess(70);
        }
        m_document = document;
        m_view->frameVisibleContent();

        // Only shapes without a parent group qualify. Both the resolved link and the stored id are
        // tested, so a shape whose group id is set but not resolved to an object is left out too.
        QList<SceneObject *> eligible;
        for (const auto &object : document->objects())
            if (auto *shape = qobject_cast<SceneObject2D *>(object.get()))
                if (!shape->parentGroupLink().linkedObject() && shape->parentGroupLink().linkedId().isNull())
                    eligible.append(shape);
        const QList<qsizetype> picked = bench::transformSelection(eligible.size(), o.selectCount, o.stride,
                                                                 o.fraction);
        m_selected.reserve(picked.size());
        m_ids.reserve(picked.size());
        for (qsizetype i : picked) {
            m_selected.append(eligible.at(i));
            m_ids.append(eligible.at(i)->id());
        }

        // Two frames are drawn before timing starts, so the work of the first display of the
        // document does not fall on the first repeat.
        frame();
        frame();
        std::printf("perf-transform: loaded %s, eligible %d, selected %d; warming...\n",
                    o.genCount > 0 ? "" : o.docPath.toLocal8Bit().constData(), int(eligible.size()),
                    int(m_selected.size()));
        std::fflush(stdout);

        QList<double> model, xform, render, tile, rebaked, oversized, bucket, dirty, scanned, draws;
        int fullRebuilds = 0;
        QElapsedTimer phase;
        for (int i = 0; i < o.repeats; ++i) {
            // The direction alternates, so an even number of repeats brings the objects back to
            // about where they began, while an odd number leaves them one delta away. With delta
            // 5000 the offsets run 5000, 0, 5000, 0.
            const double d = i % 2 == 0 ? o.delta : -o.delta;
            phase.start();
            move(QStringLiteral("Bench Move"), d);
            model.append(double(phase.nsecsElapsed()) / 1e6);
            out(QStringLiteral("  rep %1: model %2 ms ...").arg(i).arg(model.last(), 0, 'f', 1));
            // Restarted after the progress text is written, so that console output is not charged
            // to the xform phase.
            phase.restart();
            // In the non-live mode move() suppresses the canvas during the transaction, so the
            // renderer's copies are shifted here by the same d. In live mode this step is skipped
            // and the xform figure is close to zero.
            if (!o.live)
                m_view->renderer.transformRenderables(m_ids, QTransform::fromTranslate(d, d));
            xform.append(double(phase.nsecsElapsed()) / 1e6);
            out(QStringLiteral(" xform %1 ms ... rendering").arg(xform.last(), 0, 'f', 1));
            // The render and tile figures come from the renderer's own frame statistics and not
            // from the phase clock, so waiting for the paint is not part of them.
            const Scene2DRenderer::FrameStats s = frame();
            render.append(double(s.cpuTotalNs) / 1e6);
            tile.append(double(s.tileRebuildNs) / 1e6);
            rebaked.append(s.rebuiltObjects);
            oversized.append(s.oversizedRebaked);
            bucket.append(s.oversizedBucket);
            dirty.append(s.partialDirtyTiles);
            scanned.append(s.partialScanned);
            draws.append(s.drawCalls);
            // A sum over all repeats, while the other counters are reported as medians.
            fullRebuilds += s.fullRebuild;
            out(QStringLiteral(" tile %1 ms [bake %2 / finish %3 / oversFinish %4] (rebaked %5, inPlace %6, "
                               "oversized %7/%8, dirtyTiles %9, full %10, draws %11)\n")
                    .arg(double(s.tileRebuildNs) / 1e6, 0, 'f', 1)
                    .arg(double(s.partialBakeNs) / 1e6, 0, 'f', 1)
                    .arg(double(s.partialFinishNs) / 1e6, 0, 'f', 1)
                    .arg(double(s.partialOversizedFinishNs) / 1e6, 0, 'f', 1)
                    .arg(s.rebuiltObjects)
                    .arg(s.inPlacePatches)
                    .arg(s.oversizedRebaked)
                    .arg(s.oversizedBucket)
                    .arg(s.partialDirtyTiles)
                    .arg(s.fullRebuild)
                    .arg(s.drawCalls));
        }

        verify();

        const QString test = o.genCount > 0 ? QStringLiteral("gen%1").arg(o.genCount) : bench::testName(o.docPath);
        const double mModel = medianOf(model), mXform = medianOf(xform), mTile = medianOf(tile);
        const double mRender = medianOf(render);
        // The sum of three medians, not the median of the sums per repeat: 12 ms model, 3 ms xform
        // and 20 ms tile give 35 ms. The render CPU time is reported beside it and not added.
        const double commit = mModel + mXform + mTile;
        // Counters are printed as whole numbers; the median is one of the samples, so no fraction
        // is lost.
        const auto whole = [](const QList<double> &v) { return QString::number(qint64(medianOf(v))); };
        // The order must match the header text passed to appendCsv below, 18 columns in both. A
        // new figure has to be added at the same position in each.
        const QStringList row{test,
                              o.config,
                              QString::number(eligible.size()),
                              QString::number(m_selected.size()),
                              QString::number(o.repeats),
                              QString::number(loadMs),
                              QString::number(mModel, 'f', 2),
                              QString::number(mXform, 'f', 2),
                              QString::number(mTile, 'f', 2),
                              QString::number(mRender, 'f', 2),
                              QString::number(commit, 'f', 2),
                              whole(rebaked),
                              whole(oversized),
                              whole(bucket),
                              whole(dirty),
                              whole(scanned),
                              whole(draws),
                              QString::number(fullRebuilds)};
        const bool written = bench::appendCsv(
            o.csvPath,
            [](QTextStream &header) {
                header << "test,config,eligible,selected,repeats,load_ms,model_ms,xform_ms,tile_ms,render_cpu_ms,"
                          "commit_total_ms,objects_rebaked,oversized_rebaked,oversized_bucket,dirty_tiles,"
                          "partial_scanned,draw_calls,full_rebuilds\n";
            },
            row.join(QLatin1Char(',')) + QLatin1Char('\n'));

        QString summary;
        QTextStream s(&summary);
        s << "perf-transform [" << test << "] " << o.config << ":\n";
        s << "  eligible " << eligible.size() << ", selected " << m_selected.size() << " (stride " << o.stride
          << ", frac " << o.fraction << "), " << o.repeats << " commits, delta " << o.delta << " su\n";
        s << "  PHASE medians (ms): model " << QString::number(mModel, 'f', 2) << " + xform "
          << QString::number(mXform, 'f', 2) << " + tile_rebuild " << QString::number(mTile, 'f', 2)
          << "  => commit " << QString::number(commit, 'f', 2) << " ms\n";
        s << "  render cpu_total " << QString::number(mRender, 'f', 2) << " ms\n";
        s << "  REBAKE: objects " << whole(rebaked) << " (oversized " << whole(oversized) << " of bucket "
          << whole(bucket) << ")" << ", dirty_tiles " << whole(dirty) << ", scanned " << whole(scanned)
          << ", draw_calls " << whole(draws) << ", full_rebuilds " << fullRebuilds << "\n";
        s.flush();
        out(summary);
        if (m_timeouts > 0)
            std::fprintf(stderr, "perf-transform: %d frame(s) not painted within 5000 ms; their figures repeat the "
                                 "frame before\n",
                         m_timeouts);
        // Tested only after the summary is printed, so the measured figures still reach stdout
        // when the CSV cannot be opened.
        if (!written) {
            std::fprintf(stderr, "perf-transform: cannot open CSV %s\n", qPrintable(o.csvPath));
            endBenchProcess(73);
        }
        endBenchProcess(0);
    }

private:
    // Returns a copy, so the figures of one repeat are not changed by later frames. A frame that
    // is not painted in time is counted and the run goes on.
    Scene2DRenderer::FrameStats frame()
    {
        if (!bench::renderOneFrame(m_view))
            ++m_timeouts;
        return m_view->renderer.frameStats;
    }

    // Moves the whole selection by d on both axes inside one transaction. In the non-live mode the
    // suppression has to enclose the transaction from opening to commit, and the caller must then
    // shift the renderables itself, as run() and verify() do.
    void move(const QString &label, double d)
    {
        if (!o.live)
            m_view->onBulkRenderSuppress(true);
        m_document->openTransaction(label);
        for (SceneObject *object : m_selected)
            object->applyTranslation(object->captureTransformState(), d, d);
        m_document->commitTransaction();
        if (!o.live)
            m_view->onBulkRenderSuppress(false);
    }

    // Grabs the same scene three times: twice as the in-place path left it and once after all
    // tiles were thrown away. The first two give the control: if they already differ, a mismatch
    // with the third need not come from the in-place path. The invalidation has to come after both
    // in-place grabs, since it discards the state they are meant to show.
    void verify()
    {
        move(QStringLiteral("Verify Move"), o.delta);
        if (!o.live)
            m_view->renderer.transformRenderables(m_ids, QTransform::fromTranslate(o.delta, o.delta));
        // The view is framed before the first grab and not touched afterwards, so all three images
        // share one camera and can be compared pixel by pixel.
        m_view->frameVisibleContent();
        frame();
        const QImage inPlace = m_view->grabFramebuffer();
        frame();
        const QImage second = m_view->grabFramebuffer();
        m_view->renderer.invalidateAllTiles();
        frame();
        const QImage rebake = m_view->grabFramebuffer();
        const auto [controlCount, controlMax] = compareBytes(inPlace, second);
        out(QStringLiteral("  CONTROL (same state rendered twice): %1 differing samples (max %2)\n")
                .arg(controlCount)
                .arg(controlMax));
        const bench::ImageComparison c = bench::comparePixels(inPlace, rebake);
        out(QStringLiteral("  VERIFY in-place vs full-rebake: %1 differing pixels (max channel diff %2) over %3x%4 "
                           "%5\n")
                .arg(c.count)
                .arg(c.maxDiff)
                .arg(inPlace.width())
                .arg(inPlace.height())
                .arg(bench::verdict(c)));
        // Skipped for 0 and for -1, as neither leaves a bounding box or a sample to print.
        if (c.count > 0)
            out(QStringLiteral("    diff bbox [%1,%2]-[%3,%4]; sample px (%5,%6) inplace=(%7,%8,%9,%10) "
                               "rebake=(%11,%12,%13,%14)\n")
                    .arg(c.minX)
                    .arg(c.minY)
                    .arg(c.maxX)
                    .arg(c.maxY)
                    .arg(c.sampleX)
                    .arg(c.sampleY)
                    .arg(c.sampleA[0])
                    .arg(c.sampleA[1])
                    .arg(c.sampleA[2])
                    .arg(c.sampleA[3])
                    .arg(c.sampleB[0])
                    .arg(c.sampleB[1])
                    .arg(c.sampleB[2])
                    .arg(c.sampleB[3]));
    }

    BenchWindow m_window;
    PerfTransformOptions o;
    Document *m_document = nullptr;
    Canvas2DView *m_view = nullptr;
    // Borrowed from the document. m_ids holds the ids of the same objects in the same order: the
    // document is moved through the pointers, the renderer through the ids.
    QList<SceneObject *> m_selected;
    QList<UniqueId> m_ids;
    int m_timeouts = 0;
};

} // namespace

void startPerfTransform(const BenchWindow &window, const PerfTransformOptions &options)
{
    // Window and options are captured by value because the timer fires after this function has
    // returned. With the widget as context, Qt drops the call if the widget is destroyed first.
    QTimer::singleShot(100, window.widget, [window, options] { TransformRun(window, options).run(); });
}

} // namespace VRO
