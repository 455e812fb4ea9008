// The one seam between the main window and the scripting runtime: the host
// callbacks, the Scripts menu and its console, the automation runner and the
// script manager's start and stop.
#include "app/ScriptingUi.h"

#include "app/AutomationSaves.h"
#include "app/DockArrangement.h"
#include "app/ImportRunner.h"
#include "app/StarterLibraryOffer.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "automation/McpService.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "library/LibrarySource.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/FloatingDockContainer.h"
#include "scene/data/document/Document.h"
#include "scripting/Interpreter.h"
#include "scripting/LibraryArgs.h"
#include "scripting/PythonConsolePanel.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "ui/pickers/TrussPickerPopup.h"
#include "widgets/theme/PlainToolTip.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include <algorithm>

namespace VRO::Scripting {

namespace {

// How long the overlay shows a script's status text, an error and a "finished" note, in
// milliseconds.
constexpr int kStatusMs = 4000;
constexpr int kErrorMs = 6000;
constexpr int kFinishedMs = 3000;

void markUserText(QAction *action)
{
    // Names from the user's scripts never reach the usage log.
    action->setProperty("vroNoTelemetry", true);
}

// Takes fixed keys such as "script.file.run"; a script's own name must not be passed here.
void countUsage(const QString &name)
{
    if (telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(name, 1);
}

// Builds the menu text: "Rig", version "1.2", enabled but not loaded, gives "Rig 1.2  (failed)". A
// disabled plug-in is not marked, since it is not expected to be loaded.
QString pluginText(const ScriptManager::PluginEntry &plugin)
{
    QString text = plugin.name;
    if (!plugin.version.isEmpty())
        text += QLatin1Char(' ') + plugin.version;
    if (plugin.enabled && !plugin.loaded)
        text += QStringLiteral("  (failed)");
    return text;
}

// Owns the Scripts menu's behaviour for one window: it fills the menu, runs what is chosen,
// reports the outcome and opens the console. As a child of the window it goes when the window
// does, and the menu's connections to it end then too.
class ScriptingUiHost : public QObject
{
    Q_OBJECT
public:
    explicit ScriptingUiHost(MainWindow *owner)
        : QObject(owner)
        , window(owner)
    {
        setObjectName(QStringLiteral("scripting-ui-host"));
    }

    // Filled from the script manager's last scan each time it opens.
    void rebuildMenu(QMenu *menu)
    {
        // clear() keeps the submenus it made last time as children.
        qDeleteAll(menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
        // Removes the actions of the last filling; without this each opening would add a second
        // set.
        menu->clear();
        ScriptManager &manager = ScriptManager::instance();
        menu->addAction(tr("Python &Console"), this, [this] { showConsole(); });
        menu->addAction(tr("&Run Script File\u2026"), this, [this] {
            const QString path = QFileDialog::getOpenFileName(window, tr("Run Python Script"),
                                                              ScriptManager::instance().scriptsDir,
                                                              tr("Python scripts (*.py)"));
            // A cancelled file dialog returns an empty path, and nothing is run or reported.
            if (!path.isEmpty())
                reportRun(tr("Script"), ScriptManager::instance().runScriptFile(path));
        });
        menu->addSeparator();
        if (manager.scripts.isEmpty()) {
            // A disabled line stands in for the empty list, so the section does not look missing.
            menu->addAction(tr("No scripts in the scripts folder"))->setEnabled(false);
        } else {
            for (const ScriptManager::ScriptEntry &script : manager.scripts) {
                // The action is triggered long after this loop, so it captures copies and not the
                // entry, which a rescan may replace.
                const QString name = script.name;
                const QString path = script.path;
                QAction *action = menu->addAction(name, this, [this, name, path] {
                    countUsage(QStringLiteral("script.file.run"));
                    reportRun(name, ScriptManager::instance().runScriptFile(path));
                });
                action->setToolTip(path);
                markUserText(action);
            }
        }
        // Commands get a section only when there are some, so no separator is left without entries
        // below it.
        const QList<ScriptManager::Command> commands = manager.commands();
        if (!commands.isEmpty()) {
            menu->addSeparator();
            for (const ScriptManager::Command &command : commands) {
                const QString id = command.id;
                const QString label = command.label;
                // The command is run by its id; the label serves only for the menu and the report.
                // As with scripts, a fixed key is counted in place of the name.
                markUserText(menu->addAction(label, this, [this, id, label] {
                    countUsage(QStringLiteral("script.command.run"));
                    reportRun(label, ScriptManager::instance().runCommand(id));
                }));
            }
        }
        if (!manager.plugins.isEmpty()) {
            menu->addSeparator();
            QMenu *plugins = menu->addMenu(tr("&Plugins"));
            // Qt menus show no tool tips by default, and here they carry a plug-in's description
            // or its error.
            plugins->setToolTipsVisible(true);
            for (const ScriptManager::PluginEntry &plugin : manager.plugins) {
                QAction *action = plugins->addAction(pluginText(plugin));
                action->setCheckable(true);
                // Set before toggled is connected: otherwise filling the menu would itself call
                // setPluginEnabled() for each enabled plug-in.
                action->setChecked(plugin.enabled);
                // An error takes the place of the description, so hovering over a failed plug-in
                // tells why.
                action->setToolTip(plainToolTip(plugin.error.isEmpty() ? plugin.description : plugin.error));
                markUserText(action);
                const QString id = plugin.id;
                // The manager is told at once, but the entry's text changes only when the menu is
                // next filled.
                connect(action, &QAction::toggled, this,
                        [id](bool checked) { ScriptManager::instance().setPluginEnabled(id, checked); });
            }
        }
        menu->addSeparator();
        menu->addAction(tr("Re&load Scripts"), this, [] { ScriptManager::instance().reload(); });
        menu->addAction(tr("Open Scripts &Folder"), this, [] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(ScriptManager::instance().scriptsDir));
        });
    }

    // The details of a failure are in the console already; the overlay
    // points there.
    void reportRun(const QString &label, const ScriptResult &result)
    {
        // May be null; the run is then reported through the console alone.
        StatusOverlay *overlay = window->windowChrome().overlay();
        if (result.ok) {
            if (overlay)
                overlay->showInformation(tr("%1 finished.").arg(label), kFinishedMs, -1);
            return;
        }
        // A cancelled or timed-out run shows its own short message, as its error is the whole
        // story. For any other failure the overlay gives the label and points to the console.
        if (overlay)
            overlay->showError(result.cancelled || result.timedOut
                                   ? result.error
                                   : tr("%1 failed \u2014 see the Python Console.").arg(label),
                               kErrorMs, -1);
        // Only a failure brings the console up; a successful run leaves the user's windows as they
        // are.
        showConsole();
    }

    void showConsole()
    {
        // Empty on first use and again after the console was closed, because closing deletes it
        // and the guarded pointer then clears itself.
        if (!console) {
            console = new PythonConsolePanel(window);
            console->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
            // A new console starts in a floating window of its own. The size is given only here,
            // so showing an open console again keeps the size the user gave it.
            if (ads::CDockManager *docks = window->dockArrangement()->manager())
                if (ads::CFloatingDockContainer *floating = docks->addDockWidgetFloating(console))
                    floating->resize(720, 420);
        }
        // Shows a console that is hidden and leaves a visible one open; the argument means open,
        // not flip.
        console->toggleView(true);
        console->setAsCurrentTab();
        // The top-level window is the floating container or, if the user has docked the console,
        // the main window.
        QWidget *top = console->window();
        top->raise();
        top->activateWindow();
    }

    // The parent of this object, so it is not deleted before this object's own destruction begins.
    MainWindow *window;
    QPointer<PythonConsolePanel> console;
};

// Collects library items from every source of the side panel, in the order the sources give them.
// An empty type or query does not filter, so both empty lists everything; without a library panel
// the result is empty.
QList<LibraryHit> searchLibrary(MainWindow &window, const QString &query, const QString &type)
{
    QList<LibraryHit> hits;
    LibraryPanel *panel = window.sidePanels().library();
    if (!panel)
        return hits;
    const QString words = query.trimmed();
    // Called before the sources are read, so that whatever it adds to them can be found by this
    // same search.
    offerStarterPaperwork(window);
    for (LibrarySource *source : panel->librarySources()) {
        if (!source)
            continue;
        for (const LibraryItem &item : source->allItems()) {
            // The type must match in full, apart from case: "truss" does not find "Straight
            // Truss".
            if (!type.isEmpty() && item.contentType.compare(type, Qt::CaseInsensitive) != 0)
                continue;
            // The query is one phrase and is not split into words: "box truss" must stand as such
            // in the name or in a single tag, in either case of letters.
            if (!words.isEmpty() && !item.name.contains(words, Qt::CaseInsensitive)
                && std::none_of(item.tags.begin(), item.tags.end(),
                                [&words](const QString &tag) { return tag.contains(words, Qt::CaseInsensitive); }))
                continue;
            hits.append({item.id, source->sourceId(), item.name, item.contentType, item.folder, item.tags});
        }
    }
    return hits;
}

// Lets the user choose an item while the calling script waits in a nested event loop. Only one
// type has a picker; any other type returns no pick at once, the same result as when the user
// chooses nothing.
std::optional<LibraryPick> pickLibraryItem(MainWindow &window, const QString &type)
{
    static const QString truss = QStringLiteral("Straight Truss");
    if (type.compare(truss, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    offerGenericTrusses(window);
    LibraryPanel *panel = window.sidePanels().library();
    // Without a library panel the popup still opens, with no sources to choose from.
    const QList<LibrarySource *> sources = panel ? panel->librarySources() : QList<LibrarySource *>();
    auto *popup = new TrussPickerPopup(&window);
    // The popup must not delete itself on closing, as this function deletes it at the end.
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    QEventLoop loop;
    std::optional<LibraryPick> pick;
    // The loop is the connection's context, so the lambda cannot run after this function has ended
    // and its local pick is gone.
    QObject::connect(popup, &TrussPickerPopup::trussChosen, &loop,
                     [&pick](const QString &sourceId, const QString &itemId, const TrussTool::Profile &profile,
                             const QString &name) {
                         // Folder and tags stay empty here; the chosen profile travels along as
                         // geometry JSON.
                         pick = LibraryPick{{itemId, sourceId, name, truss, QString(), QStringList()},
                                            TrussTool::Profile::toGeometryJson(profile)};
                     });
    // Emitted for accepting and for cancelling alike, so either one lets the script go on.
    QObject::connect(popup, &QDialog::finished, &loop, &QEventLoop::quit);
    // The popup hides for "Browse in Library" without finishing; the script
    // must not wait for good on a popup nobody sees.
    QObject::connect(popup, &PickerPopupBase::browseInLibraryRequested, &loop, &QEventLoop::quit);
    // Covers the window closing under the popup: its child is destroyed without finishing, and the
    // loop would otherwise wait on.
    QObject::connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    QWidget *anchor = window.activeCanvasView();
    popup->openWith(sources, anchor ? anchor : static_cast<QWidget *>(&window));
    // The window may go while the loop runs, and the popup with it.
    const QPointer<TrussPickerPopup> open(popup);
    // If the popup is already hidden again, its closing signal may have passed, and a loop entered
    // now would have nothing left to end it.
    if (popup->isVisible())
        loop.exec();
    // The guarded pointer is null if the window took the popup with it, and deleting null does
    // nothing. The window itself must not be used after the loop.
    delete open.data();
    return pick;
}

// Builds the full set of actions a script can ask of the application. Each one checks the guarded
// window pointer first and answers with null, false, an empty value or a message once the window
// is gone, so the record may outlive the window.
ScriptHost hostFor(MainWindow *owner)
{
    const QPointer<MainWindow> shown(owner);
    ScriptHost host;
    host.activeDocument = [shown]() -> Document * { return shown ? shown->document() : nullptr; };
    host.selection = [shown] {
        QList<UniqueId> ids;
        // Without a window or an active canvas the selection reads as empty.
        Canvas2DView *canvas = shown ? shown->activeCanvasView() : nullptr;
        if (canvas)
            for (const DocumentObject *object : canvas->selectedObjects())
                ids.append(object->id());
        return ids;
    };
    host.setSelection = [shown](const QList<UniqueId> &ids) {
        Canvas2DView *canvas = shown ? shown->activeCanvasView() : nullptr;
        Document *document = shown ? shown->document() : nullptr;
        if (!canvas || !document)
            return;
        QList<DocumentObject *> objects;
        // Ids the document does not know are skipped: three ids with one of them deleted select
        // two objects.
        for (const UniqueId &id : ids)
            if (DocumentObject *object = document->objectById(id))
                objects.append(object);
        canvas->setSelectedObjects(objects);
    };
    host.showStatus = [shown](const QString &text) {
        if (StatusOverlay *overlay = shown ? shown->windowChrome().overlay() : nullptr)
            overlay->showInformation(text, kStatusMs, -1);
    };
    host.showError = [shown](const QString &text) {
        if (StatusOverlay *overlay = shown ? shown->windowChrome().overlay() : nullptr)
            overlay->showError(text, kErrorMs, -1);
    };
    host.openFile = [shown](const QString &path) { return shown && shown->openFile(path, true); };
    host.newDocument = [shown] {
        if (shown)
            shown->onNewDocument();
    };
    host.saveDocument = [shown] {
        if (!shown)
            return;
        // A save made during an automation request must not open a dialog, since no user is there
        // to answer it and the request would hang. The failure is recorded with the request, which
        // reports it to the client; any other save takes the usual route.
        if (ui::AutomationSaves *request = ui::AutomationSaves::current()) {
            QString error;
            if (!ui::saveWithoutDialogs(*shown, &error))
                request->fail(QObject::tr("Save failed: ") + error);
            return;
        }
        shown->onSaveDocument();
    };
    host.importFile = [shown](const QString &path) { return shown && shown->importFileAtPath(path); };
    host.importFileConfigured = [shown](const QString &path, bool interactive, const QMap<QString, QVariant> &options) {
        if (shown)
            shown->scriptImportFileConfigured(path, interactive, options);
    };
    // With the window gone the caller receives a default-made plan.
    host.planImport = [shown](const QString &path, bool interactive, const QMap<QString, QVariant> &options) {
        return shown ? shown->windowParts().imports->planScriptImport(path, interactive, options) : Scripting::ImportPlan();
    };
    host.waitIdle = [shown] {
        if (shown)
            shown->scriptWaitIdle();
    };
    host.saveDocumentAs = [shown](const QString &path) {
        if (!shown)
            return false;
        QString error;
        if (shown->saveDocumentAs(path, &error))
            return true;
        // A request receives the failure in its own result, so the overlay is left out.
        if (ui::AutomationSaves *request = ui::AutomationSaves::current()) {
            request->fail(QObject::tr("Save As failed: ") + error);
            return false;
        }
        // The script has ended by now; its author learns of the failure here.
        if (StatusOverlay *overlay = shown->windowChrome().overlay())
            overlay->showError(QObject::tr("Save As failed: ") + error, kErrorMs, -1);
        return false;
    };
    host.exportToLibrary = [shown](const UniqueId &id) {
        // The answer is text in either case, so a missing window has to be told in words.
        return shown ? shown->exportToUserLibrary(id.toString()) : QStringLiteral("The window is gone.");
    };
    host.searchLibrary = [shown](const QString &query, const QString &type) {
        return shown ? searchLibrary(*shown, query, type) : QList<LibraryHit>();
    };
    host.placeLibraryItem = [shown](const QString &sourceId, const QString &itemId, const QPointF &at) {
        // The null id tells the caller that nothing was placed.
        return shown ? shown->scriptPlaceLibraryItem(sourceId, itemId, at) : UniqueId::createNull();
    };
    host.importLibraryItem = [shown](const QString &sourceId, const QString &itemId) {
        return shown ? shown->scriptImportLibraryItem(sourceId, itemId) : UniqueId::createNull();
    };
    host.pickLibraryItem = [shown](const QString &type) {
        return shown ? pickLibraryItem(*shown, type) : std::nullopt;
    };
    host.registerTool = [shown](std::unique_ptr<Tool> tool, const QString &toolSet) -> Tool * {
        if (!shown)
            return nullptr; // the tool goes with the pointer
        // The window takes ownership of the tool, so the script side gets a plain pointer; it is
        // null if what comes back is not a Tool.
        return qobject_cast<Tool *>(shown->registerScriptedTool(std::move(tool), toolSet));
    };
    host.unregisterTool = [shown](Tool *tool) {
        if (shown)
            shown->unregisterScriptedTool(tool);
    };
    host.editText = [shown](const UniqueId &id) {
        if (shown)
            shown->scriptEditText(id);
    };
    host.exportSheetsPdf = [shown](const std::vector<std::pair<UniqueId, QString>> &sheets, int dpi) {
        if (!shown)
            return QStringLiteral("no application host");
        // Repacked into the pair type the window's export takes, with the sheets in the same
        // order.
        QList<QPair<UniqueId, QString>> jobs;
        for (const auto &[id, path] : sheets)
            jobs.append({id, path});
        return shown->scriptExportSheetsPdf(jobs, dpi);
    };
    return host;
}

} // namespace

namespace ui {

// Finds Help by its exact untranslated title, "&Help". If no menu has it, the action stays null
// and Qt adds the new menu at the end of the bar.
void insertBeforeHelp(QMenuBar *bar, QMenu *menu)
{
    QAction *help = nullptr;
    for (QAction *action : bar->actions())
        if (action->menu() && action->menu()->title() == QLatin1String("&Help"))
            help = action;
    bar->insertMenu(help, menu);
}

} // namespace ui

// Connects one window to the scripting runtime: document provider, host record, automation runner,
// menu and shutdown, with startup() last so that scripts started by it find all of this in place.
// The provider and the host record are shared by the process, so wiring another window replaces
// them.
void installScriptingUi(MainWindow *window)
{
    if (!window)
        return;
    auto *uiHost = new ScriptingUiHost(window);
    const QPointer<MainWindow> shown(window);
    ScriptManager::instance().documentProvider = [shown]() -> Document * {
        return shown ? shown->document() : nullptr;
    };
    setHost(hostFor(window));

    if (McpService *service = window->mcpService()) {
        // Captures the guarded pointer, as the service may call after the window has gone.
        service->setPythonRunner([shown](const QString &code, const QString &summary) {
            return ui::runAutomationPython(shown, code, summary);
        });
        // Help needs no window, so a plain function is enough.
        service->setDocsProvider(&ui::automationDocs);
    }

    if (QMenuBar *bar = window->appMenuBar()) {
        auto *menu = new QMenu(QObject::tr("&Scripts"), bar);
        menu->setObjectName(QStringLiteral("scripts-menu"));
        // Refilled at each opening, so scripts added or reloaded since the last one appear.
        QObject::connect(menu, &QMenu::aboutToShow, uiHost, [uiHost, menu] { uiHost->rebuildMenu(menu); });
        // Filled once now too, so that the menu is not empty before its first opening.
        uiHost->rebuildMenu(menu);
        ui::insertBeforeHelp(bar, menu);
    }

    // Plug-ins unload while the interpreter still lives, then it goes; once
    // per process, however many windows are wired.
    static const bool quitWired = [] {
        // Tied to the application and not to the window, so it still runs at quit when the window
        // that wired it has closed.
        QObject::connect(
            qApp, &QCoreApplication::aboutToQuit, qApp,
            [] {
                // The order matters: unloading a plug-in can run Python code, which needs the
                // interpreter that the next call ends.
                ScriptManager::instance().shutdown();
                shutdown();
            },
            Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(quitWired);

    ScriptManager::instance().startup();
}

} // namespace VRO::Scripting

#include "ScriptingUi.moc"
