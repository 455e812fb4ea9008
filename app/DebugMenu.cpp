// The Debug menu: renderer inspectors, the scene objects tree, projection
// tools, generic truss seeding, the schema editor, two rendering switches and
// the status overlay, crash and hang tests.
#include "app/DebugMenu.h"

#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "devtools/inspectors/GpuDrawCallPanel.h"
#include "devtools/inspectors/TileDebugPanel.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"
#include "library/GenericTrussLibrary.h"
#include "render2d/providers/ProjectionDebugDialog.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewSourceInterfaces.h"
#include "scene/data/document/Document.h"
#include "storage/UserLibraryStore.h"
#include "ui/organisation/ProjectObjectsPanel.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/Viewport3D.h"
#include "ui/schema/SchemaEditorDialog.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QThread>

#include <csignal>

namespace VRO {

namespace {

// Lets the projection tools ask a canvas for a frame; owned by the dialog,
// so it lives exactly as long as the dialog may call it.
class CanvasRepaintTarget : public QObject, public ViewRepaintTarget
{
public:
    CanvasRepaintTarget(Canvas2DView *canvas, QObject *owner)
        : QObject(owner)
        , m_canvas(canvas)
    {
    }
    void repaintViewport() override
    {
        // The canvas can close before the dialog does; the QPointer is then null and the request
        // is dropped.
        if (m_canvas)
            m_canvas->repaintViewport();
    }

private:
    QPointer<Canvas2DView> m_canvas;
};

// Hands the projection tools the 3D view's edge controls; owned by the
// dialog, and inert once the view is gone (a closed window or document).
class ViewportEdgeControls : public QObject, public HiddenLineEdgeControls
{
public:
    ViewportEdgeControls(Viewport3D *view, QObject *owner)
        : QObject(owner)
        , m_view(view)
    {
    }
    // Each getter names the value to report once the view is gone. creaseFadeStartDeg and
    // endpointFade are read from hiddenLineArt, which a Viewport3D member pointer cannot reach, so
    // they test m_view themselves instead of going through read.
    double silhouetteEdgeThreshold() const override { return read(&Viewport3D::silhouetteEdgeThreshold, 1.0); }
    double creaseFadeStartDeg() const override { return m_view ? m_view->hiddenLineArt().creaseFadeStartDeg() : 5.0; }
    double contourThresholdDeg() const override { return read(&Viewport3D::contourThresholdDeg, 85.0); }
    double edgeWidthPx() const override { return read(&Viewport3D::edgeWidthPx, 1.0); }
    double endpointFade() const override { return m_view ? m_view->hiddenLineArt().endpointFade() : 0.15; }
    void setSilhouetteEdgeThreshold(double value) override { write(&Viewport3D::setSilhouetteEdgeThreshold, value); }
    void setCreaseFadeStartDeg(double value) override { write(&Viewport3D::setCreaseFadeStartDeg, value); }
    void setContourThresholdDeg(double value) override { write(&Viewport3D::setContourThresholdDeg, value); }
    void setEdgeWidthPx(double value) override { write(&Viewport3D::setEdgeWidthPx, value); }
    void setEndpointFade(double value) override { write(&Viewport3D::setEndpointFade, value); }
    void forceRebuildNow() override
    {
        if (m_view)
            m_view->forceRebuildNow();
    }

private:
    double read(double (Viewport3D::*getter)() const, double fallback) const
    {
        return m_view ? (m_view.data()->*getter)() : fallback;
    }
    // A value written after the view is gone is discarded: a later read gives the getter's
    // fallback, such as 85.0 for the contour threshold, and not that value.
    void write(void (Viewport3D::*setter)(double), double value)
    {
        if (m_view)
            (m_view.data()->*setter)(value);
    }

    QPointer<Viewport3D> m_view;
};

} // namespace

// The entries look up the overlay, the canvases and the document through the port when they are
// picked, not here, so the menu can be built before any of those exists.
void DebugMenu::build(QMenuBar *bar)
{
    QMenu *debug = bar->addMenu(tr("&Debug"));
    debugMenu = debug;
    debug->addAction(tr("Batch Convert DWG \u2192 DXF\u2026"), this, [this] { port.batchConvert(); });
    debug->addAction(tr("GPU Draw Call Inspector"), this, &DebugMenu::showGpuDrawCallInspector);
    debug->addAction(tr("Tile Inspector"), this, &DebugMenu::showTileInspector);
    debug->addAction(tr("Scene Objects"), this, &DebugMenu::showSceneObjectsPanel);
    debug->addAction(tr("Seed Generic Truss Library"), this, [this] { seedGenericTrussLibrary(); });
    debug->addAction(tr("Projection Debug Tools\u2026"), this, &DebugMenu::showProjectionDebugDialog);
    debug->addAction(tr("Schema Editor\u2026"), this, &DebugMenu::openSchemaEditor);
    QAction *greeking = debug->addAction(tr("Disable Text Greeking"));
    greeking->setCheckable(true);
    // The tick is set before toggled is connected; the other way round, a starting state of on
    // would rebuild the canvases while the menu is still being built.
    greeking->setChecked(TextViewProvider::s_disableGreeking);
    connect(greeking, &QAction::toggled, this, &DebugMenu::setTextGreekingDisabled);
    QAction *drafting = debug->addAction(tr("3D Projection: Drafting Look (Route 2)"));
    drafting->setCheckable(true);
    drafting->setChecked(SceneObject3DViewProvider::route() == 2);
    connect(drafting, &QAction::toggled, this, &DebugMenu::setDraftingProjection);

    QMenu *status = debug->addMenu(tr("Status Indicator (Debug)"));
    status->addAction(tr("Ready"), this, [this] { port.overlay()->showReady(); });
    status->addAction(tr("Information"), this, [this] {
        // The test messages return the overlay to ready first, so what appears does not depend on
        // which entry was picked before.
        StatusOverlay *overlay = port.overlay();
        overlay->showReady();
        overlay->showInformation(tr("Information message"), 0);
    });
    status->addAction(tr("Warning"), this, [this] {
        StatusOverlay *overlay = port.overlay();
        overlay->showReady();
        overlay->showWarning(tr("Warning message"), 0);
    });
    status->addAction(tr("Error"), this, [this] {
        StatusOverlay *overlay = port.overlay();
        overlay->showReady();
        overlay->showError(tr("Error message"), 0);
    });
    QMenu *sentry = debug->addMenu(tr("Sentry"));
    sentry->addAction(tr("Send Test Event"), this, &DebugMenu::sendTestEvent);
    sentry->addSeparator();
    sentry->addAction(tr("Force Native Crash (test crash capture)"), this, [this] {
        // No is the default button, so pressing Enter out of habit leaves the program running.
        if (VRO::PlainMessageBox::warning(window, tr("Force Crash"),
                                 tr("This deliberately crashes VRO Quillet to test Sentry's crash capture. Any unsaved "
                                    "work will be lost.\n\nContinue?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            std::raise(SIGSEGV); // the crash handler writes the report
    });
    sentry->addAction(tr("Force Hang (15 s, test hang watchdog)"), this, [this] {
        if (VRO::PlainMessageBox::warning(window, tr("Force Hang"),
                                 tr("This blocks the UI thread for 15 seconds to test the hang watchdog \u2014 it should "
                                    "sample and report the stall at ~5 s, then the app recovers on its own.\n\nContinue?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            QThread::sleep(15);
    });
}

void DebugMenu::sendTestEvent()
{
    StatusOverlay *overlay = port.overlay();
    overlay->showReady();
    // The port hands back a function that may be empty, and an empty one selects the warning.
    // Otherwise the copy held here is called; it returns no result, so the message follows
    // whatever became of the event.
    if (const std::function<void()> crashTest = port.crashTest()) {
        crashTest();
        overlay->showInformation(tr("Sentry test event sent \u2014 check your Sentry Issues feed."), 0);
    } else {
        overlay->showWarning(tr("Sentry is not active (no DSN configured, or built without it)."), 0);
    }
}

DebugMenu::DebugMenu(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

DebugMenu::~DebugMenu() = default;

// Null until the inspector is first shown, and again once it has been closed, since closing
// deletes the panel and clears the QPointer. Callers should not keep the result.
GpuDrawCallPanel *DebugMenu::gpuDrawCallPanel() const
{
    return gpuInspector;
}

TileDebugPanel *DebugMenu::tileDebugPanel() const
{
    return tileInspector;
}

ProjectObjectsPanel *DebugMenu::projectObjectsPanel() const
{
    return sceneObjectsPanel;
}

ProjectionDebugDialog *DebugMenu::projectionDebugDialog() const
{
    return projectionDialog;
}

// Shows the panel held in slot, making it first when there is none. Panel must be a dock widget
// that takes the window as its parent and has a setCanvas method. The template's body stands in
// this source, so it serves callers here, such as the two methods below.
template <typename Panel>
void DebugMenu::showInspector(QPointer<Panel> &slot, const QString &objectName)
{
    ads::CDockManager *dockManager = port.docks();
    if (!dockManager)
        return;
    // Closing deletes the panel, which nulls slot, so the next call builds a fresh one. While it
    // is open, the same panel is reused.
    if (!slot) {
        auto *panel = new Panel(window);
        panel->setObjectName(objectName);
        panel->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
        slot = panel;
        ads::CFloatingDockContainer *floating = dockManager->addDockWidgetFloating(panel);
        if (floating)
            floating->resize(panel->sizeHint());
    }
    Canvas2DView *canvas = port.activeCanvas();
    // Set on each call, not just at creation: picking the entry again moves an open inspector to
    // the canvas that is active now, which may be null.
    slot->setCanvas(canvas);
    slot->toggleView(true);
    slot->setAsCurrentTab();
    if (QWidget *host = slot->window()) {
        host->raise();
        host->activateWindow();
    }
    // The repaint comes after setCanvas, so the new frame is drawn with the inspector already
    // attached.
    if (canvas)
        canvas->repaintViewport();
}

void DebugMenu::showGpuDrawCallInspector()
{
    showInspector(gpuInspector, QStringLiteral("dock-gpu-draw-calls"));
}

void DebugMenu::showTileInspector()
{
    showInspector(tileInspector, QStringLiteral("dock-tile-inspector"));
}

// Unlike showInspector, this binds the panel to the design canvas and the document, and only when
// the panel is made. Later calls just bring it forward; keeping it on the current document is left
// to followDocuments.
void DebugMenu::showSceneObjectsPanel()
{
    ads::CDockManager *dockManager = port.docks();
    if (!dockManager)
        return;
    if (!sceneObjectsPanel) {
        auto *panel = new ProjectObjectsPanel(window);
        panel->setObjectName(QStringLiteral("dock-project-objects"));
        panel->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
        sceneObjectsPanel = panel;
        if (Canvas2DView *designCanvas = port.designCanvas())
            panel->setCanvas(designCanvas);
        port.followDocuments(panel);
        panel->setDocument(port.document());
        // expandedTo takes the larger value in each direction: a hint of 250 by 600 opens at 360
        // by 600.
        if (ads::CFloatingDockContainer *floating = dockManager->addDockWidgetFloating(panel))
            floating->resize(panel->sizeHint().expandedTo(QSize(360, 420)));
    }
    sceneObjectsPanel->toggleView(true);
    sceneObjectsPanel->setAsCurrentTab();
    if (QWidget *host = sceneObjectsPanel->window()) {
        host->raise();
        host->activateWindow();
    }
}

// The document, renderer and view are bound when the dialog is made. While it is open, a further
// call only brings it forward with those it started with.
void DebugMenu::showProjectionDebugDialog()
{
    if (!projectionDialog) {
        Canvas2DView *designCanvas = port.designCanvas();
        Viewport3D *primary3D = port.primary3D();
        // The dialog's constructor needs both helpers, so they are made without an owner and given
        // to the dialog as soon as it exists; from then on they are deleted with it. A missing
        // canvas or 3D view is passed on as null.
        auto *target = designCanvas ? new CanvasRepaintTarget(designCanvas, nullptr) : nullptr;
        auto *edges = primary3D ? new ViewportEdgeControls(primary3D, nullptr) : nullptr;
        auto *dialog = new ProjectionDebugDialog(port.document(), designCanvas ? &designCanvas->renderer : nullptr,
                                                 target, edges, window);
        if (target)
            target->setParent(dialog);
        if (edges)
            edges->setParent(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        projectionDialog = dialog;
    }
    projectionDialog->show();
    projectionDialog->raise();
    projectionDialog->activateWindow();
}

void DebugMenu::openSchemaEditor()
{
    SchemaEditorDialog dialog(window);
    dialog.exec();
}

bool DebugMenu::seedGenericTrussLibrary()
{
    UserLibraryStore *store = port.userLibrary();
    // The VRO:: prefix is needed: inside this method the plain name finds the member, which hides
    // the free function of the same name.
    const int written = VRO::seedGenericTrussLibrary(store);
    // A partial seed counts as a failure: one row short of k_genericTrussRowCount skips the
    // thumbnails and the refresh. Rows already written are not taken back here.
    if (written < k_genericTrussRowCount) {
        VRO::PlainMessageBox::warning(window, tr("Seed Failed"),
                             tr("Could not seed the generic truss library:\n%1").arg(store ? store->lastError() : QString()));
        return false;
    }
    generateGenericTrussThumbnails(store, 256);
    if (LibraryPanel *library = port.library())
        library->refreshUserLibrary();
    if (StatusOverlay *overlay = port.overlay())
        overlay->showInformation(tr("Seeded %1 generic truss library entries.").arg(written), 4000);
    return true;
}

void DebugMenu::setTextGreekingDisabled(bool disabled)
{
    // The flag is static and so shared by all canvases, which is why the design and paper canvases
    // are both rebuilt, whichever is active.
    TextViewProvider::s_disableGreeking = disabled;
    // Glyph textures are sized when built: rebuilt, every text follows.
    for (Canvas2DView *canvas : {port.designCanvas(), port.paperCanvas()})
        if (canvas) {
            canvas->rebuildViewProviders();
            canvas->repaintViewport();
        }
}

void DebugMenu::setDraftingProjection(bool on)
{
    // The route is set before the rebuild so that the new providers are made under it: on picks
    // route 2, off picks route 1.
    SceneObject3DViewProvider::setRoute(on ? 2 : 1);
    for (Canvas2DView *canvas : {port.designCanvas(), port.paperCanvas()})
        if (canvas)
            canvas->rebuildViewProviders();
}

} // namespace VRO
