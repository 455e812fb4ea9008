// plotmesh: converts one model file for the main program, which reads what
// it writes. "glb <source> <output> <format> <scale> [<material folder>]"
// writes the model as binary glTF; "import <source> <folder>" writes Qt Quick
// 3D's component and part meshes into the folder. On failure the last line
// of standard output gives the reason.
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/InProcessConverter.h"
#include "mesh/model/MeshWorker.h"

#include <QFile>
#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

// Qt keeps some allocations for the life of the process.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

char cpuLimitLine[160];

void onCpuLimit(int)
{
    // Only async-signal-safe calls here.
    ssize_t ignored = ::write(STDOUT_FILENO, cpuLimitLine, std::strlen(cpuLimitLine));
    (void)ignored;
    ::_exit(3);
}

const char kTooLargeLine[] = "the model is too large\n";

void onFileSizeLimit(int)
{
    ssize_t ignored = ::write(STDOUT_FILENO, VRO::MeshWorker::kErrorPrefix, std::strlen(VRO::MeshWorker::kErrorPrefix));
    ignored = ::write(STDOUT_FILENO, kTooLargeLine, sizeof kTooLargeLine - 1);
    (void)ignored;
    ::_exit(4);
}

namespace fs = std::filesystem;

// The folder the program that started this worker made for the conversion,
// when it named it and it is where the worker runs; else empty.
fs::path scratchFolder()
{
    const char *named = std::getenv(VRO::MeshWorker::kScratchVariable);
    std::error_code error;
    if (!named || !*named)
        return {};
    const fs::path folder = fs::canonical(named, error);
    if (error || folder != fs::canonical(fs::current_path(error), error) || error)
        return {};
    return folder;
}

std::set<fs::path> entriesBelow(const fs::path &folder)
{
    std::set<fs::path> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.insert(it->path());
    return entries;
}

// Takes away what the conversion wrote into the folder and the model's copy
// it was given there. What was in the folder before stays; the folder goes
// only when that leaves it empty.
void removeWhatWasWritten(const fs::path &folder, const std::set<fs::path> &before, const fs::path &source)
{
    std::error_code error;
    const std::set<fs::path> now = entriesBelow(folder);
    // Deepest first, so that a folder it made is empty when its turn comes.
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (!before.count(*it))
            fs::remove_all(*it, error);
    if (!source.empty())
        fs::remove(source, error);
    fs::remove(folder, error); // only when empty
}

// Waits, in a process of its own, until the conversion's process has gone,
// and cleans up when that process said it was told to stop. End of file on
// the pipe means no thread of the conversion is left to write.
[[noreturn]] void cleanUpWhenTheConversionHasGone(int fromConversion, const fs::path &folder,
                                                   const std::set<fs::path> &before, const fs::path &source)
{
    // The conversion's reader must not wait for this process's copies.
    const int nowhere = ::open("/dev/null", O_RDWR);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO && nowhere >= 0; ++fd)
        ::dup2(nowhere, fd);
    bool told = false;
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(fromConversion, &byte, 1);
        if (got > 0)
            told = true;
        else if (got == 0 || errno != EINTR)
            break;
    }
    if (told)
        removeWhatWasWritten(folder, before, source);
    ::_exit(0);
}

// Starts the process that cleans up after the conversion in the folder;
// returns the pipe's end to tell it by, or -1 where it could not start.
int startCleaner(const fs::path &folder, const QStringList &args)
{
    const std::set<fs::path> before = entriesBelow(folder);
    fs::path source;
    if (args.size() > 2) {
        std::error_code error;
        const fs::path given = fs::absolute(args[2].toStdString(), error);
        if (!error && given.parent_path() == folder)
            source = given;
    }
    int link[2];
    if (::pipe2(link, O_CLOEXEC) != 0)
        return -1;
    const pid_t cleaner = ::fork();
    if (cleaner == 0) {
        ::close(link[1]);
        cleanUpWhenTheConversionHasGone(link[0], folder, before, source);
    }
    ::close(link[0]);
    if (cleaner < 0) {
        ::close(link[1]);
        return -1;
    }
    return link[1];
}

// When the program that started the worker ends, the worker stops and cleans
// up after itself: no one is left to read or remove what it wrote. The
// clean-up runs in a second process once the conversion's is gone, as a
// thread beside the conversion would remove while the conversion still wrote.
void stopWhenTheProgramEnds(const QStringList &args)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    // Blocked before any other thread exists, so that only the waiting one
    // below takes the signal (the program that starts the worker blocks it
    // already: one sent before this line waits for it).
    ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    const fs::path folder = scratchFolder();
    int toCleaner = -1;
    if (!folder.empty())
        toCleaner = startCleaner(folder, args);
    std::thread([stop, toCleaner] {
        int signal = 0;
        while (::sigwait(&stop, &signal) != 0) {
        }
        const char told = 1;
        if (toCleaner >= 0) {
            ssize_t ignored = ::write(toCleaner, &told, 1);
            (void)ignored;
        }
        ::_exit(5);
    }).detach();
}

int fail(const QString &why, int code = 1)
{
    std::fprintf(stdout, "%s%s\n", VRO::MeshWorker::kErrorPrefix, why.toUtf8().constData());
    std::fflush(stdout);
    return code;
}

int usage()
{
    std::fprintf(stderr, "usage: plotmesh glb <source> <output> <format> <scale> [<material folder>]\n"
                         "       plotmesh import <source> <output folder>\n");
    return 64;
}

int convertToGlb(const QStringList &args)
{
    QFile in(args[2]);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args[2]));
    const QByteArray bytes = in.readAll();
    bool ok = false;
    const double scale = args[5].toDouble(&ok);
    if (!ok)
        return usage();
    QString why;
    const QByteArray glb =
        VRO::AssimpConverter::toGlbHere(bytes, args[4], scale, args.size() > 6 ? args[6] : QString(), &why);
    if (glb.isEmpty())
        return fail(why);
    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(glb) != glb.size() || !out.flush())
        return fail(QStringLiteral("cannot write %1").arg(args[3]));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    rlimit cpu{};
    if (::getrlimit(RLIMIT_CPU, &cpu) == 0 && cpu.rlim_cur != RLIM_INFINITY)
        std::snprintf(cpuLimitLine, sizeof cpuLimitLine,
                      "%sthe conversion took more than %llu s of processor time\n", VRO::MeshWorker::kErrorPrefix,
                      static_cast<unsigned long long>(cpu.rlim_cur));
    else
        std::snprintf(cpuLimitLine, sizeof cpuLimitLine, "%sthe conversion took too long\n",
                      VRO::MeshWorker::kErrorPrefix);
    struct sigaction action{};
    action.sa_handler = onCpuLimit;
    ::sigaction(SIGXCPU, &action, nullptr);
    struct sigaction fileSize{};
    fileSize.sa_handler = onFileSizeLimit;
    ::sigaction(SIGXFSZ, &fileSize, nullptr);

    const bool glb = argc >= 6 && argc <= 7 && std::strcmp(argv[1], "glb") == 0;
    const bool import = argc == 4 && std::strcmp(argv[1], "import") == 0;
    if (!glb && !import)
        return usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QStringList args;
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        stopWhenTheProgramEnds(args);
    }
    try {
        // Writing a GLB reads no images and draws nothing: the platform the
        // asset import needs is not started for it.
        if (glb) {
            QCoreApplication app(argc, argv);
            return convertToGlb(QCoreApplication::arguments());
        }
        QGuiApplication app(argc, argv);
        const QStringList args = QCoreApplication::arguments();
        if (const QString why = VRO::InProcessConverter::importHere(args[2], args[3]); !why.isEmpty())
            return fail(why);
        return 0;
    } catch (const std::bad_alloc &) {
        return fail(VRO::MeshWorker::tooMuchMemory(), 2);
    }
}
