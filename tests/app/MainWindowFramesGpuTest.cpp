// The design frames with real canvases: the split and every frame's camera
// survive a save and reopen, secondary canvases are bound like the primary
// one, rulers pull guides onto the paper, and ready marks follow the canvas.
#include "app/Canvas2DPanel.h"
#include "app/DockArrangement.h"
#include "app/DocumentFlow.h"
#include "app/MainWindow.h"
#include "app/ReadyMarkers.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/WorkbenchSwitch.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasGuides.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "ops/DrawingOps.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "render2d/providers/TextViewProvider.h"
#include "storage/DocumentStore.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "view3d/Viewport3D.h"
#include "ui/palette/RulerWidget.h"
#include "platform/docking/DockWidget.h"

#include "RegisteredTypes.h"
#include "../support/StdStreamCapture.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <vector>


using namespace VRO;

namespace {

// Saves a drawing of two lines, which together span (0, 0) to (1000, 500), and hands `path` back
// so that a call can stand inside a test's declaration. `splitLayout` is stored as given, with no
// range check here, which lets a test write codes such as 7 or -2. Failures are reported with
// EXPECT, so the path comes back even when the save failed.
QString writeDocument(const QString &path, int splitLayout, bool secondFrameKept)
{
    Document doc;
    Ops::drawLine(&doc, QPointF(0, 0), QPointF(1000, 0));
    Ops::drawLine(&doc, QPointF(0, 0), QPointF(0, 500));
    doc.clearUndos();
    doc.setSplitLayout(splitLayout);
    if (secondFrameKept) {
        // Starting from the default view keeps every field not set here at its default. `valid`
        // marks the view as stored. The centre (300, 40) and zoom 0.5 are the numbers
        // StoredSplitCodesOpenAsTheHostCanShowThem expects back, so the two places must change
        // together.
        Document::FrameView view = Document::defaultFrameView(1);
        view.valid = true;
        view.is3D = false;
        view.cx = 300;
        view.cy = 40;
        view.zoom = 0.5;
        doc.setFrameView(1, view);
    }
    DocumentStore store;
    EXPECT_TRUE(store.create(path));
    EXPECT_TRUE(store.save(&doc));
    return path;
}

// A drawing whose first frame opens in 3D; empty when it could not be written.
QString writeDocumentIn3D(const QString &path)
{
    Document doc;
    Ops::drawLine(&doc, QPointF(0, 0), QPointF(1000, 0));
    doc.clearUndos();
    // Index 0 is the first frame, the one a single-view window shows, so its `is3D` decides how
    // the drawing opens.
    Document::FrameView view = Document::defaultFrameView(0);
    view.valid = true;
    view.is3D = true;
    doc.setFrameView(0, view);
    DocumentStore store;
    // The `||` keeps save from running on a store that could not be created. Callers assert that
    // the returned path is not empty, so a failed write stops the test before a window is opened
    // on it.
    if (!store.create(path) || !store.save(&doc))
        return {};
    return path;
}

// Compares a canvas camera with the stored values. Zoom and rotation get a tighter tolerance than
// the centre, whose coordinates run into the hundreds. The ASSERT leaves just this helper, so a
// null view fails the test but the caller goes on with its next frame.
void expectCamera(const Canvas2DView *view, QPointF centre, double zoom, double rotation)
{
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->camera.center.x(), centre.x(), 1e-6);
    EXPECT_NEAR(view->camera.center.y(), centre.y(), 1e-6);
    EXPECT_NEAR(view->camera.zoom, zoom, 1e-9);
    EXPECT_NEAR(view->camera.rotation, rotation, 1e-9);
}

// The 2D canvas of a frame, or null when the frame itself is null or has no canvas panel yet.
// Callers check the result or pass it to expectCamera, which does.
Canvas2DView *frameCanvas(UnifiedViewport *frame)
{
    return frame && frame->canvasPanel() ? frame->canvasPanel()->canvasView() : nullptr;
}

} // namespace

// Gives four frames a camera each, saves, closes, reopens the same file and compares frame by
// frame. The order of the frames counts: camera i must come back in frame i.
TEST(MainWindowFrames, SplitAndEveryFrameCameraSurviveReopen)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("frames.VRO")), 0, false);
    MainWindow window;
    // With saving on close switched off, the cameras read back come from the explicit save below
    // and not from closing the session.
    window.appConfig.autosaveOnClose = false;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openFile(path, false));
    ViewportSplitHost *host = window.viewFrames().splitHost();
    ASSERT_EQ(host->frames().size(), 1);

    host->setLayout(ViewportSplitHost::Quad);
    QApplication::processEvents();
    const QList<UnifiedViewport *> frames = host->frames();
    ASSERT_EQ(frames.size(), 4);
    struct Camera
    {
        QPointF centre;
        double zoom, rotation;
    };
    // Centre, zoom and rotation differ from frame to frame, and include a zero and a negative
    // rotation. Cameras that were swapped, shared between frames or stripped of their sign would
    // therefore show.
    const Camera cameras[] = {{{120, -40}, 2.5, 0.25}, {{-300, 10}, 0.75, 0}, {{5, 5}, 4, 1.0}, {{800, 900}, 0.1, -0.5}};
    for (int i = 0; i < 4; ++i) {
        Canvas2DView *canvas = frameCanvas(frames[i]);
        ASSERT_NE(canvas, nullptr) << i;
        canvas->applyViewState(cameras[i].centre, cameras[i].zoom, cameras[i].rotation);
    }
    QString error;
    ASSERT_TRUE(window.documentFlow()->save(&error)) << error.toStdString();
    ASSERT_TRUE(window.closeSession(0));
    // Closing has to bring the split back to one frame. Otherwise the four frames found after the
    // reopen could be left over from before and would prove nothing about the file.
    EXPECT_EQ(host->frames().size(), 1);

    ASSERT_TRUE(window.openFile(path, false));
    QApplication::processEvents();
    ASSERT_EQ(host->layout(), ViewportSplitHost::Quad);
    ASSERT_EQ(host->frames().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectCamera(frameCanvas(host->frames()[i]), cameras[i].centre, cameras[i].zoom, cameras[i].rotation);
    }
}

// Opens one file per stored split code in the same window and counts the frames. A code the host
// cannot show must fall back to one frame instead of failing the open.
TEST(MainWindowFrames, StoredSplitCodesOpenAsTheHostCanShowThem)
{
    struct Case
    {
        const char *name;
        int stored;
        bool secondFrameKept;
        int frames;
    };
    // Code 1 is the one that depends on more than itself: with a stored view for the second frame
    // it gives two frames, without one it gives a single frame. Code 2 gives two frames and code 3
    // four, even though no second view was stored. 7 and -2 lie outside the known codes and give
    // one.
    const Case cases[] = {
        {"side by side with its frame", 1, true, 2},
        {"older file: 1 without a second frame", 1, false, 1},
        {"stacked", 2, false, 2},
        {"four", 3, false, 4},
        {"out of range", 7, false, 1},
        {"negative", -2, false, 1},
    };
    QTemporaryDir dir;
    MainWindow window;
    window.appConfig.autosaveOnClose = false;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives every case a file of its own, s0.VRO to s5.VRO, so no case opens what
        // an earlier one wrote.
        const QString path = writeDocument(dir.filePath(QStringLiteral("s%1.VRO").arg(n++)), c.stored, c.secondFrameKept);
        ASSERT_TRUE(window.openFile(path, false));
        EXPECT_EQ(window.viewFrames().splitHost()->frames().size(), c.frames);
        if (c.secondFrameKept)
            expectCamera(frameCanvas(window.viewFrames().splitHost()->frames()[1]), QPointF(300, 40), 0.5, 0);
        // The session is closed before the next case, so each file opens without the previous
        // drawing still in a tab.
        ASSERT_TRUE(window.closeSession(window.sessions().activeIndex()));
    }
}

TEST(MainWindowFrames, SecondaryCanvasesAreBoundLikeThePrimary)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Canvas2DView *primary = window.viewFrames().designCanvas();
    ASSERT_NE(primary, nullptr);
    // Set before the split, because the second canvas is checked for these very values as soon as
    // the split has made it. Setting them afterwards would test later syncing instead of the
    // binding.
    primary->snapEngine.enabled = true;
    primary->snapEngine.midpoints = false;
    primary->snapEngine.onLineStrength = 9.0;

    window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoH);
    const QList<Canvas2DView *> secondaries = window.viewFrames().splitHost()->secondaryCanvases();
    ASSERT_EQ(secondaries.size(), 1);
    Canvas2DView *second = secondaries.first();
    EXPECT_EQ(second->document, window.document());
    EXPECT_EQ(second->contentContainer, primary->contentContainer);
    EXPECT_EQ(second->activeTool, window.activeDesignTool());
    EXPECT_TRUE(second->snapEngine.enabled);
    EXPECT_FALSE(second->snapEngine.midpoints);
    EXPECT_DOUBLE_EQ(second->snapEngine.onLineStrength, 9.0);

    // A tool picked later reaches every design frame.
    Tool *line = nullptr;
    // Takes the first drawing tool that is not for the 3D surface alone, as the check is whether
    // 2D canvases receive it. The ASSERT after the loop catches a set that has no such tool.
    for (Tool *tool : window.workbenchSwitch()->drawingSet()->tools())
        if (tool->surface() != Tool::Surface3D) {
            line = tool;
            break;
        }
    ASSERT_NE(line, nullptr);
    line->trigger();
    EXPECT_EQ(primary->activeTool, line);
    EXPECT_EQ(second->activeTool, line);

    // The frame clicked last is the one commands act on.
    QTest::mouseClick(second, Qt::MiddleButton, {}, QPoint(10, 10));
    // The active frame and the active canvas are checked together, since commands go by the canvas
    // while the split host keeps the frame. The click on the primary below shows that the choice
    // also goes back.
    EXPECT_EQ(window.viewFrames().splitHost()->activeFrame(), window.viewFrames().splitHost()->frames()[1]);
    EXPECT_EQ(window.activeCanvas(), second);
    QTest::mouseClick(primary, Qt::MiddleButton, {}, QPoint(10, 10));
    EXPECT_EQ(window.activeCanvas(), primary);

    // A new document opens as one view; split again, its frames show it.
    window.onNewDocument();
    // The new document drops the split, and the second canvas with it. That is why the canvases
    // are asked for again after the next split and `second` is not used any further.
    EXPECT_EQ(window.viewFrames().splitHost()->frames().size(), 1);
    window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoV);
    ASSERT_EQ(window.viewFrames().splitHost()->secondaryCanvases().size(), 1);
    EXPECT_EQ(window.viewFrames().splitHost()->secondaryCanvases().first()->document, window.document());
    EXPECT_EQ(window.viewFrames().splitHost()->secondaryCanvases().first()->activeTool, window.activeDesignTool());
}

TEST(MainWindowFrames, ASecondFramesSheetRendersItsViewportsFromTheHiddenSource)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.viewportSourceCanvas());
    window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(window.viewFrames().splitHost()->frames().size(), 2);
    UnifiedViewport *second = window.viewFrames().splitHost()->frames().at(1);
    // The sheet canvas of a secondary frame is made on request. It must draw from the same hidden
    // source and the same content container as the primary sheet canvas, or its viewports would
    // have nothing to render from or would show another sheet.
    Canvas2DPanel *sheet = second->ensurePaperCanvas();
    ASSERT_TRUE(sheet && sheet->canvasView());
    EXPECT_TRUE(sheet->canvasView()->paperworkMode);
    EXPECT_EQ(sheet->canvasView()->viewportSourceCanvas.data(), window.viewportSourceCanvas());
    EXPECT_EQ(sheet->canvasView()->contentContainer, window.viewFrames().paperCanvas()->contentContainer);
}

// Checks the rulers of both panels, then drags from the horizontal ruler in paper mode and in
// design mode. The same press must start a guide in the first and nothing in the second.
TEST(MainWindowFrames, CanvasPanelsCarryRulersThatPullGuidesOnPaper)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (Canvas2DPanel *panel : {window.viewFrames().designPanel(), window.viewFrames().paperPanel()}) {
        ASSERT_NE(panel->horizontalRuler(), nullptr);
        ASSERT_NE(panel->verticalRuler(), nullptr);
        EXPECT_EQ(panel->horizontalRuler()->orientation(), Qt::Horizontal);
        EXPECT_EQ(panel->verticalRuler()->orientation(), Qt::Vertical);
    }
    // Both steps are needed: the workbench selects paper mode, and the tab brings the paper canvas
    // to the front. The position check further down maps points through global coordinates, so the
    // canvas has to be laid out and visible.
    window.setWorkbench(window.paperworkWorkbench);
    window.dockArrangement()->dock(QStringLiteral("dock-canvas-paper"))->setAsCurrentTab();
    QApplication::processEvents();
    Canvas2DPanel *paper = window.viewFrames().paperPanel();
    Canvas2DView *view = paper->canvasView();
    ASSERT_TRUE(view->isVisible());
    // Guides are counted against this number, so the check does not depend on the sheet starting
    // without any.
    const qsizetype before = view->guides().all().size();
    RulerWidget *ruler = paper->horizontalRuler();
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_TRUE(view->guides().creating());
    // Released over the canvas, below the ruler.
    QTest::mouseMove(ruler, QPoint(80, 70));
    // Move and release are sent to the ruler although the point lies past its edge: in Qt the
    // widget that took the press goes on receiving the mouse until the button is up.
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(80, 70));
    ASSERT_EQ(view->guides().all().size(), before + 1);
    EXPECT_EQ(view->guides().all().last().orientation, Qt::Horizontal);
    // The release point is known in ruler coordinates, so it goes through global coordinates into
    // the view and from there through the camera into world units. A horizontal guide is placed by
    // its y alone, which is why x is not compared. The tolerance is one world unit.
    const QPoint inView = view->mapFromGlobal(ruler->mapToGlobal(QPoint(80, 70)));
    EXPECT_NEAR(view->guides().all().last().position, view->camera.screenToWorld(QPointF(inView)).y(), 1.0);

    // In design mode the design rulers start nothing.
    window.setWorkbench(window.designWorkbench);
    window.dockArrangement()->dock(QStringLiteral("dock-unified-view"))->setAsCurrentTab();
    QApplication::processEvents();
    Canvas2DView *design = window.viewFrames().designCanvas();
    QTest::mousePress(window.viewFrames().designPanel()->horizontalRuler(), Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_FALSE(design->guides().creating());
    // The release still has to be sent, so that the ruler is not left with a button held down, and
    // only after it is the guide list checked for being empty.
    QTest::mouseRelease(window.viewFrames().designPanel()->horizontalRuler(), Qt::LeftButton, {}, QPoint(80, 70));
    EXPECT_TRUE(design->guides().all().isEmpty());
}

// Reads the lifecycle marks from standard output: opening a file writes an idle mark and then a
// painted one, saving writes the idle mark alone, and neither makes the window signal `ready`
// again.
TEST(MainWindowFrames, ReadyMarksFollowTheDesignCanvasAndReadyComesOnce)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("ready.VRO")), 0, false);
    MainWindow window;
    int readyCount = 0;
    // Connected before show(), so the first signal cannot slip by uncounted.
    QObject::connect(&window, &MainWindow::ready, [&] { ++readyCount; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return readyCount == 1; })) << readyCount;
    // The capture starts once the window is ready, which keeps the marks of the window's own start
    // out of the log searched below.
    StdStreamCapture out(stdout);
    ASSERT_TRUE(window.openFile(path, false));
    // The painted mark is written by the first frame's own report.
    QSignalSpy frames(window.viewFrames().designPanel(), &Canvas2DPanel::framePainted);
    EXPECT_TRUE(frames.wait(10000));
    // A frame already on its way may precede the idle mark; the next one counts.
    frames.wait(2000);
    QTest::qWait(30);
    // The result is not looked at here; the "file-save" mark in the log is what tells that the
    // save was traced.
    window.documentFlow()->save(nullptr);
    // Waiting in short turns keeps the event loop running, so that marks written from a later idle
    // turn reach the log before it is taken.
    for (int i = 0; i < 5; ++i)
        QTest::qWait(30);
    const QString log = QString::fromUtf8(out.take());
    const qsizetype idle = log.indexOf(QStringLiteral("file-open: ready (idle)"));
    const qsizetype painted = log.indexOf(QStringLiteral("file-open: ready (painted)"));
    ASSERT_NE(idle, -1) << log.toStdString();
    ASSERT_NE(painted, -1) << log.toStdString();
    // Positions in the log stand for time: a smaller index was written earlier, so the idle mark
    // must come before the painted one.
    EXPECT_LT(idle, painted);
    EXPECT_NE(log.indexOf(QStringLiteral("queue drained +")), -1);
    EXPECT_NE(log.indexOf(QStringLiteral("first frame +")), -1);
    EXPECT_NE(log.indexOf(QStringLiteral("file-save: ready (idle)")), -1);
    // A save asks for no new frame to be marked, so a painted mark here would mean that the save
    // was traced like an open.
    EXPECT_EQ(log.indexOf(QStringLiteral("file-save: ready (painted)")), -1);
    EXPECT_EQ(readyCount, 1);
}

TEST(MainWindowFrames, ReadyComesAfterTheFirstDesignFrameHasBeenReported)
{
    // The window counts as ready once the 3D view had its turn after the
    // first design frame: never inside that frame's own report.
    MainWindow window;
    int framesSeen = 0;
    // Stays at -1 until `ready` arrives, so it cannot be mistaken for a `ready` that came before
    // any frame, which gives 0.
    int framesAtReady = -1;
    int readyCount = 0;
    QObject::connect(&window, &MainWindow::ready, [&] {
        ++readyCount;
        framesAtReady = framesSeen;
    });
    // Qt calls directly connected slots in the order they were connected, and this one comes after
    // those made in the window's constructor. Were `ready` sent from inside one of them,
    // framesSeen would still be 0 at that moment and the check for at least 1 would fail.
    QObject::connect(window.viewFrames().designPanel(), &Canvas2DPanel::framePainted, [&](qint64) { ++framesSeen; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return readyCount > 0; }));
    EXPECT_GE(framesAtReady, 1);
    // One more painted frame, followed by a few turns of the event loop, gives a second `ready`
    // the chance to show itself.
    window.viewFrames().designPanel()->repaintViewport();
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
    EXPECT_EQ(readyCount, 1);
}

TEST(MainWindowFrames, AHeldWarmUpWaitsForTheStartupPaintedMarkOrItsTimeOut)
{
    // The start paints the laid-out window before the 3D view's first frame
    // holds the GUI thread; without the marks the warm-up still comes.
    for (const bool marks : {true, false}) {
        SCOPED_TRACE(marks ? "marks traced" : "no marks");
        // Each pass needs a fresh window, because `ready` comes once per window.
        MainWindow window;
        StdStreamCapture out(stdout);
        int readyCount = 0;
        bool paintedBeforeReady = false;
        QObject::connect(&window, &MainWindow::ready, [&] {
            ++readyCount;
            // peek() leaves the captured text in place, so the log can be looked at from inside
            // the signal. The answer has to be taken here: after `ready` the painted mark could
            // still arrive and blur the order.
            paintedBeforeReady = out.peek().contains("startup: ready (painted)");
        });
        // The hold goes in before show(), as the warm-up could otherwise begin with the first
        // frame.
        window.windowParts().readyMarks->holdWarmupUntilPainted(QStringLiteral("startup"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (marks)
            window.traceReadyMarkers(QStringLiteral("startup"), true);
        // In the pass without marks nothing but the hold's own time-out lets the window become
        // ready, so this limit of 15 seconds has to stay longer than that time-out.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return readyCount > 0; }, 15000));
        // One check covers both passes: with marks the painted mark must come first, and without
        // them it must be absent.
        EXPECT_EQ(paintedBeforeReady, marks);
        EXPECT_EQ(readyCount, 1);
    }
}

// The signal is emitted by hand instead of clicking in the canvas, so what is tested is the wiring
// from each canvas to the two panels, not picking.
TEST(MainWindowFrames, CanvasSelectionReachesTheAttributeAndSchedulePanels)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    DocumentObject *line = Ops::drawLine(doc, QPointF(0, 0), QPointF(10, 0));
    ASSERT_NE(line, nullptr);
    for (Canvas2DView *canvas : {window.viewFrames().designCanvas(), window.viewFrames().paperCanvas()}) {
        ASSERT_NE(canvas, nullptr);
        emit canvas->selectionChanged({line});
        EXPECT_EQ(window.sidePanels().objectAttributes()->objects(), QList<DocumentObject *>{line});
        EXPECT_EQ(window.sidePanels().schedule()->selectedIds(), QStringList{line->id().toString()});
        // An empty selection must clear both panels. It also resets them for the next canvas, so
        // the paper pass cannot succeed on what the design pass left behind.
        emit canvas->selectionChanged({});
        EXPECT_TRUE(window.sidePanels().objectAttributes()->objects().isEmpty());
        EXPECT_TRUE(window.sidePanels().schedule()->selectedIds().isEmpty());
    }
}

// The dock's text controls format the text being edited in whichever frame
// the edit was started, the split frames' canvases included.
TEST(MainWindowFrames, TextEditingInEveryCanvasReachesTheAttributesDock)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TextObject *label = Ops::drawText(window.document(), QRectF(0, 0, 4000, 1000), QStringLiteral("Hello"));
    ASSERT_NE(label, nullptr);
    TextViewProvider *provider = nullptr;
    // The view provider may appear only some event turns after the text was drawn, so it is polled
    // for. The assignment inside the condition keeps the pointer that ended the wait.
    ASSERT_TRUE(test::waitUntil([&] {
        return (provider = qobject_cast<TextViewProvider *>(window.viewFrames().designCanvas()->viewProviderFor(label)));
    }));
    window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(window.viewFrames().splitHost()->frames().size(), 2);
    UnifiedViewport *second = window.viewFrames().splitHost()->frames().at(1);
    Canvas2DView *secondDesign = frameCanvas(second);
    Canvas2DPanel *secondSheet = second->ensurePaperCanvas();
    ASSERT_TRUE(secondDesign && secondSheet && secondSheet->canvasView());

    ObjectAttributesPanel *attributes = window.sidePanels().objectAttributes();
    // Both kinds of canvas in both frames. The name is there for the trace, so a failure tells
    // which canvas was not connected.
    const std::pair<const char *, Canvas2DView *> canvases[] = {{"design", window.viewFrames().designCanvas()},
                                                                 {"sheet", window.viewFrames().paperCanvas()},
                                                                 {"second design frame", secondDesign},
                                                                 {"second frame's sheet", secondSheet->canvasView()}};
    for (const auto &[name, canvas] : canvases) {
        SCOPED_TRACE(name);
        ASSERT_NE(canvas, nullptr);
        // The provider belongs to the primary design canvas but is sent from all four, which is
        // enough here because only the connections are tested.
        emit canvas->textEditingStarted(provider);
        EXPECT_EQ(attributes->textEditingProvider(), provider);
        // The end of the edit is reported by the provider and not by the canvas. The dock must
        // then let go of it, which also leaves the dock empty for the next canvas.
        emit provider->editingFinished();
        EXPECT_EQ(attributes->textEditingProvider(), nullptr);
    }
}

// Follows the hidden source canvas through its life: unbound while the drawing has no viewport,
// bound by the first one, and then following the active tab until the drawing is closed.
TEST(MainWindowFrames, HiddenViewportSourceServesSheetsOnceTheyHaveViewports)
{
    QTemporaryDir dir;
    const QString plain = writeDocument(dir.filePath(QStringLiteral("plain.VRO")), 0, false);
    MainWindow window;
    window.appConfig.autosaveOnClose = false;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Canvas2DView *source = window.viewportSourceCanvas();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->offscreenRenderHost);
    EXPECT_FALSE(source->isVisible());
    // Without a parent the source is a top-level window of its own, which is why the attributes
    // and flags below matter: it must not appear on screen, and Qt must not count it among the
    // windows whose closing ends the application.
    EXPECT_EQ(source->parentWidget(), nullptr);
    EXPECT_TRUE(source->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_FALSE(source->testAttribute(Qt::WA_QuitOnClose));
    // Qt::Tool is made of several bits that it shares with other window types, so a test for
    // non-zero would pass for an ordinary window too. Masking and comparing with the full set
    // demands every bit.
    EXPECT_EQ(int(source->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)),
              int(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(window.viewFrames().paperCanvas()->viewportSourceCanvas, source);

    // Without sheet viewports nothing is built for it.
    ASSERT_TRUE(window.openFile(plain, false));
    EXPECT_EQ(source->document, nullptr);
    // The first viewport binds it to the model space.
    auto viewport = std::make_unique<Viewport>();
    window.document()->addObject(std::move(viewport));
    QApplication::processEvents();
    // The event turn just before gives a binding that is put off to the event loop time to happen.
    EXPECT_EQ(source->document, window.document());
    EXPECT_EQ(source->contentContainer, window.documentBinder().designContainer());

    // Another tab without viewports: it lets go; back again: bound again.
    window.onNewDocument();
    EXPECT_EQ(source->document, nullptr);
    window.activateSession(0);
    // Session 0 is the drawing that received the viewport. Together with the null check before it,
    // this shows the binding going by the content of the active tab.
    EXPECT_EQ(source->document, window.document());
    // Closing the bound document leaves the source without it.
    ASSERT_TRUE(window.closeSession(0));
    EXPECT_EQ(source->document, nullptr);
}

// An import adds its sheets' viewports among all its other objects at once:
// the hidden source binds for those as for a viewport added alone, or the
// imported sheets' viewports stay blank and out of date.
TEST(MainWindowFrames, HiddenViewportSourceBindsForViewportsHoweverTheyArrive)
{
    QTemporaryDir dir;
    const QString plain = writeDocument(dir.filePath(QStringLiteral("plain.VRO")), 0, false);
    // Both cases add the same line and the same viewport. Only the bulk bracket differs, so a
    // difference in the result can come from nothing else.
    const struct
    {
        const char *name;
        bool bulk;
    } cases[] = {{"added alone", false}, {"added with an import's other objects", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        window.appConfig.autosaveOnClose = false;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Canvas2DView *source = window.viewportSourceCanvas();
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(window.openFile(plain, false));
        // The source has to start unbound, otherwise the wait below would succeed without the
        // viewport having done anything.
        ASSERT_EQ(source->document, nullptr);
        Document *doc = window.document();
        if (c.bulk)
            doc->beginBulkAdd();
        Ops::drawLine(doc, QPointF(0, 0), QPointF(0, 800));
        doc->addObject(std::make_unique<Viewport>());
        if (c.bulk)
            doc->endBulkAdd();
        // Polled rather than checked at once, so the binding may come in a later event turn than
        // the end of the additions.
        EXPECT_TRUE(test::waitUntil([&] { return source->document == doc; }));
        EXPECT_EQ(source->contentContainer, window.documentBinder().designContainer());
    }
}

// An empty new drawing opens on a stage-sized plan, the 10 by 7.5 m a new
// sheet viewport shows at 1:50, not on a few centimetres round the origin;
// a drawing with content still opens on its content.
TEST(MainWindowFrames, ANewEmptyDrawingOpensOnAStageSizedPlan)
{
    MainWindow window;
    window.appConfig.autosaveOnClose = false;
    // A fixed window size keeps the proportions of the view known, on which the upper bounds below
    // depend.
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // World units are tenths of a millimetre here: 100000 by 75000 is 10 by 7.5 m. The rectangle
    // is centred on the origin, as -50000 + 100000 / 2 is 0.
    const QRectF stage(-50000, -37500, 100000, 75000);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first new drawing" : "another one");
        window.onNewDocument();
        Canvas2DView *canvas = window.viewFrames().designCanvas();
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return canvas->camera.visibleWorldRect().contains(stage); }, 20000))
            << "shows " << canvas->camera.visibleWorldRect().width() << " by "
            << canvas->camera.visibleWorldRect().height();
        const QRectF shown = canvas->camera.visibleWorldRect();
        // Containing the stage sets only a lower limit, so these lines set the upper one: less
        // than 300000 wide and 225000 high. A view zoomed out much too far would otherwise pass.
        EXPECT_LT(shown.width(), 3 * stage.width());
        EXPECT_LT(shown.height(), 3 * stage.height());
        EXPECT_NEAR(shown.center().x(), 0.0, 1.0);
        EXPECT_NEAR(shown.center().y(), 0.0, 1.0);
        // Moves the camera well away from the stage, so the second round passes only if the new
        // document frames itself again.
        canvas->applyViewState(QPointF(500, 500), 2.0, 0.0);
    }

    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("lines.VRO")), 0, false);
    ASSERT_TRUE(window.openFile(path, false));
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    EXPECT_TRUE(test::waitUntil([&] {
        const QRectF shown = canvas->camera.visibleWorldRect();
        // The width limit is what tells the two framings apart: a stage-sized view at least 100000
        // wide would also contain the lines, but it is far above 5000.
        return shown.contains(QRectF(0, 0, 1000, 500)) && shown.width() < 5000;
    }, 20000)) << "framed on its two lines";
}

TEST(MainWindowFrames, TheFirst3DFullFrameOfADrawingOpenedIn3DIsMarkedOnceAfterAFrame)
{
    QTemporaryDir dir;
    const QString path = writeDocumentIn3D(dir.filePath(QStringLiteral("in3d.VRO")));
    ASSERT_FALSE(path.isEmpty());
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The frame times are written on the render thread when Qt Quick uses one, and read on the
    // test's thread, so every access to `frameEnds` takes this lock.
    std::mutex lock;
    std::vector<qint64> frameEnds;
    StdStreamCapture out(stdout);
    ASSERT_TRUE(window.openFile(path, false));
    Viewport3D *view = window.viewFrames().primary3D();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return view->quickWindow() != nullptr; }));
    const QMetaObject::Connection ends = QObject::connect(
        view->quickWindow(), &QQuickWindow::afterFrameEnd, view,
        [&] {
            // The direct connection runs this at the very end of the frame, in the thread that
            // drew it. Queued, the time would be that of a later event turn and could fall after
            // the mark.
            const std::lock_guard<std::mutex> held(lock);
            frameEnds.push_back(VRO::lifecycle::sinceStartMs());
        },
        Qt::DirectConnection);
    // The render thread stops reporting before what it reports into is gone.
    const auto unhook = qScopeGuard([&] { QObject::disconnect(ends); });
    const QByteArray mark = "startup: 3D full frame";
    ASSERT_TRUE(VRO::test::waitUntil([&] { return out.peek().contains(mark); }, 30000));
    QByteArray log = out.peek();
    // "[lifecycle] T+<ms>ms  startup: 3D full frame": a frame had ended by then.
    const qsizetype at = log.lastIndexOf("T+", log.indexOf(mark));
    // Takes the number between the last "T+" before the mark and the "ms" after it. For
    // "T+1234ms", "ms" lies 6 characters after `at`, so 6 - 2 = 4 characters are read and give
    // 1234.
    const qint64 markedMs = log.mid(at + 2, log.indexOf("ms", at) - at - 2).trimmed().toLongLong();
    {
        // The lock is held for this block only. framesSoFar() below takes the same mutex, which is
        // not recursive, and the render thread needs it to report further frames.
        const std::lock_guard<std::mutex> held(lock);
        ASSERT_FALSE(frameEnds.empty());
        // Times are whole milliseconds, so a frame that ended within the same millisecond as the
        // mark is accepted.
        EXPECT_LE(frameEnds.front(), markedMs);
    }
    // Later frames, a change and another trip to 3D write nothing more.
    UnifiedViewport *frame = window.viewFrames().primaryFrame();
    ASSERT_NE(frame, nullptr);
    Ops::drawLine(window.document(), QPointF(0, 0), QPointF(0, 800));
    frame->showMode2D();
    frame->showMode3D();
    const auto framesSoFar = [&] {
        const std::lock_guard<std::mutex> held(lock);
        return frameEnds.size();
    };
    const size_t before = framesSoFar();
    view->quickWindow()->update();
    // Each poll asks for another frame, because update() calls made before a frame is drawn merge
    // into one. Three more finished frames give a repeated mark time to appear.
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        view->quickWindow()->update();
        return framesSoFar() >= before + 3;
    }, 20000));
    EXPECT_EQ(out.peek().count(mark), 1);
}

TEST(MainWindowFrames, ADrawingOpenedIn3DAtTheStartIsPaintedByItsViewAndMakesTheWindowReady)
{
    // As the start does it: the drawing opened before the window shows, the
    // warm-up held for the painted mark, the canvas held for the idle turn.
    QTemporaryDir dir;
    const QString path = writeDocumentIn3D(dir.filePath(QStringLiteral("start3d.VRO")));
    ASSERT_FALSE(path.isEmpty());
    MainWindow window;
    StdStreamCapture out(stdout);
    int readyCount = 0;
    bool paintedBeforeReady = false;
    int framesAtReady = -1;
    int frames3D = 0;
    QObject::connect(&window, &MainWindow::ready, [&] {
        ++readyCount;
        paintedBeforeReady = out.peek().contains("startup: ready (painted)");
        framesAtReady = frames3D;
    });
    ReadyMarkers *marks = window.windowParts().readyMarks;
    const QString what = QStringLiteral("startup");
    // Both holds are set before the drawing is opened and the window shown. Set later, the warm-up
    // or the canvas could already have started.
    marks->holdWarmupUntilPainted(what);
    marks->holdCanvasUntilIdle(what);
    ASSERT_TRUE(window.openFile(path, false));
    Viewport3D *view = window.viewFrames().primary3D();
    ASSERT_NE(view, nullptr);
    QObject::connect(view, &Viewport3D::wholeFrameDrawn, [&] { ++frames3D; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The file alone must have put the frame into 3D, since nothing in this test switches it. In
    // 2D the painted mark could come from the canvas instead of the 3D view.
    ASSERT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View3D);
    window.traceReadyMarkers(what, true);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return readyCount > 0; }, 30000));
    EXPECT_TRUE(paintedBeforeReady);
    // framesAtReady was copied inside the signal, so this asks for a whole 3D frame drawn by the
    // time of `ready`, not just by now.
    EXPECT_GE(framesAtReady, 1);
    // Further frames of the view write and signal nothing more.
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        // With one frame at `ready` this waits for the third. The request is repeated in each poll
        // because a still scene draws no new frames by itself.
        view->quickWindow()->update();
        return frames3D >= framesAtReady + 2;
    }, 20000));
    const QByteArray log = out.take();
    // Counted over the whole run, further frames included, so a second painted mark would show
    // here.
    EXPECT_EQ(log.count("startup: ready (painted)"), 1);
    EXPECT_EQ(readyCount, 1);
    EXPECT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View3D);
}
