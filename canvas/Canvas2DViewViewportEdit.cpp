// In-place editing of a sheet viewport's view: its crop outline and, for a
// "3d" viewport, its camera.
#include "canvas/Canvas2DView.h"

#include "canvas/CanvasParts.h"

#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/paperwork/Viewport.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include <QGuiApplication>
#include <QRegion>

#include <cmath>

namespace VRO {

// Opens a Viewport3D child widget over the viewport's outline so that its camera can be moved in
// place. A viewport that is not 3D gets the crop edit instead, and the result is that call's.
// Returns false when no edit was started.
bool Canvas2DView::beginViewportCameraEdit(Viewport *viewport)
{
    if (!paperworkMode || !document || !viewport || !viewProviders.contains(viewport->id()))
        return false;
    if (!ViewportEditFlow::is3D(viewport))
        return beginViewportCropEdit(viewport);
    // Running edits are ended without committing before a new one begins, as the shared edit state
    // is about to be taken over.
    finishViewportCropEdit(false);
    finishViewportCameraEdit(false);
    ViewportViewEdit &edit = parts->viewportViewEdit;
    edit.beginCamera(document, viewport->id());
    auto *source = dynamic_cast<Viewport3DSource *>(viewportSource3D);
    Viewport3D *view = source ? source->view() : nullptr;
    if (!view) {
        // Takes back the beginCamera() above. Nothing has been announced yet, so no banner update
        // or signal is needed.
        edit.finishCamera(document, false);
        return false;
    }
    // The canvas is the Qt parent, so the widget cannot outlive it.
    Viewport3D *cameraEditor = new Viewport3D(this);
    edit.attachCameraEditor(cameraEditor);
    // The canvas linked to the 3D view comes first; the source canvas of this view is the
    // fallback.
    cameraEditor->setSceneSource(view->link().canvas() ? view->link().canvas() : viewportSourceCanvas.data());
    cameraEditor->setDocument(document);
    cameraEditor->setAssetStore(assetStore);
    cameraEditor->setAttribute(Qt::WA_NativeWindow);
    cameraEditor->setFocusPolicy(Qt::StrongFocus);
    cameraEditor->setActiveTool(nullptr);
    cameraEditor->forceRebuildNow();
    // The stored camera is applied before cameraEdited is connected below, so setting up the
    // starting view is not written back to the document as an edit.
    const Viewport3DSource::StoredCamera camera = Viewport3DSource::storedCamera(viewport);
    cameraEditor->applyDocCamera(camera.yaw, camera.pitch, camera.distance, camera.target, camera.orthographic);
    cameraEditor->setCameraEditMode(true);
    // The handler keeps the id, not the pointer, and looks the viewport up again on each signal. A
    // viewport deleted meanwhile, or a signal arriving after the edit moved to another viewport,
    // is thus ignored.
    const UniqueId id = viewport->id();
    edit.holdCameraWatch(
        connect(cameraEditor, &Viewport3D::cameraEdited, this,
                [this, id](double yaw, double pitch, double distance, QVector3D baked, bool ortho) {
                    ViewportViewEdit &edit = parts->viewportViewEdit;
                    auto *edited = document && edit.cameraViewport() == id
                                       ? qobject_cast<Viewport *>(document->objectById(id))
                                       : nullptr;
                    if (!edited || !edit.cameraEditor())
                        return;
                    // The editor reports its target in its own baked coordinates, so it is
                    // converted to document coordinates before being stored.
                    ViewportViewEdit::writeCamera(edited, yaw, pitch, distance,
                                                  edit.cameraEditor()->bakedCameraTargetToDoc(baked), ortho);
                    scheduleContentChanged();
                    // The render on the sheet still shows the former camera and has to be made
                    // again.
                    if (auto *provider = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
                        provider->markSourceDirty();
                    positionViewportCameraEditor();
                }));
    connect(cameraEditor, &Viewport3D::cameraEditDoneRequested, this, [this] { finishViewportCameraEdit(true); });
    connect(cameraEditor, &Viewport3D::cameraEditEscapeRequested, this, [this] { finishViewportCameraEdit(false); });
    // Changes to the viewport itself, such as a new crop, move the editor along with it.
    edit.holdCameraWatch(
        connect(viewport, &DocumentObject::objectChanged, this, &Canvas2DView::positionViewportCameraEditor));
    setSelectedObjects({viewport});
    cameraEditor->show();
    // Geometry and mask are set once the widget is shown; focus comes last, so that the keys go to
    // the editor.
    positionViewportCameraEditor();
    cameraEditor->raise();
    cameraEditor->setFocus(Qt::OtherFocusReason);
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    update();
    return true;
}

void Canvas2DView::finishViewportCameraEdit(bool commit)
{
    // With no camera edit to finish this returns without signals, which lets other methods call it
    // unconditionally.
    if (!parts->viewportViewEdit.finishCamera(document, commit))
        return;
    if (commit)
        scheduleContentChanged();
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    update();
}

void Canvas2DView::syncCameraViewport()
{
    parts->navigator.syncViewportSize(size());
    positionViewportCameraEditor();
}

// Fits the editor to the viewport's crop as seen on screen: the geometry is the bounding box of
// the outline, and the mask cuts it to the outline's shape. Has to run again whenever zoom, pan,
// canvas size or viewport changes.
void Canvas2DView::positionViewportCameraEditor()
{
    Viewport3D *cameraEditor = parts->viewportViewEdit.cameraEditor();
    if (!cameraEditor || !document)
        return;
    auto *viewport = qobject_cast<Viewport *>(document->objectById(parts->viewportViewEdit.cameraViewport()));
    if (!viewport)
        return;
    QPolygonF outline = viewport->cropPolygonLocal();
    // Fewer than three points enclose no area, so the four corners of the crop's bounding
    // rectangle are used.
    if (outline.size() < 3) {
        const QRectF r = viewport->cropLocalBoundingRect();
        outline = QPolygonF({r.topLeft(), QPointF(r.x() + r.width(), r.y()), r.bottomRight(),
                             QPointF(r.x(), r.y() + r.height())});
    }
    QList<QPointF> pixels;
    QRectF bounds;
    for (const QPointF &p : std::as_const(outline)) {
        const QPointF px = camera.worldToScreen(viewport->localToWorld(p));
        pixels.append(px);
        // Each point counts as a 1 by 1 box, which also keeps the first one from being a null
        // rectangle. Corners at (10, 10) and (50, 30) give bounds 41 wide and 21 high.
        bounds = bounds.isNull() ? QRectF(px, QSizeF(1, 1)) : bounds.united(QRectF(px, QSizeF(1, 1)));
    }
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return;
    // One pixel of margin on each side, then cut to the canvas. The bounds 41 by 21 at (10, 10)
    // become 43 by 23 at (9, 9).
    const QRect rect = bounds.adjusted(-1, -1, 1, 1).toAlignedRect().intersected(QRect(0, 0, width(), height()));
    if (rect.width() <= 1 || rect.height() <= 1)
        return;
    cameraEditor->setGeometry(rect);
    QPolygon mask;
    for (const QPointF &p : std::as_const(pixels)) {
        // A mask is relative to the widget's own corner, which is the corner after cutting to the
        // canvas. With the rectangle starting at x 9, a corner at x 10 becomes 1; for an outline
        // running off the left edge, values go negative and fall outside the widget.
        const QPointF local = p - QPointF(rect.topLeft());
        // Half away from zero, as std::lround does.
        mask.append(QPoint(int(std::lround(local.x())), int(std::lround(local.y()))));
    }
    if (mask.size() >= 3)
        cameraEditor->setMask(QRegion(mask, Qt::OddEvenFill));
    else
        cameraEditor->clearMask();
    cameraEditor->raise();
}

// Starts reshaping the crop of a viewport of either kind, provided it has a provider on this
// canvas.
bool Canvas2DView::beginViewportCropEdit(Viewport *viewport)
{
    if (!paperworkMode || !document || !viewport)
        return false;
    finishViewportCropEdit(false);
    // Checked after the previous crop edit has ended, so that it sees the state which that left
    // behind.
    if (!viewProviders.contains(viewport->id()))
        return false;
    parts->viewportViewEdit.beginCrop(viewport);
    const UniqueId id = viewport->id();
    setSelectedObjects({viewport});
    if (auto *provider = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
        provider->refreshCropEdit();
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    update();
    return true;
}

void Canvas2DView::finishViewportCropEdit(bool commit)
{
    // The id and whether the viewport still exists are read before finishCrop() ends the edit they
    // belong to.
    const UniqueId id = parts->viewportViewEdit.cropViewport();
    const bool shown = document && qobject_cast<Viewport *>(document->objectById(id));
    QString refusal;
    if (!parts->viewportViewEdit.finishCrop(document, commit, &refusal))
        return;
    if (auto *provider = shown ? qobject_cast<ViewportViewProvider *>(viewProviders.value(id)) : nullptr)
        provider->refreshCropEdit();
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    // A refusal is reported on commit only; when cancelling, the user has given up the outline
    // anyway. It comes after the signal, when the canvas has already left the edit.
    if (commit && !refusal.isEmpty())
        Q_EMIT toolErrorRaised(refusal);
    update();
}

void Canvas2DView::cancelViewportViewEdit()
{
    if (parts->viewportViewEdit.cropViewport().isNull())
        return;
    // The view is restored while the edit is still open, then the crop edit is ended without
    // committing. Finishing with false does not call this restore by itself.
    parts->viewportViewEdit.restoreCropView(document);
    finishViewportCropEdit(false);
}

Document *CanvasViewportEditPort::document() const
{
    return view.document;
}

// Tells that a 3D source is set. beginViewportCameraEdit() can still refuse, as it also needs that
// source to be a Viewport3DSource with a view.
bool CanvasViewportEditPort::cameraEditing() const
{
    return view.viewportSource3D;
}

void CanvasViewportEditPort::beginCrop(Viewport *viewport)
{
    view.beginViewportCropEdit(viewport);
}

void CanvasViewportEditPort::beginCamera(Viewport *viewport)
{
    view.beginViewportCameraEdit(viewport);
}

void CanvasViewportEditPort::finishCrop(bool commit)
{
    view.finishViewportCropEdit(commit);
}

void CanvasViewportEditPort::finishCamera(bool commit)
{
    view.finishViewportCameraEdit(commit);
}

void CanvasViewportEditPort::refused(const QString &reason)
{
    Q_EMIT view.toolErrorRaised(reason);
}

void CanvasViewportEditPort::select(DocumentObject *object)
{
    view.setSelectedObjects({object});
}

void CanvasViewportEditPort::repaint()
{
    view.update();
}

void Canvas2DView::ensureViewportEditSelection()
{
    if (parts->viewportViewEdit.cropViewport().isNull() || !document)
        return;
    DocumentObject *viewport = qobject_cast<Viewport *>(document->objectById(parts->viewportViewEdit.cropViewport()));
    if (!viewport)
        return;
    // Selecting again when the viewport is already the sole selection would send the selection
    // signals once more, and could loop if this is called in answer to them.
    if (selection.size() != 1 || !selection.contains(parts->viewportViewEdit.cropViewport()))
        setSelectedObjects({viewport});
}

// Shows the hints that fit the running edit; a camera edit takes precedence over a crop edit.
void Canvas2DView::updateViewportEditHint()
{
    const ViewportViewEdit &edit = parts->viewportViewEdit;
    if (!edit.active()) {
        parts->editBanner.hideHints();
        return;
    }
    const bool alt = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    QList<EditBanner::Hint> items;
    const auto *cropped = document && !edit.cropViewport().isNull()
                              ? qobject_cast<Viewport *>(document->objectById(edit.cropViewport()))
                              : nullptr;
    if (!edit.cameraViewport().isNull()) {
        items = {{tr("Drag: orbit"), true},
                 {tr("Scroll: zoom"), true},
                 {tr("Crop button: reshape frame"), false},
                 {tr("Enter: apply"), false},
                 {tr("Esc: cancel"), false}};
    } else if (ViewportEditFlow::is3D(cropped)) {
        items = {{tr("Drag handle or edge: reshape crop"), true},
                 {tr("Double-click edge: add point"), false},
                 {tr("Camera button: orbit view"), false},
                 {tr("Enter: apply"), false},
                 {tr("Esc: cancel"), false}};
    } else {
        // The flags follow the Alt key: without it the outline gestures are marked, with it zoom
        // and pan. Alt is read at the time of the call, so the hints need another call when the
        // key changes.
        items = {{tr("Drag handle or edge: reshape crop"), !alt},
                 {tr("Double-click edge: add point"), !alt},
                 {tr("Scroll: zoom"), alt},
                 {tr("Middle-drag: pan"), alt},
                 {tr("Enter: apply"), false},
                 {tr("Esc: cancel"), false}};
    }
    parts->editBanner.showHints(overlayHost ? overlayHost : this, items);
}

} // namespace VRO
