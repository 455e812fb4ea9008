// Main of every test executable: isolates the user's folders, picks the Qt
// platform and creates the application object the suites need.
#include "platform/rhi/SurfaceFormat.h"
#include "support/zygote/ZygoteServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

// Qt keeps some allocations for the life of the process; leak reports on
// them would drown real findings. Eight frames of every allocation's and
// release's stack still name the code at fault, and recording thirty was a
// sixth of a window suite's time in each of the thousands of test programs.
extern "C" const char *__asan_default_options() { return "detect_leaks=0:malloc_context_size=8"; }
#if defined(__SANITIZE_ADDRESS__)
namespace {
bool exiting = false;
}
// At exit every instrumented library hands its globals back, which clears
// their shadow: a write to every shadow page once more, for memory nobody
// reads after, and a twentieth of a small test's time. A library unloaded
// while the tests run still hands its globals back. Only g++ names the
// sanitizer with this macro: clang links its runtime into the program, where
// a second definition cannot stand, and its libraries hold a tenth of the
// globals.
extern "C" void __asan_unregister_globals(void *globals, size_t count)
{
    if (exiting)
        return;
    using Unregister = void (*)(void *, size_t);
    static const auto next = reinterpret_cast<Unregister>(dlsym(RTLD_NEXT, "__asan_unregister_globals"));
    if (next)
        next(globals, count);
}
#endif
extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// Under ThreadSanitizer, what Qt and the GPU drivers do inside themselves is
// left out (see the file); our own code is checked.
extern "C" const char *__tsan_default_options()
{
    return "suppressions=" VRO_TSAN_SUPPRESSIONS " second_deadlock_stack=1";
}

int main(int argc, char **argv)
{
    // Started as the program's test server, this returns in each test's own
    // child, with that test's arguments.
    VRO::test::serveTestsIfAsked(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
    // Runs after every later exit handler and before the libraries' own
    // destructors, which give their globals back.
    std::atexit([] { exiting = true; });
#endif

    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            listing = true;

    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();

#if VRO_TEST_GPU
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "GPU tests need an X server: run them through ./quillet.sh test, "
                             "or set DISPLAY to a running Xvfb.\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The software GPU compiles every shader through LLVM; with the cache
    // in the private home each suite compiled them all again (a third of a
    // 3D suite's time). The build folder's cache is shared by the suites
    // and the programs they start, and starts empty with the build.
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DIR"))
        qputenv("MESA_SHADER_CACHE_DIR", VRO_TEST_SHADER_CACHE);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    // Settings, data, caches and the home folder (Documents, Desktop, dot
    // files) go to a private folder, never the user's.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder for the test run\n");
        return 1;
    }
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString dir = home.path() + QLatin1Char('/') + QLatin1String(var);
        QDir().mkpath(dir);
        qputenv(var, dir.toLocal8Bit());
    }
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    const QString homeDir = home.path() + QStringLiteral("/home");
    QDir().mkpath(homeDir);
    qputenv("HOME", homeDir.toLocal8Bit());

    VRO::platform::installDefaultSurfaceFormat();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
