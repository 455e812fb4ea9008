// A helper program the application suites start as a child process: it
// crashes on purpose under the crash-reporting session, runs the usage
// self-test in a fresh process (its switches are read once per process), or
// drives the Debug menu's crash and hang commands of a real main window.
#include "app/CommandMenus.h"
#include "app/CrashReporting.h"
#include "app/DebugMenu.h"
#include "app/HangWatchdog.h"
#include "app/MainWindow.h"
#include "app/UsageSelfTest.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

#define VRO_NO_SANITIZE __attribute__((noinline, no_sanitize("address", "undefined")))

VRO_NO_SANITIZE void crashSegv()
{
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int *>(address) = 1;
}

VRO_NO_SANITIZE void crashAbort()
{
    std::abort();
}

VRO_NO_SANITIZE void crashIll()
{
    __builtin_trap();
}

VRO_NO_SANITIZE void crashFpe()
{
#if defined(__x86_64__)
    // Written out, since the compiler may drop a division it can prove undefined.
    __asm__ volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
#else
    raise(SIGFPE);
#endif
}

// A real bus error: reading a mapped page past the end of a shrunk file.
VRO_NO_SANITIZE void crashBus()
{
    char name[] = "/tmp/vro-bus-XXXXXX";
    const int fd = mkstemp(name);
    unlink(name);
    if (fd < 0 || ftruncate(fd, 4096) != 0)
        std::abort();
    auto *page = static_cast<volatile char *>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    if (ftruncate(fd, 0) != 0)
        std::abort();
    volatile char c = page[0];
    (void)c;
}

VRO_NO_SANITIZE void crashTrap()
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    raise(SIGTRAP);
#endif
}

struct Crash
{
    const char *name;
    void (*function)();
};

const Crash kCrashes[] = {
    {"segv", crashSegv}, {"abort", crashAbort}, {"ill", crashIll},
    {"fpe", crashFpe},   {"bus", crashBus},     {"trap", crashTrap},
};

// The Debug menu entry whose text starts with `prefix`, searched through
// every submenu of the window.
QAction *debugEntry(VRO::MainWindow &window, const QString &prefix)
{
    QList<QMenu *> menus{window.commandMenus()->debug()->menu()};
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        if (!menu)
            continue;
        for (QAction *action : menu->actions()) {
            if (action->menu())
                menus << action->menu();
            else if (action->text().startsWith(prefix))
                return action;
        }
    }
    return nullptr;
}

// Answers the next warning box with `button`, from the event loop the box runs.
void answerNextBox(QMessageBox::StandardButton button)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            std::printf("box: %s\n", qPrintable(box->windowTitle()));
            std::fflush(stdout);
            if (QAbstractButton *choice = box->button(button))
                choice->click();
        }
    });
    timer->start();
}

// "force-crash <application name> yes|no" and "force-hang <application
// name>": a main window under crash reporting and the hang watchdog runs
// the Debug menu command and prints what it lived through.
int runDebugCommand(int argc, char **argv, bool hang)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
    VRO::registerDocumentTypes();
    VRO::crash::Session session;
    VRO::hang::Watchdog watchdog;
    VRO::MainWindow window;
    const bool yes = hang || (argc >= 4 && std::strcmp(argv[3], "yes") == 0);
    QAction *entry = debugEntry(window, hang ? QStringLiteral("Force Hang") : QStringLiteral("Force Native Crash"));
    if (!entry)
        return 5;
    std::printf("reporting: %s\n", VRO::crash::isActive() ? "on" : "off");
    std::fflush(stdout);
    answerNextBox(yes ? QMessageBox::Yes : QMessageBox::No);
    QElapsedTimer clock;
    clock.start();
    entry->trigger();
    std::printf("command returned after %lld ms\n", static_cast<long long>(clock.elapsed()));
    // The window still works: the event loop turns and a new tab opens.
    QTimer::singleShot(1500, &app, [&window, &app] {
        window.onNewDocument();
        std::printf("tabs: %d\n", int(window.sessions().all().size()));
        std::fflush(stdout);
        app.quit();
    });
    app.exec();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "force-crash") == 0)
        return runDebugCommand(argc, argv, false);
    if (argc >= 3 && std::strcmp(argv[1], "force-hang") == 0)
        return runDebugCommand(argc, argv, true);
    if (argc >= 2 && std::strcmp(argv[1], "usage-selftest") == 0) {
        QCoreApplication app(argc, argv);
        return VRO::telemetry::runUsageSelfTest();
    }
    if (argc >= 2 && std::strcmp(argv[1], "usage-debug") == 0) {
        // Counts, some of them taken as telemetry would, before the
        // application object goes and the tally is printed.
        QCoreApplication app(argc, argv);
        using VRO::telemetry::UsageMetrics;
        UsageMetrics::count(QStringLiteral("b.second"), 2);
        UsageMetrics::count(QStringLiteral("a.first"));
        UsageMetrics::take();
        UsageMetrics::count(QStringLiteral("a.first"), 40);
        UsageMetrics::count(QStringLiteral("B.upper"));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "exit-open") == 0) {
        // Leaves with reporting still running, as a program calling exit() would.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
        new VRO::crash::Session;
        return VRO::crash::isActive() ? 0 : 3;
    }
    if (argc >= 5 && std::strcmp(argv[1], "crash") == 0) {
        const Crash *crash = nullptr;
        for (const Crash &c : kCrashes)
            if (std::strcmp(c.name, argv[2]) == 0)
                crash = &c;
        if (!crash)
            return 2;
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[3]));
        QCoreApplication::setApplicationVersion(QString::fromLocal8Bit(argv[4]));
        VRO::crash::Session session;
        if (!VRO::crash::isActive())
            return 3;
        sentry_set_tag("child", "yes");
        for (int i = 0; i < 105; ++i)
            qWarning("crumb %d", i);
        const QByteArray home = QDir::homePath().toUtf8();
        qWarning("opened %s/show.VRO", home.constData());
        qWarning("OPENED %s/upper.VRO", home.toUpper().constData());
        qInfo("info lines are no breadcrumbs");

        // Where the crashing function lies in this program, for the parent
        // to find among the report's frames.
        Dl_info info{};
        dladdr(reinterpret_cast<void *>(crash->function), &info);
        std::printf("function-offset: 0x%llx\n",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(crash->function)
                                                    - reinterpret_cast<uintptr_t>(info.dli_fbase)));
        std::fflush(stdout);
        crash->function();
        return 4; // not reached
    }
    std::fprintf(stderr, "usage: %s usage-selftest | usage-debug | exit-open <application name> | crash <kind> <application name> <version> | force-crash <application name> yes|no | force-hang <application name>\n", argv[0]);
    return 64;
}
