#pragma once

#include "scene/data/document/CompositeObject.h"
#include "scene/data/drawing/LeaderAttributes.h"
#include "scene/data/drawing/LeaderHost.h"

#include <QRectF>

namespace VRO {

class Document;

// A note: a box (first child, a rectangle) and its text (second child),
// generated from the annotation's own attributes, with a leader drawn as
// chrome from the "Leader..." attribute group.
class Annotation : public CompositeObject, public LeaderHost
{
    Q_OBJECT

public:
    Annotation();

    QString typeName() const override;
    void recompute() override;
    QList<EditableAttribute> editableAttributes() const override;

    // Bubble (2) and arrow (3) shapes draw a leader.
    bool leaderActive() const override;
    bool hasLeader() const { return leaderActive(); }
    LeaderSpec leaderSpec() const override;
    void setLeaderBend(double shoulder, const QPointF &bend) override;
    // Stores the world point as the local "LeaderTarget"; the target is not
    // attached.
    bool moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                             bool attach) override;

    QPointF objectPointWorld() const;
    QRectF frameWorld() const;
    // Object end: a filled arrow for the arrow shape, else none; no tag end.
    void seedLeaderFromShape();

    // Creates the box and the text once; nothing for a null document or
    // when the annotation already has children.
    void buildChildren(Document *document);
    void regenerateChildren();

    const QString &text() const { return m_text.value(); }
    void setText(const QString &text) { m_text.setValue(text); }
    int shape() const { return m_shape.value(); }
    void setShape(int shape) { m_shape.setValue(shape); }
    double textHeight() const { return m_textHeight.value(); }
    void setTextHeight(double height) { m_textHeight.setValue(height); }
    double boxWidth() const { return m_boxWidth.value(); }
    void setBoxWidth(double width) { m_boxWidth.setValue(width); }
    double boxHeight() const { return m_boxHeight.value(); }
    void setBoxHeight(double height) { m_boxHeight.setValue(height); }
    const glm::dvec3 &leaderTarget() const { return m_leaderTarget.value(); }
    void setLeaderTarget(const glm::dvec3 &target) { m_leaderTarget.setValue(target); }
    LeaderAttributes &leader() { return m_leader; }
    const LeaderAttributes &leader() const { return m_leader; }

protected:
    AttributeString m_text;
    AttributeInt m_shape;
    AttributeFloat m_textHeight;
    AttributeFloat m_boxWidth;
    AttributeFloat m_boxHeight;
    AttributeVector m_leaderTarget;
    AttributeString m_fontFamily;
    AttributeInt m_textColor;
    AttributeInt m_borderColor;
    AttributeInt m_fillColor;
    AttributeFloat m_fillOpacity;
    // Registers its attributes while the members are built, so they come
    // before the annotation's own.
    LeaderAttributes m_leader{this, QStringLiteral("Leader")};
    bool m_regenerating = false;
};

} // namespace VRO
