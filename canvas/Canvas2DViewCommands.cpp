/*
 * Carries out the canvas commands that act on the selection: restacking, grouping, releasing a
 * clip, deleting and flattening to an image. A command first resolves its objects through
 * commandSelection, then has SelectionCommands or Ops work out or make the document change, and
 * last brings the view providers, the selection and the picture into line with it. View providers
 * are found by object id, so the order of document change and provider change matters in grouping,
 * ungrouping and deleting. Without a document the commands do nothing.
 */
#include "canvas/Canvas2DView.h"

#include "canvas/CanvasNewObjects.h"
#include "canvas/CanvasParts.h"
#include "canvas/SelectionCommands.h"
#include "canvas/SelectionModel.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "ops/DeletionOps.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/DesignLayer.h"
#include "storage/DocumentAssetStore.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace VRO {

// Gives a new object its place by one of two routes. An object that is already a member of the
// active container, where that container does not use design organisation, is just told of its
// assignment; explicitLayer is then ignored and no layer, object type or department is applied.
// Otherwise it gets layer and type first, then the active department. The document must not be
// null.
void organiseNewObject(Document *document, SceneObject *object, DocumentObject *explicitLayer)
{
    DocumentObject *container = document->activeContainer();
    if (container && !container->usesDesignOrganization() && container->containsMember(object)) {
        object->onAssignedToContainer();
        return;
    }
    document->applyDesignLayerAndObjectType(object, explicitLayer, nullptr);
    document->applyActiveDepartment(object);
}

namespace {

// The selection a command acts on (see SelectionCommands).
QList<DocumentObject *> commandSelection(const Canvas2DView &view)
{
    // A null document gives an empty list, so a caller may ask for the selection before it has
    // checked the document itself.
    return view.document ? SelectionCommands::commandObjects(*view.document, view.selectedObjects()) : QList<DocumentObject *>();
}

// Restacks in one undo step; false when nothing was restacked.
bool restack(Document *document, const QList<DocumentObject *> &objects, const QString &label,
             SelectionCommands::LayerStackOp layerOp, SelectionCommands::ScopeStackOp scopeOp)
{
    return document && SelectionCommands::applyStack(*document, objects, label, layerOp, scopeOp);
}

} // namespace

// The four stacking commands differ in their undo label and in the pair of DesignLayer operations
// they pass. Both operations of a pair must move objects the same way, because applyStack receives
// them together under one label. The repaint is skipped when nothing moved.
void Canvas2DView::stackBringToFront()
{
    if (restack(document, commandSelection(*this), tr("Bring to Front"), &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong))
        update();
}

void Canvas2DView::stackBringForward()
{
    if (restack(document, commandSelection(*this), tr("Bring Forward"), &DesignLayer::bringForward, &DesignLayer::bringForwardAmong))
        update();
}

void Canvas2DView::stackSendBackward()
{
    if (restack(document, commandSelection(*this), tr("Send Backward"), &DesignLayer::sendBackward, &DesignLayer::sendBackwardAmong))
        update();
}

void Canvas2DView::stackSendToBack()
{
    if (restack(document, commandSelection(*this), tr("Send to Back"), &DesignLayer::sendToBack, &DesignLayer::sendToBackAmong))
        update();
}

void Canvas2DView::groupSelection()
{
    SceneGroup *group = document ? SelectionCommands::group(*document, commandSelection(*this), tr("Group")) : nullptr;
    if (!group)
        return;
    // adoptChild lets go of the old parent's hold first.
    if (auto *groupProvider = qobject_cast<GroupViewProvider *>(viewProviders.value(group->id()))) {
        // Providers have to follow the new document structure. With A and B grouped as G inside P,
        // the providers of A and B go to G's provider here, and G's provider then goes to P's
        // below. Members without a provider are passed over.
        for (DocumentObject *m : group->childrenLink().linkedObjects())
            if (ViewProvider *p = m ? viewProviders.value(m->id()) : nullptr)
                groupProvider->adoptChild(p, true);
        if (DocumentObject *parentGroup = group->parentGroupLink().linkedObject())
            if (auto *parentProvider = qobject_cast<GroupViewProvider *>(viewProviders.value(parentGroup->id())))
                parentProvider->adoptChild(groupProvider, true);
    }
    // Reached even when the group has no provider, so the new group replaces its members as the
    // selection either way.
    setSelectedObjects({group});
}

void Canvas2DView::ungroupSelection()
{
    if (!document)
        return;
    const QList<SceneGroup *> groups = SelectionCommands::plainGroups(commandSelection(*this));
    if (groups.isEmpty())
        return;
    // Children are released before the document is changed, while the group pointers can still be
    // read for the ids that find their providers.
    for (SceneGroup *g : groups)
        if (auto *p = qobject_cast<GroupViewProvider *>(viewProviders.value(g->id())))
            p->releaseChildren();
    const QList<SceneGroup *> parents = SelectionCommands::ungroup(*document, groups, tr("Ungroup"));
    // The groups that ungroup returns need their providers to take up children again; with none
    // returned, just the repaint is left to do.
    if (!parents.isEmpty())
        adoptGroupChildren(parents);
    update();
}

void Canvas2DView::releaseClipOnSelection()
{
    if (document)
        SelectionCommands::releaseClip(*document, commandSelection(*this), tr("Release Clip"));
}

// Returns false when there is no document or nothing to delete, and true once the removal has run.
// The steps depend on their order: deselect, remove from the document, then take down the
// providers.
bool Canvas2DView::deleteSelection()
{
    if (!document)
        return false;
    const QList<DocumentObject *> objects = commandSelection(*this);
    if (objects.isEmpty())
        return false;
    lifecycle::Span span(QStringLiteral("delete"), QStringLiteral("selection=%1").arg(objects.size()));
    // Ids are collected instead of pointers because the steps after the removal still need to name
    // objects that have left the document.
    QList<UniqueId> ids;
    for (DocumentObject *o : objects)
        ids.append(o->id());
    // The expanded list, not the selection, drives both the removal and the provider clean-up, so
    // the two cover the same objects.
    const QList<UniqueId> expanded = Ops::expandDeletion(document, ids);

    // Goes through the view's own selection set, which may differ from the command's objects, and
    // does so while the providers still exist.
    for (const UniqueId &id : std::as_const(selection))
        if (ViewProvider *p = viewProviders.value(id))
            p->setSelected(false);
    selection.clear();
    parts->sharedSelection.clear();
    onSelectionChanged();

    // Keeps onObjectRemoved from running for single objects in the middle of the transaction; it
    // is called by hand further down. The connection must be restored afterwards, or the view
    // would miss later removals.
    disconnect(document, &Document::objectRemoved, this, &Canvas2DView::onObjectRemoved);
    document->openTransaction(tr("Delete Objects"));
    document->removeObjects(expanded);
    document->commitTransaction();
    connect(document, &Document::objectRemoved, this, &Canvas2DView::onObjectRemoved);

    // The deleted groups let go of their children in a pass of its own, before the first provider
    // is taken down, so the outcome does not hang on which of them goes first.
    for (const UniqueId &id : expanded)
        if (auto *group = qobject_cast<GroupViewProvider *>(viewProviders.value(id)))
            group->abandonChildren();
    // Runs backwards through the list: for an expanded list of G, A, B the handler sees B, then A,
    // then G.
    for (auto it = expanded.crbegin(); it != expanded.crend(); ++it)
        onObjectRemoved(*it);
    // Announced a second time because the first call came while the deleted objects were still in
    // the document.
    onSelectionChanged();
    update();
    return true;
}

// Works on exactly one SceneObject2D that has a render record with a real area. It renders the
// object, stores the picture as a PNG asset and then swaps the object for a rectangle showing it.
void Canvas2DView::flattenSelectionToImage()
{
    if (!document || !assetStore)
        return;
    const QList<DocumentObject *> objects = commandSelection(*this);
    if (objects.size() != 1)
        return;
    auto *source = qobject_cast<SceneObject2D *>(objects.first());
    if (!source)
        return;
    const Renderable2D *record = renderer.renderable(source->id(), false);
    if (!record)
        return;
    const QRectF bounds = record->worldBounds;
    // The negated comparison also turns away a NaN width or height, which a plain test for <= 0.0
    // would let through.
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return;
    // Rasterising the object's own record alone leaves out whatever overlaps
    // it without touching the other records' visibility.
    const QSet<UniqueId> only{source->id()};
    const QImage image = renderer.rasterize(bounds, SelectionCommands::flattenImageSize(bounds.width(), bounds.height()),
                                            Qt::transparent, &only);
    QByteArray png;
    {
        // The inner scope ends the buffer's life before its byte array is handed to the asset
        // store.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString assetId = assetStore->importImageData(png, source->label() + QStringLiteral(" (flattened)"));
    // A failed import leaves here before the document is touched, so the source object stays as it
    // was.
    if (assetId.isEmpty()) {
        update();
        return;
    }
    RectangleObject *rect =
        SelectionCommands::replaceWithImage(*document, source, bounds, assetId, tr("Flatten to Image"));
    // The rectangle is selected if the view already has a provider for it; otherwise the selection
    // is not set here.
    if (viewProviders.contains(rect->id()))
        setSelectedObjects({rect});
    update();
}

} // namespace VRO
