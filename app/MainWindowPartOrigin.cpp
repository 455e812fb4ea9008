// A view's context-menu requests, wired once per view.
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"

namespace VRO {

// A view's context-menu requests (new title block parts, symbol replacement,
// viewport setup, finding in the library); once per view.
void MainWindow::connectCanvasRequests(Canvas2DView *view)
{
    if (!view || view->property("vroCanvasRequestsWired").toBool())
        return;
    view->setProperty("vroCanvasRequestsWired", true);
    QPointer<Canvas2DView> sender(view);
    connect(view, &Canvas2DView::titleBlockPartCreated, this,
            [this, sender](Asset *asset, Actor *actor) { openPartOriginWindow(sender.data(), asset, actor); });
    connect(view, &Canvas2DView::replaceSymbolRequested, this, &MainWindow::onReplaceSymbolRequested);
    connect(view, &Canvas2DView::viewportSetupRequested, this, &MainWindow::onViewportSetupRequested);
    connect(view, &Canvas2DView::findInLibraryRequested, this, &MainWindow::onFindInLibrary);
}

} // namespace VRO
