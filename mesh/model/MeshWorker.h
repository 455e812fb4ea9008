#pragma once

#include <QString>
#include <QStringList>

class QProcess;
class QSemaphore;

namespace VRO {

// The model converter program, plotmesh, run for one conversion at a time
// in a process of its own: the model library crashes on some damaged files
// and has no bounds of its own, so a model from a stranger is read there,
// under a time, memory and count limit, and a crash is only a failure.
class MeshWorker
{
public:
    MeshWorker() = delete;

    // Processor time one conversion may take before it is stopped; tests
    // shorten it.
    static inline int kCpuSeconds = 30;
    // Time one conversion may take in all, waiting included (a model library
    // blocked on a read uses no processor time).
    static inline int kTimeoutMs = 90000;
    static constexpr int kStartTimeoutMs = 10000;
    static constexpr qint64 kAddressSpaceBytes = qint64(2) << 30;
    // Model converters running at once across the program, in converters
    // of kAddressSpaceBytes (one that may take more holds as many slots as
    // it may take such sizes): all of them at their limit fit in half the
    // machine's memory and in what was free when the first was counted.
    // Never fewer than kFewestConverters, which a machine of any size has
    // always run, nor more than half its processors.
    static constexpr int kFewestConverters = 3;
    static int convertersAtOnce();
    // The same count for a machine of the given memory and processors.
    static int convertersFor(qint64 totalBytes, qint64 freeBytes, int processors);

    // plotmesh beside the running program, or where this build puts it;
    // empty when neither exists.
    static QString programPath();

    // Runs plotmesh with the arguments in folder; empty on success, else
    // what failed (its own message, a crash, a limit that stopped it).
    static QString run(const QStringList &arguments, const QString &folder);

    // What every converter process shares: a slot of the converters at once
    // (held while the returned releaser lives), and the limits set in the
    // child before it starts.
    static QSemaphore &converterSlots();
    static void limitChild(QProcess &process, qint64 addressSpaceBytes, int cpuSeconds);

    // The worker's side: the line it prints on failure, read back by run.
    static constexpr const char *kErrorPrefix = "plotmesh-error: ";
};

} // namespace VRO
