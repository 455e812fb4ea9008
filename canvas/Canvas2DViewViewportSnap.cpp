// Snapping through a sheet viewport into the model it shows.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "scene/data/paperwork/Viewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO {

namespace {

constexpr int kViewportSnapRadiusPx = 12;
constexpr double kViewportSnapBudgetMs = 6.0;
constexpr double kTinyZoom = 1e-9;
// The allowed drift off the axis is relative to the step along it, so the test works the same at
// any viewport scale.
constexpr double kAxisSkew = 1e-9;

bool indexUsable(const Viewport *viewport)
{
    return viewport->visibleIndexReady && !viewport->visibleIndexStale;
}

// The anchor's axes survive the sheet-to-model mapping only when the
// viewport is neither rotated nor mirrored.
bool mappingKeepsAxes(const Viewport *viewport, const QPointF &anchor, QPointF *mapped)
{
    const QPointF a = viewport->paperToSourceWorld(anchor);
    const QPointF x = viewport->paperToSourceWorld(anchor + QPointF(1.0, 0.0)) - a;
    const QPointF y = viewport->paperToSourceWorld(anchor + QPointF(0.0, 1.0)) - a;
    *mapped = a;
    // At a scale of 50 a unit step in x maps to (50, 0) and is kept. Mirrored it maps to (-50, 0),
    // and turned by 90 degrees to (0, 50) or (0, -50); both fail because x is not above zero. The
    // mapped anchor is written in either case.
    const bool xKept = x.x() > 0.0 && std::abs(x.y()) <= kAxisSkew * x.x();
    const bool yKept = y.y() > 0.0 && std::abs(y.x()) <= kAxisSkew * y.y();
    return xKept && yKept;
}

} // namespace

// Snaps to the nearest footprint vertex shown in a "3d" viewport. Writes out only when it returns
// true; commit decides whether the marker is shown as well.
bool Canvas2DView::snapViewportFootprints(Viewport *viewport, const QPointF &world, bool commit, QPointF *out)
{
    if (viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) != 0 || !indexUsable(viewport))
        return false;
    const QPointF local = viewport->worldToLocal(world);
    // Squared, to compare without a root per vertex: at zoom 2 the 12 pixels are 6 units, so the
    // limit is 36. For a zoom near zero the fixed value equals the limit at kTinyZoom, (12 / 1e-9)
    // squared, and avoids a division by zero.
    const double limit =
        camera.zoom > kTinyZoom ? std::pow(kViewportSnapRadiusPx / camera.zoom, 2.0) : 1.44e20;
    double best = std::numeric_limits<double>::infinity();
    QPointF bestPoint;
    bool found = false;
    const Viewport::ScopeSnapshot snapshot = viewport->scopeSnapshot();
    // Only records whose boxes come within the radius can hold a vertex in
    // it; taken in record order, so the first of equally near vertices wins.
    const double radius = std::sqrt(limit);
    QList<qsizetype> near =
        viewport->scopeSpatialCandidates(QRectF(local.x() - radius, local.y() - radius, 2 * radius, 2 * radius));
    std::sort(near.begin(), near.end());
    for (const qsizetype index : std::as_const(near)) {
        if (index < 0 || index >= snapshot.records.size())
            continue;
        for (const QPointF &vertex : snapshot.records.at(index).footprint) {
            const QPointF d = vertex - local;
            const double dist = d.x() * d.x() + d.y() * d.y();
            if (dist < limit && dist < best) {
                best = dist;
                bestPoint = vertex;
                found = true;
            }
        }
    }
    if (!found)
        return false;
    *out = viewport->localToWorld(bestPoint);
    if (commit) {
        SnapEngine::SnapResult r;
        r.point = *out;
        r.kind = SnapEngine::Endpoint;
        parts->snapMarker.show(r);
        update();
    }
    return true;
}

// Runs the source canvas's snap engine at the matching model point, limited to the objects in the
// viewport's scope, and maps the hit back to the sheet.
bool Canvas2DView::snapViewportSource(Viewport *viewport, const QPointF &world, bool commit,
                                      SnapEngine::SnapStats *stats, QPointF *out)
{
    Canvas2DView *source = viewportSourceCanvas;
    if (!source || !indexUsable(viewport))
        return false;
    const QPointF sourcePoint = viewport->paperToSourceWorld(world);
    const QSet<UniqueId> candidates = viewport->scopeCandidateIds();
    const double scale = viewport->sourceScale() > 1.0 ? viewport->sourceScale() : 1.0;
    // With a source scale of 50 and a sheet zoom of 2 the engine gets 0.04, so 12 pixels reach 300
    // model units, which is 6 units on the sheet. Scales below 1 count as 1.
    const double zoom = camera.zoom / scale;

    SnapEngine &engine = source->snapEngine;
    // The engine belongs to the other canvas, so its axis anchor is borrowed for this one call and
    // must be put back.
    const bool savedActive = engine.axisFromActive;
    const QPointF savedFrom = engine.axisFrom;
    const double savedWeight = engine.axisFromWeight;
    // When neither engine has an active anchor, the code below sets the flag to the false it
    // already had, and nothing needs restoring.
    const bool restore = savedActive || snapEngine.axisFromActive;
    if (snapEngine.axisFromActive) {
        QPointF mapped;
        if (mappingKeepsAxes(viewport, snapEngine.axisFrom, &mapped)) {
            engine.axisFrom = mapped;
            engine.axisFromWeight = snapEngine.axisFromWeight;
            engine.axisFromActive = true;
        } else {
            // On a turned or mirrored viewport the sheet's horizontal and vertical are not the
            // model's, so the snap goes without an anchor.
            engine.axisFromActive = false;
        }
    } else {
        engine.axisFromActive = false;
    }
    SnapEngine::SnapResult result =
        engine.snap(&source->renderer, sourcePoint, zoom, kViewportSnapRadiusPx, nullptr, stats,
                    kViewportSnapBudgetMs, &candidates, false, nullptr);
    // Done before the result is judged, since the early return below would otherwise leave the
    // source canvas with this anchor.
    if (restore) {
        engine.axisFromActive = savedActive;
        engine.axisFrom = savedFrom;
        engine.axisFromWeight = savedWeight;
    }
    // Axis lines of the model alone say nothing about the sheet.
    if (result.kind == SnapEngine::None || result.kind == SnapEngine::AxisExtension
        || result.kind == SnapEngine::AxisCrossing)
        return false;
    // The marker is drawn on the sheet, so the axis origins are mapped back along with the point.
    result.point = viewport->sourceToPaperWorld(result.point);
    result.axisOriginA = viewport->sourceToPaperWorld(result.axisOriginA);
    result.axisOriginB = viewport->sourceToPaperWorld(result.axisOriginB);
    *out = result.point;
    if (commit) {
        parts->snapMarker.show(result);
        update();
    }
    return true;
}

} // namespace VRO
