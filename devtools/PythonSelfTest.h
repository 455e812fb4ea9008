#pragma once

namespace VRO::devtools {

// "--python-selftest": the scripting stack headless, on a document held in
// memory: the runner (output, undo steps, rollback, time budget), the
// console namespace, the script manager with its plug-ins and the vro API
// scripts. Check lines on standard output; 0 when every check passed, else 1.
// An interpreter that cannot start gives its one FAIL line and 1.
int runPythonSelfTest();

} // namespace VRO::devtools
