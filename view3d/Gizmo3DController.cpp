/*
 * Computes a move, rotation or scale from where the pointer's ray meets the gizmo's axis or plane,
 * and passes it to the transform tool. A press stores a reference for its kind (a distance, a
 * point or a direction), and every later step is measured from that reference rather than from the
 * previous step. Steps are therefore totals since the press, and the last ray can be replayed at
 * will. A typed value is tried first on each step, and finish puts the state back for the next
 * press.
 */
#include "view3d/Gizmo3DController.h"

#include "tools/TransformTool.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace VRO {

namespace {

// Distance from a point to the line through a ray.
double distanceToRay(const glm::dvec3 &point, const glm::dvec3 &origin, const glm::dvec3 &dir)
{
    // The dot product is a distance along the ray only while dir has unit length.
    const glm::dvec3 closest = origin + dir * glm::dot(point - origin, dir);
    return glm::length(point - closest);
}

} // namespace

// Finds the distance t along the axis at which it passes closest to the ray's line. An axis along
// x from the origin and a ray from (3, 0, 5) straight down give b = 0 and t = 3. Parallel lines
// are equally close everywhere, so they have no answer and return false.
bool Gizmo3DController::paramAlongAxis(const glm::dvec3 &a0, const glm::dvec3 &a, const glm::dvec3 &o,
                                       const glm::dvec3 &d, double &t)
{
    const double b = glm::dot(a, d);
    if (std::abs(b * b - 1.0) < 1e-9)
        return false;
    const glm::dvec3 w = o - a0;
    t = (glm::dot(d, w) * b - glm::dot(a, w)) / (b * b - 1.0);
    return std::isfinite(t);
}

bool Gizmo3DController::planeHit(const glm::dvec3 &o, const glm::dvec3 &d, glm::dvec3 &hit) const
{
    // Near zero the ray runs along the plane and the division would blow up; hit is then left as
    // it was.
    const double denominator = glm::dot(m_axis, d);
    if (std::abs(denominator) < 1e-9)
        return false;
    hit = o + d * (glm::dot(m_pivot - o, m_axis) / denominator);
    return true;
}

bool Gizmo3DController::press(TransformTool *tool, const QString &handle, Kind kind, const glm::dvec3 &axis,
                              const glm::dvec3 &pivot, const glm::dvec3 &o, const glm::dvec3 &d, const QString &label,
                              Document *document, int axisIndex, Qt::KeyboardModifiers modifiers)
{
    if (!document || kind == None || !tool || m_kind != None)
        return false;
    // Set before the switch because planeHit reads both. m_kind is set last of all, so a press
    // that fails further down leaves the controller idle.
    m_axis = axis;
    m_pivot = pivot;
    m_hasLastDrag = false;
    m_axisIndex = axisIndex;
    switch (kind) {
    case MoveAxis:
    case ScaleAxis:
        if (!paramAlongAxis(pivot, axis, o, d, m_s0))
            return false;
        // Scaling divides by this distance, so a grab right at the pivot is refused.
        if (kind == ScaleAxis && std::abs(m_s0) < 1e-6)
            return false;
        break;
    case MovePlane:
        if (!planeHit(o, d, m_startHit))
            return false;
        break;
    case Rotate: {
        glm::dvec3 hit;
        // A hit on the pivot has no direction to measure an angle from.
        if (!planeHit(o, d, hit) || glm::length(hit - pivot) < 1e-9)
            return false;
        m_startDir = glm::normalize(hit - pivot);
        break;
    }
    case ScaleUniform:
        m_r0 = distanceToRay(pivot, o, d);
        if (!(m_r0 >= 1e-6))
            return false;
        break;
    default:
        return false;
    }
    tool->begin3D(label, document, modifiers);
    // begin3D does nothing while the tool runs a 2D gesture: without our own
    // gesture there is nothing to drive, and the caller must not start one.
    if (!tool->gesture3D) {
        m_axisIndex = -1;
        return false;
    }
    // Lets the tool ask for the step again without a new pointer event; reapplyLastDrag returns at
    // once when no gesture is live.
    tool->gizmoReapply = [this] { reapplyLastDrag(); };
    m_tool = tool;
    m_document = document;
    m_kind = kind;
    m_handle = handle;
    return true;
}

void Gizmo3DController::drag(const glm::dvec3 &o, const glm::dvec3 &d, const DistanceSnap &distanceSnap,
                             const VectorSnap &vectorSnap)
{
    if (m_kind == None || !m_tool)
        return;
    // Kept even when a typed value wins, so that once the entry is gone the drag resumes from the
    // latest ray.
    m_lastOrigin = o;
    m_lastDir = d;
    m_distanceSnap = distanceSnap;
    m_vectorSnap = vectorSnap;
    m_hasLastDrag = true;
    if (applyTyped())
        return;
    dragStep();
}

void Gizmo3DController::dragStep()
{
    const glm::dvec3 &o = m_lastOrigin;
    const glm::dvec3 &d = m_lastDir;
    switch (m_kind) {
    case MoveAxis: {
        double t = 0.0;
        if (!paramAlongAxis(m_pivot, m_axis, o, d, t))
            return;
        // Grabbed 2 along the axis and now at 5, the move is 3, so the arrow does not jump to the
        // pointer.
        t -= m_s0;
        if (m_distanceSnap)
            t = m_distanceSnap(t);
        m_tool->apply3DTranslation(m_axis * t, true);
        return;
    }
    case MovePlane: {
        glm::dvec3 hit;
        if (!planeHit(o, d, hit))
            return;
        glm::dvec3 delta = hit - m_startHit;
        if (m_vectorSnap)
            delta = m_vectorSnap(delta);
        m_tool->apply3DTranslation(delta, true);
        return;
    }
    case Rotate: {
        glm::dvec3 hit;
        if (!planeHit(o, d, hit))
            return;
        const glm::dvec3 u = hit - m_pivot;
        if (glm::length(u) < 1e-9)
            return;
        const glm::dvec3 n = glm::normalize(u);
        // Signed angle about the axis, from -π to π: a start along x and a pointer along y about z
        // give +90 degrees.
        const double angle = std::atan2(glm::dot(glm::cross(m_startDir, n), m_axis), glm::dot(m_startDir, n));
        m_tool->apply3DRotation(m_axis, angle, m_pivot, true);
        return;
    }
    case ScaleAxis: {
        double t = 0.0;
        if (!paramAlongAxis(m_pivot, m_axis, o, d, t))
            return;
        // Grabbed at 2 and now at 3, the factor is 1.5. Dragging across the pivot turns it
        // negative, and the step is skipped.
        const double f = t / m_s0;
        if (!(f > 1e-4))
            return;
        if (m_axisIndex >= 0)
            m_tool->apply3DScaleAxis(m_axis, m_axisIndex, f, m_pivot, true);
        else
            m_tool->apply3DScale(f, m_pivot, true);
        return;
    }
    case ScaleUniform: {
        const double f = distanceToRay(m_pivot, o, d) / m_r0;
        if (!(f > 1e-4))
            return;
        m_tool->apply3DScale(f, m_pivot, true);
        return;
    }
    default:
        return;
    }
}

bool Gizmo3DController::typedApplies() const
{
    return m_kind != None && m_tool && m_tool->typedEntryActive();
}

bool Gizmo3DController::applyTyped()
{
    if (!typedApplies())
        return false;
    // A field that cannot be read counts as zero. Typed steps also pass false as the last argument
    // where pointer steps pass true.
    const auto field = [this](int index, bool withUnits) {
        double value = 0.0;
        return m_tool->typedFieldValue(index, value, withUnits) ? value : 0.0;
    };
    switch (m_kind) {
    case MoveAxis:
        m_tool->apply3DTranslation(m_axis * field(0, true), false);
        return true;
    case MovePlane:
        // The second field has the sign of the plan's upward axis.
        m_tool->apply3DTranslation({field(0, true), -field(1, true), field(2, true)}, false);
        return true;
    case Rotate:
        // Typed degrees turn against the axis: 90 becomes -π/2.
        m_tool->apply3DRotation(m_axis, -field(0, false) * M_PI / 180.0, m_pivot, false);
        return true;
    case ScaleAxis:
    case ScaleUniform: {
        double factor = field(0, false);
        // An empty field or a bare "0" leaves the size alone, so typing 0.5 does not collapse the
        // objects on the way.
        if (factor <= 1e-4)
            factor = 1.0;
        if (m_kind == ScaleAxis && m_axisIndex >= 0)
            m_tool->apply3DScaleAxis(m_axis, m_axisIndex, factor, m_pivot, false);
        else
            m_tool->apply3DScale(factor, m_pivot, false);
        return true;
    }
    default:
        return false;
    }
}

void Gizmo3DController::reapplyTypedOrLast()
{
    if (applyTyped())
        return;
    if (m_hasLastDrag)
        drag(m_lastOrigin, m_lastDir, m_distanceSnap, m_vectorSnap);
}

void Gizmo3DController::reapplyLastDrag()
{
    if (!m_hasLastDrag || m_kind == None || !m_tool)
        return;
    if (!applyTyped())
        dragStep();
}

void Gizmo3DController::finish(Document *document, bool commit)
{
    if (m_kind == None)
        return;
    if (m_tool) {
        // The caller's document wins; without one, the document of the press is used.
        Document *doc = document ? document : m_document;
        if (commit)
            m_tool->commit3D(doc);
        else
            m_tool->cancel3D(doc);
    }
    m_kind = None;
    m_axisIndex = -1;
    m_tool = nullptr;
    m_document = nullptr;
    m_handle.clear();
    m_hasLastDrag = false;
    // Dropped so that nothing the snap functions captured is kept beyond the gesture.
    m_distanceSnap = nullptr;
    m_vectorSnap = nullptr;
}

void Gizmo3DController::release(Document *document)
{
    finish(document, true);
}

void Gizmo3DController::cancel(Document *document)
{
    finish(document, false);
}

} // namespace VRO
