/*
 * Gives a hatch its attributes and label, and derives its plan box from the points alone; the loop
 * sizes play no part in it.
 */
#include "scene/data/drawing/HatchObject.h"

#include "scene/data/geometry/PlanFrame.h"

namespace VRO {

HatchObject::HatchObject()
{
    addAttribute(&m_points, QStringLiteral("Points"));
    addAttribute(&m_loopSizes, QStringLiteral("LoopSizes"));
    m_label.setValue(QStringLiteral("Hatch"));
    m_appearance.isClosed.setValue(true);
}

QString HatchObject::typeName() const
{
    return QStringLiteral("HatchObject");
}

QRectF HatchObject::worldBounds() const
{
    const PlanFrame frame(*this);
    PlanBox box;
    for (const glm::dvec3 &p : points())
        box.add(frame.map(p.x, p.y));
    // Without points the result is a zero-size box at the frame's origin.
    if (box.isEmpty())
        return QRectF(frame.origin(), QSizeF(0.0, 0.0));
    return box.rect();
}

QList<QPointF> HatchObject::keyVertices() const
{
    return {};
}

} // namespace VRO
