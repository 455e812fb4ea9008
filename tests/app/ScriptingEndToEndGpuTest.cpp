// Scripting in the real window: a loose script run from the Scripts menu
// draws on the design canvas as one undo step, a long script is not a hang,
// and quitting unloads plug-ins while Python still runs.
#include "app/FramelessTitleBar.h"
#include "app/GraphicalStart.h"
#include "app/MainWindow.h"
#include "app/ShippedTemplates.h"
#include "app/ScriptingUi.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRunner.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "tools/CanvasTextEditor.h"
#include "support/WaitUntil.h"
#include "support/LogCapture.h"
#include "support/PrivateHome.h"

#include "ScriptMenuHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>

using namespace VRO;

namespace {

using namespace scriptwindow;

// The test body cannot act while runGraphicalStart blocks, so a timer set up beforehand does the
// work from inside the event loop. It stores what it sees in locals, and the expectations read
// them once the loop has returned. The three steps draw from the menu, run the slow script and
// close the window.
TEST(ScriptingEndToEnd, MenuScriptDrawsLongScriptIsNoHangQuitUnloadsFirst)
{
    // With a threshold of 1 s, the 3 s loop in slow.py stalls the main thread three times longer
    // than a hang report needs.
    qputenv("VRO_HANG_THRESHOLD_MS", "1000");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // scriptsDir is read only after this call, and the scripts and the plug-in are on disk before
    // the start, so they are there for the menu and the plug-in loader when the window comes up.
    prepareScriptedStart(dir.filePath(QStringLiteral("scripts")));
    Scripting::ScriptManager &scripts = Scripting::ScriptManager::instance();
    writeFile(scripts.scriptsDir + QStringLiteral("/draw_line.py"), "vro.add_line(-200, 0, 200, 0)\n");
    // The script spins instead of sleeping, so it keeps executing statements on the main thread
    // for the full 3 s.
    writeFile(scripts.scriptsDir + QStringLiteral("/slow.py"),
              "import time\nend = time.monotonic() + 3\nwhile time.monotonic() < end:\n    pass\n");
    // The plug-in's unregister writes this file. That it exists shows the function ran, and its
    // text records whether the interpreter was already shutting down at that moment.
    const QString marker = dir.filePath(QStringLiteral("unregistered"));
    writeFile(scripts.scriptsDir + QStringLiteral("/quitter/plugin.json"), "{}");
    writeFile(scripts.scriptsDir + QStringLiteral("/quitter/__init__.py"),
              "import sys\n"
              "def unregister():\n"
              "    with open(" + ("'" + marker + "'").toUtf8() + ", 'w') as f:\n"
              "        f.write('finalizing=%s' % sys.is_finalizing())\n");

    // One step per turn of the event loop, so a stall of one step (the
    // software renderer's grabs) is reported before the next begins.
    int step = 0;
    // Filled in by the steps and checked after the loop ends. The -1 values cannot come from a
    // count of pixels or reports, so a step that never ran cannot pass for a measured zero.
    QStringList undoAfterMenu;
    int lineInk = -1;
    int sameFrameDiffers = -1;
    bool providerShown = false;
    bool pluginLoaded = false;
    Scripting::ScriptResult slow;
    LogCapture log;
    const QString hangReport = QStringLiteral("[hang] main thread unresponsive");
    qsizetype reportsBeforeSlow = -1;
    qsizetype reportsAfterSlow = -1;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // A loop level of 0 means the tick was delivered by a bare processEvents call, outside a
        // running event loop, so the steps wait until the application is really in exec. After
        // step 2 the window is closing and further ticks do nothing.
        if (step > 2 || QThread::currentThread()->loopLevel() == 0)
            return;
        MainWindow *window = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<MainWindow *>(widget); main && main->isVisible())
                window = main;
        // The window can be visible before it has its document and design canvas. Returning here
        // leaves step unchanged, so the same step is tried again 50 ms later.
        if (!window || !window->document() || !window->viewFrames().designCanvas())
            return;
        Document *doc = window->document();
        Canvas2DView *design = window->viewFrames().designCanvas();
        if (step == 0) {
            // The quitter folder is the one plug-in this test writes, so the first entry is the
            // one looked at.
            pluginLoaded = !scripts.plugins.isEmpty() && scripts.plugins.first().loaded;
            // Taken before the trigger, so that the check below can require exactly one new
            // object.
            const int before = int(doc->objects().size());
            if (QAction *draw = scriptAction(window, QStringLiteral("draw_line")))
                draw->trigger();
            // Read straight after trigger(), with no event processing in between: the script must
            // have run and left its undo entry by the time the action returns.
            undoAfterMenu = doc->undoStackNames();
            for (const auto &object : doc->objects())
                providerShown = providerShown ||
                    (int(doc->objects().size()) == before + 1 && design->viewProviders.contains(object->id()));
            // Brings the 400 unit long line into view; ink outside the view would not show in the
            // grabs.
            design->frameVisibleContent();
            const QImage withLine = design->grabFramebuffer();
            // Two grabs of an unchanged scene have to match pixel for pixel. Without that, the
            // difference measured after the undo could be rendering noise and not the line.
            sameFrameDiffers = differingPixels(withLine, design->grabFramebuffer());
            doc->undo();
            // Lets updates queued by the undo run before the canvas is grabbed without the line.
            QApplication::processEvents();
            lineInk = differingPixels(withLine, design->grabFramebuffer());
            // Puts the line back, so the later steps start from the document as the script left
            // it.
            doc->redo();
        } else if (step == 1) {
            // Only the growth of this count matters: the grabs of step 0 may already have stalled
            // the thread long enough for reports of their own.
            reportsBeforeSlow = log.linesStartingWith(hangReport).size();
            // Runs on the main thread inside this timer slot, so the event loop stands still until
            // the script ends.
            slow = scripts.runScriptFile(scripts.scriptsDir + QStringLiteral("/slow.py"));
        } else {
            // Counted one tick after the script, when the event loop has turned again, so a report
            // logged during the run or just after it is included.
            reportsAfterSlow = log.linesStartingWith(hangReport).size();
            // Closing the window lets runGraphicalStart return, and with it the plug-in's
            // unregister is due.
            window->close();
        }
        ++step;
    });
    driver.start();
    const int code = runGraphicalStart(*qApp);
    EXPECT_EQ(code, 0);
    // A value of 3 proves that each branch of the driver ran to its end. With less, the results
    // below would still hold their starting values, so the test stops here.
    ASSERT_EQ(step, 3) << "the window never came up";

    EXPECT_TRUE(pluginLoaded);
    ASSERT_FALSE(undoAfterMenu.isEmpty());
    EXPECT_EQ(undoAfterMenu.last(), QStringLiteral("Script: draw_line"));
    EXPECT_TRUE(providerShown) << "the design canvas has a view of the new line";
    EXPECT_EQ(sameFrameDiffers, 0);
    EXPECT_GT(lineInk, 50) << "the line is drawn";
    EXPECT_TRUE(slow.ok) << slow.error.toStdString();
    // Both counts start at -1 and would compare equal if neither had been taken, so the comparison
    // below means something only after this check.
    ASSERT_NE(reportsBeforeSlow, -1) << "the hang reports were never counted before the slow script";
    EXPECT_EQ(reportsAfterSlow, reportsBeforeSlow) << "the 3 s script counted as a hang";

    QFile unregistered(marker);
    ASSERT_TRUE(unregistered.open(QIODevice::ReadOnly)) << "the plug-in's unregister did not run at quit";
    // False means that unregister was called while Python was still fully running, not from within
    // the interpreter's own shutdown.
    EXPECT_EQ(unregistered.readAll(), QByteArray("finalizing=False"));
}

// vro.ui.edit_text opens the canvas's own text editor on the text the
// script made, once the run has ended.
TEST(ScriptingEndToEnd, EditTextOpensTheCanvasEditorAfterTheRun)
{
    registerDocumentTypes();
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);
    Canvas2DView *view = window.activeCanvasView();
    ASSERT_NE(view, nullptr);
    const Scripting::ScriptResult result = Scripting::runScript(
        window.document(),
        QStringLiteral("t = vro.ops.draw.text((0, 0), 'Label')\nvro.ui.edit_text(t)\n"),
        QStringLiteral("Label it"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    TextObject *made = nullptr;
    // The document needs just one text object for this search to be exact; with several, the last
    // one would be taken.
    for (const auto &object : window.document()->objects())
        if (auto *text = qobject_cast<TextObject *>(object.get()))
            made = text;
    ASSERT_NE(made, nullptr);
    // The editor need not be open when runScript returns, so the test turns the event loop for up
    // to 5 s. Comparing the edited object as well rules out an editor opened on something else.
    EXPECT_TRUE(test::waitUntil([&] { return view->textEditor && view->textEditor->editedObject() == made; }, 5000));
    EXPECT_EQ(window.document()->undoStackNames().last(), QStringLiteral("Label it"));

    // While the user types into it, an automation request waits its turn.
    EXPECT_EQ(Scripting::ui::busyReason(&window), QStringLiteral("a text object is being edited on the canvas"));
    // Compared after the refusal, together with the last undo name, to show that the refused code
    // added no line and no undo step.
    const int objects = int(window.document()->objects().size());
    const mcp::McpPythonResult refused = Scripting::ui::runAutomationPython(
        QPointer<MainWindow>(&window), QStringLiteral("vro.add_line(0, 0, 100, 0)"), QStringLiteral("Draw"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.startsWith(
        QStringLiteral("VRO Quillet is busy: a text object is being edited on the canvas.")))
        << refused.error.toStdString();
    EXPECT_EQ(int(window.document()->objects().size()), objects);
    EXPECT_EQ(window.document()->undoStackNames().last(), QStringLiteral("Label it"));
}


// Checks the script host's selection in both directions: what setSelection puts on the canvas, and
// what selection() reads back from it.
TEST(ScriptingEndToEnd, ScriptSelectionIsTheActiveCanvasSelection)
{
    registerDocumentTypes();
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);
    Canvas2DView *canvas = window.activeCanvasView();
    Document *document = window.document();
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(document, nullptr);
    const Scripting::ScriptHost &host = Scripting::host();
    const UniqueId first = document->addObject<LineObject>()->id();
    const UniqueId second = document->addObject<LineObject>()->id();
    const UniqueId nobody; // a fresh id that names no object
    // Sets of ids are compared without regard to order: {second, nobody, first} has to give the
    // same set as {first, second}. Ids are ordered by their text form.
    const auto sorted = [](QList<UniqueId> ids) {
        std::sort(ids.begin(), ids.end(), [](const UniqueId &a, const UniqueId &b) { return a.toString() < b.toString(); });
        return ids;
    };
    // Asks the canvas itself, so a host that merely remembered the ids it was given would not
    // pass.
    const auto canvasIds = [canvas] {
        QList<UniqueId> ids;
        for (const DocumentObject *object : canvas->selectedObjects())
            ids << object->id();
        return ids;
    };
    struct Case
    {
        const char *what;
        QList<UniqueId> given;
        QList<UniqueId> selected;
    };
    // The cases share one canvas and run in this order. {nobody} follows {first}, so it passes
    // only if the earlier selection is cleared and not left standing.
    const std::vector<Case> cases = {
        {"ids that name no object are skipped", {second, nobody, first}, {first, second}},
        {"one object", {first}, {first}},
        {"no id names an object", {nobody}, {}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases) {
        host.setSelection(c.given);
        EXPECT_EQ(sorted(canvasIds()), sorted(c.selected)) << c.what;
        // Not sorted, unlike the line above: the host must report the ids in the canvas's own
        // order.
        EXPECT_EQ(host.selection(), canvasIds()) << c.what;
    }
}

} // namespace
