// One frame of every registered help demonstration, painted into a
// 256 × 256 image as a help card would: each scene at a spread of phases.
#include "BenchApplication.h"

#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

using namespace VRO;

namespace {

void PaintDemoScene(benchmark::State &state, const QString &key)
{
    ensureBenchApplication();
    // The key comes from the registry's own list, which is what allows the result to be used
    // without a null test.
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(key);
    QImage frame(256, 256, QImage::Format_ARGB32_Premultiplied);
    const QRectF rect(0, 0, 256, 256);
    double p = 0.0;
    for (auto _ : state) {
        // The phase starts at 0.0173 and climbs to 0.9861; the next step would pass 1, so it
        // returns to 0. That gives 58 different phases.
        p = p + 0.0173 >= 1.0 ? 0.0 : p + 0.0173;
        const ToolDemoScene::Moment moment = scene->momentAt(p);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        scene->painterAt(moment)(painter, moment.progress, UiTheme::k_themes[0], rect);
        // Painting has to be finished before the image's bits are read.
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// The scenes are known only at run time, so they are registered during static initialisation,
// before main() starts the runner.
const int registered = [] {
    ensureBenchApplication();
    for (const QString &key : ToolDemoRegistry::instance().keys()) {
        const std::string name = "PaintDemoScene/" + key.section(QLatin1Char('/'), -1).toStdString();
        // The key is captured by value because the benchmark runs long after this loop has ended.
        benchmark::RegisterBenchmark(name.c_str(), [key](benchmark::State &state) { PaintDemoScene(state, key); })
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace
