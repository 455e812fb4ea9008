#pragma once

#include "scene/data/CompositeObject.h"
#include "scene/data/LeaderHost.h"

namespace VRO {

// A note drawn from generated children, with a leader to the object it annotates.
class Annotation : public CompositeObject, public LeaderHost
{
    Q_OBJECT

public:
    Annotation();

    QString typeName() const override;
    // Bubble (2) and arrow (3) shapes draw a leader.
    bool leaderActive() const override;
    // The leader attribute group is not kept yet: the default spec, and a
    // bend that is not stored.
    LeaderSpec leaderSpec() const override;
    void setLeaderBend(double shoulder, const QPointF &bend) override;
    // Moves "LeaderTarget" to the world point; the target is not attached.
    bool moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                             bool attach) override;

    int shape() const { return m_shape.value(); }
    void setShape(int shape) { m_shape.setValue(shape); }
    const glm::dvec3 &leaderTarget() const { return m_leaderTarget.value(); }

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
};

} // namespace VRO
