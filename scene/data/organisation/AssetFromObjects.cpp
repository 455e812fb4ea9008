/*
 * Builds an asset out of objects already in the document and puts an actor in their place. The
 * united bounds give an origin, the objects are moved relative to it and linked to the asset, and
 * the actor is set at that same origin, so both locations add up to where each object stood. Only
 * createActorFromSelection opens a transaction; the other functions work inside the caller's.
 */
#include "scene/data/organisation/AssetFromObjects.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

namespace VRO {

QRectF unitedWorldBounds(const QList<SceneObject *> &objects)
{
    QRectF united;
    for (const SceneObject *object : objects)
        if (object)
            united = united.united(object->worldBounds());
    return united;
}

void moveObjectsIntoAsset(Asset *asset, const QList<SceneObject *> &objects, const glm::dvec3 &origin)
{
    for (SceneObject *object : objects) {
        // An object at (130, 40, 5) with origin (100, 50, 0) ends at (30, -10, 5). Entries are
        // used unchecked, so the list must hold no nulls.
        object->setLocation(object->location() - origin);
        // Groups too: the canvas skips what belongs to an asset, and a
        // group left unlinked would be drawn beside the asset's instance.
        object->parentAssetLink().setLink(asset);
        asset->childObjects().addLink(object);
    }
}

Actor *placeActorOfAsset(Document *document, Asset *asset, const glm::dvec3 &origin, DocumentObject *layer)
{
    auto *actor = document->addObject<Actor>();
    actor->setLocation(origin);
    actor->assetDef().setLink(asset);
    const DocumentObject *container = document->containerOf(actor);
    // An actor without a container is treated like one in a space with design organisation. With
    // neither a given nor an active layer it stays unlinked.
    if (!container || container->usesDesignOrganization()) {
        if (DocumentObject *useLayer = layer ? layer : document->activeDesignLayer())
            actor->designLayerLink().setLink(useLayer);
    }
    return actor;
}

Asset *buildAssetFromObjects(Document *document, const QList<SceneObject *> &given)
{
    QList<SceneObject *> objects = given;
    objects.removeAll(nullptr);
    if (!document || objects.isEmpty())
        return nullptr;
    // Point-like bounds unite as empty rectangles: only objects with extent
    // decide the origin.
    const QRectF united = unitedWorldBounds(objects);
    // Heights are kept, since the origin has z 0.
    const glm::dvec3 origin =
        united.isNull() ? glm::dvec3(0.0) : glm::dvec3(united.center().x(), united.center().y(), 0.0);
    DocumentObject *layer = objects.first()->designLayerLink().linkedObject();

    auto *asset = document->addObject<Asset>();
    asset->setName(QStringLiteral("New Asset"));
    moveObjectsIntoAsset(asset, objects, origin);
    placeActorOfAsset(document, asset, origin, layer);
    return asset;
}

Asset *createActorFromSelection(Document *document, const QList<SceneObject *> &objects)
{
    // Tested before the transaction opens, so a list of nothing but nulls leaves no empty undo
    // step.
    if (!document || objects.isEmpty() || objects.count(nullptr) == objects.size())
        return nullptr;
    document->openTransaction(QStringLiteral("Create Actor from Selection"));
    Asset *asset = buildAssetFromObjects(document, objects);
    document->commitTransaction();
    return asset;
}

} // namespace VRO
