#pragma once

// A document with a model space shown by a real canvas, for tools driven by
// mouse and key input the way the canvas hands it on. At the default zoom
// of 0.01 one pixel is 100 su and world (0, 0) sits in the middle of the
// 400 × 300 view; snapping is off so that points land where they are sent.
#include "canvas/Canvas2DView.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/RectangleObject.h"

#include "tests/ops/OpsTestSupport.h"
#include "tests/tools/DrawingCanvasSupport.h"

#include <memory>

namespace VRO::testing {

class CanvasToolFixture : public OpsTest
{
protected:
    void SetUp() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        doc.setActiveContainer(space);
        view = std::make_unique<Canvas2DView>();
        view->resize(400, 300);
        view->camera.viewportSize = QSizeF(400, 300);
        view->camera.center = QPointF(0, 0);
        view->camera.zoom = 0.01;
        view->setDocument(&doc);
        view->setContentContainer(space);
        view->snapEngine.enabled = false;
    }

    void TearDown() override
    {
        view->setActiveTool(nullptr);
        view.reset();
    }

    QPoint px(const QPointF &world) const { return view->camera.worldToScreen(world).toPoint(); }

    // A rectangle from (x, y) of size w × h, as its own committed step.
    RectangleObject *rectAt(double x, double y, double w, double h)
    {
        RectangleObject *r = nullptr;
        setUpStep([&] {
            r = doc.addObject<RectangleObject>();
            r->setLocation({x, y, 0});
            r->setCorner2({w, h, 0});
        });
        return r;
    }

    int countOf(const QString &typeName) const
    {
        int n = 0;
        for (const auto &object : doc.objects())
            n += object->typeName() == typeName ? 1 : 0;
        return n;
    }

    GeneralSceneDescription *space = nullptr;
    std::unique_ptr<Canvas2DView> view;
};

} // namespace VRO::testing
