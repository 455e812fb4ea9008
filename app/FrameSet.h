#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

class QAction;
class QWidget;

namespace VRO {

class Canvas2DPanel;
class Canvas2DView;
class Document;
class SelectionModel;
class Tool;
class UnifiedViewport;
class Viewport3D;
class ViewportSplitHost;

// The window's views: the design and paper canvases, the primary 3D view,
// the primary frame around them and the split host of the further frames;
// which canvas tools work on and which 3D views there are; the split and
// each frame's view kept in the document and brought back from it. What the
// views show and whom they tell is the window's wiring. The widgets are the
// window's children.
class FrameSet
{
public:
    // Where the views' state is kept: the active tab's document, the
    // document bound to the views, a count that changes with each binding,
    // and the document controls' split buttons.
    struct Documents
    {
        std::function<Document *()> active;
        std::function<Document *()> bound;
        std::function<quint64()> bindings;
        std::function<void(int code)> showSplitLayout;
    };

    // The design and paper canvases, the paper one in paperwork mode, and
    // the selection the design canvases share.
    void makeCanvases(QWidget *window);
    // The primary 3D view over the design canvas.
    void makePrimary3D();
    // The primary frame around the design canvas and the 3D view, and the
    // split host of the further frames.
    void makeFrames(QWidget *window);
    // F4 on the window: the active frame between its plan and 3D.
    void makeToggle3D(QWidget *window);

    Canvas2DPanel *designPanel() const { return design; }
    Canvas2DPanel *paperPanel() const { return paper; }
    Canvas2DView *designCanvas() const { return designView; }
    Canvas2DView *paperCanvas() const { return paperView; }
    Viewport3D *primary3D() const { return view3D; }
    UnifiedViewport *primaryFrame() const { return frame; }
    ViewportSplitHost *splitHost() const { return host; }
    SelectionModel *sharedSelection() const { return selection; }
    QAction *toggle3D() const { return toggle; }

    // What receives tools: the paper canvas in paperwork, else the active
    // design frame's canvas.
    Canvas2DPanel *activeCanvasPanel(bool paperwork) const;
    Canvas2DView *activeCanvas(bool paperwork) const;
    // The primary design canvas, then the secondary frames' in frame order.
    QList<Canvas2DView *> designCanvases() const;
    // The primary 3D view first, then the secondary frames' in frame order.
    QList<Viewport3D *> all3D() const;
    // The frame the user works in: the split's active one, else the primary.
    UnifiedViewport *workFrame() const;
    // Every 3D view takes the tool (null clears it).
    void set3DTool(Tool *tool) const;
    // Gives the keyboard to the canvas a 2D tool works on, when it shows
    // and its frame is not in 3D.
    void focusShownCanvas(bool paperwork) const;

    void setDocuments(Documents documents);
    // Split layout and every frame's view into the active document.
    void captureViewStates() const;
    // Shows the bound document's stored view of frame `index` in the frame;
    // a frame without one is framed on its content once it shows.
    void applyViewState(UnifiedViewport *frame, int index) const;
    // The primary 3D view's scene compiled on Qt's loader thread, once.
    void compile3DAhead() const;
    // Split layout and primary frame view of the active document.
    void restoreViewState() const;
    // A document bound in paperwork keeps its design frames waiting until
    // the design shows again; otherwise they are restored now.
    void documentBound(bool paperwork);
    void designShown();
    bool isRestorePending() const { return restorePending; }

private:
    Canvas2DPanel *design = nullptr;
    Canvas2DPanel *paper = nullptr;
    Canvas2DView *designView = nullptr;
    Canvas2DView *paperView = nullptr;
    Viewport3D *view3D = nullptr;
    UnifiedViewport *frame = nullptr;
    ViewportSplitHost *host = nullptr;
    SelectionModel *selection = nullptr;
    QAction *toggle = nullptr;
    QWidget *owner = nullptr;
    Documents documents;
    bool restorePending = false;
};

} // namespace VRO
