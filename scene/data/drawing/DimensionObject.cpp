/*
 * Turns a measured length into label text and writes the lines, arrowheads and label that draw a
 * dimension. The kinds derived from this class supply the measured value and the child objects.
 * Their regenerateChildren works out local points and passes them to setLine, setArrowHead and
 * setLabel, and setLabel fetches its wording through displayText. recompute drives the cycle: base
 * class first, then the endpoint flags, then the children. The writers are const and change the
 * child they are given, reading colours, font and offset from the shared attributes.
 */
#include "scene/data/drawing/DimensionObject.h"

#include "scene/data/document/EditableRows.h"
#include "scene/data/document/NumberTextHelpers.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/Viewport.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDefaultFontSize = 12.0;
// More decimals than a double carries only pads zeros; a damaged file must
// not make the formatter build a gigantic string.
constexpr int kMaxDecimals = 64;

// Leaves the flag as it was when the link does not resolve to a Viewport, so a dimension attached
// to nothing keeps the true set by the constructor. With a viewport, a null id gives false without
// asking the viewport's scope.
void refreshEndpointValid(const AttributeLink &viewportLink, const AttributeString &sourceId, AttributeBool &valid)
{
    const auto *viewport = qobject_cast<const Viewport *>(viewportLink.linkedObject());
    if (!viewport)
        return;
    const UniqueId id = UniqueId::fromString(sourceId.value());
    valid.setValue(!id.isNull() && viewport->scopeContains(id));
}

// A copied link may still name an object that was removed (clearLink keeps
// such an id); the copy must not point at it.
void clearCopiedLink(AttributeLink &link)
{
    // clearLink may leave the id behind, so the id is checked afterwards and overwritten with an
    // empty variant string when it is still there.
    link.clearLink();
    if (!link.linkedId().isNull())
        link.fromVariant(QString());
}

} // namespace

DimensionObject::DimensionObject()
{
    addAttribute(&m_overrideText, QStringLiteral("OverrideText"));
    addAttribute(&m_fontSize, QStringLiteral("FontSize"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_fontBold, QStringLiteral("FontBold"));
    addAttribute(&m_fontItalic, QStringLiteral("FontItalic"));
    addAttribute(&m_fontUnderline, QStringLiteral("FontUnderline"));
    addAttribute(&m_fontStrikethrough, QStringLiteral("FontStrikethrough"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_alignment, QStringLiteral("Alignment"));
    addAttribute(&m_arrowSize, QStringLiteral("ArrowSize"));
    addAttribute(&m_strokeColor, QStringLiteral("StrokeColor"));
    addAttribute(&m_unit, QStringLiteral("Unit"));
    addAttribute(&m_precision, QStringLiteral("Precision"));
    addAttribute(&m_measurementScale, QStringLiteral("MeasurementScale"));
    addAttribute(&m_rounding, QStringLiteral("Rounding"));
    addAttribute(&m_textPrefix, QStringLiteral("TextPrefix"));
    addAttribute(&m_textSuffix, QStringLiteral("TextSuffix"));
    addAttribute(&m_suppressTrailingZeros, QStringLiteral("SuppressTrailingZeros"));
    addAttribute(&m_textOffset, QStringLiteral("TextOffset"));
    addAttribute(&m_endpoint1Viewport, QStringLiteral("Endpoint1Viewport"));
    addAttribute(&m_endpoint1SourceObjectId, QStringLiteral("Endpoint1SourceObjectId"));
    addAttribute(&m_endpoint1SourceInstanceId, QStringLiteral("Endpoint1SourceInstanceId"));
    addAttribute(&m_endpoint1FeatureId, QStringLiteral("Endpoint1FeatureId"));
    addAttribute(&m_endpoint1SourceCoordinate, QStringLiteral("Endpoint1SourceCoordinate"));
    addAttribute(&m_endpoint1Valid, QStringLiteral("Endpoint1Valid"));
    addAttribute(&m_endpoint2Viewport, QStringLiteral("Endpoint2Viewport"));
    addAttribute(&m_endpoint2SourceObjectId, QStringLiteral("Endpoint2SourceObjectId"));
    addAttribute(&m_endpoint2SourceInstanceId, QStringLiteral("Endpoint2SourceInstanceId"));
    addAttribute(&m_endpoint2FeatureId, QStringLiteral("Endpoint2FeatureId"));
    addAttribute(&m_endpoint2SourceCoordinate, QStringLiteral("Endpoint2SourceCoordinate"));
    addAttribute(&m_endpoint2Valid, QStringLiteral("Endpoint2Valid"));
    m_fontSize.setValue(12.0);
    m_textColor.setValue(-1);
    m_arrowSize.setValue(1500.0);
    // Opaque black as ARGB. The cast is needed because the value does not fit a positive int.
    m_strokeColor.setValue(int(0xFF000000u));
    m_unit.setValue(-1);
    m_precision.setValue(1);
    m_measurementScale.setValue(1.0);
    // Both flags start true because refreshEndpointValid does not touch them while no viewport is
    // linked.
    m_endpoint1Valid.setValue(true);
    m_endpoint2Valid.setValue(true);
}

// The base has no label. Kinds that own one override this, and textHandleWorld relies on the null
// to fall back to the dimension itself.
TextObject *DimensionObject::labelObject() const
{
    return nullptr;
}

void DimensionObject::recompute()
{
    // The flags are refreshed before regenerateChildren, so a kind that reads them while drawing
    // sees the current state.
    CompositeObject::recompute();
    refreshEndpointValid(m_endpoint1Viewport, m_endpoint1SourceObjectId, m_endpoint1Valid);
    refreshEndpointValid(m_endpoint2Viewport, m_endpoint2SourceObjectId, m_endpoint2Valid);
    regenerateChildren();
}

// The rows follow the order of the calls below, with captions that differ from the attribute
// names. The text offset and the endpoint attributes are left out, so they cannot be edited
// through this list. Keep the reserve count in step when adding a row.
QList<EditableAttribute> DimensionObject::editableAttributes() const
{
    QList<EditableAttribute> rows;
    rows.reserve(18);
    const EditableRowAppender row(rows);
    row("Text Override", m_overrideText, EditorHint::Auto);
    row("Font", m_fontFamily, EditorHint::FontFamily);
    row("Size", m_fontSize, EditorHint::Auto);
    row("Bold", m_fontBold, EditorHint::Flag);
    row("Italic", m_fontItalic, EditorHint::Flag);
    row("Underline", m_fontUnderline, EditorHint::Flag);
    row("Strikethrough", m_fontStrikethrough, EditorHint::Flag);
    row("Colour", m_textColor, EditorHint::Colour);
    row("Alignment", m_alignment, EditorHint::HorizontalAlign);
    row("Arrow Size", m_arrowSize, EditorHint::Length);
    row("Line Colour", m_strokeColor, EditorHint::Colour);
    row("Units", m_unit, EditorHint::Unit);
    row("Precision", m_precision, EditorHint::Auto);
    row("Measure Scale", m_measurementScale, EditorHint::Auto);
    row("Rounding", m_rounding, EditorHint::Length);
    row("Prefix", m_textPrefix, EditorHint::Auto);
    row("Suffix", m_textSuffix, EditorHint::Auto);
    row("Trim Zeros", m_suppressTrailingZeros, EditorHint::Auto);
    return rows;
}

// The override replaces the whole text: prefix, suffix and rounding do not apply to it. The test
// is for an empty string, so an override of one space still hides the measurement.
QString DimensionObject::displayText() const
{
    const QString &override = m_overrideText.value();
    return override.isEmpty() ? measurementText() : override;
}

// The steps run in a fixed order: absolute value, scale, rounding, unit conversion, then text. For
// example, -617 with scale 2 and rounding 50 becomes 1234, then round(24.68) * 50 = 1250, and that
// is what gets converted and printed.
QString DimensionObject::formatMeasurement(double value) const
{
    double v = std::abs(value);
    const double scale = m_measurementScale.value();
    // A scale of zero means unscaled, since multiplying by it would turn every measurement into 0.
    if (scale != 0.0)
        v *= scale;
    // The step is in scene units because rounding happens before conversion to the display unit.
    // Zero or a negative step turns rounding off, which also avoids a division by zero.
    const double step = m_rounding.value();
    if (step > 0.0)
        v = std::round(v / step) * step;
    const int precision = m_precision.value();
    // A negative precision gives 1 decimal, 0 gives whole numbers, and 100 is cut to 64.
    const int decimals = precision < 0 ? 1 : std::min(precision, kMaxDecimals);
    const int stored = m_unit.value();
    // A stored value outside Millimetres to Kilometres means the dimension has no unit of its own
    // and follows the shared SceneUnits setting. The range check also keeps a stray number from
    // being cast to the enum.
    const SceneUnits::Unit unit = stored >= SceneUnits::Millimetres && stored <= SceneUnits::Kilometres
                                      ? SceneUnits::Unit(stored)
                                      : SceneUnits::instance()->unit();
    QString number;
    // Feet and inches are not a plain decimal number, so SceneUnits builds that text itself and
    // the trailing zero setting has no effect on it.
    if (unit == SceneUnits::FeetInches) {
        number = SceneUnits::format(v, unit, decimals);
    } else {
        number = QString::number(SceneUnits::suToDisplay(v, unit), 'f', decimals);
        if (m_suppressTrailingZeros.value())
            number = stripTrailingZeros(number);
    }
    return m_textPrefix.value() + number + m_textSuffix.value();
}

// Takes the location from the world transform and drops z, so the result is a plan position even
// when the object sits at a height.
QPointF DimensionObject::textHandleWorld() const
{
    const SceneObject *anchor = labelObject();
    if (!anchor)
        anchor = this;
    const glm::dvec3 location = anchor->worldTransform().location;
    return QPointF(location.x, location.y);
}

void DimensionObject::setLine(LineObject *line, const QPointF &a, const QPointF &b) const
{
    if (!line)
        return;
    // The line object is placed at the midpoint and its ends are stored relative to it. From (0,
    // 0) to (10, 4) the location is (5, 2) and the ends are (-5, -2) and (5, 2). Changing the
    // location without the ends would shift the drawn line.
    const QPointF m = (a + b) / 2.0;
    line->setLocation(glm::dvec3(m.x(), m.y(), 0.0));
    line->setStartPoint(glm::dvec3(a.x() - m.x(), a.y() - m.y(), 0.0));
    line->setEndPoint(glm::dvec3(b.x() - m.x(), b.y() - m.y(), 0.0));
    line->appearance().strokeColor.setValue(m_strokeColor.value());
}

// Expects exactly three readable points. They are stored relative to the centre of their bounding
// box, not their centroid: a tip at (10, 0) with base corners (0, 2) and (0, -2) gives location
// (5, 0) and a local tip of (5, 0).
void DimensionObject::setArrow(PolylineObject *arrow, const QPointF *points) const
{
    if (!arrow || !points)
        return;
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (int i = 1; i < 3; ++i) {
        minX = std::min(minX, points[i].x());
        maxX = std::max(maxX, points[i].x());
        minY = std::min(minY, points[i].y());
        maxY = std::max(maxY, points[i].y());
    }
    const QPointF c((minX + maxX) / 2.0, (minY + maxY) / 2.0);
    arrow->setLocation(glm::dvec3(c.x(), c.y(), 0.0));
    std::vector<glm::dvec3> local;
    local.reserve(3);
    for (int i = 0; i < 3; ++i)
        local.emplace_back(points[i].x() - c.x(), points[i].y() - c.y(), 0.0);
    arrow->setPoints(local);
    Appearance2D &look = arrow->appearance();
    look.isClosed.setValue(true);
    look.strokeColor.setValue(m_strokeColor.value());
    // The fill takes the stroke's RGB but forces alpha to 255, so a half transparent stroke colour
    // still gives a solid arrowhead.
    look.fillColor.setValue(int(quint32(m_strokeColor.value()) | 0xff000000u));
    look.fillOpacity.setValue(1.0);
}

// Builds the triangle from a unit vector e along the angle and its perpendicular m. The body
// extends backwards from the tip: with tip (0, 0), angle 0 and size 1500 the base corners are
// (-1500, 270) and (-1500, -270).
void DimensionObject::setArrowHead(PolylineObject *arrow, const QPointF &tip, double angle, double size) const
{
    const QPointF e(std::cos(angle), std::sin(angle));
    const QPointF m(-e.y(), e.x());
    const QPointF base = tip - size * e;
    const double halfWidth = 0.18 * size;
    const QPointF head[3] = {tip, base + halfWidth * m, base - halfWidth * m};
    setArrow(arrow, head);
}

// Matches links to children purely by position, so the caller must list the links in the order in
// which buildChildren added the children. A different order would, for example, hand the arrow
// link a line, and the casts in regenerateChildren would then yield null.
void DimensionObject::adoptCopiedChildren(std::initializer_list<AttributeLink *> links)
{
    const std::vector<DocumentObject *> children = m_children.linkedObjects();
    std::size_t i = 0;
    for (AttributeLink *link : links) {
        if (i < children.size() && children[i])
            link->setLink(children[i]);
        else
            clearCopiedLink(*link);
        ++i;
    }
    // Runs after the links are settled, because regenerateChildren finds its targets through them
    // and must write to the copied children.
    regenerateChildren();
}

void DimensionObject::setLabel(TextObject *label, const QPointF &anchor, double angle) const
{
    if (!label)
        return;
    // Upright: the label never reads upside down.
    double degrees = angle * 180.0 / kPi;
    // One half turn is enough for angles from atan2: 135 degrees becomes -45 and -170 becomes 10.
    // Exactly 90 and -90 stay as they are, so vertical text keeps the direction it was given.
    if (degrees > 90.0)
        degrees -= 180.0;
    else if (degrees < -90.0)
        degrees += 180.0;
    const double a = degrees * kPi / 180.0;
    // A size of zero or below falls back to 12, which keeps the gap below from collapsing or
    // changing sides.
    const double size = m_fontSize.value() > 0.0 ? m_fontSize.value() : kDefaultFontSize;
    // The gap is 0.7 of the font size, converted from points to scene units: 12 points give 8.4
    // points' worth. It therefore follows the text scale in use.
    const double gap = TextScale::suPerPt(this) * size * 0.7;
    const glm::dvec3 &offset = m_textOffset.value();
    // Moves the label by the gap at right angles to its turned baseline; at angle 0 that is (0,
    // -gap). The angle used is the upright one, so the side follows the reading direction. The
    // user's offset is added unrotated in the dimension's frame, and its z is ignored.
    label->setLocation(glm::dvec3(anchor.x() + gap * std::sin(a) + offset.x,
                                  anchor.y() - gap * std::cos(a) + offset.y, 0.0));
    label->setRotation(glm::dvec3(0.0, 0.0, a));
    // The text is escaped because it goes into rich text: an override such as "<5" must show as
    // typed and not be parsed as a tag.
    label->setRichText(QStringLiteral("<p>") + displayText().toHtmlEscaped() + QStringLiteral("</p>"));
    label->setFontSize(size);
    label->setFontFamily(m_fontFamily.value());
    label->setFontBold(m_fontBold.value());
    label->setFontItalic(m_fontItalic.value());
    label->setFontUnderline(m_fontUnderline.value());
    label->setFontStrikethrough(m_fontStrikethrough.value());
    label->setTextColor(m_textColor.value());
    label->setAlignment(std::clamp(m_alignment.value(), 0, 2));
    label->setVerticalAnchor(1);
    label->setDynamic(false);
}

} // namespace VRO
