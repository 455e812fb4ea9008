// The context menu of the selection.
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/SelectTool.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace VRO {

Document *CanvasMenuHost::document() const
{
    return view.document;
}

void CanvasMenuHost::editViewportView(Viewport *viewport)
{
    view.beginViewportCameraEdit(viewport);
}

// Emits a signal of the view and does nothing more; the work is left to whoever is connected.
// Several of the menu actions below are passed on in this way.
void CanvasMenuHost::setUpViewport(Viewport *viewport)
{
    Q_EMIT view.viewportSetupRequested(viewport);
}

void CanvasMenuHost::repairAttachment(const UniqueId &id, int kind)
{
    view.owners().attachmentRepair.arm(id, kind);
}

void CanvasMenuHost::forceSelect(const UniqueId &id)
{
    view.forceSelectFiltered(id);
}

// Maps the menu's choices to the view's own stacking commands, so restacking from the menu has the
// same undo labels and repainting. The switch has no default, which lets a compiler warn when a
// new Stacking value is not handled.
void CanvasMenuHost::restack(SelectionMenu::Stacking stacking)
{
    switch (stacking) {
    case SelectionMenu::Stacking::ToFront:
        view.stackBringToFront();
        break;
    case SelectionMenu::Stacking::Forward:
        view.stackBringForward();
        break;
    case SelectionMenu::Stacking::Backward:
        view.stackSendBackward();
        break;
    case SelectionMenu::Stacking::ToBack:
        view.stackSendToBack();
        break;
    }
}

void CanvasMenuHost::group()
{
    view.groupSelection();
}

void CanvasMenuHost::ungroup()
{
    view.ungroupSelection();
}

void CanvasMenuHost::select(const QList<DocumentObject *> &objects)
{
    view.setSelectedObjects(objects);
}

void CanvasMenuHost::selectDetachedTags()
{
    view.selectDetachedDataTags();
}

void CanvasMenuHost::editAsset(Asset *asset)
{
    Q_EMIT view.editAssetRequested(asset);
}

void CanvasMenuHost::titleBlockPartMade(Asset *part, Actor *placed)
{
    Q_EMIT view.titleBlockPartCreated(part, placed);
}

void CanvasMenuHost::findInLibrary(const QString &key)
{
    Q_EMIT view.findInLibraryRequested(key);
}

void CanvasMenuHost::replaceSymbols(const QList<Actor *> &actors)
{
    Q_EMIT view.replaceSymbolRequested(actors);
}

void CanvasMenuHost::createViewport(const QPainterPath &outline, const QList<DocumentObject *> &objects)
{
    Q_EMIT view.createViewportRequested(outline, objects);
}

void CanvasMenuHost::clipToTopShape()
{
    view.clipSelectionToTopShape();
}

void CanvasMenuHost::releaseClip()
{
    view.releaseClipOnSelection();
}

// Settles the selection before showing the menu. With A and B selected, a right click on B keeps
// both, while one on C selects C alone. A click that hits nothing leaves the selection as it is.
void Canvas2DView::contextMenuEvent(QContextMenuEvent *event)
{
    // Filled in by hitTest through its pointer; it stays null when another tool is active and no
    // hit test is made.
    UniqueId filtered = UniqueId::createNull();
    if (document && (!activeTool || qobject_cast<SelectTool *>(activeTool))) {
        const QPointF world = camera.screenToWorld(QPointF(event->pos()));
        const UniqueId id = hitTest(world, &filtered);
        if (!id.isNull()) {
            DocumentObject *target = selectionTargetFor(document->objectById(id));
            // The selection target can differ from the object that was hit, so the scope and
            // membership tests use the target's id. An object outside the scope being edited does
            // not become selected by a right click.
            if (target && !parts->editStack.outsideScope(target->id()) && !selection.contains(target->id()))
                setSelectedObjects({target});
        }
    }
    // Accepted whether or not a menu appears, so Qt does not pass the event on to the parent
    // widget.
    event->accept();
    showSelectionContextMenu(event->globalPos(), filtered);
}

// Returns true just when a menu was shown. It is refused while a tool other than the select tool
// is active, when there is nothing to act on, and when the built menu has no entries.
bool Canvas2DView::showSelectionContextMenu(const QPoint &globalPos, const UniqueId &filteredHitId)
{
    if (activeTool && !qobject_cast<SelectTool *>(activeTool))
        return false;
    SelectionMenu::Over over;
    over.selected = selectedObjects();
    // The filtered hit is offered for forced selection if isBandUnselectable confirms it. That
    // alone is enough for a menu, even with an empty selection.
    if (!filteredHitId.isNull() && isBandUnselectable(filteredHitId))
        over.forceSelect = filteredHitId;
    if (over.selected.isEmpty() && over.forceSelect.isNull())
        return false;
    over.paperwork = paperworkMode;
    over.viewportViewEditing = parts->viewportViewEdit.active();
    over.container = contentContainer;
    const std::unique_ptr<QMenu> menu = SelectionMenu::build(over, parts->menuHost, this, window());
    if (menu->isEmpty())
        return false;
    // exec blocks until the menu closes, so the unique_ptr keeps the menu alive for as long as it
    // is in use and deletes it on return.
    menu->exec(globalPos);
    return true;
}

} // namespace VRO
