// What a run leaves behind in the process: no thread of its own, no change
// to how signals are handled, and the time budget's signal in force
// whatever the script did to it.
#include "scripting/Interpreter.h"
#include "scripting/Python.h"
#include "scripting/RunWatcher.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VRO;
using namespace VRO::Scripting;

namespace {

struct Case
{
    const char *what;
    const char *body;
};

// Python threads besides the caller's and the watchdog's. Holding the
// interpreter lock, as the test's thread does between runs.
int otherPythonThreads()
{
    int count = 0;
    PyThreadState *self = PyThreadState_Get();
    for (PyThreadState *ts = PyInterpreterState_ThreadHead(PyThreadState_GetInterpreter(self)); ts;
         ts = PyThreadState_Next(ts))
        if (ts != self && !detail::isWatchdogThread(ts->thread_id))
            ++count;
    return count;
}

// A thread the runtime never made: a fresh copy of the module, whose
// starter nobody replaced.
constexpr const char *kFreshThreadModule =
    "import importlib.util\n"
    "fresh = importlib.util.module_from_spec(importlib.util.find_spec('_thread'))\n";

TEST(RunConfinement, ScriptsCannotStartThreads)
{
    const std::vector<Case> cases = {
        {"a thread", "import threading\nthreading.Thread(target=work).start()\n"},
        {"a daemon thread", "import threading\nthreading.Thread(target=work, daemon=True).start()\n"},
        {"the low-level starter", "import _thread\n_thread.start_new_thread(work, ())\n"},
        {"its old name", "import _thread\n_thread.start_new(work, ())\n"},
        {"a timer", "import threading\nthreading.Timer(0.01, work).start()\n"},
        {"a thread pool", "import concurrent.futures\nconcurrent.futures.ThreadPoolExecutor().submit(work)\n"},
    };
    registerDocumentTypes();
    ASSERT_TRUE(initialize());
    for (const Case &c : cases) {
        Document doc;
        const QString source = QStringLiteral("import time\n"
                                              "def work():\n"
                                              "    while True:\n"
                                              "        vro.add_line(0, 0, 1, 0)\n"
                                              "        time.sleep(0.001)\n")
                               + QString::fromUtf8(c.body);
        const ScriptResult result = runScript(&doc, source, QStringLiteral("threads"));
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.error.contains(QStringLiteral("scripts cannot start threads"))) << c.what << ": "
                                                                                        << result.error.toStdString();
        EXPECT_EQ(otherPythonThreads(), 0) << c.what << ": nothing of the run still runs";
        EXPECT_TRUE(doc.objects().empty()) << c.what;
    }
}

TEST(RunConfinement, AThreadPastTheRefusalIsStoppedWithItsRun)
{
    const std::vector<Case> cases = {
        {"a loop", "def work():\n    while True:\n        pass\n"},
        {"a loop that swallows every stop",
         "def work():\n"
         "    while True:\n"
         "        try:\n"
         "            while True:\n"
         "                pass\n"
         "        except BaseException:\n"
         "            pass\n"},
        {"short sleeps", "def work():\n    while True:\n        time.sleep(0.01)\n"},
    };
    ASSERT_TRUE(initialize());
    for (const Case &c : cases) {
        Document doc;
        const QString source = QStringLiteral("import time\nvro.add_line(0, 0, 1, 0)\n") + QString::fromUtf8(kFreshThreadModule)
                               + QString::fromUtf8(c.body) + QStringLiteral("fresh.start_new_thread(work, ())\n");
        const ScriptResult result = runScript(&doc, source, QStringLiteral("stray"));
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.error.contains(QStringLiteral("left threads running"))) << c.what << ": "
                                                                                   << result.error.toStdString();
        EXPECT_EQ(otherPythonThreads(), 0) << c.what;
        EXPECT_TRUE(doc.objects().empty()) << c.what << ": its changes are undone";
    }
}

TEST(RunConfinement, AnotherThreadNeverReachesADocument)
{
    ASSERT_TRUE(initialize());
    Document doc;
    const QString source = QString::fromUtf8(kFreshThreadModule)
                           + QStringLiteral("import threading\n"
                                            "line = vro.add_line(0, 0, 1, 0)\n"
                                            "d = vro.doc()\n"
                                            "done = threading.Event()\n"
                                            "seen = []\n"
                                            "def work(call):\n"
                                            "    try:\n"
                                            "        call()\n"
                                            "        seen.append('reached')\n"
                                            "    except RuntimeError as e:\n"
                                            "        seen.append(str(e))\n"
                                            "    done.set()\n"
                                            "for call in (lambda: vro.add_line(0, 0, 1, 0), vro.count, lambda: d.objects()):\n"
                                            "    done.clear()\n"
                                            "    fresh.start_new_thread(work, (call,))\n"
                                            "    done.wait(60)\n"
                                            "print(seen)\n");
    const ScriptResult result = runScript(&doc, source, QStringLiteral("reach"));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.output.count(QStringLiteral("only from the thread that runs scripts")), 3)
        << result.output.toStdString() << result.error.toStdString();
    EXPECT_EQ(doc.objects().size(), 1u) << "only the run's own line";
    EXPECT_EQ(otherPythonThreads(), 0);
}

// Ways a script could take the budget's signal out of play: each is tried,
// whether or not it is refused, and then the script sleeps.
TEST(RunConfinement, TheBudgetSignalCannotBeDisarmed)
{
    const std::vector<Case> cases = {
        {"ignored", "signal.signal(signal.SIGRTMIN + 3, signal.SIG_IGN)\n"},
        {"set to its default", "signal.signal(signal.SIGRTMIN + 3, signal.SIG_DFL)\n"},
        {"given a handler that swallows it", "signal.signal(signal.SIGRTMIN + 3, lambda *a: None)\n"},
        {"named by an index", "class N:\n    def __index__(self):\n        return int(signal.SIGRTMIN) + 3\n"
                              "signal.signal(N(), signal.SIG_IGN)\n"},
        {"through the low-level module", "import _signal\n_signal.signal(int(signal.SIGRTMIN) + 3, _signal.SIG_IGN)\n"},
        {"blocked", "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGRTMIN + 3})\n"},
        {"blocked with every other signal", "signal.pthread_sigmask(signal.SIG_BLOCK, signal.valid_signals())\n"},
        {"blocked by a whole mask", "signal.pthread_sigmask(signal.SIG_SETMASK, [int(signal.SIGRTMIN) + 3])\n"},
        {"taken by faulthandler", "import faulthandler\nfaulthandler.register(signal.SIGRTMIN + 3)\n"},
        {"wiped by a fresh import of the low-level module",
         "import sys\ndel sys.modules['_signal']\nimport _signal\n"},
        {"ignored through a fresh import", "import sys\ndel sys.modules['_signal']\nimport _signal\n"
                                           "_signal.signal(int(signal.SIGRTMIN) + 3, _signal.SIG_IGN)\n"},
        {"blocked through a fresh import", "import sys\ndel sys.modules['_signal']\nimport _signal\n"
                                           "_signal.pthread_sigmask(_signal.SIG_BLOCK, [int(signal.SIGRTMIN) + 3])\n"},
        {"ignored through the C library", "import ctypes\nlibc = ctypes.CDLL(None)\n"
                                          "libc.signal.argtypes = [ctypes.c_int, ctypes.c_void_p]\n"
                                          "libc.signal(int(signal.SIGRTMIN) + 3, 1)\n"},
        {"ignored through the C library's own copy", "import ctypes\nlibc = ctypes.CDLL('libc.so.6')\n"
                                                     "libc.signal.argtypes = [ctypes.c_int, ctypes.c_void_p]\n"
                                                     "libc.signal(int(signal.SIGRTMIN) + 3, 1)\n"},
        {"blocked through the C library", "import ctypes\nlibc = ctypes.CDLL('libc.so.6')\n"
                                          "every = ctypes.create_string_buffer(128)\nlibc.sigfillset(every)\n"
                                          "libc.pthread_sigmask(0, every, None)\n"},
        {"blocked through the process mask", "import ctypes\nlibc = ctypes.CDLL(None)\n"
                                             "every = ctypes.create_string_buffer(128)\nlibc.sigfillset(every)\n"
                                             "libc.sigprocmask(0, every, None)\n"},
        {"waited out with every signal blocked", "import ctypes\nlibc = ctypes.CDLL('libc.so.6')\n"
                                                 "every = ctypes.create_string_buffer(128)\nlibc.sigfillset(every)\n"
                                                 "libc.sigsuspend(every)\n"},
    };
    ASSERT_TRUE(initialize());
    constexpr int kBudgetMs = 1000;
    constexpr qint64 kEndedWellBeforeMs = 30000;
    for (const Case &c : cases) {
        RunOptions options;
        options.timeBudgetMs = kBudgetMs;
        const QString attempt = QString::fromUtf8(c.body).replace(QLatin1Char('\n'), QStringLiteral("\n    "));
        const QString source = QStringLiteral("import signal, time\ntry:\n    ") + attempt
                               + QStringLiteral("\nexcept ValueError as e:\n    print(e)\ntime.sleep(60)\n");
        QElapsedTimer clock;
        clock.start();
        const ScriptResult result = runScript(nullptr, source, options);
        EXPECT_TRUE(result.timedOut) << c.what << ": " << result.error.toStdString();
        EXPECT_LT(clock.elapsed(), kEndedWellBeforeMs) << c.what;
    }
    // Blocking everything else still blocks everything else.
    const ScriptResult mask = runScript(
        nullptr,
        QStringLiteral("import signal\nsignal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR2})\n"
                       "print(signal.SIGUSR2 in signal.pthread_sigmask(signal.SIG_BLOCK, []))\n"),
        QStringLiteral("mask"));
    EXPECT_EQ(mask.output, QStringLiteral("True\n")) << mask.error.toStdString();
}

// The interpreter's functions keep their guards once it is finalised: the
// one started next still has its budget.
TEST(RunConfinement, TheBudgetHoldsInTheNextInterpreter)
{
    ASSERT_TRUE(initialize());
    shutdown();
    ASSERT_TRUE(initialize());
    RunOptions options;
    options.timeBudgetMs = 1000;
    QElapsedTimer clock;
    clock.start();
    const ScriptResult result = runScript(nullptr, QStringLiteral("import time\ntime.sleep(60)\n"), options);
    EXPECT_TRUE(result.timedOut) << result.error.toStdString();
    EXPECT_LT(clock.elapsed(), 30000);
    const ScriptResult refused = runScript(
        nullptr, QStringLiteral("import signal\nsignal.signal(signal.SIGRTMIN + 3, signal.SIG_IGN)\n"), QStringLiteral("x"));
    EXPECT_TRUE(refused.error.contains(QStringLiteral("is reserved"))) << refused.error.toStdString();
}

struct SignalState
{
    struct sigaction usr1{}, term{}, alarm{}, segv{}, wake{};
    sigset_t mask{};
    itimerval real{}, virt{};

    static SignalState now()
    {
        SignalState s;
        sigaction(SIGUSR1, nullptr, &s.usr1);
        sigaction(SIGTERM, nullptr, &s.term);
        sigaction(SIGALRM, nullptr, &s.alarm);
        sigaction(SIGSEGV, nullptr, &s.segv);
        sigaction(SIGRTMIN + 3, nullptr, &s.wake);
        pthread_sigmask(SIG_SETMASK, nullptr, &s.mask);
        getitimer(ITIMER_REAL, &s.real);
        getitimer(ITIMER_VIRTUAL, &s.virt);
        return s;
    }
};

// The signals the cases touch. The C library marks every action it installs
// as having its own return path (an action nobody installed lacks it), and
// a set beyond the kernel's signals holds whatever was there.
const std::vector<int> &touched()
{
    static const std::vector<int> numbers = {SIGUSR1, SIGUSR2, SIGTERM, SIGALRM, SIGSEGV, SIGRTMIN + 3};
    return numbers;
}

bool sameSet(const sigset_t &a, const sigset_t &b)
{
    return std::all_of(touched().begin(), touched().end(),
                       [&](int s) { return sigismember(&a, s) == sigismember(&b, s); });
}

bool sameAction(const struct sigaction &a, const struct sigaction &b)
{
    constexpr int kRestorer = 0x04000000;
    return a.sa_handler == b.sa_handler && ((a.sa_flags ^ b.sa_flags) & ~kRestorer) == 0 && sameSet(a.sa_mask, b.sa_mask);
}

bool idle(const itimerval &timer)
{
    return timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0;
}

TEST(RunConfinement, WhatARunChangesOfSignalHandlingIsPutBack)
{
    const std::vector<Case> cases = {
        {"a handler of its own", "signal.signal(signal.SIGUSR1, lambda *a: None)\n"},
        {"an ignored signal", "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"},
        {"restarts switched off", "signal.signal(signal.SIGUSR1, lambda *a: None)\nsignal.siginterrupt(signal.SIGUSR1, True)\n"},
        {"a blocked signal", "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1, signal.SIGTERM})\n"},
        {"an alarm", "signal.alarm(1000)\n"},
        {"a timer and its handler", "signal.signal(signal.SIGALRM, lambda *a: None)\n"
                                    "signal.setitimer(signal.ITIMER_VIRTUAL, 1000)\n"},
        {"crash handlers", "import faulthandler, os\nfaulthandler.enable(open(os.devnull, 'w'))\n"},
        {"a traceback dump for later",
         "import faulthandler, os\nfaulthandler.dump_traceback_later(1000, exit=True, file=open(os.devnull, 'w'))\n"},
        {"a wake-up descriptor", "import os\nr, w = os.pipe()\nos.set_blocking(w, False)\nsignal.set_wakeup_fd(w)\n"},
        {"the budget's signal through a fresh module",
         "import importlib.util\n"
         "spec = importlib.util.find_spec('_signal')\n"
         "fresh = importlib.util.module_from_spec(spec)\n"
         "spec.loader.exec_module(fresh)\n"
         "try:\n"
         "    fresh.signal(int(signal.SIGRTMIN) + 3, fresh.SIG_IGN)\n"
         "except ValueError:\n"
         "    pass\n"
         "fresh.pthread_sigmask(fresh.SIG_BLOCK, [int(signal.SIGRTMIN) + 3])\n"},
    };
    ASSERT_TRUE(initialize());
    const SignalState before = SignalState::now();
    const QString probe = QStringLiteral("import signal\n"
                                         "print(signal.getsignal(signal.SIGUSR1), signal.getsignal(signal.SIGTERM),"
                                         " signal.getsignal(signal.SIGALRM), signal.set_wakeup_fd(-1))\n");
    const ScriptResult pythonBefore = runScript(nullptr, probe, QStringLiteral("probe"));
    ASSERT_TRUE(pythonBefore.ok) << pythonBefore.error.toStdString();
    for (const Case &c : cases) {
        for (const bool fails : {false, true}) {
            const QString source = QStringLiteral("import signal\n") + QString::fromUtf8(c.body)
                                   + QString::fromUtf8(fails ? "raise RuntimeError('and fails')\n" : "");
            const ScriptResult result = runScript(nullptr, source, QStringLiteral("signals"));
            EXPECT_EQ(result.ok, !fails) << c.what << ": " << result.error.toStdString();
            const SignalState after = SignalState::now();
            const std::string what = std::string(c.what) + (fails ? ", failed" : ", succeeded");
            EXPECT_TRUE(sameAction(before.usr1, after.usr1)) << what;
            EXPECT_TRUE(sameAction(before.term, after.term)) << what;
            EXPECT_TRUE(sameAction(before.alarm, after.alarm)) << what;
            EXPECT_TRUE(sameAction(before.segv, after.segv)) << what;
            EXPECT_TRUE(sameAction(before.wake, after.wake)) << what;
            EXPECT_TRUE(sameSet(before.mask, after.mask)) << what;
            EXPECT_TRUE(idle(after.real)) << what;
            EXPECT_TRUE(idle(after.virt)) << what;
            // Python's own view, and the budget, as before.
            const ScriptResult pythonAfter = runScript(nullptr, probe, QStringLiteral("probe"));
            EXPECT_EQ(pythonAfter.output, pythonBefore.output) << what;
            RunOptions options;
            options.timeBudgetMs = 1000;
            QElapsedTimer clock;
            clock.start();
            const ScriptResult next = runScript(nullptr, QStringLiteral("import time\ntime.sleep(60)\n"), options);
            EXPECT_TRUE(next.timedOut) << what << ": " << next.error.toStdString();
            EXPECT_LT(clock.elapsed(), 30000) << what;
        }
    }
}

// This process's children that have not ended (an ended one waits to be
// reaped).
std::vector<int> liveChildren()
{
    std::vector<int> found;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == self.toLatin1() && rest[0] != "Z")
            found.push_back(entry.toInt());
    }
    return found;
}

void reapChildren()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// A copy of the program that went on past the fork would answer requests
// and save beside this one: a fork is refused, or its child ends before it
// runs another line. A child that got past it leaves a mark and goes soon
// after, so that it cannot stay to run this suite a second time.
TEST(RunConfinement, AForkLeavesNoSecondProgramRunning)
{
    const struct
    {
        const char *what;
        const char *fork;
        bool refused;
    } cases[] = {
        {"the os module", "import os\npid = os.fork()\n", true},
        {"a terminal", "import pty\npid, fd = pty.fork()\n", true},
        {"the C library", "import ctypes\npid = ctypes.CDLL(None).fork()\n", false},
        {"the C library's own copy", "import ctypes\npid = ctypes.CDLL('libc.so.6').fork()\n", false},
        {"the system call itself", "import ctypes\npid = ctypes.CDLL(None).syscall(57)\n", false},
    };
    ASSERT_TRUE(initialize());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("child"));
        Document doc;
        const QString source = QString::fromUtf8(c.fork)
                               + QStringLiteral("if pid == 0:\n"
                                                "    import os, time\n"
                                                "    open(%1, 'w').write('went on')\n"
                                                "    time.sleep(2)\n"
                                                "    os._exit(0)\n"
                                                "vro.add_line(0, 0, 1, 0)\n")
                                     .arg(QStringLiteral("'%1'").arg(mark));
        const ScriptResult result = runScript(&doc, source, QStringLiteral("fork"));
        if (c.refused) {
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.error.contains(QStringLiteral("scripts cannot fork the program")))
                << result.error.toStdString();
            EXPECT_TRUE(doc.objects().empty());
        } else {
            EXPECT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_EQ(doc.objects().size(), 1u) << "the program's own copy goes on";
        }
        EXPECT_TRUE(test::waitUntil([] { return liveChildren().empty(); }, 20000));
        reapChildren();
        EXPECT_FALSE(QFileInfo::exists(mark)) << "a second copy ran on past the fork";
    }
}

int posixTimers()
{
    QFile timers(QStringLiteral("/proc/self/timers"));
    if (!timers.open(QIODevice::ReadOnly))
        return -1;
    return int(timers.readAll().count("ID:"));
}

// A timer made through the C library calls back into Python on threads of
// its own, and a thread the C library started runs Python as long as its
// function does: each ends with the run, as the run's threads do, and runs
// no Python once the run is over.
TEST(RunConfinement, ATimerOrThreadARunMadeInCEndsWithIt)
{
    // A timer of the C library that calls `name` every `nanoseconds`, kept
    // past the run as a script that means its timer to outlive it would.
    const auto timer = [](const char *name, const char *nanoseconds) {
        return std::string("class Event(ctypes.Structure):\n"
                           "    _fields_ = [('value', ctypes.c_void_p), ('signo', ctypes.c_int),\n"
                           "                ('notify', ctypes.c_int), ('function', ctypes.c_void_p),\n"
                           "                ('attribute', ctypes.c_void_p),\n"
                           "                ('pad', ctypes.c_int * 8)]\n")
            + "builtins." + name + " = ctypes.CFUNCTYPE(None, ctypes.c_void_p)(lambda value: ticks.append(1))\n"
            + "event = Event(None, 0, 2, ctypes.cast(builtins." + name + ", ctypes.c_void_p), None)\n"
            + "timer = ctypes.c_void_p()\n"
              "assert libc.timer_create(1, ctypes.byref(event), ctypes.byref(timer)) == 0\n"
              "every = (ctypes.c_long * 4)(0, " + nanoseconds + ", 0, " + nanoseconds + ")\n"
              "assert libc.timer_settime(timer, 0, every, None) == 0\n";
    };
    const struct
    {
        const char *what;
        std::string start;
    } cases[] = {
        {"a timer", timer("_kept_tick", "5000000")},
        // An expiry every tenth of a millisecond: some are under way as the run ends.
        {"a timer that fires all the time", timer("_kept_fast_tick", "100000")},
        {"a thread",
         "def work(value):\n"
         "    while True:\n"
         "        ticks.append(1)\n"
         "        time.sleep(0.005)\n"
         "builtins._kept_work = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p)(work)\n"
         "thread = ctypes.c_ulong()\n"
         "assert libc.pthread_create(ctypes.byref(thread), None, builtins._kept_work, None) == 0\n"},
    };
    ASSERT_TRUE(initialize());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = posixTimers();
        ASSERT_NE(before, -1) << "/proc/self/timers is readable";
        const ScriptResult result = runScript(
            nullptr,
            QStringLiteral("import builtins, ctypes, time\n"
                           "libc = ctypes.CDLL(None)\n"
                           "ticks = []\n")
                + QString::fromStdString(c.start)
                + QStringLiteral("waited = time.monotonic()\n"
                                 "while not ticks and time.monotonic() - waited < 20:\n"
                                 "    time.sleep(0.01)\n"
                                 "print(bool(ticks))\n"),
            QStringLiteral("in C"));
        // A call of the timer's that was under way as the run ended is one
        // of its threads left running: the run then fails as such a run does.
        EXPECT_TRUE(result.ok || result.error.contains(QStringLiteral("left threads running")))
            << result.error.toStdString();
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("True\n"))) << "it ran during its run";
        EXPECT_EQ(posixTimers(), before);
        EXPECT_TRUE(test::waitUntil([] {
            const PyGILState_STATE gil = PyGILState_Ensure();
            const int others = otherPythonThreads();
            PyGILState_Release(gil);
            return others == 0;
        }));
    }
}

} // namespace
