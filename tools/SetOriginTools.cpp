/*
 * Moves the origin of an asset in 2D, or of a group or mesh in 3D, either keeping the contents in
 * place or letting them shift. In the 2D tool, a change of selection or edited asset picks the
 * target, reconnects the change signals and recomputes cached world points, which hovering,
 * pressing and drawing then share. The cache must be refreshed whenever the target or its
 * placement changes, or the markers and the pick would use old positions. The 3D tool keeps no
 * such cache and does its work in one transaction per call.
 */
#include "tools/DesignerTools.h"

#include "ops/AssetOrigin.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SoftGoodsObject.h"

#include <QMouseEvent>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <cmath>

namespace VRO {

SetOrigin2DTool::SetOrigin2DTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Set Origin"));
    setIconPath(QStringLiteral(":/icons/tools/design/SetOrigin2D.svg"));
    buildTooltip();
}

// The order is significant: mousePressEvent compares insertionMode() with 0, which is the first
// entry, Move Origin.
QList<Tool::InsertionMode> SetOrigin2DTool::insertionModes() const
{
    const QString icon = QStringLiteral(":/icons/tools/design/SetOrigin2D.svg");
    return {{QStringLiteral("Move Origin"), icon}, {QStringLiteral("Move Contents"), icon}};
}

// Only the hover state is dropped. The target and its signal connections stay, so the cached
// origin keeps following changes while the tool is inactive.
void SetOrigin2DTool::deactivate()
{
    hovering = false;
    hoveredAnchor = -1;
    Tool::deactivate();
}

void SetOrigin2DTool::setSelection(const QList<DocumentObject *> &objects)
{
    // Anything but exactly one selected Actor clears the target. The size test comes first, so
    // first() is not called on an empty list.
    watchedActor = objects.size() == 1 ? qobject_cast<Actor *>(objects.first()) : nullptr;
    rewatch();
    refreshOrigin();
    emit previewChanged();
}

void SetOrigin2DTool::setEditedAsset(Asset *asset)
{
    editedAsset = asset;
    rewatch();
    refreshOrigin();
    emit previewChanged();
}

Asset *SetOrigin2DTool::targetAsset() const
{
    // An asset open for editing takes precedence over a selected actor, and toWorld and rewatch
    // follow the same order. Changing it in one place alone would mix the coordinates of two
    // targets.
    if (editedAsset)
        return editedAsset;
    if (watchedActor)
        return qobject_cast<Asset *>(watchedActor->assetDef().linkedObject());
    return nullptr;
}

QPointF SetOrigin2DTool::toWorld(const QPointF &p) const
{
    // While an asset is being edited, its own coordinates serve as world coordinates, so no
    // placement is applied.
    if (editedAsset)
        return p;
    if (watchedActor)
        return watchedActor->localToWorld(p);
    return p;
}

void SetOrigin2DTool::rewatch()
{
    // Old connections go first; otherwise each new selection would add another and a former target
    // would still trigger refreshes.
    for (const QMetaObject::Connection &c : std::as_const(watchConnections))
        QObject::disconnect(c);
    watchConnections.clear();
    const auto follow = [this] {
        refreshOrigin();
        emit previewChanged();
    };
    // The actor's placement affects the world points only when no asset is being edited, so it is
    // watched only then.
    if (watchedActor && !editedAsset)
        watchConnections.append(connect(watchedActor, &DocumentObject::objectChanged, this, follow));
    if (Asset *asset = targetAsset())
        watchConnections.append(connect(asset, &DocumentObject::objectChanged, this, follow));
}

void SetOrigin2DTool::refreshOrigin()
{
    // Two flags, because an actor without a linked asset, or one with empty bounds, still has an
    // origin to draw but no anchors to pick.
    originValid = false;
    anchorsValid = false;
    if (!editedAsset && !watchedActor)
        return;
    originPoint = toWorld({0.0, 0.0});
    originValid = true;
    const Asset *asset = targetAsset();
    if (!asset)
        return;
    const QRectF bounds = AssetOrigin::localBounds(asset);
    // Both sides must be zero to give up. Bounds 100 wide and 0 high still get anchors, so a
    // straight line can be snapped to.
    if (bounds.width() == 0.0 && bounds.height() == 0.0)
        return;
    // Mapping each corner separately lets the outline turn with a rotated actor; mapping only the
    // rectangle's extremes would not.
    corners = {toWorld(bounds.topLeft()), toWorld(bounds.topRight()), toWorld(bounds.bottomRight()),
               toWorld(bounds.bottomLeft())};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Numbered row by row, so row 1, column 2 gives index 5. Note that gridAnchor takes
            // the column before the row.
            const int i = 3 * row + column;
            anchorsLocal[std::size_t(i)] = AssetOrigin::gridAnchor(bounds, column, row);
            anchorsWorld[std::size_t(i)] = toWorld(anchorsLocal[std::size_t(i)]);
        }
    }
    anchorsValid = true;
}

int SetOrigin2DTool::nearestAnchor(const QPointF &point) const
{
    if (!anchorsValid)
        return -1;
    // The pick radius keeps its size on screen: at scale 3 it is 3 world units. It uses the scale
    // stored by the latest previewPath call.
    const double radius = previewScale > 0.0 ? 9.0 / previewScale : 9.0;
    int best = -1;
    double bestDistance = radius;
    for (int i = 0; i < 9; ++i) {
        const QPointF d = anchorsWorld[std::size_t(i)] - point;
        const double distance = std::hypot(d.x(), d.y());
        // An anchor exactly on the radius counts, and on a tie the later index wins.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool SetOrigin2DTool::mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *)
{
    // Uses the same search as the press, so the marker shows the anchor that a click there would
    // take.
    hoveredAnchor = nearestAnchor(world);
    hoverPoint = hoveredAnchor >= 0 ? anchorsWorld[std::size_t(hoveredAnchor)] : world;
    hovering = true;
    emit previewChanged();
    return false;
}

bool SetOrigin2DTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (!event || event->button() != Qt::LeftButton)
        return false;
    if (!doc)
        return true;
    Asset *asset = targetAsset();
    if (!asset) {
        emit errorRaised(QStringLiteral(
            "Set Origin: select a placed asset (an Actor) first, or use this tool inside the Asset Editor."));
        return true;
    }
    // The origin passed on must be in asset coordinates. An anchor supplies its stored local
    // point, avoiding rounding from a trip through world space; a free point is converted only for
    // an actor.
    QPointF origin = world;
    const int anchor = nearestAnchor(world);
    if (anchor >= 0)
        origin = anchorsLocal[std::size_t(anchor)];
    else if (!editedAsset && watchedActor)
        origin = watchedActor->worldToLocal(world);
    AssetOrigin::setOrigin(doc, asset, origin, insertionMode() == 0);
    refreshOrigin();
    emit previewChanged();
    return true;
}

QPainterPath SetOrigin2DTool::previewPath(double scale) const
{
    const double s = scale > 0.0 ? scale : 1.0;
    // Written from a const method because nearestAnchor needs the current zoom for its radius.
    previewScale = s;
    QPainterPath path;
    if (anchorsValid) {
        path.moveTo(corners[0]);
        for (std::size_t i = 1; i < corners.size(); ++i)
            path.lineTo(corners[i]);
        path.closeSubpath();
        // Dividing by the scale keeps markers the same size on screen: at scale 2, half is 1.5
        // units, so the square is 3 units or 6 pixels wide.
        const double half = 3.0 / s;
        for (const QPointF &a : anchorsWorld)
            path.addRect(QRectF(a.x() - half, a.y() - half, 2 * half, 2 * half));
    }
    if (originValid) {
        const double arm = 14.0 / s;
        path.moveTo(originPoint - QPointF(arm, 0));
        path.lineTo(originPoint + QPointF(arm, 0));
        path.moveTo(originPoint - QPointF(0, arm));
        path.lineTo(originPoint + QPointF(0, arm));
        path.addEllipse(originPoint, 5.0 / s, 5.0 / s);
    }
    if (hovering && (originValid || editedAsset || watchedActor)) {
        const double r = (hoveredAnchor >= 0 ? 7.0 : 5.0) / s;
        path.addEllipse(hoverPoint, r, r);
    }
    return path;
}

SetOriginTool::SetOriginTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Set Origin"));
    setIconPath(QStringLiteral(":/icons/tools/threed/SetOrigin.svg"));
    buildTooltip();
}

void SetOriginTool::applyOriginAtWorldPoint(SceneObject *object, const glm::dvec3 &worldPoint, Document *doc)
{
    if (!object || !doc)
        return;
    // Checked together with the supported kinds, so a parametric object is refused even if it also
    // casts to one of them.
    const bool parametric = qobject_cast<RigMemberObject *>(object) || qobject_cast<HoistObject *>(object)
                            || qobject_cast<SoftGoodsObject *>(object);
    auto *pair = qobject_cast<ComputedGeometryObject *>(object);
    auto *group = qobject_cast<SceneGroup *>(object);
    auto *mesh = qobject_cast<SceneObject3D *>(object);
    if (parametric || (!pair && !group && !mesh)) {
        emit errorRaised(QStringLiteral("Set Origin can't move this object's origin — its geometry is parametric "
                                        "or 2D and is derived from its placement."));
        return;
    }
    // The fourth component 1 makes the translation count, as a position requires.
    const glm::dvec3 local = glm::dvec3(glm::inverse(object->worldMatrix()) * glm::dvec4(worldPoint, 1.0));
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // returns. Leaving before the transaction opens avoids an empty undo step.
    if (!(glm::length(local) >= 1e-9))
        return;

    doc->openTransaction(QStringLiteral("Set Origin"));
    // Mode 0 moves the object and shifts its contents back. With no rotation, scaling or parent,
    // an object at x 10 given point 12 has local 2: it moves to 12 and a child at 5 goes to 3,
    // still at world 15. In other modes the object stays at 10 and that child lands at 13.
    if (originMode == 0) {
        // Location is measured in the parent's frame, hence the local transform and not the world
        // matrix. The fourth component 0 leaves out translation, so only rotation and scale act on
        // the offset.
        const glm::dvec3 shift = glm::dvec3(object->localTransform().toMatrix() * glm::dvec4(local, 0.0));
        object->setLocation(object->location() + shift);
    }
    if (pair || group) {
        for (DocumentObject *member : group->childrenLink().linkedObjects()) {
            auto *scene = qobject_cast<SceneObject *>(member);
            // Direct 3D members of a pair are left alone; regenerateMesh runs after the loop, once
            // the other members have their new locations.
            if (!scene || (pair && qobject_cast<SceneObject3D *>(scene)))
                continue;
            scene->setLocation(scene->location() - local);
        }
        if (pair)
            pair->regenerateMesh();
    } else {
        // A mesh has no members to shift, so the change goes into its pivot offset, with the
        // opposite sign to the child locations.
        mesh->setPivotOffset(mesh->pivotOffset() + local);
    }
    doc->commitTransaction();
}

} // namespace VRO
