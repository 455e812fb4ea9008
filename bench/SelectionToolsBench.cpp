/*
 * Times a mouse move over a large selection and the lookup of ghost records for a few targets
 * among many. Each benchmark fills its own document inside one transaction and commits it before
 * the timed loop, so only the tool call or the lookup is measured. The application and the
 * document types are set up before the document is made.
 */
#include "BenchApplication.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/GhostPreview.h"
#include "tools/SelectTool.h"

#include <benchmark/benchmark.h>

#include <QMouseEvent>

namespace {

// One hover move over a 300-object selection (dimensions among them, so
// every handle test runs).
void BM_SelectHover300(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    VRO::Document doc;
    QList<VRO::DocumentObject *> selection;
    doc.openTransaction(QStringLiteral("Setup"));
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 0) {
            auto *d = doc.addObject<VRO::DimensionLinearObject>();
            d->setLocation({i * 500.0, 0, 0});
            selection << d;
        } else {
            auto *r = doc.addObject<VRO::RectangleObject>();
            r->setCorner2({400, 400, 0});
            r->setLocation({i * 500.0, 1000, 0});
            selection << r;
        }
    }
    doc.commitTransaction();
    VRO::SelectTool tool;
    tool.setSelection(selection);
    int step = 0;
    for (auto _ : state) {
        // The pointer steps along y = 500, between the dimensions placed at y = 0 and the
        // rectangles placed at y = 1000, and starts over after 300 moves: step 301 gives x = 1 *
        // 500 + 37 = 537.
        const QPointF at((step++ % 300) * 500.0 + 37.0, 500.0);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, {});
        benchmark::DoNotOptimize(tool.mouseMoveEvent(&move, at, &doc));
    }
}
BENCHMARK(BM_SelectHover300)->Unit(benchmark::kMicrosecond);

// Ghost records of 1 000 targets among 100 000 records, one pass.
void BM_GhostRecords1000Of100k(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    VRO::Document doc;
    VRO::Scene2DRenderer renderer;
    QList<VRO::DocumentObject *> targets;
    doc.openTransaction(QStringLiteral("Setup"));
    for (int i = 0; i < 100000; ++i) {
        auto *r = doc.addObject<VRO::RectangleObject>();
        // z cycles through 0 to 16, so creation order is not z order: record 18 gets 1.
        renderer.renderable(r->id(), true)->z = double(i % 17);
        if (i % 100 == 0)
            targets << r;
    }
    doc.commitTransaction();
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::resolveGhostPreviewRecordsForTargets(renderer, targets));
}
BENCHMARK(BM_GhostRecords1000Of100k)->Unit(benchmark::kMillisecond);

} // namespace
