#pragma once

#include <memory>

namespace VRO {

class Viewport3D;

// The view's side of its collaborators' ports, made together with the view and
// gone with it. Each port reads the view as a member of the view's friend.
struct Viewport3DPortSet
{
    class Hosts;
    class Input;
    class Capture;
    class Bake;
    class Rebuild;
    class Model;

    explicit Viewport3DPortSet(Viewport3D &view);
    ~Viewport3DPortSet();
    Viewport3DPortSet(const Viewport3DPortSet &) = delete;
    Viewport3DPortSet &operator=(const Viewport3DPortSet &) = delete;

    // The pick, Set Origin, the camera, the gestures and the selection.
    const std::unique_ptr<Hosts> hosts;
    // Keys, the chords that end a live gesture and the gestures' session.
    const std::unique_ptr<Input> input;
    // Off-screen renders.
    const std::unique_ptr<Capture> capture;
    const std::unique_ptr<Bake> bake;
    // When to rebuild.
    const std::unique_ptr<Rebuild> rebuild;
    const std::unique_ptr<Model> model;
};

} // namespace VRO
