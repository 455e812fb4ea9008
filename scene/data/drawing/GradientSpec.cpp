/*
 * Reads and writes gradient fills as JSON, turns them into Qt brushes and edits the axis of a
 * linear gradient. fromJson clamps and sorts the stops, and toBrush relies on that ascending order
 * when it fills in extra stops between neighbours. The axis methods convert between the stored end
 * points and an angle with two positions; nothing but the end points is kept, so the angle is
 * worked out afresh on each call.
 */
#include "scene/data/drawing/GradientSpec.h"

#include "scene/data/document/ColourTextHelpers.h"

#include <QBrush>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// The sRGB decoding curve: a channel from 0 to 255 becomes linear light from 0 to 1, with a
// straight segment near black.
double toLinear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The inverse of toLinear, limited to the range 0 to 255.
int fromLinear(double value)
{
    double c;
    if (value < 0.0)
        c = 0.0;
    else if (value > 1.0)
        c = 1.0;
    else if (value <= 0.0031308)
        c = value * 12.92;
    else
        c = 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(c * 255.0)), 0, 255);
}

// Colour channels are mixed as light, while alpha is mixed directly. Halfway between black and
// white this gives 188 and not 128, which avoids a dark middle.
QColor mixLinearLight(const QColor &a, const QColor &b, double t)
{
    const auto mix = [t](int x, int y) { return fromLinear((1.0 - t) * toLinear(x) + t * toLinear(y)); };
    const int alpha = std::clamp(int(std::lround((1.0 - t) * a.alpha() + t * b.alpha())), 0, 255);
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), alpha);
}

const char *spreadName(GradientSpec::Spread spread)
{
    switch (spread) {
    case GradientSpec::Reflect: return "reflect";
    case GradientSpec::Repeat: return "repeat";
    case GradientSpec::Pad: break;
    }
    return "pad";
}

constexpr double kPi = 3.14159265358979323846;

// Both handles on the axis at angle theta through the box centre, at the
// given positions along it.
void placeLinearHandles(GradientSpec &spec, double theta, double start, double end)
{
    const double ux = std::cos(theta), uy = std::sin(theta);
    // The axis starts half a unit back from the box centre, so position 0.5 is the centre. At 90
    // degrees, positions 0 and 1 give (0.5, 0) and (0.5, 1).
    const double ox = 0.5 - ux / 2.0, oy = 0.5 - uy / 2.0;
    spec.startX = ox + start * ux;
    spec.startY = oy + start * uy;
    spec.endX = ox + end * ux;
    spec.endY = oy + end * uy;
}

} // namespace

GradientSpec GradientSpec::makeDefault(const QColor &first, const QColor &second)
{
    GradientSpec spec;
    spec.stops = {GradientStop{0.0, first}, GradientStop{1.0, second}};
    return spec;
}

GradientSpec GradientSpec::fromJson(const QString &json)
{
    GradientSpec spec;
    if (json.trimmed().isEmpty())
        return spec;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return spec;
    const QJsonObject obj = doc.object();

    // Any type other than "radial" reads as linear, and an unknown spread keeps Pad.
    spec.type = obj.value(QLatin1String("type")).toString() == QLatin1String("radial") ? Radial : Linear;
    const QString spread = obj.value(QLatin1String("spread")).toString();
    if (spread == QLatin1String("reflect"))
        spec.spread = Reflect;
    else if (spread == QLatin1String("repeat"))
        spec.spread = Repeat;

    const QJsonArray coords = obj.value(QLatin1String("coords")).toArray();
    if (spec.type == Linear) {
        if (coords.size() >= 4) {
            spec.startX = coords.at(0).toDouble();
            spec.startY = coords.at(1).toDouble();
            spec.endX = coords.at(2).toDouble();
            spec.endY = coords.at(3).toDouble();
        }
    } else if (coords.size() >= 3) {
        spec.centreX = coords.at(0).toDouble();
        spec.centreY = coords.at(1).toDouble();
        spec.radius = coords.at(2).toDouble();
        // Three values describe a radial gradient without a focal point, which is then put at the
        // centre.
        if (coords.size() >= 5) {
            spec.focalX = coords.at(3).toDouble();
            spec.focalY = coords.at(4).toDouble();
        } else {
            spec.focalX = spec.centreX;
            spec.focalY = spec.centreY;
        }
    }

    const QJsonArray stops = obj.value(QLatin1String("stops")).toArray();
    spec.stops.reserve(stops.size());
    for (const QJsonValue &entry : stops) {
        const QJsonArray pair = entry.toArray();
        // An entry without both position and colour is dropped, whereas an unreadable colour keeps
        // its stop and turns black.
        if (pair.size() < 2)
            continue;
        GradientStop stop;
        stop.position = std::clamp(pair.at(0).toDouble(), 0.0, 1.0);
        if (!parseColourText(pair.at(1).toString(), stop.colour))
            stop.colour = QColor(0, 0, 0);
        spec.stops.append(stop);
    }
    // The sort is stable so that two stops at the same position, which form a hard edge, keep
    // their order and the colours do not swap sides.
    std::stable_sort(spec.stops.begin(), spec.stops.end(),
                     [](const GradientStop &a, const GradientStop &b) { return a.position < b.position; });
    return spec;
}

QString GradientSpec::toJson() const
{
    QJsonObject obj;
    obj.insert(QLatin1String("type"), QLatin1String(type == Radial ? "radial" : "linear"));
    obj.insert(QLatin1String("spread"), QLatin1String(spreadName(spread)));
    if (type == Radial)
        obj.insert(QLatin1String("coords"), QJsonArray{centreX, centreY, radius, focalX, focalY});
    else
        obj.insert(QLatin1String("coords"), QJsonArray{startX, startY, endX, endY});
    QJsonArray stopArray;
    for (const GradientStop &stop : stops)
        stopArray.append(QJsonArray{stop.position, colourText(stop.colour)});
    obj.insert(QLatin1String("stops"), stopArray);
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

QBrush GradientSpec::toBrush() const
{
    if (stops.isEmpty())
        return QBrush();

    QGradientStops qtStops;
    qtStops.reserve(stops.size() * 8);
    qtStops.append({stops.first().position, stops.first().colour});
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const GradientStop &prev = stops.at(i - 1);
        const GradientStop &next = stops.at(i);
        // Qt blends between stops on the encoded values, so seven mixed stops approximate the
        // linear light curve: stops at 0 and 1 gain 0.125 to 0.875. Hard edges and equal colours
        // need none.
        if (next.position - prev.position > 1e-6 && next.colour != prev.colour) {
            for (int k = 1; k < 8; ++k) {
                const double t = k / 8.0;
                qtStops.append({prev.position + (next.position - prev.position) * t, mixLinearLight(prev.colour, next.colour, t)});
            }
        }
        qtStops.append({next.position, next.colour});
    }

    auto fill = [&](QGradient &g) {
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        // The cast relies on Spread having the same numbers as QGradient's pad, reflect and
        // repeat.
        g.setSpread(QGradient::Spread(spread));
        g.setStops(qtStops);
        return QBrush(g);
    };
    if (type == Radial) {
        QRadialGradient g(QPointF(centreX, centreY), radius, QPointF(focalX, focalY));
        return fill(g);
    }
    QLinearGradient g(QPointF(startX, startY), QPointF(endX, endY));
    return fill(g);
}

double GradientSpec::angleRadians() const
{
    const double dx = endX - startX;
    const double dy = endY - startY;
    // Coinciding end points have no direction, so the angle reads as 0.
    if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9)
        return 0.0;
    return std::atan2(dy, dx);
}

double GradientSpec::angleDegrees() const
{
    return angleRadians() * 180.0 / kPi;
}

// Projects both end points onto the centred axis, so any sideways distance from the box centre is
// lost. The default end points (0, 0.5) and (1, 0.5) give 0 and 1.
void GradientSpec::linearHandles(double &start, double &end) const
{
    const double theta = angleRadians();
    const double ux = std::cos(theta), uy = std::sin(theta);
    const double ox = 0.5 - ux / 2.0, oy = 0.5 - uy / 2.0;
    start = (startX - ox) * ux + (startY - oy) * uy;
    end = (endX - ox) * ux + (endY - oy) * uy;
}

// Keeps the current angle but moves the line through the box centre. Passing 1 and 0 swaps the end
// points, after which the angle reads half a turn further and the positions read 0 and 1 again.
void GradientSpec::setLinearHandles(double start, double end)
{
    placeLinearHandles(*this, angleRadians(), start, end);
}

void GradientSpec::setAngleDegrees(double degrees)
{
    double a = 0.0, b = 0.0;
    // The positions are read at the old angle before the end points are overwritten, so a gradient
    // from 0.2 to 0.8 keeps those positions after turning.
    linearHandles(a, b);
    placeLinearHandles(*this, degrees * kPi / 180.0, a, b);
}

} // namespace VRO
