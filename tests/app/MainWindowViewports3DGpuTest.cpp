// The window's 3D views: frames that switch to 3D get a view of their own,
// every 3D view follows the active tool, F4 toggles the active frame, the
// cameras are kept in the document, and the floating stroke-and-fill bar
// follows the canvas selection; what the 3D view draws of the document.
#include "app/Canvas2DPanel.h"
#include "app/ContextBarFollower.h"
#include "app/DocumentFlow.h"
#include "app/LibraryActions.h"
#include "ShownMainWindow.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "platform/turns/TurnQueue.h"
#include "library/GlobalLibrarySource.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "tests/ops/OpsTestSupport.h"
#include "tests/support/CubeSoup.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/StageObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "ops/RiggingOps.h"
#include "ops/DimensionOps.h"
#include "ops/TransformOps.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "storage/DocumentStore.h"
#include "tools/DraftingTools.h"
#include "tools/SelectTool.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "ui/palette/TrussContextActions.h"
#include "ui/ContextStrokeFillBar.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include "RegisteredTypes.h"

#include "support/ActiveWindow.h"
#include "support/EventCounter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

using namespace VRO;

namespace {

// Runs the main window with one or more 3D views and checks what reaches them: the document, the
// active tool, dropped items, stored cameras and edits. The helpers prepare a saved document, a
// window with two 3D views or a tool of a given kind; a test then acts through the window, its
// split host or a view's signals. State that settles over later events, such as a camera placed by
// a bake or a line's record in the plan renderer, is waited for before it is read. The pixel tests
// edit the document, force a rebuild and compare grabs taken from a fixed pose.
QString writeDocument(const QString &path)
{
    Document doc;
    Ops::drawLine(&doc, QPointF(0, 0), QPointF(1000, 0));
    Ops::drawLine(&doc, QPointF(0, 0), QPointF(0, 500));
    // Straight lines along the axes alone have no area: the 3D view would
    // have nothing to bake, and a view with nothing baked keeps no camera.
    Ops::drawRectangle(&doc, QPointF(200, 100), QPointF(800, 400));
    doc.clearUndos();
    doc.setSplitLayout(0);
    DocumentStore store;
    EXPECT_TRUE(store.create(path));
    EXPECT_TRUE(store.save(&doc));
    return path;
}

// The values that cameraState hands out, in its order. Yaw and pitch are in degrees, distance and
// target in scene units.
struct Camera
{
    double yaw, pitch, distance;
    glm::dvec3 target;
    bool ortho;
};

// A failed ASSERT leaves this function but not the test that called it, so the checks after the
// call still run.
void expectCamera(Viewport3D *view, const Camera &expected)
{
    ASSERT_NE(view, nullptr);
    Camera got{};
    // A restored camera is reported once the view's bake has placed it.
    ASSERT_TRUE(VRO::test::waitUntil(
        [&] { return view->cameraState(got.yaw, got.pitch, got.distance, got.target, got.ortho); }));
    EXPECT_NEAR(got.yaw, expected.yaw, 1e-6);
    EXPECT_NEAR(got.pitch, expected.pitch, 1e-6);
    EXPECT_NEAR(got.distance, expected.distance, 1e-6);
    // The view keeps its target in floats.
    EXPECT_NEAR(got.target.x, expected.target.x, 1e-2);
    EXPECT_NEAR(got.target.y, expected.target.y, 1e-2);
    EXPECT_NEAR(got.target.z, expected.target.z, 1e-2);
    EXPECT_EQ(got.ortho, expected.ortho);
}

// Compares for equality: a search for Surface3D passes over a tool marked SurfaceBoth. The first
// match in the workbench's order is returned, or nullptr when there is none.
Tool *toolWithSurface(MainWindow &window, int surface)
{
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        for (Tool *tool : set->tools())
            if (tool->surface() == surface)
                return tool;
    return nullptr;
}

// onToolActivated takes a tool together with its set, and this finds the set in the current
// workbench. A tool from another workbench gives nullptr.
ToolSet *setOf(MainWindow &window, Tool *tool)
{
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        if (set->tools().contains(tool))
            return set;
    return nullptr;
}

// Shown, split side by side, the second frame with a 3D view of its own
// that is back on its plan.
void showWithTwo3DViews(MainWindow &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoH);
    UnifiedViewport *second = window.viewFrames().splitHost()->frames()[1];
    // Going to 3D makes the view, and going back to the plan hides it without destroying it. That
    // is why two views are counted below although the second frame shows its plan.
    second->showMode3D(false);
    second->showMode2D();
    ASSERT_EQ(window.allViewports3D().size(), 2);
}

// Sets or unsets an environment variable for the life of the object and puts the old state back
// afterwards, so that one case does not leak into the next.
class EnvironmentValue
{
public:
    // The old value is read in the initialiser list, before the body overwrites it. Unset and
    // empty are kept apart because qgetenv gives an empty array for both. The name is kept as a
    // pointer, so it must outlive the object, as a string literal does.
    EnvironmentValue(const char *name, std::optional<QByteArray> value)
        : name(name)
        , before(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~EnvironmentValue() { before ? qputenv(name, *before) : qunsetenv(name); }

private:
    const char *name;
    std::optional<QByteArray> before;
};

} // namespace

TEST(MainWindowViewports3D, FramesMakeTheirOwn3DViewAndF4TogglesTheActiveOne)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ViewportSplitHost *host = window.viewFrames().splitHost();
    Viewport3D *primary = window.viewFrames().primary3D();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(window.viewFrames().primaryFrame()->viewport3D(), primary);
    // A 3D view is linked to the plan canvas of its own frame; the secondary view is checked for
    // the same below.
    EXPECT_EQ(primary->link().canvas(), window.viewFrames().designCanvas());
    EXPECT_EQ(primary->document(), window.document());
    EXPECT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View2D);

    QAction *toggle = window.viewFrames().toggle3D();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("Toggle 2D / 3D View"));
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F4));
    // A QAction's shortcut works once the action has been added to a widget, here the window
    // itself.
    EXPECT_TRUE(window.actions().contains(toggle));

    host->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(host->frames().size(), 2);
    UnifiedViewport *second = host->frames()[1];
    // Beside a plan, a new second frame opens on its stored default: a 3D
    // front view, in a 3D view of its own.
    EXPECT_EQ(second->mode(), UnifiedViewport::View3D);
    Viewport3D *made = second->viewport3D();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(second->isAncestorOf(made));
    EXPECT_TRUE(made->isVisible());
    EXPECT_FALSE(second->canvasPanel()->isVisible());
    EXPECT_EQ(made->link().canvas(), second->canvasPanel()->canvasView());
    EXPECT_EQ(made->document(), window.document());
    // The host lists the secondary views alone; the window puts the primary in front of them.
    EXPECT_EQ(host->secondary3DViews(), QList<Viewport3D *>{made});
    EXPECT_EQ(window.allViewports3D(), (QList<Viewport3D *>{primary, made}));

    // F4 toggles only the active frame.
    host->setActiveFrame(second);
    ASSERT_TRUE(test::activateWindow(window));
    // Sent as a key press to test the shortcut itself; the later toggles trigger the action
    // directly.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_F4);
    EXPECT_EQ(second->mode(), UnifiedViewport::View2D);
    EXPECT_TRUE(second->canvasPanel()->isVisible());
    // Hidden but kept: the next toggle must bring back this same view, not make a new one.
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View2D);
    toggle->trigger();
    EXPECT_EQ(second->mode(), UnifiedViewport::View3D);
    EXPECT_EQ(second->viewport3D(), made);
    // With no active frame the toggle falls back to the primary frame and leaves the second one in
    // 3D.
    host->setActiveFrame(nullptr);
    toggle->trigger();
    EXPECT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View3D);
    EXPECT_EQ(second->mode(), UnifiedViewport::View3D);
    EXPECT_TRUE(primary->isVisible());

    // A new document reaches the secondary 3D view too.
    window.onNewDocument();
    // Set again, so that the check does not depend on the layout the new document opens with.
    host->setLayout(ViewportSplitHost::TwoH);
    ASSERT_NE(host->frames()[1]->viewport3D(), nullptr);
    EXPECT_EQ(host->frames()[1]->viewport3D()->document(), window.document());

    // Fewer frames: the removed frames' 3D views go with them.
    host->setLayout(ViewportSplitHost::Single);
    EXPECT_EQ(window.allViewports3D(), QList<Viewport3D *>{primary});
}

TEST(MainWindowViewports3D, SecondaryViewStartsLikeThePrimaryAndReportsFailedDrops)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Viewport3D *primary = window.viewFrames().primary3D();
    // A tool for both surfaces is preferred, but one for 3D alone serves as well: the test needs a
    // tool that a 3D view accepts.
    Tool *both = toolWithSurface(window, Tool::SurfaceBoth);
    if (!both)
        both = toolWithSurface(window, Tool::Surface3D);
    ASSERT_NE(both, nullptr);
    // Render mode and tool are set before the split, when the second view does not exist yet. It
    // has to pick both up as it is made, since no later change would tell it.
    primary->setRenderMode3D(1);
    window.applyActive3DTool(both);

    ViewportSplitHost *host = window.viewFrames().splitHost();
    host->setLayout(ViewportSplitHost::TwoH);
    UnifiedViewport *second = host->frames()[1];
    second->showMode3D(false);
    Viewport3D *made = second->viewport3D();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->hiddenLineArt().renderMode(), 1);
    EXPECT_EQ(made->activeTool(), both);

    // Emitted by hand in place of a real drag; what is tested is the window's answer to the
    // signal.
    emit made->dropFailed(QStringLiteral("That asset cannot be placed here."));
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Error);
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("That asset cannot be placed here."));
    EXPECT_EQ(window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("asset-placement-failed"));

    // Without a canvas view a frame gets no 3D view.
    EXPECT_EQ(window.createSecondaryViewport3D(nullptr), nullptr);
}

// Records what it is asked to place and places a line there.
class RecordingSource : public GlobalLibrarySource
{
public:
    // The id that the place requests below name, which is how they are led to this source.
    QString sourceId() const override { return QStringLiteral("test-recording"); }
    bool importItem(const QString &itemId, Document *document) override
    {
        // Notes the place as it stands when the import runs, so a position set too late would be
        // recorded as the wrong point.
        placed << qMakePair(itemId, placeAt);
        // Draws a real line, 10 units long, so that the import changes the document and reports
        // success.
        return Ops::drawLine(document, placeAt, placeAt + QPointF(10, 0)) != nullptr;
    }
    QList<QPair<QString, QPointF>> placed;
};

TEST(MainWindowViewports3D, EveryViewPlacesDroppedItemsAndReportsFailedDrops)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Shared, so that the test can go on reading what was placed after handing the source to the
    // library.
    auto source = std::make_shared<RecordingSource>();
    window.sidePanels().library()->addLibrarySource(source);
    ViewportSplitHost *host = window.viewFrames().splitHost();
    host->setLayout(ViewportSplitHost::TwoH);
    host->frames()[1]->showMode3D(false);
    const QList<Viewport3D *> views = window.allViewports3D();
    ASSERT_EQ(views.size(), 2);
    ASSERT_EQ(views[0], window.viewFrames().primary3D());

    for (int i = 0; i < int(views.size()); ++i) {
        SCOPED_TRACE(i == 0 ? "primary" : "secondary");
        // The text differs from view to view; a message left from the first pass cannot satisfy
        // the second.
        const QString message = QStringLiteral("Drop %1 cannot be placed.").arg(i);
        emit views[i]->dropFailed(message);
        EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Error);
        EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), message);
        EXPECT_EQ(window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("asset-placement-failed"));

        const QString item = QStringLiteral("item-%1").arg(i);
        // (100, -50) for the primary view and (200, -50) for the secondary, so a place kept from
        // the earlier request would be noticed.
        const QPointF at(100.0 * (i + 1), -50.0);
        emit views[i]->libraryItemPlaceRequested(QStringLiteral("test-recording"), item, at);
        // Counts over both passes: 1 after the first view, 2 after the second. A signal connected
        // twice would already give 2 in the first.
        ASSERT_EQ(source->placed.size(), i + 1) << "each request places exactly once";
        EXPECT_EQ(source->placed.last().first, item);
        EXPECT_EQ(source->placed.last().second, at);
    }
}

TEST(MainWindowViewports3D, SecondaryPlanFramesPlaceDroppedItemsToo)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto source = std::make_shared<RecordingSource>();
    window.sidePanels().library()->addLibrarySource(source);
    ViewportSplitHost *host = window.viewFrames().splitHost();
    host->setLayout(ViewportSplitHost::TwoH);
    // The frame has its plan canvas whichever mode it shows, and a signal emitted from it needs no
    // visible canvas.
    const QList<Canvas2DView *> secondary = host->secondaryCanvases();
    ASSERT_EQ(secondary.size(), 1);

    emit secondary[0]->dropFailed(QStringLiteral("Drop cannot be placed."));
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Error);
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("Drop cannot be placed."));
    EXPECT_EQ(window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("asset-placement-failed"));

    emit secondary[0]->libraryItemPlaceRequested(QStringLiteral("test-recording"), QStringLiteral("item"),
                                                 QPointF(30, 40));
    ASSERT_EQ(source->placed.size(), 1) << "the request places exactly once";
    EXPECT_EQ(source->placed.last().first, QStringLiteral("item"));
    EXPECT_EQ(source->placed.last().second, QPointF(30, 40));
}

TEST(MainWindowViewports3D, ToolsReachThe3DViewsByTheirSurface)
{
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(showWithTwo3DViews(window));

    // What a tool's surface decides: which views receive it and whether the primary frame turns to
    // 3D. For the 3D-only tool the canvas ends with no tool, both 3D views have it and the frame
    // switches.
    const struct
    {
        const char *name;
        int surface;
        bool on2D;
        bool on3D;
        bool shows3D;
    } cases[] = {
        {"plan tool", Tool::Surface2D, true, false, false},
        {"tool for both", Tool::SurfaceBoth, true, true, false},
        {"3D-only tool", Tool::Surface3D, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tool *tool = toolWithSurface(window, c.surface);
        ASSERT_NE(tool, nullptr);
        ToolSet *set = setOf(window, tool);
        ASSERT_NE(set, nullptr);
        // Back to the plan before each tool, so that a switch to 3D can only be the work of the
        // activation that follows.
        window.viewFrames().primaryFrame()->showMode2D();
        window.onToolActivated(set, tool);
        EXPECT_EQ(window.viewFrames().designCanvas()->activeTool, c.on2D ? tool : nullptr);
        for (Viewport3D *view : window.allViewports3D())
            EXPECT_EQ(view->activeTool(), c.on3D ? tool : nullptr);
        EXPECT_EQ(window.viewFrames().primaryFrame()->mode() == UnifiedViewport::View3D, c.shows3D);
    }
    // No tool: no 3D view keeps one.
    window.onToolActivated(nullptr, nullptr);
    for (Viewport3D *view : window.allViewports3D())
        EXPECT_EQ(view->activeTool(), nullptr);

    // Another workbench takes its tool away from the 3D views too.
    Tool *only3D = toolWithSurface(window, Tool::Surface3D);
    window.onToolActivated(setOf(window, only3D), only3D);
    // Without this the check after the workbench change would pass even if the tool had never
    // arrived.
    ASSERT_EQ(window.viewFrames().primary3D()->activeTool(), only3D);
    window.setWorkbench(window.paperworkWorkbench);
    // Compared with the old tool and not with nullptr, as the new workbench may bring a tool of
    // its own.
    for (Viewport3D *view : window.allViewports3D())
        EXPECT_NE(view->activeTool(), only3D);
}

// A symbol armed from the library is placed by a click on the plan, so no
// 3D view keeps the tool that was active before.
TEST(MainWindowViewports3D, ArmingASymbolFromTheLibraryTakesTheToolFromThe3DViews)
{
    MainWindow window;
    ASSERT_NO_FATAL_FAILURE(showWithTwo3DViews(window));
    Document *document = window.document();
    ASSERT_NE(document, nullptr);
    // The object is added inside a transaction, so that it is committed before the window is asked
    // to arm it.
    document->openTransaction(QStringLiteral("Symbol"));
    auto *symbol = document->addObject<Asset>();
    document->commitTransaction();

    Tool *both = toolWithSurface(window, Tool::SurfaceBoth);
    ASSERT_NE(both, nullptr);
    window.onToolActivated(setOf(window, both), both);
    // Both 3D views start with a tool, which makes the empty result below mean something.
    ASSERT_EQ(window.viewFrames().primary3D()->activeTool(), both);

    window.onActorDoubleClicked(symbol);
    Tool *armed = window.windowParts().libraryActions->placeActorTool();
    ASSERT_NE(armed, nullptr);
    // The armed tool goes to the active canvas while the 3D views lose theirs, although the tool
    // before it was active on both kinds of view.
    EXPECT_EQ(window.activeCanvas()->activeTool, armed);
    for (Viewport3D *view : window.allViewports3D())
        EXPECT_EQ(view->activeTool(), nullptr);
}

TEST(MainWindowViewports3D, CamerasModesAndRenderModeSurviveReopen)
{
    // Declared before the window, so the folder is removed after the window has gone.
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("cams.VRO")));
    MainWindow window;
    window.appConfig.autosaveOnClose = false;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openFile(path, false));
    ViewportSplitHost *host = window.viewFrames().splitHost();
    host->setLayout(ViewportSplitHost::Quad);
    QApplication::processEvents();
    const QList<UnifiedViewport *> frames = host->frames();
    ASSERT_EQ(frames.size(), 4);

    // The two cameras differ in every value, so one restored into the wrong view fails whichever
    // value is looked at.
    const Camera primaryCam{30.0, -20.0, 5000.0, {100.0, 200.0, 50.0}, false};
    const Camera thirdCam{-75.0, 10.0, 25000.0, {-4000.0, 750.0, 1200.0}, true};
    window.raise3DDock();
    ASSERT_EQ(frames[0]->mode(), UnifiedViewport::View3D);
    window.viewFrames().primary3D()->applyDocCamera(primaryCam.yaw, primaryCam.pitch, primaryCam.distance,
                                               primaryCam.target, primaryCam.ortho);
    // The render mode is part of what must come back; it is read again after the file is reopened.
    window.viewFrames().primary3D()->setRenderMode3D(0);
    frames[2]->showMode3D(false);
    frames[2]->viewport3D()->applyDocCamera(thirdCam.yaw, thirdCam.pitch, thirdCam.distance, thirdCam.target,
                                            thirdCam.ortho);
    // The second frame is put on its plan by hand, while the fourth is left as the split made it.
    // Hence the expected modes below: 3D, plan, 3D, 3D.
    frames[1]->showMode2D();
    frames[1]->canvasPanel()->canvasView()->applyViewState(QPointF(-300, 10), 0.75, 0);
    // A camera is what a view shows only once its first bake has placed it.
    for (Viewport3D *view : {window.viewFrames().primary3D(), frames[2]->viewport3D()}) {
        Camera got{};
        EXPECT_TRUE(VRO::test::waitUntil(
            [&] { return view->cameraState(got.yaw, got.pitch, got.distance, got.target, got.ortho); }));
    }

    QString error;
    ASSERT_TRUE(window.documentFlow()->save(&error)) << error.toStdString();
    ASSERT_TRUE(window.closeSession(0));
    // The fresh untitled document opens on its plan.
    EXPECT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View2D);
    // One frame again: nothing of the four-frame layout is left in the window, so what appears
    // after the reopening came from the file.
    EXPECT_EQ(host->frames().size(), 1);

    ASSERT_TRUE(window.openFile(path, false));
    QApplication::processEvents();
    ASSERT_EQ(host->frames().size(), 4);
    // Fetched anew, because closing the session took the extra frames away and the earlier
    // pointers may no longer be valid.
    const QList<UnifiedViewport *> reopened = host->frames();
    const UnifiedViewport::Mode modes[] = {UnifiedViewport::View3D, UnifiedViewport::View2D, UnifiedViewport::View3D,
                                           UnifiedViewport::View3D};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reopened[i]->mode(), modes[i]) << i;
    {
        SCOPED_TRACE("primary");
        expectCamera(window.viewFrames().primary3D(), primaryCam);
    }
    {
        SCOPED_TRACE("third frame");
        expectCamera(reopened[2]->viewport3D(), thirdCam);
    }
    EXPECT_EQ(window.viewFrames().primary3D()->hiddenLineArt().renderMode(), 0);
    // The stored state is checked beside the live view, so that the two cannot disagree unnoticed.
    const Document::ViewState3D saved = window.document()->viewState3D();
    EXPECT_TRUE(saved.valid);
    EXPECT_NEAR(saved.yaw, primaryCam.yaw, 1e-6);
    EXPECT_NEAR(saved.distance, primaryCam.distance, 1e-6);
    // The plan's centre and zoom come back by way of the second frame's own canvas, apart from the
    // 3D cameras.
    Canvas2DView *secondCanvas = reopened[1]->canvasPanel()->canvasView();
    EXPECT_NEAR(secondCanvas->camera.center.x(), -300, 1e-6);
    EXPECT_NEAR(secondCanvas->camera.zoom, 0.75, 1e-9);
}

// A new frame's plan is framed over later turns; a view the user set on it
// before that framing began stands, as one set while it is measured does.
TEST(MainWindowViewports3D, AViewSetOnANewFrameBeforeItsFramingBeganStands)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("split.VRO")));
    ShownMainWindow shown;
    MainWindow &window = shown.window;
    window.appConfig.autosaveOnClose = false;
    ASSERT_TRUE(window.openFile(path, false));
    // Lets the work queued by opening the file finish first, so that what is pending afterwards
    // comes from the split.
    VRO::test::waitUntil([] { return turns::pending() == 0; });
    ViewportSplitHost *host = window.viewFrames().splitHost();
    // No event runs between the split and the user's view: as on a machine
    // too busy to begin the framing first.
    host->setLayout(ViewportSplitHost::Quad);
    const QList<UnifiedViewport *> frames = host->frames();
    ASSERT_EQ(frames.size(), 4);
    frames[1]->showMode2D();
    Canvas2DView *canvas = frames[1]->canvasPanel()->canvasView();
    ASSERT_NE(canvas, nullptr);
    // Set directly after the split, with no event loop run in between, so the framing queued by
    // the split is still waiting when the view is applied.
    canvas->applyViewState(QPointF(-300, 10), 0.75, 0);
    // Drained again and again until nothing is pending, because a turn may queue another. Checking
    // earlier could miss a framing that was still to come.
    ASSERT_TRUE(VRO::test::waitUntil([] {
        turns::drain();
        return turns::pending() == 0;
    }));
    QApplication::processEvents();
    EXPECT_NEAR(canvas->camera.center.x(), -300, 1e-6) << "the framing took the user's view";
    EXPECT_NEAR(canvas->camera.zoom, 0.75, 1e-9);
}

TEST(MainWindowViewports3D, SplittingWhileThePrimaryShows3DAddsAPlan)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Must come before the split: the second frame's mode is chosen from what the primary shows at
    // that moment.
    window.raise3DDock();
    ASSERT_EQ(window.viewFrames().primaryFrame()->mode(), UnifiedViewport::View3D);
    window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoH);
    UnifiedViewport *second = window.viewFrames().splitHost()->frames()[1];
    // Its stored default would be a 3D front view; paired with 3D it is a plan.
    EXPECT_TRUE(Document::defaultFrameView(1).is3D);
    EXPECT_EQ(second->mode(), UnifiedViewport::View2D);
    // Not merely hidden: a frame that opens on its plan has had no 3D view made for it.
    EXPECT_EQ(second->viewport3D(), nullptr);
}

TEST(MainWindowViewports3D, RaiseEnvironmentOpensTheWindowIn3D)
{
    // Just the exact value "1" opens the window in 3D. Unset and empty are separate cases, which
    // is why the value is optional.
    const struct
    {
        const char *name;
        std::optional<QByteArray> value;
        bool in3D;
    } cases[] = {
        {"one", QByteArray("1"), true}, {"unset", std::nullopt, false}, {"zero", QByteArray("0"), false},
        {"two", QByteArray("2"), false}, {"word", QByteArray("yes"), false}, {"empty", QByteArray(""), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window is constructed, because the mode is checked straight after
        // construction, without showing the window. Being declared first, it is restored after the
        // window has gone.
        EnvironmentValue env("VRO_RAISE_3D", c.value);
        MainWindow window;
        EXPECT_EQ(window.viewFrames().primaryFrame()->mode() == UnifiedViewport::View3D, c.in3D);
    }
}

TEST(MainWindowViewports3D, StrokeFillBarFollowsTheCanvasSelection)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ContextStrokeFillBar *bar = window.contextBar()->bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(window.contextBar()->trussActions(), nullptr);
    EXPECT_FALSE(bar->isVisible());
    Document *doc = window.document();
    LineObject *line = Ops::drawLine(doc, QPointF(-200, -100), QPointF(200, 100));
    ASSERT_NE(line, nullptr);
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    // The line needs a record in the plan renderer before the bar can be expected to stand beside
    // it.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->renderer.renderable(line->id(), false) != nullptr; }));

    canvas->setSelectedObjects({line});
    ASSERT_TRUE(VRO::test::waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->targets(), QList<DocumentObject *>{line});
    EXPECT_FALSE(window.contextBar()->trussActions()->isVisible());
    // Beside the selection as the canvas shows it.
    const QPointF a = canvas->camera.worldToScreen(QPointF(-200, -100));
    const QPointF b = canvas->camera.worldToScreen(QPointF(200, 100));
    // The corners are normalised, so that right() is the right edge and the height is positive
    // whichever way the line runs on the screen.
    const QRect shown = QRect(a.toPoint(), b.toPoint()).normalized();
    const QPoint right = canvas->mapToGlobal(QPoint(shown.right(), shown.center().y()));
    // The bar stands 10 pixels to the right of the selection and is centred on its height; the 3
    // pixels allow for rounding.
    EXPECT_NEAR(bar->x(), right.x() + 10, 3);
    EXPECT_NEAR(bar->y() + bar->height() / 2, right.y(), 3);

    // With the primary frame in 3D the bar anchors to the 3D view (the
    // selection has no screen rectangle there yet).
    window.raise3DDock();
    EXPECT_TRUE(bar->alwaysShowFill());
    Viewport3D *view3D = window.viewFrames().primary3D();
    // The middle of the view's right edge in global coordinates. For a height of 601 the row is
    // 300. Only the height is compared here, not the distance from the edge.
    const QPoint viewRight = view3D->mapToGlobal(QPoint(view3D->width() - 1, (view3D->height() - 1) / 2));
    EXPECT_NEAR(bar->y() + bar->height() / 2, viewRight.y(), 2);
    window.viewFrames().primaryFrame()->showMode2D();
    EXPECT_FALSE(bar->alwaysShowFill());

    // A drawing tool keeps the bar away.
    Tool *drawing = nullptr;
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        for (Tool *tool : set->tools())
            if (!drawing && tool->surface() != Tool::Surface3D && !qobject_cast<SelectTool *>(tool))
                drawing = tool;
    ASSERT_NE(drawing, nullptr);
    window.onToolActivated(setOf(window, drawing), drawing);
    // The same selection is announced under both tools: hidden with the drawing tool, shown again
    // with the select tool. So it is the tool that decides, not the selection.
    emit canvas->selectionChanged({line});
    EXPECT_FALSE(bar->isVisible());
    window.onSelectToolRequested();
    emit canvas->selectionChanged({line});
    EXPECT_TRUE(bar->isVisible());

    // Deleting the selected object hides it.
    doc->removeObject(line->id());
    EXPECT_FALSE(bar->isVisible());
    // The targets must be dropped too, not just the bar hidden, or it would go on listing an
    // object that has left the document. The line pointer is not used after the removal either.
    EXPECT_FALSE(bar->hasTargets());
}

// In 3D the bar offers the fill of every selection: it follows the mode of
// the frame the user works in, whichever of the split frames that is.
TEST(MainWindowViewports3D, StrokeFillBarFillFollowsTheActiveFramesMode)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ContextStrokeFillBar *bar = window.contextBar()->bar();
    ViewportSplitHost *host = window.viewFrames().splitHost();
    UnifiedViewport *primary = window.viewFrames().primaryFrame();
    host->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(host->frames().size(), 2);
    UnifiedViewport *second = host->frames()[1];
    // Going to 3D and back leaves the primary frame on its plan with its 3D view made, while the
    // second frame stays in 3D.
    primary->showMode3D(false);
    primary->showMode2D();
    ASSERT_EQ(host->activeFrame(), primary);
    ASSERT_EQ(second->mode(), UnifiedViewport::View3D);
    EXPECT_FALSE(bar->alwaysShowFill());

    // The steps build on one another and must keep this order. The second frame becomes active in
    // 3D, goes to its plan and back; then the primary frame changes its mode twice while inactive,
    // which leaves the fill on. Activating the primary, by then on its plan, turns it off.
    const struct
    {
        const char *step;
        std::function<void()> act;
        bool fill;
    } steps[] = {
        {"a 3D frame becomes active", [&] { host->setActiveFrame(second); }, true},
        {"the active frame shows its plan", [&] { second->showMode2D(); }, false},
        {"the active frame shows 3D again", [&] { second->showMode3D(false); }, true},
        {"an inactive frame shows 3D", [&] { primary->showMode3D(false); }, true},
        {"an inactive frame shows its plan", [&] { primary->showMode2D(); }, true},
        {"the plan frame becomes active", [&] { host->setActiveFrame(primary); }, false},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(bar->alwaysShowFill(), s.fill);
    }
}

TEST(MainWindowViewports3D, ManyRepositionRequestsGiveOnePlacement)
{
    MainWindow window;
    bool ready = false;
    QObject::connect(&window, &MainWindow::ready, [&] { ready = true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Until then the 3D view's warm-up shows in place of the plan.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return ready; }));
    ASSERT_TRUE(VRO::test::waitPast(1));
    ContextStrokeFillBar *bar = window.contextBar()->bar();
    LineObject *line = Ops::drawLine(window.document(), QPointF(0, 0), QPointF(300, 0));
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->renderer.renderable(line->id(), false) != nullptr; }));
    canvas->setSelectedObjects({line});
    ASSERT_TRUE(VRO::test::waitUntil([&] { return bar->isVisible(); }));
    // The place the bar took by itself, which the single placement below has to find again.
    const QPoint placed = bar->pos();

    VRO::test::EventCounter counter(QEvent::Move);
    // Pushed 300 pixels left and 200 up, since putting a widget where it already stands sends no
    // Move event and there would be nothing to count.
    bar->move(placed + QPoint(-300, -200));
    QApplication::processEvents();
    // Installed after the events have run, so that the test's own move is not counted.
    bar->installEventFilter(&counter);
    for (int i = 0; i < 50; ++i)
        window.scheduleContextBarReposition();
    // The requests just schedule: the bar has not moved by the time the loop ends.
    EXPECT_EQ(counter.count, 0);
    QApplication::processEvents();
    // Fifty requests end in one move, made when the events are next processed.
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(bar->pos(), placed);
}

// A window large enough for the 3D grabs, showing its empty document.
void showLarge(MainWindow &window, Document *&doc)
{
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Handed back through the reference because a function with ASSERT macros cannot return a
    // value. It stays null if the window was not exposed, so callers stop on a fatal failure.
    doc = window.document();
    ASSERT_NE(doc, nullptr);
}

// The F4 action: the active frame shows its 3D view.
void pressF4(MainWindow &window, Viewport3D *&view)
{
    auto *toggle = window.findChild<QAction *>(QStringLiteral("toggle-2d-3d-view"));
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    // The action toggles the active frame, so this holds while the primary frame is the active
    // one, as in a window that has not been split.
    view = window.viewFrames().primary3D();
    ASSERT_TRUE(test::waitUntil([&] { return view->isVisible(); }));
}

TEST(MainWindowViewports3D, F4ShowsTheDocumentIn3DAndAnEditMovesItsPixels)
{
    MainWindow window;
    Document *doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(showLarge(window, doc));
    RectangleObject *rect = Ops::drawRectangle(doc, QPointF(0, 0), QPointF(1000, 1000));
    ASSERT_NE(rect, nullptr);
    Ops::drawRectangle(doc, QPointF(6000, 0), QPointF(6010, 10));

    Viewport3D *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(pressF4(window, view));
    // Bakes at once, so that the record and the pixels checked next belong to the document as it
    // is now.
    view->forceRebuildNow();
    ASSERT_TRUE(view->debugRecordHasBakedGeometry(rect->id()));

    // Looking straight down at the plan point (3000, 500): 0.828 * 8000
    // scene units over 200 pixels.
    auto grab = [&] {
        Viewport3D::HeadlessPose pose;
        pose.pitch = -89.99;
        pose.dist = 8000;
        pose.ortho = true;
        // The view bakes in coordinates of its own, so a plan point has to be converted before the
        // camera can aim at it.
        pose.target = view->bakedFromDoc(3000, 500, 0);
        return view->grabHeadless(QSize(200, 200), &pose).convertToFormat(QImage::Format_ARGB32);
    };
    auto pixelOf = [](double x, double y) {
        // 33.12 scene units to a pixel, with plan point (3000, 500) at pixel (100, 100). Plan x
        // 500 gives 100 - 2500 / 33.12 = 24.5, so column 24; (3000, 2500) falls on row 160.
        const double upp = 0.828 * 8000 / 200;
        return QPoint(int(100 + (x - 3000) / upp), int(100 + (y - 500) / upp));
    };
    const QImage before = grab();
    ASSERT_FALSE(before.isNull());
    // Sampled from an empty part of the same image, so no background colour is assumed.
    const QRgb background = before.pixel(pixelOf(3000, 2500));
    EXPECT_NE(before.pixel(pixelOf(500, 500)), background) << "the rectangle";
    EXPECT_EQ(before.pixel(pixelOf(3000, 500)), background) << "beside it";

    // Moves the rectangle from x 0..1000 to 3000..4000, about columns 100 to 130. Its old middle
    // at column 24 must then be empty and its new one, at column 115, drawn.
    ASSERT_TRUE(Ops::translate(doc, {rect}, {3000, 0, 0}, Ops::TransformSpace::World));
    view->forceRebuildNow();
    const QImage after = grab();
    EXPECT_EQ(after.pixel(pixelOf(500, 500)), background) << "left where it was";
    EXPECT_NE(after.pixel(pixelOf(3500, 500)), background) << "drawn where it went";

    // A "3d" sheet viewport's stored camera, looking down on the moved
    // rectangle, through the view the window keeps for sheet captures: the
    // rectangle is drawn, around it the capture is transparent.
    Viewport3D *capture = window.captureViewport3D();
    ASSERT_NE(capture, nullptr);
    Viewport3DSource *source = window.viewportSource3D();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->view(), capture);
    capture->forceRebuildNow();
    EXPECT_TRUE(capture->grabHeadless(QSize(64, 64), nullptr).isNull()) << "no sheet viewport: its plan is unbound";
    auto *sheetViewport = doc->addObject<Viewport>();
    // The same angles, distance and projection as the pose used for the grabs. With the same
    // target and a 200 by 200 capture, pixelOf serves for the sheet image too.
    const std::pair<const char *, QVariant> camera[] = {
        {"CameraYaw", 0.0}, {"CameraPitch", -89.99}, {"CameraDistance", 8000.0}, {"Projection", "orthographic"}};
    for (const auto &[name, value] : camera) {
        Attribute *attribute = sheetViewport->attributeByName(QLatin1String(name));
        // Stops at a name the viewport does not have, before the attribute is written through the
        // pointer.
        ASSERT_NE(attribute, nullptr) << name;
        attribute->fromVariant(value);
    }
    auto *target = dynamic_cast<AttributeVector *>(sheetViewport->attributeByName(QStringLiteral("CameraTarget")));
    ASSERT_NE(target, nullptr);
    target->setValue({3000, 500, 0});
    // A small capture is tried until it succeeds, because the plan is bound some time after the
    // viewport has been added.
    ASSERT_TRUE(test::waitUntil([&] { return !source->capture(sheetViewport, QSize(16, 16)).isNull(); }))
        << "the window binds the capture view's plan once a sheet viewport exists";
    // No viewport, or a size with no width, gives a null image and not an empty picture.
    EXPECT_TRUE(source->capture(nullptr, QSize(200, 200)).isNull());
    EXPECT_TRUE(source->capture(sheetViewport, QSize(0, 200)).isNull());
    const QImage sheet = source->capture(sheetViewport, QSize(200, 200)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(sheet.size(), QSize(200, 200));
    // The capture's background is transparent, so here alpha tells drawn from empty where the
    // grabs above compared colours.
    EXPECT_GT(qAlpha(sheet.pixel(pixelOf(3500, 500))), 200) << "the rectangle, where it went";
    EXPECT_EQ(qAlpha(sheet.pixel(pixelOf(3000, 2500))), 0) << "nothing there";
    EXPECT_FALSE(capture->captureMode()) << "capture mode ends with the capture";
}

// A rig as a designer draws it: a deck, a truss with fixtures hung beside
// its chord, and a free 3D mesh. Looking straight down, orthographically,
// from above the plan point (10000, 0): 0.828 * 150000 scene units over
// 300 pixels.
TEST(MainWindowViewports3D, F4ShowsARigEachObjectInItsColourAndFollowsEdits)
{
    MainWindow window;
    Document *doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(showLarge(window, doc));

    // The deck lies around its origin, from -30000 to 30000 in x and from -20000 to 20000 in y;
    // the probes and the moved edge below count on that.
    Ops::StageDeckParams deckParams;
    deckParams.width = 60000;
    deckParams.depth = 40000;
    deckParams.height = 10000;
    StageObject *deck = Ops::placeStageDeck(doc, deckParams, QPointF(0, 0));
    ASSERT_NE(deck, nullptr);
    Ops::TrussProfile profile;
    RigMemberObject *truss = Ops::placeTruss(doc, profile, 80000, std::nullopt, QPointF(0, 45000), 60000, false, 0);
    ASSERT_NE(truss, nullptr);
    QList<LightingDevice *> fixtures;
    for (double x : {-20000.0, 0.0, 20000.0}) {
        // The three fixtures hang at y = 51000, 6000 beside the truss line, so that seen from
        // above the truss does not cover the bodies probed there.
        LightingDevice *fixture = VRO::testing::makeFixture(doc);
        // A body, as a fixture's description would give it.
        auto *body = doc->addObject<SceneObject3D>();
        body->setMesh(test::closedCubeSoup(2000), {});
        fixture->addChild(body);
        fixture->setLocation({x, 45000 + 6000, 55000});
        fixtures << fixture;
    }
    auto *mesh = doc->addObject<SceneObject3D>();
    mesh->setMesh(test::closedCubeSoup(10000), {});
    mesh->setMaterialColor(int(qRgba(40, 200, 60, 255)));
    // Beyond the deck's right edge at x = 30000, so the mesh is seen against the background and
    // stays clear of the deck when that is moved.
    mesh->setLocation({55000, 0, 0});

    // The plan draws them first: the 3D view bakes what the plan draws.
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    // Deck and truss show on the plan through their plan objects; the
    // fixtures carry no plan symbol, so their bodies come in as meshes.
    auto planOf = [&](DocumentObject *o) -> DocumentObject * {
        if (o == deck)
            return deck->plan();
        // Takes the first EquipmentObject that is not the deck's own plan. That is the truss's
        // plan, as nothing else placed here has one; it would be returned for a fixture as well,
        // so ask for the deck and the truss alone.
        for (const auto &owned : doc->objects())
            if (auto *plan = qobject_cast<EquipmentObject *>(owned.get()); plan && plan != deck->plan())
                return plan;
        return nullptr;
    };
    // Null until the plan has drawn the object, which is what the wait below looks for. The plan
    // object itself must exist, since its id is read without a check.
    auto recordOf = [&](DocumentObject *o) { return canvas->renderer.renderable(planOf(o)->id(), false); };
    const QList<DocumentObject *> drawn{deck, truss};
    ASSERT_TRUE(test::waitUntil([&] {
        return std::all_of(drawn.begin(), drawn.end(), [&](DocumentObject *o) { return recordOf(o) != nullptr; });
    }));
    Viewport3D *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(pressF4(window, view));
    view->forceRebuildNow();
    // Asked by the id of the plan's record, as the truss is baked from its plan object and not
    // under its own id.
    EXPECT_TRUE(view->debugRecordHasBakedGeometry(recordOf(truss)->id));

    const QSize size(400, 300);
    // 0.828 * 150000 / 300 = 414 scene units to a pixel. The image's height sets the scale, and
    // the width uses the same one.
    const double upp = 0.828 * 150000 / size.height();
    auto grab = [&] {
        Viewport3D::HeadlessPose pose;
        pose.pitch = -89.99;
        pose.dist = 150000;
        pose.ortho = true;
        pose.target = view->bakedFromDoc(10000, 0, 0);
        return view->grabHeadless(size, &pose).convertToFormat(QImage::Format_ARGB32);
    };
    auto pixelAt = [&](const QImage &image, const QPointF &plan) {
        // Plan point (10000, 0) falls on the centre, (200, 150). The mesh at (55000, 0) comes out
        // at 200 + 45000 / 414 = 308.7, so column 308 on row 150.
        return image.pixel(int(size.width() / 2.0 + (plan.x() - 10000) / upp),
                           int(size.height() / 2.0 + plan.y() / upp));
    };
    auto fillOf = [&](DocumentObject *o) {
        // Without a solid fill there is no single colour to expect, and the probe then just asks
        // for something other than the background.
        const Renderable2D *r = recordOf(o);
        return r && r->fillKind == Renderable2D::FillSolid ? std::optional<QColor>(r->fillColor) : std::nullopt;
    };
    auto centreOf = [&](DocumentObject *o) { return recordOf(o)->worldBounds.center(); };
    // Up to 40 off in each channel, which leaves room for shading: for a green of 200, anything
    // from 160 to 240 passes.
    auto close = [](QRgb a, const QColor &b) {
        return std::abs(qRed(a) - b.red()) <= 40 && std::abs(qGreen(a) - b.green()) <= 40
            && std::abs(qBlue(a) - b.blue()) <= 40;
    };

    const QImage before = grab();
    ASSERT_FALSE(before.isNull());
    // Pixel (30, 17), to the left of the deck both before and after its move. A second empty point
    // is compared with it, to show that the background is even.
    const QRgb background = pixelAt(before, {-60000, -55000});
    EXPECT_EQ(pixelAt(before, {40000, -40000}), background) << "nothing drawn there";
    struct Probe
    {
        const char *what;
        DocumentObject *object;
        QPointF at;
        std::optional<QColor> colour;
    };
    // The fixtures' bodies carry no expected colour, as none was set on them; the mesh is held to
    // the material colour it was given above.
    const Probe probes[] = {
        {"the deck", deck, centreOf(deck), fillOf(deck)},
        {"the truss", truss, centreOf(truss), fillOf(truss)},
        {"the first fixture's body", fixtures[0], {-20000, 51000}, std::nullopt},
        {"the last fixture's body", fixtures[2], {20000, 51000}, std::nullopt},
        {"the mesh, in its material colour", mesh, {55000, 0}, QColor(40, 200, 60)},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        const QRgb got = pixelAt(before, p.at);
        EXPECT_NE(got, background);
        if (p.colour) {
            EXPECT_TRUE(close(got, *p.colour)) << std::hex << got << " against " << p.colour->rgb();
        }
    }

    // The deck then covers y from -55000 to -15000, which leaves (0, 0) bare. The truss at y =
    // 45000 does not reach that point.
    ASSERT_TRUE(Ops::translate(doc, {deck}, {0, -35000, 0}, Ops::TransformSpace::World));
    view->forceRebuildNow();
    const QImage moved = grab();
    EXPECT_EQ(pixelAt(moved, {0, 0}), background) << "the deck left its place";
    // An exact match is asked for: the same surface under the same camera, merely shifted, keeps
    // its colour.
    EXPECT_EQ(pixelAt(moved, {0, -35000}), pixelAt(before, {0, 0})) << "and shows where it went";
    EXPECT_EQ(pixelAt(moved, {55000, 0}), pixelAt(before, {55000, 0})) << "the mesh stays";

    view->setRenderMode3D(1);
    // Baked again after the change of mode, so that the grab shows the lines.
    view->forceRebuildNow();
    const QImage lines = grab();
    // The deck's front edge in plan, now at y = -35000 + 20000: a line
    // darker than the deck on one side and the background on the other. The
    // deck's meshes take the plan's look, a dark fill under black ink, so the
    // line is only a little darker than the deck.
    const int darkest = std::min(qGray(background), qGray(pixelAt(lines, {0, -35000}))) - 8;
    // Counts the dark rows near the edge. To count, a pixel must be more than 8 grey levels below
    // the darker of deck and background: with greys of 40 and 60 that means below 32.
    int inked = 0;
    // The edge at y = -15000 falls at 150 - 36.2 = 113.8, so row 113. Three rows on either side
    // are tried as well, since a thin line may be drawn a pixel or so away; one dark row is
    // enough.
    for (int dy = -3; dy <= 3; ++dy)
        if (qGray(pixelAt(lines, {0, -15000 + dy * upp})) < darkest)
            ++inked;
    EXPECT_GT(inked, 0) << "hidden-line mode inks the deck's edge";
}
