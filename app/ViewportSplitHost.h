#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace VRO {

class Canvas2DPanel;
class Canvas2DView;
class UnifiedViewport;
class Viewport3D;

// Up to four design frames side by side: the primary frame, which the
// window owns the canvas of, and secondary frames made on demand, each with
// a design canvas of its own. The frame last clicked is the active one.
class ViewportSplitHost : public QWidget
{
    Q_OBJECT

public:
    enum Layout { Single = 0, SideBySide = 1, Stacked = 2, Quad = 3 };

    ViewportSplitHost(UnifiedViewport *primary, QWidget *parent = nullptr);

    // Called for the design canvas of every secondary frame made.
    std::function<void(Canvas2DView *)> onDesignCanvasCreated;
    // Called to show the stored view of a frame that was just made.
    std::function<void(UnifiedViewport *, int)> onFrameView;
    void setCreatePaperCallback(std::function<Canvas2DPanel *(UnifiedViewport *)> factory);
    // Makes a secondary frame's 3D view when the frame first shows 3D.
    void setCreate3DCallback(std::function<Viewport3D *(UnifiedViewport *)> factory);

    Layout layout() const { return currentLayout; }
    void setLayout(Layout layout);
    // Primary first.
    QList<UnifiedViewport *> frames() const;
    QList<Canvas2DView *> secondaryCanvases() const;
    // The 3D views the secondary frames made so far, in frame order.
    QList<Viewport3D *> secondary3DViews() const;
    // The primary frame when none was activated.
    UnifiedViewport *activeFrame() const;
    Canvas2DPanel *activeDesignCanvasPanel() const;
    void setActiveFrame(UnifiedViewport *frame);

signals:
    void activeFrameChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int frameCount(Layout layout);
    UnifiedViewport *makeSecondaryFrame();
    void arrange();

    UnifiedViewport *primaryFrame = nullptr;
    QList<UnifiedViewport *> secondaries;
    QPointer<UnifiedViewport> active;
    Layout currentLayout = Single;
    QWidget *arrangement = nullptr;
    std::function<Canvas2DPanel *(UnifiedViewport *)> paperFactory;
    std::function<Viewport3D *(UnifiedViewport *)> view3DFactory;
};

} // namespace VRO
