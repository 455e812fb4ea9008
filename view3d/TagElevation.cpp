#include "view3d/TagElevation.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"

namespace VRO::v3d_detail {

namespace {

// The tag `object` is or belongs to, with its target when the tag stands in
// model space; null when there is none.
const SceneObject *tagTarget(const SceneObject *object, const SceneObject *&tag)
{
    // Parent chains are short; the bound only guards a damaged loop.
    for (int depth = 0; object && depth < 64; ++depth) {
        const DocumentObject *target = nullptr;
        const DocumentObject *viewport = nullptr;
        if (const auto *placed = qobject_cast<const DataTagInstance *>(object)) {
            target = placed->target();
            viewport = placed->viewportLink().linkedObject();
        } else if (const auto *single = qobject_cast<const DataTag *>(object)) {
            target = single->targetLink().linkedObject();
            viewport = single->viewportLink().linkedObject();
        }
        if (target || viewport) {
            tag = object;
            return viewport ? nullptr : qobject_cast<const SceneObject *>(target);
        }
        object = qobject_cast<const SceneObject *>(object->parentGroupLink().linkedObject());
    }
    return nullptr;
}

} // namespace

double recordElevation(const SceneObject *object)
{
    if (!object)
        return 0.0;
    const double own = object->worldTransform().location.z;
    const SceneObject *tag = nullptr;
    const SceneObject *target = tagTarget(object, tag);
    if (!target || target == tag)
        return own;
    return own + target->worldTransform().location.z - tag->worldTransform().location.z;
}

std::optional<double> leaderElevation(const Document &document, const UniqueId &recordId)
{
    // A leader's ids are its host's with a mark folded in; folding it again
    // gives the host back.
    for (const UniqueId &host : {LeaderChrome::strokeId(recordId), LeaderChrome::fillId(recordId)})
        if (const auto *object = qobject_cast<const SceneObject *>(document.objectById(host)))
            return recordElevation(object);
    return std::nullopt;
}

} // namespace VRO::v3d_detail
