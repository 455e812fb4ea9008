#include "app/ReadyMarkers.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/turns/TurnQueue.h"

#include <QPointer>
#include <QTimer>

namespace VRO {

struct ReadyMarkers::Mark
{
    QString what;
    qint64 t0 = 0;
    bool idleDone = false;
};

ReadyMarkers::ReadyMarkers(Port port, QObject *parent)
    : QObject(parent)
    , port(std::move(port))
{
}

ReadyMarkers::~ReadyMarkers() = default;

void ReadyMarkers::trace(const QString &what, bool firstPaint)
{
    // Each call keeps its own start, and its painted mark waits for a frame
    // after its idle mark: a frame already on its way shows older work.
    auto mark = std::make_shared<Mark>();
    mark->what = what;
    mark->t0 = lifecycle::sinceStartMs();
    const bool viaCanvas = firstPaint && port.canvasShows();
    // Behind the work the open left for the turns after it.
    turns::post(this, [this, mark, viaCanvas] {
        lifecycle::mark(mark->what + QStringLiteral(": ready (idle)"),
                        QStringLiteral("queue drained +%1ms").arg(lifecycle::sinceStartMs() - mark->t0));
        mark->idleDone = true;
        if (!canvasHeldFor.isEmpty() && mark->what == canvasHeldFor)
            releaseCanvas();
        if (viaCanvas && shows3D() && port.repaint3D)
            port.repaint3D();
        else if (viaCanvas)
            port.repaintCanvas();
    });
    if (!firstPaint)
        return;
    if (viaCanvas) {
        canvasMarks << mark;
        return;
    }
    // Without a canvas (no GPU composition) the window's own frame stands in.
    windowMarks << mark;
    port.repaintWindow();
}

bool ReadyMarkers::shows3D() const
{
    return port.shows3D && port.shows3D();
}

void ReadyMarkers::canvasFramePainted()
{
    // A hidden plan's frame shows the user nothing.
    if (!shows3D())
        shownFramePainted();
}

void ReadyMarkers::view3DFramePainted()
{
    // With the plan hidden the 3D view is what the user sees; otherwise its
    // frames (the warm-up's among them) say nothing of the plan.
    if (!shows3D())
        return;
    drawnIn3D = true;
    shownFramePainted();
}

void ReadyMarkers::shownFramePainted()
{
    firstDesignFrame();
    const QList<std::shared_ptr<Mark>> waiting = canvasMarks;
    for (const auto &mark : waiting) {
        if (!mark->idleDone)
            continue;
        canvasMarks.removeOne(mark);
        reportPainted(*mark);
    }
}

void ReadyMarkers::windowPainted()
{
    // Reported after the frame is out, not while it is being painted.
    if (!windowMarks.isEmpty()) {
        QList<std::shared_ptr<Mark>> due;
        for (qsizetype i = windowMarks.size() - 1; i >= 0; --i)
            if (windowMarks[i]->idleDone)
                due.prepend(windowMarks.takeAt(i));
        if (!windowMarks.isEmpty())
            port.repaintWindow();
        QTimer::singleShot(0, this, [this, due] {
            for (const auto &mark : due)
                reportPainted(*mark);
        });
    }
    if (!readySignalled && !port.canvasShows())
        QTimer::singleShot(0, this, &ReadyMarkers::firstDesignFrame);
}

void ReadyMarkers::reportPainted(const Mark &mark)
{
    lifecycle::mark(mark.what + QStringLiteral(": ready (painted)"),
                    QStringLiteral("first frame +%1ms after work").arg(lifecycle::sinceStartMs() - mark.t0));
    // In a turn of its own: the 3D view's first frame is a long step, and
    // the plan's frame that released it was one already.
    if (!warmupHeldFor.isEmpty() && mark.what == warmupHeldFor)
        QTimer::singleShot(0, this, &ReadyMarkers::releaseWarmup);
    emit painted(mark.what);
}

void ReadyMarkers::holdWarmupUntilPainted(const QString &what)
{
    warmupHeldFor = what;
    // Should the marks never be painted, the 3D view still warms up.
    QTimer::singleShot(kWarmupHoldMs, this, &ReadyMarkers::releaseWarmup);
}

void ReadyMarkers::holdCanvasUntilIdle(const QString &what)
{
    if (!port.holdCanvas || !canvasHeldFor.isEmpty())
        return;
    canvasHeldFor = what;
    const int hold = ++canvasHolds;
    port.holdCanvas(true);
    // Should the idle turn never come, the canvas still draws.
    QTimer::singleShot(kCanvasHoldMs, this, [this, hold] {
        if (hold == canvasHolds)
            releaseCanvas();
    });
}

void ReadyMarkers::releaseCanvas()
{
    if (canvasHeldFor.isEmpty())
        return;
    canvasHeldFor.clear();
    port.holdCanvas(false);
}

void ReadyMarkers::releaseWarmup()
{
    warmupHeldFor.clear();
    if (!warmupDue)
        return;
    warmupDue = false;
    // Shown in 3D, the view has drawn already.
    if (!port.has3D() || drawnIn3D) {
        emit ready();
        return;
    }
    // The 3D view draws once before the window counts as ready.
    // The call may come after the window went: a view's pending callbacks
    // are still run when it is destroyed, so no waiter is left hanging.
    port.warmup3D([self = QPointer<ReadyMarkers>(this)] {
        if (self)
            emit self->ready();
    });
}

void ReadyMarkers::firstDesignFrame()
{
    if (readySignalled || !port.windowVisible())
        return;
    readySignalled = true;
    if (!port.has3D()) {
        emit ready();
        return;
    }
    warmupDue = true;
    if (warmupHeldFor.isEmpty())
        releaseWarmup();
}

} // namespace VRO
