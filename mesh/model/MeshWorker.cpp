#include "mesh/model/MeshWorker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QThread>

#include <algorithm>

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

// A field of /proc/meminfo in bytes, or -1 where it cannot be read.
qint64 memInfoBytes(const char *field)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith(name))
            continue;
        const QList<QByteArray> parts = line.mid(name.size()).simplified().split(' ');
        bool ok = false;
        const qint64 kib = parts.value(0).toLongLong(&ok);
        return ok && kib >= 0 && parts.value(1) == "kB" ? kib * 1024 : -1;
    }
    return -1;
}

} // namespace

int MeshWorker::convertersFor(qint64 totalBytes, qint64 freeBytes, int processors)
{
    if (totalBytes <= 0 || freeBytes < 0)
        return kFewestConverters;
    const qint64 fits = std::min(totalBytes / 2, freeBytes) / kAddressSpaceBytes;
    const qint64 most = std::max(kFewestConverters, processors / 2);
    return int(std::clamp<qint64>(fits, kFewestConverters, most));
}

int MeshWorker::convertersAtOnce()
{
    static const int count = [] {
        qint64 total = memInfoBytes("MemTotal");
        qint64 free = memInfoBytes("MemAvailable");
        if (total <= 0 || free < 0) {
            const long page = ::sysconf(_SC_PAGESIZE);
            const long pages = ::sysconf(_SC_PHYS_PAGES);
            const long freePages = ::sysconf(_SC_AVPHYS_PAGES);
            total = page > 0 && pages > 0 ? qint64(page) * pages : -1;
            free = page > 0 && freePages >= 0 ? qint64(page) * freePages : -1;
        }
        return convertersFor(total, free, QThread::idealThreadCount());
    }();
    return count;
}

QSemaphore &MeshWorker::converterSlots()
{
    static QSemaphore free(convertersAtOnce());
    return free;
}

void MeshWorker::limitChild(QProcess &process, qint64 addressSpaceBytes, int cpuSeconds)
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
    process.setChildProcessModifier([addressSpaceBytes, cpuSeconds] {
        // In the child between fork and exec: only async-signal-safe calls.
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
    process.setProcessEnvironment(env);
    limitChild(process, kAddressSpaceBytes, kCpuSeconds);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(folder);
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
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { process.readAllStandardError(); });
    const bool finished = process.waitForFinished(kTimeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("the model converter did not finish within %1 s").arg(kTimeoutMs / 1000);
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    if (const QString why = workerMessage(output); !why.isEmpty())
        return why;
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("the model converter crashed on this model");
    return QStringLiteral("the model converter failed on this model (exit %1)").arg(process.exitCode());
}

} // namespace VRO
