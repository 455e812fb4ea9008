// The window's script hooks hand over to its automation hooks; the capture
// source and the window's own accessors stay here.
#include "app/AutomationHooks.h"
#include "app/MainWindow.h"
#include "app/CaptureSources.h"

#include "app/panels/WindowPanels.h"
#include "app/Canvas2DPanel.h"
#include "app/FramelessTitleBar.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include <QImage>
#include <QTimer>

namespace VRO {

// Passes script requests to the automation hooks and image requests to the capture sources, both
// held in parts, and returns their results unchanged. The hooks and the design capture are used
// without a test, so those parts must exist before a call arrives. The 3D viewport and snap
// control accessors answer null instead while the object they ask is absent.
QString MainWindow::scriptExportSheetsPdf(const QList<QPair<UniqueId, QString>> &jobs, int dpi)
{
    return parts.hooks->exportSheetsPdf(jobs, dpi);
}
UniqueId MainWindow::scriptPlaceLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &at)
{
    return parts.hooks->placeLibraryItem(sourceId, itemId, at);
}
void MainWindow::scriptWaitIdle() { parts.hooks->waitIdle(); }
void MainWindow::revealObjects(const QList<UniqueId> &ids) { parts.hooks->revealObjects(ids); }
void MainWindow::scriptEditText(const UniqueId &id) { parts.hooks->editText(id); }

QImage MainWindow::captureDesignImage(const QRectF &rect, const QSize &size, const QColor &background)
{
    return parts.captureSources->captureDesign(rect, size, background);
}
// Can be asked before the capture sources exist; the answer is then null, so callers must test it.
Viewport3D *MainWindow::captureViewport3D() const { return parts.captureSources ? parts.captureSources->view3D() : nullptr; }

QMenuBar *MainWindow::appMenuBar() const
{
    return chrome.menuBar();
}

SnapControlsWidget *MainWindow::snapControls() const
{
    // Looked up through the document controls at each call, so it follows them and is null while
    // they are missing.
    return panels.documentControls() ? panels.documentControls()->snapControls() : nullptr;
}

} // namespace VRO
