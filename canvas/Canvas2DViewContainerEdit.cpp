#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "render2d/Renderable2D.h"
#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"

#include <cmath>

namespace VRO {

namespace {

constexpr int kMaxNesting = 64;

QTransform placementOf(const SceneObject *object)
{
    return object ? planTransformOf(object->worldTransform()) : QTransform();
}

Asset *assetOf(const DocumentObject *object)
{
    const auto *actor = qobject_cast<const Actor *>(object);
    return actor ? qobject_cast<Asset *>(actor->assetDef().linkedObject()) : nullptr;
}

// Maps an object's own placement into the container's frame: location,
// rotation and scale alike, so that it stays put on screen.
void mapPlacementInto(SceneObject *object, const QTransform &container)
{
    const double sx = std::hypot(container.m11(), container.m12());
    const double theta = std::atan2(container.m12(), container.m11());
    const double sy = sx > 0.0 ? container.determinant() / sx : 0.0;
    const glm::dvec3 l = object->location();
    const QPointF local = container.inverted().map(QPointF(l.x, l.y));
    object->setLocation({local.x(), local.y(), l.z});
    const glm::dvec3 r = object->rotation();
    object->setRotation({r.x, r.y, r.z - theta});
    if (sx != 0.0 && sy != 0.0) {
        const glm::dvec3 k = object->scale();
        object->setScale({k.x / sx, k.y / sy, k.z});
    }
}

} // namespace

void Canvas2DView::pushEditContext(const EditContext &context)
{
    setSelectedObjects({});
    editStack.append(context);
    if (editStack.last().kind == EditContext::Asset)
        buildAssetEditChildren();
    afterEditStackChange();
}

void Canvas2DView::popEditContext()
{
    if (editStack.isEmpty())
        return;
    dropTopEditContext();
    afterEditStackChange();
}

void Canvas2DView::dropTopEditContext()
{
    setSelectedObjects({});
    const EditContext top = editStack.takeLast();
    for (const QMetaObject::Connection &c : top.connections)
        disconnect(c);
    for (const UniqueId &id : top.childProviderIds) {
        ViewProvider *p = viewProviders.take(id);
        if (!p)
            continue;
        if (GroupViewProvider *group = p->parentGroup())
            group->abandonChild(p);
        // A group's own children must not keep pointing at it.
        deleteProviders({p});
    }
}

void Canvas2DView::afterEditStackChange()
{
    if (!editStack.isEmpty() && document)
        recomputeEditEnvelope();
    else
        clearEditEnvelope();
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    update();
}

void Canvas2DView::exitContainerEdit()
{
    while (!editStack.isEmpty())
        popEditContext();
}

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
    if (!asset || !document)
        return;
    exitContainerEdit();
    EditContext c;
    c.kind = EditContext::Asset;
    c.asset = asset;
    c.actor = actor;
    c.containerId = asset->id();
    c.actorId = actor ? actor->id() : UniqueId::createNull();
    c.transform = actor ? placementOf(actor) : QTransform();
    pushEditContext(c);
}

void Canvas2DView::enterAssetEdit(VRO::Asset *asset)
{
    enterAssetEditMode(asset, pickRepresentativeActor(asset));
}

void Canvas2DView::enterGroupEditMode(SceneGroup *group)
{
    if (!group || !document)
        return;
    exitContainerEdit();
    EditContext c;
    c.kind = EditContext::Group;
    c.group = group;
    c.containerId = group->id();
    c.transform = placementOf(group);
    pushEditContext(c);
}

void Canvas2DView::enterContainerFromDoubleClick(DocumentObject *container)
{
    if (!container)
        return;
    if (qobject_cast<Actor *>(container)) {
        if (Asset *asset = assetOf(container))
            Q_EMIT editAssetRequested(asset);
        return;
    }
    if (auto *group = qobject_cast<SceneGroup *>(container))
        enterGroupEditMode(group);
}

void Canvas2DView::descendIntoContainer(DocumentObject *container)
{
    if (editStack.isEmpty() || !container || !document)
        return;
    EditContext c;
    if (auto *actor = qobject_cast<Actor *>(container)) {
        Asset *asset = assetOf(actor);
        if (!asset)
            return;
        c.kind = EditContext::Asset;
        c.asset = asset;
        c.actor = actor;
        c.containerId = asset->id();
        c.actorId = actor->id();
        c.transform = placementOf(actor);
    } else if (auto *group = qobject_cast<SceneGroup *>(container)) {
        c.kind = EditContext::Group;
        c.group = group;
        c.containerId = group->id();
        c.transform = placementOf(group);
    } else {
        return;
    }
    pushEditContext(c);
}

bool Canvas2DView::handleContainerDoubleClick(DocumentObject *hit)
{
    if (!document || !hit)
        return false;
    DocumentObject *container = enterableContainerForHit(hit);
    if (!container)
        return false;
    if (editStack.isEmpty())
        enterContainerFromDoubleClick(container);
    else
        descendIntoContainer(container);
    return true;
}

bool Canvas2DView::isEnterableContainer(const DocumentObject *object) const
{
    if (!object)
        return false;
    const QString type = object->typeName();
    if (type == QLatin1String("Actor"))
        return true;
    if (!qobject_cast<const SceneGroup *>(object))
        return false;
    static const QStringList composites{
        QStringLiteral("LeaderObject"),      QStringLiteral("DimensionLinearObject"),
        QStringLiteral("DimensionAlignedObject"), QStringLiteral("DimensionRadiusObject"),
        QStringLiteral("SoftGoodsObject"),   QStringLiteral("StageObject"),
        QStringLiteral("RigMemberObject"),   QStringLiteral("HoistObject"),
        QStringLiteral("TitleBlock"),        QStringLiteral("ScheduleTable"),
        QStringLiteral("ScaleBar"),          QStringLiteral("TitleBlockInstance"),
        QStringLiteral("DataTag"),           QStringLiteral("DataTagInstance")};
    return !composites.contains(type);
}

DocumentObject *Canvas2DView::enterableContainerForHit(DocumentObject *hit)
{
    if (!document || !hit)
        return nullptr;
    DocumentObject *candidate = nullptr;
    if (editStack.isEmpty()) {
        candidate = qobject_cast<Actor *>(hit) ? hit : selectionTargetFor(hit);
    } else if (editStack.last().kind == EditContext::Group) {
        const SceneGroup *edited = editStack.last().group;
        DocumentObject *current = hit;
        for (int i = 0; i < kMaxNesting && current; ++i) {
            auto *s = qobject_cast<SceneObject *>(current);
            DocumentObject *parent = s ? s->parentGroupLink().linkedObject() : nullptr;
            if (parent && parent == edited) {
                candidate = current;
                break;
            }
            current = parent;
        }
    } else if (editStack.last().childProviderIds.contains(hit->id()) && qobject_cast<Actor *>(hit)) {
        candidate = hit;
    }
    return isEnterableContainer(candidate) ? candidate : nullptr;
}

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
    const qsizetype level = parts->editStack.levelOf(id);
    if (level < 0)
        return;
    // The removed container is gone already: the levels above it are dropped
    // without rebuilding an envelope from it.
    while (editStack.size() > level)
        dropTopEditContext();
    afterEditStackChange();
}

bool Canvas2DView::outsideEditScope(const UniqueId &id) const
{
    return parts->editStack.outsideScope(id);
}

void Canvas2DView::recomputeEditEnvelope()
{
    if (editStack.isEmpty() || !document) {
        clearEditEnvelope();
        return;
    }
    parts->editStack.computeScope();
    const EditContext &top = editStack.last();
    for (auto it = viewProviders.cbegin(); it != viewProviders.cend(); ++it) {
        DocumentObject *object = document->objectById(it.key());
        if (qobject_cast<SceneGroup *>(object))
            continue;
        ViewProvider *p = it.value();
        if (editScopeIds && editScopeIds->contains(it.key())) {
            p->setVisibilityOverride(-1.0);
            p->setZBias(1e14);
            continue;
        }
        double opacity = 0.5;
        if (top.kind == EditContext::Asset) {
            if (!top.actorId.isNull() && it.key() == top.actorId)
                opacity = 0.0;
            else if (top.asset && assetOf(object) == top.asset)
                opacity = 1.0;
        }
        p->setVisibilityOverride(opacity);
        p->setZBias(0.0);
    }
    const QList<UniqueId> ids = renderer.records.keys();
    for (const UniqueId &id : ids)
        renderer.touch(id);
    updateEditBanner();
    update();
}

void Canvas2DView::clearEditEnvelope()
{
    for (ViewProvider *p : std::as_const(viewProviders)) {
        p->setVisibilityOverride(-1.0);
        p->setZBias(0.0);
    }
    editScopeIds.reset();
    const QList<UniqueId> ids = renderer.records.keys();
    for (const UniqueId &id : ids)
        renderer.touch(id);
    updateEditBanner();
    update();
}

void Canvas2DView::bakeEditChild(const UniqueId &id, const QTransform &transform)
{
    Renderable2D *r = renderer.renderable(id, false);
    if (!r)
        return;
    // Through the setter, so the bounds the index, tiles and culling read
    // move with the path; a close point moves with it.
    const bool closed = r->hasFillClosePoint;
    const QPointF closePoint = transform.map(r->fillClosePoint);
    r->setWorldPath(transform.map(r->worldPath));
    if (closed)
        r->setFillClosePoint(closePoint);
    renderer.touch(id);
}

void Canvas2DView::buildAssetEditChildren()
{
    if (!document || editStack.isEmpty() || editStack.last().kind != EditContext::Asset || !editStack.last().asset)
        return;
    EditContext &top = editStack.last();
    const std::vector<DocumentObject *> children = top.asset->childObjects().linkedObjects();
    for (DocumentObject *child : children) {
        if (!child || viewProviders.contains(child->id()))
            continue;
        ViewProvider *p = makeViewProviderForObject(child);
        if (!p)
            continue;
        if (auto *shape = qobject_cast<SceneObject2DViewProvider *>(p)) {
            if (assetStore)
                shape->setAssetStore(assetStore);
            shape->setPaperworkContext(paperworkMode);
        }
        if (auto *actor = qobject_cast<ActorViewProvider *>(p); actor && assetStore)
            actor->setAssetStore(assetStore);
        viewProviders.insert(child->id(), p);
        top.childProviderIds.append(child->id());
        const QTransform transform = top.transform;
        const UniqueId id = child->id();
        // An actor among the children draws through records of its own.
        const auto bakeAll = [this, p = QPointer<ViewProvider>(p), id, transform] {
            bakeEditChild(id, transform);
            if (auto *actor = qobject_cast<ActorViewProvider *>(p.data()))
                for (const UniqueId &childId : actor->childIds())
                    bakeEditChild(childId, transform);
        };
        bakeAll();
        top.connections.append(connect(child, &DocumentObject::objectChanged, this, [this, bakeAll] {
            bakeAll();
            update();
        }));
    }
}

void Canvas2DView::adoptIntoEditContainer(const QList<DocumentObject *> &objects, bool joinLastTransaction)
{
    if (editStack.isEmpty() || !document || objects.isEmpty())
        return;
    const EditContext top = editStack.last();
    const auto openStep = [&](const QString &label) {
        if (!(joinLastTransaction && document->reopenLastTransaction()))
            document->openTransaction(label);
    };
    if (top.kind == EditContext::Group) {
        if (!top.group)
            return;
        openStep(tr("Add to Group"));
        QList<SceneObject *> adopted;
        for (DocumentObject *o : objects) {
            auto *s = qobject_cast<SceneObject *>(o);
            if (!s || s == top.group)
                continue;
            mapPlacementInto(s, top.transform);
            s->parentGroupLink().setLink(top.group);
            top.group->childrenLink().addLink(s);
            adopted.append(s);
        }
        document->commitTransaction();
        if (adopted.isEmpty())
            return;
        if (auto *gp = qobject_cast<GroupViewProvider *>(viewProviders.value(top.group->id())))
            for (SceneObject *s : std::as_const(adopted))
                if (ViewProvider *p = viewProviders.value(s->id()))
                    gp->adoptChild(p, true);
    } else {
        if (!top.asset)
            return;
        openStep(tr("Add to Asset"));
        bool any = false;
        for (DocumentObject *o : objects) {
            auto *s = qobject_cast<SceneObject2D *>(o);
            if (!s)
                continue;
            mapPlacementInto(s, top.transform);
            s->parentAssetLink().setLink(top.asset);
            top.asset->childObjects().addLink(s);
            any = true;
        }
        document->commitTransaction();
        if (!any)
            return;
        // Drawn in model space first, they are now the asset's: their model
        // providers give way to the context's placed ones.
        for (DocumentObject *o : objects)
            if (qobject_cast<SceneObject2D *>(o) && !editStack.last().childProviderIds.contains(o->id()))
                if (ViewProvider *p = viewProviders.take(o->id())) {
                    if (GroupViewProvider *g = p->parentGroup())
                        g->abandonChild(p);
                    deleteProviders({p});
                }
        buildAssetEditChildren();
    }
    recomputeEditEnvelope();
}

VRO::Asset *Canvas2DView::assetBeingEdited() const
{
    return parts->editStack.editedAsset();
}

QString Canvas2DView::containerEditBreadcrumb() const
{
    const UniqueId cropped = parts->viewportViewEdit.cropViewport();
    if (!parts->viewportViewEdit.cameraViewport().isNull())
        return tr("Editing: Viewport View (camera)");
    if (!cropped.isNull()) {
        const auto *viewport = document ? qobject_cast<Viewport *>(document->objectById(cropped)) : nullptr;
        if (viewport && viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0)
            return tr("Editing: Viewport View (crop)");
        return tr("Editing: Viewport View");
    }
    if (editStack.isEmpty())
        return {};
    QStringList names;
    for (const EditContext &c : editStack) {
        if (c.kind == EditContext::Asset && c.asset) {
            names << (c.asset->name().isEmpty() ? tr("Asset") : c.asset->name());
        } else {
            names << (c.group && !c.group->label().isEmpty() ? c.group->label() : tr("Group"));
        }
    }
    return tr("Editing: %1").arg(names.join(QStringLiteral("  \u25B8  ")));
}

EditBanner &Canvas2DView::editBanner()
{
    return parts->editBanner;
}

void Canvas2DView::updateEditBanner()
{
    const bool viewEdit = parts->viewportViewEdit.active();
    if (editStack.isEmpty() && !viewEdit) {
        parts->editBanner.hide();
        return;
    }
    parts->editBanner.show(overlayHost ? overlayHost : this, containerEditBreadcrumb(),
                           parts->viewportViewEdit.cameraViewport().isNull() ? tr("Camera") : tr("Crop"),
                           viewEdit && viewportEditToggleAvailable());
    updateViewportEditHint();
    positionEditBanner();
}

void Canvas2DView::positionEditBanner()
{
    if (editStack.isEmpty() && !parts->viewportViewEdit.active())
        return;
    parts->editBanner.position(overlayHost ? overlayHost : this);
}

} // namespace VRO
