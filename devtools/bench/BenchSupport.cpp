#include "devtools/bench/BenchSupport.h"

#include "canvas/Canvas2DView.h"
#include "devtools/bench/BenchWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace VRO {

void endBenchProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

namespace bench {

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return values.at(std::min(n - 1, qsizetype(std::trunc(double(n) * p))));
}

std::unique_ptr<QFile> openCsv(const QString &path, const std::function<void(QTextStream &)> &header)
{
    const QFileInfo before(path);
    const bool fresh = !before.exists() || before.size() == 0;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::Append | QIODevice::Text))
        return nullptr;
    if (fresh) {
        QTextStream out(file.get());
        header(out);
    }
    return file;
}

bool renderOneFrame(Canvas2DView *view, int timeoutMs)
{
    QEventLoop loop;
    bool done = false;
    const QMetaObject::Connection painted = QObject::connect(view, &Canvas2DView::framePainted, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    view->repaintViewport();
    if (!done)
        loop.exec();
    QObject::disconnect(painted);
    return done;
}

qint64 processEventsWhile(const std::function<bool()> &busy, qint64 capMs, int waitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The timed processEvents overload never waits for an event: it would
    // spin. The untimed one waits, and this timer ends each wait in time.
    QTimer wake;
    wake.start(waitMs);
    while (busy() && elapsed.elapsed() <= capMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return elapsed.elapsed();
}

QString testName(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace bench
} // namespace VRO
