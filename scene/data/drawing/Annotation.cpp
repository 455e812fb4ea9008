/*
 * Shows a note through child objects: a rectangle for the box and a text object inside it.
 * buildChildren makes the two once, and regenerateChildren rewrites them from the annotation's
 * attributes, both then and on each recompute, so direct edits to the fields it sets do not last.
 * Children are found by their position in the list, box first and text second, so that order must
 * hold. The leader is kept as attributes, with its target in the annotation's own frame.
 */
#include "scene/data/drawing/Annotation.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/EditableRows.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kDefaultTextHeight = 50.0;

// A box extent that is missing, too small or damaged falls back to the text height.
double atLeast(double minimum, double value)
{
    // The finite test comes first because infinity would otherwise pass through max as a valid
    // extent.
    return std::isfinite(value) ? std::max(minimum, value) : minimum;
}

} // namespace

Annotation::Annotation()
{
    addAttribute(&m_text, QStringLiteral("Text"));
    addAttribute(&m_shape, QStringLiteral("Shape"));
    addAttribute(&m_textHeight, QStringLiteral("TextHeight"));
    addAttribute(&m_boxWidth, QStringLiteral("BoxWidth"));
    addAttribute(&m_boxHeight, QStringLiteral("BoxHeight"));
    addAttribute(&m_leaderTarget, QStringLiteral("LeaderTarget"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_borderColor, QStringLiteral("BorderColor"));
    addAttribute(&m_fillColor, QStringLiteral("FillColor"));
    addAttribute(&m_fillOpacity, QStringLiteral("FillOpacity"));
    m_label.setValue(QStringLiteral("Annotation"));
    m_text.setValue(QStringLiteral("Note"));
    // Shape 1 starts with a box and no active leader; the target set below is there for when shape
    // 2 or 3 is chosen.
    m_shape.setValue(1);
    m_textHeight.setValue(kDefaultTextHeight);
    m_boxWidth.setValue(900.0);
    m_boxHeight.setValue(200.0);
    m_leaderTarget.setValue(glm::dvec3(-400.0, 500.0, 0.0));
    m_textColor.setValue(int(0xff000000u));
    m_borderColor.setValue(int(0xff000000u));
    // Colours are held as signed ints, so -1 has the same bits as 0xffffffff.
    m_fillColor.setValue(-1);
    m_fillOpacity.setValue(1.0);
}

QString Annotation::typeName() const
{
    return QStringLiteral("Annotation");
}

void Annotation::recompute()
{
    CompositeObject::recompute();
    regenerateChildren();
}

// The leader's target, shoulder and bend have no row here; moveLeaderObjectEnd and setLeaderBend
// set them as points.
QList<EditableAttribute> Annotation::editableAttributes() const
{
    QList<EditableAttribute> rows;
    rows.reserve(16);
    const EditableRowAppender row(rows);
    row("Text", m_text, EditorHint::MultilineText);
    row("Shape 0-3", m_shape, EditorHint::Auto);
    row("Text Height", m_textHeight, EditorHint::Length);
    row("Box Width", m_boxWidth, EditorHint::Length);
    row("Box Height", m_boxHeight, EditorHint::Length);
    row("Font", m_fontFamily, EditorHint::FontFamily);
    row("Text Colour", m_textColor, EditorHint::Colour);
    row("Border Colour", m_borderColor, EditorHint::Colour);
    row("Fill Colour", m_fillColor, EditorHint::Colour);
    row("Fill Opacity", m_fillOpacity, EditorHint::Auto);
    row("Leader Shape 0-2", m_leader.shape, EditorHint::Auto);
    row("Leader Object End", m_leader.objectEnd, EditorHint::Auto);
    row("Leader Tag End", m_leader.tagEnd, EditorHint::Auto);
    row("Leader Colour", m_leader.strokeColor, EditorHint::Colour);
    row("Leader Width", m_leader.strokeWidth, EditorHint::Auto);
    row("Leader Style 0-4", m_leader.strokeStyle, EditorHint::Auto);
    return rows;
}

bool Annotation::leaderActive() const
{
    const int shape = m_shape.value();
    return shape == 2 || shape == 3;
}

LeaderSpec Annotation::leaderSpec() const
{
    return m_leader.spec();
}

void Annotation::setLeaderBend(double shoulder, const QPointF &bend)
{
    m_leader.shoulder.setValue(shoulder);
    m_leader.bend.setValue(glm::dvec3(bend.x(), bend.y(), 0.0));
}

bool Annotation::moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                                     bool attach)
{
    Q_UNUSED(target);
    Q_UNUSED(viewport);
    Q_UNUSED(attach);
    const QPointF local = worldToLocal(worldPoint);
    // Stored in local coordinates, so the point follows the annotation when it is moved;
    // objectPointWorld converts it back.
    m_leaderTarget.setValue(glm::dvec3(local.x(), local.y(), 0.0));
    return true;
}

QPointF Annotation::objectPointWorld() const
{
    const glm::dvec3 &target = m_leaderTarget.value();
    return localToWorldPlan(QPointF(target.x, target.y));
}

QRectF Annotation::frameWorld() const
{
    return worldBounds();
}

// Run from buildChildren but not from regenerateChildren, so a later change of shape does not
// overwrite leader ends chosen in the editor.
void Annotation::seedLeaderFromShape()
{
    m_leader.objectEnd.setValue(m_shape.value() == 3 ? 1 : 0);
    m_leader.tagEnd.setValue(0);
}

void Annotation::buildChildren(Document *document)
{
    // An annotation that already has children keeps them; building again would add a second box
    // and text.
    if (!document || m_children.size() > 0)
        return;
    DocumentObject *layer = m_designLayer.linkedObject();
    DocumentObject *type = m_objectType.linkedObject();
    auto *box = document->addObject<RectangleObject>(layer, type);
    addChild(box);
    auto *text = document->addObject<TextObject>(layer, type);
    // The text's own frame is never drawn.
    text->appearance().strokeWidth.setValue(0.0);
    // regenerateChildren does not touch the text's appearance, so these zeros are set only here.
    text->appearance().fillOpacity.setValue(0.0);
    addChild(text);
    seedLeaderFromShape();
    regenerateChildren();
}

void Annotation::regenerateChildren()
{
    const std::vector<DocumentObject *> &children = m_children.linkedObjects();
    // The setters below signal changes that may lead back here; the flag ends such a nested call
    // at once. A list with only the box, as it stands midway through buildChildren, is skipped
    // too.
    if (m_regenerating || children.size() < 2)
        return;
    auto *box = qobject_cast<RectangleObject *>(children[0]);
    auto *text = qobject_cast<TextObject *>(children[1]);
    if (!box || !text)
        return;
    // Taken up front: the writes below signal changes, and a listener may touch the list.
    auto *line = children.size() >= 4 ? qobject_cast<LineObject *>(children[2]) : nullptr;
    auto *head = children.size() >= 4 ? qobject_cast<PolylineObject *>(children[3]) : nullptr;
    // Raised only after the early returns, so none of them can leave it set and block later
    // updates.
    m_regenerating = true;

    const double height = m_textHeight.value();
    // Zero, negative or non-finite heights become 50. Both box extents are then at least this
    // height, and the margins take 0.7 of it, so the text area keeps at least 0.3 of it, or 15 for
    // a height of 50.
    const double a = height > 0.0 && std::isfinite(height) ? height : kDefaultTextHeight;
    const double w = atLeast(a, m_boxWidth.value());
    const double h = atLeast(a, m_boxHeight.value());
    const double margin = 0.35 * a;
    const bool boxed = m_shape.value() != 0;

    Appearance2D &boxLook = box->appearance();
    if (!boxed) {
        boxLook.strokeWidth.setValue(0.0);
        boxLook.fillOpacity.setValue(0.0);
        // The box is hidden and shrunk to a point rather than removed, because the text is looked
        // up as the second child.
        box->setCorner1(glm::dvec3(0.0));
        box->setCorner2(glm::dvec3(0.0));
    } else {
        // The corners lie around the box's location: 900 by 200 gives location (450, 100) and
        // corners at plus and minus (450, 100), which puts the low corner on the annotation's
        // origin.
        box->setLocation(glm::dvec3(w / 2.0, h / 2.0, 0.0));
        box->setCorner1(glm::dvec3(-w / 2.0, -h / 2.0, 0.0));
        box->setCorner2(glm::dvec3(w / 2.0, h / 2.0, 0.0));
        boxLook.isClosed.setValue(true);
        boxLook.strokeColor.setValue(m_borderColor.value());
        boxLook.strokeWidth.setValue(3.0);
        boxLook.fillColor.setValue(m_fillColor.value());
        boxLook.fillOpacity.setValue(m_fillOpacity.value());
    }

    // Escaping keeps characters such as < in the note as text; unescaped, they could be read as
    // markup.
    text->setRichText(QStringLiteral("<p>") + m_text.value().toHtmlEscaped() + QStringLiteral("</p>"));
    // Converts the height to a font size: a ratio of 2 would turn a height of 50 into 25.
    text->setFontSize(a / TextScale::suPerPt(this));
    text->setFontFamily(m_fontFamily.value());
    text->setTextColor(m_textColor.value());
    text->setAlignment(0);
    text->setVerticalAnchor(0);
    text->setDynamic(false);
    if (!boxed) {
        text->setLocation(glm::dvec3(0.0));
        text->setWidth(0.0);
        text->setHeight(0.0);
    } else {
        text->setLocation(glm::dvec3(margin, margin, 0.0));
        // With height 50 the margin is 17.5 on each side, so a 900 by 200 box leaves 865 by 165
        // for the text.
        text->setWidth(w - 2.0 * margin);
        text->setHeight(h - 2.0 * margin);
    }

    // A leader line and arrow head from older files stay in the list, empty.
    if (line) {
        line->appearance().strokeWidth.setValue(0.0);
        line->setStartPoint(glm::dvec3(0.0));
        line->setEndPoint(glm::dvec3(0.0));
    }
    if (head) {
        head->appearance().strokeWidth.setValue(0.0);
        head->appearance().fillOpacity.setValue(0.0);
        // Keeps three points, all at the origin, so the head has no extent.
        head->setPoints(std::vector<glm::dvec3>(3, glm::dvec3(0.0)));
    }

    m_regenerating = false;
}

} // namespace VRO
