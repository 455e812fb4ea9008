#pragma once

#include <QList>

#include <glm/vec3.hpp>

#include <optional>

namespace VRO {

class Actor;
class Asset;
class Document;
class SceneObject;

// True for a non-null asset whose "IsTitleBlockPart" is set.
bool isTitleBlockPartAsset(const Asset *asset);
// Marks the asset as a title block part that does not stretch; opens no
// transaction. Nothing for null.
void markAsTitleBlockPart(Asset *asset);
// One undo step "New Title Block Part": an empty part named "Title Block
// Part"; null for a null document.
Asset *createEmptyTitleBlockPart(Document *document);
// Turns the objects into the content of a new part within the caller's
// transaction: locations become relative to `origin` (by default the
// bottom-right corner of their united world bounds). With `placeActor` an
// instance of the part stands at the origin; `placedActor` receives it (or
// null). Null for a null document or an empty list.
Asset *buildTitleBlockPartFromObjects(Document *document, const QList<SceneObject *> &objects,
                                      Actor **placedActor = nullptr,
                                      const std::optional<glm::dvec3> &origin = std::nullopt,
                                      bool placeActor = true);
// One undo step "Create Title Block Part": converts the objects' design
// text to paper text, then builds a part with the default origin and leaves
// an instance in place. Null, with no step, for a null document or an empty
// list.
Asset *createTitleBlockPartFromSelection(Document *document, const QList<SceneObject *> &objects,
                                         Actor **placedActor = nullptr);

} // namespace VRO
