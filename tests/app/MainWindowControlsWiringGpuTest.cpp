// The document controls' requests as the window answers them: guides on
// paper, framing everything or the selection, and the 3D render mode.
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasGuides.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "view3d/Viewport3D.h"

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Emits the panel's signal directly, as its control would, and reads both canvases. The design
// canvas has to stay visible through every step.
TEST(DocumentControlsWiring, GuidesShowOrHideOnPaperOnly)
{
    ShownMainWindow w;
    DocumentControlsPanel *controls = w.window.sidePanels().documentControls();
    ASSERT_NE(controls, nullptr);
    Canvas2DView *paper = w.window.viewFrames().paperCanvas();
    Canvas2DView *design = w.window.viewFrames().designCanvas();
    // Starts with false and returns to it, so hiding is tried both first and after a show, and a
    // handler that merely toggles or only works once is found out.
    for (bool visible : {false, true, false}) {
        SCOPED_TRACE(visible);
        emit controls->guidesVisibilityChanged(visible);
        EXPECT_EQ(paper->guides().visible(), visible);
        EXPECT_TRUE(design->guides().visible()) << "the design canvas keeps its own";
    }
}

TEST(DocumentControlsWiring, TheRenderModeReachesEvery3DViewAndTheDocument)
{
    ShownMainWindow w;
    DocumentControlsPanel *controls = w.window.sidePanels().documentControls();
    const QList<Viewport3D *> views = w.window.allViewports3D();
    ASSERT_FALSE(views.isEmpty());
    // The sequence 1, 0, 1 sets each mode after the other, so a view that keeps its old mode fails
    // at one of the steps.
    for (int mode : {1, 0, 1}) {
        SCOPED_TRACE(mode);
        emit controls->renderMode3DRequested(mode);
        for (Viewport3D *view : views)
            EXPECT_EQ(view->hiddenLineArt().renderMode(), mode);
        // The document holds the mode as well as the views, and both must agree after each
        // request.
        EXPECT_EQ(w.doc->viewRenderMode(), mode);
    }
}

TEST(DocumentControlsWiring, ViewSelectionFramesTheSelectionOrWarns)
{
    ShownMainWindow w;
    DocumentControlsPanel *controls = w.window.sidePanels().documentControls();
    Canvas2DView *canvas = w.window.activeCanvas();
    ASSERT_NE(canvas, nullptr);
    // A fixed centre and zoom give the warning case an exact position to compare with.
    canvas->camera.center = QPointF(0, 0);
    canvas->camera.zoom = 1.0;
    // The line lies around 90000, 90000, far from the camera's centre at the origin.
    auto *far = Ops::drawLine(w.doc, QPointF(90000, 90000), QPointF(90500, 90200));
    // Lets work queued by the drawing finish before the requests are made.
    QCoreApplication::processEvents();

    // The empty selection comes first, while the camera is still at the origin; after the framing
    // below, the check that nothing moves would need another position.
    canvas->setSelectedObjects({});
    emit controls->viewSelectionRequested();
    EXPECT_EQ(w.window.windowChrome().overlay()->shownTextValue(), QStringLiteral("No objects are selected"));
    EXPECT_EQ(w.window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Warning);
    EXPECT_EQ(canvas->camera.center, QPointF(0, 0)) << "nothing moves";

    canvas->setSelectedObjects({far});
    emit controls->viewSelectionRequested();
    // The whole of the line's bounds must be in view, not just its centre.
    EXPECT_TRUE(canvas->camera.visibleWorldRect().contains(far->worldBounds()));
}

TEST(DocumentControlsWiring, ViewEverythingFramesTheShownCanvas)
{
    ShownMainWindow w;
    Canvas2DView *canvas = w.window.viewFrames().designCanvas();
    canvas->camera.center = QPointF(0, 0);
    canvas->camera.zoom = 1.0;
    auto *far = Ops::drawLine(w.doc, QPointF(-70000, 40000), QPointF(-69000, 41000));
    QCoreApplication::processEvents();
    // Proves that the line starts out of view; otherwise the final check could pass without any
    // framing.
    ASSERT_FALSE(canvas->camera.visibleWorldRect().contains(far->worldBounds()));
    emit w.window.sidePanels().documentControls()->viewEverythingRequested();
    EXPECT_TRUE(canvas->camera.visibleWorldRect().contains(far->worldBounds()));
}

} // namespace
