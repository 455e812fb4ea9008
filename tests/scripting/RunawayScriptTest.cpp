// Runaway scripts: the time budget ends runs that block in a long call or
// swallow every interrupt, and deep recursion raises or runs instead of
// overflowing the program's stack.
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <sys/resource.h>

using namespace VRO;
using namespace VRO::Scripting;

namespace {

// Each script would run for a minute and a half on its own; with a budget of
// one second the run must end long before that, even on a loaded machine.
constexpr int kBudgetMs = 1000;
constexpr qint64 kEndedWellBeforeMs = 30000;

// A script: what it does, and its source after the common start.
struct Case
{
    const char *what;
    const char *body;
};

TEST(RunawayScript, TheBudgetEndsBlockingAndSwallowingRuns)
{
    const std::vector<Case> cases = {
        {"a long sleep", "time.sleep(90)\n"},
        {"a catastrophic regular expression", "import re\nre.match(r'(a+)+$', 'a' * 31 + 'b')\n"},
        {"a loop that swallows every interrupt",
         "while time.monotonic() < end:\n"
         "    try:\n"
         "        while time.monotonic() < end:\n"
         "            pass\n"
         "    except BaseException:\n"
         "        pass\n"},
        {"a sleep that swallows every interrupt",
         "while time.monotonic() < end:\n"
         "    try:\n"
         "        time.sleep(90)\n"
         "    except BaseException:\n"
         "        pass\n"},
        {"a cleanup that loops",
         "try:\n"
         "    while time.monotonic() < end:\n"
         "        pass\n"
         "finally:\n"
         "    while time.monotonic() < end:\n"
         "        pass\n"},
        {"a wait on an event that never comes", "import threading\nthreading.Event().wait(90)\n"},
    };
    registerDocumentTypes();
    for (const Case &c : cases) {
        Document doc;
        RunOptions options;
        options.timeBudgetMs = kBudgetMs;
        const QString source = QStringLiteral("import time\nend = time.monotonic() + 90\nvro.add_line(0, 0, 1, 0)\n")
                               + QString::fromUtf8(c.body);
        QElapsedTimer clock;
        clock.start();
        const ScriptResult result = runScript(&doc, source, options);
        const qint64 took = clock.elapsed();
        EXPECT_TRUE(result.timedOut) << c.what << ": " << result.error.toStdString();
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_LT(took, kEndedWellBeforeMs) << c.what;
        EXPECT_TRUE(doc.objects().empty()) << c.what << ": its changes are undone";
    }

    // The next run knows nothing of the stop.
    Document doc;
    const ScriptResult after = runScript(&doc, QStringLiteral("import time\ntime.sleep(0.2)\nvro.add_line(0, 0, 1, 0)\n"),
                                         QStringLiteral("after"));
    EXPECT_TRUE(after.ok) << after.error.toStdString();
    EXPECT_EQ(doc.objects().size(), 1u);
}

// A script that raises the recursion limit as far as it likes gets a
// RecursionError from recursion in C (repr, comparison, encoders, attribute
// hooks) long before the stack runs out.
TEST(RunawayScript, DeepRecursionRaisesInsteadOfOverflowingTheStack)
{
    const std::vector<Case> cases = {
        {"repr of a deeply nested list", "x = []\nfor _ in range(max(500000, depth)):\n    x = [x]\nrepr(x)\n"},
        {"repr of deeply nested dicts", "x = {}\nfor _ in range(depth):\n    x = {1: x}\nrepr(x)\n"},
        {"comparing nested lists",
         "x, y = [], []\nfor _ in range(depth):\n    x, y = [x], [y]\nx == y\n"},
        {"a __repr__ that recurses",
         "class Node:\n"
         "    def __init__(self, child):\n"
         "        self.child = child\n"
         "    def __repr__(self):\n"
         "        return repr(self.child)\n"
         "x = None\nfor _ in range(depth):\n    x = Node(x)\nrepr(x)\n"},
        {"an attribute hook that recurses",
         "class Endless:\n"
         "    def __getattr__(self, name):\n"
         "        return getattr(self, name)\n"
         "Endless().a\n"},
        {"recursion through a sort key",
         "def down(k):\n"
         "    return sorted([1], key=lambda v: down(k + 1))[0]\n"
         "down(0)\n"},
        {"encoding nested lists as JSON", "import json\nx = []\nfor _ in range(depth):\n    x = [x]\njson.dumps(x)\n"},
    };
    for (const Case &c : cases) {
        // Twice as deep as the limit the script ends up with, whatever it is.
        const QString source =
            QStringLiteral("import sys\nsys.setrecursionlimit(10 ** 7)\ndepth = 2 * min(sys.getrecursionlimit(), 250000)\n")
            + QString::fromUtf8(c.body);
        RunOptions options;
        options.timeBudgetMs = -1;
        const ScriptResult result = runScript(nullptr, source, options);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.error.contains(QStringLiteral("RecursionError"))) << c.what << ": " << result.error.toStdString();
    }

    // What the limit was held to is what the script reads back, and a limit
    // below it is kept.
    const ScriptResult raised =
        runScript(nullptr, QStringLiteral("import sys\nsys.setrecursionlimit(10 ** 7)\nprint(sys.getrecursionlimit() < 10 ** 7)\n"
                                          "sys.setrecursionlimit(900)\nprint(sys.getrecursionlimit())\n"),
                  QStringLiteral("limits"));
    EXPECT_TRUE(raised.ok) << raised.error.toStdString();
    EXPECT_EQ(raised.output, QStringLiteral("True\n900\n"));
    const ScriptResult refused = runScript(nullptr, QStringLiteral("import sys\nsys.setrecursionlimit('deep')\n"),
                                           QStringLiteral("refused"));
    EXPECT_TRUE(refused.error.contains(QStringLiteral("TypeError"))) << refused.error.toStdString();

    // Where the stack may grow, plain Python recursion still goes deeper
    // than the default limit.
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && (stack.rlim_max == RLIM_INFINITY || stack.rlim_max >= (rlim_t(64) << 20))) {
        const ScriptResult deep = runScript(nullptr,
                                            QStringLiteral("import sys\nsys.setrecursionlimit(6000)\n"
                                                           "def down(k):\n    return k if k == 0 else down(k - 1)\n"
                                                           "print(down(5000))\n"),
                                            QStringLiteral("deep"));
        EXPECT_TRUE(deep.ok) << deep.error.toStdString();
        EXPECT_EQ(deep.output, QStringLiteral("0\n"));
    }
}

// Recursion in C that the interpreter does not count: each iterator asks the
// one it wraps, a call deeper per level, with no Python frame between. A
// million and a half levels take several times the program's own stack.
TEST(RunawayScript, UncountedRecursionInCDoesNotOverflowTheStack)
{
    const std::vector<Case> cases = {
        {"map over map", "x = iter([1])\nfor _ in range(levels):\n    x = map(abs, x)\nprint(next(x))\n"},
        {"filter over filter", "x = iter([1])\nfor _ in range(levels):\n    x = filter(None, x)\nprint(next(x))\n"},
        {"chain over chain",
         "import itertools\nx = iter([1])\nfor _ in range(levels):\n    x = itertools.chain(x)\nprint(next(x))\n"},
        {"zip over zip", "x = iter([1])\nfor _ in range(levels):\n    x = zip(x)\nprint(len(next(x)))\n"},
    };
    for (const Case &c : cases) {
        Document doc;
        RunOptions options;
        options.timeBudgetMs = -1;
        const QString source = QStringLiteral("levels = 1500000\nvro.add_line(0, 0, 1, 0)\n") + QString::fromUtf8(c.body);
        const ScriptResult result = runScript(&doc, source, options);
        EXPECT_TRUE(result.ok) << c.what << ": " << result.error.toStdString();
        EXPECT_EQ(result.output, QStringLiteral("1\n")) << c.what;
        EXPECT_EQ(doc.objects().size(), 1u) << c.what;
    }
    // The stack the runs took is the next run's as well.
    const ScriptResult after = runScript(nullptr, QStringLiteral("print(sum(range(10)))\n"), QStringLiteral("after"));
    EXPECT_EQ(after.output, QStringLiteral("45\n")) << after.error.toStdString();
}

} // namespace
