#pragma once

#include "render2d/providers/ViewSourceInterfaces.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

namespace VRO {

// What a canvas's sheet viewports draw from: the canvas whose records a 2D
// viewport renders, the capture a 3D viewport is taken from, and the face
// this canvas turns to the viewports of others that draw from it. A source
// hands itself to every viewport shown, and the source canvas's queue wakes
// for them. `Canvas` is the canvas class; sourceFace(Canvas &), found by
// argument lookup, gives a canvas's face.
template <class Canvas>
class ViewportSources
{
public:
    using Providers = QHash<UniqueId, ViewProvider *>;

    explicit ViewportSources(const Providers &shown) : shown(shown) {}

    // Held as the canvas's fields of these names.
    QPointer<Canvas> &canvas() { return sourceCanvas; }
    ViewportCapture3D *&capture() { return capture3D; }

    // The source canvas's face; null without one, or once it is gone.
    ViewportSourceCanvas *canvasFace() const
    {
        return sourceCanvas ? sourceFace(*sourceCanvas) : nullptr;
    }

    // False when `canvas` is the source already.
    bool setCanvas(Canvas *canvas)
    {
        if (canvas == sourceCanvas)
            return false;
        sourceCanvas = canvas;
        ViewportSourceCanvas *face = canvasFace();
        for (ViewProvider *p : shown)
            if (auto *viewport = qobject_cast<ViewportViewProvider *>(p))
                viewport->setSourceCanvas(face);
        if (face)
            face->notifyViewportRenderOpportunity();
        return true;
    }

    // False when `capture` is the capture already.
    bool setCapture(ViewportCapture3D *capture)
    {
        if (capture == capture3D)
            return false;
        capture3D = capture;
        for (ViewProvider *p : shown)
            if (auto *viewport = qobject_cast<ViewportViewProvider *>(p))
                viewport->setSource3D(capture);
        if (ViewportSourceCanvas *face = canvasFace())
            face->notifyViewportRenderOpportunity();
        return true;
    }

    // This canvas as a source, made by `make` on the first ask.
    ViewportSourceCanvas *ownFace(const std::function<std::unique_ptr<ViewportSourceCanvas>()> &make)
    {
        if (!own)
            own = make();
        return own.get();
    }

private:
    const Providers &shown;
    QPointer<Canvas> sourceCanvas;
    ViewportCapture3D *capture3D = nullptr;
    std::unique_ptr<ViewportSourceCanvas> own;
};

} // namespace VRO
