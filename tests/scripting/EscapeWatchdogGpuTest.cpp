// Escape stops a running script only when it is pressed anew in one of our
// windows; the keys come through the X server's test extension.
#include "scripting/EscapeKey.h"
#include "scripting/PythonTool.h"
#include "scripting/RunWatcher.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Last: X11 defines macros that Qt and GoogleTest headers use as names.
#include "support/XInputFocus.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace VRO;
using namespace VRO::Scripting;

namespace {

// From the key-pressing thread, which has no event loop of its own.
bool waitForFile(const QString &path, std::chrono::seconds bound)
{
    // The bound is turned from seconds into the milliseconds the helper counts in, so 30 s becomes
    // 30000. A false result means the file never appeared in that time.
    return test::waitUntil([&] { return QFileInfo::exists(path); }, int(bound.count() * 1000));
}

void setEscape(Display *display, bool down)
{
    // XTest takes keycodes, so the keysym is looked up in the server's current keyboard mapping
    // first. The key state belongs to the server, not to the connection: a key pressed through one
    // Display can be let up through another.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), down ? True : False, CurrentTime);
    // Xlib buffers requests; without the round trip the key event could still sit in the buffer
    // while the caller already waits for its effect.
    XSync(display, False);
}

// Lets the key up until the watchdog has seen it up, as a hand's release is,
// or the run has ended and nothing watches any more.
void releaseEscape(Display *display, const std::atomic<bool> &runEnded)
{
    // The count is read before the key goes up, so no poll that sees it up can slip in uncounted.
    // The wait then needs two more: from 7 it ends at 9, not at 8. It gives up after 5 s and the
    // caller carries on regardless.
    const std::uint64_t before = detail::RunWatcher::releasedPolls();
    setEscape(display, false);
    test::waitUntil([&] { return runEnded || detail::RunWatcher::releasedPolls() > before + 1; }, 5000);
}

// One of our windows with the input focus, and a folder for the files a
// script and the key-pressing thread signal each other with.
struct FocusedWindow
{
    FocusedWindow()
    {
        widget.resize(300, 200);
        widget.show();
    }
    ~FocusedWindow()
    {
        if (display)
            XCloseDisplay(display);
    }
    // The order of the checks matters. A null display stops the chain before it is used, and the
    // widget must be exposed before it is focused, because X refuses the input focus to a window
    // that is not viewable.
    bool ready()
    {
        return display && dir.isValid() && QTest::qWaitForWindowExposed(&widget)
               && test::focusWindow(display, Window(widget.winId()));
    }
    // Opened before the constructor body runs. It may be null, which the constructor does not
    // report; a test learns of it through ready().
    Display *display = XOpenDisplay(nullptr);
    QWidget widget;
    QTemporaryDir dir;
};

TEST(EscapeWatchdog, OnlyAFreshPressInOurWindowCancels)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));

    QWidget ours;
    ours.resize(300, 200);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    // A window of another client.
    const Window foreign = XCreateSimpleWindow(display, DefaultRootWindow(display), 400, 0, 200, 200, 0, 0, 0);
    // Made through bare Xlib, this window is unknown to Qt, which is what lets it stand in for
    // another program's although the same process owns it. It has to be mapped before it can take
    // the focus.
    XMapWindow(display, foreign);
    XSync(display, False);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *what;
        bool inOurWindow;
        // The key is already down when the script starts; the thread then lets it up and presses
        // it anew during the run.
        bool heldBeforeRun;
        // The expected outcome, from which the checks on ok, the output and the undo stack all
        // follow.
        bool cancelled;
    };
    const std::vector<Case> cases = {
        {"pressed in our window", true, false, true},
        {"held before the run, pressed again", true, true, true},
        {"pressed in another window", false, false, false},
    };
    int round = 0;
    for (const Case &c : cases) {
        // Fresh names for each round, such as 0.phase and then 1.phase, so that a file left by an
        // earlier round cannot satisfy a later wait.
        const QString prefix = dir.filePath(QString::number(round++));
        const QString phase = prefix + QStringLiteral(".phase");
        const QString pressed = prefix + QStringLiteral(".pressed");
        ASSERT_TRUE(test::focusWindow(display, c.inOurWindow ? Window(ours.winId()) : foreign)) << c.what;
        if (c.heldBeforeRun)
            setEscape(display, true);

        // The thread holds these flags by reference, so it must be joined before the round ends
        // and they go out of scope.
        std::atomic<bool> runEnded{false};
        std::atomic<bool> keysSent{false};
        std::thread keys([&] {
            // The thread opens its own connection, since an Xlib Display is not to be shared
            // between threads without further locking. If that fails, keysSent stays false and the
            // check after the run shows it.
            Display *own = XOpenDisplay(nullptr);
            if (!own)
                return;
            // The script writes this file after its first half second of spinning. In the held
            // case the key has thus been down through that whole stretch without being allowed to
            // cancel anything.
            if (waitForFile(phase, std::chrono::seconds(30))) {
                // The release has to be noticed before the next press, or the two presses would
                // look like one long hold that began before the run.
                if (c.heldBeforeRun)
                    releaseEscape(own, runEnded);
                setEscape(own, true);
                keysSent = true;
                // Opening for writing creates the empty file the script is polling for. The key
                // then stays down until the run ends, which leaves the watchdog the script's last
                // half second to see it.
                QFile(pressed).open(QIODevice::WriteOnly);
                test::waitUntil([&] { return runEnded.load(); }, 30000);
            }
            setEscape(own, false);
            XCloseDisplay(own);
        });

        Document doc;
        RunOptions options;
        options.timeBudgetMs = 20000; // only a broken watchdog gets this far
        // Half a second of spinning on either side of the file exchange gives the watchdog time to
        // act, wrongly in the first part or rightly in the second. The two-argument arg() fills
        // both paths in one pass, so a percent sign in the first path is not taken for a
        // placeholder.
        const QString source = QStringLiteral(
                                   "import os, time\n"
                                   "def spin(seconds):\n"
                                   "    end = time.monotonic() + seconds\n"
                                   "    while time.monotonic() < end:\n"
                                   "        pass\n"
                                   "vro.add_line(0, 0, 10, 0)\n"
                                   "spin(0.5)\n"
                                   "print('first part done')\n"
                                   "open(%1, 'w').close()\n"
                                   "deadline = time.monotonic() + 30\n"
                                   "while not os.path.exists(%2) and time.monotonic() < deadline:\n"
                                   "    pass\n"
                                   "spin(0.5)\n"
                                   "print('finished')\n")
                                   .arg(QStringLiteral("'") + phase + QStringLiteral("'"),
                                        QStringLiteral("'") + pressed + QStringLiteral("'"));
        const ScriptResult result = runScript(&doc, source, options);
        // Set before the join, because the thread may be waiting on this flag and would otherwise
        // hold the join up for as long as 30 s.
        runEnded = true;
        keys.join();

        EXPECT_TRUE(keysSent) << c.what;
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("first part done\n")))
            << c.what << ": a held or foreign Escape stopped the run early\n" << result.error.toStdString();
        EXPECT_EQ(result.cancelled, c.cancelled) << c.what << result.error.toStdString();
        EXPECT_FALSE(result.timedOut) << c.what;
        EXPECT_EQ(result.ok, !c.cancelled) << c.what;
        EXPECT_EQ(result.output.contains(QStringLiteral("finished")), !c.cancelled) << c.what;
        if (c.cancelled) {
            EXPECT_EQ(result.error, QStringLiteral("Script cancelled (Esc). Its changes were undone.")) << c.what;
            EXPECT_TRUE(doc.objects().empty()) << c.what << ": rolled back";
        } else {
            EXPECT_EQ(doc.undoStackNames(), QStringList{"Script"}) << c.what;
        }
    }
    XDestroyWindow(display, foreign);
    XCloseDisplay(display);
}

// A tool's handler runs outside any script run, and a runaway one is stopped
// by Escape all the same, and what it drew goes again.
TEST(EscapeWatchdog, EscapeStopsARunawayToolHandler)
{
    FocusedWindow ours;
    ASSERT_TRUE(ours.ready());
    const QString spinning = ours.dir.filePath(QStringLiteral("spinning"));

    Document doc;
    const ScriptResult registered = runScript(&doc,
                                              QStringLiteral("import os, time\n"
                                                             "class Runaway(vro.Tool):\n"
                                                             "    name = 'Runaway'\n"
                                                             "    def on_press(self, e):\n"
                                                             "        vro.add_line(0, 0, 10, 0)\n"
                                                             "        open(%1, 'w').close()\n"
                                                             "        end = time.monotonic() + 30\n"
                                                             "        while time.monotonic() < end:\n"
                                                             "            pass\n"
                                                             "        vro.add_line(0, 10, 10, 10)\n"
                                                             "vro.register_tool(Runaway)\n")
                                                  .arg(QStringLiteral("'") + spinning + QStringLiteral("'")),
                                              QStringLiteral("setup"));
    ASSERT_TRUE(registered.ok) << registered.error.toStdString();
    PythonTool *tool = tools::find(QStringLiteral("session.Runaway"));
    ASSERT_NE(tool, nullptr);
    QSignalSpy errors(tool, &Tool::errorRaised);
    // Taken after the setup run and before the click, so the later comparison shows what the
    // handler alone left behind.
    const QStringList steps = doc.undoStackNames();

    std::atomic<bool> handlerEnded{false};
    std::thread keys([&] {
        Display *own = XOpenDisplay(nullptr);
        if (!own)
            return;
        // The handler creates this file after drawing its first line, so there is something to
        // roll back by the time Escape goes down.
        if (waitForFile(spinning, std::chrono::seconds(30))) {
            // Pressed again until the handler ends: on a loaded machine the
            // watchdog may first look while the key is already down, and a
            // key held from before the run never counts.
            QElapsedTimer pressing;
            pressing.start();
            // One cycle holds the key for up to 1 s and lets it up for up to 0.2 s, which allows
            // about 25 presses in the 30 s.
            while (!handlerEnded.load() && pressing.elapsed() < 30000) {
                setEscape(own, true);
                test::waitUntil([&] { return handlerEnded.load(); }, 1000);
                setEscape(own, false);
                test::waitUntil([&] { return handlerEnded.load(); }, 200);
            }
        }
        setEscape(own, false);
        XCloseDisplay(own);
    });
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QElapsedTimer clock;
    clock.start();
    // The event goes straight to the tool and the call blocks until the handler returns, which is
    // why the keys must come from another thread.
    EXPECT_TRUE(tool->mousePressEvent(&click, QPointF(), &doc));
    handlerEnded = true;
    keys.join();
    // The handler spins for 30 s if nothing stops it, so a total below 20 s, the join included,
    // can only mean it was cut short.
    EXPECT_LT(clock.elapsed(), 20000) << "the handler ran on past Escape";
    // An assertion rather than an expectation, because the next line reads the first recorded
    // signal and needs one to exist.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toString(), QStringLiteral("Script cancelled (Esc). Its changes were undone."));
    EXPECT_TRUE(doc.objects().empty()) << "the line drawn before Escape was rolled back";
    EXPECT_EQ(doc.undoStackNames(), steps);
    EXPECT_FALSE(doc.hasActiveTransaction());
    tools::clearAll(false);
}

// A run knows the windows that were open when it began; one this program
// opens later (a picker, a dialog) is as much ours.
TEST(EscapeWatchdog, AWindowOpenedLaterIsOurs)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    QWidget first;
    first.resize(200, 200);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    // The list has to be taken between showing the two widgets. Neither the later widget nor the
    // foreign window is in it, so the list alone cannot tell those two apart.
    const std::vector<unsigned long> known = detail::ourWindowIds();
    QWidget later;
    later.setGeometry(300, 0, 200, 200);
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    const Window foreign = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 0, 200, 200, 0, 0, 0);
    XMapWindow(display, foreign);
    XSync(display, False);
    // Pressed once and held through all the rows: down must stay true while the focus moves, and
    // ours must follow the focus. No script runs here; the state is queried directly.
    setEscape(display, true);
    const struct
    {
        const char *what;
        Window focus;
        bool ours;
    } cases[] = {
        {"known at the start", Window(first.winId()), true},
        {"opened later", Window(later.winId()), true},
        {"another program's", foreign, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(test::focusWindow(display, c.focus)) << c.what;
        const detail::EscapeState state = detail::escapeState(known);
        EXPECT_TRUE(state.down) << c.what;
        EXPECT_EQ(state.ours, c.ours) << c.what;
    }
    setEscape(display, false);
    XDestroyWindow(display, foreign);
    XCloseDisplay(display);
}

// The first press interrupts wait(1), the bare except prints and the script enters wait(2), whose
// file tells the thread to let go and press again. That second interrupt has no handler around it
// and ends the run.
TEST(EscapeWatchdog, ASwallowedEscapeComesAgainWithTheNextPress)
{
    FocusedWindow ours;
    ASSERT_TRUE(ours.ready());
    const QString waiting = ours.dir.filePath(QStringLiteral("waiting"));
    std::atomic<bool> runEnded{false};
    std::atomic<int> presses{0};
    // Presses Escape each time the script says it waits again, twice at most.
    std::thread keys([&] {
        Display *own = XOpenDisplay(nullptr);
        if (!own)
            return;
        for (int press = 1; press <= 2; ++press) {
            if (!waitForFile(waiting + QString::number(press), std::chrono::seconds(30)))
                break;
            setEscape(own, true);
            ++presses;
            // After the first press this waits for the file of wait(2). After the second there is
            // no third file to come, so the end of the run is what finishes the wait.
            test::waitUntil(
                [&] { return runEnded || QFileInfo::exists(waiting + QString::number(press + 1)); }, 30000);
            releaseEscape(own, runEnded);
            // A run that already ended on the first press leaves the count at 1, which the check
            // for two presses then catches.
            if (runEnded)
                break;
        }
        XCloseDisplay(own);
    });

    Document doc;
    RunOptions options;
    // Shorter than the 30 s each wait() would spin, so a missed press cannot let the script reach
    // its last print.
    options.timeBudgetMs = 20000;
    // A bare except swallows the first interrupt; the loop goes on.
    const QString source = QStringLiteral("import time\n"
                                          "vro.add_line(0, 0, 10, 0)\n"
                                          "def wait(n):\n"
                                          "    open(%1 + str(n), 'w').close()\n"
                                          "    end = time.monotonic() + 30\n"
                                          "    while time.monotonic() < end:\n"
                                          "        pass\n"
                                          "try:\n"
                                          "    wait(1)\n"
                                          "except:\n"
                                          "    print('swallowed')\n"
                                          "wait(2)\n"
                                          "print('never')\n")
                               .arg(QStringLiteral("'") + waiting + QStringLiteral("'"));
    const ScriptResult result = runScript(&doc, source, options);
    runEnded = true;
    keys.join();
    EXPECT_EQ(presses.load(), 2);
    EXPECT_TRUE(result.cancelled) << result.error.toStdString();
    // An exact match shows both halves at once: the first interrupt was swallowed a single time,
    // and nothing after wait(2) ran.
    EXPECT_EQ(result.output, QStringLiteral("swallowed\n"));
    EXPECT_TRUE(doc.objects().empty());
}

} // namespace
