#pragma once

#include <QPointF>

namespace VRO {

class SceneGeometry3D;
struct GestureSession;

// The guides a gesture draws into the scene's preview geometry, dashed: the
// line from a drag's snap to its axis with a cross on the snap, and the
// world axis a free move is held to. Drawing in 3D draws its own chrome
// into the same geometry and counts its segments here too.
class GestureGuides3D
{
public:
    explicit GestureGuides3D(const GestureSession &session) : m_session(session) {}

    // The scene's preview geometry; null before a scene.
    void setGeometry(SceneGeometry3D *geometry) { m_geometry = geometry; }
    SceneGeometry3D *geometry() const { return m_geometry; }
    // Segments drawn by the last guide or drawing chrome.
    int segments() const { return m_segments; }
    void setSegments(int segments) { m_segments = segments; }

    // The drag's snap as the session has it; cleared when not shown or
    // nothing snapped. Baked space lies about `bakeOrigin`.
    void showSnap(bool show, const QPointF &bakeOrigin);
    // The session's move axis, reaching four scene radii either side (at
    // least 8000 pixels); cleared while no axis holds the move.
    void showMoveAxis(const QPointF &bakeOrigin, float sceneRadius);

private:
    void clear();

    const GestureSession &m_session;
    SceneGeometry3D *m_geometry = nullptr;
    int m_segments = 0;
};

} // namespace VRO
