// The scripting bridge in a real main window, through real Python: the host
// callbacks before and after the window goes, the automation runner's
// refusals, labels, results and reveals, the docs provider's topic check,
// and run_python, docs and check over the loopback server.
#include "app/MainWindow.h"
#include "app/ScriptingUi.h"
#include "app/StatusOverlay.h"
#include "automation/McpServer.h"
#include "automation/McpService.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/FloatingDockContainer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/Sqlite.h"
#include "app/panels/LibraryPanel.h"
#include "library/LibrarySource.h"
#include "scripting/LibraryArgs.h"
#include "scripting/PythonConsolePanel.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "scripting/PythonTool.h"
#include "scripting/ScriptRunner.h"
#include "ui/pickers/TrussPickerPopup.h"

#include "../automation/McpTestClient.h"
#include "support/WaitUntil.h"

#include "ScriptMenuHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace VRO;
namespace ui = VRO::Scripting::ui;
using namespace VRO::scriptwindow;

namespace {

// The fixture gives each test an empty scripts folder of its own and points the process-wide
// script manager at it. Windows that a test keeps as locals are gone by the time TearDown runs,
// while the folder lives until the fixture itself is destroyed.
class Bridge : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scripts.isValid());
        registerDocumentTypes();
        Scripting::ScriptManager::instance().scriptsDir = scripts.path();
    }
    void TearDown() override
    {
        // Tests install hooks that capture their locals by reference. Those locals are dead by
        // now, so the hooks must go before any later script run could call them.
        Scripting::setRunHooks({}, {});
        // The manager is a single instance shared by the tests of this process, so scripts and
        // plug-ins loaded by one test are shut down before the next one starts.
        Scripting::ScriptManager::instance().shutdown();
    }
    QTemporaryDir scripts;
};

// A tool with nothing but a text. The tests hand it over and watch through a QPointer when it is
// destroyed.
class CountedTool : public Tool
{
public:
    CountedTool() { setText(QStringLiteral("Counted")); }
};

// Texts as shown, "--" for a separator, " [off]" when disabled, " [x]" when
// checked, " *" when it carries the telemetry opt-out.
QStringList entries(QMenu *menu)
{
    // The Scripts menu is filled when it is about to show, so the signal builds it without a popup
    // on screen. Actions fetched before this call may belong to the previous build and must be
    // looked up again.
    emit menu->aboutToShow();
    QStringList all;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            all << QStringLiteral("--");
            continue;
        }
        QString text = action->text();
        // The marks are appended in a fixed order, off, checked, opt-out, and the expected lists
        // rely on it: an enabled plug-in that failed to load reads "Broken  (failed) [x] *".
        if (!action->isEnabled())
            text += QStringLiteral(" [off]");
        if (action->isChecked())
            text += QStringLiteral(" [x]");
        if (action->property("vroNoTelemetry").toBool())
            text += QStringLiteral(" *");
        all << text;
    }
    return all;
}

int objectCount(Document *document)
{
    return int(document->objects().size());
}

// Shows the window and wires scripting to it; its Scripts menu, or null
// when the window never came up.
QMenu *shownWithScripting(MainWindow &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    // The menu can only be looked up after this call, which puts it into the window's menu bar.
    Scripting::installScriptingUi(&window);
    return scriptsMenu(&window);
}

} // namespace

// The test has two halves around the deletion of the window. The first checks that the callbacks
// are set and reach the live window; the second calls them again through the same host reference
// and expects empty, null or refusing answers instead of a crash.
TEST_F(Bridge, EveryCallbackIsFilledAndAnswersSafelyOnceTheWindowIsGone)
{
    // Allocated by hand because the window has to go in the middle of the test, while the host
    // that refers to it stays.
    auto *window = new MainWindow;
    Scripting::installScriptingUi(window);
    Scripting::ScriptHost &host = Scripting::host();
    // Each name is paired with whether its callback is set, so that a failure below says which one
    // is empty.
    const std::vector<std::pair<const char *, bool>> filled = {
        {"activeDocument", bool(host.activeDocument)}, {"selection", bool(host.selection)},
        {"setSelection", bool(host.setSelection)}, {"showStatus", bool(host.showStatus)},
        {"showError", bool(host.showError)}, {"openFile", bool(host.openFile)},
        {"newDocument", bool(host.newDocument)}, {"saveDocument", bool(host.saveDocument)},
        {"importFile", bool(host.importFile)}, {"importFileConfigured", bool(host.importFileConfigured)},
        {"waitIdle", bool(host.waitIdle)}, {"saveDocumentAs", bool(host.saveDocumentAs)},
        {"exportToLibrary", bool(host.exportToLibrary)}, {"searchLibrary", bool(host.searchLibrary)},
        {"placeLibraryItem", bool(host.placeLibraryItem)}, {"importLibraryItem", bool(host.importLibraryItem)},
        {"pickLibraryItem", bool(host.pickLibraryItem)}, {"registerTool", bool(host.registerTool)},
        {"unregisterTool", bool(host.unregisterTool)}, {"editText", bool(host.editText)},
        {"exportSheetsPdf", bool(host.exportSheetsPdf)}, {"planImport", bool(host.planImport)},
    };
    // Eleven rows of two make 22. A callback added to the table needs this number raised with it.
    ASSERT_EQ(filled.size(), 22u);
    for (const auto &[name, set] : filled)
        EXPECT_TRUE(set) << name;
    EXPECT_EQ(host.activeDocument(), window->document());
    EXPECT_EQ(Scripting::ScriptManager::instance().document(), window->document());
    // Only truss picks open anything; others answer at once.
    EXPECT_FALSE(host.pickLibraryItem(QStringLiteral("Lighting Device")).has_value());
    // The query holds only blanks and so filters nothing; it is the type, which no item has, that
    // leaves the result empty.
    EXPECT_TRUE(host.searchLibrary(QStringLiteral("   "), QStringLiteral("no such type")).isEmpty());

    // A path another tab shows cannot be saved over; the reason is posted.
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.VRO"));
    QString error;
    ASSERT_TRUE(window->saveDocumentAs(first, &error)) << error.toStdString();
    // The new document gets its own tab, so the path just saved now belongs to a tab that is not
    // the active one. That is the situation in which saving over it is refused.
    window->onNewDocument();
    EXPECT_FALSE(host.saveDocumentAs(first));
    ASSERT_NE(window->windowChrome().overlay(), nullptr);
    EXPECT_TRUE(window->windowChrome().overlay()->shownTextValue().startsWith(QStringLiteral("Save As failed: ")))
        << window->windowChrome().overlay()->shownTextValue().toStdString();

    delete window;
    EXPECT_EQ(host.activeDocument(), nullptr);
    EXPECT_EQ(Scripting::ScriptManager::instance().document(), nullptr);
    EXPECT_TRUE(host.selection().isEmpty());
    // Calls without a result have nothing to compare. They are made to show that they return with
    // no window behind them.
    host.setSelection({UniqueId()});
    host.showStatus(QStringLiteral("gone"));
    host.showError(QStringLiteral("gone"));
    EXPECT_FALSE(host.openFile(first));
    host.newDocument();
    host.saveDocument();
    EXPECT_FALSE(host.importFile(first));
    host.importFileConfigured(first, false, {});
    // With no window the plan carries neither a refusal text nor a finish step, so a caller has to
    // cope with both being empty.
    const Scripting::ImportPlan plan = host.planImport(first, false, {});
    EXPECT_TRUE(plan.refusal.isEmpty());
    EXPECT_FALSE(plan.finish);
    host.waitIdle();
    EXPECT_FALSE(host.saveDocumentAs(first));
    EXPECT_EQ(host.exportToLibrary(UniqueId()), QStringLiteral("The window is gone."));
    EXPECT_TRUE(host.searchLibrary(QString(), QString()).isEmpty());
    EXPECT_TRUE(host.placeLibraryItem(QStringLiteral("s"), QStringLiteral("i"), QPointF()).isNull());
    EXPECT_TRUE(host.importLibraryItem(QStringLiteral("s"), QStringLiteral("i")).isNull());
    EXPECT_FALSE(host.pickLibraryItem(QStringLiteral("Straight Truss")).has_value());
    auto tool = std::make_unique<CountedTool>();
    // Ownership moves into registerTool. When the window is gone the call returns null, and the
    // tool must then be destroyed by the callee, as the caller no longer holds it; the guard
    // turning null proves that.
    QPointer<Tool> guard(tool.get());
    EXPECT_EQ(host.registerTool(std::move(tool), QStringLiteral("Scripts")), nullptr);
    EXPECT_TRUE(guard.isNull());
    host.unregisterTool(nullptr);
    host.editText(UniqueId());
    EXPECT_EQ(host.exportSheetsPdf({{UniqueId(), first}}, 150), QStringLiteral("no application host"));
    // A runner whose window went runs without a document and reveals nothing.
    const mcp::McpPythonResult run = ui::runAutomationPython(QPointer<MainWindow>(), QStringLiteral("6 * 7"), {});
    EXPECT_TRUE(run.ok) << run.error.toStdString();
    // The value is the text of the script's last expression, here 6 * 7, and needs no document.
    EXPECT_EQ(run.value, QStringLiteral("42"));
}

// A library of four items in two folders, for the script's searches.
class FixedSource : public LibrarySource
{
public:
    QString sourceId() const override { return QStringLiteral("fixed-test"); }
    QString displayName() const override { return QStringLiteral("Fixed"); }
    QStringList folders() const override { return {QString(), QStringLiteral("Rigs")}; }
    // The folder asked for is stamped on each item made. The empty name is the root, and a folder
    // that is not known gives an empty list.
    QList<LibraryItem> items(const QString &folder) const override
    {
        const auto item = [&](const char *id, const char *name, const char *type, QStringList tags) {
            LibraryItem made;
            made.id = QString::fromLatin1(id);
            made.sourceId = sourceId();
            made.name = QString::fromLatin1(name);
            made.contentType = QString::fromLatin1(type);
            made.folder = folder;
            made.tags = std::move(tags);
            return made;
        };
        // The second item is named "Tri 3m" and has the letters "bo" only in its tag, in mixed
        // case. A search for them finds it only if tags are compared as well as names, and without
        // regard to case.
        if (folder.isEmpty())
            return {item("a", "Box Truss 2m", "Straight Truss", {}), item("b", "Tri 3m", "Straight Truss", {"BOlted"})};
        if (folder == QLatin1String("Rigs"))
            return {item("c", "Spot", "Lighting Device", {"box", "warm"}), item("d", "Ladder", "Straight Truss", {"ladder"})};
        return {};
    }
};

// One known source is added to the panel, and the searches run through the host callback that
// scripts use. The cases cover trimming, case, tags and type, and the rest checks that no source
// is left out and that the fields of a hit are filled.
TEST_F(Bridge, LibrarySearchFiltersEverySourceOfThePanel)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);
    ASSERT_NE(window.sidePanels().library(), nullptr);
    window.sidePanels().library()->addLibrarySource(std::make_shared<FixedSource>());
    const Scripting::ScriptHost &host = Scripting::host();

    // The panel may hold other sources, so hits are narrowed to the fixed one before they are
    // compared. The order of the hits is kept, and the cases depend on it.
    const auto fixedIds = [&host](const QString &query, const QString &type) {
        QStringList ids;
        for (const Scripting::LibraryHit &hit : host.searchLibrary(query, type))
            if (hit.source == QLatin1String("fixed-test"))
                ids << hit.id;
        return ids;
    };
    struct Case
    {
        const char *what;
        QString query;
        QString type;
        QStringList ids;
    };
    // In the second case " bo " is trimmed to "bo". It matches "Box Truss 2m" by name and the item
    // tagged "BOlted", while "Spot" with its tag "box" drops out because of its type, which leaves
    // a and b.
    const std::vector<Case> cases = {
        {"blank query, any type: everything, root first", QStringLiteral("   "), QString(), {"a", "b", "c", "d"}},
        {"type in another case, letters of a name or a tag", QStringLiteral(" bo "), QStringLiteral("straight truss"), {"a", "b"}},
        {"a tag matches as well as a name", QStringLiteral("BOX"), QString(), {"a", "c"}},
        {"type alone", QString(), QStringLiteral("LIGHTING DEVICE"), {"c"}},
        {"nothing matches", QStringLiteral("zzz"), QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fixedIds(c.query, c.type), c.ids) << c.what;
    // Every source of the panel is searched, in its order.
    int everything = 0;
    // Entries in the source list may be null and then count as no items. An empty query with an
    // empty type must return exactly the sum of the others.
    for (LibrarySource *source : window.sidePanels().library()->librarySources())
        everything += source ? int(source->allItems().size()) : 0;
    EXPECT_EQ(host.searchLibrary(QString(), QString()).size(), everything);
    const QList<Scripting::LibraryHit> spot = host.searchLibrary(QStringLiteral("warm"), QString());
    // Stops the test before front() is called on an empty list. This search is not narrowed to the
    // fixed source, so the tag "warm" must be unique across the whole panel.
    ASSERT_EQ(spot.size(), 1);
    EXPECT_EQ(spot.front().id, QStringLiteral("c"));
    EXPECT_EQ(spot.front().name, QStringLiteral("Spot"));
    EXPECT_EQ(spot.front().type, QStringLiteral("Lighting Device"));
    EXPECT_EQ(spot.front().folder, QStringLiteral("Rigs"));
    EXPECT_EQ(spot.front().tags, (QStringList{"box", "warm"}));
}

// The scripts here act on the window through vro.app. Messages have to be on the overlay when the
// run returns, whereas a new document is only a request that is carried out after the run, and
// only if the run succeeded.
TEST_F(Bridge, ScriptMessagesShowOnTheOverlayAndANewDocumentWaitsForTheRun)
{
    std::unique_ptr<MainWindow> window(new MainWindow);
    Scripting::installScriptingUi(window.get());
    ASSERT_NE(window->windowChrome().overlay(), nullptr);
    // Prepends the import, so the snippets can use vro at once. The document is read from the
    // window at each call, because an earlier run may have replaced it.
    const auto run = [&window](const char *code) {
        return Scripting::runScript(window->document(), QStringLiteral("import vro\n") + QLatin1String(code),
                                     Scripting::RunOptions());
    };
    struct Case
    {
        const char *code;
        QString shown;
    };
    const std::vector<Case> messages = {
        {"vro.app.status('Plotting the rig')", QStringLiteral("Plotting the rig")},
        {"vro.app.error('The truss is overloaded')", QStringLiteral("The truss is overloaded")},
    };
    for (const Case &c : messages) {
        const Scripting::ScriptResult result = run(c.code);
        ASSERT_TRUE(result.ok) << c.code << ": " << result.error.toStdString();
        EXPECT_EQ(window->windowChrome().overlay()->shownTextValue(), c.shown) << c.code;
    }

    Document *before = window->document();
    const QPointer<Document> guard(before);
    // The new document is asked for before the error is raised, so the request is already pending
    // when the run fails and has to be dropped.
    const Scripting::ScriptResult failed = run("vro.app.new()\nraise KeyError('stop')\n");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(window->document(), before) << "a failed run starts no document";
    // The script itself asserts that vro.doc() is unchanged after vro.app.new(). A switch in the
    // middle of the run would make the run fail.
    const Scripting::ScriptResult made = run("d = vro.doc()\nvro.app.new()\nassert vro.doc() == d, 'not during the run'\n");
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // The old document may have been deleted and the new one given the same address, in which case
    // the pointers would compare equal. The guard is asked first for that reason.
    EXPECT_TRUE(guard.isNull() || window->document() != before) << "the new document came after the run";
}

// Registering takes over the tool and hands back a plain pointer to the same object. That pointer
// serves to unregister it, which destroys the tool, so it must not be used afterwards.
TEST_F(Bridge, ScriptedToolsGoThroughTheWindowsToolbox)
{
    MainWindow window;
    Scripting::installScriptingUi(&window);
    auto tool = std::make_unique<CountedTool>();
    QPointer<Tool> guard(tool.get());
    Tool *registered = Scripting::host().registerTool(std::move(tool), QStringLiteral("Lighting"));
    ASSERT_EQ(registered, guard.data());
    Scripting::host().unregisterTool(registered);
    EXPECT_TRUE(guard.isNull());
}

// A tool class defined in Python must turn up as a real tool in the design workbench and disappear
// from it when it is unregistered. The search through the tool sets is repeated at each stage, as
// a pointer found earlier may be dead.
TEST_F(Bridge, PythonToolsLandInTheToolboxAndLeaveIt)
{
    MainWindow window;
    Scripting::installScriptingUi(&window);
    auto placed = [&window]() -> Tool * {
        for (ToolSet *set : window.designWorkbench->toolSets())
            for (Tool *tool : set->tools())
                if (tool->text() == QLatin1String("Window Tool"))
                    return tool;
        return nullptr;
    };
    // The class is registered twice in one run on purpose. The second registration has to replace
    // the first, which the count of tools with that text checks below.
    const Scripting::ScriptResult made = Scripting::runScript(
        window.document(),
        QStringLiteral("class W(vro.Tool):\n    name = 'Window Tool'\n    toolset = 'Lighting'\nvro.register_tool(W)\n"
                       "vro.register_tool(W)\n"),
        QString());
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    QPointer<Tool> tool = placed();
    ASSERT_TRUE(tool);
    // The id is made of "session" and the tool's name with its blank turned into an underscore:
    // "Window Tool" becomes session.Window_Tool. The Python side and the toolbox must agree on one
    // object.
    EXPECT_EQ(tool.data(), Scripting::tools::find(QStringLiteral("session.Window_Tool")));
    int copies = 0;
    for (ToolSet *set : window.designWorkbench->toolSets())
        for (Tool *each : set->tools())
            copies += each->text() == QLatin1String("Window Tool") ? 1 : 0;
    EXPECT_EQ(copies, 1); // registering again replaced the first
    const Scripting::ScriptResult gone =
        Scripting::runScript(window.document(), QStringLiteral("assert vro.unregister_tool('session.Window_Tool')"), QString());
    ASSERT_TRUE(gone.ok) << gone.error.toStdString();
    // Unregistering by id has to destroy the tool, not merely take it out of its tool set.
    EXPECT_TRUE(tool.isNull());
    EXPECT_EQ(placed(), nullptr);
}

TEST_F(Bridge, WindowLabelsNameTitlesOrClasses)
{
    struct Case
    {
        const char *what;
        QString title;
        bool dialog;
        QString expected;
    };
    // Qt uses "[*]" in a title as the place for the modified mark. Removing it from "Layout Editor
    // [*]" leaves a trailing blank, which the label keeps. A title that is blank after the removal
    // falls back to the class name.
    const std::vector<Case> cases = {
        {"plain title", QStringLiteral("Preferences"), true, QStringLiteral("the 'Preferences' window")},
        {"placeholder kept blank", QStringLiteral("Layout Editor [*]"), false,
         QStringLiteral("the 'Layout Editor ' window")},
        {"blank title", QStringLiteral("   "), true, QStringLiteral("a QDialog window")},
        {"only placeholder", QStringLiteral("[*]"), false, QStringLiteral("a QMainWindow window")},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> widget;
        if (c.dialog)
            widget = std::make_unique<QDialog>();
        else
            widget = std::make_unique<QMainWindow>();
        widget->setWindowTitle(c.title);
        EXPECT_EQ(ui::windowLabel(widget.get()), c.expected) << c.what;
    }
}

// Each case puts the application into a state in which a request must be turned away, checks the
// reason and the refusal, and then ends the state. A hook counts the runs that start, so a script
// that ran and was rolled back would still be noticed.
TEST_F(Bridge, BusyWindowRefusesBeforeAnyPythonRuns)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);
    Document *document = window.document();
    ASSERT_TRUE(document);
    int runs = 0;
    Scripting::setRunHooks([&runs] { ++runs; }, {});
    // The %1 takes the reason of the case, and the whole sentence is compared, because it is the
    // text the client receives.
    const QString busy = QStringLiteral(
        "VRO Quillet is busy: %1. Ask the user to close it or finish that edit, then try again. Nothing was run.");

    struct Case
    {
        const char *what;
        // Opening and closing are kept together: the opener returns a function that owns the
        // clean-up of what was opened. It is called in the same pass of the loop, so the plain
        // pointers it captures are still valid.
        std::function<std::function<void()>()> open; // returns the closer
        QString reason;
    };
    const std::vector<Case> cases = {
        {"modal dialog",
         [] {
             auto *dialog = new QDialog;
             dialog->setWindowTitle(QStringLiteral("Preferences"));
             dialog->setWindowModality(Qt::ApplicationModal);
             // show() returns at once, where exec() would hold the test here until someone closed
             // the dialog.
             dialog->show();
             return [dialog] { delete dialog; };
         },
         QStringLiteral("the 'Preferences' window is open")},
        {"context menu",
         [&window] {
             auto *menu = new QMenu(&window);
             menu->addAction(QStringLiteral("Copy"));
             menu->popup(window.geometry().center());
             return [menu] { delete menu; };
         },
         QStringLiteral("a popup or menu is open")},
        {"mouse held",
         [&window] {
             // The press goes to the window handle and so takes the path of real input, which
             // makes Qt regard the button as held. It stays held until the matching release, so
             // the closer must run before the next case.
             QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
             return [&window] { QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40)); };
         },
         QStringLiteral("a mouse drag is in progress")},
        {"floating editor window",
         [] {
             auto *editor = new QMainWindow;
             editor->setWindowTitle(QStringLiteral("Layout Editor [*]"));
             editor->show();
             return [editor] { delete editor; };
         },
         QStringLiteral("the 'Layout Editor ' window is open")},
        {"untitled dialog",
         [] {
             auto *dialog = new QDialog;
             dialog->show();
             return [dialog] { delete dialog; };
         },
         QStringLiteral("a QDialog window is open")},
    };
    const QStringList undoBefore = document->undoStackNames();
    const int objectsBefore = objectCount(document);
    for (const Case &c : cases) {
        const std::function<void()> close = c.open();
        EXPECT_EQ(ui::busyReason(&window), c.reason) << c.what;
        const mcp::McpPythonResult result = ui::runAutomationPython(
            QPointer<MainWindow>(&window), QStringLiteral("vro.add_line(0, 0, 100, 0)"), QStringLiteral("Draw"));
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.error, busy.arg(c.reason)) << c.what;
        // A refusal carries only an error. Output or a value would suggest that part of the script
        // had run.
        EXPECT_TRUE(result.output.isEmpty() && result.value.isEmpty()) << c.what;
        close();
        // The reason must vanish as soon as the state ends. Otherwise the next case would be
        // refused for the reason of this one.
        EXPECT_TRUE(ui::busyReason(&window).isEmpty()) << c.what << ": " << ui::busyReason(&window).toStdString();
    }
    // Five requests were refused, and the hook must not have been called for any of them.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(document->undoStackNames(), undoBefore);
    EXPECT_EQ(objectCount(document), objectsBefore);

    // A hidden editor window is no reason to wait.
    QMainWindow hidden;
    hidden.setWindowTitle(QStringLiteral("Hidden"));
    EXPECT_TRUE(ui::busyReason(&window).isEmpty());
    // The counterpart to the refusals: the same script with nothing in the way runs once and adds
    // its line. This shows that the counter and the script work, so the zero above means
    // something.
    const mcp::McpPythonResult ran =
        ui::runAutomationPython(QPointer<MainWindow>(&window), QStringLiteral("vro.add_line(0, 0, 100, 0)"), {});
    EXPECT_TRUE(ran.ok) << ran.error.toStdString();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(objectCount(document), objectsBefore + 1);
}

// A save the AI client's script asks for opens no dialog: nobody at the
// window waits for one, and it would hold the request and every other
// client. The client hears what failed instead; its changes stay.
TEST_F(Bridge, AutomationSavesAnswerTheClientInsteadOfOpeningADialog)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Any dialog that opens is noted and closed, so an old fault shows as a
    // failure here rather than a test that never ends.
    QStringList dialogs;
    // A dialog that runs its own event loop would block the test inside the call. The timer still
    // fires in that loop and rejects the dialog, which lets the call return.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogs << ui::windowLabel(dialog);
            dialog->reject();
        }
    });
    watch.start();
    const QString saved = dir.filePath(QStringLiteral("saved.VRO"));
    // An ordinary empty file that one case uses as if it were a folder. Nothing can be created
    // below it, so saving there has to fail.
    QFile blocker(dir.filePath(QStringLiteral("a file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Declared outside the table because one case takes the lock and the next releases it.
    Sqlite lock;
    const QString notSaved = QStringLiteral("The script ran and its changes are in the drawing, but it was not saved. ");
    struct Case
    {
        const char *name;
        std::function<void()> before;
        QString code;
        QString error; // empty: saved; else how the error begins
    };
    // The order matters. The first case starts an untitled drawing, the third gives it a file, the
    // fourth locks that file from a second connection, and the fifth lets go and saves to it
    // again.
    const std::vector<Case> cases = {
        {"an untitled drawing", [&] { window.onNewDocument(); }, QStringLiteral("vro.doc().save()"),
         notSaved + QStringLiteral("Save failed: the drawing has no file yet; save it under a name with "
                                   "doc.save_as(path).")},
        {"a name in a folder that is a file", {},
         QStringLiteral("vro.doc().save_as(%1)").arg(QLatin1Char('\'') + dir.filePath(QStringLiteral("a file/x.VRO"))
                                                     + QLatin1Char('\'')),
         notSaved + QStringLiteral("Save As failed: ")},
        {"a name that can be written", {},
         QStringLiteral("vro.doc().save_as('%1')").arg(saved), QString()},
        {"a file another program holds locked",
         [&] {
             ASSERT_TRUE(lock.open(saved, Sqlite::OpenMode::ReadWrite));
             // While one SQLite connection holds an exclusive transaction, others cannot write to
             // the file, so the save has to fail although path and folder are fine.
             ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
         },
         QStringLiteral("vro.doc().save()"), notSaved + QStringLiteral("Save failed: ")},
        {"the same file let go", [&] { lock.close(); }, QStringLiteral("vro.doc().save()"), QString()},
    };
    for (const Case &c : cases) {
        if (c.before)
            c.before();
        // Fetched after the preparation, which may have put another document into the window.
        Document *document = window.document();
        ASSERT_NE(document, nullptr) << c.name;
        const int objects = objectCount(document);
        // Each script draws a line before it saves. The line tells a failed save, which keeps the
        // change, from a failed script, which would have taken it back.
        const mcp::McpPythonResult result = ui::runAutomationPython(
            QPointer<MainWindow>(&window), QStringLiteral("vro.add_line(0, 0, 100, 0)\n") + c.code, {});
        EXPECT_TRUE(dialogs.isEmpty()) << c.name << ": " << dialogs.join(QStringLiteral(", ")).toStdString();
        dialogs.clear();
        EXPECT_EQ(result.ok, c.error.isEmpty()) << c.name << ": " << result.error.toStdString();
        EXPECT_TRUE(result.error.startsWith(c.error)) << c.name << ": " << result.error.toStdString();
        // Every text starts with an empty one, so the comparison above proves nothing when a save
        // is expected to succeed. The error is checked to be empty separately.
        if (c.error.isEmpty())
            EXPECT_TRUE(result.error.isEmpty()) << c.name;
        // One more object whether the save succeeded or not. A failed save must not undo the
        // drawing.
        EXPECT_EQ(objectCount(window.document()), objects + 1) << c.name;
    }
    EXPECT_EQ(window.activeDocumentFilePath(), saved);
}

TEST_F(Bridge, AnAutomationRunSaysItIsRunningAndHowToStopIt)
{
    MainWindow window;
    StatusOverlay *overlay = window.windowChrome().overlay();
    ASSERT_NE(overlay, nullptr);
    const QString before = overlay->shownTextValue();
    QString during;
    // The notice is there only while the run lasts, and the test gets control back afterwards. The
    // hook is called as part of the run and copies the overlay's text at that point.
    Scripting::setRunHooks([&] { during = overlay->shownTextValue(); }, {});
    struct Case
    {
        const char *what;
        QString code;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"a run that succeeds", QStringLiteral("vro.add_line(0, 0, 100, 0)"), true},
        {"a run that fails", QStringLiteral("raise ValueError('no')"), false},
    };
    for (const Case &c : cases) {
        // Cleared so that the text of the previous case cannot stand in for a hook that was not
        // called.
        during.clear();
        const mcp::McpPythonResult result = ui::runAutomationPython(QPointer<MainWindow>(&window), c.code, {});
        EXPECT_EQ(result.ok, c.ok) << c.what << result.error.toStdString();
        EXPECT_EQ(during, QStringLiteral("The AI assistant is running Python. Press Esc to stop it.")) << c.what;
        // The earlier text has to come back after a failed run as well as after a successful one.
        EXPECT_EQ(overlay->shownTextValue(), before) << c.what << ": the notice goes with the run";
    }
}

// The undo step gets its name from the request's summary, or from the first line of the code when
// the summary is blank. Both the label function and the name of the step that a run really leaves
// are checked.
TEST_F(Bridge, AutomationStepsAreNamedAfterTheRequest)
{
    Document document;
    const QString draw = QStringLiteral("vro.add_line(0, 0, 10, 0)");
    // The lengths are exact. The drawing call has 25 characters and the comment sign with its
    // blanks 4, so 51 filler characters make 80; the line of sixty below needs 31.
    const QString longLine = draw + QStringLiteral("  # ") + QString(80 - draw.size() - 4, QLatin1Char('x'));
    ASSERT_EQ(longLine.size(), 80);
    const QString longSummary(100, QLatin1Char('s'));
    const QString sixty = draw + QStringLiteral("  # ") + QString(60 - draw.size() - 4, QLatin1Char('y'));
    struct Case
    {
        const char *what;
        QString code;
        QString summary;
        QString label;
    };
    // A code line of 80 characters is over the limit of 60 and is cut to 57 plus three dots, which
    // is 60 again. A line of exactly 60 stays whole, and a summary of 100 is not cut at all. If
    // the code's first line is empty, the label is run_python.
    const std::vector<Case> cases = {
        {"summary trimmed", draw, QStringLiteral("  Draw a line \n"), QStringLiteral("Draw a line")},
        {"long summary whole", draw, longSummary, longSummary},
        {"first line cut", longLine + QStringLiteral("\nx = 1"), QString(), longLine.left(57) + QStringLiteral("...")},
        {"sixty characters kept", sixty, QStringLiteral("  "), sixty},
        {"leading line feed", QStringLiteral("\n") + draw, QString(), QStringLiteral("run_python")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ui::automationLabel(c.code, c.summary), c.label) << c.what;
        const mcp::McpPythonResult result = ui::runAutomation(&document, c.code, c.summary, {});
        ASSERT_TRUE(result.ok) << c.what << ": " << result.error.toStdString();
        ASSERT_FALSE(document.undoStackNames().isEmpty()) << c.what;
        EXPECT_EQ(document.undoStackNames().last(), QStringLiteral("AI: ") + c.label) << c.what;
        // The prefix "AI: " takes 4 characters, so the summary of 100 gives a step name of 104.
        // This notices a name shortened on its way into the undo stack.
        EXPECT_EQ(document.undoStackNames().last().size(), 4 + c.label.size()) << c.what;
    }
}

// The first run only creates an object whose id later scripts use. After that the test checks what
// a successful run returns and reveals, that failing runs leave no trace, and that a transaction
// inside a script adds no step of its own.
TEST_F(Bridge, AutomationReturnsOutputValueAndErrorAndRevealsWhatItTouched)
{
    Document document;
    std::vector<QList<UniqueId>> reveals;
    auto record = [&reveals](const QList<UniqueId> &ids) { reveals.push_back(ids); };

    // str() turns the new line into its id as text. As the last expression of the script it comes
    // back in the result's value.
    mcp::McpPythonResult made = ui::runAutomation(&document, QStringLiteral("str(vro.add_line(0, 0, 10, 0))"), {}, record);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QString changedId = made.value.mid(1, made.value.size() - 2); // the repr's quotes
    ASSERT_FALSE(UniqueId::fromString(changedId).isNull()) << made.value.toStdString();
    // The first run has been recorded as well and would spoil the count of the next one.
    reveals.clear();

    // The script adds two objects and rotates an existing one, so three ids are expected in a
    // single reveal. print() feeds the output, while the last expression gives the value 2.
    const QString code = QStringLiteral("a = vro.add_line(0, 0, 100, 0)\n"
                                        "b = vro.add_line(0, 10, 100, 10)\n"
                                        "vro.doc().get('%1').rotate(30)\n"
                                        "print('drawn')\n"
                                        "len([a, b])\n")
                             .arg(changedId);
    const mcp::McpPythonResult result = ui::runAutomation(&document, code, QStringLiteral("Two lines"), record);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.output, QStringLiteral("drawn\n"));
    EXPECT_EQ(result.value, QStringLiteral("2"));
    EXPECT_TRUE(result.error.isEmpty());
    ASSERT_EQ(reveals.size(), 1u);
    EXPECT_EQ(reveals[0].size(), 3);
    EXPECT_TRUE(reveals[0].contains(UniqueId::fromString(changedId)));
    // A set drops duplicates. If its size still equals the length of the list, no id was listed
    // twice.
    EXPECT_EQ(QSet<UniqueId>(reveals[0].begin(), reveals[0].end()).size(), 3); // no repeats

    struct Failing
    {
        const char *what;
        QString code;
        QString inError;
    };
    const std::vector<Failing> failing = {
        {"raises", QStringLiteral("vro.add_line(0, 0, 5, 5)\n1 / 0\n"), QStringLiteral("ZeroDivisionError")},
        // The script's own block joins the request's step, so the later
        // error takes the block's work back too.
        {"block then raises",
         QStringLiteral("with vro.doc().transaction('Block'):\n    vro.add_line(0, 0, 5, 5)\n"
                        "vro.add_line(1, 1, 6, 6)\nraise ValueError('late')\n"),
         QStringLiteral("late")},
        {"deletes then raises",
         QStringLiteral("vro.doc().get('%1').delete()\nraise RuntimeError('after delete')\n").arg(changedId),
         QStringLiteral("after delete")},
    };
    for (const Failing &f : failing) {
        // Taken again for each case, so that something left behind by one failure is not blamed on
        // the next.
        const QStringList undo = document.undoStackNames();
        const int objects = objectCount(&document);
        reveals.clear();
        const mcp::McpPythonResult failed = ui::runAutomation(&document, f.code, {}, record);
        EXPECT_FALSE(failed.ok) << f.what;
        EXPECT_TRUE(failed.error.contains(f.inError)) << f.what << ": " << failed.error.toStdString();
        EXPECT_EQ(document.undoStackNames(), undo) << f.what;
        EXPECT_EQ(objectCount(&document), objects) << f.what;
        EXPECT_TRUE(reveals.empty()) << f.what;
    }
    // The last failing script deleted this object before it raised, so finding it shows that the
    // deletion was rolled back. An unchanged count alone would not say which object is there.
    EXPECT_NE(document.objectById(UniqueId::fromString(changedId)), nullptr);

    // A block that succeeds is no step of its own.
    const QStringList undo = document.undoStackNames();
    const mcp::McpPythonResult block = ui::runAutomation(
        &document, QStringLiteral("with vro.doc().transaction('Block'):\n    vro.add_line(0, 0, 5, 5)\nNone\n"),
        QStringLiteral("One step"), record);
    ASSERT_TRUE(block.ok) << block.error.toStdString();
    // The script ends with None, which yields an empty value and not the word "None".
    EXPECT_TRUE(block.value.isEmpty());
    EXPECT_EQ(document.undoStackNames(), undo + QStringList{QStringLiteral("AI: One step")});
}

// Topics are checked before any Python runs, which the run counter shows. The valid ones are then
// compared with a direct call of the same help function.
TEST_F(Bridge, DocsTopicsOutsideDottedNamesNeverReachPython)
{
    int runs = 0;
    Scripting::setRunHooks([&runs] { ++runs; }, {});
    const QString unknown =
        QStringLiteral("Unknown topic. Try docs('index'), docs('ops.rigging') or docs('conventions').");
    // Each topic holds something a dotted name may not: quotes, brackets, blanks, a line feed, a
    // backslash, a hyphen or a letter outside ASCII. The first would end the whole test process if
    // it were ever executed.
    const QStringList hostile = {
        QStringLiteral("index'); import os; os._exit(3) #"), QStringLiteral("a;b"), QStringLiteral("a b"),
        QStringLiteral("print(1)"), QStringLiteral("\"index\""), QStringLiteral("ops.rigging\nx"),
        QStringLiteral("ops\\rigging"), QStringLiteral("ops-rigging"), QStringLiteral("t\u00f6pic"),
    };
    for (const QString &topic : hostile)
        EXPECT_EQ(ui::automationDocs(topic), unknown) << topic.toStdString();
    EXPECT_EQ(runs, 0);

    const QString index = ui::automationDocs(QString());
    // An empty topic means the index and takes exactly one run, which also proves that the hook
    // was counting during the refusals.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(index.isEmpty());
    EXPECT_FALSE(index.startsWith(QStringLiteral("Unknown topic.")));
    EXPECT_FALSE(index.endsWith(QLatin1Char('\n')));
    // Runs without a document, since help needs none. The empty end keeps print() from adding a
    // line feed, so the output can be compared with the index as it is.
    const mcp::McpPythonResult direct =
        ui::runAutomation(nullptr, QStringLiteral("print(vro._vro_help_text(None), end='')"), {}, {});
    EXPECT_EQ(index, direct.output);
    EXPECT_EQ(ui::automationDocs(QStringLiteral("index")), index);
    // Blanks around a topic are trimmed before it is checked, unlike a blank inside one, which
    // makes it unknown.
    EXPECT_EQ(ui::automationDocs(QStringLiteral(" index ")), index);
    const QString conventions = ui::automationDocs(QStringLiteral("conventions "));
    EXPECT_FALSE(conventions.isEmpty());
    EXPECT_NE(conventions, index);
    EXPECT_FALSE(conventions.startsWith(QStringLiteral("Unknown topic.")));
}

// The menu goes before the last entry titled exactly "&Help", and to the end if there is none.
TEST_F(Bridge, ScriptsMenuSitsBeforeTheLastHelp)
{
    struct Case
    {
        const char *what;
        QStringList menus;
        QStringList expected;
    };
    // With File, Help, Tools, Help the new menu lands fourth, before the second Help. "Help"
    // without its ampersand is a different title, so there the menu goes to the end.
    const std::vector<Case> cases = {
        {"before help", {"&File", "&Edit", "&Help"}, {"&File", "&Edit", "&Scripts", "&Help"}},
        {"no help yet", {"&File", "&Edit"}, {"&File", "&Edit", "&Scripts"}},
        {"the last help", {"&File", "&Help", "&Tools", "&Help"}, {"&File", "&Help", "&Tools", "&Scripts", "&Help"}},
        {"title only close to help", {"&File", "Help"}, {"&File", "Help", "&Scripts"}},
        {"empty bar", {}, {"&Scripts"}},
    };
    for (const Case &c : cases) {
        QMenuBar bar;
        for (const QString &title : c.menus)
            bar.addMenu(title);
        QMenu menu(QStringLiteral("&Scripts"));
        ui::insertBeforeHelp(&bar, &menu);
        QStringList titles;
        for (QAction *action : bar.actions())
            titles << action->menu()->title();
        EXPECT_EQ(titles, c.expected) << c.what;
    }
}

// The requests go through a real socket to the window's own server, so the path from the JSON
// message to the document is covered. The refusals and roll-backs checked with direct calls
// elsewhere must look the same from outside.
TEST_F(Bridge, RunPythonDocsAndCheckOverLoopbackThroughTheRealRunner)
{
    MainWindow window;
    Scripting::installScriptingUi(&window);
    Document *document = window.document();
    ASSERT_TRUE(document);
    mcp::McpServer *server = window.mcpService()->server();
    // Listening on port 0 makes the system pick a free port. The probe closes at the end of each
    // pass and so frees it for the server. Ports from 65000 up are passed over, which leaves
    // numbers above the base, and after 50 attempts without a port the test stops.
    quint16 base = 0;
    for (int attempt = 0; attempt < 50 && !base; ++attempt) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0) && probe.serverPort() < 65000)
            base = probe.serverPort();
    }
    ASSERT_TRUE(base && server->start(base)) << server->lastError().toStdString();
    // Port and token are read back from the running server instead of assuming that it took the
    // base port.
    const quint16 port = server->config().port;
    const QString token = server->config().token;
    int id = 0;
    // Sends one tool call with a fresh id and returns the result object. The HTTP status is 200
    // even if the tool fails, as the failure is reported inside the result by isError.
    auto call = [&](const QString &tool, const QJsonObject &arguments) {
        const QJsonObject request{{"jsonrpc", "2.0"},
                                  {"id", ++id},
                                  {"method", "tools/call"},
                                  {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}};
        const test::HttpReply reply =
            test::exchange(port, test::postBytes(QJsonDocument(request).toJson(QJsonDocument::Compact), token));
        EXPECT_EQ(reply.status, 200) << tool.toStdString();
        return reply.json().value("result").toObject();
    };
    // A result may carry several content items. Their texts are joined, so the checks don't depend
    // on how the answer is divided.
    auto textOf = [](const QJsonObject &result) {
        QString all;
        for (const QJsonValue &item : result.value("content").toArray())
            all += item.toObject().value("text").toString();
        return all;
    };

    const int objects = objectCount(document);
    const QJsonObject ran = call("run_python", {{"code", "vro.add_line(0, 0, 100, 0)\n21 * 2"}, {"summary", "Draw"}});
    EXPECT_FALSE(ran.value("isError").toBool()) << textOf(ran).toStdString();
    EXPECT_TRUE(textOf(ran).contains(QStringLiteral("42"))) << textOf(ran).toStdString();
    EXPECT_EQ(objectCount(document), objects + 1);
    ASSERT_FALSE(document->undoStackNames().isEmpty());
    EXPECT_EQ(document->undoStackNames().last(), QStringLiteral("AI: Draw"));

    const QStringList undo = document->undoStackNames();
    // The script draws before it raises. The client gets the error, and the line must be gone
    // together with its undo step.
    const QJsonObject raised = call("run_python", {{"code", "vro.add_line(0, 0, 1, 1)\nraise KeyError('nope')"}});
    EXPECT_TRUE(raised.value("isError").toBool());
    EXPECT_TRUE(textOf(raised).contains(QStringLiteral("nope"))) << textOf(raised).toStdString();
    EXPECT_EQ(document->undoStackNames(), undo);
    EXPECT_EQ(objectCount(document), objects + 1);

    const QJsonObject docs = call("docs", {{"topic", "index"}});
    EXPECT_FALSE(docs.value("isError").toBool()) << textOf(docs).toStdString();
    EXPECT_EQ(textOf(docs), ui::automationDocs(QStringLiteral("index")));
    const QJsonObject badTopic = call("docs", {{"topic", "x'); import os #"}});
    EXPECT_TRUE(textOf(badTopic).startsWith(QStringLiteral("Unknown topic."))) << textOf(badTopic).toStdString();

    // What the check finds is left open. It must answer with some text, and not with the notice
    // that the tool is unavailable.
    const QJsonObject check = call("check", {});
    EXPECT_FALSE(textOf(check).contains(QStringLiteral("not available"))) << textOf(check).toStdString();
    EXPECT_FALSE(textOf(check).isEmpty());
    server->stop();
}

// The menu is read empty, then with scripts and plug-ins in different states, and finally used.
// Lookups go by the visible text, so a changed caption shows up here. Successful runs only write
// to the overlay, while a failed one also opens the console.
TEST_F(Bridge, ScriptsMenuListsEverythingAndReportsRunsOnTheOverlay)
{
    MainWindow window;
    QMenu *menu = shownWithScripting(window);
    ASSERT_NE(menu, nullptr);
    // The disabled line stands in for the scripts while there are none. Without plug-ins there is
    // no Plugins entry either.
    EXPECT_EQ(entries(menu), (QStringList{"Python &Console", "&Run Script File\u2026", "--",
                                          "No scripts in the scripts folder [off]", "--", "Re&load Scripts",
                                          "Open Scripts &Folder"}));

    const QString dir = scripts.path();
    writeFile(dir + QStringLiteral("/ok.py"), "vro.add_line(0, 0, 100, 0)\n");
    writeFile(dir + QStringLiteral("/bad.py"), "raise ValueError('broken on purpose')\n");
    // Three plug-ins cover the states to be shown: "tools" loads and registers a command, "broken"
    // raises while it is imported, and "plain" loads and is then disabled.
    writeFile(dir + QStringLiteral("/tools/plugin.json"), R"({"name": "Tools", "version": "1.2", "description": "Tidy things"})");
    writeFile(dir + QStringLiteral("/tools/__init__.py"),
              "import vro\n"
              "def register():\n"
              "    vro.register_command('Tidy', lambda: vro.add_line(0, 0, 5, 5))\n");
    writeFile(dir + QStringLiteral("/broken/plugin.json"), R"({"name": "Broken"})");
    writeFile(dir + QStringLiteral("/broken/__init__.py"), "raise ImportError('no luck')\n");
    writeFile(dir + QStringLiteral("/plain/plugin.json"), R"({"name": "Plain"})");
    writeFile(dir + QStringLiteral("/plain/__init__.py"), "X = 1\n");
    Scripting::ScriptManager &manager = Scripting::ScriptManager::instance();
    manager.reload();
    // Comes after the reload, which is what makes the new folders known to the manager.
    manager.setPluginEnabled(QStringLiteral("plain"), false);
    EXPECT_EQ(entries(menu), (QStringList{"Python &Console", "&Run Script File\u2026", "--", "bad *", "ok *", "--",
                                          "Tidy *", "--", "&Plugins", "--", "Re&load Scripts",
                                          "Open Scripts &Folder"}));
    QMenu *plugins = menuEntry(menu, QStringLiteral("&Plugins"))->menu();
    ASSERT_NE(plugins, nullptr);
    EXPECT_TRUE(plugins->toolTipsVisible());
    EXPECT_FALSE(menu->toolTipsVisible());
    // A plug-in that failed stays checked, because the mark says that it is enabled, not that it
    // loaded. The text "Broken  (failed)" has two blanks, and the lookup by text needs both.
    EXPECT_EQ(entries(plugins), (QStringList{"Broken  (failed) [x] *", "Plain *", "Tools 1.2 [x] *"}));
    EXPECT_TRUE(menuEntry(plugins, QStringLiteral("Broken  (failed)"))->toolTip().contains(QStringLiteral("no luck")));
    EXPECT_EQ(menuEntry(plugins, QStringLiteral("Tools 1.2"))->toolTip(), QStringLiteral("Tidy things"));
    // Every opening rebuilds the menu; the submenu of the last build is the only one left.
    for (int i = 0; i < 3; ++i)
        entries(menu);
    // Fetched again, as the earlier pointer belongs to a build that has since been replaced.
    plugins = menuEntry(menu, QStringLiteral("&Plugins"))->menu();
    ASSERT_NE(plugins, nullptr);
    // Four builds have taken place since the plug-ins appeared. Submenus or actions that were not
    // deleted would pile up as children of the menu and raise these counts.
    EXPECT_EQ(menu->findChildren<QMenu *>().size(), 1);
    // Beside what the menus list, only the Scripts menu's own entry in the menu bar.
    EXPECT_EQ(menu->findChildren<QAction *>().size(), menu->actions().size() + plugins->actions().size() + 1);
    menuEntry(plugins, QStringLiteral("Plain"))->toggle();
    // The list is searched only if it holds three plug-ins. "plain" must then be loaded as well as
    // enabled, since ticking the entry has to do both.
    EXPECT_TRUE(manager.plugins.size() == 3 && [&] {
        for (const auto &plugin : manager.plugins)
            if (plugin.id == QLatin1String("plain"))
                return plugin.enabled && plugin.loaded;
        return false;
    }());

    StatusOverlay *overlay = window.windowChrome().overlay();
    ASSERT_NE(overlay, nullptr);
    Document *document = window.document();
    const int objects = objectCount(document);
    menuEntry(menu, QStringLiteral("ok"))->trigger();
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("ok finished."));
    EXPECT_EQ(objectCount(document), objects + 1);
    // The run may have changed what the menu lists, so it is rebuilt before the next entry is
    // looked up.
    entries(menu);
    menuEntry(menu, QStringLiteral("Tidy"))->trigger();
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("Tidy finished."));
    EXPECT_EQ(window.findChildren<PythonConsolePanel *>().size(), 0); // successes open nothing

    entries(menu);
    menuEntry(menu, QStringLiteral("bad"))->trigger();
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("bad failed \u2014 see the Python Console."));
    EXPECT_EQ(overlay->shownStateValue(), StatusOverlay::Error);
    const QList<PythonConsolePanel *> consoles = window.findChildren<PythonConsolePanel *>();
    ASSERT_EQ(consoles.size(), 1);
    // Held in a QPointer because the panel is closed below, and the test has to see that it is
    // really deleted.
    QPointer<PythonConsolePanel> console = consoles.first();
    EXPECT_TRUE(console->output()->toPlainText().contains(QStringLiteral("broken on purpose")));
    ASSERT_NE(console->floatingDockContainer(), nullptr);
    EXPECT_EQ(console->floatingDockContainer()->size(), QSize(720, 420));

    // Closed, it goes; the next request makes a new one at the first size.
    console->closeDockWidget();
    // The panel need not be deleted inside the close call, so events are given up to three seconds
    // to get it done.
    EXPECT_TRUE(test::waitUntil([&] { return console.isNull(); }, 3000));
    entries(menu);
    menuEntry(menu, QStringLiteral("Python &Console"))->trigger();
    const QList<PythonConsolePanel *> again = window.findChildren<PythonConsolePanel *>();
    ASSERT_EQ(again.size(), 1);
    ASSERT_NE(again.first()->floatingDockContainer(), nullptr);
    EXPECT_EQ(again.first()->floatingDockContainer()->size(), QSize(720, 420));
}

// Runs from the menu count under fixed names; the user's script, command
// and plug-in names never reach the usage counters.
TEST_F(Bridge, MenuRunsCountFixedNamesNeverTheUsersOwn)
{
    using telemetry::UsageMetrics;
    ASSERT_TRUE(UsageMetrics::enabled()); // tests run with counting on
    MainWindow window;
    Scripting::installScriptingUi(&window);
    QMenu *menu = scriptsMenu(&window);
    ASSERT_NE(menu, nullptr);
    const QString dir = scripts.path();
    writeFile(dir + QStringLiteral("/secret_client.py"), "vro.add_line(0, 0, 100, 0)\n");
    writeFile(dir + QStringLiteral("/secretplugin/plugin.json"), R"({"name": "Secret Plugin"})");
    writeFile(dir + QStringLiteral("/secretplugin/__init__.py"),
              "import vro\n"
              "def register():\n"
              "    vro.register_command('Secret Command', lambda: vro.add_line(0, 0, 5, 5))\n");
    Scripting::ScriptManager::instance().reload();
    entries(menu);
    // Discards what was counted while the window and menu were set up, so that the cases start
    // from nothing.
    UsageMetrics::take();
    struct Case
    {
        QString entry;
        const char *counter;
    };
    // A script file and a plug-in's command are counted under different fixed names. All the
    // user's names here contain "secret", so one search covers the keys.
    const Case cases[] = {
        {QStringLiteral("secret_client"), "script.file.run"},
        {QStringLiteral("Secret Command"), "script.command.run"},
    };
    for (const Case &c : cases) {
        entries(menu);
        QAction *action = menuEntry(menu, c.entry);
        ASSERT_NE(action, nullptr) << c.counter;
        // Each entry runs twice with the menu rebuilt in between, and the count must be 2. A
        // rebuild must neither lose a count nor add one.
        action->trigger();
        entries(menu);
        menuEntry(menu, c.entry)->trigger();
        const UsageMetrics::Counts counts = UsageMetrics::take();
        EXPECT_EQ(counts.value(QString::fromLatin1(c.counter)), 2u) << c.counter;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            EXPECT_FALSE(it.key().contains(QStringLiteral("secret"), Qt::CaseInsensitive)) << it.key().toStdString();
    }
    entries(menu);
    QMenu *plugins = menuEntry(menu, QStringLiteral("&Plugins"))->menu();
    ASSERT_NE(plugins, nullptr);
    menuEntry(plugins, QStringLiteral("Secret Plugin"))->trigger(); // unchecked: disabled
    const UsageMetrics::Counts counts = UsageMetrics::take();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_FALSE(it.key().contains(QStringLiteral("secret"), Qt::CaseInsensitive)) << it.key().toStdString();
}

// The pick blocks in a loop of its own until the popup is done, so a timer has to act on the popup
// from inside that loop. Each way of closing must let the call return without further help and
// leave no popup behind.
TEST_F(Bridge, TrussPickEndsHoweverThePopupGoes)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);
    TrussTool::Profile profile;
    profile.name = QStringLiteral("F34");
    struct Case
    {
        const char *what;
        std::function<void(TrussPickerPopup *)> act;
        bool picked;
    };
    const std::vector<Case> cases = {
        // The popup hides itself for the library without finishing.
        {"browse in library",
         [](TrussPickerPopup *popup) {
             for (QLabel *label : popup->findChildren<QLabel *>())
                 if (label->text().contains(QStringLiteral("Browse in Library")))
                     emit label->linkActivated(QStringLiteral("#"));
         },
         false},
        {"dismissed", [](TrussPickerPopup *popup) { popup->reject(); }, false},
        {"chosen",
         [&profile](TrussPickerPopup *popup) {
             // The signal delivers the choice and accept() closes the popup. The pick must return
             // what the signal carried.
             emit popup->trussChosen(QStringLiteral("src"), QStringLiteral("item"), profile, QStringLiteral("F34"));
             popup->accept();
         },
         true},
    };
    for (const Case &c : cases) {
        bool acted = false;
        int late = 0;
        QTimer driver;
        driver.setInterval(20);
        // The first tick that finds the popup visible performs the act of the case. If a later
        // tick still finds a popup, the pick did not end by itself, and that is counted.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *popup = window.findChild<TrussPickerPopup *>();
            if (!popup)
                return;
            if (!acted) {
                if (!popup->isVisible())
                    return;
                acted = true;
                c.act(popup);
            } else {
                // The pick should have returned already; finish it so the
                // test ends either way.
                ++late;
                popup->reject();
            }
        });
        driver.start();
        const std::optional<Scripting::LibraryPick> pick =
            Scripting::host().pickLibraryItem(QStringLiteral("straight TRUSS"));
        driver.stop();
        EXPECT_TRUE(acted) << c.what;
        // Any late tick means that only the reject() in the timer ended the pick.
        EXPECT_EQ(late, 0) << c.what;
        ASSERT_EQ(pick.has_value(), c.picked) << c.what;
        if (pick) {
            EXPECT_EQ(pick->hit.id, QStringLiteral("item"));
            EXPECT_EQ(pick->hit.source, QStringLiteral("src"));
            EXPECT_EQ(pick->hit.type, QStringLiteral("Straight Truss"));
            EXPECT_EQ(pick->profileJson, TrussTool::Profile::toGeometryJson(profile));
        }
        EXPECT_EQ(window.findChildren<TrussPickerPopup *>().size(), 0) << c.what;
    }

    // The window going while its popup is open takes the popup with it: the
    // pick ends with nothing and touches neither again.
    auto *doomed = new MainWindow;
    doomed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(doomed));
    Scripting::installScriptingUi(doomed);
    QPointer<MainWindow> alive(doomed);
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&alive] {
        // The timer may fire again after the deletion, so the window is tested before it is
        // searched.
        auto *popup = alive ? alive->findChild<TrussPickerPopup *>() : nullptr;
        if (popup && popup->isVisible())
            delete alive.data();
    });
    closer.start();
    const std::optional<Scripting::LibraryPick> orphaned =
        Scripting::host().pickLibraryItem(QStringLiteral("Straight Truss"));
    closer.stop();
    EXPECT_TRUE(alive.isNull()) << "the window was never closed under the popup";
    EXPECT_FALSE(orphaned.has_value());
}

// The script draws a line, waits in a truss pick and draws a second one. While it waits, the timer
// switches tabs, undoes or tries to close things. Afterwards both lines must be in the drawing the
// run began with, in a single undo step, and a drawing left in the other tab must be untouched.
TEST_F(Bridge, ARunWaitingInATrussPickKeepsItsDrawingAndItsOneStepWhateverTheWindowDoes)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString elsewhere = files.filePath(QStringLiteral("elsewhere.VRO"));
    {
        // This window only produces a file on disk. The scope ends it before the cases begin, so
        // that it is not around during the runs.
        MainWindow maker;
        QString error;
        ASSERT_TRUE(maker.saveDocumentAs(elsewhere, &error)) << error.toStdString();
    }
    const QString refusal =
        QStringLiteral("A script is still working on this drawing. Wait for it to end, or press Esc to stop it.");
    // The window holds the run's drawing in tab 0, which is active when the
    // run starts, and another one in tab 1.
    struct Case
    {
        const char *what;
        bool automation;
        std::function<void(MainWindow &)> act;
        bool refused;
        int tabs; // afterwards
        // The act changes the tabs or the window itself: a window of its own
        // (these come last, after the shared one is gone).
        bool ownWindow = false;
    };
    // The number of tabs follows from two at the start. Opening a file gives three, as the run's
    // drawing keeps its tab; closing the other tab leaves one, because closing the run's own is
    // refused.
    const std::vector<Case> cases = {
        {"switch to the other tab", false, [](MainWindow &w) { w.activateSession(1); }, false, 2},
        {"switch away and back", false,
         [](MainWindow &w) {
             w.activateSession(1);
             w.activateSession(0);
         },
         false, 2},
        {"undo", false, [](MainWindow &w) { w.onUndo(); }, true, 2},
        {"close its tab", false, [](MainWindow &w) { EXPECT_FALSE(w.closeSession(0)); }, true, 2},
        {"close its tab from the other one", false,
         [](MainWindow &w) {
             w.activateSession(1);
             EXPECT_FALSE(w.closeSession(0));
         },
         true, 2},
        {"automation request, switch to the other tab", true, [](MainWindow &w) { w.activateSession(1); }, false, 2},
        {"automation request, close its tab", true, [](MainWindow &w) { EXPECT_FALSE(w.closeSession(0)); }, true, 2},
        {"open a file over the untitled drawing", false,
         [&elsewhere](MainWindow &w) { EXPECT_TRUE(w.openFile(elsewhere, false)); }, false, 3, true},
        {"close the other tab, then its own, the last", false,
         [](MainWindow &w) {
             EXPECT_TRUE(w.closeSession(1));
             EXPECT_FALSE(w.closeSession(0));
         },
         true, 1, true},
        {"close the window", false, [](MainWindow &w) { EXPECT_FALSE(w.close()); }, true, 2, true},
    };
    // One line before the pick and one after it, so the second is drawn after the window has
    // changed. Both must still reach the same document.
    const QString code = QStringLiteral("vro.add_line(0, 0, 10, 0)\n"
                                        "vro.ui.pick_library_item('Straight Truss')\n"
                                        "vro.add_line(0, 0, 0, 10)\n");
    // The cases that leave both tabs and the window as they were share one
    // window; each starts on tab 0 with the overlay at rest, and its undo
    // below takes the run's step back.
    auto makeWindow = [] {
        auto made = std::make_unique<MainWindow>();
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        Scripting::installScriptingUi(made.get());
        made->onNewDocument();
        return made;
    };
    std::unique_ptr<MainWindow> shared;
    for (const Case &c : cases) {
        std::unique_ptr<MainWindow> own;
        if (c.ownWindow) {
            // The shared window is destroyed before a fresh one is built, so the two never exist
            // side by side.
            shared.reset();
            own = makeWindow();
        } else if (!shared) {
            shared = makeWindow();
        }
        MainWindow *const window = c.ownWindow ? own.get() : shared.get();
        ASSERT_TRUE(window->isVisible()) << c.what;
        // Earlier cases may have left the other tab active and a refusal on the overlay. Both are
        // reset, or a leftover message could pass for a new one.
        window->activateSession(0);
        window->windowChrome().overlay()->showReady();
        ASSERT_EQ(window->sessions().all().size(), 2u) << c.what;
        const QPointer<Document> running(window->document());
        // With tab 0 active, the document of tab 1 is held by its session as the parked one.
        const QPointer<Document> other(window->sessions().all()[1]->parkedDocument.get());
        ASSERT_TRUE(running && other) << c.what;
        const std::size_t runningBefore = running->objects().size();
        const std::size_t otherBefore = other->objects().size();
        const QStringList stepsBefore = running->undoStackNames();

        bool acted = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *popup = window->findChild<TrussPickerPopup *>();
            if (!popup)
                return;
            // The act runs once, when the popup is on screen and the script is surely waiting. The
            // popup is then rejected on this and later ticks until it has gone, so the script can
            // go on to its second line.
            if (!acted && popup->isVisible()) {
                acted = true;
                c.act(*window);
            }
            if (acted)
                popup->reject();
        });
        driver.start();
        bool ok = false;
        QString error;
        QString label;
        // Both ways of starting a script must hold on to the drawing. They name their step
        // differently: the request has no summary and takes the code's first line, the console
        // uses a fixed name.
        if (c.automation) {
            const mcp::McpPythonResult result = ui::runAutomationPython(QPointer<MainWindow>(window), code, {});
            ok = result.ok;
            error = result.error;
            label = QStringLiteral("AI: vro.add_line(0, 0, 10, 0)");
        } else {
            const Scripting::ScriptResult result = Scripting::ScriptManager::instance().runConsole(code);
            ok = result.ok;
            error = result.error;
            label = QStringLiteral("Python console");
        }
        driver.stop();
        EXPECT_TRUE(acted) << c.what;
        EXPECT_TRUE(ok) << c.what << ": " << error.toStdString();
        EXPECT_EQ(int(window->sessions().all().size()), c.tabs) << c.what;
        if (c.refused) {
            EXPECT_EQ(window->windowChrome().overlay()->shownTextValue(), refusal) << c.what;
        }
        if (c.what == std::string("close the window")) {
            EXPECT_TRUE(window->isVisible()) << c.what;
        }
        // Without the drawing the checks below would go through a null pointer, so the case is
        // recorded as failed and the loop moves on.
        if (!running) {
            ADD_FAILURE() << c.what << ": the run's drawing was closed under it";
            continue;
        }
        EXPECT_FALSE(running->hasActiveTransaction()) << c.what;
        EXPECT_EQ(running->objects().size(), runningBefore + 2) << c.what;
        EXPECT_EQ(running->undoStackNames(), stepsBefore + QStringList{label}) << c.what;
        // One case closes the other tab, and its document may be gone by now.
        if (other) {
            EXPECT_EQ(other->objects().size(), otherBefore) << c.what;
        }
        // Both lines are in the run's one step.
        running->undo();
        // A single undo has to remove both lines. It also returns the shared window's drawing to
        // its earlier state for the next case.
        EXPECT_EQ(running->objects().size(), runningBefore) << c.what;
    }
}

// "Run Script File…" asks for a Python file in the scripts folder and
// reports the run under "Script"; a cancelled dialog runs nothing.
TEST_F(Bridge, RunScriptFileAsksForAFileAndReportsItAsScript)
{
    MainWindow window;
    QMenu *menu = shownWithScripting(window);
    ASSERT_NE(menu, nullptr);
    QObject *host = window.findChild<QObject *>(QStringLiteral("scripting-ui-host"));
    ASSERT_NE(host, nullptr);
    // Compares the class name as text through the meta-object, so the test does not need the
    // class's declaration.
    EXPECT_STREQ(host->metaObject()->className(), "VRO::Scripting::ScriptingUiHost");

    // The files lie outside the scripts folder, so they can only be run by choosing them in the
    // dialog.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    writeFile(elsewhere.filePath(QStringLiteral("draw.py")), "vro.add_line(0, 0, 100, 0)\n");
    writeFile(elsewhere.filePath(QStringLiteral("broken.py")), "raise ValueError('from a file')\n");
    StatusOverlay *overlay = window.windowChrome().overlay();
    ASSERT_NE(overlay, nullptr);
    Document *document = window.document();
    struct Case
    {
        const char *what;
        QString file; // empty: the dialog is cancelled
        int added;
        QString shown; // empty: the overlay keeps what it showed
        bool console;
    };
    // The failing file comes last because it opens the console, which then stays. The cases before
    // it expect that there is none.
    const std::vector<Case> cases = {
        {"cancelled", QString(), 0, QString(), false},
        {"a file that draws", elsewhere.filePath(QStringLiteral("draw.py")), 1, QStringLiteral("Script finished."), false},
        {"a file that fails", elsewhere.filePath(QStringLiteral("broken.py")), 0,
         QStringLiteral("Script failed \u2014 see the Python Console."), true},
    };
    for (const Case &c : cases) {
        struct Seen
        {
            QString caption, folder;
            QStringList filters;
        } seen;
        bool answered = false;
        QTimer answer;
        answer.setInterval(20);
        // Triggering the entry blocks until the dialog is closed, so the answer comes from a timer
        // that fires inside the dialog's loop. It repeats, since one attempt may come before the
        // dialog is ready to accept.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Seen as it first came up, and answered until it goes.
            if (!answered)
                seen = {dialog->windowTitle(), dialog->directory().absolutePath(), dialog->nameFilters()};
            answered = true;
            if (c.file.isEmpty()) {
                dialog->reject();
            } else {
                // The dialog writes a chosen file into its name field only
                // while that field has no focus, which the window system may
                // have given it by now.
                if (QWidget *focused = dialog->focusWidget())
                    focused->clearFocus();
                dialog->selectFile(c.file);
                // Queued, so the dialog closes from the event loop after this callback has
                // returned and not in the middle of it.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        answer.start();
        const int objects = objectCount(document);
        // Kept for the cancelled case, in which the overlay must still show this very text.
        const QString before = overlay->shownTextValue();
        entries(menu);
        menuEntry(menu, QStringLiteral("&Run Script File\u2026"))->trigger();
        answer.stop();
        // If no dialog came up, there is nothing recorded to compare, so the test stops here.
        ASSERT_TRUE(answered) << c.what;
        EXPECT_EQ(seen.caption, QStringLiteral("Run Python Script")) << c.what;
        EXPECT_EQ(seen.folder, QDir(scripts.path()).absolutePath()) << c.what;
        EXPECT_EQ(seen.filters, QStringList{QStringLiteral("Python scripts (*.py)")}) << c.what;
        EXPECT_EQ(objectCount(document), objects + c.added) << c.what;
        EXPECT_EQ(overlay->shownTextValue(), c.shown.isEmpty() ? before : c.shown) << c.what;
        EXPECT_EQ(window.findChildren<PythonConsolePanel *>().size(), c.console ? 1 : 0) << c.what;
    }
}
