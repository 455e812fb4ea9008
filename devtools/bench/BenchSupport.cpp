#include "devtools/bench/BenchSupport.h"

#include "canvas/Canvas2DView.h"
#include "devtools/bench/BenchWindow.h"
#include "platform/files/OutputFile.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Rows are added to what earlier runs left, so the file is not replaced
    // whole; it is still only a plain file or a new name, and a FIFO put in
    // its place after the look is refused instead of waited on.
    if (!files::outputRefusal(path).isEmpty())
        return nullptr;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC,
                          0666);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    if (info.st_size == 0 && header) {
        QTextStream out(file.get());
        header(out);
    }
    return file;
}

bool appendCsv(const QString &path, const std::function<void(QTextStream &)> &header, const QString &rows)
{
    const std::unique_ptr<QFile> file = openCsv(path, header);
    if (!file)
        return false;
    const QByteArray bytes = rows.toUtf8();
    return file->write(bytes) == bytes.size() && file->flush();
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

void setTimedRenderMode(Viewport3D &viewport, bool hiddenLine)
{
    // A rig keeps the hidden-line mode it was saved in.
    viewport.setRenderMode3D(hiddenLine ? 1 : 0);
}

void printTimedRenderMode(const Viewport3D &viewport)
{
    std::printf("perf-bench: 3D mode %s\n", viewport.hiddenLineMode() ? "hidden-line" : "shaded");
}

} // namespace bench
} // namespace VRO
