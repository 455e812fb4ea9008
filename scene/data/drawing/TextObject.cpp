/*
 * Keeps a text's box as a corner and two extents in local coordinates and answers the geometric
 * questions about it. The four corners from extrusionFootprintLocal feed both the edit handles and
 * the edit edges, so a handle or edge index means the same side there and in the move methods. A
 * move works out two opposite corners and stores them through writeBox, which may leave a negative
 * extent. normalizeAfterEdit then makes the extents positive again and puts TopLeft back at the
 * local origin, so it belongs at the end of an edit.
 */
#include "scene/data/drawing/TextObject.h"

#include "scene/data/document/EditableRows.h"
#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Stands in for an automatic extent so that the bounds keep a position.
constexpr double kAutomaticExtent = 1e-9;

// The stored anchor can be any integer, while verticalPlacement uses it to index a table of three,
// so 7 is read as 2 and -1 as 0.
int clampAnchor(int anchor)
{
    return std::clamp(anchor, 0, 2);
}

} // namespace

TextObject::TextObject()
{
    addAttribute(&m_topLeft, QStringLiteral("TopLeft"));
    addAttribute(&m_width, QStringLiteral("Width"));
    addAttribute(&m_height, QStringLiteral("Height"));
    addAttribute(&m_richText, QStringLiteral("RichText"));
    addAttribute(&m_fontSize, QStringLiteral("FontSize"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_fontBold, QStringLiteral("FontBold"));
    addAttribute(&m_fontItalic, QStringLiteral("FontItalic"));
    addAttribute(&m_fontUnderline, QStringLiteral("FontUnderline"));
    addAttribute(&m_fontStrikethrough, QStringLiteral("FontStrikethrough"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_alignment, QStringLiteral("Alignment"));
    addAttribute(&m_listType, QStringLiteral("ListType"));
    addAttribute(&m_verticalAnchor, QStringLiteral("VerticalAnchor"));
    addAttribute(&m_runsMetadata, QStringLiteral("RunsMetadata"));
    addAttribute(&m_blocksMetadata, QStringLiteral("BlocksMetadata"));
    addAttribute(&m_isDynamic, QStringLiteral("IsDynamic"));
    addAttribute(&m_dynamicTag, QStringLiteral("DynamicTag"));
    addAttribute(&m_dynamicPrompt, QStringLiteral("DynamicPrompt"));
    addAttribute(&m_dynamicDefault, QStringLiteral("DynamicDefault"));
    addAttribute(&m_dynamicFlags, QStringLiteral("DynamicFlags"));
    m_label.setValue(QStringLiteral("Text"));
    m_fontSize.setValue(12.0);
    // All 32 bits set, which read as ARGB is opaque white.
    m_textColor.setValue(-1);
    // A text has no outline and no fill of its own.
    m_appearance.strokeColor.setValue(0);
    m_appearance.fillOpacity.setValue(0.0);
}

QString TextObject::typeName() const
{
    return QStringLiteral("TextObject");
}

QList<EditableAttribute> TextObject::editableAttributes() const
{
    QList<EditableAttribute> rows;
    const EditableRowAppender row(rows);
    row("Alignment", m_alignment, EditorHint::HorizontalAlign);
    row("List", m_listType, EditorHint::ListStyle);
    row("Vertical Align", m_verticalAnchor, EditorHint::VerticalAlign);
    return rows;
}

bool TextObject::hasBoxSize() const
{
    return m_width.value() > 0.0 && m_height.value() > 0.0;
}

std::pair<double, double> TextObject::verticalPlacement(double contentHeight) const
{
    static constexpr double kFactors[3] = {0.0, -0.5, -1.0};
    const double k = kFactors[clampAnchor(m_verticalAnchor.value())];
    const double height = m_height.value();
    // With a fixed height the box stays put and the text moves inside it: height 100, content 40
    // and anchor 1 give a text shift of (100 - 40) * 0.5 = 30. Content taller than the box gives a
    // negative shift, so with anchor 1 it sticks out equally at both ends.
    if (height > 0.0)
        return {0.0, (height - contentHeight) * -k};
    // With an automatic height there is no spare room, so the box itself moves about TopLeft.y:
    // content 40 gives 0, -20 or -40 for anchors 0, 1 and 2.
    return {contentHeight * k, 0.0};
}

QRectF TextObject::worldBounds() const
{
    const glm::dvec3 &tl = m_topLeft.value();
    // A NaN fails the comparison too, so it is treated like an automatic extent.
    const double w = m_width.value() > 0.0 ? m_width.value() : kAutomaticExtent;
    const double h = m_height.value() > 0.0 ? m_height.value() : kAutomaticExtent;
    const PlanFrame frame(*this);
    // All four corners are mapped because a rotated frame can put the extremes at any of them, not
    // just at two opposite ones.
    const QPointF corners[4] = {frame.map(tl.x, tl.y), frame.map(tl.x + w, tl.y), frame.map(tl.x + w, tl.y + h),
                                frame.map(tl.x, tl.y + h)};
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF &c : corners) {
        // std::min and std::max would let a NaN through unpredictably, so one bad corner gives up
        // the whole rectangle.
        if (!isFinitePoint(c))
            return QRectF(0.0, 0.0, 0.0, 0.0);
        minX = std::min(minX, c.x());
        maxX = std::max(maxX, c.x());
        minY = std::min(minY, c.y());
        maxY = std::max(maxY, c.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QList<QPointF> TextObject::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

QList<QPointF> TextObject::extrusionFootprintLocal(int) const
{
    // A box dragged past its opposite side has a negative extent and so yields no corners, handles
    // or edges until normalizeAfterEdit has run.
    if (!hasBoxSize())
        return {};
    const glm::dvec3 &tl = m_topLeft.value();
    const double x1 = tl.x + m_width.value(), y1 = tl.y + m_height.value();
    // The order is a contract: corner 0 is TopLeft, 1 lies along x from it, 2 is opposite and 3
    // lies along y. The switches in moveEditVertex and moveEditEdge rely on it.
    return {QPointF(tl.x, tl.y), QPointF(x1, tl.y), QPointF(x1, y1), QPointF(tl.x, y1)};
}

bool TextObject::extrusionFootprintClosed() const
{
    return hasBoxSize();
}

QList<SceneObject2D::EditHandle> TextObject::editHandles() const
{
    const QList<QPointF> corners = extrusionFootprintLocal(0);
    QList<EditHandle> handles;
    handles.reserve(corners.size());
    for (int i = 0; i < corners.size(); ++i)
        handles.append(EditHandle{i, corners[i], false});
    return handles;
}

QList<QLineF> TextObject::editEdgesLocal() const
{
    const QList<QPointF> corners = extrusionFootprintLocal(0);
    QList<QLineF> edges;
    edges.reserve(corners.size());
    // Edge i runs from corner i to the next one, and the modulo closes the last edge back to
    // corner 0.
    for (int i = 0; i < corners.size(); ++i)
        edges.append(QLineF(corners[i], corners[(i + 1) % corners.size()]));
    return edges;
}

void TextObject::writeBox(double x0, double y0, double x1, double y1)
{
    m_topLeft.setValue(glm::dvec3(x0, y0, m_topLeft.value().z));
    m_width.setValue(x1 - x0);
    m_height.setValue(y1 - y0);
}

bool TextObject::moveEditVertex(int index, const QPointF &local)
{
    if (index < 0 || index > 3 || !isFinitePoint(local))
        return false;
    const glm::dvec3 &tl = m_topLeft.value();
    // The sides are copied out before writeBox changes the attributes that tl refers to.
    double x0 = tl.x, y0 = tl.y, x1 = tl.x + m_width.value(), y1 = tl.y + m_height.value();
    switch (index) {
    // Each corner moves the two sides that meet in it, and the opposite corner stays. For a 10 by
    // 5 box at (0, 0), moving corner 1 to (12, -1) gives TopLeft (0, -1), width 12 and height 6.
    case 0: x0 = local.x(); y0 = local.y(); break;
    case 1: x1 = local.x(); y0 = local.y(); break;
    case 2: x1 = local.x(); y1 = local.y(); break;
    default: x0 = local.x(); y1 = local.y(); break;
    }
    writeBox(x0, y0, x1, y1);
    return true;
}

bool TextObject::moveEditEdge(int index, const QPointF &start, const QPointF &)
{
    if (index < 0 || index > 3 || !isFinitePoint(start))
        return false;
    const glm::dvec3 &tl = m_topLeft.value();
    double x0 = tl.x, y0 = tl.y, x1 = tl.x + m_width.value(), y1 = tl.y + m_height.value();
    // An edge moves only across its own direction, so one coordinate of its start is enough and
    // the end point is ignored.
    switch (index) {
    case 0: y0 = start.y(); break;
    case 1: x1 = start.x(); break;
    case 2: y1 = start.y(); break;
    default: x0 = start.x(); break;
    }
    writeBox(x0, y0, x1, y1);
    return true;
}

void TextObject::normalizeAfterEdit()
{
    const glm::dvec3 &tl = m_topLeft.value();
    const double x0 = tl.x, y0 = tl.y, x1 = tl.x + m_width.value(), y1 = tl.y + m_height.value();
    // A damaged box would move the object to NaN; leave it for the user to fix.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const double minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const double minY = std::min(y0, y1), maxY = std::max(y0, y1);
    // The origin moves to the smaller corner and TopLeft becomes zero, which together keep the box
    // in place. TopLeft (4, 2) with width -6 and height 3 spans x from -2 to 4, so the shift is
    // (-2, 2) and the width becomes 6.
    shiftOriginLocal(QPointF(minX, minY));
    m_topLeft.setValue(glm::dvec3(0.0, 0.0, tl.z));
    m_width.setValue(maxX - minX);
    m_height.setValue(maxY - minY);
}

} // namespace VRO
