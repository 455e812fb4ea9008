/*
 * Turns a point into an object by a coarse lookup in the renderer's spatial index, followed by
 * finer tests on each record's bounds and path. hitTest gives the id under the point, and
 * selectionTargetFor raises an object to the group a click should select; callers chain the two.
 * The viewport and fill lookups apply the same bounds and path tests to candidates of their own.
 * No pick leaves state behind: records, selection and edit state are read anew on each call.
 */
#include "canvas/CanvasPicker.h"

#include "canvas/BandSelection.h"
#include "canvas/CanvasHitTests.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"

#include <QPainterPathStroker>
#include <QSet>

#include <cmath>
#include <limits>

namespace VRO {

namespace {

// Half the side of the square asked of the spatial index, in pixels: at zoom 2 it reaches 16 units
// each way. It covers hitTest's tolerance of 4 pixels plus half the stroke for strokes up to 56
// pixels wide.
constexpr double kPickHalfPx = 32.0;
// Ends a walk up the parent links after 64 steps, so that a cycle of links cannot hang it.
constexpr int kMaxParentLevels = 64;
constexpr double kCropEditGrowPx = 6.0;

// Keeps pixel tolerances finite: a zero, negative or NaN zoom fails the comparison and gives 1e-9.
double safeZoom(double zoom)
{
    return zoom > 1e-9 ? zoom : 1e-9;
}

} // namespace

// Compares the exact type name, so a derived type stays taggable unless it is listed under its own
// name.
bool CanvasPicker::isUntaggableType(const QString &typeName)
{
    static const QSet<QString> untaggable = {
        QStringLiteral("Viewport"),        QStringLiteral("TitleBlock"),
        QStringLiteral("TitleBlockInstance"), QStringLiteral("DataTag"),
        QStringLiteral("DataTagInstance"), QStringLiteral("Annotation"),
        QStringLiteral("LeaderObject"),    QStringLiteral("DimensionLinearObject"),
        QStringLiteral("DimensionAlignedObject"), QStringLiteral("DimensionRadiusObject"),
        QStringLiteral("ScaleBar")};
    return untaggable.contains(typeName);
}

UniqueId CanvasPicker::hitTest(const QPointF &world, UniqueId *blocked) const
{
    // Cleared first, so that a caller never reads an id left from an earlier pick.
    if (blocked)
        *blocked = UniqueId::createNull();
    const double zoom = safeZoom(port.zoom());
    if (!port.cropEditedViewport().isNull())
        return hitCropEditedViewport(world, zoom);
    const double half = kPickHalfPx / zoom;
    const QRectF query(world.x() - half, world.y() - half, 2.0 * half, 2.0 * half);
    const UniqueId paper = port.paperRecord();
    // A locked venue drawn over the rig must not take the click meant for
    // the fixture under it: what can be edited is picked before what cannot.
    Pick free;
    Pick locked;
    for (const UniqueId &id : records.spatialIndex.query(query)) {
        if (id == paper)
            continue;
        const Renderable2D *r = records.renderable(id, false);
        if (!r || !r->isShown() || r->pickExcluded)
            continue;
        UniqueId pickId = id;
        if (r->isChrome) {
            if (!r->forwardsHitToOwner || r->hitOwnerId.isNull())
                continue;
            // From here on scope, greying and lock are judged on the owner, while the bounds, path
            // and z tests still use the chrome's own record.
            pickId = r->hitOwnerId;
        }
        if (port.outsideEditScope(pickId))
            continue;
        const bool greyed = isBandUnselectable(pickId);
        if (greyed && !blocked)
            continue;
        // 4 pixels of slack plus half the stroke: a stroke of 6 pixels gives 7, which at zoom 2 is
        // 3.5 scene units.
        const double tolPx = 4.0 + (r->hasStroke ? r->strokeWidthPx * 0.5 : 0.0);
        const double tol = tolPx / zoom;
        // Normalised before it is grown, because adjusting a rectangle of negative size outwards
        // would shrink it. This cheap test spares most of the work of the path test below.
        if (!r->worldBounds.normalized().adjusted(-tol, -tol, tol, tol).contains(world))
            continue;
        if (!hit::recordContainsPoint(*r, world, tol, zoom))
            continue;
        // In each rank one best z over greyed and pickable hits alike: an
        // object under a greyed-out one must not be picked through it.
        Pick &tier = isLockedTarget(pickId) ? locked : free;
        // Strictly greater, so of records with equal z in one rank the first from the index is
        // kept.
        if (r->z > tier.z)
            tier = {pickId, greyed, r->z};
    }
    if (!free.id.isNull() && !free.greyed)
        return free.id;
    // A greyed-out object blocks what lies under it, not a locked one above.
    const Pick &best = !free.id.isNull() && !(locked.z > free.z) ? free : locked;
    // For a caller that passed `blocked`: with a greyed free hit at z 3, a pickable locked one at
    // z 5 is returned, but at z 2 it is not, and the greyed id is reported instead.
    if (best.greyed) {
        if (blocked)
            *blocked = best.id;
        return UniqueId::createNull();
    }
    // When nothing was hit this is the null id a Pick starts with.
    return best.id;
}

// An id the document does not know counts as not locked.
bool CanvasPicker::isLockedTarget(const UniqueId &id) const
{
    Document *document = port.document();
    DocumentObject *object = document ? document->objectById(id) : nullptr;
    return object && (lockedOnPlan(object) || lockedOnPlan(selectionTargetFor(object)));
}

UniqueId CanvasPicker::hitCropEditedViewport(const QPointF &world, double zoom) const
{
    // While a crop is edited nothing else on the sheet can be picked.
    const Renderable2D *r = records.renderable(port.cropEditedViewport(), false);
    const double grow = kCropEditGrowPx / zoom;
    if (!r || !r->worldBounds.normalized().adjusted(-grow, -grow, grow, grow).contains(world))
        return UniqueId::createNull();
    // The outline counts as well as the inside. A default stroker is one unit wide, so the edge
    // reaches half a scene unit outwards.
    if (r->worldPath.contains(world) || QPainterPathStroker().createStroke(r->worldPath).contains(world))
        return port.cropEditedViewport();
    return UniqueId::createNull();
}

// Without a document, or for an id that is no scene object, the answer is false.
bool CanvasPicker::isBandUnselectable(const UniqueId &id) const
{
    Document *document = port.document();
    if (!document)
        return false;
    const auto *scene = qobject_cast<const SceneObject *>(document->objectById(id));
    return scene && categoryGreyedOut(scene);
}

// Climbs as long as the parent is a group. For an object in group A inside group B the result is
// B; while B is edited it is A, and while A is edited it is the object itself. Null and objects
// outside the scene come back unchanged.
DocumentObject *CanvasPicker::selectionTargetFor(DocumentObject *object) const
{
    auto *scene = qobject_cast<SceneObject *>(object);
    if (!scene)
        return object;
    SceneGroup *editedGroup = port.editedGroup();
    DocumentObject *current = object;
    for (int i = 0; i < kMaxParentLevels; ++i) {
        auto *s = qobject_cast<SceneObject *>(current);
        DocumentObject *parent = s ? s->parentGroupLink().linkedObject() : nullptr;
        if (!qobject_cast<SceneGroup *>(parent))
            break;
        // Inside an edited group its members are selected, not the group.
        if (editedGroup && parent == editedGroup)
            break;
        current = parent;
    }
    return current;
}

// Accepts an object without a provider when it or one of its parents is a member of the shown
// container, so the contents of a nested group count through that group.
bool CanvasPicker::isSelectableHere(const DocumentObject *object) const
{
    if (!object)
        return false;
    if (port.hasProvider(object->id()))
        return true;
    auto *scene = qobject_cast<const SceneObject *>(object);
    GeneralSceneDescription *contentContainer = port.shownContainer();
    if (!scene || !contentContainer)
        return false;
    const DocumentObject *current = object;
    for (int i = 0; i < kMaxParentLevels && current; ++i) {
        if (contentContainer->containsMember(const_cast<DocumentObject *>(current)))
            return true;
        auto *s = qobject_cast<const SceneObject *>(current);
        current = s ? s->parentGroupLink().linkedObject() : nullptr;
    }
    return false;
}

Viewport *CanvasPicker::selectedViewportAt(const QPointF &paper) const
{
    Document *document = port.document();
    if (!port.paperwork() || !document)
        return nullptr;
    for (const UniqueId &id : port.selectedIds()) {
        auto *viewport = qobject_cast<Viewport *>(document->objectById(id));
        if (!viewport)
            continue;
        Renderable2D *r = records.renderable(id, false);
        if (r && r->worldBounds.normalized().contains(paper) && r->worldPath.contains(paper))
            return viewport;
    }
    return nullptr;
}

Viewport *CanvasPicker::viewportAtPaperPoint(const QPointF &paper) const
{
    Document *document = port.document();
    if (!port.paperwork() || !document)
        return nullptr;
    // A selected viewport keeps the pick even when another with a higher z overlaps it.
    if (Viewport *selected = selectedViewportAt(paper))
        return selected;
    Viewport *best = nullptr;
    double bestZ = -std::numeric_limits<double>::infinity();
    for (const UniqueId &id : port.sheetViewports()) {
        auto *viewport = qobject_cast<Viewport *>(document->objectById(id));
        const Renderable2D *r = records.renderable(id, false);
        if (!viewport || !r || !r->visible)
            continue;
        if (!r->worldBounds.normalized().contains(paper) || !r->worldPath.contains(paper))
            continue;
        // On equal z the later viewport in document order wins.
        if (r->z >= bestZ) {
            bestZ = r->z;
            best = viewport;
        }
    }
    return best;
}

// Over a viewport the candidate is the source object seen through it, and a failed capture gives
// null without trying the sheet. Elsewhere it is the ordinary pick raised to its group.
DocumentObject *CanvasPicker::pickTaggableObjectAt(const QPointF &paper) const
{
    Document *document = port.document();
    if (!document)
        return nullptr;
    DocumentObject *candidate = nullptr;
    if (Viewport *viewport = viewportAtPaperPoint(paper)) {
        const PaperViewportAttachment attachment = capturePaperViewportAttachment(viewport, paper, document);
        if (!attachment.valid)
            return nullptr;
        candidate = document->objectById(attachment.sourceObjectId);
    } else {
        const UniqueId id = hitTest(paper);
        if (id.isNull())
            return nullptr;
        candidate = selectionTargetFor(document->objectById(id));
    }
    // Checked last, so that it judges the source object or group that would be tagged and not the
    // record first hit.
    if (!candidate || isUntaggableType(candidate->typeName()))
        return nullptr;
    return candidate;
}

// Objects that cannot be filled are passed over whatever their z, so one lying on top does not
// hide a fillable shape beneath it.
SceneObject2D *CanvasPicker::fillTargetAt(const QPointF &world) const
{
    Document *document = port.document();
    if (!document)
        return nullptr;
    SceneObject2D *best = nullptr;
    double bestZ = -std::numeric_limits<double>::infinity();
    for (const UniqueId &id : records.spatialIndex.queryPoint(world)) {
        const Renderable2D *r = records.renderable(id, false);
        if (!r || !r->isShown() || !r->worldBounds.normalized().contains(world))
            continue;
        auto *shape = qobject_cast<SceneObject2D *>(document->objectById(id));
        if (!shape || !isFillableShape(shape) || !r->worldPath.contains(world))
            continue;
        if (r->z > bestZ) {
            bestZ = r->z;
            best = shape;
        }
    }
    return best;
}

// Links are compared by pointer, so an actor counts only when it places this very asset. Null when
// no actor does.
Actor *CanvasPicker::pickRepresentativeActor(Asset *asset) const
{
    Document *document = port.document();
    if (!asset || !document)
        return nullptr;
    auto placesAsset = [asset](DocumentObject *o) -> Actor * {
        auto *actor = qobject_cast<Actor *>(o);
        return actor && actor->assetDef().linkedObject() == asset ? actor : nullptr;
    };
    for (const UniqueId &id : port.selectedIds())
        if (Actor *a = placesAsset(document->objectById(id)))
            return a;
    for (const auto &o : document->objects())
        if (Actor *a = placesAsset(o.get()))
            return a;
    return nullptr;
}

} // namespace VRO
