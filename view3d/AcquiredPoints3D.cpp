/*
 * Turns a resting pointer into remembered points. arm() stores a candidate and starts a
 * single-shot timer, whose end appends the candidate, trims the list and connects to the objects
 * the points came from. A change of such an object removes its points and rebuilds the
 * connections, so these match the list after each step.
 */
#include "view3d/AcquiredPoints3D.h"

#include "scene/data/document/DocumentObject.h"

#include <glm/geometric.hpp>

#include <cstdlib>

namespace VRO {

namespace {

constexpr int kDwellMs = 450;
constexpr int kMaxAcquired = 2;

bool samePoint(const glm::dvec3 &a, const glm::dvec3 &b)
{
    return glm::length(a - b) <= 1e-6;
}

} // namespace

AcquiredPoints3D::AcquiredPoints3D(SourceObject sourceObject, QObject *parent)
    : QObject(parent)
    , m_sourceObject(std::move(sourceObject))
{
    m_dwell.setSingleShot(true);
    connect(&m_dwell, &QTimer::timeout, this, &AcquiredPoints3D::dwellElapsed);
}

void AcquiredPoints3D::arm(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source)
{
    const QPoint moved = screenPos - m_screenPos;
    // The distance is |dx| + |dy|: a move of (2, 1) keeps the dwell, (2, 2) restarts it. The
    // stored position stays put meanwhile, so slow drift adds up.
    if (m_armed && std::abs(moved.x()) + std::abs(moved.y()) <= 3 && samePoint(point, m_candidate.position)
        && m_dwell.isActive())
        return;
    m_armed = true;
    m_screenPos = screenPos;
    m_candidate = {point, weight, source};
    m_dwell.start(kDwellMs);
}

void AcquiredPoints3D::disarm()
{
    m_armed = false;
    m_dwell.stop();
}

void AcquiredPoints3D::dwellElapsed()
{
    if (!m_armed)
        return;
    m_armed = false;
    // A point already held keeps its place in the order, and changed() is not emitted.
    for (const AcquiredPoint3D &q : std::as_const(m_points))
        if (samePoint(q.position, m_candidate.position))
            return;
    m_points.append(m_candidate);
    while (m_points.size() > kMaxAcquired)
        m_points.removeFirst();
    followSources();
    Q_EMIT changed();
}

void AcquiredPoints3D::unfollow()
{
    for (const QMetaObject::Connection &c : std::as_const(m_follows))
        disconnect(c);
    m_follows.clear();
}

void AcquiredPoints3D::followSources()
{
    unfollow();
    if (!m_sourceObject)
        return;
    for (const AcquiredPoint3D &q : std::as_const(m_points)) {
        if (q.source.isNull())
            continue;
        DocumentObject *object = m_sourceObject(q.source);
        if (!object)
            continue;
        const UniqueId source = q.source;
        m_follows.append(
            connect(object, &DocumentObject::objectChanged, this, [this, source] { dropSource(source); }));
    }
}

void AcquiredPoints3D::dropSource(const UniqueId &source)
{
    bool removed = false;
    // Walks backwards so that a removal does not shift the entries still to be checked; both
    // points may share the source.
    for (qsizetype i = m_points.size() - 1; i >= 0; --i) {
        if (m_points[i].source == source) {
            m_points.removeAt(i);
            removed = true;
        }
    }
    if (!removed)
        return;
    followSources();
    Q_EMIT changed();
}

void AcquiredPoints3D::clear()
{
    // Emits no changed(), unlike a dropped source.
    disarm();
    unfollow();
    m_points.clear();
}

} // namespace VRO
