/*
 * Keeps the generated members of composites in step by answering the composite's change signal.
 * Scale bars and soft goods regenerate their children on a change, a lighting device reapplies its
 * pan, tilt and footprint, and a hoist adds nothing to the group's handling.
 */
#include "render2d/providers/RigViewProviders.h"

#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SoftGoodsObject.h"

namespace VRO {

// The group handler, connected first by the base constructor, has refreshed
// the members' providers when these handlers regenerate the members.

ScaleBarViewProvider::ScaleBarViewProvider(ScaleBar *bar, Scene2DRenderer *renderer, QObject *parent)
    : GroupViewProvider(bar, renderer, parent)
{
    // The connection ends with the bar or with this provider, whichever goes first, so the
    // captured pointer is not used after the bar is gone.
    if (bar)
        connect(bar, &DocumentObject::objectChanged, this, [bar]() { bar->regenerateChildren(); });
}

SoftGoodsViewProvider::SoftGoodsViewProvider(SoftGoodsObject *goods, Scene2DRenderer *renderer, QObject *parent)
    : GroupViewProvider(goods, renderer, parent)
{
    if (goods)
        connect(goods, &DocumentObject::objectChanged, this, [goods]() { goods->regenerateChildren(); });
}

HoistViewProvider::HoistViewProvider(HoistObject *hoist, Scene2DRenderer *renderer, QObject *parent)
    : GroupViewProvider(hoist, renderer, parent)
{
}

LightingDeviceViewProvider::LightingDeviceViewProvider(LightingDevice *device, Scene2DRenderer *renderer,
                                                       QObject *parent)
    : GroupViewProvider(device, renderer, parent)
{
    if (!device)
        return;
    auto apply = [device]() {
        device->applyPanTilt();
        device->applyModeFootprint();
    };
    connect(device, &DocumentObject::objectChanged, this, apply);
    // Applied once by hand, since the connection answers later changes alone.
    apply();
}

} // namespace VRO
