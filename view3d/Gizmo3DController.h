#pragma once

#include <QString>

#include <glm/vec3.hpp>

#include <functional>

namespace VRO {

class Document;
class TransformTool;

// Turns pointer rays into one running 3D transform of the selection: the
// ray geometry lives here, the captured objects, the undo step, increments
// and readout stay with the transform tool. Typed values beat the pointer.
// Every vector is in document space; directions are expected unit length.
class Gizmo3DController
{
public:
    enum Kind : int { None = 0, MoveAxis = 1, MovePlane = 2, Rotate = 3, ScaleAxis = 4, ScaleUniform = 5 };
    using DistanceSnap = std::function<double(double)>;
    using VectorSnap = std::function<glm::dvec3(const glm::dvec3 &)>;

    bool press(TransformTool *tool, const QString &handle, Kind kind, const glm::dvec3 &axis, const glm::dvec3 &pivot,
               const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDirection, const QString &label, Document *document,
               int axisIndex, Qt::KeyboardModifiers modifiers);
    void drag(const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDirection, const DistanceSnap &distanceSnap = {},
              const VectorSnap &vectorSnap = {});
    bool applyTyped();
    void reapplyTypedOrLast();
    void reapplyLastDrag();
    void release(Document *document = nullptr);
    void cancel(Document *document = nullptr);

    bool planeHit(const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDirection, glm::dvec3 &hit) const;
    static bool paramAlongAxis(const glm::dvec3 &axisOrigin, const glm::dvec3 &axisDirection,
                               const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDirection, double &t);

    Kind kind() const { return m_kind; }
    bool live() const { return m_kind != None; }
    TransformTool *tool() const { return m_tool; }
    const QString &handle() const { return m_handle; }
    const glm::dvec3 &axis() const { return m_axis; }
    const glm::dvec3 &pivot() const { return m_pivot; }
    int axisIndex() const { return m_axisIndex; }

private:
    bool typedApplies() const;
    void dragStep();
    void finish(Document *document, bool commit);

    TransformTool *m_tool = nullptr;
    Document *m_document = nullptr;
    Kind m_kind = None;
    QString m_handle;
    glm::dvec3 m_axis{0.0};
    glm::dvec3 m_pivot{0.0};
    double m_s0 = 0.0;
    glm::dvec3 m_startHit{0.0};
    glm::dvec3 m_startDir{0.0};
    double m_r0 = 0.0;
    int m_axisIndex = -1;
    bool m_hasLastDrag = false;
    glm::dvec3 m_lastOrigin{0.0};
    glm::dvec3 m_lastDir{0.0};
    DistanceSnap m_distanceSnap;
    VectorSnap m_vectorSnap;
};

} // namespace VRO
