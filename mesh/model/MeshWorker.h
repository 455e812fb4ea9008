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
    // Memory one conversion may take; tests lower it.
    static inline qint64 kAddressSpaceBytes = qint64(2) << 30;
    // What one conversion may write: a small file can describe a model that
    // converts into gigabytes (one mesh placed by thousands of nodes). Tests
    // lower them.
    static inline qint64 kMostWrittenBytes = qint64(512) << 20;
    static inline int kMostWrittenFiles = 2000;
    // Model converters running at once across the program.
    static constexpr int kConvertersAtOnce = 3;
    static int convertersAtOnce() { return kConvertersAtOnce; }

    // Why a conversion failed in the user's words when a limit of the
    // converter stopped it (too large, too much memory, too long), else
    // empty: such a model is not damaged, and saying so would mislead.
    static QString limitReason(const QString &error);

    // plotmesh beside the running program, or where this build puts it;
    // empty when neither exists.
    static QString programPath();

    // Runs plotmesh with the arguments in folder; empty on success, else
    // what failed (its own message, a crash, a limit that stopped it).
    static QString run(const QStringList &arguments, const QString &folder);

    // What every converter process shares: a slot of the converters at once
    // (held while the returned releaser lives), and the limits set in the
    // child before it starts (a file's size among them); the child is also
    // stopped when this program ends.
    static QSemaphore &converterSlots();
    static void limitChild(QProcess &process, qint64 addressSpaceBytes, int cpuSeconds, qint64 fileBytes);

    // The worker's side: the line it prints on failure, read back by run.
    static constexpr const char *kErrorPrefix = "plotmesh-error: ";
    // The limits' own words, which the worker and run both give.
    static QString tooLarge();
    static QString tooMuchMemory();
    // The folder the worker may empty of what it wrote when the program that
    // started it ends first (set by run in the worker's environment).
    static constexpr const char *kScratchVariable = "VRO_PLOTMESH_FOLDER";
};

} // namespace VRO
