/*
 * Carries out commands on a selection: restacking, grouping, ungrouping, releasing clips and
 * replacing an object with an image. Callers pass the selection through commandObjects first,
 * since the commands themselves do not test for locked layers. Each command that edits the
 * document wraps its changes in one transaction, and those that can refuse decide so before
 * opening it, which leaves no empty step behind.
 */
#include "canvas/SelectionCommands.h"

#include "canvas/CanvasNewObjects.h"
#include "ops/GroupPlacement.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SceneObject2D.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace VRO::SelectionCommands {

namespace {

DesignLayer *layerOf(const SceneObject *object)
{
    return qobject_cast<DesignLayer *>(object->designLayerLink().linkedObject());
}

} // namespace

// Objects on locked layers take part in no command, even when selected by
// other means than a click.
QList<DocumentObject *> commandObjects(const Document &document, QList<DocumentObject *> objects)
{
    // Objects that are not scene objects pass this filter; the commands cast and skip them on
    // their own.
    objects.removeIf([](DocumentObject *o) {
        const auto *s = qobject_cast<SceneObject *>(o);
        return s && s->isOnLockedDesignLayer();
    });
    // The selection is a set: document order keeps group member order and
    // every command's result independent of hashing.
    if (objects.size() > 1) {
        // Built in one pass so that the sort compares by look-up instead of searching the document
        // each time. An object the document does not hold gets rank 0, level with the first one.
        QHash<const DocumentObject *, qsizetype> rank;
        const auto &all = document.objects();
        for (qsizetype i = 0; i < qsizetype(all.size()); ++i)
            rank.insert(all[size_t(i)].get(), i);
        std::stable_sort(objects.begin(), objects.end(),
                         [&](DocumentObject *a, DocumentObject *b) { return rank.value(a) < rank.value(b); });
    }
    return objects;
}

bool designLayerMaps(const Document &document, const QList<DocumentObject *> &objects,
                     LayerObjectMap &selectedPerLayer, LayerObjectMap &allPerLayer)
{
    for (DocumentObject *o : objects)
        if (auto *s = qobject_cast<SceneObject *>(o))
            if (DesignLayer *layer = layerOf(s))
                selectedPerLayer[layer].push_back(s);
    if (selectedPerLayer.empty())
        return false;
    // Walks the whole document, so each list comes out in document order and includes the selected
    // objects. Layers without a selected object are left out: with one object selected on layer A,
    // nothing of layer B is collected.
    for (const auto &owned : document.objects())
        if (auto *s = qobject_cast<SceneObject *>(owned.get()))
            if (DesignLayer *layer = layerOf(s); layer && selectedPerLayer.count(layer))
                allPerLayer[layer].push_back(s);
    return true;
}

SheetScopeMap sheetStackScopes(const Document &document, const QList<DocumentObject *> &objects)
{
    SheetScopeMap scopes;
    for (DocumentObject *o : objects) {
        auto *s = qobject_cast<SceneObject *>(o);
        // Objects on a design layer belong to designLayerMaps; skipping them here keeps an object
        // from being restacked twice.
        if (!s || s->designLayerLink().linkedObject())
            continue;
        auto *sheet = qobject_cast<GeneralSceneDescription *>(document.containerOf(s));
        if (!sheet || sheet->usesDesignOrganization())
            continue;
        DocumentObject *parent = s->parentGroupLink().linkedObject();
        // The scope is the direct parent if there is one, else the sheet. Two selected objects in
        // one group and a third loose on the sheet make two scopes, with two and one selected
        // objects.
        scopes[parent ? parent : sheet].first.push_back(s);
    }
    for (auto &[key, lists] : scopes) {
        if (auto *group = qobject_cast<SceneGroup *>(key)) {
            for (DocumentObject *child : group->childrenLink().linkedObjects())
                if (auto *s = qobject_cast<SceneObject *>(child))
                    lists.second.push_back(s);
        } else if (auto *sheet = qobject_cast<GeneralSceneDescription *>(key)) {
            // Grouped objects are passed over because they stack within their group, not among the
            // sheet's loose objects.
            for (DocumentObject *member : sheet->objectsLink().linkedObjects())
                if (auto *s = qobject_cast<SceneObject *>(member); s && !s->parentGroupLink().linkedObject())
                    lists.second.push_back(s);
        }
    }
    return scopes;
}

bool applyStack(Document &document, const QList<DocumentObject *> &objects, const QString &label,
                LayerStackOp layerOp, ScopeStackOp scopeOp)
{
    LayerObjectMap selectedPerLayer;
    LayerObjectMap allPerLayer;
    // The result is not needed: a false may just mean that the selection sits on sheets, so the
    // test below looks at both kinds of scope.
    designLayerMaps(document, objects, selectedPerLayer, allPerLayer);
    const SheetScopeMap scopes = sheetStackScopes(document, objects);
    if (selectedPerLayer.empty() && scopes.empty())
        return false;
    document.openTransaction(label);
    for (const auto &[layer, selected] : selectedPerLayer)
        (layer->*layerOp)(allPerLayer[layer], selected);
    // The pair holds the selected objects first, whereas the operation takes the whole stack
    // first, as the layer operation does; hence the swapped order.
    for (const auto &[key, lists] : scopes)
        scopeOp(lists.second, lists.first);
    document.commitTransaction();
    return true;
}

// Scales the extent to pixels and shrinks both sides by one factor when either passes the limit,
// which keeps the proportions. 100 by 50 units become 197 by 99 pixels; 3000 by 1000 would be
// about 5906 by 1969, so the factor 0.694 brings them to 4096 by 1366.
QSize flattenImageSize(double width, double height)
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
    // Rounding up could carry a side just scaled to the limit to 4097, which the upper bound
    // catches; the lower one gives an extent of zero one pixel.
    const auto side = [](double v) { return int(std::clamp(std::ceil(v), 1.0, 4096.0)); };
    return {side(w), side(h)};
}

SceneGroup *group(Document &document, const QList<DocumentObject *> &objects, const QString &label)
{
    QList<SceneObject *> members;
    for (DocumentObject *o : objects)
        if (auto *s = qobject_cast<SceneObject *>(o))
            members.append(s);
    if (members.size() < 2)
        return nullptr;
    // Null is a valid common parent: members that all lie outside any group can be grouped too,
    // and the new group then gets no parent.
    DocumentObject *commonParent = members.first()->parentGroupLink().linkedObject();
    for (SceneObject *m : std::as_const(members))
        if (m->parentGroupLink().linkedObject() != commonParent)
            return nullptr;
    auto *parentGroup = qobject_cast<SceneGroup *>(commonParent);

    document.openTransaction(label);
    const glm::dvec3 centre = Ops::groupCentre(members, parentGroup);
    auto *group = createInActiveContainer<SceneGroup>(&document);
    organiseNewObject(&document, group, nullptr);
    group->setLocation(centre);
    if (parentGroup) {
        // Membership is recorded at both ends, the child's parent link and the parent's child
        // list, so the two are changed together here and for the members below.
        group->parentGroupLink().setLink(parentGroup);
        parentGroup->childrenLink().addLink(group);
    }
    // Takes the same centre the group was located at, so the members' placement and the group's
    // own agree.
    Ops::placeInGroup(members, centre);
    for (SceneObject *m : std::as_const(members)) {
        // Without this the old parent would go on listing a member that now belongs to the new
        // group.
        if (parentGroup)
            parentGroup->childrenLink().removeLink(m);
        m->parentGroupLink().setLink(group);
        group->childrenLink().addLink(m);
    }
    document.commitTransaction();
    return group;
}

QList<SceneGroup *> plainGroups(const QList<DocumentObject *> &objects)
{
    QList<SceneGroup *> groups;
    // The exact type name decides: a class derived from SceneGroup would pass the cast as well,
    // and the name test keeps it out.
    for (DocumentObject *o : objects)
        if (o->typeName() == QLatin1String("SceneGroup"))
            if (auto *g = qobject_cast<SceneGroup *>(o))
                groups.append(g);
    return groups;
}

QList<SceneGroup *> ungroup(Document &document, const QList<SceneGroup *> &groups, const QString &label)
{
    document.openTransaction(label);
    QList<SceneGroup *> parents;
    for (SceneGroup *g : groups) {
        auto *parent = qobject_cast<SceneGroup *>(g->parentGroupLink().linkedObject());
        // Two groups dissolved inside the same parent yield that parent once; a group without a
        // parent adds nothing.
        if (parent && !parents.contains(parent))
            parents.append(parent);
        // Kept as a separate vector, so relinking the children does not disturb the loop.
        const std::vector<DocumentObject *> children = g->childrenLink().linkedObjects();
        for (DocumentObject *child : children) {
            auto *so = qobject_cast<SceneObject *>(child);
            if (!so)
                continue;
            // Needs the group's placement, so it runs while the group still exists.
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
        // Comes after the members have been relinked, so none of them still names the group as its
        // parent when it goes.
        document.removeObject(g->id());
    }
    document.commitTransaction();
    return parents;
}

bool releaseClip(Document &document, const QList<DocumentObject *> &objects, const QString &label)
{
    QList<SceneObject2D *> clipped;
    // An empty fillClip counts as not clipped, so a selection without clips returns false and
    // opens no step.
    for (DocumentObject *o : objects)
        if (auto *s = qobject_cast<SceneObject2D *>(o); s && !s->appearance().fillClip.value().isEmpty())
            clipped.append(s);
    if (clipped.isEmpty())
        return false;
    document.openTransaction(label);
    for (SceneObject2D *s : std::as_const(clipped))
        s->appearance().fillClip.setValue(QString());
    document.commitTransaction();
    return true;
}

RectangleObject *replaceWithImage(Document &document, SceneObject2D *source, const QRectF &bounds,
                                  const QString &imageId, const QString &label)
{
    document.openTransaction(label);
    auto *rect = createInActiveContainer<RectangleObject>(&document);
    // The source's layer, and below its z, are read while the source is still in the document; its
    // removal has to stay last.
    organiseNewObject(&document, rect, source->designLayerLink().linkedObject());
    const QPointF centre = bounds.center();
    rect->setLocation({centre.x(), centre.y(), source->location().z});
    // Corners are relative to the location, which is the centre of the bounds. Bounds at (10, 20)
    // sized 100 by 50 give the centre (60, 45) and the corners (-50, -25) and (50, 25).
    rect->setCorner1({-bounds.width() / 2.0, -bounds.height() / 2.0, 0.0});
    rect->setCorner2({bounds.width() / 2.0, bounds.height() / 2.0, 0.0});
    rect->appearance().fillType.setValue(1);
    rect->appearance().fillTextureId.setValue(imageId);
    rect->appearance().strokeWidth.setValue(0.0);
    document.removeObject(source->id());
    document.commitTransaction();
    return rect;
}

} // namespace VRO::SelectionCommands
