// Opening a large drawing into the main window, and switching tabs between
// two large drawings.
#include "app/MainWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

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
    Drawing(int count, const QString &name)
        : file(dir.filePath(name))
    {
        static const QString types[] = {QStringLiteral("LineObject"), QStringLiteral("RectangleObject"),
                                        QStringLiteral("CircleObject"), QStringLiteral("PolylineObject")};
        Document doc;
        doc.reserveObjects(size_t(count));
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(types[i % std::size(types)]));
            object->setLabel(QStringLiteral("Object %1").arg(i));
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
        window->show();
        QApplication::processEvents();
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

} // namespace
