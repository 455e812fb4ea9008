// The window hands its stroke-and-fill bar and truss actions to their
// follower, and tells it of selections and frame changes.
#include "app/MainWindow.h"
#include "app/ToolFollower.h"

#include "app/DockArrangement.h"

#include "app/Canvas2DPanel.h"
#include "app/ContextBarFollower.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/RigMemberObject.h"
#include "storage/DocumentStore.h"
#include "tools/snapping/SnapControls.h"
#include "ui/ContextStrokeFillBar.h"
#include "view3d/Viewport3D.h"

namespace VRO {

namespace {

// The bar offers every selection's fill in 3D, judged by the frame the user
// works in: with split frames, the active one.
bool workFrameShows3D(ViewportSplitHost *host, UnifiedViewport *primary)
{
    // Without a split host the primary frame is the only candidate. A host with no active frame
    // counts as not showing 3D rather than falling back to the primary.
    UnifiedViewport *frame = host ? host->activeFrame() : primary;
    return frame && frame->mode() == UnifiedViewport::View3D;
}

// Replaces the canvas's selection with every span connected to its selected
// truss and pipe members; nothing without such members.
void selectConnectedSpans(Canvas2DView *canvas, Document *document)
{
    // Either may be missing when the bar's action fires, and then the selection stays as it is.
    if (!canvas || !document)
        return;
    // Connected members report overlapping spans, so ids are collected once each. If two selected
    // members both yield the same three spans, the list holds three ids, not six, in the order
    // they were first met.
    QList<UniqueId> ids;
    for (DocumentObject *object : canvas->selectedObjects())
        if (auto *member = qobject_cast<RigMemberObject *>(object))
            for (const UniqueId &id : connectedSpanIds(document, member->id(), true))
                if (!ids.contains(id))
                    ids << id;
    // Leaving here keeps the current selection; going on would replace it with an empty one.
    if (ids.isEmpty())
        return;
    QList<DocumentObject *> spans;
    // An id the document no longer resolves is skipped, so no null pointer enters the selection.
    for (const UniqueId &id : ids)
        if (DocumentObject *object = document->objectById(id))
            spans << object;
    canvas->setSelectedObjects(spans);
}

} // namespace

void MainWindow::setupContextBar()
{
    // The follower gets callbacks instead of pointers, so each answer is looked up when it is
    // needed and stays right after the document, frame or mode changes. They are matched by
    // position, and several return nothing, so swapping two of those could go unnoticed by the
    // compiler.
    contextFollower = new ContextBarFollower(
        this, {[this] { return documents.active(); }, [this] { return documents.activeStore(); },
               [this] { return chrome.overlay(); },
               [this] {
                   // Opening the panel is not enough when it shares a dock area with others: it
                   // must also be made the current tab to be seen.
                   if (ads::CDockWidget *panel = arrangement->dock(QStringLiteral("dock-object-attributes"))) {
                       panel->toggleView(true);
                       panel->setAsCurrentTab();
                   }
               },
               [this] {
                   if (panels.library())
                       panels.library()->refreshAssets();
               },
               [this] { selectConnectedSpans(activeCanvas(), document()); }, [this] { return parts.follower ? parts.follower->followed() : nullptr; },
               [this] { return frameSet.activeCanvasPanel(isPaperworkMode()); },
               [this]() -> Viewport3D * {
                   // With split frames only the active one counts: if it shows 2D the answer is
                   // null, even while another frame shows 3D. Without a split host, the primary 3D
                   // view counts only while it is visible.
                   if (frameSet.splitHost()) {
                       UnifiedViewport *frame = frameSet.splitHost()->activeFrame();
                       return frame && frame->mode() == UnifiedViewport::View3D ? frame->viewport3D() : nullptr;
                   }
                   return frameSet.primary3D() && frameSet.primary3D()->isVisible() ? frameSet.primary3D() : nullptr;
               },
               [this] { return workFrameShows3D(frameSet.splitHost(), frameSet.primaryFrame()); }});
    // Built before any signal is connected, so no document or selection change reaches a bar that
    // is not there yet.
    contextFollower->build();
    connect(this, &MainWindow::documentChanged, contextFollower, &ContextBarFollower::setDocument);
    // Both canvases are watched from the start, the flag telling design from paper, so switching
    // between them needs no new connections.
    contextFollower->watchSelection(frameSet.designCanvas(), true);
    contextFollower->watchSelection(frameSet.paperCanvas(), false);
    if (frameSet.primaryFrame())
        connect(frameSet.primaryFrame(), &UnifiedViewport::modeChanged, contextFollower,
                &ContextBarFollower::workFrameModeChanged);
    // The work plane, the snap controls and the bar follow the frame the
    // user works in.
    if (frameSet.splitHost())
        connect(frameSet.splitHost(), &ViewportSplitHost::activeFrameChanged, this, [this] {
            // The active frame is asked for again on each change and may be null. The steps after
            // it do not depend on it and still run.
            if (UnifiedViewport *frame = frameSet.splitHost()->activeFrame())
                frame->activateWorkPlane();
            // The snap controls are pointed at the new panel's engine; otherwise their toggles
            // would go on editing the canvas the user has left. With no panel or no controls, they
            // keep the engine they had.
            Canvas2DPanel *panel = frameSet.activeCanvasPanel(isPaperworkMode());
            if (SnapControlsWidget *snaps
                = panels.documentControls() ? panels.documentControls()->snapControls() : nullptr;
                snaps && panel)
                snaps->setSnapEngine(panel->snapEngine());
            if (contextFollower)
                contextFollower->workFrameChanged(activeCanvas());
        });
}

// May be null, so callers must test it as the forwarding methods below do.
ContextBarFollower *MainWindow::contextBar() const { return contextFollower; }
void MainWindow::updateContextBar(const QList<DocumentObject *> &selection)
{
    // Without a follower the call is dropped, not queued: a selection passed then is not shown
    // later. The same holds for the two repositioning calls.
    if (contextFollower)
        contextFollower->update(selection);
}
void MainWindow::repositionContextBar()
{
    if (contextFollower)
        contextFollower->reposition();
}
void MainWindow::scheduleContextBarReposition()
{
    if (contextFollower)
        contextFollower->scheduleReposition();
}

} // namespace VRO
