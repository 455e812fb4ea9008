/*
 * Measures two points along one direction and draws the result with six child objects: two
 * extension lines, a dimension line, two arrowheads and a label. buildChildren creates and links
 * them, then regenerateChildren places them from the points, the line point and the arrow size.
 * Both the measured value and the drawing take their direction from the virtual
 * measureDirectionLocal, so a subclass changes the two together by overriding it.
 */
#include "scene/data/drawing/DimensionLinearObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/TextObject.h"

#include <cmath>

namespace VRO {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDirectionEpsilon = 1e-9;

// z is left out because the drawing uses only the plan coordinates.
bool isFinite(const glm::dvec3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

QPointF planOf(const glm::dvec3 &v)
{
    return QPointF(v.x, v.y);
}

// Returns zero for a vector too short to have a direction, which avoids dividing by zero.
QPointF unitOrZero(const QPointF &v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > kDirectionEpsilon ? v / length : QPointF(0.0, 0.0);
}

} // namespace

DimensionLinearObject::DimensionLinearObject()
{
    addAttribute(&m_point1, QStringLiteral("Point1"));
    addAttribute(&m_point2, QStringLiteral("Point2"));
    addAttribute(&m_linePoint, QStringLiteral("LinePoint"));
    addAttribute(&m_dimLineAngle, QStringLiteral("DimLineAngle"));
    addAttribute(&m_extLine1, QStringLiteral("ExtLine1"));
    addAttribute(&m_extLine2, QStringLiteral("ExtLine2"));
    addAttribute(&m_dimLine, QStringLiteral("DimLine"));
    addAttribute(&m_arrow1, QStringLiteral("Arrow1"));
    addAttribute(&m_arrow2, QStringLiteral("Arrow2"));
    m_label.setValue(QStringLiteral("Linear Dimension"));
    addAttribute(&m_labelLink, QStringLiteral("Label"));
}

QString DimensionLinearObject::typeName() const
{
    return QStringLiteral("DimensionLinearObject");
}

// Projects the vector between the points onto the measuring direction. From (0, 0) to (3, 4) at
// angle 0 the result is 3. The absolute value makes the order of the points irrelevant.
double DimensionLinearObject::measuredValue() const
{
    const double t = measureDirectionLocal();
    const glm::dvec3 d = m_point2.value() - m_point1.value();
    return std::abs(std::cos(t) * d.x + std::sin(t) * d.y);
}

QString DimensionLinearObject::measurementText() const
{
    return formatMeasurement(measuredValue());
}

TextObject *DimensionLinearObject::labelObject() const
{
    return qobject_cast<TextObject *>(m_labelLink.linkedObject());
}

void DimensionLinearObject::regenerateChildren()
{
    auto *dimLine = qobject_cast<LineObject *>(m_dimLine.linkedObject());
    if (m_regenerating || !dimLine)
        return;
    const double t = measureDirectionLocal();
    const double arrow = m_arrowSize.value();
    // Damaged geometry would spread NaN into every child; keep the last drawing.
    if (!isFinite(m_point1.value()) || !isFinite(m_point2.value()) || !isFinite(m_linePoint.value())
        || !std::isfinite(t) || !std::isfinite(arrow))
        return;
    // Set only after the last early return, so it cannot stay on by accident. While it is on, a
    // nested call made during the child updates below returns at once.
    m_regenerating = true;

    const QPointF p1 = planOf(m_point1.value());
    const QPointF p2 = planOf(m_point2.value());
    const QPointF through = planOf(m_linePoint.value());
    // n is perpendicular to the measuring direction, and d1 and d2 are the points moved along it
    // onto the line through LinePoint. For points (0, 0) and (10, 0), angle 0 and a line point of
    // (4, 5), they are (0, 5) and (10, 5).
    const QPointF n(-std::sin(t), std::cos(t));
    const QPointF d1 = p1 + QPointF::dotProduct(through - p1, n) * n;
    const QPointF d2 = p2 + QPointF::dotProduct(through - p2, n) * n;
    const QPointF u1 = unitOrZero(d1 - p1);
    const QPointF u2 = unitOrZero(d2 - p2);

    // Each extension line starts a little off its measured point and runs a little past the
    // dimension line. With d1 at (0, 5) above a point at (0, 0) and an arrow size of 2, it goes
    // from (0, 0.6) to (0, 6). If the point already lies on the dimension line, u1 is zero and the
    // line shrinks to that point.
    setLine(qobject_cast<LineObject *>(m_extLine1.linkedObject()), p1 + 0.3 * arrow * u1, d1 + 0.5 * arrow * u1);
    setLine(qobject_cast<LineObject *>(m_extLine2.linkedObject()), p2 + 0.3 * arrow * u2, d2 + 0.5 * arrow * u2);
    setLine(dimLine, d1, d2);

    // A dimension line of no length has no direction of its own: the arrows
    // and the label then follow the measuring direction, not atan2(0, 0).
    const QPointF along = d2 - d1;
    const double lineAngle = std::hypot(along.x(), along.y()) > kDirectionEpsilon
                                 ? std::atan2(along.y(), along.x())
                                 : t;
    // lineAngle leads from d1 to d2, so the extra half turn at d1 makes both arrow angles lead
    // outwards, even when point 2 lies behind point 1 along the measuring direction.
    setArrowHead(qobject_cast<PolylineObject *>(m_arrow1.linkedObject()), d1, lineAngle + kPi, arrow);
    setArrowHead(qobject_cast<PolylineObject *>(m_arrow2.linkedObject()), d2, lineAngle, arrow);

    setLabel(labelObject(), (d1 + d2) / 2.0, lineAngle);
    m_regenerating = false;
}

void DimensionLinearObject::buildChildren(Document *document)
{
    if (!document || m_extLine1.linkedObject())
        return;
    // The children are created with the dimension's own layer and object type.
    DocumentObject *layer = m_designLayer.linkedObject();
    DocumentObject *type = m_objectType.linkedObject();
    auto *ext1 = document->addObject<LineObject>(layer, type);
    auto *ext2 = document->addObject<LineObject>(layer, type);
    auto *line = document->addObject<LineObject>(layer, type);
    auto *arrow1 = document->addObject<PolylineObject>(layer, type);
    auto *arrow2 = document->addObject<PolylineObject>(layer, type);
    auto *label = document->addObject<TextObject>(layer, type);
    label->appearance().strokeWidth.setValue(0.0);
    label->appearance().fillOpacity.setValue(0.0);

    // The links must be set before regenerateChildren runs, since it finds the children through
    // them and returns early without a dimension line.
    m_extLine1.setLink(ext1);
    m_extLine2.setLink(ext2);
    m_dimLine.setLink(line);
    m_arrow1.setLink(arrow1);
    m_arrow2.setLink(arrow2);
    m_labelLink.setLink(label);
    for (SceneObject *child : {static_cast<SceneObject *>(ext1), static_cast<SceneObject *>(ext2),
                               static_cast<SceneObject *>(line), static_cast<SceneObject *>(arrow1),
                               static_cast<SceneObject *>(arrow2), static_cast<SceneObject *>(label)})
        addChild(child);
    regenerateChildren();
}

// The links are listed in the order buildChildren adds the children. A further child link has to
// be added here too, or it is not handed over for the copy.
SceneObject *DimensionLinearObject::duplicate(Document *document) const
{
    SceneObject *copy = CompositeObject::duplicate(document);
    if (auto *dimension = qobject_cast<DimensionLinearObject *>(copy)) {
        dimension->adoptCopiedChildren({&dimension->m_extLine1, &dimension->m_extLine2, &dimension->m_dimLine,
                                        &dimension->m_arrow1, &dimension->m_arrow2, &dimension->m_labelLink});
    }
    return copy;
}

double DimensionLinearObject::measureDirectionLocal() const
{
    return m_dimLineAngle.value();
}

} // namespace VRO
