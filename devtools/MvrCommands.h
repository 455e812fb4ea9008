#pragma once

// The MVR command-line routines. Each takes the whole argument list (the
// program first), reads its own values and returns the exit code; every
// line goes to standard error.

#include <QStringList>

#include <functional>

namespace VRO {

class Document;
class DocumentAssetStore;
class GeneralSceneDescription;
struct MvrExportOptions;
struct MvrExportResult;

// "--mvr-import-test <in.mvr> [--out-db <out.VRO>] [--manifest <out.json>]
// [--mode update|copies]": 0, 1 import failed, 3 output not written, 64.
int runMvrImportTest(const QStringList &arguments);
// "--export-mvr <in.VRO|in.mvr> <out.mvr>": 0, 1 input failed, 4 export
// failed, 64.
int runExportMvr(const QStringList &arguments);

// What the round-trip self-test exports with; tests put a faulty one in.
using MvrExportFunction = std::function<MvrExportResult(Document *, GeneralSceneDescription *, DocumentAssetStore *,
                                                        const QString &, const MvrExportOptions &)>;

// "--mvr-roundtrip-test": a synthetic MVR scene imported, exported, read
// back, re-imported, updated and copied; one check line per check and a
// summary on standard output. 0 when every check passed, else 1. Without an
// exporter the real one runs.
int runMvrRoundtripTest(const MvrExportFunction &exporter = {});

} // namespace VRO
