#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QSplitter;
class QVBoxLayout;

namespace VRO {

class Canvas2DPanel;
class Canvas2DView;
class Tool;
class UnifiedViewport;
class Viewport3D;

// Up to four view frames in splitters: the primary frame, which the window
// builds around its own canvas and 3D view, and secondary frames made on
// demand, each with a design canvas of its own. The frame last clicked or
// focused is the active one.
class ViewportSplitHost : public QWidget
{
    Q_OBJECT

public:
    enum Layout : int { Single = 0, TwoH = 1, TwoV = 2, Quad = 3 };
    Q_ENUM(Layout)

    ViewportSplitHost(UnifiedViewport *primary, QWidget *parent = nullptr);

    // Called for the design canvas of every secondary frame made.
    std::function<void(Canvas2DView *)> onDesignCanvasCreated;
    // Called to show the stored view of a frame that was just made.
    std::function<void(UnifiedViewport *, int)> onFrameView;
    // Reaches the primary frame and every secondary frame.
    void setCreatePaperCallback(std::function<Canvas2DPanel *(UnifiedViewport *)> factory);
    // Reaches the secondary frames only: the primary frame has its 3D view.
    void setCreate3DCallback(std::function<Viewport3D *(UnifiedViewport *)> factory);

    Layout layout() const { return currentLayout; }
    // The current layout again does nothing.
    void setLayout(Layout layout);
    int frameCountFor(Layout layout) const;
    // Primary first.
    QList<UnifiedViewport *> frames() const;
    QList<Canvas2DView *> secondaryCanvases() const;
    QList<Canvas2DView *> secondaryPaperCanvases() const;
    // The 3D views the secondary frames made so far, in frame order.
    QList<Viewport3D *> secondary3DViews() const;
    // The primary frame when none was activated.
    UnifiedViewport *activeFrame() const;
    int activeFrameIndex() const { return activeIndex; }
    Canvas2DPanel *activeDesignCanvasPanel() const;
    // Null is the primary frame; a frame the host does not hold is ignored.
    void setActiveFrame(UnifiedViewport *frame);
    // 0 is the primary frame, 1 to 3 the secondary ones; an index outside
    // the frames shown is the primary frame.
    void setActiveFrame(int index);
    // True, with the tool on its canvas, when a secondary frame is active.
    bool applyActiveToolToSecondaryIfActive(Tool *tool);
    void setAllFramesPaperwork(bool on);
    // Equips every secondary frame again, as when it was made.
    void rebindSecondaryFrames();
    // Layout and active index stay as they are.
    void destroySecondaryFrames();

signals:
    void activeFrameChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchFrame(UnifiedViewport *frame);
    void watchView3D(Viewport3D *view);
    int frameIndexOf(const QObject *watched) const;
    void setActiveIndex(int index);
    UnifiedViewport *makeSecondaryFrame(int index);
    void removeFrame(UnifiedViewport *frame);
    QSplitter *makeSplitter(Qt::Orientation orientation, QWidget *parent);
    void arrange();

    struct SecondaryFrame
    {
        QPointer<UnifiedViewport> frame;
    };

    UnifiedViewport *primaryFrame = nullptr;
    QList<SecondaryFrame> secondaries;
    Layout currentLayout = Single;
    int activeIndex = 0;
    QVBoxLayout *box = nullptr;
    QPointer<QSplitter> outer;
    std::function<Canvas2DPanel *(UnifiedViewport *)> paperFactory;
    std::function<Viewport3D *(UnifiedViewport *)> view3DFactory;
};

} // namespace VRO
