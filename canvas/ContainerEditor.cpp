/*
 * Keeps a stack of containers opened for editing and fades the rest of the canvas around the
 * innermost one. A double click is resolved to a container by `enterableForHit`, then entered as
 * the first level or pushed on top of the current ones. Changes to the stack end in `afterChange`,
 * which recomputes or clears the envelope, meaning each provider's opacity override and z bias. An
 * asset level also brings temporary providers for the asset's children, shared through the port's
 * provider table and removed by `dropTop`. `adopt` moves objects into the top container and
 * refreshes the envelope.
 */
#include "canvas/ContainerEditor.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/GroupViewProvider.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

namespace VRO {

namespace {

// Bounds the walk up the parent links, so that a cycle among them cannot loop forever.
constexpr int kMaxNesting = 64;

// Looks the strings up under the canvas view's translation context; under another context their
// existing translations would not be found.
QString tr(const char *text)
{
    return QCoreApplication::translate("VRO::Canvas2DView", text);
}

// A null object yields the identity.
QTransform placementOf(const SceneObject *object)
{
    return object ? planTransformOf(object->worldTransform()) : QTransform();
}

// Null for anything but an actor, and for an actor that links to no asset.
Asset *assetOf(const DocumentObject *object)
{
    const auto *actor = qobject_cast<const Actor *>(object);
    return actor ? qobject_cast<Asset *>(actor->assetDef().linkedObject()) : nullptr;
}

// Maps an object's own placement into the container's frame: location,
// rotation and scale alike, so that it stays put on screen.
void mapPlacementInto(SceneObject *object, const QTransform &container)
{
    // Splits the matrix into scale and rotation. A quarter turn at scale 2 has m11 = 0, m12 = 2
    // and determinant 4, so sx = 2, theta = pi/2 and sy = 2. A mirrored container has a negative
    // determinant, which lands in sy.
    const double sx = std::hypot(container.m11(), container.m12());
    const double theta = std::atan2(container.m12(), container.m11());
    const double sy = sx > 0.0 ? container.determinant() / sx : 0.0;
    const glm::dvec3 l = object->location();
    // For a container at (10, 0) with scale 2, an object at (14, 0) goes to (2, 0) and its scale
    // of 1 becomes 0.5. Height is left alone, as the mapping is only in plan.
    const QPointF local = container.inverted().map(QPointF(l.x, l.y));
    object->setLocation({local.x(), local.y(), l.z});
    const glm::dvec3 r = object->rotation();
    object->setRotation({r.x, r.y, r.z - theta});
    // A container flattened to zero on an axis has no inverse, and dividing by its scale would
    // give infinities.
    if (sx != 0.0 && sy != 0.0) {
        const glm::dvec3 k = object->scale();
        object->setScale({k.x / sx, k.y / sy, k.z});
    }
}

} // namespace

void ContainerEditor::push(const EditContext &context)
{
    port.clearSelection();
    stack.contexts().append(context);
    // Comes before `afterChange`, so that the new child providers are already in the table when
    // the envelope walks it.
    if (stack.contexts().last().kind == EditContext::Asset)
        buildAssetChildren();
    afterChange();
}

void ContainerEditor::pop()
{
    if (stack.contexts().isEmpty())
        return;
    dropTop();
    afterChange();
}

// Undoes one level without refreshing the envelope; callers follow it with `afterChange`, once for
// however many levels they drop. The stack must not be empty.
void ContainerEditor::dropTop()
{
    port.clearSelection();
    const EditContext top = stack.contexts().takeLast();
    // Disconnected before the providers go, so that no change signal bakes a child of a closed
    // level.
    for (const QMetaObject::Connection &c : top.connections)
        QObject::disconnect(c);
    for (const UniqueId &id : top.childProviderIds) {
        // Taken out of the table first; an id whose provider has already gone is skipped.
        ViewProvider *p = port.providers().take(id);
        if (!p)
            continue;
        // The parent group has to let go of the child before it is deleted, or it would keep a
        // dangling pointer.
        if (GroupViewProvider *group = p->parentGroup())
            group->abandonChild(p);
        // A group's own children must not keep pointing at it.
        port.deleteProviders({p});
    }
}

void ContainerEditor::afterChange()
{
    if (!stack.contexts().isEmpty() && port.document())
        recomputeEnvelope();
    else
        clearEnvelope();
    port.levelsChanged();
}

void ContainerEditor::exitAll()
{
    while (!stack.contexts().isEmpty())
        pop();
}

void ContainerEditor::enterAsset(Asset *asset, Actor *actor)
{
    if (!asset || !port.document())
        return;
    // Entering from outside starts a new stack; `descendInto` is the way to add a level to the
    // present one.
    exitAll();
    EditContext c;
    c.kind = EditContext::Asset;
    c.asset = asset;
    c.actor = actor;
    c.containerId = asset->id();
    // Without an actor the asset is edited at its own origin: a null actor id, so no actor is
    // hidden, and an identity transform.
    c.actorId = actor ? actor->id() : UniqueId::createNull();
    c.transform = actor ? placementOf(actor) : QTransform();
    push(c);
}

void ContainerEditor::enterGroup(SceneGroup *group)
{
    if (!group || !port.document())
        return;
    exitAll();
    EditContext c;
    c.kind = EditContext::Group;
    c.group = group;
    c.containerId = group->id();
    c.transform = placementOf(group);
    push(c);
}

void ContainerEditor::enterFromDoubleClick(DocumentObject *container)
{
    if (!container)
        return;
    // For an actor nothing is pushed here: the port is asked to edit the asset. An actor without
    // one ends here too, instead of being tried as a group.
    if (qobject_cast<Actor *>(container)) {
        if (Asset *asset = assetOf(container))
            port.editAssetRequested(asset);
        return;
    }
    if (auto *group = qobject_cast<SceneGroup *>(container))
        enterGroup(group);
}

// Needs an open level to build on. For an actor, the level's container id is the asset's, and the
// actor's own id is kept apart so that the envelope can hide it.
void ContainerEditor::descendInto(DocumentObject *container)
{
    if (stack.contexts().isEmpty() || !container || !port.document())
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
    push(c);
}

// True means an enterable container was found under the hit, and not necessarily that a level was
// opened.
bool ContainerEditor::handleDoubleClick(DocumentObject *hit)
{
    if (!port.document() || !hit)
        return false;
    DocumentObject *container = enterableForHit(hit);
    if (!container)
        return false;
    if (stack.contexts().isEmpty())
        enterFromDoubleClick(container);
    else
        descendInto(container);
    return true;
}

bool ContainerEditor::isEnterable(const DocumentObject *object) const
{
    if (!object)
        return false;
    const QString type = object->typeName();
    if (type == QLatin1String("Actor"))
        return true;
    if (!qobject_cast<const SceneGroup *>(object))
        return false;
    // These are groups by class but count as single objects for editing. Any other type derived
    // from SceneGroup is enterable unless its name is listed here.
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

// What counts depends on the open level: outside, the actor hit or the selection target; in a
// group, the direct child holding the hit; in an asset, an actor among its children.
DocumentObject *ContainerEditor::enterableForHit(DocumentObject *hit) const
{
    if (!port.document() || !hit)
        return nullptr;
    const QList<EditContext> &levels = stack.contexts();
    DocumentObject *candidate = nullptr;
    if (levels.isEmpty()) {
        candidate = qobject_cast<Actor *>(hit) ? hit : port.selectionTargetFor(hit);
    } else if (levels.last().kind == EditContext::Group) {
        const SceneGroup *edited = levels.last().group;
        DocumentObject *current = hit;
        // Climbs until the parent is the edited group. If G is edited and holds H, which holds the
        // hit line, the line's parent H does not match, but H's parent G does, so H is the
        // candidate. A hit outside G runs out of parents and gives none.
        for (int i = 0; i < kMaxNesting && current; ++i) {
            auto *s = qobject_cast<SceneObject *>(current);
            DocumentObject *parent = s ? s->parentGroupLink().linkedObject() : nullptr;
            if (parent && parent == edited) {
                candidate = current;
                break;
            }
            current = parent;
        }
    } else if (levels.last().childProviderIds.contains(hit->id()) && qobject_cast<Actor *>(hit)) {
        candidate = hit;
    }
    return isEnterable(candidate) ? candidate : nullptr;
}

void ContainerEditor::unwindForRemoval(const UniqueId &id)
{
    // An index from the outermost level. With three levels open and an index of 1, two are dropped
    // and the outermost stays.
    const qsizetype level = stack.levelOf(id);
    if (level < 0)
        return;
    // The removed container is gone already: the levels above it are dropped
    // without rebuilding an envelope from it.
    while (stack.contexts().size() > level)
        dropTop();
    afterChange();
}

void ContainerEditor::touchAllRecords()
{
    Scene2DRenderer &renderer = port.renderer();
    // The ids are copied first, so the loop does not depend on the record table staying unchanged
    // while records are touched.
    const QList<UniqueId> ids = renderer.records.keys();
    for (const UniqueId &id : ids)
        renderer.touch(id);
}

void ContainerEditor::recomputeEnvelope()
{
    Document *document = port.document();
    if (stack.contexts().isEmpty() || !document) {
        clearEnvelope();
        return;
    }
    // Must run before the scope is read below, as the stack has changed since the last
    // computation.
    stack.computeScope();
    const EditContext &top = stack.contexts().last();
    const std::unique_ptr<QSet<UniqueId>> &scope = stack.scopeIds();
    const QHash<UniqueId, ViewProvider *> &providers = port.providers();
    for (auto it = providers.cbegin(); it != providers.cend(); ++it) {
        DocumentObject *object = document->objectById(it.key());
        // Group providers are left as they are; only what is drawn inside or outside the scope
        // gets an override.
        if (qobject_cast<SceneGroup *>(object))
            continue;
        ViewProvider *p = it.value();
        if (scope && scope->contains(it.key())) {
            // -1 takes the override off, as in `clearEnvelope`, and the large bias sorts the
            // edited objects apart from the rest, which get 0.
            p->setVisibilityOverride(-1.0);
            p->setZBias(1e14);
            continue;
        }
        // Everything outside the scope is dimmed to half. While an asset is edited, the actor it
        // was entered through is hidden, because the asset's children are drawn in its place, and
        // other actors of that asset stay opaque.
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
    touchAllRecords();
    port.envelopeChanged();
}

void ContainerEditor::clearEnvelope()
{
    for (ViewProvider *p : std::as_const(port.providers())) {
        p->setVisibilityOverride(-1.0);
        p->setZBias(0.0);
    }
    // A null scope means nothing is being edited.
    stack.scopeIds().reset();
    touchAllRecords();
    port.envelopeChanged();
}

// Applies the transform to whatever path the record holds now, so the path must still be unplaced:
// a second call without a rebuild in between moves it twice. An id without a record is ignored.
void ContainerEditor::bakeChild(const UniqueId &id, const QTransform &transform)
{
    Scene2DRenderer &renderer = port.renderer();
    Renderable2D *r = renderer.renderable(id, false);
    if (!r)
        return;
    // Through the setter, so the bounds the index, tiles and culling read
    // move with the path; a close point moves with it.
    const bool closed = r->hasFillClosePoint;
    // Mapped before the path is set, so the point carries over whatever the setter does to it.
    const QPointF closePoint = transform.map(r->fillClosePoint);
    r->setWorldPath(transform.map(r->worldPath));
    if (closed)
        r->setFillClosePoint(closePoint);
    renderer.touch(id);
}

// Can be called again on an open level: children that already have a provider are skipped, so only
// new ones are added.
void ContainerEditor::buildAssetChildren()
{
    QList<EditContext> &levels = stack.contexts();
    if (!port.document() || levels.isEmpty() || levels.last().kind != EditContext::Asset || !levels.last().asset)
        return;
    EditContext &top = levels.last();
    QHash<UniqueId, ViewProvider *> &providers = port.providers();
    DocumentAssetStore *store = port.assetStore();
    const std::vector<DocumentObject *> children = top.asset->childObjects().linkedObjects();
    for (DocumentObject *child : children) {
        if (!child || providers.contains(child->id()))
            continue;
        ViewProvider *p = port.makeProvider(child);
        if (!p)
            continue;
        if (auto *shape = qobject_cast<SceneObject2DViewProvider *>(p)) {
            if (store)
                shape->setAssetStore(store);
            shape->setPaperworkContext(port.paperwork());
        }
        if (auto *actor = qobject_cast<ActorViewProvider *>(p); actor && store)
            actor->setAssetStore(store);
        providers.insert(child->id(), p);
        // Remembered so that `dropTop` can find and delete the provider later.
        top.childProviderIds.append(child->id());
        // The closure below outlives this loop, so it takes copies of the transform and id; a
        // reference into the level list could dangle once the list changes.
        const QTransform transform = top.transform;
        const UniqueId id = child->id();
        // An actor among the children draws through records of its own.
        const auto bakeAll = [this, p = QPointer<ViewProvider>(p), id, transform] {
            bakeChild(id, transform);
            if (auto *actor = qobject_cast<ActorViewProvider *>(p.data()))
                for (const UniqueId &childId : actor->childIds())
                    bakeChild(childId, transform);
        };
        bakeAll();
        // Kept with the level, since a change to the child calls for placing its records again
        // until the level closes.
        top.connections.append(QObject::connect(child, &DocumentObject::objectChanged, port.receiver(), [this, bakeAll] {
            bakeAll();
            port.repaint();
        }));
    }
}

void ContainerEditor::adopt(const QList<DocumentObject *> &objects, bool joinLastTransaction)
{
    Document *document = port.document();
    if (stack.contexts().isEmpty() || !document || objects.isEmpty())
        return;
    const EditContext top = stack.contexts().last();
    const auto openStep = [&](const QString &label) {
        // Joining the last transaction makes drawing an object and adding it to the container one
        // step; if it cannot be reopened, a new one starts.
        if (!(joinLastTransaction && document->reopenLastTransaction()))
            document->openTransaction(label);
    };
    QHash<UniqueId, ViewProvider *> &providers = port.providers();
    if (top.kind == EditContext::Group) {
        if (!top.group)
            return;
        openStep(tr("Add to Group"));
        QList<SceneObject *> adopted;
        for (DocumentObject *o : objects) {
            auto *s = qobject_cast<SceneObject *>(o);
            // Objects of other kinds are skipped, and the edited group cannot become its own
            // child.
            if (!s || s == top.group)
                continue;
            mapPlacementInto(s, top.transform);
            // The link is set on both sides, child to group and group to child, inside the same
            // transaction.
            s->parentGroupLink().setLink(top.group);
            top.group->childrenLink().addLink(s);
            adopted.append(s);
        }
        // Committed before the check below, so the transaction is closed even when nothing was
        // adopted.
        document->commitTransaction();
        if (adopted.isEmpty())
            return;
        if (auto *gp = qobject_cast<GroupViewProvider *>(providers.value(top.group->id())))
            for (SceneObject *s : std::as_const(adopted))
                if (ViewProvider *p = providers.value(s->id()))
                    gp->adoptChild(p, true);
    } else {
        if (!top.asset)
            return;
        openStep(tr("Add to Asset"));
        bool any = false;
        for (DocumentObject *o : objects) {
            // An asset takes only 2D scene objects here, while a group takes any scene object.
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
            if (qobject_cast<SceneObject2D *>(o) && !stack.contexts().last().childProviderIds.contains(o->id()))
                if (ViewProvider *p = providers.take(o->id())) {
                    if (GroupViewProvider *g = p->parentGroup())
                        g->abandonChild(p);
                    port.deleteProviders({p});
                }
        // With their old providers gone, the adopted objects now count as new children and get
        // placed ones.
        buildAssetChildren();
    }
    recomputeEnvelope();
}

QString ContainerEditor::breadcrumb() const
{
    const QList<EditContext> &levels = stack.contexts();
    if (levels.isEmpty())
        return {};
    QStringList names;
    // Outermost level first, with a generic word for an unnamed one: an asset named Truss holding
    // an unlabelled group reads "Editing: Truss  ▸  Group".
    for (const EditContext &c : levels) {
        if (c.kind == EditContext::Asset && c.asset) {
            names << (c.asset->name().isEmpty() ? tr("Asset") : c.asset->name());
        } else {
            names << (c.group && !c.group->label().isEmpty() ? c.group->label() : tr("Group"));
        }
    }
    return tr("Editing: %1").arg(names.join(QStringLiteral("  \u25B8  ")));
}

} // namespace VRO
