#pragma once

// Plain records of a parsed SVG document: its shapes flattened into one list,
// each with its accumulated transform and resolved paint, and the gradient,
// filter and clip-path definitions the shapes name by id.

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTransform>

namespace VRO {

// The presentation state an element inherits from its parent.
struct SvgPaint
{
    bool hasFill = true;
    bool fillIsColor = true;
    QColor fillColor = QColor(0, 0, 0);
    double fillOpacity = 1.0;
    QString fillRef;
    bool hasStroke = false;
    bool strokeIsColor = true;
    QColor strokeColor = QColor(0, 0, 0);
    double strokeWidth = 1.0;
    double strokeOpacity = 1.0;
    QString fontFamily;
    double fontSize = 16.0;
    bool bold = false;
    bool italic = false;
    int textAnchor = 0; // 0 start, 1 middle, 2 end
};

// One drawable shape in its element's own user units.
struct SvgPrimitive
{
    enum Kind { Rect = 0, Line = 1, Polyline = 2, Circle = 3, Ellipse = 4, Path = 5, Text = 6 };

    Kind kind = Path;
    QTransform transform;
    SvgPaint paint;
    double x = 0, y = 0, width = 0, height = 0, rx = 0, ry = 0;
    QPointF p1, p2;
    QList<QPointF> points;
    bool closed = false;
    QPointF center;
    double r = 0;
    QPointF ellipseCenter;
    double ellipseRx = 0, ellipseRy = 0;
    QPointF textPos;
    QString text;
    QString label;
    QString filterId;
    QString clipId;
};

struct SvgGradientStopDef
{
    double offset = 0;
    QColor color; // alpha carries the stop opacity
};

struct SvgGradientDef
{
    bool radial = false;
    bool userSpaceOnUse = false;
    QString spread = QStringLiteral("pad");
    QTransform transform;
    bool hasTransform = false;
    bool hasCoords = false;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 0;
    double cx = 0.5, cy = 0.5, r = 0.5;
    double fx = 0.5, fy = 0.5;
    bool hasFx = false, hasFy = false;
    QList<SvgGradientStopDef> stops;
    QString href;
};

struct SvgFilterDef
{
    enum Kind { None = 0, Blur = 1, DropShadow = 2 };

    Kind kind = None;
    double stdDeviation = 0;
    double dx = 0, dy = 0;
    QColor color = QColor::fromRgba64(0, 0, 0, 0xA0A0);
    int primitiveCount = 0;
};

struct SvgClipDef
{
    QList<QPointF> points;
    bool valid = false;
    bool approximate = false;
};

struct SvgParseResult
{
    bool ok = false;
    QString error;
    QList<SvgPrimitive> primitives;
    double width = 0;
    double height = 0;
    QHash<QString, SvgGradientDef> gradients;
    QHash<QString, SvgFilterDef> filters;
    QHash<QString, SvgClipDef> clips;
    // Geometry left out beyond the reader's point budget counts here; the
    // parser's other dropped counters stay 0 and the importer adds to them.
    int droppedOther = 0;
    int droppedFilters = 0;
    int droppedClips = 0;
    int droppedImages = 0;
    int textCount = 0;
    int pathCount = 0;
};

} // namespace VRO

// Every member is relocatable, so the primitive list grows by moving bytes.
Q_DECLARE_TYPEINFO(VRO::SvgPaint, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(VRO::SvgPrimitive, Q_RELOCATABLE_TYPE);
