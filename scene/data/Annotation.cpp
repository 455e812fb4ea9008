/*
 * Sets up an annotation's named attributes with their defaults and handles its leader. The shape
 * value decides whether the leader is active, while its end point is stored in local coordinates
 * whatever the shape.
 */
#include "scene/data/Annotation.h"

namespace VRO {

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
    m_shape.setValue(1);
    m_textHeight.setValue(50.0);
    m_boxWidth.setValue(900.0);
    m_boxHeight.setValue(200.0);
    m_leaderTarget.setValue(glm::dvec3(-400.0, 500.0, 0.0));
    // The cast keeps the bit pattern, so the stored int is negative (-16777216); the fill's -1 is
    // likewise 0xffffffff.
    m_textColor.setValue(int(0xff000000u));
    m_borderColor.setValue(int(0xff000000u));
    m_fillColor.setValue(-1);
    m_fillOpacity.setValue(1.0);
}

QString Annotation::typeName() const
{
    return QStringLiteral("Annotation");
}

bool Annotation::leaderActive() const
{
    const int shape = m_shape.value();
    // The constructor's default shape, 1, therefore starts with the leader inactive.
    return shape == 2 || shape == 3;
}

LeaderSpec Annotation::leaderSpec() const
{
    // Always a default-constructed spec, independent of the attributes.
    return LeaderSpec();
}

void Annotation::setLeaderBend(double shoulder, const QPointF &bend)
{
    Q_UNUSED(shoulder);
    Q_UNUSED(bend);
}

bool Annotation::moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                                     bool attach)
{
    Q_UNUSED(target);
    Q_UNUSED(viewport);
    Q_UNUSED(attach);
    // The stored target is relative to the annotation, so the world point is converted first; z is
    // set to 0.
    const QPointF local = worldToLocal(worldPoint);
    m_leaderTarget.setValue(glm::dvec3(local.x(), local.y(), 0.0));
    return true;
}

} // namespace VRO
