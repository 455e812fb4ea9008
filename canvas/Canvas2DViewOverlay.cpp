// The overlay list drawn above the content, rebuilt for every frame, and the
// render-tile debug grid with its rebuild flashes.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/CanvasOverlayItems.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/ChordSnap.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DrawingTool.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/PaperworkTools.h"
#include "tools/SelectTool.h"
#include "tools/Tool.h"
#include "tools/TransformTool.h"
#include "tools/VertexEditTool.h"
#include "widgets/theme/ThemeManager.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using namespace CanvasOverlay;

const QColor kMarkerOrange(255, 170, 0);
const QColor kLockRed(230, 80, 80);
const QColor kLockGreen(90, 200, 110);
const QColor kCrossingBandColor(70, 200, 90);
const QColor kWindowBandColor(70, 130, 255);
const QColor kGuideColor(0, 200, 255);
const QColor kCropBoxColor(25, 35, 50);
const QColor kCropOutlineColor(75, 190, 255);

// Above this many selected objects no key-vertex dots are drawn, which limits the objects walked
// on each rebuild: 300 still show them, 301 do not.
constexpr int kMaxKeyVertexSelection = 300;

// Four separate strokes through p, two diagonal, one horizontal and one vertical, each reaching s
// from the centre along x, y or both.
QPainterPath starPath(const QPointF &p, double s)
{
    QPainterPath path;
    const double x = p.x();
    const double y = p.y();
    path.moveTo(x - s, y - s);
    path.lineTo(x + s, y + s);
    path.moveTo(x - s, y + s);
    path.lineTo(x + s, y - s);
    path.moveTo(x - s, y);
    path.lineTo(x + s, y);
    path.moveTo(x, y - s);
    path.lineTo(x, y + s);
    return path;
}

// The shape tells the snap kinds apart: a square for an endpoint, a triangle for a midpoint, a
// circle for a centre and a cross for crossings. All other kinds, axis extensions among them, get
// the diamond. Here s is half the marker's width in world units.
QPainterPath snapMarkerPath(int kind, const QPointF &p, double s)
{
    QPainterPath path;
    const double x = p.x();
    const double y = p.y();
    switch (kind) {
    case SnapEngine::Endpoint:
        path.addRect(QRectF(x - s, y - s, 2.0 * s, 2.0 * s));
        break;
    case SnapEngine::Midpoint:
        path.moveTo(x, y - s);
        path.lineTo(x + s, y + s);
        path.lineTo(x - s, y + s);
        path.closeSubpath();
        break;
    case SnapEngine::Center:
        path.addEllipse(p, s, s);
        break;
    case SnapEngine::Intersection:
    case SnapEngine::AxisCrossing:
    case SnapEngine::AxisOnObject:
        path.moveTo(x - s, y - s);
        path.lineTo(x + s, y + s);
        path.moveTo(x - s, y + s);
        path.lineTo(x + s, y - s);
        break;
    default:
        path.moveTo(x, y - s);
        path.lineTo(x + s, y);
        path.lineTo(x, y + s);
        path.lineTo(x - s, y);
        path.closeSubpath();
        break;
    }
    return path;
}

} // namespace

QList<OverlayItem> Canvas2DView::buildOverlay()
{
    QElapsedTimer timer;
    // The timer is started only while tracing, and is read at the end under the same test; an
    // unstarted QElapsedTimer gives no meaningful time.
    if (parts->trace.enabled)
        timer.start();
    QList<OverlayItem> items;
    // Marker radii below are multiples of this zoom-dependent length: 7 for the snap marker, 5 for
    // stars and 3 for key vertices.
    const double px = pixelSize(camera.zoom);
    QColor accent = ThemeManager::instance().palette().accent;
    accent.setAlpha(230);

    // The crop outline of the viewport being cropped.
    if (!parts->viewportViewEdit.cropViewport().isNull() && document) {
        if (auto *viewport = qobject_cast<Viewport *>(document->objectById(parts->viewportViewEdit.cropViewport()))) {
            // The crop corners are in the viewport's own coordinates, so they are mapped to world
            // before drawing.
            const QTransform placement = toQTransform(viewport->worldTransform());
            QPolygonF outline;
            for (const QPointF &p : Viewport::cropCorners(viewport->cropEditPath()))
                outline.append(placement.map(p));
            if (!outline.isEmpty()) {
                QPainterPath box;
                // The tint fills the outline's bounding rectangle, not the outline itself, so for
                // a rotated or irregular crop it reaches beyond the stroked shape.
                box.addRect(outline.boundingRect());
                items.append(fillItem(box, kCropBoxColor, 0.16));
                QPainterPath shape;
                shape.addPolygon(outline);
                shape.closeSubpath();
                items.append(strokeItem(shape, kCropOutlineColor, 2.0));
                // Half the side of a corner handle, in world units. At zoom 2 it is 4 / 2 = 2; at
                // zoom 8 the result of 0.5 is raised to 1, so past zoom 4 the handles grow with
                // the zoom. A zoom near zero is replaced by 1e-9 to avoid dividing by zero.
                const double half = std::max(1.0, camera.zoom > 1e-9 ? 4.0 / camera.zoom : 4.0 / 1e-9);
                for (const QPointF &p : std::as_const(outline)) {
                    QPainterPath square;
                    square.addRect(QRectF(p.x() - half, p.y() - half, 2.0 * half, 2.0 * half));
                    // Setting the fill on a stroked item draws the handle's outline and body as
                    // one entry in the same colour.
                    OverlayItem handle = strokeItem(square, kCropOutlineColor, 1.0);
                    handle.fill = true;
                    handle.fillOpacity = 0.9;
                    items.append(handle);
                }
            }
        }
    }

    // Tool chrome.
    if (activeTool) {
        QPainterPath hoverPath;
        if (auto *hover = dynamic_cast<HoverHighlightProvider *>(activeTool)) {
            hoverPath = hover->hoverHighlightPath();
            if (!hoverPath.isEmpty()) {
                QColor soft = accent;
                soft.setAlpha(70);
                items.append(fillItem(hoverPath, soft, 1.0));
                items.append(strokeItem(hoverPath, accent, 2.0));
            }
        }
        // The zoom is kept at 1e-9 or more, so a tool can divide by it.
        const QPainterPath preview = activeTool->previewPath(std::max(camera.zoom, 1e-9));
        // A tool may return its hover highlight as its preview as well; that path is already in
        // the list, so it is not stroked twice.
        if (!preview.isEmpty() && preview != hoverPath)
            items.append(strokeItem(preview, accent, 1.5));
        const QLineF line = activeTool->previewLine();
        // While a transform tool has typed input, open or still held as text, its drag line is
        // left out. Other tools keep their line when typing. Equal end points mean there is no
        // line.
        const bool typing = qobject_cast<TransformTool *>(activeTool)
                            && (activeTool->typedEntryActive() || !activeTool->typedText.isEmpty());
        if (line.p1() != line.p2() && !typing)
            items.append(lineItem(line.p1(), line.p2(), accent, 1.5));
        if (auto *provider = dynamic_cast<ChordSnapProvider *>(activeTool)) {
            // The provider returns a pointer to an optional, so both a null pointer and an empty
            // optional mean no chord snap, and both are tested before the double dereference.
            const std::optional<ChordSnap> *chord = provider->activeChordSnap();
            if (chord && chord->has_value())
                appendChordSnapChrome(items, **chord, px, kMarkerOrange);
        }
        if (qobject_cast<DataTagsTool *>(activeTool))
            appendDataTagHighlights(items);
    }

    // The ghost of a library item dragged over the canvas.
    if (const CanvasDragGhost &ghost = parts->dragGhost; ghost.active()) {
        for (const AssetPreviewEntry &e : ghost.entries()) {
            // The entry paths are moved by the ghost's position on each rebuild, so they are kept
            // relative to it and a drag only changes that position.
            const QPainterPath path = e.path.translated(ghost.worldPos());
            if (e.filled && e.fillColor.isValid())
                items.append(fillItem(path, e.fillColor, 0.3));
            if (e.strokeColor.isValid()) {
                QColor stroke = e.strokeColor;
                // The fade scales the entry's own alpha instead of replacing it: 0.5 becomes 0.15,
                // so a translucent line stays fainter than an opaque one.
                stroke.setAlphaF(stroke.alphaF() * 0.3f);
                items.append(strokeItem(path, stroke, e.strokeWidth > 0.0 ? 1.5 : 1.0));
            }
        }
    }

    if (parts->band.active()) {
        const QRectF band = parts->band.rect();
        // The camera takes part in telling a crossing band from a window band. The result sets the
        // colour and also the last argument of the outline, 1 or 0.
        const bool crossing = parts->band.crossing(camera);
        const QColor colour = crossing ? kCrossingBandColor : kWindowBandColor;
        QPainterPath rect;
        rect.addRect(band);
        items.append(fillItem(rect, colour, 0.12));
        items.append(strokeItem(rect, colour, 1.0, crossing ? 1 : 0));
    }

    // Normalized so that left and top are the smaller edges and the width and height are not
    // negative; the guides and axis lines below rely on both.
    const QRectF visible = camera.visibleWorldRect().normalized();
    if (paperworkMode && parts->guides.visible()) {
        // A horizontal guide's position is a y value and a vertical one's an x value; each line
        // spans just the visible rectangle.
        auto guideLine = [&](Qt::Orientation o, double at) {
            if (o == Qt::Horizontal)
                items.append(lineItem(QPointF(visible.left(), at), QPointF(visible.right(), at), kGuideColor, 1.0));
            else
                items.append(lineItem(QPointF(at, visible.top()), QPointF(at, visible.bottom()), kGuideColor, 1.0));
        };
        for (const CanvasGuides::Guide &g : parts->guides.all())
            guideLine(g.orientation, g.position);
        // The guide being pulled from the ruler is drawn from its own live orientation and
        // position.
        if (parts->guides.creating())
            guideLine(parts->guides.createOrientation(), parts->guides.createPosition());
    }

    if (parts->snapMarker.visible()) {
        const SnapEngine::SnapResult &lastSnap = parts->snapMarker.last();
        items.append(strokeItem(snapMarkerPath(lastSnap.kind, lastSnap.point, 7.0 * px), kMarkerOrange, 1.5));
        if (lastSnap.kind == SnapEngine::AxisExtension || lastSnap.kind == SnapEngine::AxisCrossing
            || lastSnap.kind == SnapEngine::AxisOnObject) {
            // Diagonals run this far both ways along x and y. With 100 by 60 units visible it is
            // 200, so a diagonal from any point in view passes the edges on both sides.
            const double reach = 2.0 * std::max(visible.width(), visible.height());
            auto axisLine = [&](const QPointF &p, int axis) {
                QPointF a;
                QPointF b;
                // Axis 0 is horizontal, 1 vertical, and 2 and 3 are the two diagonals. Any other
                // index draws nothing.
                switch (axis) {
                case 0:
                    a = QPointF(visible.left(), p.y());
                    b = QPointF(visible.right(), p.y());
                    break;
                case 1:
                    a = QPointF(p.x(), visible.top());
                    b = QPointF(p.x(), visible.bottom());
                    break;
                case 2:
                    a = p - QPointF(reach, reach);
                    b = p + QPointF(reach, reach);
                    break;
                case 3:
                    a = QPointF(p.x() - reach, p.y() + reach);
                    b = QPointF(p.x() + reach, p.y() - reach);
                    break;
                default:
                    return;
                }
                // The locked axis is drawn thicker, in red for axis 0 and in green for the rest;
                // unlocked ones are thin and orange.
                if (axis == axisLock)
                    items.append(lineItem(a, b, axis == 0 ? kLockRed : kLockGreen, 1.25, 1));
                else
                    items.append(lineItem(a, b, kMarkerOrange, 0.75, 1));
            };
            axisLine(lastSnap.axisOriginA, lastSnap.axisIndexA);
            // Only a crossing of two axes uses the second origin and index.
            if (lastSnap.kind == SnapEngine::AxisCrossing)
                axisLine(lastSnap.axisOriginB, lastSnap.axisIndexB);
        }
    }

    for (const SnapEngine::AcquiredPoint &p : std::as_const(snapEngine.acquired))
        items.append(strokeItem(starPath(p.point, 5.0 * px), kMarkerOrange, 1.0));
    // The explicit axis origin takes precedence. Otherwise a lock is marked at the drawing tool's
    // anchor, and only while that tool is placing.
    if (snapEngine.axisFromActive) {
        items.append(strokeItem(starPath(snapEngine.axisFrom, 5.0 * px), kMarkerOrange, 1.0));
    } else if (axisLock != -1) {
        auto *drawing = qobject_cast<DrawingTool *>(activeTool);
        if (drawing && drawing->state == DrawingTool::Placing)
            items.append(strokeItem(starPath(drawing->anchor, 5.0 * px), kMarkerOrange, 1.0));
    }

    // Key vertices of the selection, where no select or vertex tool shows
    // handles of its own.
    const bool handleTool = qobject_cast<SelectTool *>(activeTool) || qobject_cast<VertexEditTool *>(activeTool);
    if (document && !handleTool && selection.size() <= kMaxKeyVertexSelection) {
        // The vertices are read from the stored objects, so the dots go through the preview
        // transform to follow a change still in progress.
        const QTransform preview = activePreviewTransform();
        const double r = 3.0 * px;
        for (const UniqueId &id : std::as_const(selection)) {
            auto *object = qobject_cast<SceneObject *>(document->objectById(id));
            if (!object)
                continue;
            for (const QPointF &p : object->keyVertices()) {
                QPainterPath dot;
                // Only the centre is mapped and the radius is applied afterwards, so a scaling
                // preview spreads the dots apart without enlarging them.
                dot.addEllipse(preview.map(p), r, r);
                items.append(fillItem(dot, accent, 1.0));
            }
        }
    }

    appendGradientHandleOverlay(items);
    appendNumberingPreviewOverlay(items);
    appendAlignDistributePreviewOverlay(items);
    appendDuplicateArrayPreviewOverlay(items);
    // The tile snapshot is taken from the renderer only while the debug grid is shown.
    if (parts->tileFlashes.shown())
        parts->tileFlashes.append(renderer.tileDebugSnapshot(), items);

    // The time is recorded in milliseconds, so 2,500,000 ns becomes 2.5, next to the renderer's
    // record count.
    if (parts->trace.enabled)
        parts->trace.sample(InteractionTrace::Overlay, double(timer.nsecsElapsed()) / 1e6,
                            int(renderer.records.size()));
    return items;
}

void Canvas2DView::setTileDebugOverlay(bool on)
{
    if (!parts->tileFlashes.show(on))
        return;
    if (on)
        renderer.tileDebugEnabled = true;
    update();
}

} // namespace VRO
