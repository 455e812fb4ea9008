// Acquired points of 3D drawing: a dwell of 450 ms on a snapped point
// remembers it, at most two are kept, and a change of the object a point
// came from drops it.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneObject.h"
#include "view3d/Viewport3D.h"

#include <glm/geometric.hpp>

#include <cstdlib>

namespace VRO {

namespace {

constexpr int kDwellMs = 450;
constexpr int kMaxAcquired = 2;

// The tolerance is absolute, in the units of the points: two points 1e-7 apart count as the same,
// two points 1e-5 apart do not.
bool samePoint(const glm::dvec3 &a, const glm::dvec3 &b)
{
    return glm::length(a - b) <= 1e-6;
}

} // namespace

// Starts the dwell, or leaves a running one alone while point and cursor stay put. Anything else
// replaces the pending point and starts the time again, so a dwell counts for the last point
// armed.
void Viewport3D::armAcquire3D(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source)
{
    if (!m_acquireTimer) {
        m_acquireTimer = new QTimer(this);
        m_acquireTimer->setSingleShot(true);
        connect(m_acquireTimer, &QTimer::timeout, this, &Viewport3D::onAcquire3DTimeout);
    }
    const QPoint moved = screenPos - m_acquireScreenPos;
    // The distance runs from where the dwell began, because the early return leaves that position
    // as it was. Two steps of 2 pixels to the right add up to 4, which is over 3, and restart the
    // dwell.
    if (m_acquireArmed && std::abs(moved.x()) + std::abs(moved.y()) <= 3 && samePoint(point, m_acquirePoint)
        && m_acquireTimer->isActive())
        return;
    m_acquireArmed = true;
    m_acquireScreenPos = screenPos;
    m_acquirePoint = point;
    m_acquireWeight = weight;
    m_acquireSource = source;
    m_acquireTimer->start(kDwellMs);
}

void Viewport3D::disarmAcquire3D()
{
    // onAcquire3DTimeout checks this flag, so a timeout that still arrives adds no point.
    m_acquireArmed = false;
    if (m_acquireTimer)
        m_acquireTimer->stop();
}

void Viewport3D::onAcquire3DTimeout()
{
    if (!m_acquireArmed)
        return;
    m_acquireArmed = false;
    // A point that is already remembered keeps its place in the order of age and its first source.
    for (const AcquiredPoint3D &q : std::as_const(acquired3D))
        if (samePoint(q.position, m_acquirePoint))
            return;
    acquired3D.append({m_acquirePoint, m_acquireWeight, m_acquireSource});
    while (acquired3D.size() > kMaxAcquired)
        acquired3D.removeFirst();
    rewireAcquired3DConns();
    updateDrawPreview();
}

void Viewport3D::rewireAcquired3DConns()
{
    // Rebuilding the whole list keeps the connections in step with the points, whichever were
    // added or dropped.
    for (const auto &[source, connection] : std::as_const(m_acquireConnections))
        disconnect(connection);
    m_acquireConnections.clear();
    if (!m_sourceObject || !m_sourceRenderer)
        return;
    for (const AcquiredPoint3D &q : std::as_const(acquired3D)) {
        if (q.source.isNull())
            continue;
        const Renderable2D *record = m_sourceRenderer->records.value(q.source);
        SceneObject *object = record ? sceneObjectForRecord(q.source, *record) : nullptr;
        if (!object)
            continue;
        // The lambda outlives this loop and the list element, so it holds its own copy of the id.
        const UniqueId source = q.source;
        m_acquireConnections.append(
            {source, connect(object, &DocumentObject::objectChanged, this,
                             [this, source] { invalidateAcquired3DSource(source); })});
    }
}

void Viewport3D::invalidateAcquired3DSource(const UniqueId &source)
{
    bool removed = false;
    // Both points may share a source. Going backwards, a removal shifts entries that have been
    // visited already.
    for (qsizetype i = acquired3D.size() - 1; i >= 0; --i) {
        if (acquired3D[i].source == source) {
            acquired3D.removeAt(i);
            removed = true;
        }
    }
    if (!removed)
        return;
    rewireAcquired3DConns();
    updateDrawPreview();
}

void Viewport3D::clearAcquired3D()
{
    disarmAcquire3D();
    for (const auto &[source, connection] : std::as_const(m_acquireConnections))
        disconnect(connection);
    m_acquireConnections.clear();
    acquired3D.clear();
}

} // namespace VRO
