#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace VRO {

class UnifiedViewport;
class Viewport3D;

// The start log's mark "<what>: 3D full frame": the first frame the 3D view
// draws, once it is shown in 3D (the drawing opens in 3D, or the user
// switches), that holds the whole drawing: nothing left to build, hold back
// or convert, and every change made before it synchronised into it. Written
// once; the view is seen only through its port.
class FullFrameMark : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // True while the view has work left that a later frame will show.
        std::function<bool()> busy;
        // Asks the view for one more frame.
        std::function<void()> requestFrame;
    };

    FullFrameMark(QString what, Port port, QObject *parent = nullptr);
    // A mark that watches the 3D view of `frame`, owned by the view.
    static FullFrameMark *watch(const QString &what, UnifiedViewport *frame, Viewport3D *view);

    // The view is shown in 3D, or put away again before its full frame.
    void shownIn3D();
    void hidden();
    // What the view shows changed (GUI thread).
    void changed();
    // The render thread took the scene for a frame (any thread).
    void synchronized();
    // A frame that held back nothing is out (GUI thread).
    void frameDrawn();
    bool isWritten() const { return written; }

    static constexpr int kRecheckMs = 50;

private:
    void check();

    QString what;
    Port port;
    bool armed = false;
    bool written = false;
    qint64 firstShownMs = -1;
    bool recheckDue = false;
    // Changes counted on the GUI thread, and the count the last frame took.
    std::atomic<quint64> changes{0};
    std::atomic<quint64> synced{0};
};

} // namespace VRO
