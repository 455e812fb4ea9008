// The document controls' view requests: guides, framing and the 3D render
// mode, answered on the canvases and 3D views of the window.
#include "app/MainWindow.h"

#include "app/Canvas2DPanel.h"
#include "app/SelectionFrame3D.h"
#include "app/StatusOverlay.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "view3d/Viewport3D.h"

namespace VRO {

void MainWindow::connectDocumentControls()
{
    if (!panels.documentControls())
        return;
    connect(panels.documentControls(), &DocumentControlsPanel::guidesVisibilityChanged, this, [this](bool visible) {
        // Guides exist on paper only.
        if (frameSet.paperCanvas())
            frameSet.paperCanvas()->setGuidesVisible(visible);
    });
    connect(panels.documentControls(), &DocumentControlsPanel::viewEverythingRequested, this, [this] {
        // The 3D warm-up covers the plan for a moment without leaving 2D.
        const bool planShown = frameSet.primaryFrame() && frameSet.primaryFrame()->isVisible()
                               && frameSet.primaryFrame()->mode() == UnifiedViewport::View2D;
        for (Canvas2DPanel *panel : {frameSet.designPanel(), frameSet.paperPanel()})
            if (panel && (panel->isVisible() || (panel == frameSet.designPanel() && planShown)))
                panel->frameContent();
    });
    connect(panels.documentControls(), &DocumentControlsPanel::viewSelectionRequested, this, [this] {
        Canvas2DPanel *panel = frameSet.activeCanvasPanel(isPaperworkMode());
        // A frame showing 3D frames the selection there: the plan behind it
        // is hidden.
        UnifiedViewport *frame
            = !isPaperworkMode() && frameSet.splitHost() ? frameSet.splitHost()->activeFrame() : nullptr;
        if (frame && frame->mode() == UnifiedViewport::View3D && frame->viewport3D() && panel) {
            if (Canvas2DView *plan = panel->canvasView();
                plan && frameObjectsIn3D(*frame->viewport3D(), plan->selectedObjects()))
                return;
        } else if (!panel || panel->frameSelection()) {
            return;
        }
        if (chrome.overlay())
            chrome.overlay()->showWarning(tr("No objects are selected"), 3000, -1, QString());
    });
    connect(panels.documentControls(), &DocumentControlsPanel::viewSheetRequested, this, [this] {
        if (frameSet.paperPanel())
            frameSet.paperPanel()->frameSheet();
    });
    connect(panels.documentControls(), &DocumentControlsPanel::renderMode3DRequested, this, [this](int mode) {
        for (Viewport3D *view : allViewports3D())
            view->setRenderMode3D(mode);
        if (Document *doc = document())
            doc->setViewRenderMode(mode);
    });
}

} // namespace VRO
