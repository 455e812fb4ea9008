#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace VRO::cli {

// One run of a command-line option, as dispatch hands it to its routine.
struct Call
{
    QString option;         // e.g. "--export-png"
    QStringList arguments;  // the whole argument list; element 0 is the program
    qsizetype index = -1;   // where the option stands in `arguments`
    QVariantMap values;     // the option's values, read and checked by dispatch
                            // (names per option: app/CommandLine.h)
    QWidget *window = nullptr; // the bench options only: their main window
};

// Returns the process exit code (0 success, 1 failure, 2 to 5 the export
// codes, 64 usage, 66 no input, 70, 73, 74 ...); dispatch passes it on as is.
using Routine = std::function<int(const Call &call)>;

// Registers the routine that runs a command-line option, replacing an earlier
// one. Call it before dispatch, e.g. from VRO::registerBuiltInCommands():
//
//   VRO::cli::registerCommand(QStringLiteral("--gdtf-to-library"),
//                             [](const VRO::cli::Call &call) {
//                                 return runBatch(call.values.value("source").toString(), ...);
//                             });
//
// An option whose routine is not registered prints "<option>: not available
// in this build" on standard error and exits with 1. Thread-safe.
void registerCommand(const QString &option, Routine routine);

// The registered routine, or an empty one.
Routine findCommand(const QString &option);

// True once registerCommand ran for the option, even with an empty routine:
// that is how a build without the option's job says so.
bool isRegistered(const QString &option);

} // namespace VRO::cli
