#pragma once

#include "scripting/Python.h"
#include "scripting/ScriptRunner.h"

#include <functional>

namespace VRO::Scripting::detail {

// The one guarded runner every piece of Python goes through: one run at a
// time, one undo step, captured output, the Escape and time-budget watchdog,
// and a complete rollback of a failed run. `work` gets the run's namespace.
VRO_PY_EXPORT ScriptResult runGuarded(Document *document, const RunOptions &options,
                        const std::function<void(pybind11::dict &)> &work);

} // namespace VRO::Scripting::detail
