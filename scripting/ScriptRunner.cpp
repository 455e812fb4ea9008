/*
 * Runs one Python script at a time against a document inside a transaction, which is committed on
 * success and rolled back on failure. Both runScript overloads end in runGuarded, which does the
 * set-up and clean-up around a callback that hands the source to the Python host. The shared
 * RunState says whether a run is active and on which document, so it is filled before the script
 * starts and cleared after the transaction has ended. Clean-up follows a fixed order: watcher,
 * stray threads, transaction, active container, output, and last the deferred work.
 */
#include "scripting/ScriptRunner.h"

#include "scripting/Bridge.h"
#include "scripting/GuardedRun.h"
#include "scripting/Interpreter.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/RunConfinement.h"
#include "scripting/RunState.h"
#include "scripting/RunWatcher.h"
#include "scripting/ScriptHost.h"

#include "scene/data/document/Document.h"

#include <QFileInfo>
#include <QPointer>

#include <optional>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

constexpr int kDefaultBudgetMs = 120000;
constexpr const char *kStrayThreads =
    "The script left threads running, which scripts may not do; they were stopped and its changes were undone.";

// Python text as UTF-8 without failing on lone surrogates, which a script can
// print or put in an exception message.
QString textOf(const py::handle &value)
{
    try {
        const py::bytes utf8 = py::str(value).attr("encode")("utf-8", "replace");
        return QString::fromStdString(std::string(utf8));
    } catch (const std::exception &) {
        return QString();
    }
}

// With a key, runs share one dict object, so names defined by one run are there for the next. An
// empty key never touches the table.
py::dict namespaceFor(const RunOptions &options)
{
    QHash<QString, py::object> *table = detail::namespaces();
    if (!options.namespaceKey.isEmpty() && table->contains(options.namespaceKey))
        return py::reinterpret_borrow<py::dict>(table->value(options.namespaceKey));
    py::dict ns;
    ns["__builtins__"] = py::module_::import("builtins");
    // Lets a script's usual `if __name__ == "__main__":` block run.
    ns["__name__"] = "__main__";
    if (!options.namespaceKey.isEmpty())
        table->insert(options.namespaceKey, ns);
    return ns;
}

QString formatPythonError(py::error_already_set &error)
{
    // Formatting is itself Python code and may fail; the exception's own text is the fallback, so
    // the run still reports an error.
    try {
        return textOf(detail::host().attr("format_exc")(error.type(), error.value(), error.trace()));
    } catch (const std::exception &) {
        return QString::fromUtf8(error.what());
    }
}

// Redirects sys.stdout and sys.stderr into one buffer for its lifetime.
class OutputCapture
{
public:
    OutputCapture()
    {
        m_sys = py::module_::import("sys");
        m_buffer = py::module_::import("io").attr("StringIO")();
        m_stdout = m_sys.attr("stdout");
        m_stderr = m_sys.attr("stderr");
        m_sys.attr("stdout") = m_buffer;
        m_sys.attr("stderr") = m_buffer;
    }
    // Puts the streams back, whatever the script did to them, and gives what
    // was written.
    QString finish()
    {
        // The streams go back before the buffer is read. A script that closed the buffer makes
        // getvalue raise, which costs the output but leaves sys restored.
        try {
            m_sys.attr("stdout") = m_stdout;
            m_sys.attr("stderr") = m_stderr;
            return textOf(m_buffer.attr("getvalue")());
        } catch (const std::exception &) {
            return QString();
        }
    }

private:
    py::module_ m_sys;
    py::object m_buffer;
    py::object m_stdout;
    py::object m_stderr;
};

// A step the script left open in a run that joins its steps is closed with
// the run, so that the run's work before it goes the same way.
void closeJoinedStep(Document *document, bool commit)
{
    detail::RunState &state = detail::runState();
    if (!document || !state.joinUserSteps || state.userTxnDepth == 0)
        return;
    // Folds nested blocks into one, so a single end call is enough: a script that stopped three
    // blocks deep is closed once, not three times.
    state.userTxnDepth = 1;
    detail::endUserTransaction(document, commit);
}

} // namespace

namespace detail {

ScriptResult runGuarded(Document *document, const RunOptions &options,
                        const std::function<void(py::dict &)> &work)
{
    ScriptResult result;
    RunState &state = runState();
    // The refusals up to the interpreter's start return before any run state is changed, so they
    // need no clean-up.
    if (state.running) {
        result.error = QStringLiteral("Another script is already running.");
        return result;
    }
    if (document && document->hasActiveTransaction()) {
        result.error = QStringLiteral("An edit is in progress; finish it before running a script.");
        return result;
    }
    QString startError;
    if (!initialize(&startError)) {
        result.error = startError;
        return result;
    }

    state.running = true;
    runBegin();
    RunConfinement confinement;
    // Held past the run's nested event loops, in which the window may close
    // the document.
    const QPointer<Document> guarded(document);
    state.hadDocument = document != nullptr;
    state.userTxnDepth = 0;
    state.joinUserSteps = options.joinUserSteps;
    state.heldRunTransaction.reset();
    state.afterRun.clear();

    // A weak pointer, since the script may delete the container that was active. The separate flag
    // is needed because null can also mean that no container was active before the switch.
    QPointer<DocumentObject> previousContainer;
    bool switchedContainer = false;
    if (document) {
        state.undoName = options.label.isEmpty() ? QStringLiteral("Script") : options.label;
        document->openTransaction(state.undoName);
        state.document = document;
        if (options.useModelSpace) {
            DocumentObject *space = bridge::modelSpaceContainer(document);
            if (space && space != document->activeContainer()) {
                previousContainer = document->activeContainer();
                document->setActiveContainer(space);
                switchedContainer = true;
            }
        }
    } else {
        state.document = nullptr;
    }

    // Declared outside the try so that the handlers and the clean-up can reach them. Both are
    // still empty when the failure comes before they are filled.
    std::optional<OutputCapture> capture;
    std::optional<RunWatcher> watcher;
    bool ok = false;
    // Threads a run leaves are stopped once: a thread stuck in C would make a
    // second stop wait its whole grace again.
    bool strayThreadsStopped = false;
    try {
        py::dict ns = namespaceFor(options);
        // The default "<script>" counts as a relative path, so such a run sets no __file__.
        if (!QFileInfo(options.filename).isRelative())
            ns["__file__"] = options.filename.toStdString();
        if (!ns.contains("vro")) {
            try {
                ns["vro"] = py::module_::import("vro");
            } catch (const py::error_already_set &) {
                // The code fails when it uses the name.
            }
        }
        capture.emplace();
        // Zero becomes 120000 ms; a negative budget is passed on unchanged.
        watcher.emplace(options.timeBudgetMs == 0 ? kDefaultBudgetMs : options.timeBudgetMs);
        detail::runBoundedOnScriptStack([&] { work(ns); });
        watcher->markFinished();
        watcher->stop();
        // Set before the threads are stopped, so it already holds when the throw below leads to
        // the failure path.
        strayThreadsStopped = true;
        if (confinement.stopStrayThreads() > 0)
            throw std::runtime_error(kStrayThreads);
        if (document && !guarded) {
            // Its changes went with it: nothing the script did is kept.
            result.error = QStringLiteral("The document was closed while the script ran.");
        } else {
            closeJoinedStep(guarded, true);
            // A script that only reads, or puts everything back, leaves no undo step: the
            // transaction is discarded instead of committed.
            if (guarded && guarded->hasActiveTransaction() && !guarded->discardIfNoNetChange())
                guarded->commitTransaction();
            ok = true;
        }
    } catch (py::error_already_set &error) {
        if (watcher)
            watcher->markFinished();
        const RunWatcher::Reason reason = watcher ? watcher->reason() : RunWatcher::None;
        // A KeyboardInterrupt counts as a stop only if the watcher has a reason for it. One raised
        // by the script itself is reported like other Python errors.
        if (error.matches(PyExc_KeyboardInterrupt) && reason != RunWatcher::None) {
            result.cancelled = reason == RunWatcher::Escape;
            result.timedOut = reason == RunWatcher::TimeBudget;
            // The default budget reads as 120 s. The division drops fractions, so 1500 ms reads as
            // 1 s.
            const int budget = options.timeBudgetMs == 0 ? kDefaultBudgetMs : options.timeBudgetMs;
            result.error = result.cancelled
                ? QStringLiteral("Script cancelled (Esc). Its changes were undone.")
                : QStringLiteral("Script stopped: it ran past its %1 s time budget. Its changes were undone.")
                      .arg(budget / 1000);
        } else {
            result.error = formatPythonError(error);
        }
    } catch (const std::exception &error) {
        if (watcher)
            watcher->markFinished();
        result.error = QString::fromUtf8(error.what());
    }
    // Watcher and threads are stopped before the rollback, so leftover threads are dealt with
    // before the document is put back.
    if (!ok) {
        if (watcher)
            watcher->stop();
        if (!strayThreadsStopped)
            confinement.stopStrayThreads();
        closeJoinedStep(guarded, false);
        // The whole open transaction: values, creations and deletions alike.
        if (guarded && guarded->hasActiveTransaction())
            guarded->rollbackTransaction();
    }
    watcher.reset();
    confinement.restore();

    state.userTxnDepth = 0;
    state.joinUserSteps = false;
    state.heldRunTransaction.reset();
    result.ok = ok;
    if (switchedContainer && guarded)
        guarded->setActiveContainer(previousContainer.data());
    // Read after failures too, so what the script printed before its error still reaches the
    // caller.
    if (capture)
        result.output = capture->finish();
    capture.reset();

    state.document = nullptr;
    state.hadDocument = false;
    runEnd();
    state.running = false;

    // Comes after the run flag and document are cleared, so deferred work does not find this run
    // still in progress.
    finishDeferred(ok);
    return result;
}

} // namespace detail

ScriptResult runScript(Document *document, const QString &source, const RunOptions &options)
{
    const std::string src = source.toStdString();
    const std::string filename = options.filename.toStdString();
    QString valueRepr;
    // The repr is turned into text inside the callback, while the run is still guarded, and no
    // Python object leaves it. If the run fails before that, valueRepr stays empty.
    ScriptResult result = detail::runGuarded(document, options, [&](py::dict &ns) {
        const py::object value = detail::host().attr("run")(src, ns, filename, options.echo, options.returnRepr);
        if (options.returnRepr && !value.is_none())
            valueRepr = textOf(value);
    });
    result.valueRepr = valueRepr;
    return result;
}

ScriptResult runScript(Document *document, const QString &source, const QString &label)
{
    RunOptions options;
    options.label = label;
    return runScript(document, source, options);
}

} // namespace VRO::Scripting
