#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>

namespace VRO {

// One drawn outline of an SVG file in SVG user units (y down), transforms
// applied, curves flattened.
struct SvgShape
{
    QList<QPointF> points;
    bool closed = false;
    double strokeWidth = 1.0;
    QColor stroke;
    QColor fill;
};

struct SvgParseResult
{
    bool success = false;
    QString error;
    QList<SvgShape> shapes;
};

// A small SVG reader for symbol drawings: lines, rectangles, circles,
// ellipses, polylines, polygons and paths, with group transforms. No
// document type declarations, no external references.
class SvgParser
{
public:
    SvgParser() = delete;

    static constexpr int kMaxShapes = 100000;
    static constexpr int kMaxPointsPerShape = 200000;
    static constexpr int kMaxDepth = 64;

    static SvgParseResult parse(const QByteArray &svg);
};

} // namespace VRO
