#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "tools/DraftingTools.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A hand-drawn-like stroke: a slow wave with 12 su between samples, so every
// sample is kept and fit points come every few dozen samples.
std::vector<QPointF> wavyStroke(int samples)
{
    std::vector<QPointF> out;
    out.reserve(size_t(samples));
    for (int i = 0; i < samples; ++i) {
        const double x = 12.0 * i;
        out.emplace_back(x, 800.0 * std::sin(x / 900.0));
    }
    return out;
}

// One 10 000-sample stroke in Fit to Curve: the time of every move, the
// release that creates the spline, and how the cost of a move develops
// from the first thousand samples to the last thousand.
void BM_FreehandFitStroke(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    const int samples = int(state.range(0));
    const std::vector<QPointF> points = wavyStroke(samples);
    double worstMoveNs = 0.0, firstThousandNs = 0.0, lastThousandNs = 0.0, releaseNs = 0.0;
    qsizetype fitCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VRO::Document doc;
        VRO::FreehandTool tool;
        tool.setInsertionMode(VRO::FreehandTool::FitToCurve);
        tool.viewScale = 1.0;
        tool.activate(&doc);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        state.ResumeTiming();

        tool.mousePressEvent(&press, points.front(), &doc);
        QElapsedTimer clock;
        for (int i = 1; i + 1 < samples; ++i) {
            clock.start();
            tool.mouseMoveEvent(&move, points[size_t(i)], &doc);
            const double ns = double(clock.nsecsElapsed());
            worstMoveNs = std::max(worstMoveNs, ns);
            if (i <= 1000)
                firstThousandNs += ns;
            else if (i >= samples - 1001)
                lastThousandNs += ns;
        }
        fitCount = tool.fitPoints.size();
        clock.start();
        tool.mouseReleaseEvent(&release, points.back(), &doc);
        releaseNs = double(clock.nsecsElapsed());
        benchmark::DoNotOptimize(doc.objects().size());
    }
    state.counters["worst_move_us"] = worstMoveNs / 1000.0;
    state.counters["first_1000_moves_us"] = firstThousandNs / 1000.0 / double(state.iterations());
    state.counters["last_1000_moves_us"] = lastThousandNs / 1000.0 / double(state.iterations());
    state.counters["release_us"] = releaseNs / 1000.0;
    state.counters["fit_points"] = double(fitCount);
}
BENCHMARK(BM_FreehandFitStroke)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
