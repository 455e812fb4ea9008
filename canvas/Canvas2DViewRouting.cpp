// The canvas as its pointer and key routing sees it.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "canvas/CanvasHitTests.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/Document.h"
#include "tools/InputHintHub.h"
#include "tools/Tool.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace VRO {

Document *CanvasRouterPort::document() const
{
    return view.document;
}

Tool *CanvasRouterPort::tool() const
{
    return view.activeTool;
}

bool CanvasRouterPort::paperwork() const
{
    return view.paperworkMode;
}

bool CanvasRouterPort::hasPaper() const
{
    return view.paperProperties != nullptr;
}

const CanvasCamera &CanvasRouterPort::camera() const
{
    return view.camera;
}

bool CanvasRouterPort::onCanvas(const QPoint &pixel) const
{
    return view.rect().contains(pixel);
}

// Hovering or keyboard focus is enough, but a hidden canvas is not engaged even if it still has
// focus.
bool CanvasRouterPort::engaged() const
{
    return view.isVisible() && (view.underMouse() || view.hasFocus());
}

const CanvasInputActions &CanvasRouterPort::inputs() const
{
    return parts.inputs;
}

// Hands out the canvas's own band and not a copy: what the router does to it is what resolveBand
// reads later.
BandSelection &CanvasRouterPort::band()
{
    return parts.band;
}

CanvasPan &CanvasRouterPort::pan()
{
    return parts.pan;
}

CanvasGuides &CanvasRouterPort::guides()
{
    return parts.guides;
}

GradientHandles &CanvasRouterPort::gradientHandles()
{
    return parts.gradientHandles;
}

const ViewportViewEdit &CanvasRouterPort::viewEdit() const
{
    return parts.viewportViewEdit;
}

CanvasCursor &CanvasRouterPort::cursor()
{
    return parts.cursor;
}

CanvasNavigator &CanvasRouterPort::navigator()
{
    return parts.navigator;
}

SnapEngine &CanvasRouterPort::snapEngine()
{
    return view.snapEngine;
}

SnapMarker &CanvasRouterPort::snapMarker()
{
    return parts.snapMarker;
}

// A reference, so the router can set the lock in the view itself.
int &CanvasRouterPort::axisLock()
{
    return view.axisLock;
}

// Gives the event to the base widget's handler. The qualified calls bypass virtual dispatch, so an
// override in the canvas is not entered again. The casts are unchecked: the handler must fit the
// event's real type, for instance Move only with a QMouseEvent.
void CanvasRouterPort::passOn(QEvent *event, Handler handler)
{
    switch (handler) {
    case Handler::Press:
        view.QRhiWidget::mousePressEvent(static_cast<QMouseEvent *>(event));
        break;
    case Handler::DoubleClick:
        view.QRhiWidget::mouseDoubleClickEvent(static_cast<QMouseEvent *>(event));
        break;
    case Handler::Move:
        view.QRhiWidget::mouseMoveEvent(static_cast<QMouseEvent *>(event));
        break;
    case Handler::Release:
        view.QRhiWidget::mouseReleaseEvent(static_cast<QMouseEvent *>(event));
        break;
    case Handler::KeyPress:
        view.QRhiWidget::keyPressEvent(static_cast<QKeyEvent *>(event));
        break;
    case Handler::KeyRelease:
        view.QRhiWidget::keyReleaseEvent(static_cast<QKeyEvent *>(event));
        break;
    case Handler::Leave:
        view.QWidget::leaveEvent(event);
        break;
    }
}

void CanvasRouterPort::repaint()
{
    view.update();
}

void CanvasRouterPort::takeFocus()
{
    view.setFocus(Qt::MouseFocusReason);
}

// Refreshes what the active tool knows about the place under the pointer, and returns the viewport
// there. Null means either that no tool is active or that no viewport lies at this point.
Viewport *CanvasRouterPort::prepareToolContext(const QPointF &world)
{
    Tool *tool = view.activeTool;
    if (!tool)
        return nullptr;
    tool->viewportUnderCursor = view.viewportAtPaperPoint(world);
    // The callback captures this port, so the tool must not call it after the port is gone.
    tool->taggableObjectAt = [this](const QPointF &p) { return view.pickTaggableObjectAt(p); };
    return tool->viewportUnderCursor.data();
}

void CanvasRouterPort::refreshToolWarning()
{
    view.refreshToolWarning();
}

void CanvasRouterPort::withdrawHints()
{
    InputHintHub::instance().withdraw(&view);
}

// The optional keeps two cases apart: left empty, no viewport was given; holding null, the caller
// states that there is none at this point.
QPointF CanvasRouterPort::snap(const QPointF &world, bool commit, const QSet<UniqueId> *excluded,
                               std::optional<Viewport *> viewportAtWorld)
{
    return view.resolveSnap(world, commit, nullptr, excluded, viewportAtWorld);
}

QPointF CanvasRouterPort::axisSnap(const QPointF &world, bool commit)
{
    return view.resolveAxisSnap(world, commit);
}

QPointF CanvasRouterPort::axisLocked(const QPointF &world, bool commit)
{
    return view.applyAxisLock2D(world, commit);
}

void CanvasRouterPort::hideSnap()
{
    parts.snapping.hideMarker();
}

void CanvasRouterPort::armAcquire(const QPoint &pixel, const SnapEngine::SnapResult &result)
{
    view.armAcquireDwell(pixel, result);
}

void CanvasRouterPort::cancelAcquire()
{
    view.cancelAcquireDwell();
}

void CanvasRouterPort::clearAcquired()
{
    view.clearAcquiredPoints();
}

void CanvasRouterPort::refreshSnapPreview()
{
    view.refreshSnapPreviewAfterSettingChange();
}

UniqueId CanvasRouterPort::hitTest(const QPointF &world, UniqueId *blocked)
{
    return view.hitTest(world, blocked);
}

void CanvasRouterPort::reportBlocked(const UniqueId &id)
{
    view.reportViewModeBlockedClick(id);
}

DocumentObject *CanvasRouterPort::selectionTargetFor(DocumentObject *object) const
{
    return view.selectionTargetFor(object);
}

bool CanvasRouterPort::outsideEditScope(const UniqueId &id) const
{
    return parts.editStack.outsideScope(id);
}

// The selection is a set of ids, so this needs no look-up in the document.
bool CanvasRouterPort::isSelected(const UniqueId &id) const
{
    return view.selection.contains(id);
}

bool CanvasRouterPort::hasSelection() const
{
    return !view.selection.isEmpty();
}

QList<DocumentObject *> CanvasRouterPort::selectedObjects() const
{
    return view.selectedObjects();
}

void CanvasRouterPort::select(const QList<DocumentObject *> &objects)
{
    view.setSelectedObjects(objects);
}

// Turns the finished band into a selection. A click on the pressed object selects that object;
// otherwise the records in the rectangle are filtered and then removed from, added to or put in
// place of the selection.
void CanvasRouterPort::resolveBand()
{
    BandSelection &band = parts.band;
    // The mode is read before the band ends, so a Control band removes.
    const bool subtractive = band.mode() == BandSelection::Remove;
    const bool additive = band.mode() == BandSelection::Add;
    band.end();
    const QRectF rect = band.rect();
    const bool crossing = band.crossing(view.camera);
    Document *document = view.document;
    // A press that stayed a click selects just the object it began on, whatever the band's mode.
    // If that object has left the document, the selection stays as it was.
    if (document && !band.pressedOn().isNull() && band.isClick(view.camera)) {
        if (DocumentObject *locked = document->objectById(band.pressedOn()))
            view.setSelectedObjects({locked});
        return;
    }
    // A band without width or height leaves the selection alone, unlike a real band over empty
    // space, which clears it in the replacing mode.
    if (!document || !(rect.width() > 0.0) || !(rect.height() > 0.0))
        return;
    QList<UniqueId> qualifying;
    // The index narrows the search to records near the rectangle; the exact test follows below.
    for (const UniqueId &id : view.renderer.spatialIndex.query(rect)) {
        // The paper has a record of its own and must not be caught by a band drawn across it.
        if (id == parts.paper.recordId())
            continue;
        const Renderable2D *r = view.renderer.renderable(id, false);
        if (!r || !r->isShown() || r->isChrome || r->pickExcluded)
            continue;
        // A crossing band takes what its rectangle touches with visible ink, the other kind only
        // what lies wholly inside. For a band from 0 to 100, an object from 90 to 120 can be taken
        // by crossing but not by enclosing.
        const bool inside = crossing ? hit::bandHitsVisibleInk(*r, rect, view.camera.zoom)
                                     : hit::rectContainsRect(rect, r->worldBounds);
        // The lock is tested on the object and on its selection target, so an unlocked object
        // cannot bring a locked target into the selection.
        if (inside && !view.isBandUnselectable(id) && !parts.editStack.outsideScope(id)
            && !lockedOnPlan(document->objectById(id))
            && !lockedOnPlan(view.selectionTargetFor(document->objectById(id))))
            qualifying.append(id);
    }
    // Removing keeps the remaining objects in their order; if nothing qualified, the same
    // selection is set again.
    if (subtractive) {
        QList<DocumentObject *> kept;
        for (DocumentObject *o : view.selectedObjects())
            if (!qualifying.contains(o->id()))
                kept.append(o);
        view.setSelectedObjects(kept);
        return;
    }
    // Adding starts from the present selection and replacing from an empty list, so a replacing
    // band that caught nothing deselects everything.
    QList<DocumentObject *> list = additive ? view.selectedObjects() : QList<DocumentObject *>();
    for (const UniqueId &id : std::as_const(qualifying)) {
        DocumentObject *target = view.selectionTargetFor(document->objectById(id));
        // Several records can lead to one target, and in adding mode it may be selected already.
        // Three records with the same target add one entry.
        if (target && !list.contains(target))
            list.append(target);
    }
    view.setSelectedObjects(list);
}

bool CanvasRouterPort::deleteSelection()
{
    return view.deleteSelection();
}

void CanvasRouterPort::runCommand(CanvasPointerRouter::KeyCommand command)
{
    using Command = CanvasPointerRouter::KeyCommand;
    // There is no default branch, so compilers that check enum switches can point out a command
    // without a case.
    switch (command) {
    case Command::Group:
        view.groupSelection();
        break;
    case Command::Ungroup:
        view.ungroupSelection();
        break;
    case Command::BringToFront:
        view.stackBringToFront();
        break;
    case Command::BringForward:
        view.stackBringForward();
        break;
    case Command::SendBackward:
        view.stackSendBackward();
        break;
    case Command::SendToBack:
        view.stackSendToBack();
        break;
    }
}

Viewport *CanvasRouterPort::viewportAt(const QPointF &paper) const
{
    return view.viewportAtPaperPoint(paper);
}

Viewport *CanvasRouterPort::selectedViewportAt(const QPointF &paper) const
{
    return view.selectedViewportAt(paper);
}

void CanvasRouterPort::ensureViewportEditSelection()
{
    view.ensureViewportEditSelection();
}

bool CanvasRouterPort::beginCameraEdit(Viewport *viewport)
{
    return view.beginViewportCameraEdit(viewport);
}

void CanvasRouterPort::finishCameraEdit(bool commit)
{
    view.finishViewportCameraEdit(commit);
}

void CanvasRouterPort::finishCropEdit(bool commit)
{
    view.finishViewportCropEdit(commit);
}

void CanvasRouterPort::cancelViewEdit()
{
    view.cancelViewportViewEdit();
}

void CanvasRouterPort::updateViewEditHint()
{
    view.updateViewportEditHint();
}

bool CanvasRouterPort::duplicating() const
{
    return parts.quickDuplicate.active();
}

void CanvasRouterPort::duplicateFollow(const QPointF &world)
{
    view.updateQuickDuplicate(world);
}

void CanvasRouterPort::duplicateDrop()
{
    parts.quickDuplicate.drop();
}

void CanvasRouterPort::duplicateCancel()
{
    view.cancelQuickDuplicate();
}

bool CanvasRouterPort::repairArmed() const
{
    return parts.attachmentRepair.armed();
}

// Repaints only when repairAt reports success. The viewport passed along may be null if the point
// lies outside them all.
void CanvasRouterPort::repairAt(const QPointF &paper)
{
    if (parts.attachmentRepair.repairAt(view.document, view.viewportAtPaperPoint(paper), paper))
        view.update();
}

// The event is accepted only when text editing took the press. On false it is left untouched, and
// the caller can route it further.
bool CanvasRouterPort::pressTextEditing(QMouseEvent *event, const QPointF &world)
{
    if (!parts.textEditing.press(event->button(), world, view.activeTool))
        return false;
    event->accept();
    return true;
}

bool CanvasRouterPort::editTextOf(const UniqueId &hit, const QPointF &world)
{
    // An id without a provider gives null here, and the cast passes null through, so unknown ids
    // and objects that are not text both end in false.
    auto *text = qobject_cast<TextViewProvider *>(view.viewProviders.value(hit));
    if (!text)
        return false;
    // Passes the address of the caller's point, which is valid only for the duration of this call.
    parts.textEditing.start(text, &world);
    return true;
}

// Needs a document on the canvas, because the id is looked up in it without a test.
bool CanvasRouterPort::enterContainerOf(const UniqueId &hit)
{
    return view.handleContainerDoubleClick(view.document->objectById(hit));
}

// Gives -1 when no handles are shown; dragGradientHandle ignores negative values.
int CanvasRouterPort::gradientHandleAt(const QPointF &world) const
{
    return view.gradientHandleHitTest(world);
}

void CanvasRouterPort::dragGradientHandle(int handle, const QPointF &world)
{
    view.gradientHandleDrag(handle, world);
}

// Reads the same edit stack that outsideEditScope asks, so the two agree on whether a container is
// being edited.
bool CanvasRouterPort::containerEditOpen() const
{
    return !view.editStack.isEmpty();
}

void CanvasRouterPort::popEditContext()
{
    view.popEditContext();
}

// Emitted on the view, so listeners connect to the canvas and need not know of this port; the
// three methods below do the same.
void CanvasRouterPort::selectToolRequested()
{
    Q_EMIT view.selectToolRequested();
}

void CanvasRouterPort::editDone()
{
    Q_EMIT view.editDone();
}

void CanvasRouterPort::viewMoved()
{
    Q_EMIT view.viewTransformChanged();
}

void CanvasRouterPort::overlayChanged()
{
    Q_EMIT view.overlayChanged();
}

} // namespace VRO
