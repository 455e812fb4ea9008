/*
 * Runs a real MainWindow with its design and paper canvases and checks what each canvas holds as
 * documents, workbenches and settings change. Drawings are written to a temporary folder through
 * DocumentStore and then opened with openFile, so the view and progress checks go through the
 * normal load path. Progress and event turns during a load reach the tests through callbacks that
 * must be set on the window before the open. The snap tests write the stored AppConfig that other
 * windows load too, so they put the defaults back at the end.
 */
#include "app/MainWindow.h"
#include "app/DocumentFlow.h"
#include "app/WorkbenchSwitch.h"
#include "settings/AppConfig.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "storage/DocumentStore.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/SelectTool.h"
#include "tools/Workbench.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using VRO::Canvas2DView;
using VRO::Document;
using VRO::MainWindow;

namespace {

// A tool that names the 3D surface alone, used to see that neither 2D canvas takes it.
class SolidTool : public VRO::Tool
{
public:
    int surface() const override { return Surface3D; }
};

// Returns the path even when writing failed, because a function with a result can only use EXPECT.
// The caller's own check on openFile then stops the test.
QString writeDocument(const QString &path)
{
    Document doc;
    VRO::Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    doc.clearUndos();
    VRO::DocumentStore store;
    EXPECT_TRUE(store.create(path));
    EXPECT_TRUE(store.save(&doc));
    return path;
}

// Uses small tolerances instead of equality, as the view is also compared after a round trip
// through the file.
void expectCamera(const Canvas2DView *view, QPointF centre, double zoom, double rotation)
{
    EXPECT_NEAR(view->camera.center.x(), centre.x(), 1e-6);
    EXPECT_NEAR(view->camera.center.y(), centre.y(), 1e-6);
    EXPECT_NEAR(view->camera.zoom, zoom, 1e-9);
    EXPECT_NEAR(view->camera.rotation, rotation, 1e-9);
}

// A drawing of 3000 lines in `dir`; empty when it could not be written.
QString writeManyLines(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("many.VRO"));
    Document doc;
    for (int i = 0; i < 3000; ++i)
        VRO::Ops::drawLine(&doc, QPointF(i, 0), QPointF(i, 5));
    doc.clearUndos();
    VRO::DocumentStore store;
    // save runs only if create succeeded, and either failure gives an empty path, which callers
    // check before opening.
    return store.create(path) && store.save(&doc) ? path : QString();
}

} // namespace

// At most one of the two canvases holds the active tool: design in the design workbench, paper in
// paperwork, and neither while a 3D tool is active.
TEST(MainWindowCanvas, CanvasesFollowTheDocumentAndTheTools)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Canvas2DView *design = window.viewFrames().designCanvas();
    Canvas2DView *paper = window.viewFrames().paperCanvas();
    ASSERT_NE(design, nullptr);
    ASSERT_NE(paper, nullptr);
    EXPECT_NE(qobject_cast<VRO::SelectTool *>(design->activeTool), nullptr);
    EXPECT_EQ(paper->activeTool, nullptr);

    // A 3D-only tool leaves the 2D canvases without a tool.
    VRO::Tool *solid = window.workbenchSwitch()->drawingSet()->addTool(std::make_unique<SolidTool>());
    window.onToolActivationRequested(window.workbenchSwitch()->drawingSet(), solid);
    EXPECT_EQ(design->activeTool, nullptr);
    window.onSelectToolRequested();
    EXPECT_NE(design->activeTool, nullptr);

    // In paperwork the paper canvas holds the tool.
    window.setWorkbench(window.paperworkWorkbench);
    EXPECT_EQ(design->activeTool, nullptr);
    EXPECT_NE(qobject_cast<VRO::SelectTool *>(paper->activeTool), nullptr);
    window.setWorkbench(window.designWorkbench);
    EXPECT_EQ(paper->activeTool, nullptr);
    QApplication::processEvents();
}

TEST(MainWindowCanvas, ViewComesBackOnTabSwitchAndReopen)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("view.VRO")));
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openFile(path, false));
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(design, nullptr);
    QApplication::processEvents();
    design->applyViewState(QPointF(120.0, -40.0), 2.5, 0.25);

    // The same design canvas serves every tab, so the view has to be kept for the first document
    // and put back when its session is activated.
    window.onNewDocument();
    // Moves the camera away first; otherwise values left over from before would pass the check
    // without anything being restored.
    design->applyViewState(QPointF(0.0, 0.0), 1.0, 0.0);
    window.activateSession(0);
    expectCamera(design, QPointF(120.0, -40.0), 2.5, 0.25);

    QString error;
    ASSERT_TRUE(window.documentFlow()->save(&error)) << error.toStdString();
    // With autosave off, the view found on reopening comes from the explicit save above and not
    // from a save made while closing.
    window.appConfig.autosaveOnClose = false;
    ASSERT_TRUE(window.closeSession(0));
    design->applyViewState(QPointF(0.0, 0.0), 1.0, 0.0);
    ASSERT_TRUE(window.openFile(path, false));
    expectCamera(design, QPointF(120.0, -40.0), 2.5, 0.25);
}

// The settings are saved before the window is built, because both canvases must have them from the
// start.
TEST(MainWindowCanvas, SnapEnginesHoldTheLoadedSettings)
{
    VRO::AppConfig config = VRO::AppConfig::load();
    config.snappingEnabled = true;
    config.snapMidpoints = false;
    config.endpointStrength = 42.0;
    config.onLineStrength = 7.5;
    config.save();

    MainWindow window;
    for (Canvas2DView *canvas : {window.viewFrames().designCanvas(), window.viewFrames().paperCanvas()}) {
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(canvas->snapEngine.enabled);
        EXPECT_FALSE(canvas->snapEngine.midpoints);
        // This switch is not changed above, so turning midpoints off must not have turned off its
        // neighbour.
        EXPECT_TRUE(canvas->snapEngine.endpoints);
        EXPECT_DOUBLE_EQ(canvas->snapEngine.endpointStrength, 42.0);
        EXPECT_DOUBLE_EQ(canvas->snapEngine.onLineStrength, 7.5);
    }
    VRO::AppConfig defaults;
    defaults.save();
}

TEST(MainWindowCanvas, ClosingSavesTheSnapSettingsOfTheCanvasInUse)
{
    // Starting from stored defaults means that differing values read back later were written by
    // the closing window.
    VRO::AppConfig defaults;
    defaults.save();
    {
        MainWindow window;
        window.setWorkbench(window.paperworkWorkbench);
        ASSERT_TRUE(window.isPaperworkMode());
        VRO::SnapEngine &paper = window.viewFrames().paperCanvas()->snapEngine;
        // Only the paper canvas is changed. If closing saved the design canvas's engine instead,
        // the 33.0 would not come back.
        paper.enabled = true;
        paper.intersections = false;
        paper.midpointStrength = 33.0;
        window.close();
    }
    const VRO::AppConfig saved = VRO::AppConfig::load();
    EXPECT_TRUE(saved.snappingEnabled);
    EXPECT_FALSE(saved.snapIntersections);
    EXPECT_DOUBLE_EQ(saved.midpointStrength, 33.0);
    defaults.save();
}

TEST(MainWindowCanvas, HiddenOpenReportsViewBuildingToTheSplash)
{
    QTemporaryDir dir;
    const QString path = writeManyLines(dir);
    ASSERT_FALSE(path.isEmpty());
    qunsetenv("VRO_NO_LEARNED_PROGRESS");
    MainWindow window;
    QList<QPair<double, QString>> reports;
    window.loadProgressCallback = [&](double fraction, const QString &stage) { reports.append({fraction, stage}); };
    ASSERT_TRUE(window.openFile(path, false));
    // The hook is static and so shared by all canvases; one left set would outlive this open and
    // be called by later view building.
    EXPECT_FALSE(Canvas2DView::s_vpBuildProgress);

    QList<double> building;
    // Stays at -1.0 if no drawing stage is reported, and the last check then fails for any
    // fraction from 0 up.
    double drawing = -1.0;
    for (const auto &report : reports) {
        if (report.second == QStringLiteral("Building views\u2026"))
            building << report.first;
        else if (report.second == QStringLiteral("Drawing\u2026"))
            drawing = report.first;
    }
    // Also guards the first() and last() calls below, which need a list that is not empty.
    ASSERT_GE(building.size(), 3) << "only the phase start was reported";
    for (qsizetype i = 1; i < building.size(); ++i)
        EXPECT_GE(building[i], building[i - 1]);
    // The loop above would accept a fraction that never moves, so a real rise is asked for as
    // well.
    EXPECT_GT(building.last(), building.first());
    EXPECT_LE(building.last(), drawing);
}

// Behind the splash the window's events get their turns while the drawing is
// read, with the window still on the document it had, and never once the
// drawing's views are being built.
TEST(MainWindowCanvas, HiddenOpenGivesTheSplashTurnsOnlyBeforeTheViews)
{
    QTemporaryDir dir;
    const QString path = writeManyLines(dir);
    ASSERT_FALSE(path.isEmpty());
    MainWindow window;
    Document *before = window.document();
    QStringList stages;
    window.loadProgressCallback = [&](double, const QString &stage) { stages << stage; };
    bool delivered = false;
    // Queued before the open, this can run only if the event loop gets a turn during it, since
    // nothing later in the test processes events.
    QTimer::singleShot(0, &window, [&delivered] { delivered = true; });
    int turns = 0;
    int turnsWhileViews = 0;
    window.loadTurnCallback = [&] {
        ++turns;
        // The stage list is filled by the progress callback, so once view building has been
        // reported each further turn counts as too late.
        if (stages.contains(QStringLiteral("Building views\u2026")))
            ++turnsWhileViews;
        EXPECT_EQ(window.document(), before);
        // The load only offers the turn; the callback itself runs the event loop. User input is
        // left out, so no click or key is handled in the middle of a load.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ASSERT_TRUE(window.openFile(path, false));
    EXPECT_GE(turns, 1);
    EXPECT_EQ(turnsWhileViews, 0);
    EXPECT_TRUE(delivered) << "an event posted before the open waited for all of it";
    EXPECT_NE(window.document(), before);
}

TEST(MainWindowCanvas, ADocumentWithoutAStoredViewOpensFramed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unframed.VRO"));
    // A 12 m x 8 m outline far from the origin, written with no view of its own.
    const QRectF outline(400000.0, -300000.0, 120000.0, 80000.0);
    {
        Document doc;
        VRO::Ops::drawLine(&doc, outline.topLeft(), outline.topRight());
        VRO::Ops::drawLine(&doc, outline.topRight(), outline.bottomRight());
        VRO::Ops::drawLine(&doc, outline.bottomRight(), outline.bottomLeft());
        VRO::Ops::drawLine(&doc, outline.bottomLeft(), outline.topLeft());
        doc.clearUndos();
        // A stored view would be restored instead of framed, so the test first makes sure that
        // there is none.
        ASSERT_FALSE(doc.frameView(0).valid);
        VRO::DocumentStore store;
        ASSERT_TRUE(store.create(path));
        ASSERT_TRUE(store.save(&doc));
    }
    // On the first start the file is opened before the window is on screen.
    MainWindow window;
    ASSERT_TRUE(window.openFile(path, false));
    // The splash screen runs the event loop between the open and the show.
    QApplication::processEvents();
    // The size changes after the open, so a framing worked out for the earlier size is not enough.
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(design, nullptr);
    // The outline is 120000 by 80000, so the visible area must contain it and stay under 360000
    // wide and 320000 high. The upper limits reject a camera that holds the outline merely by
    // being zoomed far out.
    auto framed = [&] {
        const QRectF shown = design->camera.visibleWorldRect();
        return shown.contains(outline) && shown.width() < outline.width() * 3.0
               && shown.height() < outline.height() * 4.0;
    };
    // Polled, because the framing may settle only after the window has been exposed and laid out.
    EXPECT_TRUE(VRO::test::waitUntil(framed, 5000)) << "shown " << design->camera.visibleWorldRect().width() << " x "
                                               << design->camera.visibleWorldRect().height();
}
