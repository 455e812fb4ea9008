// The window's library commands hand over to its library actions.
#include "app/Canvas2DPanel.h"
#include "app/LibraryActions.h"
#include "app/MainWindow.h"
#include "app/ToolWindows.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3D.h"

namespace VRO {

namespace {

// The middle of what the user looks at: the 3D camera's target when only
// the 3D view shows, else the middle of the plan.
QPointF viewCentre(const Canvas2DView *designCanvas, const Canvas2DPanel *designPanel, Viewport3D *primary3D)
{
    QPointF centre = designCanvas ? designCanvas->camera.center : QPointF();
    double yaw = 0.0, pitch = 0.0, distance = 0.0;
    glm::dvec3 target(0.0);
    bool orthographic = false;
    if (primary3D && primary3D->isVisible() && (!designPanel || !designPanel->isVisible())
        && primary3D->cameraState(yaw, pitch, distance, target, orthographic))
        centre = QPointF(target.x, target.y);
    return centre;
}

} // namespace

void MainWindow::setupLibraryActions()
{
    libraryActions = new LibraryActions(
        this,
        {[this] { return documents.active(); }, [this] { return documents.activeStore(); },
         [this] { return document(); }, [this] { return userLibraryStore(); }, [this] { return panels.library(); },
         [this] { return chrome.overlay(); }, [this] { return frameSet.designCanvas(); },
         [this] { return viewCentre(frameSet.designCanvas(), frameSet.designPanel(), frameSet.primary3D()); },
         [this] { return currentWorkbench(); },
         [this](ToolSet *set, Tool *tool) { onToolActivationRequested(set, tool); }, [this] { return designTool; },
         [this] { onSelectToolRequested(); },
         [this](Tool *tool) {
             applyActiveDesignTool(tool);
             applyActive3DTool(nullptr);
         },
         [this](Asset *style) { toolWindows->adoptDataTagStyle(style); },
         [this](const QString &text) { showPlacementFailure(text); },
         [this](TitleBlockLayout *layout) { openLayoutEditor(layout); }});
}

void MainWindow::connectLibraryActions()
{
    libraryActions->connectPanel();
    if (panels.library())
        connect(panels.library(), &LibraryPanel::actorEditRequested, this, &MainWindow::onEditAssetRequested);
}

void MainWindow::onReplaceSymbolRequested(const QList<Actor *> &actors) { libraryActions->replaceSymbol(actors); }
void MainWindow::onActorDoubleClicked(Asset *asset) { libraryActions->actorDoubleClicked(asset); }
QString MainWindow::exportToUserLibrary(const QString &objectId)
{
    return libraryActions->exportToUserLibrary(objectId);
}
QString MainWindow::exportLayoutToUserLibrary(TitleBlockLayout *layout)
{
    return libraryActions->exportLayoutToUserLibrary(layout);
}
void MainWindow::onExportAssetToLibrary(Asset *asset) { libraryActions->exportAsset(asset); }
void MainWindow::onExportTitleBlockLayoutToLibrary(const QString &layoutId)
{
    libraryActions->exportTitleBlockLayout(layoutId);
}
UniqueId MainWindow::scriptImportLibraryItem(const QString &sourceId, const QString &itemId)
{
    return libraryActions->importLibraryItem(sourceId, itemId);
}
void MainWindow::openPartOriginWindow(Canvas2DView *view, Asset *asset, Actor *actor)
{
    libraryActions->openPartOriginWindow(view, asset, actor);
}
bool MainWindow::perfInteractArmLightingPlacement(const QString &sourceId, const QString &itemId,
                                                   const QString &displayName)
{
    return libraryActions->armLightingPlacement(sourceId, itemId, displayName);
}

} // namespace VRO
