#pragma once

#include "scene/data/document/UniqueId.h"
#include "tools/SnapEngine.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSet>

#include <optional>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace VRO {

class BandSelection;
struct CanvasCamera;
class CanvasCursor;
class CanvasGuides;
class CanvasInputActions;
class CanvasNavigator;
class CanvasPan;
class Document;
class DocumentObject;
class GradientHandles;
class SnapMarker;
class Tool;
class Viewport;
class ViewportViewEdit;

// Where the canvas's pointer, wheel and key events go: to its own gestures
// (quick duplicate, repair, pan, band, guides, gradient handles, viewport
// source and view edits) or to the active tool, in a fixed order. It keeps
// no state of its own; the gestures' owners keep theirs.
class CanvasPointerRouter
{
public:
    // The selection commands a bound shortcut runs.
    enum class KeyCommand { Group, Ungroup, BringToFront, BringForward, SendBackward, SendToBack };

    // The canvas as the routing sees it.
    class Port
    {
    public:
        virtual ~Port() = default;

        virtual Document *document() const = 0;
        virtual Tool *tool() const = 0;
        virtual bool paperwork() const = 0;
        virtual bool hasPaper() const = 0;
        virtual const CanvasCamera &camera() const = 0;
        // Whether the widget point is on the canvas.
        virtual bool onCanvas(const QPoint &pixel) const = 0;
        // Shown, and under the cursor or holding the focus.
        virtual bool engaged() const = 0;

        // The gestures' owners.
        virtual const CanvasInputActions &inputs() const = 0;
        virtual BandSelection &band() = 0;
        virtual CanvasPan &pan() = 0;
        virtual CanvasGuides &guides() = 0;
        virtual GradientHandles &gradientHandles() = 0;
        virtual const ViewportViewEdit &viewEdit() const = 0;
        virtual CanvasCursor &cursor() = 0;
        virtual CanvasNavigator &navigator() = 0;
        virtual SnapEngine &snapEngine() = 0;
        virtual SnapMarker &snapMarker() = 0;
        virtual int &axisLock() = 0;

        // The base widget's handler `handler` for what the canvas does not
        // take (by handler, not by event type: a double click may come to
        // the press handler).
        enum class Handler { Press, DoubleClick, Move, Release, KeyPress, KeyRelease, Leave };
        virtual void passOn(QEvent *event, Handler handler) = 0;
        virtual void repaint() = 0;
        virtual void takeFocus() = 0;
        // Hands the active tool the sheet viewport under `world` and returns it.
        virtual Viewport *prepareToolContext(const QPointF &world) = 0;
        virtual void refreshToolWarning() = 0;
        virtual void withdrawHints() = 0;

        // Snapping.
        virtual QPointF snap(const QPointF &world, bool commit, const QSet<UniqueId> *excluded = nullptr,
                             std::optional<Viewport *> viewportAtWorld = std::nullopt) = 0;
        virtual QPointF axisSnap(const QPointF &world, bool commit) = 0;
        virtual QPointF axisLocked(const QPointF &world, bool commit) = 0;
        virtual void hideSnap() = 0;
        virtual void armAcquire(const QPoint &pixel, const SnapEngine::SnapResult &result) = 0;
        virtual void cancelAcquire() = 0;
        virtual void clearAcquired() = 0;
        virtual void refreshSnapPreview() = 0;

        // Picking and selection.
        virtual UniqueId hitTest(const QPointF &world, UniqueId *blocked = nullptr) = 0;
        virtual void reportBlocked(const UniqueId &id) = 0;
        virtual DocumentObject *selectionTargetFor(DocumentObject *object) const = 0;
        virtual bool outsideEditScope(const UniqueId &id) const = 0;
        virtual bool isSelected(const UniqueId &id) const = 0;
        virtual bool hasSelection() const = 0;
        virtual QList<DocumentObject *> selectedObjects() const = 0;
        virtual void select(const QList<DocumentObject *> &objects) = 0;
        virtual void resolveBand() = 0;
        virtual bool deleteSelection() = 0;
        virtual void runCommand(KeyCommand command) = 0;

        // Sheet viewports.
        virtual Viewport *viewportAt(const QPointF &paper) const = 0;
        virtual Viewport *selectedViewportAt(const QPointF &paper) const = 0;
        virtual void ensureViewportEditSelection() = 0;
        virtual bool beginCameraEdit(Viewport *viewport) = 0;
        virtual void finishCameraEdit(bool commit) = 0;
        virtual void finishCropEdit(bool commit) = 0;
        virtual void cancelViewEdit() = 0;
        virtual void updateViewEditHint() = 0;

        // Gestures of other owners.
        virtual bool duplicating() const = 0;
        virtual void duplicateFollow(const QPointF &world) = 0;
        virtual void duplicateDrop() = 0;
        virtual void duplicateCancel() = 0;
        virtual bool repairArmed() const = 0;
        virtual void repairAt(const QPointF &paper) = 0;
        virtual bool pressTextEditing(QMouseEvent *event, const QPointF &world) = 0;
        virtual bool editTextOf(const UniqueId &hit, const QPointF &world) = 0;
        virtual bool enterContainerOf(const UniqueId &hit) = 0;
        virtual int gradientHandleAt(const QPointF &world) const = 0;
        virtual void dragGradientHandle(int handle, const QPointF &world) = 0;
        virtual bool containerEditOpen() const = 0;
        virtual void popEditContext() = 0;

        // What the canvas tells its listeners.
        virtual void selectToolRequested() = 0;
        virtual void editDone() = 0;
        virtual void viewMoved() = 0;
        virtual void overlayChanged() = 0;
    };

    explicit CanvasPointerRouter(Port &port) : port(port) {}

    void press(QMouseEvent *event);
    void doubleClick(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);
    void wheel(QWheelEvent *event);
    // The active tool's turn at a wheel step; false when it did not take it.
    bool toolWheel(QWheelEvent *event);
    void leave(QEvent *event);
    void keyPress(QKeyEvent *event);
    void keyRelease(QKeyEvent *event);
    // A key press or release meant for another widget; true when the active
    // tool took it (transform tools copy while Alt is held, wherever the
    // focus is, while the canvas is engaged).
    bool foreignKey(QKeyEvent *event);

    // No tool, or the select tool.
    static bool selectMode(const Tool *tool);

private:
    bool pressTransformTool(QMouseEvent *event, const QPointF &world);
    void pressSelect(QMouseEvent *event, const QPointF &world);
    void moveTool(QMouseEvent *event, const QPointF &world, Viewport *cursorViewport);
    bool finishEditsByKey(QKeyEvent *event);
    bool runKeyboardCommand(QKeyEvent *event);
    // The sheet viewport whose source a wheel or middle drag moves, or null
    // when the view itself zooms or pans.
    Viewport *viewportForSourceGesture(Qt::KeyboardModifiers modifiers, const QPointF &world);
    void zoomViewportSource(Viewport *viewport, const QPointF &world, double factor);
    void setViewScale(Tool *tool) const;

    Port &port;
};

} // namespace VRO
