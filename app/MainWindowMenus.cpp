// The menu bar: File, Edit, View and Panels, and the usage counting of menu
// commands.
#include "app/MainWindow.h"

#include "app/ClipboardCommands.h"
#include "app/FileMenus.h"
#include "app/FramelessTitleBar.h"
#include "app/PanelPresetMenus.h"
#include "app/PrivateMenuEntry.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "app/PreferencesDialog.h"
#include "app/panels/WindowPanels.h"
#include "automation/McpService.h"
#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "storage/DocumentStore.h"
#include "view3d/Lighting3DMenu.h"
#include "widgets/help/FaqEntries.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>

namespace VRO {

QString MainWindow::menuUsageKey(const QAction *action)
{
    if (!action || isPrivateEntry(action))
        return {};
    QStringList path;
    const QString own = telemetry::UsageMetrics::sanitize(action->text());
    if (!own.isEmpty())
        path << own;
    for (QObject *parent = action->parent(); auto *menu = qobject_cast<QMenu *>(parent); parent = parent->parent()) {
        const QString title = telemetry::UsageMetrics::sanitize(menu->title());
        if (!title.isEmpty())
            path.prepend(title);
    }
    if (path.isEmpty() || path.first().isEmpty())
        return {};
    return QStringLiteral("menu.") + path.join(QLatin1Char('.'));
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = frameTitleBar->windowMenuBar();
    QMenu *file = bar->addMenu(tr("&File"));
    file->addAction(tr("&New"), QKeySequence::New, this, &MainWindow::onNewDocument);
    file->addAction(tr("&Open\u2026"), QKeySequence::Open, this, &MainWindow::onOpenDocument);
    fileMenus = new FileMenus(this, {[this] { return appConfig.recentFiles; },
                                     [this](const QString &path) { openFile(path, true); }});
    fileMenus->build(file);
    file->addAction(tr("&Close Tab"), QKeySequence::Close, this, [this] { closeSession(documents.activeIndex()); });
    file->addSeparator();
    saveAction = file->addAction(tr("&Save"), QKeySequence::Save, this, &MainWindow::onSaveDocument);
    saveAction->setEnabled(false);
    file->addAction(tr("Save &As\u2026"), QKeySequence::SaveAs, this, &MainWindow::onSaveAsDocument);
    file->addAction(tr("&Merge from file\u2026"), this, &MainWindow::onMergeFromFile);
    file->addSeparator();
    addImportExportMenus(file);
    file->addSeparator();
    file->addAction(tr("&Preferences\u2026"), this, &MainWindow::onOpenPreferences);
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu *edit = bar->addMenu(tr("&Edit"));
    undoAction = edit->addAction(tr("&Undo"), QKeySequence::Undo, this, &MainWindow::onUndo);
    redoAction = edit->addAction(tr("&Redo"), QKeySequence::Redo, this, &MainWindow::onRedo);
    undoAction->setEnabled(false);
    redoAction->setEnabled(false);
    edit->addSeparator();
    clipboard = new ClipboardCommands(this, {[this] { return activeCanvas(); }, [this] { return document(); },
                                             [this] { updateUndoRedoActions(); }});
    clipboard->build(edit);
    edit->addSeparator();
    edit->addAction(tr("Select Detached Tags"), this, &MainWindow::selectDetachedDataTags);

    setupToolsMenu(bar);

    QMenu *view = bar->addMenu(tr("&View"));
    QMenu *theme = view->addMenu(tr("&Theme"));
    auto *themes = new QActionGroup(theme);
    themes->setExclusive(true);
    const QString current = QString::fromUtf8(ThemeManager::instance().palette().name.data(),
                                              qsizetype(ThemeManager::instance().palette().name.size()));
    for (const UiTheme::Palette &palette : UiTheme::k_themes) {
        const std::string_view name = palette.name;
        QAction *action = theme->addAction(QString::fromUtf8(name.data(), qsizetype(name.size())));
        action->setCheckable(true);
        action->setChecked(action->text() == current);
        themes->addAction(action);
        connect(action, &QAction::triggered, this, [name] { ThemeManager::instance().setTheme(name); });
    }
    view->addMenu(new Lighting3DMenu([this] { return frameSet.primary3D(); }, view));

    QMenu *panels = bar->addMenu(tr("&Panels"));
    presetMenus = new PanelPresetMenus(this, {[this] { return dockManager; }, [this] { return overlay; },
                                              [this] { restoreDefaultPanels(); }});
    presetMenus->build(panels);
    panels->addSeparator();
    windowsMenu = panels->addMenu(tr("&Panels"));
    connect(windowsMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildWindowsMenu);

    setupDebugMenu(bar);

    setupHelpMenu(bar);

    connect(bar, &QMenuBar::triggered, this, [](QAction *action) {
        if (!telemetry::UsageMetrics::enabled())
            return;
        const QString key = menuUsageKey(action);
        if (!key.isEmpty())
            telemetry::UsageMetrics::count(key);
    });
}

void MainWindow::rebuildWindowsMenu()
{
    if (!windowsMenu || !dockManager)
        return;
    windowsMenu->clear();
    QList<ads::CDockWidget *> kept;
    const auto all = dockManager->dockWidgetsMap();
    for (auto it = all.begin(); it != all.end(); ++it)
        // The FAQ dock stays out while no FAQ entries are built in.
        if (qobject_cast<PanelBase *>(it.value()) && it.key() != QLatin1String("dock-attributes")
            && (it.key() != QLatin1String("dock-faq") || !faqEntries().isEmpty()))
            kept << it.value();
    std::sort(kept.begin(), kept.end(), [](const ads::CDockWidget *a, const ads::CDockWidget *b) {
        return QString::localeAwareCompare(a->windowTitle(), b->windowTitle()) < 0;
    });
    for (ads::CDockWidget *panel : kept) {
        QAction *action = windowsMenu->addAction(panel->windowTitle().isEmpty() ? panel->objectName() : panel->windowTitle());
        action->setCheckable(true);
        action->setChecked(!panel->isClosed());
        QPointer<ads::CDockWidget> guard(panel);
        connect(action, &QAction::triggered, this, [this, guard] {
            if (guard)
                showPanelFloating(guard);
        });
    }
    if (kept.isEmpty())
        windowsMenu->addAction(tr("No panels"))->setEnabled(false);
}

void MainWindow::showDockCommand(const QString &objectName)
{
    ads::CDockWidget *panel = dock(objectName);
    if (!panel)
        return;
    if (panel->isClosed())
        showPanelFloating(panel);
    else
        panel->toggleView(true);
    panel->raise();
    if (QWidget *host = panel->window(); host && host != this)
        host->raise();
}

void MainWindow::onOpenPreferences()
{
    {
        PreferencesDialog dialog(appConfig, this);
        dialog.exec();
    }
    // Applied whatever the answer, so the running program matches the settings.
    DocumentStore::setMaxSavedUndoSteps(appConfig.maxSavedUndoSteps);
    if (automationService)
        automationService->setEnabled(appConfig.mcpServerEnabled);
    if (panels.library())
        panels.library()->setWorkgroupDir(
            QSettings().value(QStringLiteral("Library/workgroupDir")).toString().trimmed());
}

// --- file menus

QMenu *MainWindow::openRecentMenu() const { return fileMenus->recentMenu(); }
QMenu *MainWindow::newFromTemplateMenu() const { return fileMenus->templateMenu(); }
void MainWindow::rebuildOpenRecentMenu() { fileMenus->rebuildRecentMenu(); }
void MainWindow::rebuildNewFromTemplateMenu() { fileMenus->rebuildTemplateMenu(); }

// --- clipboard

void MainWindow::updateClipboardActions()
{
    if (clipboard)
        clipboard->updateActions();
}
void MainWindow::onCopy() { clipboard->copy(); }
void MainWindow::onCut() { clipboard->cut(); }
void MainWindow::onPaste() { clipboard->paste(); }
void MainWindow::onPasteInPlace() { clipboard->pasteInPlace(); }
QAction *MainWindow::copyActionItem() const { return clipboard->copyAction(); }
QAction *MainWindow::cutActionItem() const { return clipboard->cutAction(); }
QAction *MainWindow::pasteActionItem() const { return clipboard->pasteAction(); }
QAction *MainWindow::pasteInPlaceActionItem() const { return clipboard->pasteInPlaceAction(); }

// --- panel presets

QMenu *MainWindow::loadPanelsPresetMenu() const { return presetMenus->loadMenu(); }
QMenu *MainWindow::deletePanelsPresetMenu() const { return presetMenus->deleteMenu(); }
void MainWindow::rebuildLoadPanelsMenu() { presetMenus->rebuildLoadMenu(); }
void MainWindow::rebuildDeletePanelsMenu() { presetMenus->rebuildDeleteMenu(); }
void MainWindow::loadPanelsPreset(const QString &name) { presetMenus->load(name); }
void MainWindow::onSavePanelsPreset() { presetMenus->askAndSave(); }
bool MainWindow::savePanelsPreset(const QString &name) { return presetMenus->save(name); }
void MainWindow::deletePanelsPreset(const QString &name) { presetMenus->remove(name); }

} // namespace VRO

