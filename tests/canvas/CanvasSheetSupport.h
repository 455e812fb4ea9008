#pragma once

// A canvas showing a sheet in paperwork mode, with sheet viewports on it.

#include "CanvasTestSupport.h"

#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"

namespace VRO::test {

struct SheetCanvas : CanvasDoc
{
    SheetCanvas()
    {
        paper = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
        space->paperSetupLink().setLink(paper);
        view->setContentContainer(nullptr);
        view->setContentContainer(space);
        view->setPaperworkMode(true);
    }

    Viewport *addViewport(const QRectF &r)
    {
        auto v = std::make_unique<Viewport>();
        v->setWidth(r.width());
        v->setHeight(r.height());
        v->setLocation({r.center().x(), r.center().y(), 0});
        return add(std::move(v));
    }

    PaperProperties *paper = nullptr;
};

} // namespace VRO::test
