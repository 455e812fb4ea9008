#pragma once

#include "app/ViewportArrivalWatch.h"

#include <QObject>

#include <functional>
#include <memory>

class QColor;
class QImage;
class QRectF;
class QSize;
class QTimer;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentStore;
class GeneralSceneDescription;
class PaperProperties;
class Viewport3D;
class Viewport3DSource;

// The hidden canvas sheet viewports and captures render from, and its 3D
// view. The canvas follows the bound document only while that holds a
// sheet viewport (until then nothing renders from it, and its providers
// would double the cost of every open); a capture binds it for its own
// length, and a burst of automation captures holds it a while. The
// documents come through the port.
class CaptureSources : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // The document bound to the views, and the active tab's document
        // and store.
        std::function<Document *()> boundDocument;
        std::function<Document *()> activeDocument;
        std::function<DocumentStore *()> store;
        std::function<GeneralSceneDescription *()> designContainer;
    };

    // Binding the source costs as much as a render: it stays bound this
    // long after the last held capture.
    static constexpr int kHoldMs = 10000;

    CaptureSources(QObject *parent, Port port);
    ~CaptureSources() override;

    // Made once; never shown.
    Canvas2DView *makeCanvas();
    // Sheet viewports that show 3D capture through the canvas's own hidden
    // view; null without the canvas.
    Viewport3DSource *make3D();
    // The hidden canvas sheet viewports render from; never shown.
    Canvas2DView *canvas() const { return sourceCanvas.get(); }
    Viewport3DSource *source3D() const { return sourceView3D.get(); }
    // The hidden 3D view captures render, or null.
    Viewport3D *view3D() const;
    // The 3D view first: it reads the canvas.
    void destroy();

    // Gives the canvas the bound document once it holds a sheet viewport.
    void follow();
    void stopWatching();
    // Before another document binds: the canvas lets go of any but `next`.
    void letGoExcept(Document *next);

    // True when this call bound the canvas and release must follow.
    bool bindForCapture();
    void release();
    // Captures come in bursts: bound until kHoldMs after the last one, then
    // follow()'s rule applies again.
    void hold();
    // The design scene's rectangle as the canvas draws it; null without a
    // bound document or the canvas.
    QImage captureDesign(const QRectF &rect, const QSize &size, const QColor &background);
    // A hidden paperwork canvas showing `container`, with these sources.
    std::unique_ptr<Canvas2DView> makeSheetCanvas(GeneralSceneDescription *container);
    // A null image when the sheet has no container (none is created).
    QImage captureSheet(PaperProperties *sheet, const QRectF &rect, const QSize &size, const QColor &background);

private:
    Port port;
    std::unique_ptr<Canvas2DView> sourceCanvas;
    std::unique_ptr<Viewport3DSource> sourceView3D;
    QTimer *holdTimer = nullptr;
    ViewportArrivalWatch watch;
};

} // namespace VRO
