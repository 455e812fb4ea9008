// The canvas's per-frame overlay list: key-vertex dots of a large selection,
// gradient handles and the data-tag highlights with their cache.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/TagHighlightCache.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PaperworkTools.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace VRO;

namespace {

// With 200 columns these make 100 rows: the last rectangle, 19 999, stands in column 199 of row
// 99, at (19900, 9900).
constexpr int kObjects = 20000;
constexpr int kColumns = 200;

// QApplication keeps references to argc and argv, so both are static and outlive this call. An
// application that already exists is left as it is.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_canvas_overlay";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // The platform is read while the application is constructed, so it has to be set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
    }
}

// The raw pointers refer to objects handed over to `doc`, so they hold only as long as it does.
// The view shows that document and is dropped before it.
struct Sheetless
{
    Document doc;
    GeneralSceneDescription *space = nullptr;
    std::unique_ptr<Canvas2DView> view;
    QList<DocumentObject *> objects;
    Asset *style = nullptr;

    Sheetless()
    {
        // Must come first: a widget cannot be made without an application. As the application made
        // here is complete before the fixture is, static destruction takes it down after the
        // fixture.
        ensureApplication();
        registerDocumentTypes();
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        style = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
        style->setDataTagStyle(true);
        doc.beginBulkAdd();
        for (int i = 0; i < kObjects; ++i) {
            auto rect = std::make_unique<RectangleObject>();
            rect->setLocation({(i % kColumns) * 100.0, (i / kColumns) * 100.0, 0});
            rect->setCorner2({60, 40, 0});
            // The member is added before the move in the next statement, which leaves `rect`
            // empty.
            space->addMember(rect.get());
            objects.append(doc.addObject(std::move(rect)));
        }
        doc.endBulkAdd();
        view = std::make_unique<Canvas2DView>();
        view->resize(1920, 1080);
        view->camera.viewportSize = QSizeF(1920, 1080);
        view->setDocument(&doc);
        view->setContentContainer(space);
        view->camera.center = QPointF(5000, 5000);
        view->camera.zoom = 0.1;
    }

    ~Sheetless() { view.reset(); }
};

Sheetless &fixture()
{
    static Sheetless s;
    return s;
}

// The overlay with n objects selected under the move tool (dots drawn up to 300).
void BM_OverlayWithSelection(benchmark::State &state)
{
    Sheetless &s = fixture();
    MoveNudgeTool move;
    s.view->activeTool = &move;
    // 300 and 301 stand on either side of the dot limit, so the two runs differ by one object but
    // not in whether dots are drawn.
    s.view->setSelectedObjects(s.objects.mid(0, int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.view->buildOverlay().size());
    state.counters["items"] = double(s.view->buildOverlay().size());
    state.counters["selected"] = double(s.view->selection.size());
    // The view outlives this function while the tool is a local, so the pointer must be cleared;
    // the selection is emptied for whichever benchmark runs next.
    s.view->activeTool = nullptr;
    s.view->setSelectedObjects({});
}
BENCHMARK(BM_OverlayWithSelection)->Arg(300)->Arg(301)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Data-tag highlights over a view of about 4000 candidates: cached frames
// versus a rebuild on every frame.
void BM_DataTagHighlights(benchmark::State &state)
{
    Sheetless &s = fixture();
    DataTagsTool tool;
    s.view->activeTool = &tool;
    DataTagsTool::setActiveStyle(s.style->id());
    const bool rebuild = state.range(0) != 0;
    for (auto _ : state) {
        if (rebuild)
            s.view->owners().tagHighlights.invalidate();
        // A new list each frame, as the call appends and a shared one would grow with every
        // iteration.
        QList<OverlayItem> items;
        s.view->appendDataTagHighlights(items);
        benchmark::DoNotOptimize(items.size());
    }
    // A closed rectangle takes five path elements, one move and four lines, so 20 elements count
    // as 4 boxes.
    state.counters["boxes"] = double(s.view->owners().tagHighlights.boxes().elementCount() / 5);
    DataTagsTool::setActiveStyle(UniqueId::createNull());
    s.view->activeTool = nullptr;
}
BENCHMARK(BM_DataTagHighlights)->Arg(0)->Arg(1)->ArgNames({"rebuild"})->Unit(benchmark::kMicrosecond);

} // namespace
