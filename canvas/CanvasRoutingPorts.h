/*
 * Three adapters let the guides, the snapping and the pointer and key routing each reach the
 * canvas through an interface of their own, so none of them needs the canvas widget's full type.
 * Calls come in through the abstract interface and are answered from the references the adapter
 * was built with. The adapters store no canvas state themselves, and the two that hold the same
 * view and parts work on the same objects.
 */
#pragma once

// The canvas as its guides, its snapping and its pointer and key routing
// see it; only canvas/ sources include this.

#include "canvas/CanvasGuides.h"
#include "canvas/CanvasPointerRouter.h"
#include "canvas/CanvasSnapping.h"

namespace VRO {

// Forward declarations are enough because the adapters only hold references; a source that reaches
// into either type needs its full definition.
class Canvas2DView;
struct CanvasParts;

// The canvas a ruler pulls guides onto.
class CanvasGuideSurface final : public CanvasGuides::Surface
{
public:
    explicit CanvasGuideSurface(Canvas2DView &view) : view(view) {}
    bool paperwork() const override;
    // Takes a global screen position, unlike the widget pixels used by the routing, since a pull
    // starts on the ruler and may be anywhere on screen. Whether the point is inside comes back
    // through the pointer, apart from the returned position.
    QPointF worldAt(const QPoint &globalPos, bool *inside) const override;
    void guidesChanged(bool repaint) override;

private:
    Canvas2DView &view;
};

// The canvas its snapping works on.
class CanvasSnapPort final : public CanvasSnapping::Port
{
public:
    // Only binds the references and reads nothing through them. Both objects must outlive the
    // adapter, which does not own them.
    CanvasSnapPort(Canvas2DView &view, CanvasParts &parts) : view(view), parts(parts) {}
    Document *document() const override;
    Tool *tool() const override;
    const CanvasCamera &camera() const override;
    const Scene2DRenderer *renderer() const override;
    // An empty optional stands for no sheet, which is distinct from a sheet with an empty
    // rectangle.
    std::optional<QRectF> sheet() const override;
    bool gridShown() const override;
    Viewport *viewportAt(const QPointF &paper) const override;
    DocumentObject *taggableAt(const QPointF &paper) override;
    CanvasSnapping *sourceSnapping() const override;
    const Scene2DRenderer *sourceRenderer() const override;
    InteractionTrace &trace() override;
    std::optional<QPoint> cursorPixel() const override;
    void repaint() override;

private:
    Canvas2DView &view;
    CanvasParts &parts;
};

// The canvas its pointer and key routing works on.
class CanvasRouterPort final : public CanvasPointerRouter::Port
{
public:
    CanvasRouterPort(Canvas2DView &view, CanvasParts &parts) : view(view), parts(parts) {}

    Document *document() const override;
    // Null is a valid answer: the router's selectMode treats no tool like the select tool.
    Tool *tool() const override;
    bool paperwork() const override;
    bool hasPaper() const override;
    const CanvasCamera &camera() const override;
    bool onCanvas(const QPoint &pixel) const override;
    bool engaged() const override;

    const CanvasInputActions &inputs() const override;
    BandSelection &band() override;
    CanvasPan &pan() override;
    CanvasGuides &guides() override;
    GradientHandles &gradientHandles() override;
    // Const, as is inputs(), so the router can read the view edit here but has to change it
    // through calls such as finishCropEdit and cancelViewEdit.
    const ViewportViewEdit &viewEdit() const override;
    CanvasCursor &cursor() override;
    CanvasNavigator &navigator() override;
    SnapEngine &snapEngine() override;
    SnapMarker &snapMarker() override;
    // Returned by reference so that the router can write the lock as well as read it; a copy would
    // lose the change.
    int &axisLock() override;

    void passOn(QEvent *event, Handler handler) override;
    void repaint() override;
    void takeFocus() override;
    Viewport *prepareToolContext(const QPointF &world) override;
    void refreshToolWarning() override;
    void withdrawHints() override;

    // The interface's default arguments are not repeated here. They apply to calls through Port,
    // while a call on this class directly must pass all four. An optional holding a null viewport
    // still tests as true, so test the optional and the pointer separately.
    QPointF snap(const QPointF &world, bool commit, const QSet<UniqueId> *excluded,
                 std::optional<Viewport *> viewportAtWorld) override;
    QPointF axisSnap(const QPointF &world, bool commit) override;
    QPointF axisLocked(const QPointF &world, bool commit) override;
    void hideSnap() override;
    void armAcquire(const QPoint &pixel, const SnapEngine::SnapResult &result) override;
    void cancelAcquire() override;
    void clearAcquired() override;
    void refreshSnapPreview() override;

    // The default null for blocked is also declared only in the interface, so a caller that wants
    // no blocked id passes nothing through Port.
    UniqueId hitTest(const QPointF &world, UniqueId *blocked) override;
    void reportBlocked(const UniqueId &id) override;
    DocumentObject *selectionTargetFor(DocumentObject *object) const override;
    bool outsideEditScope(const UniqueId &id) const override;
    bool isSelected(const UniqueId &id) const override;
    bool hasSelection() const override;
    QList<DocumentObject *> selectedObjects() const override;
    void select(const QList<DocumentObject *> &objects) override;
    void resolveBand() override;
    bool deleteSelection() override;
    void runCommand(CanvasPointerRouter::KeyCommand command) override;

    Viewport *viewportAt(const QPointF &paper) const override;
    Viewport *selectedViewportAt(const QPointF &paper) const override;
    void ensureViewportEditSelection() override;
    bool beginCameraEdit(Viewport *viewport) override;
    void finishCameraEdit(bool commit) override;
    void finishCropEdit(bool commit) override;
    void cancelViewEdit() override;
    void updateViewEditHint() override;

    bool duplicating() const override;
    void duplicateFollow(const QPointF &world) override;
    void duplicateDrop() override;
    void duplicateCancel() override;
    bool repairArmed() const override;
    void repairAt(const QPointF &paper) override;
    bool pressTextEditing(QMouseEvent *event, const QPointF &world) override;
    bool editTextOf(const UniqueId &hit, const QPointF &world) override;
    bool enterContainerOf(const UniqueId &hit) override;
    int gradientHandleAt(const QPointF &world) const override;
    void dragGradientHandle(int handle, const QPointF &world) override;
    bool containerEditOpen() const override;
    void popEditContext() override;

    void selectToolRequested() override;
    void editDone() override;
    void viewMoved() override;
    void overlayChanged() override;

private:
    Canvas2DView &view;
    CanvasParts &parts;
};

} // namespace VRO
