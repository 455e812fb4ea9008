#pragma once

// What no script may do to the process, whatever route it takes: keep the
// time budget's signal from the thread that runs scripts (through any copy
// of the signal module or a call into C), or fork the program into a second
// copy that serves the same documents and connections. Includes the
// embedding library: keep it out of light headers.
#include "scripting/Python.h"

namespace VRO::Scripting::detail {

// GUI thread, holding the interpreter lock, once the wake-up handler is in
// place: the signal module's own functions (in the module and in any copy
// of it made later) refuse to replace or block `reservedSignal` (0: none), a
// fresh copy of the module keeps the handlers the interpreter had, and a
// call into C through ctypes leaves the signal unblocked. The os module's
// forks are refused, and the child of a fork made in C through ctypes ends
// before it runs another line. Throws the Python error when a module it
// needs is missing.
void guardProcess(int reservedSignal);
// Lets go of the interpreter's objects the guards hold, before the
// interpreter is finalised; the guards stay, passing calls through.
void releaseProcessGuards();

// While one lives on this thread, the program's own code may set the
// reserved signal's handler (putting it back after a run).
class OwnSignalCall
{
public:
    OwnSignalCall();
    ~OwnSignalCall();
    OwnSignalCall(const OwnSignalCall &) = delete;
    OwnSignalCall &operator=(const OwnSignalCall &) = delete;

private:
    bool m_previous;
};

} // namespace VRO::Scripting::detail
