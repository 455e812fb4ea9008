#include "devtools/bench/Move3DBench.h"

#include "devtools/bench/BenchSupport.h"
#include "ops/TransformOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/LightingDevice.h"
#include "view3d/BakePipeline.h"
#include "view3d/MeshModelList.h"
#include "view3d/ModelScene.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickView>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace VRO {

namespace {

// What the view did between two points, from its own counters.
struct Work
{
    qint64 rebuilds = 0, meshRebuilds = 0, rows = 0, tables = 0, prototypes = 0, baked = 0, chunks = 0, composed = 0;

    static Work of(const Viewport3D &v, qint64 baked, qint64 chunks)
    {
        return {v.parts().bake->stats().rebuilds, v.parts().models->rebuildCount(),
                v.parts().models->meshModelList() ? v.parts().models->meshModelList()->changedRows() : 0,
                v.parts().models->instanceTableUploads(), v.parts().bake->stats().prototypeBakes, baked, chunks,
                v.parts().models->composedRows()};
    }
    Work operator-(const Work &o) const
    {
        return {rebuilds - o.rebuilds, meshRebuilds - o.meshRebuilds, rows - o.rows, tables - o.tables,
                prototypes - o.prototypes, baked - o.baked, chunks - o.chunks, composed - o.composed};
    }
};

class Move3DDriver : public QObject
{
public:
    Move3DDriver(QWidget *window, Viewport3D *viewport, Document *document, const PerfBenchOptions &options)
        : QObject(window)
        , m_viewport(viewport)
        , m_document(document)
        , m_options(options)
    {
        // Bakes and uploads summed over every rebuild, as each rebuild
        // reports only its own.
        connect(viewport, &Viewport3D::rebuilt, this, [this] {
            m_baked += m_viewport->parts().bake->stats().lastBakedEntries;
            m_chunks += m_viewport->parts().bake->stats().lastUploadedChunks;
            m_rebuiltSeen = true;
            // A frame synchronised from here on shows the rebuild; one that
            // synchronises before the wait below begins is not missed.
            m_syncsAtRebuild = m_syncs.load();
        });
    }

    void run()
    {
        QQuickView *window = m_viewport->quickWindow();
        bench::setTimedRenderMode(*m_viewport, m_options.hiddenLine);
        m_viewport->forceRebuildNow();
        const float radius = m_viewport->sceneRadius();
        m_distance = radius < 1.0f ? 2.4 : 2.4 * double(radius);
        m_target = m_viewport->sceneCenter();
        m_viewport->setOrbitCamera(m_yaw, -35.264, m_distance, m_target);
        // A frame counts for a change only when it was synchronised after
        // it: one still drawing when the change is made shows the scene before.
        // It is drawn once swapped: a software GPU rasterises a frame's
        // commands only then, after the scene graph has rendered.
        connect(window, &QQuickWindow::afterSynchronizing, this, [this] { ++m_syncs; }, Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, [this] { m_drawnSync = m_syncs.load(); },
                Qt::DirectConnection);

        QList<LightingDevice *> devices;
        for (const auto &object : m_document->objects())
            if (auto *device = qobject_cast<LightingDevice *>(object.get()))
                devices << device;
        if (devices.isEmpty()) {
            std::fprintf(stderr, "perf-bench: VRO_PERF_BENCH_MOVE_ONE needs a drawing with fixtures\n");
            endBenchProcess(70);
        }
        LightingDevice *device = devices[devices.size() / 2];
        for (int i = 0; i < 5; ++i)
            unchangedFrame();
        settle();

        QList<double> still, moved, ratios;
        const int pairs = std::max(3, m_options.maxFrames);
        Work total;
        for (int pair = 0; pair < pairs; ++pair) {
            // Alternate which comes first so drift falls on both alike.
            double a = 0, b = 0;
            Work w;
            if (pair % 2 == 0) {
                a = unchangedFrame();
                b = movedFrame(device, pair, w);
            } else {
                b = movedFrame(device, pair, w);
                a = unchangedFrame();
            }
            still << a, moved << b, ratios << b / a;
            std::printf("perf-bench move-one pair %d: unchanged %.2f ms, moved %.2f ms (x%.2f); rebuilds=%lld "
                        "meshModelRebuilds=%lld rowsChanged=%lld tableUploads=%lld prototypeBakes=%lld "
                        "bakedEntries=%lld chunksUploaded=%lld rowsComposed=%lld\n",
                        pair, a, b, b / a, w.rebuilds, w.meshRebuilds, w.rows, w.tables, w.prototypes, w.baked,
                        w.chunks, w.composed);
            std::fflush(stdout);
        }
        const double ms = bench::percentile(still, 0.5), mv = bench::percentile(moved, 0.5);
        std::printf("perf-bench move-one [%s]: unchanged median %.2f ms, moved median %.2f ms, pair-ratio median "
                    "x%.2f over %d pairs (%d fixtures)\n",
                    qPrintable(bench::testName(m_options.docPath)), ms, mv, bench::percentile(ratios, 0.5), pairs,
                    int(devices.size()));
        bench::printTimedRenderMode(*m_viewport);
        QString line;
        QTextStream(&line) << bench::testName(m_options.docPath) << ',' << ms << ',' << mv << ','
                           << bench::percentile(ratios, 0.5) << ',' << pairs << '\n';
        const bool written = bench::appendCsv(
            m_options.csvPath,
            [](QTextStream &out) { out << "test,unchanged_median_ms,moved_median_ms,ratio_median,pairs\n"; }, line);
        endBenchProcess(written ? 0 : 73);
    }

private:
    // Processes events until a frame synchronised after the `after`th is swapped.
    bool waitFrame(int after)
    {
        bench::processEventsWhile([&] { return m_drawnSync.load() <= after; }, 30000, 5);
        return m_drawnSync.load() > after;
    }

    // An orbit step as the frame bench takes: the scene is drawn again as it
    // stands, as a frame that a window update alone would skip. What the
    // step sets off after its frame (the grid following the camera) runs
    // out before the next step, so that a move does not wait on it.
    double unchangedFrame()
    {
        QElapsedTimer t;
        t.start();
        const int before = m_syncs;
        m_yaw = m_yaw == 45 ? 46.5 : 45;
        m_viewport->setOrbitCamera(m_yaw, -35.264, m_distance, m_target);
        m_viewport->quickWindow()->update();
        waitFrame(before);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        settle();
        return ms;
    }

    // The time from the move to the first frame after the view rebuilt for
    // it; the work is counted until the view is idle again.
    double movedFrame(LightingDevice *device, int pair, Work &work)
    {
        const Work before = Work::of(*m_viewport, m_baked, m_chunks);
        m_rebuiltSeen = false;
        QElapsedTimer t;
        t.start();
        const double step = (pair / 2) % 2 == 0 ? 500.0 : -500.0;
        Ops::translate(m_document, {device}, glm::dvec3(step, step, 0), Ops::TransformSpace::World);
        const double opMs = double(t.nsecsElapsed()) / 1e6;
        bench::processEventsWhile([&] { return !m_rebuiltSeen; }, 30000, 5);
        const double rebuiltMs = double(t.nsecsElapsed()) / 1e6;
        const int synced = m_syncsAtRebuild;
        m_viewport->quickWindow()->update();
        waitFrame(synced);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("perf-bench move-one: operation %.2f ms, rebuilt at %.2f ms (rebuild %lld ms), shown at %.2f ms\n",
                    opMs, rebuiltMs, (long long)m_viewport->parts().rebuilds->lastRebuildMs(), ms);
        settle();
        work = Work::of(*m_viewport, m_baked, m_chunks) - before;
        return ms;
    }

    // Lets a trailing debounced rebuild run, so it counts towards its move.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        bench::processEventsWhile([&] { return m_viewport->rebuildPending() || t.elapsed() < 400; }, 30000, 5);
    }

    QPointer<Viewport3D> m_viewport;
    Document *m_document = nullptr;
    PerfBenchOptions m_options;
    // Counted on the scene graph's thread.
    std::atomic<int> m_syncs{0};
    std::atomic<int> m_drawnSync{0};
    qint64 m_baked = 0, m_chunks = 0;
    bool m_rebuiltSeen = false;
    int m_syncsAtRebuild = 0;
    double m_yaw = 45, m_distance = 2.4;
    QVector3D m_target;
};

} // namespace

void startMove3DBench(const BenchWindow &window, Viewport3D *viewport, const PerfBenchOptions &options)
{
    Document *document = window.document ? window.document() : nullptr;
    if (!document) {
        std::fprintf(stderr, "perf-bench: no document\n");
        endBenchProcess(70);
    }
    auto *driver = new Move3DDriver(window.widget, viewport, document, options);
    driver->run();
}

} // namespace VRO
