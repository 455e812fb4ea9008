// Docks, snapping, tint and the active container follow the workbench.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/ContextBarFollower.h"

#include "app/Canvas2DPanel.h"
#include "app/ObjectStackFollower.h"
#include "app/SnapSettingsSync.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "widgets/theme/ThemeManager.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/palette/TrussContextActions.h"

#include <QTimer>

namespace VRO {

// Docks, snapping, tint and the active container of the workbench.
void MainWindow::updateModePanels()
{
    // Lasts until the method returns, while the braces below end each inner span; a step moved
    // across a brace falls under another span.
    lifecycle::Span all(QStringLiteral("mode-switch:panels"), QString());
    const bool paperwork = isPaperworkMode();
    auto showDock = [this](const char *name, bool visible) {
        // A dock that the arrangement does not know is skipped, so the calls below need no test of
        // their own.
        if (ads::CDockWidget *panel = arrangement->dock(QString::fromLatin1(name)))
            panel->toggleView(visible);
    };
    ads::CDockWidget *stack = arrangement->dock(QStringLiteral("dock-object-stack"));
    // Must run before the first dock is toggled, because the toggles change what isClosed()
    // reports. A missing stack counts as closed. The answer is used only on the way into design
    // mode; paperwork opens the stack whatever it was.
    const bool stackInDesign = stackMemory.enter(paperwork, stack && !stack->isClosed());
    {
        lifecycle::Span span(QStringLiteral("panels:swap-panels"), QString());
        showDock("dock-object-organization", !paperwork);
        // Legacy docks are migrated before the paperwork docks are shown. The room check waits for
        // the event loop, so it sees the docks after this method has finished with them.
        if (paperwork) {
            migrateLegacyPaperworkDocks();
            showDock("dock-object-stack", true);
            showDock("dock-sheets", true);
            QTimer::singleShot(0, this, &MainWindow::ensurePaperworkPanelRoom);
        } else {
            showDock("dock-object-stack", stackInDesign);
            showDock("dock-sheets", false);
        }
        // Closed in both modes, so a switch also closes it when the user had it open.
        showDock("dock-attributes", false);
        if (panels.documentControls())
            panels.documentControls()->setPaperworkMode(paperwork);
        if (panels.attributes())
            panels.attributes()->setPaperworkContext(paperwork);
        // What the canvas of the new mode has selected, not what the one left had.
        Canvas2DView *canvas = activeCanvas();
        if (panels.objectAttributes() && canvas)
            panels.objectAttributes()->setObjects(canvas->selectedObjects());
    }
    {
        lifecycle::Span span(QStringLiteral("panels:surface-docks"), QString());
        ads::CDockWidget *design = arrangement->dock(QStringLiteral("dock-unified-view"));
        ads::CDockWidget *paper = arrangement->dock(QStringLiteral("dock-canvas-paper"));
        if (design)
            design->toggleView(!paperwork);
        if (paper)
            paper->toggleView(paperwork);
        // Follows both toggles, so the dock made current has already been opened.
        if (ads::CDockWidget *shown = paperwork ? paper : design)
            shown->setAsCurrentTab();
        // The notice is put off until the event loop runs again, after the dock changes made here.
        // The source canvas may be destroyed by then, hence the guarded pointer; the timer itself
        // is dropped if the window goes first.
        if (paperwork && viewportSourceCanvas()) {
            QPointer<Canvas2DView> source(viewportSourceCanvas());
            QTimer::singleShot(0, this, [source] {
                if (source)
                    source->notifyViewportRenderOpportunity();
            });
        }
    }
    {
        lifecycle::Span span(QStringLiteral("panels:snap-align-bar"), QString());
        SnapControlsWidget *snaps = panels.documentControls() ? panels.documentControls()->snapControls() : nullptr;
        // Both panels and both engines are required, because the copy below uses the engine of the
        // panel being left without testing it again.
        if (snaps && frameSet.designPanel() && frameSet.paperPanel() && frameSet.designPanel()->snapEngine()
            && frameSet.paperPanel()->snapEngine()) {
            // The toggles the user set on the canvas being left carry over.
            Canvas2DPanel *left = paperwork ? frameSet.designPanel() : frameSet.paperPanel();
            Canvas2DPanel *now = frameSet.activeCanvasPanel(isPaperworkMode());
            // On a switch to paperwork, left is the design panel and now is the active one, so the
            // design toggles are copied to it. If both are the same panel there is nothing to
            // carry over.
            if (now && now->snapEngine() && now != left)
                copySnapSettings(*left->snapEngine(), *now->snapEngine());
            // Done after the copy, so the widget meets an engine that already has the carried
            // settings.
            if (now)
                snaps->setSnapEngine(now->snapEngine());
        }
        if (contextFollower)
            contextFollower->clear();
    }
    {
        lifecycle::Span span(QStringLiteral("mode-switch:theme-tint"), QString());
        ThemeManager::instance().setPaperworkTint(paperwork);
    }
    {
        lifecycle::Span span(QStringLiteral("panels:container"), QString());
        if (Document *doc = document()) {
            GeneralSceneDescription *container = nullptr;
            if (paperwork) {
                // Before the sheet controls list a new document's sheets, the
                // paper canvas shows its first one.
                PaperProperties *sheet = activeSheet();
                container = sheet ? sheetContainerFor(sheet) : nullptr;
            }
            // Paperwork without a sheet, or with a sheet that yields no container, falls back to
            // the design container, the same one design mode uses.
            doc->setActiveContainer(container ? static_cast<DocumentObject *>(container) : binder->designContainer());
        }
        // The stack lists what the canvas of the new mode shows.
        if (panels.stackFollower())
            panels.stackFollower()->follow();
    }
}

} // namespace VRO
