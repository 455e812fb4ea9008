#pragma once

#include "scene/data/document/UniqueId.h"
#include "tools/DrawingTool.h"

#include <QList>
#include <QPointF>
#include <QPointer>

#include <vector>

namespace VRO {

class Asset;

class PolylineObject;
class SplineObject;

// One straight line from two points ("Draw Line").
class LineTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit LineTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    void onPointPlaced(const QPointF &point, Document *document) override;
    void onDrawingCancelled() override { hasStart = false; }

    bool hasStart = false;
};

// A polyline drawn point by point, one undo step per point; segments are
// straight or arcs of bulge 0.5.
class PolylineTool : public DrawingTool
{
    Q_OBJECT

public:
    static constexpr double kArcBulge = 0.5;

    explicit PolylineTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    QList<InsertionMode> insertionModes() const override;
    bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QLineF previewLine() const override;
    QPainterPath previewPath() const override;
    void onObjectRemoved(const UniqueId &id) override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QString creationReadoutText() const override;
    void onDrawingCancelled() override;

    bool hasStart = false;
    bool arcMode = false;
    PolylineObject *livePolyline = nullptr;
    UniqueId livePolylineId = UniqueId::createNull();
    std::vector<double> bulges;

signals:
    void arcModeChanged(bool arcMode);

private:
    void endPolyline();
    void forgetPolyline();
};

// Circles and ellipses: from the centre, inscribed in a corner box, or from
// the ends of one axis and the extent of the other.
class CircleTool : public DrawingTool
{
    Q_OBJECT

public:
    enum Mode : int { Centre = 0, Corner = 1, AxisEnds = 2 };

    explicit CircleTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    QList<InsertionMode> insertionModes() const override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QLineF previewLine() const override;
    QPainterPath previewPath() const override;
    QPointF previewTextPos() const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QList<TypedField> typedFields() const override;
    QPointF typedEnd(const QPointF &reference) const override;
    QString creationReadoutText() const override;
    void onDrawingCancelled() override { circleStep = 0; }

    int circleStep = 0;
    bool shiftHeld = false;
    QPointF firstPoint;
    QPointF axisCentre;
    double axisHalfLength = 0.0;
    double axisAngle = 0.0;

private:
    // Distance of p from the fixed axis line.
    double axisDistance(const QPointF &p) const;
};

// One axis-aligned rectangle from two opposite corners.
class RectangleTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit RectangleTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    QLineF previewLine() const override;
    QPainterPath previewPath() const override;
    QPointF previewTextPos() const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QList<TypedField> typedFields() const override;
    QPointF typedEnd(const QPointF &reference) const override;
    QString creationReadoutText() const override;
    void onDrawingCancelled() override { hasCorner = false; }

    bool hasCorner = false;
    QPointF corner;
};

// One circular arc from three points, in four construction modes.
class ArcTool : public DrawingTool
{
    Q_OBJECT

public:
    enum Mode : int { StartEndPoint = 0, StartCenterEnd = 1, CenterStartEnd = 2, StartEndTangent = 3 };

    explicit ArcTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    QList<InsertionMode> insertionModes() const override;
    QLineF previewLine() const override;
    QPainterPath previewPath() const override;
    QPointF previewTextPos() const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QList<TypedField> typedFields() const override;
    QPointF typedEnd(const QPointF &reference) const override;
    QString creationReadoutText() const override;
    void onDrawingCancelled() override { arcStep = 0; }

    // The arc of each mode for the third point p: centre, radius, start and
    // end angles (radians, counter-clockwise on screen); false for none.
    bool computeMode0(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const;
    bool computeMode1(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const;
    bool computeMode2(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const;
    bool computeMode4(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const;
    void commitArc(Document *document, double cx, double cy, double r, double s, double e);

    int arcStep = 0;
    QPointF firstPoint;
    QPointF secondPoint;

private:
    bool arcFor(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const;
};

// A smooth curve through clicked fit points, one undo step per point.
class SplineTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit SplineTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QLineF previewLine() const override;
    QPainterPath previewPath() const override;
    void onObjectRemoved(const UniqueId &id) override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    void onDrawingCancelled() override;

    bool hasStart = false;
    SplineObject *liveSpline = nullptr;
    UniqueId liveSplineId = UniqueId::createNull();

private:
    void endSpline();
};

// One point marker per click ("Draw Point").
class PointTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit PointTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    void onPointPlaced(const QPointF &point, Document *document) override;
};

// One press-drag-release stroke becomes a polyline through the samples or a
// spline through fit points chosen while the stroke is drawn.
class FreehandTool : public Tool
{
    Q_OBJECT

public:
    enum Mode : int { Points = 0, FitToCurve = 1 };
    // Samples closer than this (su) to the previous one are dropped.
    static constexpr double kMinSampleSpacing = 10.0;
    // The fit tolerance in view pixels.
    static constexpr double kFitTolerancePx = 6.0;

    explicit FreehandTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    QList<InsertionMode> insertionModes() const override;
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QPainterPath previewPath() const override;
    bool snapBias() const override { return drawing; }

    void extendSplineStream(const QPointF &point);
    QList<QPointF> splineFitPoints() const;

    QList<QPointF> strokePoints;
    QList<QPointF> fitPoints;
    QList<QPointF> segmentPoints;
    bool drawing = false;

private:
    void reset();
    void createStroke(Document *document);
};

class PlaceActorTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit PlaceActorTool(QObject *parent = nullptr);
    // The symbol each click places; none places nothing.
    void setAsset(Asset *asset);
    Asset *asset() const;
    // A cross of ±500 scene units about the cursor.
    QPainterPath previewPath() const override;
    // Places nothing for an asset of another document.
    void onPointPlaced(const QPointF &point, Document *document) override;

private:
    QPointer<Asset> placedAsset;
};

class Primitives3DTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit Primitives3DTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
};

} // namespace VRO
