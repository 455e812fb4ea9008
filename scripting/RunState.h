#pragma once

// The run state shared by the runner and the host calls. GUI thread only.

#include "scene/data/document/Transaction.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace VRO {
class Document;
}

namespace VRO::Scripting::detail {

struct RunState
{
    bool running = false;
    // Guarded: the window may close the document while the run waits in a
    // nested event loop.
    QPointer<Document> document;
    bool hadDocument = false; // the run was given one, which may be gone now
    QString undoName; // the run's label, "Script" by default
    int userTxnDepth = 0;
    // A run whose own steps join its one step: while a step is open, the
    // run's transaction so far waits here.
    bool joinUserSteps = false;
    std::unique_ptr<Transaction> heldRunTransaction;
    std::vector<std::function<void()>> afterRun;
};

RunState &runState();

// Once a run has ended: its deferred actions run when it succeeded and are
// dropped otherwise.
void finishDeferred(bool succeeded);

} // namespace VRO::Scripting::detail
