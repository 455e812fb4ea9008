#pragma once

// The MVR command-line routines. Each takes the whole argument list (the
// program first), reads its own values and returns the exit code; every
// line goes to standard error.

#include <QStringList>

namespace VRO {

// "--mvr-import-test <in.mvr> [--out-db <out.VRO>] [--manifest <out.json>]
// [--mode update|copies]": 0, 1 import failed, 3 output not written, 64.
int runMvrImportTest(const QStringList &arguments);
// "--export-mvr <in.VRO|in.mvr> <out.mvr>": 0, 1 input failed, 4 export
// failed, 64.
int runExportMvr(const QStringList &arguments);

} // namespace VRO
