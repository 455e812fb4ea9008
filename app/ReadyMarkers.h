#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace VRO {

// The window's readiness: the lifecycle marks "<what>: ready (idle)" and
// "<what>: ready (painted)", and the one ready() after the first design
// frame and the 3D view's warm-up. It sees the window only through its port.
class ReadyMarkers : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // True while a design canvas composes the window's frames.
        std::function<bool()> canvasShows;
        std::function<void()> repaintCanvas;
        // Asks the window for a frame of its own.
        std::function<void()> repaintWindow;
        std::function<bool()> windowVisible;
        // Whether a 3D view warms up before ready(), and its warm-up: it draws
        // the view's first frame, then calls back.
        std::function<bool()> has3D;
        std::function<void(std::function<void()>)> warmup3D;
        // Holds the canvas's frames (true) or lets it draw again; may be null.
        std::function<void(bool)> holdCanvas;
        // True while the drawing is shown in 3D, the plan hidden: the 3D
        // view's frames stand in for the canvas's. Both may be null.
        std::function<bool()> shows3D;
        std::function<void()> repaint3D;
    };

    explicit ReadyMarkers(Port port, QObject *parent = nullptr);
    ~ReadyMarkers() override;

    // Queues the idle mark for the next idle turn and, with firstPaint, the
    // painted mark for the next frame after it.
    void trace(const QString &what, bool firstPaint);
    // The 3D warm-up holds the GUI thread while the 3D view's first frame is
    // drawn: held, it waits for the painted mark of `what` (at most a few
    // seconds), so the window is laid out and painted first.
    void holdWarmupUntilPainted(const QString &what);
    // The canvas draws nothing until the idle turn of `what` (at most a few
    // seconds): frames of a drawing whose views are still being made would
    // each be drawn in full, only to be drawn again.
    void holdCanvasUntilIdle(const QString &what);
    bool isReadySignalled() const { return readySignalled; }

    // What the window tells: a design canvas frame is out, the window
    // painted, a 3D view frame that held nothing back is out.
    void canvasFramePainted();
    void windowPainted();
    void view3DFramePainted();

    // How long a held warm-up waits for its painted mark. A loaded machine's
    // first 3D frame of a drawing opened in 3D came after 3 s, and the warm-up
    // then made the window ready before the drawing was painted.
    static constexpr int kWarmupHoldMs = 10000;
    static constexpr int kCanvasHoldMs = 3000;

Q_SIGNALS:
    void ready();
    // The painted mark of `what` was just reported.
    void painted(const QString &what);

private:
    struct Mark;
    bool shows3D() const;
    void shownFramePainted();
    void firstDesignFrame();
    void reportPainted(const Mark &mark);
    void releaseWarmup();
    void releaseCanvas();

    Port port;
    // Marks waiting for a frame of the shown view (the plan, or 3D in its
    // place), and those waiting for the window's own.
    QList<std::shared_ptr<Mark>> canvasMarks;
    QList<std::shared_ptr<Mark>> windowMarks;
    bool readySignalled = false;
    QString warmupHeldFor;
    QString canvasHeldFor;
    int canvasHolds = 0;
    bool warmupDue = false;
    // The 3D view drew a frame while shown in place of the plan.
    bool drawnIn3D = false;
};

} // namespace VRO
