/*
 * Finds the snapped point in a fixed order: a footprint vertex seen through a 3D viewport, then
 * the source canvas's engine, then this canvas's own engine, and the first hit ends the search.
 * Hits through a viewport set the marker themselves, while the canvas's own results pass through
 * `commit`, which shows or hides it. `refreshPreview` runs `resolve` before `applyAxisLock`, so a
 * locked axis overrides whatever was snapped. The acquired points feed axes to the same engine,
 * and losing one takes an axis marker down.
 */
#include "canvas/CanvasSnapping.h"

#include "canvas/CanvasOverlayItems.h"
#include "canvas/InteractionTrace.h"
#include "render2d/CanvasCamera.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/ChordSnapRecord.h"
#include "tools/DrawingTool.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO {

namespace {

using namespace CanvasOverlay;

// In screen pixels; divided by the zoom it becomes a world distance, so the reach on screen stays
// the same at every zoom.
constexpr int kSnapRadiusPx = 12;
constexpr double kSnapBudgetMs = 6.0;
constexpr double kTinyZoom = 1e-9;
// Relative to the length of the mapped step: a step mapped to (50, 4e-8) still counts as
// horizontal, since 4e-8 is below 50 * 1e-9 = 5e-8.
constexpr double kAxisSkew = 1e-9;

const QColor kChordOutlineColor(0, 174, 255);

// Both snaps through a viewport decline while this is false, and `resolve` falls back to the
// canvas's own engine.
bool indexUsable(const Viewport *viewport)
{
    return viewport->visibleIndexReady && !viewport->visibleIndexStale;
}

// The anchor's axes survive the sheet-to-model mapping only when the
// viewport is neither rotated nor mirrored.
bool mappingKeepsAxes(const Viewport *viewport, const QPointF &anchor, QPointF *mapped)
{
    // Subtracting the mapped anchor from a mapped unit step removes the translation and leaves the
    // direction and scale of each axis.
    const QPointF a = viewport->paperToSourceWorld(anchor);
    const QPointF x = viewport->paperToSourceWorld(anchor + QPointF(1.0, 0.0)) - a;
    const QPointF y = viewport->paperToSourceWorld(anchor + QPointF(0.0, 1.0)) - a;
    *mapped = a;
    // The main component must be strictly positive. A plain scale of 50 gives (50, 0) and passes;
    // a quarter turn gives (0, 50) and a half turn (-50, 0), and both fail.
    const bool xKept = x.x() > 0.0 && std::abs(x.y()) <= kAxisSkew * x.x();
    const bool yKept = y.y() > 0.0 && std::abs(y.x()) <= kAxisSkew * y.y();
    return xKept && yKept;
}

} // namespace

// `points` is built from `snapEngine`, which must therefore stay declared before it in the class.
CanvasSnapping::CanvasSnapping(Port &port) : port(port), points(snapEngine)
{
    // With `points` as the context object the connection ends when `points` is destroyed, so the
    // captured `this` is not used after that.
    QObject::connect(&points, &PointAcquisition::sourceDropped, &points, [this] { sourceDropped(); });
}

// With `commit` false this is a pure query: marker and picture stay as they were. With it true, a
// result of kind None also counts, as it takes the previous marker down.
QPointF CanvasSnapping::commit(const SnapEngine::SnapResult &result, const QPointF &world, bool commit)
{
    if (result.kind != SnapEngine::None) {
        if (commit) {
            snapMarker.show(result);
            port.repaint();
        }
        return result.point;
    }
    if (commit)
        hideMarker();
    return world;
}

void CanvasSnapping::hideMarker()
{
    if (snapMarker.hide())
        port.repaint();
}

QPointF CanvasSnapping::resolve(const QPointF &world, bool commit, SnapEngine::SnapStats *stats,
                                const QSet<UniqueId> *excluded, std::optional<Viewport *> viewportAtWorld)
{
    // An optional that holds null means the caller looked and found no viewport; only an empty
    // optional triggers the lookup.
    Viewport *viewport = viewportAtWorld ? *viewportAtWorld : port.viewportAt(world);
    // The tool is brought up to date before any snapping, so it has the viewport under the cursor
    // and a reset placement frame even when nothing snaps.
    if (Tool *tool = port.tool()) {
        tool->viewportUnderCursor = viewport;
        tool->taggableObjectAt = [this](const QPointF &p) { return port.taggableAt(p); };
        tool->snappingEnabled = snapEngine.enabled;
        tool->placementFrame = Tool::PlacementFrame();
    }
    QPointF throughViewport;
    if (viewport
        && (snapFootprints(viewport, world, commit, &throughViewport)
            || snapSource(viewport, world, commit, stats, &throughViewport)))
        return throughViewport;
    const std::optional<QRectF> sheet = port.sheet();
    // A sheet is reason enough to ask the engine, even with snapping switched off.
    if (port.document() && (sheet || snapEngine.enabled)) {
        InteractionTrace &trace = port.trace();
        QElapsedTimer timer;
        if (trace.enabled)
            timer.start();
        const Scene2DRenderer *renderer = port.renderer();
        const SnapEngine::SnapResult result =
            snapEngine.snap(renderer, world, port.camera().zoom, kSnapRadiusPx, sheet ? &*sheet : nullptr, stats,
                            kSnapBudgetMs, nullptr, port.gridShown(), excluded);
        if (trace.enabled)
            trace.sample(InteractionTrace::Snap, timer.nsecsElapsed() / 1e6, int(renderer->records.size()));
        // The `commit` parameter hides the method of the same name, hence the explicit `this`.
        return this->commit(result, world, commit);
    }
    return this->commit(SnapEngine::SnapResult(), world, commit);
}

// Unlike `resolve`, this neither looks through viewports nor updates the tool.
QPointF CanvasSnapping::resolveAxis(const QPointF &world, bool commit)
{
    if (port.document() && snapEngine.enabled)
        return this->commit(snapEngine.snapAxisOnly(world, port.camera().zoom, kSnapRadiusPx), world, commit);
    return this->commit(SnapEngine::SnapResult(), world, commit);
}

QPointF CanvasSnapping::applyAxisLock(const QPointF &world, bool commit)
{
    if (lock == -1)
        return world;
    auto *drawing = qobject_cast<DrawingTool *>(port.tool());
    // The lock only has meaning relative to a placing drawing's anchor, so it is dropped here even
    // when `commit` is false.
    if (!drawing || drawing->state != DrawingTool::Placing) {
        lock = -1;
        return world;
    }
    const QPointF anchor = drawing->anchor;
    // With the anchor at (10, 20) and the cursor at (35, 27), lock 0 gives (35, 20) and lock 1
    // gives (10, 27).
    const QPointF locked = lock == 0 ? QPointF(world.x(), anchor.y()) : QPointF(anchor.x(), world.y());
    if (commit) {
        // The locked axis goes in the first axis slot, which the overlay
        // draws; the second stays empty.
        SnapEngine::SnapResult r;
        r.point = locked;
        r.kind = SnapEngine::AxisExtension;
        r.axisIndexA = lock;
        r.axisIndexB = -1;
        r.axisOriginA = anchor;
        snapMarker.show(r);
        port.repaint();
    }
    return locked;
}

// Searches in the viewport's local coordinates and maps only the winner back. On a miss `out`
// stays unwritten, so the caller can go on to the next source.
bool CanvasSnapping::snapFootprints(Viewport *viewport, const QPointF &world, bool commit, QPointF *out)
{
    if (viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) != 0 || !indexUsable(viewport))
        return false;
    const QPointF local = viewport->worldToLocal(world);
    const double zoom = port.camera().zoom;
    // Kept squared to spare a root per vertex: at zoom 4 the radius is 12 / 4 = 3 and the limit 9.
    // The fallback is what the formula yields at a zoom of 1e-9, which avoids dividing by zero.
    const double limit = zoom > kTinyZoom ? std::pow(kSnapRadiusPx / zoom, 2.0) : 1.44e20;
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
        // Candidates are indices into the records, so one that does not fit this snapshot is
        // passed over.
        if (index < 0 || index >= snapshot.records.size())
            continue;
        for (const QPointF &vertex : snapshot.records.at(index).footprint) {
            const QPointF d = vertex - local;
            const double dist = d.x() * d.x() + d.y() * d.y();
            // Both comparisons are strict: a vertex exactly on the radius is out, and a later one
            // at equal distance does not replace the first.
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
        snapMarker.show(r);
        port.repaint();
    }
    return true;
}

// Borrows the engine of the canvas that shows the model, lends it this canvas's anchor for one
// call and puts its own state back afterwards.
bool CanvasSnapping::snapSource(Viewport *viewport, const QPointF &world, bool commit, SnapEngine::SnapStats *stats,
                                QPointF *out)
{
    CanvasSnapping *source = port.sourceSnapping();
    if (!source || !indexUsable(viewport))
        return false;
    const QPointF sourcePoint = viewport->paperToSourceWorld(world);
    const QSet<UniqueId> candidates = viewport->scopeCandidateIds();
    // The engine works in model units, so the zoom is scaled down to match. With a camera zoom of
    // 100 and a scale of 50 it gets 2, and 12 pixels reach 6 model units instead of 0.12. Scales
    // below 1 count as 1.
    const double scale = viewport->sourceScale() > 1.0 ? viewport->sourceScale() : 1.0;
    const double zoom = port.camera().zoom / scale;

    SnapEngine &engine = source->snapEngine;
    const bool savedActive = engine.axisFromActive;
    const QPointF savedFrom = engine.axisFrom;
    const double savedWeight = engine.axisFromWeight;
    // If neither engine had an active anchor, the code below only writes false over false, and
    // there is nothing to put back.
    const bool restore = savedActive || snapEngine.axisFromActive;
    if (snapEngine.axisFromActive) {
        QPointF mapped;
        // An anchor whose axes would come out turned or mirrored is withheld, since the engine
        // would offer directions that are not the sheet's.
        if (mappingKeepsAxes(viewport, snapEngine.axisFrom, &mapped)) {
            engine.axisFrom = mapped;
            engine.axisFromWeight = snapEngine.axisFromWeight;
            engine.axisFromActive = true;
        } else {
            engine.axisFromActive = false;
        }
    } else {
        engine.axisFromActive = false;
    }
    SnapEngine::SnapResult result = engine.snap(port.sourceRenderer(), sourcePoint, zoom, kSnapRadiusPx, nullptr,
                                                stats, kSnapBudgetMs, &candidates, false, nullptr);
    // Must come before the early return below, or the other canvas would keep this one's anchor.
    if (restore) {
        engine.axisFromActive = savedActive;
        engine.axisFrom = savedFrom;
        engine.axisFromWeight = savedWeight;
    }
    // Axis lines of the model alone say nothing about the sheet.
    if (result.kind == SnapEngine::None || result.kind == SnapEngine::AxisExtension
        || result.kind == SnapEngine::AxisCrossing)
        return false;
    // The engine answered in model coordinates; the marker and the caller need all three points on
    // the sheet.
    result.point = viewport->sourceToPaperWorld(result.point);
    result.axisOriginA = viewport->sourceToPaperWorld(result.axisOriginA);
    result.axisOriginB = viewport->sourceToPaperWorld(result.axisOriginB);
    *out = result.point;
    if (commit) {
        snapMarker.show(result);
        port.repaint();
    }
    return true;
}

void CanvasSnapping::armDwell(const QPoint &widgetPos, const SnapEngine::SnapResult &result)
{
    points.arm(widgetPos, result);
}

void CanvasSnapping::cancelDwell()
{
    points.cancel();
}

void CanvasSnapping::dwellEnded()
{
    if (points.acquirePending(port.document()))
        port.repaint();
}

void CanvasSnapping::watchSources()
{
    points.watchSources(port.document());
}

// The marker may stand on an axis that no longer exists, so it goes first. The repaint is
// unconditional because the acquired point itself must vanish too.
void CanvasSnapping::sourceDropped()
{
    if (snapMarker.onAxis())
        hideMarker();
    port.repaint();
}

void CanvasSnapping::clearAcquired()
{
    points.clear();
    sourceDropped();
}

void CanvasSnapping::refreshPreview()
{
    auto *drawing = qobject_cast<DrawingTool *>(port.tool());
    const std::optional<QPoint> pixel = port.cursorPixel();
    Document *document = port.document();
    if (!pixel || !drawing || !document || drawing->state != DrawingTool::Placing)
        return;
    const QPointF world = port.camera().screenToWorld(QPointF(*pixel));
    // Set before `resolve`, which reads the anchor from the engine, both for its own snap and to
    // map it into a viewport's model.
    if (snapEngine.enabled && snapEngine.axisExtensions) {
        snapEngine.axisFrom = drawing->anchor;
        snapEngine.axisFromWeight = snapEngine.endpointStrength;
        snapEngine.axisFromActive = true;
    } else {
        snapEngine.axisFromActive = false;
    }
    // Both steps commit, so under a lock the axis marker replaces the one `resolve` has just
    // shown.
    const QPointF point = applyAxisLock(resolve(world, true), true);
    QMouseEvent move(QEvent::MouseMove, QPointF(*pixel), QPointF(*pixel), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                     QPointingDevice::primaryPointingDevice());
    if (port.camera().zoom > 0.0)
        drawing->viewScale = port.camera().zoom;
    // The tool's raw fields hold the unsnapped position while the event call passes the snapped
    // one; they are set first so that the handler sees current values.
    drawing->rawPoint = world;
    drawing->cursorPoint = world;
    drawing->mouseMoveEvent(&move, point, document);
    port.repaint();
}

void CanvasSnapping::appendChordChrome(QList<OverlayItem> &items, const ChordSnap &snap, double pixelSize,
                                       const QColor &colour)
{
    // Fewer than three points enclose no area to fill.
    if (snap.outline.size() > 2) {
        QPainterPath outline;
        outline.addPolygon(snap.outline);
        outline.closeSubpath();
        items.append(fillItem(outline, kChordOutlineColor, 0.2));
        items.append(strokeItem(outline, kChordOutlineColor, 2.5));
    }
    items.append(lineItem(snap.planSegment.p1(), snap.planSegment.p2(), colour, 3.0));
    const QPointF centre(snap.point.x, snap.point.y);
    // Never under 8 pixels on screen: with a pixel size of 0.01, a snap radius of 0.025 gives
    // max(0.08, 0.0375) = 0.08, and one of 0.1 gives 0.15.
    const double radius = std::max(8.0 * pixelSize, 1.5 * snap.radius);
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    items.append(fillItem(circle, colour, 0.35));
    items.append(strokeItem(circle, colour, 2.0));
}

} // namespace VRO
