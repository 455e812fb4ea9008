#pragma once

#include "canvas/PointAcquisition.h"
#include "canvas/SnapMarker.h"
#include "scene/data/document/UniqueId.h"
#include "tools/SnapEngine.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <optional>

namespace VRO {

struct CanvasCamera;
struct ChordSnap;
struct OverlayItem;
class Document;
class DocumentObject;
class InteractionTrace;
class Scene2DRenderer;
class Tool;
class Viewport;

// Snapping on one canvas: its snap engine, the marker of the last committed
// snap, the axis lock of a placing drawing and the acquired points. It turns
// a cursor point into the snapped one (through a sheet viewport into the
// model it shows where there is one) and hands the active tool what it
// snaps with.
class CanvasSnapping
{
public:
    // The canvas as its snapping sees it.
    class Port
    {
    public:
        virtual ~Port() = default;
        virtual Document *document() const = 0;
        virtual Tool *tool() const = 0;
        virtual const CanvasCamera &camera() const = 0;
        virtual const Scene2DRenderer *renderer() const = 0;
        // The sheet, when paperwork shows paper of some size.
        virtual std::optional<QRectF> sheet() const = 0;
        virtual bool gridShown() const = 0;
        virtual Viewport *viewportAt(const QPointF &paper) const = 0;
        virtual DocumentObject *taggableAt(const QPointF &paper) = 0;
        // The snapping and picture of the canvas whose model sheet viewports
        // show, or null.
        virtual CanvasSnapping *sourceSnapping() const = 0;
        virtual const Scene2DRenderer *sourceRenderer() const = 0;
        virtual InteractionTrace &trace() = 0;
        // The last cursor pixel over the canvas, unknown until it moved there.
        virtual std::optional<QPoint> cursorPixel() const = 0;
        virtual void repaint() = 0;
    };

    explicit CanvasSnapping(Port &port);

    SnapEngine &engine() { return snapEngine; }
    const SnapEngine &engine() const { return snapEngine; }
    // -1 none, 0 along the horizontal, 1 along the vertical.
    int &axisLock() { return lock; }
    SnapMarker &marker() { return snapMarker; }
    PointAcquisition &acquisition() { return points; }

    // The snapped point of `world`, or `world`; `commit` keeps it as the
    // marker. `viewportAtWorld` is the sheet viewport under `world` when the
    // caller has looked it up already.
    QPointF resolve(const QPointF &world, bool commit, SnapEngine::SnapStats *stats = nullptr,
                    const QSet<UniqueId> *excluded = nullptr, std::optional<Viewport *> viewportAtWorld = std::nullopt);
    // Snaps to the axes of the anchor and acquired points only.
    QPointF resolveAxis(const QPointF &world, bool commit);
    // A placing drawing's locked axis; any other tool drops the lock.
    QPointF applyAxisLock(const QPointF &world, bool commit);
    void hideMarker();

    void armDwell(const QPoint &widgetPos, const SnapEngine::SnapResult &result);
    void cancelDwell();
    void dwellEnded();
    void clearAcquired();
    void watchSources();
    // An acquired point's source went: its axes go from the marker.
    void sourceDropped();
    // A placing drawing's preview follows a changed setting at once.
    void refreshPreview();

    static void appendChordChrome(QList<OverlayItem> &items, const ChordSnap &snap, double pixelSize,
                                  const QColor &colour);

private:
    QPointF commit(const SnapEngine::SnapResult &result, const QPointF &world, bool commit);
    bool snapFootprints(Viewport *viewport, const QPointF &world, bool commit, QPointF *out);
    bool snapSource(Viewport *viewport, const QPointF &world, bool commit, SnapEngine::SnapStats *stats,
                    QPointF *out);

    Port &port;
    SnapEngine snapEngine;
    int lock = -1;
    SnapMarker snapMarker;
    PointAcquisition points;
};

} // namespace VRO
