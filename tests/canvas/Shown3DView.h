#pragma once

// A shown 3D view, its scene loaded, over the canvas of a CanvasDoc as the
// window binds them: the view bakes the canvas's records.

#include "CanvasTestSupport.h"

#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QQuickView>
#include <QTest>

namespace VRO::test {

struct Shown3DView : CanvasDoc
{
    Shown3DView()
    {
        doc.setActiveContainer(space);
        view3d.setDocument(&doc);
        view3d.setSceneSource(view.get());
        view3d.resize(400, 300);
        view3d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view3d));
        EXPECT_TRUE(test::waitUntil([&] { return view3d.quickWindow() && view3d.quickWindow()->rootObject(); }));
    }
    ~Shown3DView()
    {
        view3d.setActiveTool(nullptr);
        view3d.setSceneSource(nullptr);
    }

    Viewport3D view3d;
};

} // namespace VRO::test
