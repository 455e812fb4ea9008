#include "canvas/Canvas2DView.h"

#include "canvas/CanvasNewObjects.h"
#include "canvas/SelectionCommands.h"
#include "canvas/SelectionModel.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "ops/DeletionOps.h"
#include "ops/GroupPlacement.h"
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

// Restacks in one undo step; false when nothing was restacked.
bool restack(Document *document, const QList<DocumentObject *> &objects, const QString &label,
             SelectionCommands::LayerStackOp layerOp, SelectionCommands::ScopeStackOp scopeOp)
{
    return document && SelectionCommands::applyStack(*document, objects, label, layerOp, scopeOp);
}

} // namespace

QList<DocumentObject *> Canvas2DView::commandSelection() const
{
    return document ? SelectionCommands::commandObjects(*document, selectedObjects()) : QList<DocumentObject *>();
}

void Canvas2DView::stackBringToFront()
{
    if (restack(document, commandSelection(), tr("Bring to Front"), &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong))
        update();
}

void Canvas2DView::stackBringForward()
{
    if (restack(document, commandSelection(), tr("Bring Forward"), &DesignLayer::bringForward, &DesignLayer::bringForwardAmong))
        update();
}

void Canvas2DView::stackSendBackward()
{
    if (restack(document, commandSelection(), tr("Send Backward"), &DesignLayer::sendBackward, &DesignLayer::sendBackwardAmong))
        update();
}

void Canvas2DView::stackSendToBack()
{
    if (restack(document, commandSelection(), tr("Send to Back"), &DesignLayer::sendToBack, &DesignLayer::sendToBackAmong))
        update();
}

void Canvas2DView::groupSelection()
{
    if (!document)
        return;
    QList<SceneObject *> members;
    for (DocumentObject *o : commandSelection())
        if (auto *s = qobject_cast<SceneObject *>(o))
            members.append(s);
    if (members.size() < 2)
        return;
    DocumentObject *commonParent = members.first()->parentGroupLink().linkedObject();
    for (SceneObject *m : std::as_const(members))
        if (m->parentGroupLink().linkedObject() != commonParent)
            return;
    auto *parentGroup = qobject_cast<SceneGroup *>(commonParent);

    document->openTransaction(tr("Group"));
    const glm::dvec3 centre = Ops::groupCentre(members, parentGroup);
    auto *group = createInActiveContainer<SceneGroup>(document);
    organiseNewObject(document, group, nullptr);
    group->setLocation(centre);
    if (parentGroup) {
        group->parentGroupLink().setLink(parentGroup);
        parentGroup->childrenLink().addLink(group);
    }
    Ops::placeInGroup(members, centre);
    for (SceneObject *m : std::as_const(members)) {
        if (parentGroup)
            parentGroup->childrenLink().removeLink(m);
        m->parentGroupLink().setLink(group);
        group->childrenLink().addLink(m);
    }
    document->commitTransaction();

    // adoptChild lets go of the old parent's hold first.
    if (auto *groupProvider = qobject_cast<GroupViewProvider *>(viewProviders.value(group->id()))) {
        for (SceneObject *m : std::as_const(members))
            if (ViewProvider *p = viewProviders.value(m->id()))
                groupProvider->adoptChild(p, true);
        if (parentGroup)
            if (auto *parentProvider = qobject_cast<GroupViewProvider *>(viewProviders.value(parentGroup->id())))
                parentProvider->adoptChild(groupProvider, true);
    }
    setSelectedObjects({group});
}

void Canvas2DView::ungroupSelection()
{
    if (!document)
        return;
    QList<SceneGroup *> groups;
    for (DocumentObject *o : commandSelection())
        if (o->typeName() == QLatin1String("SceneGroup"))
            if (auto *g = qobject_cast<SceneGroup *>(o))
                groups.append(g);
    if (groups.isEmpty())
        return;
    for (SceneGroup *g : std::as_const(groups))
        if (auto *p = qobject_cast<GroupViewProvider *>(viewProviders.value(g->id())))
            p->releaseChildren();

    document->openTransaction(tr("Ungroup"));
    QList<SceneGroup *> parents;
    for (SceneGroup *g : std::as_const(groups)) {
        auto *parent = qobject_cast<SceneGroup *>(g->parentGroupLink().linkedObject());
        if (parent && !parents.contains(parent))
            parents.append(parent);
        const std::vector<DocumentObject *> children = g->childrenLink().linkedObjects();
        for (DocumentObject *child : children) {
            auto *so = qobject_cast<SceneObject *>(child);
            if (!so)
                continue;
            Ops::placeOutOfGroup(*g, so);
            if (parent) {
                so->parentGroupLink().setLink(parent);
                parent->childrenLink().addLink(so);
            } else {
                so->parentGroupLink().clearLink();
            }
        }
        if (parent)
            parent->childrenLink().removeLink(g);
        document->removeObject(g->id());
    }
    document->commitTransaction();
    if (!parents.isEmpty())
        adoptGroupChildren(parents);
    update();
}

void Canvas2DView::releaseClipOnSelection()
{
    if (!document)
        return;
    QList<SceneObject2D *> clipped;
    for (DocumentObject *o : commandSelection())
        if (auto *s = qobject_cast<SceneObject2D *>(o); s && !s->appearance().fillClip.value().isEmpty())
            clipped.append(s);
    if (clipped.isEmpty())
        return;
    document->openTransaction(tr("Release Clip"));
    for (SceneObject2D *s : std::as_const(clipped))
        s->appearance().fillClip.setValue(QString());
    document->commitTransaction();
}

bool Canvas2DView::deleteSelection()
{
    if (!document)
        return false;
    const QList<DocumentObject *> objects = commandSelection();
    if (objects.isEmpty())
        return false;
    lifecycle::Span span(QStringLiteral("delete"), QStringLiteral("selection=%1").arg(objects.size()));
    QList<UniqueId> ids;
    for (DocumentObject *o : objects)
        ids.append(o->id());
    const QList<UniqueId> expanded = Ops::expandDeletion(document, ids);

    for (const UniqueId &id : std::as_const(selection))
        if (ViewProvider *p = viewProviders.value(id))
            p->setSelected(false);
    selection.clear();
    clearSharedModel();
    onSelectionChanged();

    disconnect(document, &Document::objectRemoved, this, &Canvas2DView::onObjectRemoved);
    document->openTransaction(tr("Delete Objects"));
    document->removeObjects(expanded);
    document->commitTransaction();
    connect(document, &Document::objectRemoved, this, &Canvas2DView::onObjectRemoved);

    for (const UniqueId &id : expanded)
        if (auto *group = qobject_cast<GroupViewProvider *>(viewProviders.value(id)))
            group->abandonChildren();
    for (auto it = expanded.crbegin(); it != expanded.crend(); ++it)
        onObjectRemoved(*it);
    onSelectionChanged();
    update();
    return true;
}

void Canvas2DView::flattenSelectionToImage()
{
    if (!document || !assetStore)
        return;
    const QList<DocumentObject *> objects = commandSelection();
    if (objects.size() != 1)
        return;
    auto *source = qobject_cast<SceneObject2D *>(objects.first());
    if (!source)
        return;
    const Renderable2D *record = renderer.renderable(source->id(), false);
    if (!record)
        return;
    const QRectF bounds = record->worldBounds;
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return;
    // Rasterising the object's own record alone leaves out whatever overlaps
    // it without touching the other records' visibility.
    const QSet<UniqueId> only{source->id()};
    const QImage image = renderer.rasterize(bounds, SelectionCommands::flattenImageSize(bounds.width(), bounds.height()),
                                            Qt::transparent, &only);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString assetId = assetStore->importImageData(png, source->label() + QStringLiteral(" (flattened)"));
    if (assetId.isEmpty()) {
        update();
        return;
    }
    document->openTransaction(tr("Flatten to Image"));
    auto *rect = createInActiveContainer<RectangleObject>(document);
    organiseNewObject(document, rect, source->designLayerLink().linkedObject());
    const QPointF centre = bounds.center();
    rect->setLocation({centre.x(), centre.y(), source->location().z});
    rect->setCorner1({-bounds.width() / 2.0, -bounds.height() / 2.0, 0.0});
    rect->setCorner2({bounds.width() / 2.0, bounds.height() / 2.0, 0.0});
    rect->appearance().fillType.setValue(1);
    rect->appearance().fillTextureId.setValue(assetId);
    rect->appearance().strokeWidth.setValue(0.0);
    document->removeObject(source->id());
    document->commitTransaction();
    if (viewProviders.contains(rect->id()))
        setSelectedObjects({rect});
    update();
}

} // namespace VRO
