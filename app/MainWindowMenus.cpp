// The window's menu bar is built by its command menus from the window's
// commands; the menus' parts are reached through it.
#include "app/MainWindow.h"

#include "app/DockArrangement.h"

#include "app/CommandMenus.h"
#include "app/FramelessTitleBar.h"
#include "app/FileExports.h"
#include "app/ImportRunner.h"
#include "app/LibraryActions.h"
#include "app/SelectionEdits.h"
#include "app/PreferencesDialog.h"
#include "app/panels/WindowPanels.h"
#include "automation/McpService.h"
#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "paperwork/ui/ProjectInfoDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "storage/DocumentStore.h"
#include "ui/organisation/ProjectObjectsPanel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace VRO {

namespace {

// An empty title block part in the document, opened in the asset editor.
void newTitleBlockPart(MainWindow &window)
{
    // A part needs a document to live in; without one the command ends quietly.
    if (!window.document())
        return;
    // A null result leaves both the library panel and the editor untouched.
    if (Asset *part = createEmptyTitleBlockPart(window.document())) {
        // The list is refreshed before the editor opens. A missing library panel skips only this
        // refresh, and the part still opens.
        if (window.sidePanels().library())
            window.sidePanels().library()->refreshAssets();
        window.openAssetEditorWindow(part);
    }
}

} // namespace

// Gathers the window's commands and the callbacks of the menu parts into two structs of lambdas,
// gives both to a new CommandMenus and lets it fill the menu bar. The lambdas capture the window
// and look up their target when they run, so a canvas, panel or document that is replaced later is
// still found. Named fields must stay in the order in which their struct declares them, or the
// initialiser does not compile.
void MainWindow::buildMenus()
{
    CommandMenus::Commands commands{
        .newDocument = [this] { onNewDocument(); },
        .openDocument = [this] { onOpenDocument(); },
        .closeTab = [this] { closeSession(documents.activeIndex()); },
        .save = [this] { onSaveDocument(); },
        .saveAs = [this] { onSaveAsDocument(); },
        .mergeFromFile = [this] { onMergeFromFile(); },
        .buildImportMenu = [this](QMenu *file) { parts.imports->buildMenu(file); },
        .exportSheets = [this](int format) { parts.fileExports->exportSheets(format); },
        .exportDxf = [this] { parts.fileExports->exportDxf(); },
        .exportMvr = [this] { onExportMvr(); },
        .preferences = [this] { onOpenPreferences(); },
        .quit = [this] { close(); },
        .undo = [this] { onUndo(); },
        .redo = [this] { onRedo(); },
        .selectDetachedTags = [this] { selectDetachedDataTags(); },
        .findTool = [this] { onToolSearchRequested(); },
        .findInLibrary = [this] { onFindInLibraryShortcut(); },
        .openAssetPicker = [this] { parts.libraryActions->openAssetPicker(); },
        .libraryBrowser = [this] { parts.openLibraryBrowser(); },
        .projectInfo =
            [this] {
                // Asked when the command runs, not when the menu is built, because documents come
                // and go in between.
                if (document())
                    ProjectInfoDialog::edit(document(), this);
            },
        .alignDistribute = [this] { edits->openAlignDistribute(); },
        .rescale = [this] { onOpenRescaleDialog(); },
        .duplicateArray = [this] { onOpenDuplicateArrayDialog(); },
        .transform = [this] { onOpenTransformDialog(); },
        .popOutAssetEditor = [this] { onPopOutAssetEditor(); },
        .newTitleBlockPart = [this] { newTitleBlockPart(*this); },
        .paperworkMode = [this] { return isPaperworkMode(); },
        .showDock = [this](const QString &objectName) { arrangement->showDockCommand(objectName); },
        .primary3D = [this] { return frameSet.primary3D(); },
        .docks = [this] { return dockManager; },
        .showPanelFloating = [this](ads::CDockWidget *panel) { showPanelFloating(panel); },
    };
    // From here on this local hides the window's member of the same name. The commands above reach
    // the import runner and file exports through the member, so they have to be built first. The
    // callbacks inside each part are matched by position: two of the same type that trade places,
    // such as two canvas getters, would still compile but answer for each other.
    CommandMenus::Parts parts{
        .files = {[this] { return appConfig.recentFiles; }, [this](const QString &path) { openFile(path, true); }},
        .clipboard = {[this] { return activeCanvas(); }, [this] { return document(); },
                      [this] { updateUndoRedoActions(); },
                      [this](const QString &reason) { showPlacementFailure(reason); }},
        .presets = {[this] { return dockManager; }, [this] { return chrome.overlay(); }, [this] { restoreDefaultPanels(); }},
        .debug = {[this] { return dockManager; }, [this] { return activeCanvas(); },
                  [this] { return frameSet.designCanvas(); }, [this] { return frameSet.paperCanvas(); },
                  [this] { return frameSet.primary3D(); }, [this] { return document(); }, [this] { return chrome.overlay(); },
                  [this] { return panels.library(); }, [this] { return userLibraryStore(); },
                  [this] { return crashTestCallback; }, [this] { onBatchConvertDwg(); },
                  [this](ProjectObjectsPanel *panel) {
                      // Relays later document changes only; the current document is not sent here.
                      // Qt drops the connection when the window or the panel is destroyed, but
                      // handing over the same panel twice would set each new document twice.
                      connect(this, &MainWindow::documentChanged, panel, &ProjectObjectsPanel::setDocument);
                  }},
        .help = {[this] {
                     // Without an FAQ dock the command does nothing.
                     if (ads::CDockWidget *faq = arrangement->dock(QStringLiteral("dock-faq")))
                         showPanelFloating(faq);
                 },
                 [this] { return benchMode; }},
    };
    // Both structs are moved from and must not be read below. The pointer is set before build
    // runs, so code called during the build already gets the new object from commandMenus().
    menus = new CommandMenus(this, std::move(commands), std::move(parts));
    menus->build(chrome.menuBar());
}

CommandMenus *MainWindow::commandMenus() const { return menus; }

void MainWindow::rebuildWindowsMenu()
{
    // Ignored while there are no command menus, so a caller need not know whether buildMenus has
    // run.
    if (menus)
        menus->rebuildWindowsMenu();
}

void MainWindow::onOpenPreferences()
{
    {
        // The block destroys the dialog before the settings are applied below.
        PreferencesDialog dialog(appConfig, this);
        dialog.exec();
    }
    // Applied whatever the answer, so the running program matches the settings.
    DocumentStore::setMaxSavedUndoSteps(appConfig.maxSavedUndoSteps);
    if (automationService)
        automationService->setEnabled(appConfig.mcpServerEnabled);
    // This folder is read from QSettings, not from appConfig. Blanks at the ends are cut, so a
    // missing key and a value of spaces alone both give an empty string.
    if (panels.library())
        panels.library()->setWorkgroupDir(
            QSettings().value(QStringLiteral("Library/workgroupDir")).toString().trimmed());
}

// --- file menus

void MainWindow::rebuildOpenRecentMenu() { menus->files()->rebuildRecentMenu(); }

// --- clipboard

void MainWindow::updateClipboardActions()
{
    // Tolerates missing menus, unlike the clipboard commands below, which need buildMenus to have
    // run.
    if (menus && menus->clipboard())
        menus->clipboard()->updateActions();
}
void MainWindow::onCopy() { menus->clipboard()->copy(); }
void MainWindow::onCut() { menus->clipboard()->cut(); }
void MainWindow::onPaste() { menus->clipboard()->paste(); }
void MainWindow::onPasteInPlace() { menus->clipboard()->pasteInPlace(); }

// --- panel presets

void MainWindow::rebuildLoadPanelsMenu() { menus->presets()->rebuildLoadMenu(); }
void MainWindow::rebuildDeletePanelsMenu() { menus->presets()->rebuildDeleteMenu(); }
void MainWindow::loadPanelsPreset(const QString &name) { menus->presets()->load(name); }
void MainWindow::onSavePanelsPreset() { menus->presets()->askAndSave(); }
void MainWindow::deletePanelsPreset(const QString &name) { menus->presets()->remove(name); }

} // namespace VRO

