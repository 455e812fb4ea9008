// The Tools menu's commands: the selection edits (their own class), project
// information, tool search and finding a placed asset in the library.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"

#include "app/SelectionEdits.h"
#include "app/StatusOverlay.h"
#include "app/ToolWindows.h"
#include "app/panels/WindowPanels.h"
#include "ui/palette/ToolSearchPopup.h"
#include "canvas/Canvas2DView.h"
#include "app/AssetEditorDocks.h"
#include "library/AssetEditorWindow.h"
#include "library/DocumentSource.h"
#include "library/LibraryPickerDialog.h"
#include "library/LibrarySource.h"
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

namespace {

QString sourceDisplayName(LibraryPanel *library, const QString &sourceId)
{
    if (library)
        if (LibrarySource *source = library->librarySource(sourceId))
            return source->displayName();
    return sourceId;
}

} // namespace

void MainWindow::setupSelectionEdits()
{
    edits = new SelectionEdits(this, {[this] { return document(); }, [this] { return frameSet.designCanvas(); },
                                      [this] { return activeCanvas(); }, [this] { return isPaperworkMode(); },
                                      [this] { return chrome.overlay(); }});
}

AlignDistributePanel *MainWindow::alignDistributePanel() const { return edits->alignDistributePanel(); }
DuplicateArrayDialog *MainWindow::duplicateArrayDialog() const { return edits->duplicateArrayDialog(); }
RescaleTool *MainWindow::rescaleTool() { return edits->rescaleTool(); }
void MainWindow::onOpenTransformDialog() { edits->openTransformDialog(); }
void MainWindow::onOpenRescaleDialog() { edits->openRescaleDialog(); }
void MainWindow::onOpenDuplicateArrayDialog() { edits->openDuplicateArrayDialog(); }
void MainWindow::onOpenAlignDistribute() { edits->openAlignDistribute(); }
void MainWindow::discardAlignPanel() { edits->discardAlignPanel(); }

void MainWindow::onToolSearchRequested()
{
    Workbench *workbench = currentWorkbench();
    if (!workbench)
        return;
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
        popup = new ToolSearchPopup(this);
        connect(popup, &ToolSearchPopup::toolChosen, this, [this](ToolSet *set, Tool *tool) {
            if (set && tool && set->tools().contains(tool))
                onToolActivationRequested(set, tool);
        });
    }
    QWidget *canvas = activeCanvas();
    popup->openWith(entries, canvas ? canvas : static_cast<QWidget *>(this));
}

void MainWindow::onFindInLibraryShortcut()
{
    Canvas2DView *canvas = activeCanvas();
    QString key;
    if (canvas)
        for (DocumentObject *object : canvas->selectedObjects()) {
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
    if (assetId.isEmpty() || !arrangement->dock(QStringLiteral("dock-library")))
        return;
    arrangement->showDockCommand(QStringLiteral("dock-library"));
    bool found = panels.library() && panels.library()->revealItem(QStringLiteral("document"), assetId);
    // A search that hides the asset would make it look gone: the user
    // asked for the asset, so the search gives way.
    if (!found && panels.library() && panels.library()->searchField()
        && !panels.library()->searchField()->text().isEmpty()) {
        panels.library()->searchField()->clear();
        found = panels.library()->revealItem(QStringLiteral("document"), assetId);
    }
    if (!found && chrome.overlay())
        chrome.overlay()->showInformation(tr("That asset is no longer in the Library."), 4000);
}

void MainWindow::onOpenAssetPicker()
{
    if (!panels.library() || !document())
        return;
    // The picker lists what the panel lists: make sure its own sources are in.
    panels.library()->documentSource();
    preparedUserLibrarySource();
    LibraryPickerDialog picker(panels.library()->librarySources(), QString(), tr("Open Asset"), this);
    if (picker.exec() != QDialog::Accepted || !panels.library() || !document())
        return;
    const QString sourceId = picker.selectedSourceId();
    const QString itemId = picker.selectedItemId();
    if (sourceId.isEmpty() || itemId.isEmpty())
        return;
    if (sourceId == QLatin1String("document")) {
        if (Asset *asset = panels.library()->documentSource()->assetById(itemId))
            onActorDoubleClicked(asset);
        else
            panels.library()->revealItem(sourceId, itemId);
        return;
    }
    for (LibrarySource *source : panels.library()->librarySources()) {
        if (source->sourceId() != sourceId || !source->canImport())
            continue;
        // Opened where it was stored, not at the point of the last drop.
        if (panels.library()->importItemAt(source, itemId, QPointF())) {
            panels.library()->documentSource()->refresh();
            panels.library()->refreshAssets();
        } else if (chrome.overlay()) {
            chrome.overlay()->showWarning(tr("Couldn't bring the item into the document."), 4000);
        }
        return;
    }
    if (chrome.overlay())
        chrome.overlay()->showWarning(tr("Items of \"%1\" cannot be opened in the document yet.").arg(sourceDisplayName(panels.library(), sourceId)),
                             4000);
}

void MainWindow::selectDetachedDataTags()
{
    if (Canvas2DView *canvas = activeCanvas())
        canvas->selectDetachedDataTags();
}

void MainWindow::openAssetEditorWindow(Asset *asset) { parts.toolWindows->openAssetEditor(asset); }

AssetEditorWindow *MainWindow::assetEditorWindow() const { return parts.toolWindows->assetEditor(); }

void MainWindow::onEditAssetRequested(Asset *asset)
{
    openAssetEditorWindow(asset);
}

void MainWindow::onPopOutAssetEditor()
{
    if (!document())
        return;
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
    if (!document() || !scene() || !viewport || viewport->document() != document())
        return;
    const QPointer<Viewport> guard(viewport);
    CreateViewportDialog dialog(scene(), viewport, this);
    if (dialog.exec() != QDialog::Accepted || !guard || guard->document() != document())
        return;
    document()->openTransaction(tr("Viewport Setup"));
    guard->setDesignLayerVisibility(dialog.designLayerVisibilityJson());
    guard->setObjectTypeVisibility(dialog.objectTypeVisibilityJson());
    guard->setDepartmentVisibility(dialog.departmentVisibilityJson());
    document()->commitTransaction();
}

} // namespace VRO
