// Escape in scripts the window runs: in vro.ui's truss picker it closes the
// picker and cancels the script at its next statement (closing it otherwise
// lets the script go on with None); on a script run from the Scripts menu the
// cancel is reported and the console opens. Escape comes through the X
// server's test extension.
#include "app/MainWindow.h"
#include "app/ScriptingUi.h"
#include "app/StatusOverlay.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scripting/PythonConsolePanel.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRunner.h"
#include "ui/pickers/TrussPickerPopup.h"

#include "support/WaitUntil.h"

#include "ScriptMenuHelpers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Last: X11 defines macros that Qt and GoogleTest headers use as names.
#include "support/XInputFocus.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <thread>

using namespace VRO;

namespace {

// Presses or releases Escape at the X server, which delivers it to whichever window has the focus.
// XSync waits until the server has handled the request, so the key state has changed when this
// returns.
void setEscape(Display *display, bool down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), down ? True : False, CurrentTime);
    XSync(display, False);
}

// Three parties work together here. The main thread is inside runScript, the driver timer fires
// while the picker processes events and notes that it is up, and a second thread then holds Escape
// down.
TEST(ScriptingPickEscape, EscapeInThePickerCancelsAtTheNextStatement)
{
    registerDocumentTypes();
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // Without the test extension the fake key events could not be sent, so the test stops here and
    // does not wait for a key that never comes.
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);

    struct Case
    {
        const char *what;
        bool escape; // else the popup is rejected from inside the program
        bool cancelled;
        QString output;
    };
    // Without Escape the picker returns None, so the script prints "after None", spins for 2 s and
    // prints "finished". With Escape even the first print must not be reached, hence the empty
    // output.
    const std::vector<Case> cases = {
        {"Escape", true, true, QString()},
        {"closed without Escape", false, false, QStringLiteral("after None\nfinished\n")},
    };
    for (const Case &c : cases) {
        // Done anew for each case, since fake keys go to the focused window and the picker of the
        // previous case has taken part in the focus since.
        ASSERT_TRUE(test::focusWindow(display, Window(window.winId()))) << c.what;
        // These three flags are written by one thread and read by the other, so they are atomic.
        std::atomic<bool> popupShown{false};
        std::atomic<bool> runEnded{false};
        std::atomic<bool> pressed{false};
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *popup = window.findChild<TrussPickerPopup *>();
            // Once popupShown is set the timer does nothing more, so the picker is rejected at
            // most once in a case.
            if (!popup || !popup->isVisible() || popupShown)
                return;
            popupShown = true;
            if (!c.escape)
                popup->reject();
        });
        driver.start();
        // Held until the run ends, so the watchdog sees it whenever it looks.
        std::thread keys([&] {
            if (!c.escape)
                return;
            // The thread talks to the server over its own connection and does not share the main
            // thread's Display. If it cannot connect, pressed stays false and the check on it
            // fails.
            Display *own = XOpenDisplay(nullptr);
            if (!own)
                return;
            // Both waits are bounded at 30 s, so the join below returns even if the picker never
            // appears or the run never ends.
            if (test::waitUntil([&] { return popupShown.load(); }, 30000)) {
                setEscape(own, true);
                pressed = true;
                test::waitUntil([&] { return runEnded.load(); }, 30000);
            }
            // Also reached when the picker never came up. A key left down would stay down at the
            // server and spoil the next case.
            setEscape(own, false);
            XCloseDisplay(own);
        });

        Document *doc = window.document();
        ASSERT_NE(doc, nullptr);
        // Taken anew for each case, because a run that is not cancelled leaves its line in the
        // document.
        const std::size_t before = doc->objects().size();
        const QStringList steps = doc->undoStackNames();
        Scripting::RunOptions options;
        options.timeBudgetMs = 20000; // only a missed Escape gets this far
        // The line is added before the picker opens, so a cancelled run has something to roll
        // back. The 2 s loop after it would let a late interrupt show itself through the "after"
        // text in the output.
        const Scripting::ScriptResult result =
            Scripting::runScript(doc,
                                 QStringLiteral("import time\n"
                                                "vro.add_line(0, 0, 10, 0)\n"
                                                "row = vro.ui.pick_library_item('Straight Truss')\n"
                                                "print('after', row)\n"
                                                "end = time.monotonic() + 2\n"
                                                "while time.monotonic() < end:\n"
                                                "    pass\n"
                                                "print('finished')\n"),
                                 options);
        // Must come before the join: in the Escape case the thread keeps the key down until it
        // sees this flag or its 30 s run out.
        runEnded = true;
        keys.join();
        driver.stop();

        EXPECT_TRUE(popupShown) << c.what;
        EXPECT_EQ(pressed.load(), c.escape) << c.what;
        EXPECT_EQ(result.cancelled, c.cancelled) << c.what << ": " << result.error.toStdString();
        EXPECT_FALSE(result.timedOut) << c.what;
        EXPECT_EQ(result.output, c.output) << c.what << ": the interrupt came late or not at all";
        EXPECT_EQ(window.findChildren<TrussPickerPopup *>().size(), 0) << c.what;
        if (c.cancelled) {
            EXPECT_EQ(result.error, QStringLiteral("Script cancelled (Esc). Its changes were undone.")) << c.what;
            EXPECT_EQ(doc->objects().size(), before) << c.what << ": rolled back";
            // The same undo names as before the run: a cancelled script leaves no step of its own,
            // not even an empty one.
            EXPECT_EQ(doc->undoStackNames(), steps) << c.what;
        } else {
            EXPECT_TRUE(result.ok) << c.what << ": " << result.error.toStdString();
            EXPECT_EQ(doc->objects().size(), before + 1) << c.what;
        }
    }
    XCloseDisplay(display);
}

// Here the script is started by its menu action, so there is no result to inspect. The outcome is
// read from the status overlay, the console panel and the document.
TEST(ScriptingPickEscape, EscapeOnAMenuScriptIsReportedAndOpensTheConsole)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Scripting::ScriptManager &manager = Scripting::ScriptManager::instance();
    manager.scriptsDir = dir.path();
    // The script creates this file after drawing its line. Its existence tells the key thread that
    // the script is running and that there is a change to undo.
    const QString spinning = dir.filePath(QStringLiteral("spinning"));
    // The loop lasts 20 s, far longer than one round of pressing, so the script is still spinning
    // when the key arrives.
    scriptwindow::writeFile(dir.filePath(QStringLiteral("spin.py")),
                            ("import time\n"
                             "vro.add_line(0, 0, 10, 0)\n"
                             "open(" + ("'" + spinning + "'").toUtf8() + ", 'w').close()\n"
                             "end = time.monotonic() + 20\n"
                             "while time.monotonic() < end:\n"
                             "    pass\n"));
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scripting::installScriptingUi(&window);
    ASSERT_TRUE(test::focusWindow(display, Window(window.winId())));
    QAction *spin = scriptwindow::scriptAction(&window, QStringLiteral("spin"));
    ASSERT_NE(spin, nullptr);
    Document *doc = window.document();
    const std::size_t before = doc->objects().size();

    std::atomic<bool> runEnded{false};
    std::thread keys([&] {
        Display *own = XOpenDisplay(nullptr);
        if (!own)
            return;
        if (test::waitUntil([&] { return QFileInfo::exists(spinning); }, 30000)) {
            // Pressed again until the run ends: on a loaded machine the
            // watchdog may first look while the key is already down, and a
            // key held from before the run never counts.
            QElapsedTimer pressing;
            pressing.start();
            // A round holds the key for up to 1 s and releases it for up to 0.2 s, which gives
            // about 16 fresh presses within the script's 20 s. Both waits end early once the run
            // is over.
            while (!runEnded.load() && pressing.elapsed() < 30000) {
                setEscape(own, true);
                test::waitUntil([&] { return runEnded.load(); }, 1000);
                setEscape(own, false);
                test::waitUntil([&] { return runEnded.load(); }, 200);
            }
        }
        // Repeats the release for the path where the script never started; after the loop the key
        // is already up.
        setEscape(own, false);
        XCloseDisplay(own);
    });
    // Blocks until the script has ended, which is why runEnded can be set on the next line.
    spin->trigger();
    runEnded = true;
    keys.join();

    StatusOverlay *overlay = window.windowChrome().overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("Script cancelled (Esc). Its changes were undone."));
    EXPECT_EQ(overlay->shownStateValue(), StatusOverlay::Error);
    // No console was opened by the test itself, so the one panel found comes from the cancelled
    // run.
    EXPECT_EQ(window.findChildren<PythonConsolePanel *>().size(), 1);
    EXPECT_EQ(doc->objects().size(), before);
    // The manager is a single instance that outlives this test, so it is shut down while the
    // window and the scripts folder still exist.
    manager.shutdown();
    XCloseDisplay(display);
}

} // namespace
