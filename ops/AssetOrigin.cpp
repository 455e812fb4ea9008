/*
 * Moves an asset's origin by shifting its parts the opposite way, and can shift the actors that
 * draw the asset so that the plan looks the same. The actors are found through the document's
 * dependency graph. setOrigin notes them by id before it opens its transaction and looks them up
 * again inside it.
 */
#include "ops/AssetOrigin.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Transform3D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

QRectF AssetOrigin::localBounds(const Asset *asset)
{
    return asset ? asset->localContentBounds() : QRectF(0.0, 0.0, 0.0, 0.0);
}

QPointF AssetOrigin::gridAnchor(const QRectF &rect, int column, int row)
{
    column = std::clamp(column, 0, 2);
    row = std::clamp(row, 0, 2);
    // With x 10 and width 40, column 1 gives 10 + 0.5 * 1 * 40 = 30, the middle.
    return {rect.x() + 0.5 * column * rect.width(), rect.y() + 0.5 * row * rect.height()};
}

QList<Actor *> AssetOrigin::instances(Document *document, const Asset *asset)
{
    QList<Actor *> out;
    if (!document || !asset)
        return out;
    for (const UniqueId &id : document->dependencyGraph().dependents(asset->id())) {
        auto *actor = qobject_cast<Actor *>(document->objectById(id));
        // A dependent counts only if it is an actor whose definition link names this asset.
        if (actor && actor->assetDef().linkedId() == asset->id())
            out.append(actor);
    }
    return out;
}

void AssetOrigin::setOrigin(Document *document, Asset *asset, const QPointF &point, bool keepInstancesInPlace)
{
    if (!document || !asset || !Ops::allFinite({point.x(), point.y()}))
        return;
    if (std::hypot(point.x(), point.y()) < 1e-9)
        return;
    QList<UniqueId> instanceIds;
    if (keepInstancesInPlace) {
        for (const Actor *actor : instances(document, asset))
            instanceIds.append(actor->id());
    }
    // Always a step of its own: opening commits a caller's open edit first.
    document->openTransaction(QStringLiteral("Set Origin"));
    for (DocumentObject *child : asset->childObjects().linkedObjects()) {
        if (auto *part = qobject_cast<SceneObject *>(child)) {
            const glm::dvec3 at = part->location();
            part->setLocation({at.x - point.x(), at.y - point.y(), at.z});
        }
    }
    for (const UniqueId &id : instanceIds) {
        auto *actor = qobject_cast<Actor *>(document->objectById(id));
        if (!actor)
            continue;
        const Transform3D turn{{0.0, 0.0, 0.0}, actor->rotation(), actor->scale()};
        // The zero w makes the point a direction, so no translation enters. At scale 2 without
        // rotation, a point (5, 0) moves the actor by (10, 0), which cancels the parts' shift of
        // -5 drawn at double size.
        const glm::dvec4 d = turn.toMatrix() * glm::dvec4(point.x(), point.y(), 0.0, 0.0);
        const glm::dvec3 at = actor->location();
        actor->setLocation({at.x + d.x, at.y + d.y, at.z});
    }
    asset->setGeometryRevision(asset->geometryRevision() + 1);
    document->commitTransaction();
}

} // namespace VRO
