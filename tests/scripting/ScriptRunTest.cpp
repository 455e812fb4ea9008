// Guarded script runs: one undo step per run, refusals, complete rollback of
// failures, output capture, deferred callbacks, the time budget and script
// undo steps of their own.
#include "scripting/GuardedRun.h"
#include "scripting/Interpreter.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/LibraryArgs.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/Transaction.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/paperwork/PaperProperties.h"

#include "support/DocumentState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>
#include <optional>
#include <stdexcept>

namespace py = pybind11;
using namespace VRO;
using namespace VRO::Scripting;

namespace {

// Starting point for one test or one table case: a document with two lines, committed as a single
// undo step. Object counts further down build on that base of two. Table cases make their own
// instance, so no case sees what an earlier one left behind.
struct Drawing
{
    Drawing()
    {
        // Deleted objects come back through their registered types.
        registerDocumentTypes();
        // Objects are added inside a transaction so that the setup is one recorded step; the later
        // undo and redo checks stop above it.
        doc.openTransaction(QStringLiteral("setup"));
        kept = doc.addObject<LineObject>();
        kept->setEndPoint({100.0, 0.0, 0.0});
        doomed = doc.addObject<LineObject>();
        doomed->setEndPoint({0.0, 100.0, 0.0});
        doc.commitTransaction();
        // Taken while the pointer is good. Once a run deletes the line, the tests look it up by
        // id, because a line brought back may be a different object in memory.
        doomedId = doomed->id();
    }
    // Skips the oldest entry, the setup step: a stack of {"setup", "Script"} reads as {"Script"},
    // and an untouched drawing gives an empty list.
    QStringList undoNames() const { return doc.undoStackNames().mid(1); }

    Document doc;
    // Read through this pointer even after runs, undo and redo, which works because no test here
    // deletes this line.
    LineObject *kept = nullptr;
    LineObject *doomed = nullptr;
    UniqueId doomedId;
};

// Source of a busy loop that lasts `ms` of real time. It spins in Python code instead of sleeping,
// so an interrupt can be raised between its steps.
QString loopFor(int ms)
{
    // Dividing by 1000.0 keeps the fraction: 400 becomes 0.4 in the source, where an integer
    // division would give 0 and a loop that ends at once.
    return QStringLiteral("import time\nend = time.monotonic() + %1\nwhile time.monotonic() < end:\n    pass\n")
        .arg(ms / 1000.0);
}

// Two added lines still make one step, an empty label falls back to "Script", and a run that only
// reads leaves no step at all.
TEST(ScriptRun, OneRunIsOneUndoStep)
{
    struct Case
    {
        const char *what;
        QString source;
        QString label;
        QStringList undo;
    };
    const std::vector<Case> cases = {
        {"default label", QStringLiteral("vro.add_line(0, 0, 10, 0)\nvro.add_line(0, 0, 0, 10)"), {}, {"Script"}},
        {"caller's label", QStringLiteral("vro.add_line(0, 0, 10, 0)"), QStringLiteral("Number fixtures"),
         {"Number fixtures"}},
        {"nothing changed", QStringLiteral("x = vro.count()"), {}, {}},
    };
    for (const Case &c : cases) {
        Drawing d;
        const ScriptResult result = runScript(&d.doc, c.source, c.label);
        EXPECT_TRUE(result.ok) << c.what << result.error.toStdString();
        EXPECT_EQ(d.undoNames(), c.undo) << c.what;
        // The run has to close its transaction even when there is nothing to record; one left open
        // would get the next run refused.
        EXPECT_FALSE(d.doc.hasActiveTransaction()) << c.what;
    }
}

// Covers the two reasons a run is turned away before it starts: an edit already open on the
// document, and another run still active. Both must leave the document and whatever was in
// progress as they found it.
TEST(ScriptRun, RefusedRunsChangeNothing)
{
    Drawing d;
    // An edit is open on the document.
    d.doc.openTransaction(QStringLiteral("Drag"));
    // Taken with "Drag" already open, so the refused run is measured against the document as the
    // edit had left it.
    const std::string before = test::documentState(d.doc);
    int beginHooks = 0;
    // Counts runs that really begin. Three are started below and two of them are refused, so the
    // count ends at 1.
    setRunHooks([&beginHooks] { ++beginHooks; }, {});
    ScriptResult refused = runScript(&d.doc, QStringLiteral("vro.add_line(0, 0, 1, 1)"), QString());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QStringLiteral("An edit is in progress; finish it before running a script."));
    EXPECT_EQ(test::documentState(d.doc), before);
    // Fatal on failure, because the next line reads the name through this pointer.
    ASSERT_TRUE(d.doc.activeTransaction());
    EXPECT_EQ(d.doc.activeTransaction()->name(), QStringLiteral("Drag"));
    // Must be closed before the next run, which would be refused otherwise. Nothing was changed in
    // it, so it adds no step and the final stack holds just "Script".
    d.doc.commitTransaction();

    // A run started from inside a run.
    ScriptResult inner;
    // runGuarded takes a C++ body in place of source text, which lets the test start a second run
    // while the first is active. The body receives the run's namespace, where `vro` is already
    // bound.
    const ScriptResult outer = detail::runGuarded(&d.doc, RunOptions(), [&](py::dict &ns) {
        py::exec("vro.add_line(0, 0, 5, 5)", ns);
        inner = runScript(&d.doc, QStringLiteral("vro.add_line(0, 0, 9, 9)"), QStringLiteral("Inner"));
        // Checked after the inner refusal, which must not clear the outer run's flag or document
        // on its way out.
        EXPECT_TRUE(isRunning());
        EXPECT_EQ(detail::runDocument(), &d.doc);
    });
    // The hook refers to the local counter, so it is taken off before the counter goes out of
    // scope.
    setRunHooks({}, {});
    EXPECT_FALSE(inner.ok);
    EXPECT_EQ(inner.error, QStringLiteral("Another script is already running."));
    EXPECT_TRUE(inner.output.isEmpty());
    EXPECT_TRUE(outer.ok) << outer.error.toStdString();
    EXPECT_EQ(d.undoNames(), QStringList{"Script"});
    // Two lines from the setup plus the one from the outer run; a line from the inner run would
    // make four.
    EXPECT_EQ(d.doc.objects().size(), 3u);
    EXPECT_EQ(beginHooks, 1) << "refusals call no hook";
}

// Does the same work in each case, then fails in a different way: through Python, through a C++
// exception, or by running out of time. The document, the undo stack and the running flag must end
// up the same whichever way it was.
TEST(ScriptRun, AnyFailureRollsEverythingBack)
{
    struct Case
    {
        const char *what;
        std::function<void(py::dict &)> fail;
        // 0 picks the default budget, which the first two cases do not reach. The third sets 300
        // ms, which the message gives as 0 s because it drops the fraction of a second.
        int budgetMs;
        // Only the start is compared, as a Python error goes on with its traceback after the first
        // word.
        QString errorStart;
        bool timedOut;
    };
    const std::vector<Case> cases = {
        {"Python exception", [](py::dict &ns) { py::exec("raise ValueError('boom')", ns); }, 0,
         QStringLiteral("Traceback"), false},
        {"native exception", [](py::dict &) { throw std::runtime_error("native failure"); }, 0,
         QStringLiteral("native failure"), false},
        {"time budget", [](py::dict &ns) { py::exec("while True:\n    pass\n", ns); }, 300,
         QStringLiteral("Script stopped: it ran past its 0 s time budget. Its changes were undone."), true},
    };
    for (const Case &c : cases) {
        Drawing d;
        const std::string before = test::documentState(d.doc);
        // The whole list, setup step included, so a rollback that removed one step too many would
        // show as well.
        const QStringList undoBefore = d.doc.undoStackNames();
        bool deferredRan = false;
        RunOptions options;
        options.timeBudgetMs = c.budgetMs;
        const ScriptResult result = detail::runGuarded(&d.doc, options, [&](py::dict &ns) {
            py::exec("print('before failing')\nvro.add_line(0, 0, 50, 50)", ns);
            // The line is added from Python, while the move and the deletion come straight from
            // C++. All three fall into the run's transaction, so one rollback takes them back
            // together.
            d.kept->setLocation({7.0, 8.0, 0.0});
            d.doc.removeObject(d.doomedId);
            // Queued before the failure, so the flag staying false shows that a failed run drops
            // its callbacks instead of calling them.
            deferAfterRun([&deferredRan] { deferredRan = true; });
            c.fail(ns);
        });
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.timedOut, c.timedOut) << c.what;
        // Running out of time is reported through `timedOut` alone; `cancelled` stays false there
        // too, so a caller can tell the two endings apart.
        EXPECT_FALSE(result.cancelled) << c.what;
        EXPECT_TRUE(result.error.startsWith(c.errorStart)) << c.what << ": " << result.error.toStdString();
        // Text printed before the failure is still handed back: the rollback covers the document,
        // not the captured output.
        EXPECT_EQ(result.output, QStringLiteral("before failing\n")) << c.what;
        EXPECT_EQ(test::documentState(d.doc), before) << c.what;
        EXPECT_NE(d.doc.objectById(d.doomedId), nullptr) << c.what << ": the deleted line came back";
        EXPECT_EQ(d.doc.undoStackNames(), undoBefore) << c.what;
        EXPECT_FALSE(d.doc.hasActiveTransaction()) << c.what;
        EXPECT_FALSE(deferredRan) << c.what;
        EXPECT_FALSE(isRunning()) << c.what;
    }
}

// A script is started through host code, and those frames would only confuse its author. The first
// file line of the error must therefore be the script's own, whether it failed while running or
// while being compiled. No document is needed for this, so the runs get null.
TEST(ScriptRun, TracebackStartsAtTheScriptsOwnFrame)
{
    // Used as a name only: the source is passed as text and the test writes no such file.
    const QString path = QDir::temp().filePath(QStringLiteral("place_rig.py"));
    struct Case
    {
        const char *what;
        QString source;
        QString firstFrame;
        QString last;
    };
    const std::vector<Case> cases = {
        {"raised in a function", QStringLiteral("def f():\n    raise ValueError('bad rig')\nf()\n"),
         QStringLiteral("  File \"%1\", line 3, in <module>").arg(path), QStringLiteral("ValueError: bad rig\n")},
        {"its own KeyboardInterrupt", QStringLiteral("raise KeyboardInterrupt('mine')\n"),
         QStringLiteral("  File \"%1\", line 1, in <module>").arg(path), QStringLiteral("KeyboardInterrupt: mine\n")},
        {"syntax error", QStringLiteral("x = (\n"), QStringLiteral("  File \"%1\", line 1").arg(path),
         QStringLiteral("SyntaxError: '(' was never closed\n")},
    };
    for (const Case &c : cases) {
        RunOptions options;
        options.filename = path;
        const ScriptResult result = runScript(nullptr, c.source, options);
        EXPECT_FALSE(result.ok) << c.what;
        // A KeyboardInterrupt raised by the script itself is an ordinary error; it must not be
        // taken for the interrupt that ends a run out of time.
        EXPECT_FALSE(result.cancelled || result.timedOut) << c.what;
        const QStringList lines = result.error.split(QLatin1Char('\n'));
        // indexOf matches a regular expression against whole strings, so the pattern needs its
        // trailing `.*` to find a frame line.
        const qsizetype firstFile = lines.indexOf(QRegularExpression(QStringLiteral("^  File .*")));
        // Fatal on failure, because an index of -1 would be out of range in the lookup that
        // follows.
        ASSERT_GE(firstFile, 0) << c.what << result.error.toStdString();
        EXPECT_EQ(lines.at(firstFile), c.firstFrame) << c.what << "\n" << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(QStringLiteral("<vro_host>"))) << c.what;
        EXPECT_TRUE(result.error.endsWith(c.last)) << c.what << result.error.toStdString();
    }
}

// Checks what a run captures and which names it sees. The rows run in order and two depend on it:
// the one that sets `shared` under key "k" must come before the one that reads it and prints 41 +
// 1 = 42.
TEST(ScriptRun, OutputFileAndNamespaces)
{
    const QString absolute = QDir::temp().filePath(QStringLiteral("probe.py"));
    struct Case
    {
        const char *what;
        QString source;
        QString filename;
        // An empty key gives the run a namespace of its own; runs with the same key share one, as
        // the lines typed into a console do.
        QString key;
        // Standard output and error arrive in one text, in the order written. A lone surrogate
        // cannot be encoded as UTF-8 and comes out as `?`. Text sent to a stream the script put in
        // place itself is not captured.
        QString output;
    };
    const std::vector<Case> cases = {
        {"stdout and stderr interleaved",
         QStringLiteral("import sys\nprint('a')\nprint('b', file=sys.stderr)\nsys.stdout.write('c\\n')"),
         QStringLiteral("<script>"), {}, QStringLiteral("a\nb\nc\n")},
        {"no __file__ for a pseudo name", QStringLiteral("print('__file__' in globals())"), QStringLiteral("<script>"),
         {}, QStringLiteral("False\n")},
        {"__file__ for an absolute path", QStringLiteral("print(__file__)"), absolute, {}, absolute + QLatin1Char('\n')},
        {"a lone surrogate printed", QStringLiteral("print('x\\ud800y')"), QStringLiteral("<script>"), {},
         QStringLiteral("x?y\n")},
        {"stream replaced by the script", QStringLiteral("import sys, io\nsys.stdout = io.StringIO()\nprint('lost')"),
         QStringLiteral("<script>"), {}, QString()},
        {"keyed namespace set", QStringLiteral("shared = 41"), QStringLiteral("<console>"), QStringLiteral("k"), {}},
        {"keyed namespace seen", QStringLiteral("print(shared + 1)"), QStringLiteral("<console>"), QStringLiteral("k"),
         QStringLiteral("42\n")},
        {"fresh namespace does not see it", QStringLiteral("print('shared' in globals())"), QStringLiteral("<script>"),
         {}, QStringLiteral("False\n")},
        {"vro is bound", QStringLiteral("print(vro.API_VERSION)"), QStringLiteral("<script>"), {},
         QStringLiteral("0.2.0\n")},
    };
    // The interpreter has to be up before the test itself imports `sys` on the next line.
    ASSERT_TRUE(initialize());
    const py::object stdoutBefore = py::module_::import("sys").attr("stdout");
    for (const Case &c : cases) {
        RunOptions options;
        options.filename = c.filename;
        options.namespaceKey = c.key;
        const ScriptResult result = runScript(nullptr, c.source, options);
        EXPECT_TRUE(result.ok) << c.what << result.error.toStdString();
        EXPECT_EQ(result.output, c.output) << c.what;
        // Compares identity, not equality: the very stream object from before must be back after
        // each run, including the one where the script replaced sys.stdout.
        EXPECT_TRUE(py::object(py::module_::import("sys").attr("stdout")).is(stdoutBefore)) << c.what;
    }
}

// Outside a run there is nothing to wait for, so a callback is called at once. Inside one it waits
// until the run has succeeded, and callbacks then go in the order they were queued.
TEST(ScriptRun, DeferredCallbacksRunOnlyAfterSuccess)
{
    std::vector<std::string> calls;
    deferAfterRun([&calls] { calls.push_back("outside"); });
    // An empty function is accepted and ignored; calling it would throw std::bad_function_call.
    deferAfterRun({});
    EXPECT_EQ(calls, std::vector<std::string>{"outside"});

    Drawing d;
    calls.clear();
    const ScriptResult ok = detail::runGuarded(&d.doc, RunOptions(), [&](py::dict &) {
        // Records whether the run still counts as active when the callback is called. The expected
        // "first" means it is over by then, so a callback may start a run of its own without being
        // refused as nested.
        deferAfterRun([&calls] { calls.push_back(isRunning() ? "during" : "first"); });
        deferAfterRun([&calls] { calls.push_back("second"); });
        // Nothing may be called while the body is still at work, as the run could still fail.
        EXPECT_TRUE(calls.empty());
    });
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

// Pairs a budget with a loop of known length. A run stopped by its budget must lose the line it
// added first; one that finishes in time must keep it as a single step.
TEST(ScriptRun, TimeBudgets)
{
    struct Case
    {
        const char *what;
        // -1 switches the limit off and 0 takes the default, which must be longer than the 400 ms
        // loop. In the last row 3000 × 10⁶ is 3,000,000,000, above the signed 32-bit maximum of
        // 2,147,483,647; a wrapped value could stop the run far too early.
        int budgetMs;
        int loopMs;
        bool timedOut;
    };
    const std::vector<Case> cases = {
        {"tiny budget", 1, 400, true},
        {"short budget", 150, 600, true},
        {"no limit", -1, 400, false},
        {"default budget", 0, 400, false},
        // Beyond what budget × 10⁶ holds in 32 bits.
        {"long budget", 3000, 400, false},
    };
    for (const Case &c : cases) {
        Drawing d;
        RunOptions options;
        options.timeBudgetMs = c.budgetMs;
        // The line is added before the loop, so a timed-out run has a change to take back.
        const ScriptResult result = runScript(&d.doc, QStringLiteral("vro.add_line(0, 0, 1, 0)\n") + loopFor(c.loopMs), options);
        EXPECT_EQ(result.timedOut, c.timedOut) << c.what << result.error.toStdString();
        EXPECT_EQ(result.ok, !c.timedOut) << c.what;
        EXPECT_EQ(d.undoNames().size(), c.timedOut ? 0 : 1) << c.what;
    }

    // The message names whole seconds of the budget.
    Drawing d;
    RunOptions options;
    // Halfway between two seconds on purpose: the message must say 1 s, so the fraction is cut off
    // and not rounded up to 2.
    options.timeBudgetMs = 1500;
    const ScriptResult endless =
        runScript(&d.doc, QStringLiteral("vro.add_line(0, 0, 1, 0)\nwhile True:\n    pass\n"), options);
    EXPECT_TRUE(endless.timedOut);
    EXPECT_EQ(endless.error, QStringLiteral("Script stopped: it ran past its 1 s time budget. Its changes were undone."));
    EXPECT_TRUE(d.undoNames().isEmpty());
    EXPECT_EQ(d.doc.objects().size(), 2u);
}

// Running out of time raises KeyboardInterrupt in the script, which Python code can catch. These
// cases fix how far that goes: enough to clean up and finish, not enough to carry on for good.
TEST(ScriptRun, ASwallowedInterruptLeavesTimeToTidyUpNotToGoOn)
{
    struct Case
    {
        const char *what;
        QString source;
        bool ok;
        // In the second case the first interrupt is caught and prints 1. The next one falls into
        // the second pass of the loop and ends the run before the bare `except` can print 2.
        QString output;
    };
    const std::vector<Case> cases = {
        // The first interrupt can be caught: a run that then finishes keeps
        // its changes.
        {"caught once, then finished",
         QStringLiteral("try:\n"
                        "    while True:\n"
                        "        pass\n"
                        "except KeyboardInterrupt:\n"
                        "    print('tidied')\n"
                        "vro.add_line(0, 0, 1, 0)\n"),
         true, QStringLiteral("tidied\n")},
        // The one a second later ends the run, caught or not.
        {"caught, then looping on",
         QStringLiteral("caught = 0\n"
                        "for item in range(2):\n"
                        "    try:\n"
                        "        while True:\n"
                        "            pass\n"
                        "    except:\n"
                        "        caught += 1\n"
                        "        print(caught)\n"
                        "vro.add_line(0, 0, 1, 0)\n"),
         false, QStringLiteral("1\n")},
    };
    for (const Case &c : cases) {
        Drawing d;
        RunOptions options;
        options.timeBudgetMs = 100;
        QElapsedTimer clock;
        clock.start();
        const ScriptResult result = runScript(&d.doc, c.source, options);
        EXPECT_EQ(result.ok, c.ok) << c.what << result.error.toStdString();
        // A run that caught the interrupt and finished counts as a plain success, although it did
        // go past its budget.
        EXPECT_EQ(result.timedOut, !c.ok) << c.what;
        EXPECT_EQ(result.output, c.output) << c.what;
        EXPECT_EQ(d.undoNames(), c.ok ? QStringList{"Script"} : QStringList()) << c.what;
        if (!c.ok) {
            // Only a lower bound is checked. With the 100 ms budget the stop is due after about
            // 1100 ms, and a busy machine may add to that.
            EXPECT_GE(clock.elapsed(), 1000) << c.what << ": the second interrupt comes a second after the first";
        }
    }
}

// Starts and ends the time limit over and over to catch an interrupt that arrives late and hits
// the wrong run. Most runs here are short sums that race their 1 ms budget, which is where such a
// mix-up would be likeliest.
TEST(ScriptRun, ThousandsOfTinyBudgetsLeakNoInterrupt)
{
    Drawing d;
    RunOptions tiny;
    tiny.timeBudgetMs = 1;
    RunOptions unlimited;
    unlimited.timeBudgetMs = -1;
    int stopped = 0;
    for (int i = 0; i < 2000; ++i) {
        // Every 50th run outlives its budget and is stopped; the run right
        // after it, without a limit, must never see that interrupt. The loop
        // is long enough that a watchdog starved on a loaded machine still
        // stops it; a working one stops it within a poll.
        const bool outlives = i % 50 == 0;
        const ScriptResult result =
            runScript(i % 2 ? &d.doc : nullptr, outlives ? loopFor(5000) : QStringLiteral("x = sum(range(300))"), tiny);
        // Either ending is fine for a short run, since 1 ms can pass on a busy machine. Any other
        // error would be a stray interrupt or a real failure.
        ASSERT_TRUE(result.ok || result.timedOut) << i << result.error.toStdString();
        ASSERT_TRUE(!outlives || result.timedOut) << i;
        stopped += result.timedOut;
        ASSERT_FALSE(isRunning());
        if (outlives) {
            const ScriptResult next = runScript(&d.doc, QStringLiteral("x = sum(range(200000))"), unlimited);
            ASSERT_TRUE(next.ok) << i << next.error.toStdString();
        }
    }
    // The runs meant to be stopped are 0, 50, up to 1950, which makes 40. Short runs may add to
    // that by overrunning their budget, hence the lower bound.
    EXPECT_GE(stopped, 40);
}

// A script can open undo steps of its own while the run's transaction is active. The run's work is
// then split around them, and pieces without changes leave no step. The second half checks who may
// open a step at all.
TEST(ScriptRun, ScriptUndoStepsInsideARun)
{
    auto line = [](py::dict &ns) { py::exec("vro.add_line(0, 0, 3, 4)", ns); };
    struct Case
    {
        const char *what;
        // Gets the id of the line that may be deleted, for the case that removes it inside a
        // failing step.
        std::function<void(Document &, py::dict &, const UniqueId &)> work;
        // Oldest step first. With a step in the middle the run's label appears twice, before and
        // after it; nested steps leave the outer name only.
        QStringList undo;
        // Counts the two setup lines too: three added lines give 5. The failing step gives 3, as
        // its own line goes, the deleted one returns and the line added before it stays.
        size_t objects;
    };
    const std::vector<Case> cases = {
        {"a step between run work",
         [&](Document &doc, py::dict &ns, const UniqueId &) {
             line(ns);
             detail::beginUserTransaction(&doc, QStringLiteral("A"));
             line(ns);
             detail::endUserTransaction(&doc, true);
             line(ns);
         },
         {"Script", "A", "Script"}, 5},
        {"a failing step removes its own objects and brings back its deletions",
         [&](Document &doc, py::dict &ns, const UniqueId &doomed) {
             line(ns);
             detail::beginUserTransaction(&doc, QStringLiteral("A"));
             line(ns);
             doc.removeObject(doomed);
             detail::endUserTransaction(&doc, false);
         },
         {"Script"}, 3},
        {"nested steps make one",
         [&](Document &doc, py::dict &ns, const UniqueId &) {
             detail::beginUserTransaction(&doc, QStringLiteral("Outer"));
             detail::beginUserTransaction(&doc, QStringLiteral("Inner"));
             line(ns);
             detail::endUserTransaction(&doc, true);
             line(ns);
             detail::endUserTransaction(&doc, true);
         },
         {"Outer"}, 4},
        {"an empty label is the run's",
         [&](Document &doc, py::dict &ns, const UniqueId &) {
             detail::beginUserTransaction(&doc, QString());
             line(ns);
             detail::endUserTransaction(&doc, true);
         },
         {"Script"}, 3},
        {"a step left open closes with the run",
         [&](Document &doc, py::dict &ns, const UniqueId &) {
             line(ns);
             detail::beginUserTransaction(&doc, QStringLiteral("Open"));
             line(ns);
         },
         {"Script", "Open"}, 4},
    };
    for (const Case &c : cases) {
        Drawing d;
        const ScriptResult result = detail::runGuarded(&d.doc, RunOptions(), [&](py::dict &ns) { c.work(d.doc, ns, d.doomedId); });
        EXPECT_TRUE(result.ok) << c.what << result.error.toStdString();
        EXPECT_EQ(d.undoNames(), c.undo) << c.what;
        EXPECT_EQ(d.doc.objects().size(), c.objects) << c.what;
    }

    // Outside a run or for another document: refused; closing is ignored.
    Drawing d;
    // A valid document that no run is working on, to show that being inside a run is not enough:
    // it has to be the run's own document.
    Document other;
    const QString refusal = QStringLiteral("transaction(): only the document the script runs against can open one");
    // A missing exception is recorded as a failure without leaving the test, so the checks after
    // it still run.
    try {
        detail::beginUserTransaction(&d.doc, QStringLiteral("A"));
        ADD_FAILURE() << "opened outside a run";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), refusal);
    }
    QString inRun;
    const ScriptResult result = detail::runGuarded(&d.doc, RunOptions(), [&](py::dict &) {
        // Caught inside the body, because an exception that left it would fail the run and hide
        // the refusal text behind the run's own error.
        try {
            detail::beginUserTransaction(&other, QStringLiteral("A"));
        } catch (const std::runtime_error &e) {
            inRun = QString::fromUtf8(e.what());
        }
        // Closing without a matching open step does nothing and throws nothing, so cleanup code
        // may call it without checking first. The run still ends well.
        detail::endUserTransaction(&other, true);
        detail::endUserTransaction(&d.doc, true); // no step open
    });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(inRun, refusal);
    EXPECT_FALSE(other.hasActiveTransaction());
    detail::endUserTransaction(&d.doc, false); // outside a run
    EXPECT_FALSE(d.doc.hasActiveTransaction());
}

// A script may catch the error of its own transaction block and go on. The block's work must be
// gone by then, while the work before it stays, both in a plain run with separate steps and in one
// that joins them into a single step.
TEST(ScriptRun, ACaughtFailingBlockIsUndoneInEveryKindOfRun)
{
    RunOptions ai; // as the automation server runs a request
    ai.label = QStringLiteral("AI: block");
    ai.filename = QStringLiteral("<ai>");
    ai.echo = true;
    ai.returnRepr = true;
    // With this set the block gets no step of its own, so a successful run is one "AI: block"
    // entry. Undoing the failed block must then work inside a transaction that stays open.
    ai.joinUserSteps = true;
    struct Case
    {
        const char *what;
        RunOptions options;
        bool failsLater; // the script raises once the block is behind it
        QStringList undo;
        size_t objects;
        // The script's `move(1, 0)` shows up as 10.0 in the x of the location. The second move,
        // inside the block, must not add to it.
        double keptMovedBy; // the move before the block, when it stays
    };
    // A later failure takes back a plain run's work after the block only, an
    // AI run's whole request.
    const std::vector<Case> cases = {
        {"plain run", RunOptions(), false, {"Script", "Script"}, 4, 10.0},
        {"plain run failing later", RunOptions(), true, {"Script"}, 3, 10.0},
        {"AI run", ai, false, {"AI: block"}, 4, 10.0},
        {"AI run failing later", ai, true, {}, 2, 0.0},
    };
    // The block moves an object the run moved already, creates one and
    // deletes one; the script catches its error and checks all three.
    const QString script = QStringLiteral(
        "doc = vro.doc()\n"
        "vro.add_line(0, 0, 1, 1)\n"
        "kept = doc.get('%1')\n"
        "kept.move(1, 0)\n"
        "x0 = kept.location[0]\n"
        "made = None\n"
        "try:\n"
        "    with doc.transaction('Block'):\n"
        "        made = vro.add_line(0, 0, 5, 5)\n"
        "        kept.move(10, 0)\n"
        "        doc.get('%2').delete()\n"
        "        raise ValueError('inside')\n"
        "except ValueError:\n"
        "    pass\n"
        "assert made is not None and doc.get(made) is None, 'the created object stayed'\n"
        "assert kept.location[0] == x0, 'the move stayed'\n"
        "assert doc.get('%2') is not None, 'the deleted object stayed deleted'\n"
        "vro.add_line(2, 2, 3, 3)\n");
    for (const Case &c : cases) {
        Drawing d;
        // Copied before the run, because the object itself is moved by it.
        const glm::dvec3 start = d.kept->location();
        const QString code = script.arg(d.kept->id().toString(), d.doomedId.toString())
            + (c.failsLater ? QStringLiteral("raise RuntimeError('late')\n") : QString());
        const ScriptResult result = runScript(&d.doc, code, c.options);
        ASSERT_EQ(result.ok, !c.failsLater) << c.what << ": " << result.error.toStdString();
        if (c.failsLater) {
            // Looks for the late error by name, so that a failed assert in the script cannot pass
            // for the expected failure.
            EXPECT_TRUE(result.error.contains(QStringLiteral("late"))) << c.what << ": " << result.error.toStdString();
        }
        EXPECT_EQ(d.undoNames(), c.undo) << c.what;
        EXPECT_EQ(d.doc.objects().size(), c.objects) << c.what;
        EXPECT_EQ(d.kept->location(), start + glm::dvec3(c.keptMovedBy, 0.0, 0.0)) << c.what;
        EXPECT_NE(d.doc.objectById(d.doomedId), nullptr) << c.what;
        EXPECT_FALSE(d.doc.hasActiveTransaction()) << c.what;
        if (c.failsLater)
            continue;
        // The run's steps undo and redo as recorded.
        for (qsizetype i = 0; i < c.undo.size(); ++i)
            d.doc.undo();
        // Undoes as many steps as the table lists, which leaves the setup step in place: two
        // lines, with the first back where it started.
        EXPECT_EQ(d.doc.objects().size(), 2u) << c.what;
        EXPECT_EQ(d.kept->location(), start) << c.what;
        for (qsizetype i = 0; i < c.undo.size(); ++i)
            d.doc.redo();
        EXPECT_EQ(d.doc.objects().size(), c.objects) << c.what;
        EXPECT_EQ(d.kept->location(), start + glm::dvec3(c.keptMovedBy, 0.0, 0.0)) << c.what;
        // Neither direction may replay the deletion from the failed block, so this line has to be
        // there after the redo as well.
        EXPECT_NE(d.doc.objectById(d.doomedId), nullptr) << c.what;
    }
}

// A run can be told to work in model space although a sheet is showing. The switch must last for
// that run alone and be reversed when the run fails too.
TEST(ScriptRun, ModelSpaceRunsComeBackToTheSheet)
{
    Drawing d;
    d.doc.openTransaction(QStringLiteral("spaces"));
    auto *sheet = d.doc.addObject<GeneralSceneDescription>();
    // Linking paper properties is what makes this container a sheet, as the assertion below
    // confirms; the second container gets no link and serves as model space.
    sheet->paperSetupLink().setLink(d.doc.addObject<PaperProperties>());
    auto *model = d.doc.addObject<GeneralSceneDescription>();
    d.doc.commitTransaction();
    ASSERT_TRUE(sheet->isSheet());
    struct Case
    {
        const char *what;
        bool useModelSpace;
        bool fails;
        DocumentObject *during;
    };
    const std::vector<Case> cases = {
        {"model space asked for", true, false, model},
        {"model space, failing run", true, true, model},
        {"the active container kept", false, false, sheet},
    };
    for (const Case &c : cases) {
        // Set again for each case, so that a container left over from one case cannot decide the
        // next.
        d.doc.setActiveContainer(sheet);
        RunOptions options;
        options.useModelSpace = c.useModelSpace;
        DocumentObject *during = nullptr;
        const ScriptResult result = detail::runGuarded(&d.doc, options, [&](py::dict &) {
            // Noted before the throw, so the failing case also reports which container was active.
            during = d.doc.activeContainer();
            if (c.fails)
                throw std::runtime_error("stop");
        });
        EXPECT_EQ(result.ok, !c.fails) << c.what;
        EXPECT_EQ(during, c.during) << c.what;
        EXPECT_EQ(d.doc.activeContainer(), sheet) << c.what;
    }
}

// A script can wait in a dialog while its document is closed. The pick callback imitates that by
// destroying the document in the middle of the run. What follows must end in an error, and must
// not fall back on the other open document.
TEST(ScriptRun, ADocumentClosedWhileTheRunWaitsEndsTheRunWithoutTouchingAnother)
{
    registerDocumentTypes();
    RunOptions ai; // as the automation server runs a request
    ai.label = QStringLiteral("AI: closed");
    ai.filename = QStringLiteral("<ai>");
    ai.useModelSpace = true;
    ai.joinUserSteps = true;
    const QString gone = QStringLiteral("ObjectGone: the document is closed");
    const QString closed = QStringLiteral("The document was closed while the script ran.");
    struct Case
    {
        const char *what;
        RunOptions options;
        // Here the script has only `pass` left after the pick, yet the error is `gone`: leaving
        // the `with` block has to close a step on a document that no longer exists.
        bool inStep; // the pick waits inside the script's own undo step
        QString after; // what the script does once the pick returns
        // `gone` when the script touches the document again and does not catch the error; `closed`
        // when it reaches its end without an error, since the run still cannot count as a success.
        QString error;
    };
    const std::vector<Case> cases = {
        {"module call", RunOptions(), false, QStringLiteral("vro.add_line(0, 0, 0, 10)"), gone},
        {"object handle", RunOptions(), false, QStringLiteral("line.move(1, 0)"), gone},
        {"document handle", RunOptions(), false, QStringLiteral("doc.get(made)"), gone},
        {"the active document asked again", RunOptions(), false, QStringLiteral("vro.doc()"), gone},
        {"nothing more", RunOptions(), false, QStringLiteral("pass"), closed},
        {"the error caught",
         RunOptions(),
         false,
         QStringLiteral("try:\n    vro.add_line(0, 0, 1, 1)\nexcept vro.ObjectGone:\n    pass"),
         closed},
        {"automation run, in its own step", ai, true, QStringLiteral("pass"), gone},
        {"automation run", ai, false, QStringLiteral("vro.add_line(0, 0, 0, 10)"), gone},
    };
    // The window's other tab: what the host offers as the active document
    // once the run's tab has closed.
    Document other;
    // Owned here so that the callback can destroy it during the run. After that the test compares
    // this pointer with null and does not use the document again.
    std::unique_ptr<Document> running;
    ScriptHost stub;
    // Offers a second document throughout, so code that asked the host again in the middle of a
    // run would get the wrong one and change it.
    stub.activeDocument = [&other] { return &other; };
    stub.pickLibraryItem = [&running](const QString &) {
        // Returns no item, as if the dialog had been dismissed; by then the document is already
        // gone.
        running.reset();
        return std::optional<LibraryPick>();
    };
    setHost(stub);
    for (const Case &c : cases) {
        // Needed for each case, because the run before it destroyed its document.
        running = std::make_unique<Document>();
        // Collects the handles before the pick, so the later cases use ones that were good when
        // made. The text for `%2` goes in at the top level, which lets a case supply several lines
        // with their own indentation.
        const QString code = QStringLiteral("import contextlib\n"
                                            "doc = vro.doc()\n"
                                            "made = vro.add_line(0, 0, 10, 0)\n"
                                            "line = doc.get(made)\n"
                                            "with (doc.transaction('Step') if %1 else contextlib.nullcontext()):\n"
                                            "    vro.ui.pick_library_item('Straight Truss')\n"
                                            "%2\n")
                                 .arg(c.inStep ? QStringLiteral("True") : QStringLiteral("False"), c.after);
        const ScriptResult result = runScript(running.get(), code, c.options);
        EXPECT_EQ(running, nullptr) << c.what << ": the pick never ran";
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.error.contains(c.error)) << c.what << ": " << result.error.toStdString();
        EXPECT_TRUE(other.objects().empty()) << c.what;
        EXPECT_FALSE(other.hasActiveTransaction()) << c.what;
        EXPECT_FALSE(isRunning()) << c.what;
        // The run has to forget its document even though there is no transaction left to close on
        // it.
        EXPECT_EQ(detail::runDocument(), nullptr) << c.what;
    }
    EXPECT_TRUE(other.undoStackNames().isEmpty());
    // The next run works on what is open.
    const ScriptResult next = runScript(&other, QStringLiteral("vro.add_line(0, 0, 1, 1)"), QString());
    EXPECT_TRUE(next.ok) << next.error.toStdString();
    EXPECT_EQ(other.objects().size(), 1u);
    // The callbacks refer to local variables, so the host is reset before those go away.
    setHost({});
}

// The document offered by the host and the one a run works on are kept apart: with no run active,
// both lookups give null although the host has a document to offer.
TEST(ScriptRun, RunDocumentOnlyWhileRunning)
{
    Drawing d;
    ScriptHost record;
    record.activeDocument = [&d] { return &d.doc; };
    setHost(std::move(record));
    EXPECT_EQ(detail::runDocument(), nullptr);
    EXPECT_EQ(currentDocument(), nullptr);
    // Fatal on failure, since calling an empty function on the next line would throw.
    ASSERT_TRUE(host().activeDocument);
    EXPECT_EQ(host().activeDocument(), &d.doc);
    Document *during = nullptr;
    detail::runGuarded(&d.doc, RunOptions(), [&](py::dict &) { during = detail::runDocument(); });
    EXPECT_EQ(during, &d.doc);
    EXPECT_EQ(detail::runDocument(), nullptr);
    setHost({});
    EXPECT_FALSE(host().activeDocument);
}

} // namespace
