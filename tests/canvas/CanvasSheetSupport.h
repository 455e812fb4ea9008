#pragma once

// A canvas showing a sheet in paperwork mode, with sheet viewports on it.

#include "CanvasTestSupport.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"

namespace VRO::test {

// A viewport of the model space at 1:`scale` around `centre`, its render
// kept at `dpi`, not yet on a sheet.
inline std::unique_ptr<Viewport> planViewport(double scale, const glm::dvec3 &centre, double dpi)
{
    auto viewport = std::make_unique<Viewport>();
    viewport->setSourceKind(QStringLiteral("2d"));
    viewport->setSourceScale(scale);
    viewport->setSourceCenter(centre);
    static_cast<AttributeFloat *>(viewport->attributeByName(QStringLiteral("DPI")))->setValue(dpi);
    return viewport;
}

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
