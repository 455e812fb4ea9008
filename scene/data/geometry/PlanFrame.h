#pragma once

#include "scene/data/document/SceneObject.h"
#include "scene/data/document/Transform3D.h"

#include <QPointF>
#include <QRectF>

#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

// The world plan placement of one object, taken once so that mapping many
// local points costs no matrix work per point. Maps exactly as
// SceneObject::localToWorld does.
class PlanFrame
{
public:
    explicit PlanFrame(const SceneObject &object)
        : m_transform(object.worldTransform())
        , m_cos(std::cos(m_transform.rotation.z))
        , m_sin(std::sin(m_transform.rotation.z))
    {
    }

    QPointF map(double x, double y) const
    {
        const double u = m_transform.scale.x * x, v = m_transform.scale.y * y;
        return QPointF(m_transform.location.x + m_cos * u - m_sin * v, m_transform.location.y + m_sin * u + m_cos * v);
    }
    QPointF map(const QPointF &p) const { return map(p.x(), p.y()); }
    QPointF origin() const { return QPointF(m_transform.location.x, m_transform.location.y); }
    const Transform3D &transform() const { return m_transform; }

private:
    Transform3D m_transform;
    double m_cos;
    double m_sin;
};

// Axis-aligned box of points added one by one; points that are not finite
// are left out so that one bad coordinate cannot poison an index.
class PlanBox
{
public:
    void add(const QPointF &p)
    {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        if (m_empty) {
            m_minX = m_maxX = p.x();
            m_minY = m_maxY = p.y();
            m_empty = false;
            return;
        }
        m_minX = std::min(m_minX, p.x());
        m_maxX = std::max(m_maxX, p.x());
        m_minY = std::min(m_minY, p.y());
        m_maxY = std::max(m_maxY, p.y());
    }
    bool isEmpty() const { return m_empty; }
    // The null rectangle when nothing finite was added.
    QRectF rect() const { return m_empty ? QRectF() : QRectF(QPointF(m_minX, m_minY), QPointF(m_maxX, m_maxY)); }

private:
    double m_minX = 0.0, m_maxX = 0.0, m_minY = 0.0, m_maxY = 0.0;
    bool m_empty = true;
};

inline bool isFinitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

inline QPointF planPoint(const glm::dvec3 &v)
{
    return QPointF(v.x, v.y);
}

// `v` with its x and y replaced by the plan point; z is carried along.
inline glm::dvec3 withPlanPoint(const glm::dvec3 &v, const QPointF &p)
{
    return glm::dvec3(p.x(), p.y(), v.z);
}

// World box of the ellipse with semi-axes a (local x) and b (local y) about
// the local origin: the images of the two semi-axes span it, and its extent
// along each world axis is the length of their components (exact under any
// rotation and scale).
inline QRectF ellipseWorldBounds(const PlanFrame &frame, double a, double b)
{
    const QPointF z = frame.map(0.0, 0.0);
    const QPointF u = frame.map(a, 0.0) - z;
    const QPointF v = frame.map(0.0, b) - z;
    const double hw = std::hypot(u.x(), v.x()), hh = std::hypot(u.y(), v.y());
    return QRectF(z.x() - hw, z.y() - hh, 2.0 * hw, 2.0 * hh);
}

// A piece count of a curved outline, rounded up; bounded so that absurd
// stored sweeps or segment requests cannot exhaust memory.
inline int footprintPieces(double value)
{
    constexpr double kMaxPieces = 65536.0;
    if (!(value > 0.0))
        return 0;
    return int(std::ceil(std::min(value, kMaxPieces)));
}

} // namespace VRO
