// The canvas's side of container editing: its port, and the edit banner
// that container and sheet viewport view edits share.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/Viewport.h"

namespace VRO {

Document *CanvasEditPort::document() const
{
    // Read from the view on each call, so a change of document is seen without the port being
    // told.
    return view.document;
}

DocumentAssetStore *CanvasEditPort::assetStore() const
{
    return view.assetStore;
}

bool CanvasEditPort::paperwork() const
{
    return view.paperworkMode;
}

// Hands out the view's own table by reference: entries added or taken out through it change what
// the view finds.
QHash<UniqueId, ViewProvider *> &CanvasEditPort::providers()
{
    return view.viewProviders;
}

Scene2DRenderer &CanvasEditPort::renderer()
{
    return view.renderer;
}

ViewProvider *CanvasEditPort::makeProvider(DocumentObject *object)
{
    return view.makeViewProviderForObject(object);
}

// Destroys the providers it is given but does not itself take their entries out of providers(); a
// caller must not leave dangling pointers there.
void CanvasEditPort::deleteProviders(const QList<ViewProvider *> &providers)
{
    ProviderTable::destroy(providers);
}

DocumentObject *CanvasEditPort::selectionTargetFor(DocumentObject *object) const
{
    return view.selectionTargetFor(object);
}

// Goes through setSelectedObjects with an empty list, so clearing takes the same path as any other
// change of selection.
void CanvasEditPort::clearSelection()
{
    view.setSelectedObjects({});
}

// The banner is brought up to date before the signal goes out, so directly connected slots find it
// matching the new levels.
void CanvasEditPort::levelsChanged()
{
    view.updateEditBanner();
    Q_EMIT view.containerEditModeChanged();
    view.update();
}

// Does the same refresh as levelsChanged but without containerEditModeChanged, since the edit mode
// is not reported as changed.
void CanvasEditPort::envelopeChanged()
{
    view.updateEditBanner();
    view.update();
}

void CanvasEditPort::repaint()
{
    view.update();
}

void CanvasEditPort::editAssetRequested(Asset *asset)
{
    Q_EMIT view.editAssetRequested(asset);
}

QObject *CanvasEditPort::receiver()
{
    return &view;
}

void Canvas2DView::pushEditContext(const EditContext &context)
{
    parts->editor.push(context);
}

void Canvas2DView::popEditContext()
{
    parts->editor.pop();
}

void Canvas2DView::exitContainerEdit()
{
    parts->editor.exitAll();
}

// Picks one kind of session to finish, in the order camera edit, crop edit, container edit. If a
// crop edit runs while container levels are open, this call finishes the crop and does not reach
// exitContainerEdit. With nothing open it returns before editDone is emitted.
void Canvas2DView::finishEditSession()
{
    if (!parts->viewportViewEdit.cameraViewport().isNull())
        finishViewportCameraEdit(true);
    else if (!parts->viewportViewEdit.cropViewport().isNull())
        finishViewportCropEdit(true);
    else if (!editStack.isEmpty())
        exitContainerEdit();
    else
        return;
    Q_EMIT editDone();
}

void Canvas2DView::enterAssetEditMode(VRO::Asset *asset, Actor *actor)
{
    parts->editor.enterAsset(asset, actor);
}

void Canvas2DView::enterAssetEdit(VRO::Asset *asset)
{
    enterAssetEditMode(asset, pickRepresentativeActor(asset));
}

void Canvas2DView::enterGroupEditMode(SceneGroup *group)
{
    parts->editor.enterGroup(group);
}

void Canvas2DView::enterContainerFromDoubleClick(DocumentObject *container)
{
    parts->editor.enterFromDoubleClick(container);
}

void Canvas2DView::descendIntoContainer(DocumentObject *container)
{
    parts->editor.descendInto(container);
}

bool Canvas2DView::handleContainerDoubleClick(DocumentObject *hit)
{
    return parts->editor.handleDoubleClick(hit);
}

bool Canvas2DView::isEnterableContainer(const DocumentObject *object) const
{
    return parts->editor.isEnterable(object);
}

DocumentObject *Canvas2DView::enterableContainerForHit(DocumentObject *hit)
{
    return parts->editor.enterableForHit(hit);
}

// Null without a document or when the hit test finds nothing; otherwise the editor decides which
// container, if any, the hit object leads into.
DocumentObject *Canvas2DView::enterableContainerAt(const QPointF &world)
{
    if (!document)
        return nullptr;
    const UniqueId id = hitTest(world);
    if (id.isNull())
        return nullptr;
    return enterableContainerForHit(document->objectById(id));
}

void Canvas2DView::unwindEditStackForRemoval(const UniqueId &id)
{
    parts->editor.unwindForRemoval(id);
}

void Canvas2DView::adoptIntoEditContainer(const QList<DocumentObject *> &objects, bool joinLastTransaction)
{
    parts->editor.adopt(objects, joinLastTransaction);
}

VRO::Asset *Canvas2DView::assetBeingEdited() const
{
    return parts->editStack.editedAsset();
}

// A viewport view edit takes precedence over the container path, and camera over crop, the same
// order as in finishEditSession.
QString Canvas2DView::containerEditBreadcrumb() const
{
    const UniqueId cropped = parts->viewportViewEdit.cropViewport();
    if (!parts->viewportViewEdit.cameraViewport().isNull())
        return tr("Editing: Viewport View (camera)");
    if (!cropped.isNull()) {
        const auto *viewport = document ? qobject_cast<Viewport *>(document->objectById(cropped)) : nullptr;
        // The comparison ignores case, so "3D" and "3d" both give the crop text. Another source
        // kind, or a viewport that can't be found, gives the plain text.
        if (viewport && viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0)
            return tr("Editing: Viewport View (crop)");
        return tr("Editing: Viewport View");
    }
    return parts->editor.breadcrumb();
}

EditBanner &Canvas2DView::editBanner()
{
    return parts->editBanner;
}

void Canvas2DView::updateEditBanner()
{
    const bool viewEdit = parts->viewportViewEdit.active();
    // The banner serves both kinds of editing, so it is hidden when neither is going on.
    if (editStack.isEmpty() && !viewEdit) {
        parts->editBanner.hide();
        return;
    }
    // The label names the mode to switch to: "Crop" during a camera edit, "Camera" otherwise. In a
    // pure container edit the label is still passed, but viewEdit is false and so no switch is
    // offered.
    parts->editBanner.show(overlayHost ? overlayHost : this, containerEditBreadcrumb(),
                           parts->viewportViewEdit.cameraViewport().isNull() ? tr("Camera") : tr("Crop"),
                           viewEdit && parts->viewportEditFlow.switchOffered());
    updateViewportEditHint();
    // Placed last, once the banner's text and the hint have been set.
    positionEditBanner();
}

// Tests the same condition as updateEditBanner, so it can be called at any time and does nothing
// while no edit is open. The host must be chosen as it is there, overlayHost or else the view, or
// the position would refer to another widget.
void Canvas2DView::positionEditBanner()
{
    if (editStack.isEmpty() && !parts->viewportViewEdit.active())
        return;
    parts->editBanner.position(overlayHost ? overlayHost : this);
}

} // namespace VRO
