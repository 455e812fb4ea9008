// The fixture ghost in the main window: one mouse move of a 50-part ghost
// including the canvas's record update, and committing one placement (which
// also arms the next ghost). Needs an X server (xvfb-run).
#include "app/MainWindow.h"
#include "app/ToolFollower.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/GlobalLibrarySource.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "tools/PlacementTools.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTemporaryDir>

using namespace VRO;

namespace {

void ensureApplication()
{
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "bench_fixture_ghost";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("VRO_NO_LEARNED_PROGRESS", "1");
    // Never destroyed: as a static it went after Qt's own globals and crashed
    // the bench at exit, once its results were printed.
    new QApplication(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
    registerDocumentTypes();
}

// Fixtures of one body and 49 drawn parts.
class PartsSource : public GlobalLibrarySource
{
public:
    QString sourceId() const override { return QStringLiteral("bench"); }
    bool importItem(const QString &, Document *document) override
    {
        const QPointF at = placeAt;
        auto *device = document->addObject<LightingDevice>();
        device->setLocation({at.x(), at.y(), 0});
        for (int i = 0; i < 49; ++i) {
            auto *line = document->addObject<LineObject>();
            const double a = i * 0.128;
            line->setStartPoint({at.x(), at.y(), 0});
            line->setEndPoint({at.x() + 300 * std::cos(a), at.y() + 300 * std::sin(a), 0});
            device->addChild(line);
        }
        return true;
    }
};

struct GhostWindow
{
    GhostWindow()
    {
        window.benchMode = true;
        window.show();
        QApplication::processEvents();
        view = window.viewFrames().designCanvas();
        if (!view)
            return;
        window.sidePanels().library()->addLibrarySource(std::make_shared<PartsSource>());
        for (ToolSet *set : window.currentWorkbench()->toolSets())
            for (Tool *candidate : set->tools())
                if (auto *typed = qobject_cast<LightingDeviceTool *>(candidate)) {
                    window.onSearchedToolChosen(set, typed);
                    tool = typed;
                }
        if (tool)
            tool->setFixture(QStringLiteral("bench"), QStringLiteral("spot"), QStringLiteral("Spot"));
        QApplication::processEvents();
    }
    bool ready() const { return view && tool && window.windowParts().follower->ghostObjects().size() == 50; }
    // One mouse move over the canvas, a little further each step.
    void move(int step)
    {
        const QPoint centre = view->rect().center();
        const QPointF local(centre.x() + (step % 200) - 100, centre.y() + (step % 37));
        QMouseEvent event(QEvent::MouseMove, local, view->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    MainWindow window;
    Canvas2DView *view = nullptr;
    LightingDeviceTool *tool = nullptr;
};

// One mouse move per iteration; with `withFrame` the next event-loop turn
// (deferred updates and the painted frame) counts too.
void runGhostMoves(benchmark::State &state, bool withFrame)
{
    ensureApplication();
    GhostWindow ghost;
    if (!ghost.ready()) {
        state.SkipWithError("no canvas or no ghost (run under an X server)");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        ghost.move(step++);
        if (!withFrame)
            state.PauseTiming();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!withFrame)
            state.ResumeTiming();
    }
}

void BM_GhostMouseMove50Parts(benchmark::State &state)
{
    runGhostMoves(state, true);
}
BENCHMARK(BM_GhostMouseMove50Parts)->Unit(benchmark::kMillisecond);

// The same move with the render records the view providers update on each
// change, without the frame the next event-loop turn paints.
void BM_GhostMouseMoveDispatchOnly(benchmark::State &state)
{
    runGhostMoves(state, false);
}
BENCHMARK(BM_GhostMouseMoveDispatchOnly)->Unit(benchmark::kMillisecond);

void BM_CommitOnePlacement(benchmark::State &state)
{
    ensureApplication();
    GhostWindow ghost;
    if (!ghost.ready()) {
        state.SkipWithError("no canvas or no ghost (run under an X server)");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        ghost.window.commitFixtureGhost(ghost.tool, QPointF(1000.0 * (step % 50), 1000.0 * (step / 50)));
        ++step;
    }
    state.counters["steps"] = double(ghost.window.document()->undoStackNames().size());
}
BENCHMARK(BM_CommitOnePlacement)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
