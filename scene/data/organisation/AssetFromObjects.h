#pragma once

#include <QList>
#include <QRectF>

#include <glm/vec3.hpp>

namespace VRO {

class Actor;
class Asset;
class Document;
class DocumentObject;
class SceneObject;

// Turns the objects into the content of a new asset named "New Asset" and
// places an actor of it where they were: the contents keep their place in
// the document with locations relative to the centre of their united world
// bounds, where the actor stands. Joins the caller's transaction; null for
// an empty list. The objects must belong to the document.
Asset *buildAssetFromObjects(Document *document, const QList<SceneObject *> &objects);

// The same as one undo step "Create Actor from Selection"; null, with no
// step, for a null document or an empty list.
Asset *createActorFromSelection(Document *document, const QList<SceneObject *> &objects);

// The united world bounds of the objects; a bound without width and height
// adds nothing.
QRectF unitedWorldBounds(const QList<SceneObject *> &objects);
// Steps shared by the builders of assets from objects, in the caller's
// transaction. Moves the objects into the asset: locations relative to
// `origin`, each linked back to it and listed as its children.
void moveObjectsIntoAsset(Asset *asset, const QList<SceneObject *> &objects, const glm::dvec3 &origin);
// A new actor of the asset at `origin`; in a space with design organisation
// it takes `layer`, or else the active design layer.
Actor *placeActorOfAsset(Document *document, Asset *asset, const glm::dvec3 &origin, DocumentObject *layer);

} // namespace VRO
