#pragma once

// The plan of the 3D interaction benches: 141 columns 1000 apart of squares
// of 400, every third one extruded by 500, every seventh crossed by a line;
// 20 000 objects in all, in the space given.

#include "BenchApplication.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>

#include <memory>

// The square in column 72 of row 70, extruded, near the middle.
inline VRO::RectangleObject *fillPlanOfSquares(VRO::Document &doc, VRO::GeneralSceneDescription *space)
{
    VRO::RectangleObject *middle = nullptr;
    int made = 0;
    for (int i = 0; made < 20000; ++i) {
        const double x = (i % 141) * 1000.0, y = (i / 141) * 1000.0;
        auto r = std::make_unique<VRO::RectangleObject>();
        r->setLocation({x, y, 0});
        r->setCorner2({400, 400, 0});
        if (i % 3 == 0)
            r->setExtrudeHeight(500);
        if (i == 141 * 70 + 72)
            middle = r.get();
        space->addMember(r.get());
        doc.addObject(std::move(r));
        ++made;
        if (i % 7 == 0 && made < 20000) {
            auto l = std::make_unique<VRO::LineObject>();
            l->setStartPoint({x, y + 200, 0});
            l->setEndPoint({x + 400, y + 200, 0});
            space->addMember(l.get());
            doc.addObject(std::move(l));
            ++made;
        }
    }
    return middle;
}

// That plan in a document a real canvas shows, and a 3D view over the
// canvas (not yet shown): what the 3D interaction benches run on.
struct PlanOfSquaresViews
{
    std::unique_ptr<VRO::Document> doc;
    std::unique_ptr<VRO::Canvas2DView> canvas;
    std::unique_ptr<VRO::Viewport3D> view;
    VRO::RectangleObject *middle = nullptr;

    explicit PlanOfSquaresViews(const char *platform = "offscreen")
    {
        ensureBenchApplication(platform);
        VRO::registerDocumentTypes();
        doc = std::make_unique<VRO::Document>();
        auto *space = static_cast<VRO::GeneralSceneDescription *>(
            doc->addObject(std::make_unique<VRO::GeneralSceneDescription>()));
        doc->setActiveContainer(space);
        canvas = std::make_unique<VRO::Canvas2DView>();
        canvas->resize(800, 600);
        canvas->setDocument(doc.get());
        canvas->setContentContainer(space);
        middle = fillPlanOfSquares(*doc, space);
        QCoreApplication::processEvents();
        view = std::make_unique<VRO::Viewport3D>();
        view->setDocument(doc.get());
        view->setSceneSource(canvas.get());
    }
};
