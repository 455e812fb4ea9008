#pragma once

#include "render2d/providers/GroupViewProvider.h"

namespace VRO {

class HoistObject;
class LightingDevice;
class ScaleBar;
class SoftGoodsObject;

// Group providers of composites whose members are generated from the
// composite's own attributes; they keep those members in step.
class ScaleBarViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    ScaleBarViewProvider(ScaleBar *bar, Scene2DRenderer *renderer, QObject *parent = nullptr);
};

class SoftGoodsViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    SoftGoodsViewProvider(SoftGoodsObject *goods, Scene2DRenderer *renderer, QObject *parent = nullptr);
};

class HoistViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    HoistViewProvider(HoistObject *hoist, Scene2DRenderer *renderer, QObject *parent = nullptr);
};

class LightingDeviceViewProvider : public GroupViewProvider
{
    Q_OBJECT

public:
    LightingDeviceViewProvider(LightingDevice *device, Scene2DRenderer *renderer, QObject *parent = nullptr);
};

} // namespace VRO
