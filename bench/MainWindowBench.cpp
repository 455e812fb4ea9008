// Opening a large drawing into the main window, switching tabs between two
// large drawings, switching to the tab of a large drawing until its plan is
// painted, closing an empty tab that brings a large drawing to the front,
// closing a large drawing, the memory of a run that opens
// and closes drawings, and the program's start to its first painted frame.
#include "BenchMainWindow.h"
#include "app/Canvas2DPanel.h"
#include "app/DocumentFlow.h"
#include "app/DocumentRetirement.h"
#include "app/FrameSet.h"
#include "app/MainWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "storage/DocumentStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>

using namespace VRO;

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_mainwindow";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The learned load-time model must not learn from or write for the bench.
        qputenv("VRO_NO_LEARNED_PROGRESS", "1");
        // Never destroyed: its clean-up would run after Qt's own statics
        // went, at exit.
        new QApplication(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
        registerDocumentTypes();
    }
}

// A drawing of `count` objects saved in a folder of its own, made once.
class Drawing
{
public:
    // `spread`: rectangles on a grid instead, every fourth one large, as
    // the blocks and frames of an imported plan are among its details.
    Drawing(int count, const QString &name, bool spread = false)
        : file(dir.filePath(name))
    {
        static const QString types[] = {QStringLiteral("LineObject"), QStringLiteral("RectangleObject"),
                                        QStringLiteral("CircleObject"), QStringLiteral("PolylineObject")};
        Document doc;
        doc.reserveObjects(size_t(count));
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<DocumentObject> object(
                DocumentObjectFactory::create(spread ? QStringLiteral("RectangleObject") : types[i % std::size(types)]));
            object->setLabel(QStringLiteral("Object %1").arg(i));
            if (spread) {
                auto *rect = static_cast<RectangleObject *>(object.get());
                const double side = i % 4 == 0 ? 7000.0 : 20.0;
                rect->setLocation({100.0 * (i % 300), 100.0 * (i / 300), 0});
                rect->setCorner2({side, side, 0});
            }
            doc.addObject(std::move(object));
        }
        doc.clearUndos();
        DocumentStore store;
        ok = store.create(file) && store.save(&doc);
        error = store.lastError();
    }
    QTemporaryDir dir;
    QString file;
    bool ok = false;
    QString error;
};

void BM_OpenFile100k(benchmark::State &state)
{
    ensureApplication();
    static Drawing drawing(100000, QStringLiteral("large.VRO"));
    if (!drawing.ok) {
        state.SkipWithError(drawing.error.toStdString().c_str());
        return;
    }
    std::array<double, 5> sums{};
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>();
        window->benchMode = true;
        // A user opens into a window that is up: its first frames, the
        // default layout and the 3D warm-up are not the open's.
        showUntilReady(*window);
        state.ResumeTiming();
        if (!window->openFile(drawing.file, false)) {
            state.SkipWithError("open failed");
            return;
        }
        state.PauseTiming();
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += double(window->lastOpenTimings[i]);
        window.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["store_ms"] = sums[0] / n;
    state.counters["view_ms"] = sums[1] / n;
    state.counters["commit_us"] = sums[2] / n;
    state.counters["paint_us"] = sums[3] / n;
    state.counters["post_us"] = sums[4] / n;
    state.counters["window_ms"] = (sums[2] + sums[3] + sums[4]) / 1000.0 / n;
}
BENCHMARK(BM_OpenFile100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TabSwitch50k(benchmark::State &state)
{
    ensureApplication();
    static Drawing first(50000, QStringLiteral("first.VRO"));
    static Drawing second(50000, QStringLiteral("second.VRO"));
    if (!first.ok || !second.ok) {
        state.SkipWithError("could not write the drawings");
        return;
    }
    MainWindow window;
    window.benchMode = true;
    window.show();
    if (!window.openFile(first.file, false) || !window.openFile(second.file, false)) {
        state.SkipWithError("open failed");
        return;
    }
    QApplication::processEvents();
    int next = 0;
    for (auto _ : state) {
        window.activateSession(next);
        next = 1 - next;
    }
}
BENCHMARK(BM_TabSwitch50k)->Unit(benchmark::kMillisecond)->Iterations(10);

// Turns until `until` holds or `boundMs` passed; the longest of them in
// milliseconds.
double longestTurn(const std::function<bool()> &until, qint64 boundMs)
{
    QElapsedTimer clock, turn;
    clock.start();
    double longest = 0.0;
    while (!until() && clock.elapsed() < boundMs) {
        turn.start();
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    }
    return longest;
}

// Times `bring`, which brings a large drawing's tab to the front after
// `prepare` put another tab there (untimed, a second of turns after it): the
// call, until the plan's frame is painted, and the longest step of the GUI
// thread meanwhile and in the second and a half after, in which the window
// could not answer. The counters' names begin with `what`.
void timeBringingToFront(benchmark::State &state, MainWindow &window, const std::function<void()> &prepare,
                         const std::function<bool()> &bring, const std::string &what)
{
    int painted = 0;
    const QMetaObject::Connection counting = QObject::connect(
        window.viewFrames().designPanel(), &Canvas2DPanel::framePainted, [&painted] { ++painted; });
    double callMs = 0.0;
    double paintedMs = 0.0;
    double stepMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        longestTurn([] { return false; }, 1000);
        painted = 0;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        if (!bring()) {
            state.SkipWithError("the drawing was not brought to the front");
            break;
        }
        double longest = double(clock.nsecsElapsed()) / 1e6;
        callMs += longest;
        longest = std::max(longest, longestTurn([&painted] { return painted > 0; }, 10000));
        paintedMs += double(clock.nsecsElapsed()) / 1e6;
        // What the view draws after, the tiles out of view, must not hold
        // the turns either.
        longest = std::max(longest, longestTurn([] { return false; }, 1500));
        stepMs = std::max(stepMs, longest);
    }
    QObject::disconnect(counting);
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters[what + "_call_ms"] = callMs / n;
    state.counters[what + "_painted_ms"] = paintedMs / n;
    state.counters[what + "_longest_step_ms"] = stepMs;
}

// Switching from a small drawing's tab to the tab of a drawing of 100 000
// rectangles.
void BM_TabSwitchToLarge100k(benchmark::State &state)
{
    ensureApplication();
    static Drawing large(100000, QStringLiteral("switch-large.VRO"), true);
    static Drawing small(10, QStringLiteral("switch-small.VRO"));
    if (!large.ok || !small.ok) {
        state.SkipWithError("could not write the drawings");
        return;
    }
    MainWindow window;
    window.benchMode = true;
    showUntilReady(window);
    if (!window.openFile(large.file, false) || !window.openFile(small.file, false)) {
        state.SkipWithError("open failed");
        return;
    }
    timeBringingToFront(
        state, window, [&window] { window.activateSession(1); },
        [&window] {
            window.activateSession(0);
            return true;
        },
        "switch");
}
BENCHMARK(BM_TabSwitchToLarge100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Closing an empty drawing's tab, which brings the tab of a drawing of
// 100 000 rectangles to the front.
void BM_CloseEmptyTabToLarge100k(benchmark::State &state)
{
    ensureApplication();
    static Drawing large(100000, QStringLiteral("close-to-large.VRO"), true);
    if (!large.ok) {
        state.SkipWithError(large.error.toStdString().c_str());
        return;
    }
    MainWindow window;
    window.benchMode = true;
    showUntilReady(window);
    if (!window.openFile(large.file, false)) {
        state.SkipWithError("open failed");
        return;
    }
    timeBringingToFront(
        state, window, [&window] { window.onNewDocument(); }, [&window] { return window.closeSession(1); },
        "close");
}
BENCHMARK(BM_CloseEmptyTabToLarge100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Letting go of a large drawing: closing its tab, which puts an empty
// drawing in its place, and the window's end with the drawing open, which is
// what Quit does after the drawing is kept.
void BM_CloseLarge100k(benchmark::State &state)
{
    ensureApplication();
    static Drawing drawing(100000, QStringLiteral("close.VRO"), true);
    if (!drawing.ok) {
        state.SkipWithError(drawing.error.toStdString().c_str());
        return;
    }
    double closeMs = 0;
    double goneMs = 0;
    double stepMs = 0;
    double quitMs = 0;
    for (auto _ : state) {
        for (const bool quit : {false, true}) {
            auto window = std::make_unique<MainWindow>();
            window->benchMode = true;
            showUntilReady(*window);
            if (!window->openFile(drawing.file, false)) {
                state.SkipWithError("open failed");
                return;
            }
            QApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            if (quit) {
                window.reset();
                quitMs += double(clock.nsecsElapsed()) / 1e6;
                continue;
            }
            if (!window->closeSession(0)) {
                state.SkipWithError("close failed");
                return;
            }
            const double callMs = double(clock.nsecsElapsed()) / 1e6;
            closeMs += callMs;
            // The rest goes over later turns: the longest of them, and of the
            // call, is what the window waits for at most.
            double longest = callMs;
            DocumentRetirement &retirement = window->documentFlow()->closedRetirement();
            QElapsedTimer turn;
            while (retirement.busy() && clock.elapsed() < 60000) {
                turn.start();
                QApplication::processEvents();
                longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
            }
            goneMs += double(clock.nsecsElapsed()) / 1e6;
            // What is given back to the system after goes on beside the
            // window: it must not hold the turns either.
            QElapsedTimer after;
            after.start();
            while (after.elapsed() < 500) {
                turn.start();
                QApplication::processEvents();
                longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
            }
            stepMs = std::max(stepMs, longest);
            window.reset();
        }
    }
    const double n = double(state.iterations());
    state.counters["close_ms"] = closeMs / n;
    state.counters["close_gone_ms"] = goneMs / n;
    state.counters["close_longest_step_ms"] = stepMs;
    state.counters["quit_ms"] = quitMs / n;
}
BENCHMARK(BM_CloseLarge100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The process's resident memory in megabytes, 0 when it cannot be read.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A long run that opens drawings one after another in one window, each
// closed before the next: what a closed drawing held must be given back, so
// the memory after the last close stays near the memory after the first.
// VRO_BENCH_DOCS names the drawings (separated by ':', opened in turn 13
// times); without it, three generated drawings take turns.
void BM_OpenCloseMemory(benchmark::State &state)
{
    ensureApplication();
    static Drawing first(30000, QStringLiteral("memory-a.VRO"), true);
    static Drawing second(60000, QStringLiteral("memory-b.VRO"));
    static Drawing third(20000, QStringLiteral("memory-c.VRO"), true);
    QStringList docs = qEnvironmentVariable("VRO_BENCH_DOCS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (docs.isEmpty())
        docs = {first.file, second.file, third.file};
    double peakOpen = 0, firstClosed = 0, lastClosed = 0;
    for (auto _ : state) {
        MainWindow window;
        window.benchMode = true;
        showUntilReady(window);
        for (int i = 0; i < 13; ++i) {
            if (!window.openFile(docs[i % docs.size()], false)) {
                state.SkipWithError("open failed");
                return;
            }
            window.flushPostOpenInit();
            QApplication::processEvents();
            peakOpen = std::max(peakOpen, residentMegabytes());
            if (!window.closeSession(0)) {
                state.SkipWithError("close failed");
                return;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            (i == 0 ? firstClosed : lastClosed) = residentMegabytes();
        }
    }
    state.counters["peak_open_mb"] = peakOpen;
    state.counters["first_closed_mb"] = firstClosed;
    state.counters["last_closed_mb"] = lastClosed;
}
BENCHMARK(BM_OpenCloseMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VRO_TARNWICK_PATH
// Tarnwick started as a user starts it after the welcome note was put away
// for good: a fresh home, so the example drawing opens, timed from the start
// of the process to the design canvas's first painted frame, which the
// lifecycle log reports as "startup: ready (painted)". Needs a display
// (DISPLAY, an Xvfb of one's own). VRO_BENCH_TARNWICK names another build
// of the program, to time two side by side.
void BM_StartToFirstFrame(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs DISPLAY");
        return;
    }
    const QByteArray painted = "startup: ready (painted)";
    double sinceMain = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        QDir().mkpath(config + QStringLiteral("/Tarnwick/Tarnwick"));
        QFile ini(config + QStringLiteral("/Tarnwick/Tarnwick/config.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[Disclaimer]\ndismissedVersion=1\n") < 0) {
            state.SkipWithError("cannot write the configuration");
            return;
        }
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        // What the other benches of this program set for themselves.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("VRO_NO_LEARNED_PROGRESS"));
        env.remove(QStringLiteral("VRO_BENCH_TARNWICK"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setStandardErrorFile(QProcess::nullDevice());

        QElapsedTimer clock;
        clock.start();
        program.start(qEnvironmentVariableIsEmpty("VRO_BENCH_TARNWICK") ? QStringLiteral(VRO_TARNWICK_PATH)
                                                                       : qEnvironmentVariable("VRO_BENCH_TARNWICK"),
                      QStringList());
        QByteArray out;
        qsizetype line = -1;
        while ((line = out.indexOf(painted)) < 0 && program.state() != QProcess::NotRunning
               && clock.elapsed() < 60000) {
            program.waitForReadyRead(100);
            out += program.readAllStandardOutput();
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (line >= 0) {
            // "[lifecycle] T+<ms>ms  startup: ready (painted)": the clock of main().
            const qsizetype from = out.lastIndexOf("T+", line);
            if (from >= 0)
                sinceMain += out.mid(from + 2, out.indexOf("ms", from) - from - 2).trimmed().toDouble();
        }
        program.terminate();
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        if (line < 0) {
            state.SkipWithError("no first painted frame");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["main_ms"] = sinceMain / double(state.iterations());
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace
