#pragma once

#include <memory>

namespace VRO {

class BakePipeline;
class CameraRig;
class CaptureRenderer;
class InputRouter3D;
class ModelScene;
class OrbitPivot;
class PickService;
class RebuildScheduler;
class SelectionPresenter;
class TextQuadDrain;

// The collaborators the 3D view owns by pointer, made in its constructor. The
// view declares them before its gestures and scene host, which hold references
// into them (the camera, the pick), so they outlive those; among themselves
// they go in the reverse of this order.
struct View3DParts
{
    View3DParts();
    ~View3DParts();
    View3DParts(const View3DParts &) = delete;
    View3DParts &operator=(const View3DParts &) = delete;

    std::unique_ptr<InputRouter3D> router;
    std::unique_ptr<PickService> pick;
    std::unique_ptr<OrbitPivot> pivot;
    std::unique_ptr<SelectionPresenter> selection;
    std::unique_ptr<CameraRig> camera;
    std::unique_ptr<CaptureRenderer> capture;
    std::unique_ptr<BakePipeline> bake;
    std::unique_ptr<RebuildScheduler> rebuilds;
    // The texts' pictures, painted a slice at a time, and their quads.
    std::unique_ptr<TextQuadDrain> text;
    std::unique_ptr<ModelScene> models;
};

} // namespace VRO
