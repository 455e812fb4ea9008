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

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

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

    const bool glb = argc >= 6 && argc <= 7 && std::strcmp(argv[1], "glb") == 0;
    const bool import = argc == 4 && std::strcmp(argv[1], "import") == 0;
    if (!glb && !import)
        return usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
        return fail(QStringLiteral("the model needs more memory than a conversion may use"), 2);
    }
}
