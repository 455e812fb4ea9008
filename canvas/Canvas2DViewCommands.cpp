#include "canvas/Canvas2DView.h"

#include "canvas/CanvasNewObjects.h"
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

DesignLayer *layerOf(const SceneObject *object)
{
    return qobject_cast<DesignLayer *>(object->designLayerLink().linkedObject());
}

} // namespace

// Objects on locked layers take part in no command, even when selected by
// other means than a click.
QList<DocumentObject *> Canvas2DView::commandSelection() const
{
    QList<DocumentObject *> objects = selectedObjects();
    objects.removeIf([](DocumentObject *o) {
        const auto *s = qobject_cast<SceneObject *>(o);
        return s && s->isOnLockedDesignLayer();
    });
    // The selection is a set: document order keeps group member order and
    // every command's result independent of hashing.
    if (objects.size() > 1 && document) {
        QHash<const DocumentObject *, qsizetype> rank;
        const auto &all = document->objects();
        for (qsizetype i = 0; i < qsizetype(all.size()); ++i)
            rank.insert(all[size_t(i)].get(), i);
        std::stable_sort(objects.begin(), objects.end(),
                         [&](DocumentObject *a, DocumentObject *b) { return rank.value(a) < rank.value(b); });
    }
    return objects;
}

bool Canvas2DView::buildDesignLayerMaps(LayerObjectMap &selectedPerLayer, LayerObjectMap &allPerLayer) const
{
    if (!document)
        return false;
    for (DocumentObject *o : commandSelection())
        if (auto *s = qobject_cast<SceneObject *>(o))
            if (DesignLayer *layer = layerOf(s))
                selectedPerLayer[layer].push_back(s);
    if (selectedPerLayer.empty())
        return false;
    for (const auto &owned : document->objects())
        if (auto *s = qobject_cast<SceneObject *>(owned.get()))
            if (DesignLayer *layer = layerOf(s); layer && selectedPerLayer.count(layer))
                allPerLayer[layer].push_back(s);
    return true;
}

Canvas2DView::SheetScopeMap Canvas2DView::buildSheetStackScopes() const
{
    SheetScopeMap scopes;
    if (!document)
        return scopes;
    for (DocumentObject *o : commandSelection()) {
        auto *s = qobject_cast<SceneObject *>(o);
        if (!s || s->designLayerLink().linkedObject())
            continue;
        auto *sheet = qobject_cast<GeneralSceneDescription *>(document->containerOf(s));
        if (!sheet || sheet->usesDesignOrganization())
            continue;
        DocumentObject *parent = s->parentGroupLink().linkedObject();
        scopes[parent ? parent : sheet].first.push_back(s);
    }
    for (auto &[key, lists] : scopes) {
        if (auto *group = qobject_cast<SceneGroup *>(key)) {
            for (DocumentObject *child : group->childrenLink().linkedObjects())
                if (auto *s = qobject_cast<SceneObject *>(child))
                    lists.second.push_back(s);
        } else if (auto *sheet = qobject_cast<GeneralSceneDescription *>(key)) {
            for (DocumentObject *member : sheet->objectsLink().linkedObjects())
                if (auto *s = qobject_cast<SceneObject *>(member); s && !s->parentGroupLink().linkedObject())
                    lists.second.push_back(s);
        }
    }
    return scopes;
}

void Canvas2DView::applyStackOp(const QString &label, LayerStackOp layerOp, ScopeStackOp scopeOp)
{
    if (!document)
        return;
    LayerObjectMap selectedPerLayer;
    LayerObjectMap allPerLayer;
    buildDesignLayerMaps(selectedPerLayer, allPerLayer);
    const SheetScopeMap scopes = buildSheetStackScopes();
    if (selectedPerLayer.empty() && scopes.empty())
        return;
    document->openTransaction(label);
    for (const auto &[layer, selected] : selectedPerLayer)
        (layer->*layerOp)(allPerLayer[layer], selected);
    for (const auto &[key, lists] : scopes)
        scopeOp(lists.second, lists.first);
    document->commitTransaction();
    update();
}

void Canvas2DView::stackBringToFront()
{
    applyStackOp(tr("Bring to Front"), &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong);
}

void Canvas2DView::stackBringForward()
{
    applyStackOp(tr("Bring Forward"), &DesignLayer::bringForward, &DesignLayer::bringForwardAmong);
}

void Canvas2DView::stackSendBackward()
{
    applyStackOp(tr("Send Backward"), &DesignLayer::sendBackward, &DesignLayer::sendBackwardAmong);
}

void Canvas2DView::stackSendToBack()
{
    applyStackOp(tr("Send to Back"), &DesignLayer::sendToBack, &DesignLayer::sendToBackAmong);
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

QSize Canvas2DView::flattenImageSize(double width, double height)
{
    constexpr double pixelsPerUnit = 1.9685039370078745;
    constexpr double limit = 4096.0;
    double w = width * pixelsPerUnit;
    double h = height * pixelsPerUnit;
    if (w > limit || h > limit) {
        const double factor = std::min(limit / w, limit / h);
        w *= factor;
        h *= factor;
    }
    const auto side = [](double v) { return int(std::clamp(std::ceil(v), 1.0, 4096.0)); };
    return {side(w), side(h)};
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
    const QImage image = renderer.rasterize(bounds, flattenImageSize(bounds.width(), bounds.height()),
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
