/*
 * Keeps a host's leader settings as attributes and converts them to and from the plain LeaderSpec.
 * The constructor registers the members with the container, and spec() and setSpec() copy field by
 * field, so a new setting needs a line in all three to survive a round trip.
 */
#include "scene/data/drawing/LeaderAttributes.h"

#include "scene/data/document/AttributeContainer.h"

namespace VRO {

LeaderAttributes::LeaderAttributes(AttributeContainer *container, const QString &prefix)
{
    // These four values equal the LeaderSpec defaults. They are set before the null check, so a
    // group without a container has them too.
    objectEnd.setValue(1);
    autoHide.setValue(true);
    strokeColor.setValue(int(0xff000000u));
    strokeWidth.setValue(1.0);
    if (!container)
        return;
    container->addAttribute(&shape, prefix + QStringLiteral("Shape"));
    container->addAttribute(&objectEnd, prefix + QStringLiteral("ObjectEnd"));
    container->addAttribute(&tagEnd, prefix + QStringLiteral("TagEnd"));
    container->addAttribute(&tagAttach, prefix + QStringLiteral("TagAttach"));
    container->addAttribute(&shoulder, prefix + QStringLiteral("Shoulder"));
    container->addAttribute(&bend, prefix + QStringLiteral("Bend"));
    container->addAttribute(&markerSize, prefix + QStringLiteral("MarkerSize"));
    container->addAttribute(&autoHide, prefix + QStringLiteral("AutoHide"));
    container->addAttribute(&strokeColor, prefix + QStringLiteral("StrokeColor"));
    container->addAttribute(&strokeWidth, prefix + QStringLiteral("StrokeWidth"));
    container->addAttribute(&strokeStyle, prefix + QStringLiteral("StrokeStyle"));
}

LeaderSpec LeaderAttributes::spec() const
{
    LeaderSpec s;
    s.shape = shape.value();
    s.objectEnd = objectEnd.value();
    s.tagEnd = tagEnd.value();
    s.tagAttach = tagAttach.value();
    s.shoulder = shoulder.value();
    // Only x and y take part; setSpec() writes z as 0.
    s.bend = QPointF(bend.value().x, bend.value().y);
    s.markerSize = markerSize.value();
    s.autoHide = autoHide.value();
    // The attribute holds a signed int, so the cast brings back the same bits: 0xff000000 is
    // stored as -16777216 and returns as 0xff000000.
    s.strokeColor = quint32(strokeColor.value());
    s.strokeWidth = strokeWidth.value();
    s.strokeStyle = strokeStyle.value();
    return s;
}

void LeaderAttributes::setSpec(const LeaderSpec &s)
{
    shape.setValue(s.shape);
    objectEnd.setValue(s.objectEnd);
    tagEnd.setValue(s.tagEnd);
    tagAttach.setValue(s.tagAttach);
    shoulder.setValue(s.shoulder);
    bend.setValue(glm::dvec3(s.bend.x(), s.bend.y(), 0.0));
    markerSize.setValue(s.markerSize);
    autoHide.setValue(s.autoHide);
    strokeColor.setValue(int(s.strokeColor));
    strokeWidth.setValue(s.strokeWidth);
    strokeStyle.setValue(s.strokeStyle);
}

} // namespace VRO
