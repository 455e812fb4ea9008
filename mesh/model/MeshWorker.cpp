#include "mesh/model/MeshWorker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QThread>

#include <algorithm>

#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VRO_MESH_WORKER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRO_MESH_WORKER_ASAN 1
#endif
#endif

namespace VRO {

namespace {

constexpr qint64 kMessageBytes = 2000;
// How often a running worker's output folder is looked at.
constexpr int kWatchMs = 25;

QString workerMessage(const QByteArray &output)
{
    const QByteArray prefix(MeshWorker::kErrorPrefix);
    const qsizetype at = output.lastIndexOf(prefix);
    if (at < 0)
        return {};
    QByteArray line = output.mid(at + prefix.size());
    if (const qsizetype eol = line.indexOf('\n'); eol >= 0)
        line.truncate(eol);
    return QString::fromUtf8(line.left(kMessageBytes)).trimmed();
}

// What the files below a folder hold and how many there are.
struct FolderSize
{
    qint64 bytes = 0;
    qint64 files = 0;
};

FolderSize folderSize(const QString &folder)
{
    FolderSize size;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        size.bytes += it.fileInfo().size();
        ++size.files;
    }
    return size;
}

// The model library's last words when it could not have the memory it
// asked for: under the converter's limit, that limit stopped it.
bool outOfMemoryWords(const QString &why)
{
    return why.endsWith(QLatin1String(": std::bad_alloc")) || why == QLatin1String("std::bad_alloc");
}

} // namespace

QString MeshWorker::tooLarge()
{
    return QStringLiteral("the model is too large: it converts into more than %1 parts or %2 MB of meshes")
        .arg(kMostWrittenFiles)
        .arg(kMostWrittenBytes >> 20);
}

QString MeshWorker::tooMuchMemory()
{
    return QStringLiteral("the model needs more memory than a conversion may use (%1 MB)").arg(kAddressSpaceBytes >> 20);
}

QString MeshWorker::limitReason(const QString &error)
{
    for (const QLatin1String start : {QLatin1String("the model is too large"),
                                      QLatin1String("the model needs more memory than a conversion may use"),
                                      QLatin1String("the conversion took more than"), QLatin1String("the conversion took too long"),
                                      QLatin1String("the model converter did not finish within")})
        if (const qsizetype at = error.indexOf(start); at >= 0)
            return error.mid(at);
    if (outOfMemoryWords(error))
        return tooMuchMemory();
    return {};
}

QSemaphore &MeshWorker::converterSlots()
{
    static QSemaphore free(kConvertersAtOnce);
    return free;
}

void MeshWorker::limitChild(QProcess &process, qint64 addressSpaceBytes, int cpuSeconds, qint64 fileBytes)
{
#ifdef VRO_MESH_WORKER_ASAN
    // The address sanitizer reserves terabytes of shadow memory, so an
    // address-space limit stops it at once; it watches its own resident size.
    QProcessEnvironment env = process.processEnvironment().isEmpty() ? QProcessEnvironment::systemEnvironment()
                                                                     : process.processEnvironment();
    QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!options.isEmpty())
        options += QLatin1Char(':');
    // A fault ends in an abort, so that it reads as the crash it is.
    options += QStringLiteral("detect_leaks=0:abort_on_error=1:hard_rss_limit_mb=%1:max_allocation_size_mb=%1")
                   .arg(addressSpaceBytes >> 20);
    env.insert(QStringLiteral("ASAN_OPTIONS"), options);
    process.setProcessEnvironment(env);
    addressSpaceBytes = 0;
#endif
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([addressSpaceBytes, cpuSeconds, fileBytes, parent] {
        // In the child between fork and exec: only async-signal-safe calls.
        // A worker whose program ended has no one to read what it makes: it
        // is told to stop (and to remove what it wrote), also when the
        // program ended before this line.
        // The signal waits, blocked, until the worker is ready to take it.
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &stop, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        if (addressSpaceBytes > 0) {
            const rlimit memory{rlim_t(addressSpaceBytes), rlim_t(addressSpaceBytes)};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        if (cpuSeconds > 0) {
            // The soft limit sends a signal the worker reports; the hard one
            // kills what does not stop.
            const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 5};
            ::setrlimit(RLIMIT_CPU, &cpu);
        }
        if (fileBytes > 0) {
            const rlimit file{rlim_t(fileBytes), rlim_t(fileBytes)};
            ::setrlimit(RLIMIT_FSIZE, &file);
        }
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
}

QString MeshWorker::programPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/plotmesh");
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef VRO_BUILD_PROGRAM_DIR
    // Programs of the build tree other than the main one (the suites) use
    // the worker the build put beside it.
    const QString built = QStringLiteral(VRO_BUILD_PROGRAM_DIR "/plotmesh");
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return {};
}

QString MeshWorker::run(const QStringList &arguments, const QString &folder)
{
    const QString program = programPath();
    if (program.isEmpty())
        return QStringLiteral("the model converter (plotmesh) is not installed beside the program");

    const QSemaphoreReleaser slot = [] {
        converterSlots().acquire();
        return QSemaphoreReleaser(converterSlots());
    }();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString absoluteFolder = QFileInfo(folder).absoluteFilePath();
    env.insert(QLatin1String(kScratchVariable), absoluteFolder);
    process.setProcessEnvironment(env);
    limitChild(process, kAddressSpaceBytes, kCpuSeconds, kMostWrittenBytes);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(folder);
    const FolderSize before = folderSize(absoluteFolder);
    process.start(program, arguments);
    if (!process.waitForStarted(kStartTimeoutMs))
        return QStringLiteral("the model converter could not be started: %1").arg(process.errorString());
    // The worker's output is a few lines; what it prints beyond them is
    // dropped as it comes, so that no stream fills up.
    QByteArray output;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        output += process.readAllStandardOutput();
        if (output.size() > 64 * kMessageBytes)
            output = output.right(kMessageBytes * 2);
    });
    // Its errors are read only for a sanitizer's report of memory it could
    // not have, which ends a worker of the sanitized build that ran out of it
    // (a map of its memory follows the report).
    bool outOfMemory = false;
    QByteArray errorTail;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&] {
        const QByteArray seen = errorTail + process.readAllStandardError();
        for (const char *report : {"out of memory", "allocation-size-too-big", "rss limit exhausted"})
            outOfMemory = outOfMemory || seen.contains(report);
        errorTail = seen.right(32);
    });
    // What it writes is looked at while it runs: past the bound it is
    // stopped, and what it wrote is left for the caller's folder to go.
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    while (!finished && clock.elapsed() < kTimeoutMs) {
        finished = process.waitForFinished(int(std::min<qint64>(kWatchMs, kTimeoutMs - clock.elapsed())));
        const FolderSize now = folderSize(absoluteFolder);
        if (now.bytes - before.bytes > kMostWrittenBytes || now.files - before.files > kMostWrittenFiles) {
            if (!finished) {
                process.kill();
                process.waitForFinished(5000);
            }
            return tooLarge();
        }
    }
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("the model converter did not finish within %1 s").arg(kTimeoutMs / 1000);
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    if (const QString why = workerMessage(output); !why.isEmpty()) {
        // The worker knows its limits by their defaults; the words give the
        // ones this program set.
        if (why.startsWith(QLatin1String("the model is too large")))
            return tooLarge();
        if (why.startsWith(QLatin1String("the model needs more memory")) || outOfMemoryWords(why))
            return tooMuchMemory();
        return why;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
#ifdef VRO_MESH_WORKER_ASAN
        if (outOfMemory)
            return tooMuchMemory();
#endif
        return QStringLiteral("the model converter crashed on this model");
    }
    return QStringLiteral("the model converter failed on this model (exit %1)").arg(process.exitCode());
}

} // namespace VRO
