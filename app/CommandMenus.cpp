// The menu bar's layout: File, Edit, Tools, View, Panels, Debug and Help,
// and the usage counting of menu commands.
#include "app/CommandMenus.h"

#include "app/PrivateMenuEntry.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "view3d/Lighting3DMenu.h"
#include "widgets/help/FaqEntries.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace VRO {

namespace {

// The window's own texts.
QString text(const char *source) { return QCoreApplication::translate("VRO::MainWindow", source); }

// The action belongs to the menu and is returned unconnected, so the caller must connect triggered
// itself. The label arrives already translated; the keys are plain text such as "Ctrl+F", parsed
// by QKeySequence.
QAction *addApplicationShortcut(QMenu *menu, const QString &label, const char *keys)
{
    QAction *action = menu->addAction(label);
    action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    // Also from a floating panel window.
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

} // namespace

// Only stores the port and the parts; no menu exists until build() runs, and until then the menu
// and action getters return null. The window is the parent and deletes this object with its other
// children.
CommandMenus::CommandMenus(QMainWindow *window, Commands commands, Parts parts)
    : QObject(window)
    , window(window)
    , commands(std::move(commands))
    , parts(std::move(parts))
{
}

CommandMenus::~CommandMenus() = default;

// Null before build() and again once the object has been deleted: the window owns it, not this
// class, so callers have to check.
ClipboardCommands *CommandMenus::clipboard() const { return clipboardCommands.data(); }

QString CommandMenus::usageKey(const QAction *action)
{
    // Private entries give no key, so their texts never reach the counts.
    if (!action || isPrivateEntry(action))
        return {};
    QStringList path;
    const QString own = telemetry::UsageMetrics::sanitize(action->text());
    if (!own.isEmpty())
        path << own;
    // Climbs from the action through the enclosing menus, putting each title in front so that the
    // outermost ends up first. A submenu made by addMenu() has its menu as parent; the climb stops
    // at the first parent that is no QMenu, such as the menu bar, or at null. Titles that sanitize
    // to nothing are left out, so no empty parts appear between the dots.
    for (QObject *parent = action->parent(); auto *menu = qobject_cast<QMenu *>(parent); parent = parent->parent()) {
        const QString title = telemetry::UsageMetrics::sanitize(menu->title());
        if (!title.isEmpty())
            path.prepend(title);
    }
    if (path.isEmpty() || path.first().isEmpty())
        return {};
    return QStringLiteral("menu.") + path.join(QLatin1Char('.'));
}

// The order of the calls is the order of the menus on the bar. Call it once: a second call would
// add every menu again and point the members at the new set, leaving the first set without a
// reference here.
void CommandMenus::build(QMenuBar *bar)
{
    buildFileMenu(bar);
    buildEditMenu(bar);
    buildToolsMenu(bar);
    buildViewMenu(bar);
    buildPanelsMenu(bar);

    debugTools = new DebugMenu(window, parts.debug);
    debugTools->build(bar);

    helpTools = new HelpMenu(window, parts.help);
    helpTools->build(bar);

    // The bar also reports actions from nested submenus, so this one connection serves entries
    // added later too, such as the Panels list refilled on each opening. The setting is read at
    // each trigger, so switching it takes effect without a rebuild.
    connect(bar, &QMenuBar::triggered, this, [](QAction *action) {
        if (!telemetry::UsageMetrics::enabled())
            return;
        const QString key = usageKey(action);
        if (!key.isEmpty())
            telemetry::UsageMetrics::count(key);
    });
}

// Entries appear in the order they are added, so the FileMenus and Import calls stand where their
// entries belong. The other commands are called only when picked, but buildImportMenu runs right
// here and must be set before build().
void CommandMenus::buildFileMenu(QMenuBar *bar)
{
    QMenu *file = bar->addMenu(text("&File"));
    file->addAction(text("&New"), QKeySequence::New, this, [this] { commands.newDocument(); });
    file->addAction(text("&Open\u2026"), QKeySequence::Open, this, [this] { commands.openDocument(); });
    fileMenus = new FileMenus(window, parts.files);
    fileMenus->build(file);
    file->addAction(text("&Close Tab"), QKeySequence::Close, this, [this] { commands.closeTab(); });
    file->addSeparator();
    save = file->addAction(text("&Save"), QKeySequence::Save, this, [this] { commands.save(); });
    // Starts disabled; the owner switches it through saveAction().
    save->setEnabled(false);
    file->addAction(text("Save &As\u2026"), QKeySequence::SaveAs, this, [this] { commands.saveAs(); });
    file->addAction(text("&Merge from file\u2026"), this, [this] { commands.mergeFromFile(); });
    file->addSeparator();
    commands.buildImportMenu(file);
    exports = file->addMenu(text("&Export"));
    exports->addAction(text("&PDF\u2026"), this, [this] { commands.exportSheets(0); });
    exports->addAction(text("PN&G Image\u2026"), this, [this] { commands.exportSheets(1); });
    exports->addAction(text("&JPEG Image\u2026"), this, [this] { commands.exportSheets(2); });
    exports->addAction(text("&DXF\u2026"), this, [this] { commands.exportDxf(); });
    exports->addAction(text("&MVR Scene\u2026"), this, [this] { commands.exportMvr(); });
    file->addSeparator();
    file->addAction(text("&Preferences\u2026"), this, [this] { commands.preferences(); });
    file->addSeparator();
    file->addAction(text("&Quit"), QKeySequence::Quit, this, [this] { commands.quit(); });
}

void CommandMenus::buildEditMenu(QMenuBar *bar)
{
    QMenu *edit = bar->addMenu(text("&Edit"));
    undo = edit->addAction(text("&Undo"), QKeySequence::Undo, this, [this] { commands.undo(); });
    redo = edit->addAction(text("&Redo"), QKeySequence::Redo, this, [this] { commands.redo(); });
    // Both start disabled, as there is nothing to undo yet; the owner switches them through
    // undoAction() and redoAction().
    undo->setEnabled(false);
    redo->setEnabled(false);
    edit->addSeparator();
    clipboardCommands = new ClipboardCommands(window, parts.clipboard);
    clipboardCommands->build(edit);
    edit->addSeparator();
    edit->addAction(text("Select Detached Tags"), this, [this] { commands.selectDetachedTags(); });
}

void CommandMenus::buildToolsMenu(QMenuBar *bar)
{
    tools = bar->addMenu(text("&Tools"));
    connect(addApplicationShortcut(tools, text("&Find Tool\u2026"), "Ctrl+F"), &QAction::triggered, this,
            [this] { commands.findTool(); });
    connect(addApplicationShortcut(tools, text("Find in &Library"), "Ctrl+B"), &QAction::triggered, this,
            [this] { commands.findInLibrary(); });
    connect(addApplicationShortcut(tools, text("&Open Asset\u2026"), "Ctrl+P"), &QAction::triggered, this,
            [this] { commands.openAssetPicker(); });
    connect(addApplicationShortcut(tools, text("Library &Browser"), "Ctrl+Space"), &QAction::triggered, this,
            [this] { commands.libraryBrowser(); });
    tools->addSeparator();
    tools->addAction(text("Project &Info\u2026"), this, [this] { commands.projectInfo(); });
    // The doubled ampersand shows as one; a single one would mark the next character as the menu
    // key.
    tools->addAction(text("Align && Distribute\u2026"), this, [this] { commands.alignDistribute(); });
    // The mode is asked when the entry is picked, not when the menu is built, so a change of mode
    // needs no update here. In paperwork mode the pick does nothing; Transform below works the
    // same way.
    tools->addAction(text("&Rescale\u2026"), this, [this] {
        if (!commands.paperworkMode())
            commands.rescale();
    });
    tools->addAction(text("Duplicate &Array\u2026"), this, [this] { commands.duplicateArray(); });
    tools->addAction(text("&Transform\u2026"), this, [this] {
        if (!commands.paperworkMode())
            commands.transform();
    });
    tools->addSeparator();
    // The text has to match the dock's object name exactly, so a dock renamed elsewhere must be
    // renamed here too.
    tools->addAction(text("&DMX Patch"), this, [this] { commands.showDock(QStringLiteral("dock-dmx-patch")); });
    tools->addAction(text("&Schedules && Tables\u2026"), this,
                     [this] { commands.showDock(QStringLiteral("dock-schedule")); });
    tools->addAction(text("Edit Asset in &Window\u2026"), this, [this] { commands.popOutAssetEditor(); });
    tools->addAction(text("New Title Block &Part\u2026"), this, [this] { commands.newTitleBlockPart(); });
}

void CommandMenus::buildViewMenu(QMenuBar *bar)
{
    QMenu *view = bar->addMenu(text("&View"));
    QMenu *theme = view->addMenu(text("&Theme"));
    auto *themes = new QActionGroup(theme);
    themes->setExclusive(true);
    // The palette name is a string view, which need not end in a null character, so its length is
    // passed along.
    const QString current = QString::fromUtf8(ThemeManager::instance().palette().name.data(),
                                              qsizetype(ThemeManager::instance().palette().name.size()));
    for (const UiTheme::Palette &palette : UiTheme::k_themes) {
        const std::string_view name = palette.name;
        QAction *action = theme->addAction(QString::fromUtf8(name.data(), qsizetype(name.size())));
        action->setCheckable(true);
        // Theme names are shown untranslated, which lets the entry's text be compared with the
        // current name to find the one to check.
        action->setChecked(action->text() == current);
        themes->addAction(action);
        // Captures the view, not the characters: the names in k_themes must outlive the menu.
        connect(action, &QAction::triggered, this, [name] { ThemeManager::instance().setTheme(name); });
    }
    // Passes a function instead of a pointer, so the menu can ask for the 3D view at the time it
    // needs one.
    view->addMenu(new Lighting3DMenu([this] { return commands.primary3D(); }, view));
}

void CommandMenus::buildPanelsMenu(QMenuBar *bar)
{
    QMenu *panels = bar->addMenu(text("&Panels"));
    presetMenus = new PanelPresetMenus(window, parts.presets);
    presetMenus->build(panels);
    panels->addSeparator();
    panelList = panels->addMenu(text("&Panels"));
    // Filled on opening, so panels added, closed or retitled since the last time are shown as they
    // are now.
    connect(panelList, &QMenu::aboutToShow, this, &CommandMenus::rebuildWindowsMenu);
}

void CommandMenus::rebuildWindowsMenu()
{
    ads::CDockManager *docks = commands.docks();
    // Without a dock manager the list keeps its previous entries.
    if (!panelList || !docks)
        return;
    // Deletes the old actions, which the menu owns, and their connections with them; otherwise
    // each opening would add the panels again.
    panelList->clear();
    QList<ads::CDockWidget *> kept;
    // Held in a local so that begin and end belong to the same map.
    const auto all = docks->dockWidgetsMap();
    for (auto it = all.begin(); it != all.end(); ++it)
        // The FAQ dock stays out while no FAQ entries are built in.
        if (qobject_cast<PanelBase *>(it.value()) && it.key() != QLatin1String("dock-attributes")
            && (it.key() != QLatin1String("dock-faq") || !faqEntries().isEmpty()))
            kept << it.value();
    // Sorts by title alone: a panel without one compares as empty text, although the list shows
    // its object name.
    std::sort(kept.begin(), kept.end(), [](const ads::CDockWidget *a, const ads::CDockWidget *b) {
        return QString::localeAwareCompare(a->windowTitle(), b->windowTitle()) < 0;
    });
    for (ads::CDockWidget *panel : kept) {
        QAction *action =
            panelList->addAction(panel->windowTitle().isEmpty() ? panel->objectName() : panel->windowTitle());
        action->setCheckable(true);
        // A click also flips the check mark, but the next opening sets it again from the panel's
        // real state.
        action->setChecked(!panel->isClosed());
        // The entry can outlive its panel, since the list is only refilled on opening; the guard
        // then turns null and the pick does nothing.
        QPointer<ads::CDockWidget> guard(panel);
        connect(action, &QAction::triggered, this, [this, guard] {
            if (guard)
                commands.showPanelFloating(guard);
        });
    }
    // A disabled line tells the user the list is empty.
    if (kept.isEmpty())
        panelList->addAction(text("No panels"))->setEnabled(false);
}

} // namespace VRO
