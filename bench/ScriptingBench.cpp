// The embedded interpreter: a start with the host module, and the overhead of
// one guarded run on an open document (watchdog thread, output capture,
// transaction).
#include "scripting/Interpreter.h"
#include "scripting/ScriptRunner.h"

#include "scene/data/document/Document.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

using namespace VRO;

namespace {

void BM_InterpreterStart(benchmark::State &state)
{
    ensureBenchApplication();
    for (auto _ : state) {
        QString error;
        if (!Scripting::initialize(&error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.PauseTiming();
        Scripting::shutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InterpreterStart)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EmptyGuardedRun(benchmark::State &state)
{
    ensureBenchApplication();
    Document doc;
    const QString source = QStringLiteral("pass");
    Scripting::runScript(&doc, source, QString()); // starts Python and imports vro
    for (auto _ : state) {
        const Scripting::ScriptResult result = Scripting::runScript(&doc, source, QString());
        if (!result.ok) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
    }
    Scripting::shutdown();
}
BENCHMARK(BM_EmptyGuardedRun)->Unit(benchmark::kMicrosecond);

} // namespace
