#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QBrush;

namespace VRO {

struct GradientStop
{
    double position = 0.0; // 0 to 1 along the gradient
    QColor colour;
};

// A gradient fill as stored in the "FillGradient" attribute. Coordinates are
// in the unit square of the filled object's bounding box.
class GradientSpec
{
public:
    enum Type { Linear = 0, Radial = 1 };
    enum Spread { Pad = 0, Reflect = 1, Repeat = 2 };

    Type type = Linear;
    Spread spread = Pad;
    double startX = 0.0;
    double startY = 0.5;
    double endX = 1.0;
    double endY = 0.5;
    double centreX = 0.5;
    double centreY = 0.5;
    double radius = 0.5;
    double focalX = 0.5;
    double focalY = 0.5;
    QList<GradientStop> stops; // ascending position

    static GradientSpec makeDefault(const QColor &first, const QColor &second);
    // Never fails: unreadable text gives the defaults without stops.
    static GradientSpec fromJson(const QString &json);
    QString toJson() const;

    // No stops give an empty brush. Neighbouring stops of different colours
    // get intermediate stops mixed in linear light.
    QBrush toBrush() const;

    // A linear gradient's end points as an axis angle and two positions along
    // an axis of length 1 through the box centre.
    double angleDegrees() const;
    void linearHandles(double &start, double &end) const;
    void setAngleDegrees(double degrees);
    void setLinearHandles(double start, double end);

private:
    double angleRadians() const;
};

} // namespace VRO
