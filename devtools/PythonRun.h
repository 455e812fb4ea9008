#pragma once

#include <QStringList>

namespace VRO::devtools {

// "--python-run <file.py> [args...]": runs the script headless against an
// empty document held only for the run. `scriptArguments` starts with the
// script path as typed and becomes sys.argv. Returns 0 on success, 1 when the
// interpreter does not start or the script fails, 2 when there is no script
// or it cannot be read.
int runPythonScript(const QStringList &scriptArguments);

} // namespace VRO::devtools
