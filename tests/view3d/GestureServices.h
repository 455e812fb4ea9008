#pragma once

// What a gesture of the 3D view is made over, as the view gives it: a
// stand-in canvas with its records, one session, draw plane, readout and
// list of acquired points, and the real pick and snapping over them. A
// gesture suite's fixture derives from it and makes its gesture of these.
#include "render2d/Scene2DRenderer.h"
#include "view3d/GestureSession.h"
#include "view3d/PickService.h"
#include "view3d/Readout3D.h"
#include "view3d/Snap3D.h"
#include "view3d/Snap3DService.h"

#include "tests/view3d/FakePickSource.h"

#include <QList>

namespace VRO::test {

template<typename Source = FakeSnapSource>
struct GestureServices
{
    GestureServices() { source.source = &records; }

    Scene2DRenderer records;
    Source source;
    GestureSession gesture;
    DrawPlane3D plane;
    Readout3D readout;
    QList<AcquiredPoint3D> acquired;
    PickService pick{source};
    Snap3DService snap{source, gesture, acquired, plane};
};

} // namespace VRO::test
