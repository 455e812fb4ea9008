// The Tools menu's commands: the selection edits (their own class), project
// information, tool search and finding a placed asset in the library.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"
#include "app/LibraryActions.h"

#include "app/SelectionEdits.h"
#include "app/StatusOverlay.h"
#include "app/ToolWindows.h"
#include "app/panels/WindowPanels.h"
#include "ui/palette/ToolSearchPopup.h"
#include "canvas/Canvas2DView.h"
#include "app/AssetEditorDocks.h"
#include "library/AssetEditorWindow.h"
#include "paperwork/ui/CreateViewportDialog.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/paperwork/Viewport.h"
#include "storage/DocumentStore.h"
#include "tools/AlignDistributePanel.h"
#include "tools/DuplicateArrayDialog.h"
#include "tools/RescaleDialog.h"
#include "tools/RescaleTool.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/TransformDialog.h"
#include "tools/Workbench.h"

#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace VRO {

void MainWindow::setupSelectionEdits()
{
    // The edits get callbacks rather than pointers, so each use asks for the document, canvas and
    // mode of that moment. Pointers taken here would go stale once the user switches document or
    // workbench.
    edits = new SelectionEdits(this, {[this] { return document(); }, [this] { return frameSet.designCanvas(); },
                                      [this] { return activeCanvas(); }, [this] { return isPaperworkMode(); },
                                      [this] { return chrome.overlay(); }});
}

// These forwards use edits without a null check, so setupSelectionEdits() has to run before the
// first of them is called.
RescaleTool *MainWindow::rescaleTool() { return edits->rescaleTool(); }
void MainWindow::onOpenTransformDialog() { edits->openTransformDialog(); }
void MainWindow::onOpenRescaleDialog() { edits->openRescaleDialog(); }
void MainWindow::onOpenDuplicateArrayDialog() { edits->openDuplicateArrayDialog(); }

void MainWindow::onToolSearchRequested()
{
    Workbench *workbench = currentWorkbench();
    if (!workbench)
        return;
    // Flattens the current workbench into one row per tool, tagged with its set and the set's
    // name. A workbench with two sets of three tools gives six entries; null sets are skipped, and
    // without entries no popup opens.
    QList<ToolSearchPopup::Entry> entries;
    for (ToolSet *set : workbench->toolSets())
        if (set)
            for (Tool *tool : set->tools())
                entries.append({set, tool, set->name()});
    if (entries.isEmpty())
        return;
    // One popup for the window's life, reopened with fresh entries.
    auto *popup = findChild<ToolSearchPopup *>(QString(), Qt::FindDirectChildrenOnly);
    if (!popup) {
        // The window is the parent, which is what lets findChild() meet this popup again on the
        // next request. The signal is connected in this branch alone, so reopening does not stack
        // handlers and activate a tool twice.
        popup = new ToolSearchPopup(this);
        connect(popup, &ToolSearchPopup::toolChosen, this, [this](ToolSet *set, Tool *tool) {
            if (set && tool && set->tools().contains(tool))
                onToolActivationRequested(set, tool);
        });
    }
    QWidget *canvas = activeCanvas();
    // Without an active canvas the popup is given the window itself to open with.
    popup->openWith(entries, canvas ? canvas : static_cast<QWidget *>(this));
}

void MainWindow::onFindInLibraryShortcut()
{
    // Goes through the selection until one object yields a key: an actor gives its linked asset's
    // id, a 2D shape the id of its fill texture. With an untextured shape first and a linked actor
    // second, the shape leaves the key empty, the loop goes on and the actor's asset is the one
    // looked for.
    Canvas2DView *canvas = activeCanvas();
    QString key;
    if (canvas)
        for (DocumentObject *object : canvas->selectedObjects()) {
            // An actor with a null link must not supply a key: the text of a null id is not empty,
            // so it would end the loop with an id that belongs to no asset.
            if (auto *actor = dynamic_cast<Actor *>(object); actor && !actor->assetDef().linkedId().isNull())
                key = actor->assetDef().linkedId().toString();
            else if (auto *shape = dynamic_cast<SceneObject2D *>(object))
                key = shape->appearance().fillTextureId.value();
            if (!key.isEmpty())
                break;
        }
    if (key.isEmpty()) {
        if (chrome.overlay())
            chrome.overlay()->showInformation(tr("Select a placed asset or textured shape to find it in the Library."), 4000);
        return;
    }
    onFindInLibrary(key);
}

void MainWindow::onFindInLibrary(const QString &assetId)
{
    // Ends silently without an id or a library dock, as there is nothing to look for or nowhere to
    // show it.
    if (assetId.isEmpty() || !arrangement->dock(QStringLiteral("dock-library")))
        return;
    arrangement->showDockCommand(QStringLiteral("dock-library"));
    bool found = panels.library() && panels.library()->revealItem(QStringLiteral("document"), assetId);
    // A search that hides the asset would make it look gone: the user
    // asked for the asset, so the search gives way.
    if (!found && panels.library() && panels.library()->searchField()
        && !panels.library()->searchField()->text().isEmpty()) {
        // The search text is given up only after a first miss with text in the field, so a search
        // that already shows the asset stays as typed. The second try then runs against the
        // unfiltered list, and a miss there leads to the message below.
        panels.library()->searchField()->clear();
        found = panels.library()->revealItem(QStringLiteral("document"), assetId);
    }
    if (!found && chrome.overlay())
        chrome.overlay()->showInformation(tr("That asset is no longer in the Library."), 4000);
}

void MainWindow::selectDetachedDataTags()
{
    if (Canvas2DView *canvas = activeCanvas())
        canvas->selectDetachedDataTags();
}

void MainWindow::openAssetEditorWindow(Asset *asset) { parts.toolWindows->openAssetEditor(asset); }

void MainWindow::onEditAssetRequested(Asset *asset)
{
    openAssetEditorWindow(asset);
}

void MainWindow::onPopOutAssetEditor()
{
    if (!document())
        return;
    // The first selected actor whose link resolves to an Asset wins. The assignment in the
    // condition leaves null behind for an actor linked to something else, so after a loop without
    // a match the warning is shown.
    Asset *asset = nullptr;
    if (Canvas2DView *canvas = activeCanvas())
        for (DocumentObject *object : canvas->selectedObjects())
            if (auto *actor = dynamic_cast<Actor *>(object))
                if ((asset = qobject_cast<Asset *>(actor->assetDef().linkedObject())))
                    break;
    if (asset)
        openAssetEditorWindow(asset);
    else if (chrome.overlay())
        chrome.overlay()->showWarning(tr("Select a placed asset (Actor) to edit it in a window."), 4000);
}

// Edits how layers, types and departments show in a sheet viewport of
// the active document; one undo step "Viewport Setup".
void MainWindow::onViewportSetupRequested(Viewport *viewport)
{
    // The viewport has to belong to the active document, because the transaction below is opened
    // on that document and could not cover changes made to another one.
    if (!document() || !scene() || !viewport || viewport->document() != document())
        return;
    // exec() runs an event loop of its own, during which the viewport may be deleted or another
    // document become active. The guard turns null in the first case, and the comparison after the
    // dialog catches the second.
    const QPointer<Viewport> guard(viewport);
    CreateViewportDialog dialog(scene(), viewport, this);
    if (dialog.exec() != QDialog::Accepted || !guard || guard->document() != document())
        return;
    // Opened after the dialog was accepted, so cancelling leaves no transaction behind. The three
    // settings go in together and are undone together.
    document()->openTransaction(tr("Viewport Setup"));
    guard->setDesignLayerVisibility(dialog.designLayerVisibilityJson());
    guard->setObjectTypeVisibility(dialog.objectTypeVisibilityJson());
    guard->setDepartmentVisibility(dialog.departmentVisibilityJson());
    document()->commitTransaction();
}

} // namespace VRO
