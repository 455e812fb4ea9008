#pragma once

// What the runner, the script manager and the bindings reach of the running
// interpreter. Includes the embedding library: keep it out of light headers.
#include "scripting/Python.h"

#include <QHash>
#include <QString>

#include <functional>

namespace VRO::Scripting::detail {

// The host module "_vro_host" (a new reference). Throws std::runtime_error
// "vro: the Python runtime is not initialized" before the interpreter runs.
VRO_PY_EXPORT pybind11::object host();

// Persistent namespaces by key; null while the interpreter is not running.
VRO_PY_EXPORT QHash<QString, pybind11::object> *namespaces();

// GUI thread, holding the interpreter lock, as a run starts: holds the
// recursion limit to what the stack left below the caller holds.
VRO_PY_EXPORT void boundRecursion();

// Runs `work` on the scripts' own stack with the recursion limit held to
// that stack, and holds it to this one again however `work` ends.
VRO_PY_EXPORT void runBoundedOnScriptStack(const std::function<void()> &work);

// The Python home the interpreter starts from: the "python" folder beside the
// program when it exists, else the development Python folder.
QString pythonHome();

} // namespace VRO::Scripting::detail
