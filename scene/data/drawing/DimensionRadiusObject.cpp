/*
 * Draws a radius dimension as a radial line, an optional leader, an arrowhead and a label, from an
 * arc point given relative to the centre. buildChildren creates these objects and stores links to
 * them, and regenerateChildren later finds them through those links and rewrites them. The label
 * text comes back through the base class: setLabel asks displayText, which reaches measurementText
 * and measuredValue here. Radial line, leader, arrow, label is the child order that buildChildren
 * and duplicate must share.
 */
#include "scene/data/drawing/DimensionRadiusObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/TextObject.h"

#include <cmath>

namespace VRO {

namespace {

// Leader lengths up to this count as no leader.
constexpr double kMinimumLeader = 1e-6;

} // namespace

DimensionRadiusObject::DimensionRadiusObject()
{
    addAttribute(&m_arcPoint, QStringLiteral("ArcPoint"));
    addAttribute(&m_leaderLength, QStringLiteral("LeaderLength"));
    addAttribute(&m_radialLine, QStringLiteral("RadialLine"));
    addAttribute(&m_leaderLine, QStringLiteral("LeaderLine"));
    addAttribute(&m_arrow, QStringLiteral("Arrow"));
    m_label.setValue(QStringLiteral("Radius Dimension"));
    addAttribute(&m_labelLink, QStringLiteral("Label"));
    m_textPrefix.setValue(QStringLiteral("R"));
}

QString DimensionRadiusObject::typeName() const
{
    return QStringLiteral("DimensionRadiusObject");
}

// Distance in plan from the local origin; z is ignored. An arc point of (3000, 4000, 50) measures
// 5000.
double DimensionRadiusObject::measuredValue() const
{
    const glm::dvec3 &p = m_arcPoint.value();
    return std::sqrt(p.x * p.x + p.y * p.y);
}

QString DimensionRadiusObject::measurementText() const
{
    return formatMeasurement(measuredValue());
}

TextObject *DimensionRadiusObject::labelObject() const
{
    return qobject_cast<TextObject *>(m_labelLink.linkedObject());
}

void DimensionRadiusObject::regenerateChildren()
{
    auto *radial = qobject_cast<LineObject *>(m_radialLine.linkedObject());
    // Without the radial line the children have not been built yet, or the link is broken, so
    // there is nothing to draw. The other three may be missing, since their writers skip null.
    if (m_regenerating || !radial)
        return;
    const glm::dvec3 &arc = m_arcPoint.value();
    const double arrow = m_arrowSize.value();
    const double leader = m_leaderLength.value();
    // Damaged geometry would spread NaN into every child; keep the last drawing.
    if (!std::isfinite(arc.x) || !std::isfinite(arc.y) || !std::isfinite(arrow) || !std::isfinite(leader))
        return;
    // Set only after the early returns, which would otherwise leave the flag on and block later
    // updates.
    m_regenerating = true;

    const QPointF p(arc.x, arc.y);
    // An arc point on the centre gives angle 0, so the arrow then points along local x.
    const double f = std::atan2(p.y(), p.x());
    const QPointF e(std::cos(f), std::sin(f));
    const bool hasLeader = leader > kMinimumLeader;
    const QPointF end = p + leader * e;

    setLine(radial, QPointF(0.0, 0.0), p);
    // Without a leader the line shrinks to zero length at the arc point, which wipes out an
    // earlier leader while keeping the child.
    setLine(qobject_cast<LineObject *>(m_leaderLine.linkedObject()), p, hasLeader ? end : p);

    setArrowHead(qobject_cast<PolylineObject *>(m_arrow.linkedObject()), p, f, arrow);

    // The label sits at the leader's end, or one arrow length beyond the arc point. With the arc
    // point at (1000, 0) and arrow size 1500, a leader of 500 anchors it at (1500, 0) and no
    // leader at (2500, 0).
    setLabel(labelObject(), hasLeader ? end : p + arrow * e, 0.0);
    m_regenerating = false;
}

void DimensionRadiusObject::buildChildren(Document *document)
{
    if (!document || m_radialLine.linkedObject())
        return;
    DocumentObject *layer = m_designLayer.linkedObject();
    DocumentObject *type = m_objectType.linkedObject();
    auto *radial = document->addObject<LineObject>(layer, type);
    auto *leader = document->addObject<LineObject>(layer, type);
    auto *arrow = document->addObject<PolylineObject>(layer, type);
    auto *label = document->addObject<TextObject>(layer, type);
    label->appearance().strokeWidth.setValue(0.0);
    label->appearance().fillOpacity.setValue(0.0);

    // The links must be set before regenerateChildren at the end, which returns at once while the
    // radial link is empty.
    m_radialLine.setLink(radial);
    m_leaderLine.setLink(leader);
    m_arrow.setLink(arrow);
    m_labelLink.setLink(label);
    for (SceneObject *child : {static_cast<SceneObject *>(radial), static_cast<SceneObject *>(leader),
                               static_cast<SceneObject *>(arrow), static_cast<SceneObject *>(label)})
        addChild(child);
    regenerateChildren();
}

SceneObject *DimensionRadiusObject::duplicate(Document *document) const
{
    SceneObject *copy = CompositeObject::duplicate(document);
    // The cast gives null if the base produced no copy, and that null is returned unchanged.
    if (auto *dimension = qobject_cast<DimensionRadiusObject *>(copy)) {
        dimension->adoptCopiedChildren(
            {&dimension->m_radialLine, &dimension->m_leaderLine, &dimension->m_arrow, &dimension->m_labelLink});
    }
    return copy;
}

} // namespace VRO
