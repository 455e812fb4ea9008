#pragma once

// The run state shared by the runner and the host calls. GUI thread only.

#include <QString>

#include <functional>
#include <vector>

namespace VRO {
class Document;
}

namespace VRO::Scripting::detail {

struct RunState
{
    bool running = false;
    Document *document = nullptr;
    QString undoName; // the run's label, "Script" by default
    int userTxnDepth = 0;
    std::vector<std::function<void()>> afterRun;
};

RunState &runState();

// Once a run has ended: its deferred actions run when it succeeded and are
// dropped otherwise.
void finishDeferred(bool succeeded);

} // namespace VRO::Scripting::detail
