// The "Set Part Origin" window that follows a new title block part, and the
// interaction bench's way of arming fixture placement without a user.
#include "app/MainWindow.h"
#include "app/WorkbenchToolLookup.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/PartOriginWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"
#include "tools/DesignerTools.h"
#include "tools/PlacementTools.h"

namespace VRO {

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

void MainWindow::openPartOriginWindow(Canvas2DView *view, Asset *asset, Actor *actor)
{
    if (!activeDocument || !asset)
        return;
    if (library)
        library->refreshAssets();
    if (partOriginWindow) {
        // The replacement re-arms the set-origin tool at once: the old
        // window's way back to Select would only flicker.
        disconnect(partOriginWindow.data(), &QDialog::finished, this, nullptr);
        partOriginWindow->close();
    }
    if (view && actor)
        view->setSelectedObjects({actor});
    const auto [set, originTool] = firstToolOf<SetOrigin2DTool>(activeWorkbench);
    if (originTool) {
        onToolActivationRequested(set, originTool);
        if (actor)
            originTool->setSelection({actor});
    }
    auto *window = new PartOriginWindow(activeDocument.get(), asset, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QDialog::finished, this, [this] {
        if (qobject_cast<SetOrigin2DTool *>(designTool))
            onSelectToolRequested();
    });
    QWidget *anchor = view ? static_cast<QWidget *>(view) : static_cast<QWidget *>(this);
    window->move(anchor->mapToGlobal(QPoint(24, 24)));
    partOriginWindow = window;
    window->show();
    window->raise();
}

PartOriginWindow *MainWindow::partOriginWindowItem() const
{
    return partOriginWindow.data();
}

bool MainWindow::perfInteractArmLightingPlacement(const QString &sourceId, const QString &itemId,
                                                   const QString &displayName)
{
    if (sourceId.isEmpty() || itemId.isEmpty() || !activeWorkbench)
        return false;
    const auto [set, fixtureTool] = firstToolOf<LightingDeviceTool>(activeWorkbench);
    if (!fixtureTool)
        return false;
    onToolActivationRequested(set, fixtureTool);
    fixtureTool->setFixture(sourceId, itemId, displayName.isEmpty() ? itemId : displayName);
    return true;
}

} // namespace VRO
