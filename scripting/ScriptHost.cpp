/*
 * Keeps the process-wide callbacks for scripts and manages deferred work and undo transactions
 * inside a run. The run-related functions share one RunState, whose running flag decides whether
 * most of them act. A user step first puts the run's own transaction aside or closes it, and
 * leaves one open again when it ends, so the begin and end calls must be paired.
 */
#include "scripting/ScriptHost.h"

#include "scripting/RunState.h"

#include "scene/data/document/Document.h"

#include <atomic>
#include <pthread.h>
#include <stdexcept>
#include <utility>

namespace VRO::Scripting {

namespace {
// GUI thread only, like every run.
ScriptHost g_scriptHost;
std::function<void()> g_onRunBegin;
std::function<void()> g_onRunEnd;

// Commits the open transaction unless it changed nothing, in which case it is
// dropped without an undo entry.
void closeKeepingChanges(Document *document)
{
    if (document->hasActiveTransaction() && !document->discardIfNoNetChange())
        document->commitTransaction();
}
} // namespace

void setHost(ScriptHost newHost)
{
    g_scriptHost = std::move(newHost);
}

ScriptHost &host()
{
    return g_scriptHost;
}

void setRunHooks(std::function<void()> onRunBegin, std::function<void()> onRunEnd)
{
    g_onRunBegin = std::move(onRunBegin);
    g_onRunEnd = std::move(onRunEnd);
}

void deferAfterRun(std::function<void()> callback)
{
    if (!callback)
        return;
    if (detail::runState().running)
        detail::runState().afterRun.push_back(std::move(callback));
    else
        callback();
}

bool isRunning()
{
    return detail::runState().running;
}

Document *currentDocument()
{
    return detail::runState().document.data();
}

namespace detail {

RunState &runState()
{
    static RunState state;
    return state;
}

void finishDeferred(bool succeeded)
{
    std::vector<std::function<void()>> deferred;
    // Swapping empties the shared list before anything is called, so a callback that defers more
    // work cannot change the vector being walked. After a failed run the callbacks are destroyed
    // uncalled.
    deferred.swap(runState().afterRun);
    if (succeeded)
        for (const std::function<void()> &callback : deferred)
            callback();
}

void runBegin()
{
    if (g_onRunBegin)
        g_onRunBegin();
}

void runEnd()
{
    if (g_onRunEnd)
        g_onRunEnd();
}

namespace {
pthread_t g_scriptThread{};
std::atomic<bool> g_scriptThreadKnown{false};
} // namespace

void markScriptThread()
{
    g_scriptThread = pthread_self();
    g_scriptThreadKnown = true;
}

void requireScriptThread()
{
    // Until markScriptThread has run, every thread passes. The atomic flag is set after the id, so
    // a thread that sees the flag also sees the finished id.
    if (g_scriptThreadKnown && !pthread_equal(g_scriptThread, pthread_self()))
        throw std::runtime_error("vro: documents are reached only from the thread that runs scripts");
}

Document *runDocument()
{
    requireScriptThread();
    const RunState &state = runState();
    return state.running ? state.document.data() : nullptr;
}

bool runDocumentClosed()
{
    requireScriptThread();
    const RunState &state = runState();
    // hadDocument tells a run whose document was closed from one started without a document;
    // runDocument returns null for both.
    return state.running && state.hadDocument && !state.document;
}

void beginUserTransaction(Document *document, const QString &label)
{
    RunState &state = runState();
    if (!state.running || !document || document != state.document)
        throw std::runtime_error("transaction(): only the document the script runs against can open one");
    // Only the step from 0 to 1 opens a transaction. A nested call goes from 1 to 2 and returns,
    // so its label is not used.
    if (state.userTxnDepth++ > 0)
        return;
    if (state.joinUserSteps) {
        // Kept apart, so that a failing step can be undone on its own.
        state.heldRunTransaction = document->takeActiveTransaction();
        document->openTransaction(state.undoName);
        return;
    }
    closeKeepingChanges(document);
    document->openTransaction(label.isEmpty() ? state.undoName : label);
}

void endUserTransaction(Document *document, bool commit)
{
    RunState &state = runState();
    if (!state.running || !document || document != state.document || state.userTxnDepth == 0)
        return;
    // With two open steps the inner end goes from 2 to 1 and returns, so only the outermost call's
    // commit flag counts.
    if (--state.userTxnDepth > 0)
        return;
    if (state.joinUserSteps) {
        if (!commit)
            document->rollbackTransaction();
        std::unique_ptr<Transaction> run = std::move(state.heldRunTransaction);
        if (run)
            document->resumeTransaction(std::move(run));
        else if (!document->hasActiveTransaction())
            document->openTransaction(state.undoName);
        return;
    }
    if (commit)
        closeKeepingChanges(document);
    else
        // Brings back what the step deleted too, not only what it created.
        document->rollbackTransaction();
    // Later edits of the run need an open transaction to be recorded in.
    document->openTransaction(state.undoName);
}

} // namespace detail

} // namespace VRO::Scripting
