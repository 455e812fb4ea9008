#pragma once

#include "scene/data/UniqueId.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

namespace VRO {

class Scene2DRenderer;

// Finds the best snap target near a world point among the render records
// of a renderer, a paper rectangle, the world origin and axes, and the axis
// lines of acquired points and an anchor. A plain value: switches, weights,
// up to two acquired points and the anchor axis.
struct SnapEngine
{
    enum Kind : int {
        None = 0,
        Endpoint = 1,
        Midpoint = 2,
        OnLine = 3,
        Centre = 4,
        Intersection = 5,
        AxisExtension = 6,
        AxisCrossing = 7,
        AxisOnEdge = 8
    };

    struct SnapResult
    {
        QPointF point;
        int kind = None;
        double angle = 0.0;
        // Axis of the first and second axis source: 0 horizontal, 1 vertical,
        // 2 the diagonal rising to the right, 3 the one falling; -1 none.
        int axisIndexA = -1;
        int axisIndexB = -1;
        QPointF auxA;
        qint64 index = -1;
        QPointF auxB;
        UniqueId sourceId = UniqueId::createNull();
        UniqueId sourceId2 = UniqueId::createNull();
    };

    struct SnapStats
    {
        qint32 records = 0;
        qint32 candidates = 0;
        double collectMs = 0.0;
        double scoreMs = 0.0;
        bool budgetExceeded = false;
    };

    struct AcquiredPoint
    {
        QPointF point;
        double weight = 0.0;
        UniqueId sourceId = UniqueId::createNull();
        UniqueId sourceId2 = UniqueId::createNull();
    };

    bool enabled = false;
    bool endpoints = true;
    bool intersections = true;
    bool midpoints = true;
    bool onLine = true;
    bool axisExtensions = true;
    double endpointWeight = 100.0;
    double intersectionWeight = 80.0;
    double midpointWeight = 50.0;
    double onLineWeight = 2.0;
    QList<AcquiredPoint> acquired;
    bool anchorPresent = false;
    QPointF anchorPoint;
    double anchorWeight = 0.0;

    SnapResult snap(const Scene2DRenderer *renderer, const QPointF &world, double zoom, int radiusPx,
                    const QRectF *paper, SnapStats *stats, double budgetMs, const QSet<UniqueId> *candidates,
                    bool originAndAxes, const QSet<UniqueId> *excluded) const;
    SnapResult snapAxisOnly(const QPointF &world, double zoom, int radiusPx) const;

    void acquirePoint(const AcquiredPoint &point);
    bool removeAcquiredPointsForSource(const UniqueId &id);
};

} // namespace VRO
