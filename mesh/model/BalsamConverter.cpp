/*
 * Runs Qt's balsam program on one model in a child process and collects what it wrote; two path
 * tests used for converted files stand beside it. A conversion first looks for reasons not to
 * start (no program, no bytes, a refused model), then writes the source into the output folder,
 * waits for converter slots and starts the child with bounded memory and time. The calling thread
 * is blocked throughout. Failures come back as text in the result.
 */
#include "mesh/model/BalsamConverter.h"
#include "mesh/model/MeshWorker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace VRO {

namespace {

// What one conversion may take: the converter reads models from strangers.
constexpr rlim_t kConverterAddressSpace = rlim_t(4) << 30;

} // namespace

// The length test demands a name between prefix and suffix: "meshes/.mesh" has 12 characters, 7 +
// 5, and is refused, while "meshes/a.mesh" with 13 passes. Two dots in a row are refused anywhere
// in the name, so "a..b" fails as well.
bool isPartMeshKey(const QString &key)
{
    static const QLatin1String prefix("meshes/"), suffix(".mesh");
    if (!key.startsWith(prefix) || !key.endsWith(suffix) || key.size() <= prefix.size() + suffix.size())
        return false;
    const QStringView name = QStringView(key).mid(prefix.size(), key.size() - prefix.size() - suffix.size());
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(u"..")
        && !name.contains(QChar(0));
}

// Splitting at "/" gives an empty part for a doubled or trailing slash, so "a//b" and "a/" fail
// like "./a" and "a/../b". The colon test stops drive letters and also Qt's ":/" resource paths.
bool isContainedRelativePath(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':'))
        || path.contains(QChar(0)) || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

QString BalsamConverter::executablePath()
{
    // Initialised once even when several threads ask together; the others wait for the result. The
    // environment variable goes first, and is passed over when it names no file.
    static const QString path = [] {
        const QString env = qEnvironmentVariable("VRO_BALSAM_PATH");
        if (!env.isEmpty() && QFileInfo(env).isFile())
            return env;
        const QStringList folders = {QLibraryInfo::path(QLibraryInfo::BinariesPath),
                                     QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                                     QCoreApplication::applicationDirPath()};
        for (const QString &folder : folders) {
            for (const char *name : {"balsam", "balsam.exe"}) {
                const QString candidate = folder + QLatin1Char('/') + QLatin1String(name);
                if (QFileInfo(candidate).isFile())
                    return candidate;
            }
        }
        qWarning().noquote() << "[balsam] executable not found (looked in $VRO_BALSAM_PATH," << folders.join(QStringLiteral(", "))
                             << ") — imported 3D models will not render on this branch";
        return QString();
    }();
    return path;
}

BalsamConverter::Result BalsamConverter::convert(const QByteArray &bytes, const QString &format,
                                                 const QString &outputDir)
{
    Result r;
    const QString exe = executablePath();
    if (exe.isEmpty()) {
        r.error = QStringLiteral("balsam executable not found");
        return r;
    }
    if (bytes.isEmpty()) {
        r.error = QStringLiteral("empty model bytes");
        return r;
    }
    if (const QString why = meshconversion::refusal(bytes); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    QString source;
    if (const QString why = meshconversion::writeSource(bytes, format, outputDir, source); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    // Made absolute because the child gets this folder as its working directory too and would read
    // a relative path from inside it.
    const QString folder = QFileInfo(outputDir).absoluteFilePath();
    QElapsedTimer timer;
    timer.start();

    // It may take more than a model converter: the slots of as many.
    const QSemaphoreReleaser slot = [] {
        // Rounds up: if a slot stood for 3 GiB, the 4 GiB of this converter would take 2. The cap
        // keeps one conversion from waiting for more slots than convertersAtOnce, and the releaser
        // gives the slots back on every return below.
        const int held = int(std::min<qint64>((qint64(kConverterAddressSpace) + MeshWorker::kAddressSpaceBytes - 1)
                                                   / MeshWorker::kAddressSpaceBytes,
                                               MeshWorker::convertersAtOnce()));
        MeshWorker::converterSlots().acquire(held);
        return QSemaphoreReleaser(MeshWorker::converterSlots(), held);
    }();
    // Declared after the slot, so the process object is destroyed before the slots are released.
    QProcess process;
    // Read before the fork, so the child has the expected parent to compare with.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // In the child between fork and exec: only async-signal-safe calls.
        // A converter whose program ended has no one to read what it writes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before the death signal was set, that signal never comes; a changed
        // parent id shows this and the child leaves.
        if (::getppid() != parent)
            ::_exit(1);
        // Soft and hard limit are the same, and limits survive exec, so the converter's
        // allocations fail once its address space reaches 4 GiB.
        const rlimit limit{kConverterAddressSpace, kConverterAddressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets a Qt program start where there is no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Keeps the error channel apart, since its text becomes part of the failure message.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setWorkingDirectory(folder);
    process.start(exe, {QStringLiteral("--outputPath"), folder, source});
    if (!process.waitForStarted(kStartTimeoutMs)) {
        r.error = QStringLiteral("balsam failed to start: %1").arg(process.errorString());
        qWarning().noquote() << "[balsam]" << r.error;
        return r;
    }
    const bool finished = process.waitForFinished(kTimeoutMs);
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // A converter still running has not exited: its code reads 0.
        r.error = QStringLiteral("balsam convert failed (exit %1): %2")
                      .arg(finished ? process.exitCode() : 0)
                      .arg(QString::fromUtf8(process.readAllStandardError()).trimmed());
        qWarning().noquote() << "[balsam]" << r.error << "for" << source;
        // Killed and then waited for, so that the child is gone before the process object is.
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        return r;
    }
    meshconversion::collectAndLog(folder, source, "[balsam]", timer.elapsed(), "", r);
    return r;
}

} // namespace VRO
