// The reference demonstrations: line, rectangle and polyline, the model for
// every other painter.
#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace VRO {

namespace {

using demo::smoothstep;
using demo::lerp;

// Approach the first corner, press and drag a preview to the second,
// release.
void paintRectangle(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &frame)
{
    const demo::Metrics m = demo::metricsFor(frame);
    const double f = demo::fade(t, 0.9);
    const QColor accent = demo::withAlpha(palette.highlight, f);
    // The factor f goes into both the accent here and the text colour further down, so outline,
    // dots, fill and pointer change strength together.
    const QPointF a = demo::at(frame, 0.30, 0.64);
    const QPointF b = demo::at(frame, 0.72, 0.30);
    const QPointF start = demo::at(frame, 0.12, 0.48);

    // The demo is a function of t alone and keeps nothing between calls, so a frame can be drawn
    // for any t. The first phase covers t below 0.14 and shows just the pointer on its way to the
    // first corner.
    if (t < 0.14) {
        const QPointF pointer = t <= 0.0 ? start : lerp(start, a, smoothstep(t / 0.14));
        demo::drawCrosshair(painter, pointer, m.cursorSize, accent);
        return;
    }
    // From 0.14 to 0.52 the corner is pressed and dragged. The pointer rests on a until 0.16, then
    // moves over the remaining 0.36: at t = 0.34 the smoothstep input is 0.18 / 0.36 = 0.5.
    if (t < 0.52) {
        const double n = t <= 0.16 ? 0.0 : smoothstep((t - 0.16) / 0.36);
        const QPointF pointer = lerp(a, b, n);
        painter.setPen(QPen(accent, m.thinStroke, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(demo::withAlpha(palette.highlight, 0.1 * f));
        // The corners run from a larger y fraction to a smaller one, so the rectangle can come out
        // with a negative height; normalized() swaps the edges.
        painter.drawRect(QRectF(a, pointer).normalized());
        demo::drawDot(painter, a, m.dotRadius, accent);
        // The value counts from 0 at t = 0.14 to 1 at t = 0.32 and keeps growing until this phase
        // ends, so drawClick also receives values above 1.
        demo::drawClick(painter, a, (t - 0.14) / 0.18, m.clickRadius, accent);
        demo::drawCrosshair(painter, pointer, m.cursorSize, accent);
        return;
    }
    painter.setPen(QPen(demo::withAlpha(palette.text, f), m.stroke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(a, b).normalized());
    demo::drawDot(painter, a, m.dotRadius, accent);
    demo::drawDot(painter, b, m.dotRadius, accent);
    demo::drawClick(painter, b, (t - 0.52) / 0.18, m.clickRadius, accent);
    // The crosshair stays on the second corner for a short while after release, then leaves the
    // finished shape alone.
    if (t < 0.58)
        demo::drawCrosshair(painter, b, m.cursorSize, accent);
}

ToolDemoScene::Painter makeLineDemo()
{
    // The lambda captures nothing: each frame is worked out from t, the palette and the frame
    // rectangle.
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &frame) {
        const demo::Metrics m = demo::metricsFor(frame);
        const double f = demo::fade(t, 0.9);
        const QColor accent = demo::withAlpha(palette.highlight, f);
        const QPointF a = demo::at(frame, 0.27, 0.66), b = demo::at(frame, 0.74, 0.34);
        // The pointer first travels to a, then from a to b. It is still drawn until t = 0.56, so
        // resting on b after 0.50 depends on ramp keeping its end value.
        const QPointF pointer = t < 0.14 ? lerp(demo::at(frame, 0.10, 0.50), a, demo::ramp(t, 0.0, 0.14))
                                         : lerp(a, b, demo::ramp(t, 0.16, 0.50));
        if (t >= 0.50) {
            painter.setPen(QPen(demo::withAlpha(palette.text, f), m.stroke, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(a, b);
        } else if (t >= 0.14) {
            painter.setPen(QPen(accent, m.thinStroke, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(a, pointer);
        }
        if (t >= 0.14)
            demo::drawDot(painter, a, m.dotRadius, accent);
        if (t >= 0.50)
            demo::drawDot(painter, b, m.dotRadius, accent);
        // Both clicks are drawn on every frame, so drawClick also gets values outside 0 to 1: at t
        // = 0 the first value is about -0.78.
        demo::drawClick(painter, a, (t - 0.14) / 0.18, m.clickRadius, accent);
        demo::drawClick(painter, b, (t - 0.50) / 0.18, m.clickRadius, accent);
        if (t < 0.56)
            demo::drawCrosshair(painter, pointer, m.cursorSize, accent);
    };
}


void paintPolyline(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &frame)
{
    // Entry i is the moment vertex i in v is clicked, so both arrays need the same length and
    // order. Neighbouring times must lie more than 0.02 apart, or the division in the travel step
    // below loses its positive span.
    static constexpr std::array<double, 4> clicks = {0.12, 0.34, 0.54, 0.74};
    const std::array<QPointF, 4> v = {demo::at(frame, 0.16, 0.62), demo::at(frame, 0.40, 0.32),
                                      demo::at(frame, 0.62, 0.66), demo::at(frame, 0.86, 0.36)};
    const demo::Metrics m = demo::metricsFor(frame);
    const double f = demo::fade(t, 0.94);
    const QColor accent = demo::withAlpha(palette.highlight, f);

    // Number of vertices clicked so far; the path, the preview segment and the dots below all
    // depend on it.
    int placed = 0;
    QPointF pointer;
    if (t < clicks[0]) {
        const QPointF start = demo::at(frame, 0.06, 0.40);
        pointer = t <= 0.0 ? start : lerp(start, v[0], smoothstep(t / clicks[0]));
    } else if (t >= clicks[3]) {
        placed = 4;
        pointer = v[3];
    } else {
        // The first click still to come gives the current leg. At t = 0.40 that is 0.54, so i = 2,
        // two vertices are placed, and the pointer goes from v[1] to v[2] with a smoothstep input
        // of (0.40 - 0.36) / 0.18, about 0.22.
        for (int i = 1; i < 4; ++i) {
            if (t < clicks[size_t(i)]) {
                placed = i;
                // The pointer rests on the vertex just clicked for 0.02 before it moves on.
                const double from = clicks[size_t(i - 1)] + 0.02;
                const double e = t <= from ? 0.0 : smoothstep((t - from) / (clicks[size_t(i)] - from));
                pointer = lerp(v[size_t(i - 1)], v[size_t(i)], e);
                break;
            }
        }
    }
    // This comes after the last click at 0.74, so all four vertices are placed by then and the
    // chain spends a moment complete but still in the preview pen.
    const bool finished = t >= 0.79;
    const QColor pen = finished ? demo::withAlpha(palette.text, f) : accent;
    painter.setPen(QPen(pen, finished ? m.stroke : m.thinStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (placed >= 2) {
        QPainterPath path(v[0]);
        for (int i = 1; i < placed; ++i)
            path.lineTo(v[size_t(i)]);
        painter.drawPath(path);
    }
    // The open segment runs from the last placed vertex to the pointer. After the fourth click
    // both ends are the same point.
    if (!finished && placed >= 1)
        painter.drawLine(v[size_t(placed - 1)], pointer);
    for (int i = 0; i < placed; ++i)
        demo::drawDot(painter, v[size_t(i)], m.dotRadius, accent);
    for (size_t i = 0; i < clicks.size(); ++i)
        demo::drawClick(painter, v[i], (t - clicks[i]) / 0.16, m.clickRadius, accent);
    if (t < 0.85)
        demo::drawCrosshair(painter, pointer, m.cursorSize, accent);
}

} // namespace

// One call fills the registry: the three scenes here, then the other groups. The icon path is the
// lookup key, so whoever asks for a scene must pass exactly the same string.
void registerReferenceToolDemos(ToolDemoRegistry &registry)
{
    registry.registerScene(QStringLiteral(":/icons/tools/design/Line.svg"),
                           plainDemoScene(makeLineDemo(), 3000, QStringLiteral("Click two points")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/Rectangle.svg"),
                           plainDemoScene(paintRectangle, 3000, QStringLiteral("Click two corners")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/Polyline.svg"),
                           plainDemoScene(paintPolyline, 4000, QStringLiteral("Click points to chain segments")));
    registerDesignDemos(registry);
    registerTransformDemos(registry);
    registerDimensionDemos(registry);
    registerAnnotationDemos(registry);
    registerModeDemos(registry);
    registerPanelDemos(registry);
}

} // namespace VRO
