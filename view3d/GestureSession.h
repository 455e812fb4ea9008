#pragma once

#include <QElapsedTimer>
#include <QPointF>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

// A point a drag along a line may snap to, at its distance along the line.
struct DragSnapCandidate
{
    glm::dvec3 point{0.0};
    double t = 0.0;
};

// What the 3D view's gestures (gizmo, move, face tools, drawing) share while
// one runs: the axis lock, the snap found along the drag, the pixel size and
// the pointer. One owner, so that a cancel, a tool change or a document
// change clears it in one place.
struct GestureSession
{
    // The locked world axis, -1 for none; the axis a free move snapped to.
    int axisLock = -1;
    int moveAxisSnap = -1;
    glm::dvec3 moveAxisSnapOrigin{0.0};
    // The document length of one pixel at the gesture, stored by each step.
    double pixelSize = 0.0;
    QPointF lastScreenPos;
    // Paces the rebuilds a live drag asks for.
    QElapsedTimer liveRebuildClock;
    // The drag's line and what it may snap to along it.
    std::vector<DragSnapCandidate> snapCandidates;
    glm::dvec3 dragOrigin{0.0};
    glm::dvec3 dragDirection{1.0, 0.0, 0.0};
    bool snapHit = false;
    glm::dvec3 snapPoint{0.0};
    glm::dvec3 snapAxisPoint{0.0};

    void releaseAxis()
    {
        axisLock = -1;
        moveAxisSnap = -1;
    }
    void forgetSnap()
    {
        snapCandidates.clear();
        snapHit = false;
    }
};

} // namespace VRO
