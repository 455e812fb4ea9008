/*
 * Passes picking calls and canvas state between the view and its parts, with no picking rules of
 * its own. The Canvas2DView methods forward to the one picker held in parts, so a change to what
 * can be hit or selected belongs there. CanvasPickPort offers the reverse view: read access to the
 * document, camera, selection, edit stack and provider table. Nothing is cached at this level, so
 * each answer reflects the canvas at the moment of the call.
 */
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

namespace VRO {

Document *CanvasPickPort::document() const
{
    return view.document;
}

double CanvasPickPort::zoom() const
{
    return view.camera.zoom;
}

UniqueId CanvasPickPort::paperRecord() const
{
    return parts.paper.recordId();
}

UniqueId CanvasPickPort::cropEditedViewport() const
{
    return parts.viewportViewEdit.cropViewport();
}

bool CanvasPickPort::outsideEditScope(const UniqueId &id) const
{
    return parts.editStack.outsideScope(id);
}

SceneGroup *CanvasPickPort::editedGroup() const
{
    return parts.editStack.editedGroup();
}

bool CanvasPickPort::hasProvider(const UniqueId &id) const
{
    return parts.providers.providers().contains(id);
}

GeneralSceneDescription *CanvasPickPort::shownContainer() const
{
    return view.contentContainer;
}

bool CanvasPickPort::paperwork() const
{
    return view.paperworkMode;
}

// Hands out the live set and not a copy, so a loop over it must not change the selection on the
// way.
const QSet<UniqueId> &CanvasPickPort::selectedIds() const
{
    return view.selection;
}

// Needs a document on the canvas, because the pointer is dereferenced to fetch the list.
const QList<UniqueId> &CanvasPickPort::sheetViewports() const
{
    return parts.sheetViewports.ids(*view.document);
}

bool Canvas2DView::isUntaggableType(const QString &typeName)
{
    return CanvasPicker::isUntaggableType(typeName);
}

UniqueId Canvas2DView::hitTest(const QPointF &world, UniqueId *blocked)
{
    return parts->picker.hitTest(world, blocked);
}

bool Canvas2DView::isBandUnselectable(const UniqueId &id) const
{
    return parts->picker.isBandUnselectable(id);
}

DocumentObject *Canvas2DView::selectionTargetFor(DocumentObject *object) const
{
    return parts->picker.selectionTargetFor(object);
}

bool Canvas2DView::isSelectableHere(const DocumentObject *object) const
{
    return parts->picker.isSelectableHere(object);
}

Viewport *Canvas2DView::selectedViewportAt(const QPointF &paper) const
{
    return parts->picker.selectedViewportAt(paper);
}

Viewport *Canvas2DView::viewportAtPaperPoint(const QPointF &paper) const
{
    return parts->picker.viewportAtPaperPoint(paper);
}

DocumentObject *Canvas2DView::pickTaggableObjectAt(const QPointF &paper)
{
    return parts->picker.pickTaggableObjectAt(paper);
}

SceneObject2D *Canvas2DView::fillTargetAt(const QPointF &world)
{
    return parts->picker.fillTargetAt(world);
}

Actor *Canvas2DView::pickRepresentativeActor(Asset *asset) const
{
    return parts->picker.pickRepresentativeActor(asset);
}

} // namespace VRO
