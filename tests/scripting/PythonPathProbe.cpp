// Starts the embedded interpreter from wherever this program sits and prints
// its module search path, one entry a line, and whether a startup file ran;
// when it cannot start, why and what the attempt left behind.
#include "scripting/Interpreter.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/ScriptRunner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    if (!VRO::Scripting::initialize(&error)) {
        std::fprintf(stdout, "start failed: %s\n", error.toUtf8().constData());
        bool host = true;
        try {
            VRO::Scripting::detail::host();
        } catch (const std::exception &) {
            host = false;
        }
        // What the failed start left behind: nothing, or it is half started.
        std::fprintf(stdout, "left: interpreter=%d host=%d namespaces=%d\n", int(VRO::Scripting::isInitialized()),
                     int(host), int(VRO::Scripting::detail::namespaces() != nullptr));
        // Every run tries again: the second attempt fails the same way.
        QString again;
        const bool second = VRO::Scripting::initialize(&again);
        std::fprintf(stdout, "again: %d %s\n", int(second), again.toUtf8().constData());
        return 1;
    }
    const VRO::Scripting::ScriptResult result = VRO::Scripting::runScript(
        nullptr, QStringLiteral("import sys\nfor p in sys.path:\n    print('path=' + p)\n"
                                "print('flags.isolated=%d' % sys.flags.isolated)\n"),
        QString());
    std::fputs(result.output.toUtf8().constData(), stdout);
    std::fputs(result.error.toUtf8().constData(), stdout);
    VRO::Scripting::shutdown();
    return result.ok ? 0 : 1;
}
