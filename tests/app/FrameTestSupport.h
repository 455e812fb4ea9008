#pragma once

// A document with one rectangle in its design space, for view frames whose
// canvases draw it and whose 3D views bake it (a view that has baked
// nothing reports no camera).

#include "app/UnifiedViewport.h"
#include "app/Canvas2DPanel.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/Viewport3D.h"

#include <memory>

namespace VRO::test {

struct FrameDocument
{
    FrameDocument()
    {
        registerDocumentTypes();
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        auto rect = std::make_unique<RectangleObject>();
        rect->setLocation({-2000, -1000, 0});
        rect->setCorner2({5000, 2500, 0});
        space->addMember(rect.get());
        doc.addObject(std::move(rect));
    }

    // Shows this document on the canvas.
    void bind(Canvas2DView *canvas)
    {
        canvas->setDocument(&doc);
        canvas->setContentContainer(space);
    }

    // A 3D factory for frames: bakes the frame's own canvas.
    Viewport3D *make3D(UnifiedViewport *frame)
    {
        auto *view = new Viewport3D(frame);
        view->setSceneSource(frame->canvasPanel()->canvasView());
        view->setDocument(&doc);
        return view;
    }

    Document doc;
    GeneralSceneDescription *space = nullptr;
};

} // namespace VRO::test
