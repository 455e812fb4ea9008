/*
 * Opens a test document, then repaints the plan or the 3D view over and over, records how long the
 * frames took, adds one row to a CSV file and ends the process. startPerfBench defers to runBench,
 * which times the open, lets the 3D view settle where that is the one measured, and creates a
 * driver parented to the window. The drivers run as a loop: a finished frame is recorded, a zero
 * timer moves the camera, and the new view asks for the next frame. FramePacing holds the warm-up,
 * the end condition and the samples for both drivers. The two rows and writeBenchCsvHeader must
 * agree column by column, as a row carries no names of its own.
 */
#include "devtools/bench/FrameTimeBench.h"

#include "canvas/Canvas2DView.h"
#include "canvas/InteractionTrace.h"
#include "devtools/bench/BenchSupport.h"
#include "devtools/bench/Move3DBench.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "mesh/model/BalsamCache.h"
#include "view3d/BakePipeline.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshModelList.h"
#include "view3d/ModelScene.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickView>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VRO {

namespace {

// Indexed by the renderer's draw category, so the order here must follow the order of
// FrameStats::categories. The header and the summary take their names from this one list.
constexpr std::array<const char *, Scene2DRenderer::DrawCategoryCount> kDrawCatCsvKeys = {
    "grid", "optile_fill", "optile_stroke", "trtile_fill", "trtile_stroke",
    "texture", "overlay", "selection", "proj_depth", "proj_ink"};
constexpr double kTwoPi = 6.283185307179586;

// A variable that is unset, empty, not a number or 0 counts as off; 1 or any other whole number
// counts as on.
bool envSet(const char *name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value != 0;
}

// QString::number ignores the user's locale, so the decimal sign stays a point and can't be
// mistaken for the comma between CSV fields.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// fmod keeps the sign of its input; the frame counters passed here are positive, so the result
// lies from 0 up to but not including 1.
double frac(double v)
{
    return std::fmod(v, 1.0);
}

// Writes the header into a new or empty file, then the row.
bool appendCsvRow(const QString &path, const QString &row)
{
    return bench::appendCsv(path, writeBenchCsvHeader, row + QLatin1Char('\n'));
}

// The row is the bench's only lasting result: a file that cannot take it
// fails the run, after the summary was shown.
[[noreturn]] void endWithCsvResult(bool written, const QString &path)
{
    if (!written) {
        std::fprintf(stderr, "perf-bench: cannot open CSV %s\n", qPrintable(path));
        endBenchProcess(73);
    }
    endBenchProcess(0);
}

// How long the open took, in milliseconds: loadMs is the wall time around openFile, the other two
// are the parts the window itself reports.
struct Timings
{
    qint64 loadMs = 0;
    qint64 storeMs = 0;
    qint64 vpbuildMs = 0;
};

struct FrameTimes
{
    double median = 0, p95 = 0, max = 0;
    explicit FrameTimes(const QList<double> &frames)
    {
        // An empty sample list leaves the three values at 0; without this return, max_element
        // would give the end iterator and reading it would be undefined.
        if (frames.isEmpty())
            return;
        median = bench::percentile(frames, 0.5);
        p95 = bench::percentile(frames, 0.95);
        max = *std::max_element(frames.begin(), frames.end());
    }
};

// Shared warm-up and end rules of both drivers.
struct FramePacing
{
    PerfBenchOptions options;
    // Times the warm-up first, then restarts from 0 for the measured part.
    QElapsedTimer measuring;
    // Counts warm-up frames too, unlike the size of frames, which holds measured samples.
    int frameCounter = 0;
    int zoomStep = 0;
    bool warming = true;
    bool finished = false;
    QList<double> frames;

    // After the counter was raised: the first frame always warms up.
    void endWarmupWhenDue()
    {
        // Whichever comes first ends the warm-up. With 100 warm-up frames, a 10 ms frame ends it
        // at frame 100 after about 1 s, while a 50 ms frame ends it at around frame 40, when 2 s
        // have gone by. The frame that ends it isn't recorded, so the samples start with the one
        // after.
        if (warming && (frameCounter >= options.warmupFrames || measuring.elapsed() > 1999)) {
            warming = false;
            measuring.restart();
        }
    }
    bool measuringDone() const
    {
        // With the defaults this is 15 s or 3000 samples, whichever is reached first. Both drivers
        // ask right after adding a sample, so a run that ends here has at least one.
        return measuring.elapsed() >= qint64(1000 * options.seconds) || frames.size() >= options.maxFrames;
    }
    // The next zoom step's factor on the current zoom or distance.
    double nextZoomFactor()
    {
        ++zoomStep;
        // The factors multiply up over a cycle of 30 steps: after 15 steps the zoom stands at
        // about 1.21 times its start, and after 30 it is back at about 0.997 times. The view thus
        // swings in and out without running off to an extreme.
        return 1 + 0.02 * std::sin(kTwoPi * zoomStep / 30);
    }
    bool zoomPhase() const
    {
        // The last third of the run zooms, by time or by samples: with the defaults from 10 s or
        // from 2000 samples on. Before that, and during the warm-up, the drivers pan or orbit.
        return !warming && (measuring.elapsed() >= qint64(1000 * options.seconds * 2 / 3)
                            || frames.size() >= (2 * options.maxFrames) / 3);
    }
};

// Times the 2D canvas by the duration it reports with framePainted, and after each measured frame
// also probes how long snapping and the overlay take at one point. The parent window owns it, so
// it outlives the runBench call that made it.
class BenchDriver : public QObject
{
public:
    BenchDriver(QWidget *window, Canvas2DView *view, const PerfBenchOptions &options, const Timings &timings)
        : QObject(window)
        , m_view(view)
        , m_timings(timings)
    {
        m_pace.options = options;
        // Room for more samples than the default limit of 3000, so that adding one doesn't
        // normally reallocate in the middle of the run.
        m_pace.frames.reserve(8192);
    }

    void start()
    {
        // The first frame time counts from here, after the open has returned, and so takes in the
        // framing and the gathering of probe points below.
        m_firstFrame.start();
        QElapsedTimer framing;
        framing.start();
        m_view->frameVisibleContent();
        if (envSet("VRO_PERF_FIRSTFRAME"))
            std::printf("[firstframe] frameVisibleContent %lld ms\n", (long long)framing.elapsed());
        // Read after the framing, since the pan circles around this centre and the probes are
        // spread over this rectangle. Neither follows the camera later.
        m_centre = m_view->camera.center;
        m_rect = m_view->camera.visibleWorldRect();
        m_dense = m_view->benchDenseProbePoints(32);
        // Connected before the first repaint is asked for: the next step is scheduled from a
        // painted frame, so a missed first frame would leave the loop without its start.
        connect(m_view, &Canvas2DView::framePainted, this, &BenchDriver::onFramePainted);
        m_pace.measuring.start();
        m_view->repaintViewport();
    }

private:
    void onFramePainted(qint64 ns)
    {
        if (m_pace.finished)
            return;
        if (!m_firstSeen) {
            m_firstSeen = true;
            m_firstFrameMs = m_firstFrame.elapsed();
            if (envSet("VRO_PERF_FIRSTFRAME"))
                std::printf("[firstframe] openFile->firstPaint %lld ms; this frame's paint-wall %.1f ms\n",
                            (long long)m_firstFrameMs, double(ns) / 1e6);
        }
        // Raised before the warm-up test, which expects the count to include the frame just
        // painted.
        ++m_pace.frameCounter;
        if (m_pace.warming) {
            m_pace.endWarmupWhenDue();
            scheduleNext();
            return;
        }
        m_pace.frames.append(double(ns) / 1e6);
        accumulate(m_view->renderer.frameStats);
        // Runs after the frame's time was taken and before the next repaint is scheduled, so its
        // cost stays out of the paint times. It does use up some of the run's seconds.
        probe();
        if (m_pace.measuringDone())
            finish();
        else
            scheduleNext();
    }

    // Adds one frame's counters to the running sums; finish divides them by the number of samples.
    // The index order in m_sum is the column order from cull_ms to cpu_total_ms, and finish writes
    // the array out in a plain loop, so a new stage needs its column at the same place.
    void accumulate(const Scene2DRenderer::FrameStats &s)
    {
        m_sum[0] += double(s.cullNs) / 1e6;
        m_sum[1] += double(s.prepareNs) / 1e6;
        m_sum[2] += double(s.tessellateNs) / 1e6;
        m_sum[3] += double(s.uploadNs) / 1e6;
        m_sum[4] += double(s.sortNs) / 1e6;
        m_sum[5] += double(s.uniformNs) / 1e6;
        m_sum[6] += double(s.overlayNs) / 1e6;
        m_sum[7] += double(s.recordNs) / 1e6;
        m_sum[8] += double(s.cpuTotalNs) / 1e6;
        m_drawn += s.drawnRecords;
        m_drawCalls += s.drawCalls;
        m_uniformBlocks += s.uniformSlots;
        m_renderables += s.renderables;
        // A negative value means the frame has no GPU reading. Such frames are left out of both
        // the sum and its own count, so they don't pull the average down; with no reading at all
        // the column says -1.
        if (s.gpuNs >= 0) {
            m_gpuSum += double(s.gpuNs) / 1e6;
            ++m_gpuFrames;
        }
        for (int c = 0; c < Scene2DRenderer::DrawCategoryCount; ++c) {
            m_catCalls[size_t(c)] += s.categories[c].drawCalls;
            m_catTris[size_t(c)] += s.categories[c].triangles;
        }
    }

    void probe()
    {
        const int counter = m_pace.frameCounter;
        QPointF point;
        // Even frames probe a point from the dense list, odd ones a point spread over the starting
        // view, as do even ones when the list is empty. The spread comes from the counter alone,
        // so it repeats from run to run: frame 1 lands at 0.618 of the width and 0.755 of the
        // height, frame 3 at 0.854 and 0.265.
        if (!m_dense.isEmpty() && counter % 2 == 0)
            point = m_dense.at(counter % m_dense.size());
        else
            point = m_rect.topLeft()
                    + QPointF(m_rect.width() * frac(0.6180339887498949 * counter),
                              m_rect.height() * frac(0.7548776662466927 * counter));
        const Canvas2DView::InteractionProbe p = m_view->benchProbeInteraction(point);
        m_snap.append(double(p.snapNs) / 1e6);
        m_overlay.append(double(p.overlayNs) / 1e6);
        m_segwalk.append(p.stats.segmentsWalked);
        m_segrej.append(p.stats.segmentsRejected);
        m_segcoll.append(p.stats.segmentsCollected);
        m_pairs.append(p.stats.pairsTested);
        m_phaseA.append(p.stats.phaseAMs);
        m_phaseB.append(p.stats.phaseBMs);
        // Counts the probes that stopped at their budget; the column holds the total, not a share
        // of the samples.
        if (p.stats.budgetHit)
            ++m_budgetHits;
    }

    void scheduleNext()
    {
        // Goes through the event loop rather than calling nextStep directly, because the caller is
        // still inside the paint that emitted framePainted.
        QTimer::singleShot(0, this, [this] { nextStep(); });
    }

    void nextStep()
    {
        if (m_pace.finished)
            return;
        if (m_pace.zoomPhase()) {
            m_view->camera.setZoom(m_view->camera.zoom * m_pace.nextZoomFactor());
        } else {
            // One circle takes 60 frames, with a radius of a tenth of the starting width. At
            // counter 15 the angle is a quarter turn and the offset is 0 across and 0.1 of the
            // width down the other axis. It is worked out from the fixed centre each time, so
            // rounding or clamping in one frame doesn't carry over into the next.
            const double a = kTwoPi * m_pace.frameCounter / 60;
            m_view->camera.clampCenter(m_centre + 0.1 * m_rect.width() * QPointF(std::cos(a), std::sin(a)));
        }
        m_view->repaintViewport();
    }

    // Turns the samples into one CSV row and a printed summary, then ends the process, so the code
    // after a call to it in onFramePainted never runs.
    [[noreturn]] void finish()
    {
        m_pace.finished = true;
        disconnect(m_view, nullptr, this, nullptr);
        const QList<double> &frames = m_pace.frames;
        const qsizetype n = frames.size();
        // 0 when there are no samples, which makes the averages 0 instead of dividing by zero.
        const double inv = n > 0 ? 1.0 / double(n) : 0.0;
        const FrameTimes t(frames);
        const double snapMed = bench::percentile(m_snap, 0.5);
        const double snapP95 = bench::percentile(m_snap, 0.95);
        const double snapMax = m_snap.isEmpty() ? 0.0 : *std::max_element(m_snap.begin(), m_snap.end());
        const auto med = [](const QList<double> &v) { return bench::percentile(v, 0.5); };
        const QString gpu = m_gpuFrames > 0 ? fixed(m_gpuSum / m_gpuFrames, 3) : QStringLiteral("-1");
        const QString test = bench::testName(m_pace.options.docPath);
        const QString &config = m_pace.options.config;

        // These fourteen fields fill the columns test to uniform_blocks. The nine stage sums, the
        // GPU value, eleven interaction values and two runs of draw categories follow, in the
        // header's order.
        QStringList row{test,
                        config,
                        fixed(t.median, 3),
                        fixed(t.p95, 3),
                        fixed(t.max, 3),
                        QString::number(n),
                        QString::number(m_timings.loadMs),
                        QString::number(m_timings.storeMs),
                        QString::number(m_timings.vpbuildMs),
                        QString::number(m_firstFrameMs),
                        fixed(m_renderables * inv, 3),
                        fixed(m_drawn * inv, 3),
                        fixed(m_drawCalls * inv, 3),
                        fixed(m_uniformBlocks * inv, 3)};
        for (double sum : m_sum)
            row << fixed(sum * inv, 3);
        row << gpu << fixed(snapMed, 3) << fixed(snapP95, 3) << fixed(snapMax, 3) << fixed(med(m_overlay), 3)
            << fixed(med(m_segwalk), 1) << fixed(med(m_segrej), 1) << fixed(med(m_segcoll), 1)
            << fixed(med(m_pairs), 1) << fixed(med(m_phaseA), 3) << fixed(med(m_phaseB), 3)
            << QString::number(m_budgetHits);
        for (double calls : m_catCalls)
            row << fixed(calls * inv, 3);
        for (double tris : m_catTris)
            row << fixed(tris * inv, 3);
        const bool written = appendCsvRow(m_pace.options.csvPath, row.join(QLatin1Char(',')));

        QString summary;
        QTextStream s(&summary);
        s << "perf-bench [" << test << "] " << config << ": median " << fixed(t.median, 2) << " ms, p95 "
          << fixed(t.p95, 2) << " ms, max " << fixed(t.max, 2) << " ms over " << n << " frames"
          << " (doc load " << m_timings.loadMs << " ms = store " << m_timings.storeMs << " + vpbuild "
          << m_timings.vpbuildMs << "; first_frame " << m_firstFrameMs << " ms)\n";
        s << "  stages avg ms \u2014 cull " << fixed(m_sum[0] * inv, 3) << ", ensure " << fixed(m_sum[1] * inv, 3)
          << " (tess " << fixed(m_sum[2] * inv, 3) << "/up " << fixed(m_sum[3] * inv, 3) << "), sort "
          << fixed(m_sum[4] * inv, 3) << ", uniform " << fixed(m_sum[5] * inv, 3) << ", overlay "
          << fixed(m_sum[6] * inv, 3) << ", record " << fixed(m_sum[7] * inv, 3) << ", cpu_total "
          << fixed(m_sum[8] * inv, 3) << "; drawn " << fixed(m_drawn * inv, 3) << ", calls "
          << fixed(m_drawCalls * inv, 3) << ", gpu " << gpu << " ms\n";
        s << "  interact \u2014 snap med " << fixed(snapMed, 2) << " / p95 " << fixed(snapP95, 2) << " / max "
          << fixed(snapMax, 2) << " ms, overlay_build med " << fixed(med(m_overlay), 3) << " ms\n";
        s << "    snap stages (med) \u2014 segwalk " << fixed(med(m_segwalk), 1) << ", segrej "
          << fixed(med(m_segrej), 1) << ", segcoll " << fixed(med(m_segcoll), 1) << ", pairs "
          << fixed(med(m_pairs), 1) << ", phaseA " << fixed(med(m_phaseA), 3) << ", phaseB "
          << fixed(med(m_phaseB), 3) << " ms; budget_hits " << m_budgetHits << " (" << m_dense.size()
          << " dense probe pts)\n";
        s << "  draw cats (calls avg) \u2014";
        for (size_t c = 0; c < kDrawCatCsvKeys.size(); ++c)
            s << ' ' << kDrawCatCsvKeys[c] << ' ' << fixed(m_catCalls[c] * inv, 3);
        s << '\n';
        s.flush();
        // Converted to UTF-8 because the text holds dashes outside ASCII.
        std::fputs(summary.toUtf8().constData(), stdout);
        endWithCsvResult(written, m_pace.options.csvPath);
    }

    QPointer<Canvas2DView> m_view;
    Timings m_timings;
    FramePacing m_pace;
    QElapsedTimer m_firstFrame;
    bool m_firstSeen = false;
    qint64 m_firstFrameMs = 0;
    // The camera centre and visible rectangle right after framing; start sets them once.
    QPointF m_centre;
    QRectF m_rect;
    QList<QPointF> m_dense;
    QList<double> m_snap, m_overlay, m_segwalk, m_segrej, m_segcoll, m_pairs, m_phaseA, m_phaseB;
    int m_budgetHits = 0;
    // Summed milliseconds per stage, in the index order that accumulate sets.
    std::array<double, 9> m_sum{};
    double m_drawn = 0, m_drawCalls = 0, m_uniformBlocks = 0, m_renderables = 0;
    double m_gpuSum = 0;
    int m_gpuFrames = 0;
    std::array<double, Scene2DRenderer::DrawCategoryCount> m_catCalls{}, m_catTris{};
};

// Times the 3D view from the request for a frame to the window's afterRendering signal. Unlike the
// 2D figure, that includes the wait until the scene graph gets to the frame. A watchdog keeps the
// loop from hanging when no frame comes.
class Viewport3DBenchDriver : public QObject
{
public:
    Viewport3DBenchDriver(QWidget *window, Viewport3D *viewport, int records, const PerfBenchOptions &options,
                          const Timings &timings)
        : QObject(window)
        , m_viewport(viewport)
        , m_records(records)
        , m_timings(timings)
    {
        m_pace.options = options;
        m_pace.frames.reserve(8192);
        m_watchdog = new QTimer(this);
        m_watchdog->setInterval(250);
        connect(m_watchdog, &QTimer::timeout, this, &Viewport3DBenchDriver::watchdog);
    }

    void start(QQuickWindow *window)
    {
        m_window = window;
        m_firstFrame.start();
        // Set before the rebuild, so that the rebuild and the frames after it run in the mode
        // being measured.
        bench::setTimedRenderMode(*m_viewport, m_pace.options.hiddenLine);
        QElapsedTimer bake;
        bake.start();
        // Timed on its own as the bake, and also part of the first frame time, whose timer is
        // already running.
        m_viewport->forceRebuildNow();
        m_bakeMs = bake.elapsed();
        // The centre and radius are read after the rebuild, when they describe the content just
        // built.
        m_target = m_viewport->sceneCenter();
        const float radius = m_viewport->sceneRadius();
        // The distance is 2.4 radii, with small scenes treated as radius 1: a radius of 10 gives
        // 24, a radius of 0.5 or an empty scene's 0 gives 2.4, so the camera never starts on its
        // target.
        m_distance = radius < 1.0f ? 2.4 : 2.4 * double(radius);
        m_viewport->setOrbitCamera(m_yaw, m_pitch, m_distance, m_target);
        // The signal can come from the render thread. The default connection then queues the
        // handler to this object's own thread, so the members here need no lock.
        connect(window, &QQuickWindow::afterRendering, this, &Viewport3DBenchDriver::onAfterRendering);
        m_watchdog->start();
        m_pace.measuring.start();
        m_interval.start();
        m_lastFrame.start();
        // Set before the request, so the watchdog sees a frame in flight and leaves its timer
        // alone.
        m_framePending = true;
        window->update();
    }

private:
    void onAfterRendering()
    {
        if (m_pace.finished)
            return;
        m_framePending = false;
        m_lastFrame.restart();
        // Measured from the last restart in nextStep; for the first frame, from start.
        const qint64 intervalNs = m_interval.nsecsElapsed();
        if (!m_firstSeen) {
            m_firstSeen = true;
            m_firstFrameMs = m_firstFrame.elapsed();
        }
        ++m_pace.frameCounter;
        if (m_pace.warming) {
            m_pace.endWarmupWhenDue();
        } else {
            m_pace.frames.append(double(intervalNs) / 1e6);
            // finish doesn't return, so the step below is scheduled only while the run goes on.
            if (m_pace.measuringDone())
                finish();
        }
        QTimer::singleShot(0, this, [this] { nextStep(); });
    }

    void nextStep()
    {
        if (m_pace.finished)
            return;
        if (m_pace.zoomPhase()) {
            m_distance *= m_pace.nextZoomFactor();
        } else {
            // Adds 1.5 a frame, so 240 steps add 360, while the pitch swings between -47 and -23.
            // Once the zoom phase begins, both stay as they are and the distance alone changes.
            m_yaw += 1.5;
            m_pitch = 12 * std::sin(m_pace.frameCounter / 40.0) - 35;
        }
        m_viewport->setOrbitCamera(m_yaw, m_pitch, m_distance, m_target);
        // Restarted after the camera call, so the sample holds the frame and not the cost of
        // setting the camera.
        m_interval.restart();
        m_framePending = true;
        if (m_window)
            m_window->update();
    }

    // Re-requests a frame only when none is in flight: restarting the
    // interval under a frame still rendering would shorten its time.
    void watchdog()
    {
        if (m_pace.finished)
            return;
        // After 30 s without a frame the run ends with the samples it has. The row is still
        // written, with times of 0 if there are none.
        if (m_lastFrame.elapsed() > 30000) {
            std::fprintf(stderr,
                         "perf-bench: 3D frames stalled for %lld ms (3D page hidden / window obscured?) -- "
                         "finishing with %lld samples\n",
                         (long long)m_lastFrame.elapsed(), (long long)m_pace.frames.size());
            finish();
        }
        // Covers a loop that has gone quiet with nothing requested. While a frame is pending
        // nothing is asked again, and only the 30 s limit above applies.
        if (!m_framePending && m_lastFrame.elapsed() > 250)
            nextStep();
    }

    [[noreturn]] void finish()
    {
        m_pace.finished = true;
        if (m_window)
            disconnect(m_window, nullptr, this, nullptr);
        const FrameTimes t(m_pace.frames);
        const QString test = bench::testName(m_pace.options.docPath);
        const QString &config = m_pace.options.config;
        QStringList row{test,
                        config,
                        fixed(t.median, 3),
                        fixed(t.p95, 3),
                        fixed(t.max, 3),
                        QString::number(m_pace.frames.size()),
                        QString::number(m_timings.loadMs),
                        QString::number(m_timings.storeMs),
                        QString::number(m_timings.vpbuildMs),
                        QString::number(m_firstFrameMs),
                        QString::number(m_records)};
        // Three record counts and nine stage times belong to the 2D renderer and are filled with
        // 0. With the -1 for the GPU, eleven interaction values and two runs of categories, the
        // row reaches the same number of columns as the 2D one.
        for (int i = 0; i < 3 + 9; ++i)
            row << QStringLiteral("0");
        row << QStringLiteral("-1");
        for (int i = 0; i < 11 + 2 * Scene2DRenderer::DrawCategoryCount; ++i)
            row << QStringLiteral("0");
        const bool written = appendCsvRow(m_pace.options.csvPath, row.join(QLatin1Char(',')));
        std::printf("perf-bench [%s] %s (3D viewport): median %.2f ms, p95 %.2f ms, max %.2f ms, %lld frames "
                    "(doc load %lld ms; 3D bake %lld ms; first_frame %lld ms; %d renderables)\n",
                    qPrintable(test), qPrintable(config), t.median, t.p95, t.max, (long long)m_pace.frames.size(),
                    (long long)m_timings.loadMs, (long long)m_bakeMs, (long long)m_firstFrameMs, m_records);
        // A floor scene is sized to the view, not to the window round it.
        if (m_viewport) {
            std::printf("perf-bench: 3D view %dx%d\n", m_viewport->width(), m_viewport->height());
            bench::printTimedRenderMode(*m_viewport);
        }
        endWithCsvResult(written, m_pace.options.csvPath);
    }

    QPointer<Viewport3D> m_viewport;
    QPointer<QQuickWindow> m_window;
    int m_records = 0;
    Timings m_timings;
    FramePacing m_pace;
    QTimer *m_watchdog = nullptr;
    QElapsedTimer m_firstFrame, m_interval, m_lastFrame;
    bool m_firstSeen = false;
    // True from the request of a frame until afterRendering reports it.
    bool m_framePending = false;
    qint64 m_firstFrameMs = 0;
    qint64 m_bakeMs = 0;
    double m_yaw = 45, m_pitch = -35.264, m_distance = 2.4;
    QVector3D m_target;
};

// The longest the event loop went without turning: a fine timer that
// should fire every few milliseconds measures the gaps between its ticks.
// Beside it, when the 3D view last changed what it shows and when it drew.
class OpenSettleProbe : public QObject
{
public:
    explicit OpenSettleProbe(Viewport3D *viewport)
        : m_viewport(viewport)
    {
        // The default coarse timer may shift its ticks, which would blur gaps this short.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // restart returns the time since the last tick and starts the next gap. If one handler
            // blocks the loop for 120 ms, the next tick reads about 120, raising the longest gap
            // and the count of steps over 50 ms.
            const qint64 gap = m_since.restart();
            m_longest = std::max(m_longest, gap);
            if (gap > 50)
                ++m_over;
        });
        // Moves the mark that report compares the frames with: a frame from before the latest
        // change doesn't show the full content.
        const auto changed = [this] { m_changedAt = lifecycle::sinceStartMs(); };
        // A rebuild that uploads nothing leaves the picture as it was.
        connect(viewport, &Viewport3D::rebuilt, this, [this, changed] {
            if (m_viewport->parts().bake->stats().lastUploadedChunks > 0)
                changed();
        });
        connect(viewport, &Viewport3D::meshInstanceGroupsChanged, this, changed);
        // Geometry held out of the first frame after the show is drawn once let go.
        connect(viewport, &Viewport3D::contentHeldChanged, this, changed);
        connect(viewport, &Viewport3D::assetInstanceGroupsChanged, this, changed);
        if (HlModelInstances *instances = viewport->parts().models->hlModelInstances())
            connect(instances, &HlModelInstances::groupsChanged, this, changed);
        if (MeshModelList *rows = viewport->parts().models->meshModelList()) {
            connect(rows, &QAbstractItemModel::rowsInserted, this, changed);
            connect(rows, &QAbstractItemModel::rowsRemoved, this, changed);
        }
        // The render thread may report the frame.
        if (QQuickWindow *window = viewport->quickWindow())
            connect(window, &QQuickWindow::afterRendering, this, [this] {
                // The direct connection runs this on whichever thread renders, so that the time is
                // that of the frame and not of a queued call handled later. The frame list is
                // therefore shared between threads and is touched only under the lock.
                const std::lock_guard<std::mutex> lock(m_framesLock);
                m_frames.push_back(lifecycle::sinceStartMs());
            }, Qt::DirectConnection);
        m_since.start();
        m_timer.start();
    }

    // The open itself is one step, timed on its own.
    void restartSteps()
    {
        // The frames and the time of the last change are kept, because a frame drawn during the
        // open can already be the full one.
        m_since.restart();
        m_longest = 0;
        m_over = 0;
    }

    // Waits (bounded) until the view has nothing left to do and has drawn
    // what it last changed; prints when that frame came and the longest step.
    void report(qint64 openedAt, qint64 planAt)
    {
        bench::processEventsWhile(
            [this] {
                // Three things can still change the picture: a rebuild that is waiting, content
                // that is held back, and model conversions that are pending.
                return m_viewport->parts().rebuilds->refreshWaiting() || m_viewport->contentHeld()
                    || BalsamCache::instance().hasPending();
            }, 179999, 5);
        qint64 framedAt = -1;
        // Looks for the earliest frame not older than the last change: with a change at 900 and
        // frames at 850, 912 and 930 it takes 912. The mark is read anew on each check, as events
        // handled during the wait may move it. Without such a frame in time, framedAt stays -1 and
        // is printed so.
        bench::processEventsWhile([&] {
            const std::lock_guard<std::mutex> lock(m_framesLock);
            for (qint64 at : m_frames)
                if (at >= m_changedAt) {
                    framedAt = at;
                    return false;
                }
            return true;
        }, 10000, 5);
        // Includes the gap still running, which no tick has recorded yet.
        const qint64 longest = std::max(m_longest, m_since.elapsed());
        std::printf("perf-bench: open settle: full 3D frame %lld ms after the open returned (T+%lld ms), longest GUI "
                    "step %lld ms, %d step(s) over 50 ms\n",
                    (long long)(framedAt < 0 ? -1 : framedAt - openedAt), (long long)framedAt, (long long)longest,
                    m_over);
        if (planAt >= 0)
            std::printf("perf-bench: open settle: the plan's first frame at T+%lld ms, the full 3D frame %lld ms after "
                        "it, the open's return %lld ms after it\n",
                        (long long)planAt, (long long)(framedAt < 0 ? -1 : framedAt - planAt),
                        (long long)(openedAt - planAt));
    }

private:
    Viewport3D *m_viewport;
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_over = 0;
    // Stays 0 until a first change is seen, in which case the first recorded frame satisfies
    // report.
    qint64 m_changedAt = 0;
    std::mutex m_framesLock;
    std::vector<qint64> m_frames;
};

// When the plan drew each frame, and of which drawing. A frame is taken as
// done when its paint's render is, before the handlers of the view's
// framePainted run: what they start (the 3D view's warm-up after the first
// frame) runs inside the open, after the frame, as one step the window
// waits for.
class PlanFrameWatch : public QObject
{
public:
    PlanFrameWatch(Canvas2DView *plan, std::function<Document *()> document)
        : m_document(std::move(document))
    {
        // An event filter sees the paint event before the widget does, which gives the start of
        // the paint; framePainted then brings its length.
        plan->installEventFilter(this);
        connect(plan, &Canvas2DView::framePainted, this, [this](qint64 nanoseconds) {
            // A frame's end is start plus length in whole milliseconds: a paint begun at 400 that
            // took 12,700,000 ns ends at 412. The document is asked for at that moment, so the
            // frame is credited to the drawing then current. A signal without a paint event before
            // it is left out, and the reset below keeps one start from being used twice.
            if (m_paintStart >= 0)
                m_frames.emplace_back(m_paintStart + nanoseconds / 1'000'000, m_document ? m_document() : nullptr);
            m_paintStart = -1;
        });
    }

    // T+ ms of the first frame that drew `document`, or -1.
    qint64 firstOf(const Document *document) const
    {
        // Frames are stored in the order they were painted, so the first match is the earliest.
        for (const auto &[at, drawn] : m_frames)
            if (drawn == document)
                return at;
        return -1;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_paintStart = lifecycle::sinceStartMs();
        // Passes the event on unconsumed; a true result here would stop the canvas from painting.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<Document *()> m_document;
    qint64 m_paintStart = -1;
    // The document pointers serve as labels to compare and are never dereferenced, so an entry may
    // outlast its document.
    std::vector<std::pair<qint64, const Document *>> m_frames;
};

// Waits for pending model conversions, then drains the events they queued, such as rebuilds. Done
// before the measurement, or that work would land in the first samples. A settle of 100 ms or less
// goes unprinted.
void settleConversions()
{
    QElapsedTimer settle;
    settle.start();
    bench::processEventsWhile([] { return BalsamCache::instance().hasPending(); }, 179999);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2000);
    if (settle.elapsed() > 100)
        std::printf("perf-bench: post-open settle %lld ms (balsam conversions + queued rebuild drain)%s\n",
                    (long long)settle.elapsed(),
                    BalsamCache::instance().hasPending() ? " -- CAPPED, conversions still pending" : "");
}

void runBench(const BenchWindow &window, const PerfBenchOptions &options)
{
    // Frames drawn while the open runs count.
    std::unique_ptr<OpenSettleProbe> probe;
    // Created before the open if the 3D view already has its window. Otherwise it is made further
    // down, once the dock was raised.
    if (Viewport3D *shown = options.view3d ? window.viewport3D() : nullptr; shown && shown->quickWindow())
        probe = std::make_unique<OpenSettleProbe>(shown);
    std::unique_ptr<PlanFrameWatch> planFrames;
    if (Canvas2DView *plan = window.canvasView())
        planFrames = std::make_unique<PlanFrameWatch>(plan, window.document);
    QElapsedTimer load;
    load.start();
    if (!window.openFile(options.docPath)) {
        std::fprintf(stderr, "perf-bench: failed to open test document %s\n", qPrintable(options.docPath));
        endBenchProcess(66);
    }
    const qint64 openedAt = lifecycle::sinceStartMs();
    // Read before the watch is dropped on the next line, which also takes its event filter off the
    // canvas ahead of the timed frames. -1 means the plan hasn't drawn this document yet.
    const qint64 planAt = planFrames ? planFrames->firstOf(window.document ? window.document() : nullptr) : -1;
    planFrames.reset();
    if (probe)
        probe->restartSteps();
    Timings timings;
    timings.loadMs = load.elapsed();
    timings.storeMs = window.lastOpenStoreMs();
    timings.vpbuildMs = window.lastOpenViewMs();
    Canvas2DView *view = window.canvasView();
    if (!options.view3d) {
        if (!view) {
            std::fprintf(stderr, "perf-bench: no 2D canvas view\n");
            endBenchProcess(70);
        }
        // The driver belongs to the window and goes on by events, so runBench returns here while
        // the bench runs.
        auto *driver = new BenchDriver(window.widget, view, options, timings);
        driver->start();
        return;
    }
    Viewport3D *viewport = window.viewport3D();
    if (!viewport) {
        std::fprintf(stderr, "perf-bench: no 3D viewport available\n");
        endBenchProcess(70);
    }
    // The drawing settles in the shown 3D view (the open shows its plan).
    window.raise3DDock();
    if (!probe && viewport->quickWindow())
        probe = std::make_unique<OpenSettleProbe>(viewport);
    if (probe)
        probe->report(openedAt, planAt);
    // Removed before the measurement, so its 2 ms timer and its frame handler don't add to the
    // timed frames.
    probe.reset();
    settleConversions();
    // The driver depends on frames being drawn, and a hidden page or a covered window may draw
    // none.
    window.raise3DDock();
    if (window.widget) {
        window.widget->raise();
        window.widget->activateWindow();
    }
    // Taken from the plan's renderer, so the renderables column of a 3D row counts the records of
    // the 2D drawing, or 0 without a canvas.
    const int records = view ? int(view->renderer.records.size()) : 0;
    // The driver listens to the Qt Quick window's signal, so without that window there is nothing
    // to time.
    if (!viewport->quickWindow()) {
        std::fprintf(stderr, "perf-bench: Viewport3D has no QQuickWindow; cannot bench the 3D viewport\n");
        endBenchProcess(70);
    }
    if (options.moveOne) {
        startMove3DBench(window, viewport, options);
        return;
    }
    auto *driver = new Viewport3DBenchDriver(window.widget, viewport, records, options, timings);
    driver->start(viewport->quickWindow());
}

} // namespace

// For 2D, joins a word for each renderer switch that is on: with VRO_GPU_NO_CULL and
// VRO_GPU_NO_MSAA set the label is no_cull+no_msaa. The plus sign keeps it a single CSV field. A
// 3D run takes a fixed label whatever the switches say.
QString derivedBenchConfig(bool view3d)
{
    if (view3d)
        return QStringLiteral("view3d");
    QStringList words;
    if (envSet("VRO_GPU_NO_CULL"))
        words << QStringLiteral("no_cull");
    if (envSet("VRO_GPU_NO_SORT"))
        words << QStringLiteral("no_sort");
    if (envSet("VRO_GPU_NO_MSAA"))
        words << QStringLiteral("no_msaa");
    return words.isEmpty() ? QStringLiteral("baseline") : words.join(QLatin1Char('+'));
}

// Names the columns that both finish methods fill by position. A column added, removed or moved
// here needs the same change in both rows, including the counts of filler values in the 3D one.
void writeBenchCsvHeader(QTextStream &out)
{
    out << "test,config,median_ms,p95_ms,max_ms,frames,load_ms,store_ms,vpbuild_ms,first_frame_ms,renderables,"
           "drawn,draw_calls,uniform_blocks,cull_ms,ensure_ms,tess_ms,upload_ms,sort_ms,uniform_ms,overlay_ms,"
           "record_ms,cpu_total_ms,gpu_ms,snap_med_ms,snap_p95_ms,snap_max_ms,overlay_build_ms,snap_segwalk_med,"
           "snap_segrej_med,snap_segcoll_med,snap_pairs_med,snap_phaseA_med_ms,snap_phaseB_med_ms,"
           "snap_budget_hits";
    // The calls of all categories come first, then the triangles, as finish writes them.
    for (const char *key : kDrawCatCsvKeys)
        out << ",calls_" << key;
    for (const char *key : kDrawCatCsvKeys)
        out << ",tris_" << key;
    out << '\n';
}

void startPerfBench(const BenchWindow &window, const PerfBenchOptions &options)
{
    // The timer fires after this call has returned, so the lambda holds its own copies of the
    // window struct and the options. With the widget as context, it doesn't fire once the widget
    // is gone.
    PerfBenchOptions copy = options;
    if (copy.config.isEmpty())
        copy.config = derivedBenchConfig(copy.view3d);
    QTimer::singleShot(100, window.widget, [window, copy] { runBench(window, copy); });
}

} // namespace VRO
