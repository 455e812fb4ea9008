#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

namespace VRO {

class Scene2DRenderer;

// Picks the point of the drawing the cursor means: object ends, middles,
// centres, outlines and crossings, the sheet, the world origin and axes,
// and the axis lines of acquired points. Reads the renderer's records and
// spatial index, never document objects. A plain value, copied freely.
class SnapEngine
{
public:
    enum SnapKind : int {
        None = 0,
        Endpoint = 1,
        Midpoint = 2,
        OnLine = 3,
        Center = 4,
        Intersection = 5,
        AxisExtension = 6,
        AxisCrossing = 7,
        AxisOnObject = 8
    };

    struct SnapResult
    {
        QPointF point{0.0, 0.0};
        int kind = None;
        double angle = 0.0;
        int axisSourceA = -1;
        int axisIndexA = -1;
        QPointF axisOriginA{0.0, 0.0};
        int axisSourceB = -1;
        int axisIndexB = -1;
        QPointF axisOriginB{0.0, 0.0};
        UniqueId sourceId = UniqueId::createNull();
        UniqueId otherId = UniqueId::createNull();
    };

    struct SnapStats
    {
        int renderablesTested = 0;
        int segmentsWalked = 0;
        int segmentsRejected = 0;
        int segmentsCollected = 0;
        int pairsTested = 0;
        double phaseAMs = 0.0;
        double phaseBMs = 0.0;
        double totalMs = 0.0;
        bool budgetHit = false;
    };

    struct AcquiredPoint
    {
        QPointF point{0.0, 0.0};
        double weight = 0.0;
        UniqueId sourceA = UniqueId::createNull();
        UniqueId sourceB = UniqueId::createNull();
    };

    // Settings block: six switches, then four strengths.
    bool enabled = false;
    bool endpoints = true;
    bool intersections = true;
    bool midpoints = true;
    bool onLine = true;
    bool axisExtensions = true;
    double endpointStrength = 100.0;
    double intersectionStrength = 80.0;
    double midpointStrength = 50.0;
    double onLineStrength = 2.0;

    QList<AcquiredPoint> acquired;
    bool axisFromActive = false;
    QPointF axisFrom{0.0, 0.0};
    double axisFromWeight = 0.0;

    SnapResult snap(const Scene2DRenderer *renderer, const QPointF &worldPoint, double zoom, int tolerancePx,
                    const QRectF *sheetRect, SnapStats *stats, double budgetMs, const QSet<UniqueId> *onlyIds,
                    bool originAxes, const QSet<UniqueId> *excludeIds) const;
    SnapResult snapAxisOnly(const QPointF &worldPoint, double zoom, int tolerancePx) const;
    void acquirePoint(const AcquiredPoint &point);
    bool removeAcquiredPointsForSource(const UniqueId &id);
    void applyAxisPass(const QPointF &worldPoint, double zoom, double toleranceSq, SnapResult &result,
                       double &bestScore) const;
};

} // namespace VRO
