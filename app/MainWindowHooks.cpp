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

void MainWindow::setupAutomationHooks()
{
    hooks = new AutomationHooks(this, {[this] { return document(); }, [this] { return documents.activeStore(); },
                                       [this] { return panels.library(); }, [this] { return frameSet.paperCanvas(); },
                                       [this] { return activeCanvas(); },
                                       [this] { return frameSet.activeCanvasPanel(isPaperworkMode()); },
                                       [this]() -> Viewport3D * {
                                           if (isPaperworkMode() || !frameSet.splitHost())
                                               return nullptr;
                                           UnifiedViewport *frame = frameSet.splitHost()->activeFrame();
                                           return frame && frame->mode() == UnifiedViewport::View3D
                                                      ? frame->viewport3D()
                                                      : nullptr;
                                       },
                                       [this](PaperProperties *sheet) { showPaperSheet(sheet, false); }});
}

int MainWindow::clampExportDpi(int dpi) { return AutomationHooks::clampExportDpi(dpi); }
QString MainWindow::scriptExportSheetsPdf(const QList<QPair<UniqueId, QString>> &jobs, int dpi)
{
    return hooks->exportSheetsPdf(jobs, dpi);
}
UniqueId MainWindow::scriptPlaceLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &at)
{
    return hooks->placeLibraryItem(sourceId, itemId, at);
}
LightingDevice *MainWindow::placeDocumentFixture(const QString &itemId, const QPointF &at)
{
    return hooks->placeDocumentFixture(itemId, at);
}
void MainWindow::scriptWaitIdle() { hooks->waitIdle(); }
void MainWindow::revealObjects(const QList<UniqueId> &ids) { hooks->revealObjects(ids); }
void MainWindow::scriptEditText(const UniqueId &id) { hooks->editText(id); }

QImage MainWindow::captureDesignImage(const QRectF &rect, const QSize &size, const QColor &background)
{
    return captureSources->captureDesign(rect, size, background);
}
bool MainWindow::bindCaptureSource() { return captureSources->bindForCapture(); }
void MainWindow::releaseCaptureSource() { captureSources->release(); }
void MainWindow::holdCaptureSource() { captureSources->hold(); }
Viewport3D *MainWindow::captureViewport3D() const { return captureSources ? captureSources->view3D() : nullptr; }

QMenuBar *MainWindow::appMenuBar() const
{
    return chrome.menuBar();
}

SnapControlsWidget *MainWindow::snapControls() const
{
    return panels.documentControls() ? panels.documentControls()->snapControls() : nullptr;
}

} // namespace VRO
