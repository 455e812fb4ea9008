/*
 * Turns a script's canvas argument into a filter, picks the scene objects that match it, and
 * converts scene points to the millimetres scripts see. The filter from canvasFilter goes to
 * topLevel, which applies isTopLevel and onCanvas to each scene object. A worldPosition result
 * stays unrounded in scene units, Y not flipped, until pub converts it.
 */
#include "scripting/InspectCommon.h"

#include "scripting/Bridge.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"

#include <cmath>

namespace py = pybind11;

namespace VRO::Scripting::inspect {

double round2(double value)
{
    // Adding 0.0 clears a negative zero: -0.001 rounds to -0.0, which becomes 0.0.
    return std::round(value * 100.0) / 100.0 + 0.0;
}

py::tuple pub(const QPointF &scene)
{
    return py::make_tuple(round2(scene.x() / bridge::suPerMm()), round2(-scene.y() / bridge::suPerMm()));
}

CanvasFilter canvasFilter(Document *document, py::handle canvas)
{
    if (canvas.is_none())
        return {};
    // The type check comes first because the cast throws on, say, an int.
    if (PyUnicode_Check(canvas.ptr()) && py::cast<std::string>(canvas) == "*")
        return {nullptr, true};
    auto *space = qobject_cast<GeneralSceneDescription *>(bridge::canvasArg(document, canvas));
    // A canvas without a linked paper setup yields the model-space filter, not an error.
    if (!space || !space->paperSetupLink().linkedObject())
        return {};
    return {space, false};
}

bool isTopLevel(const SceneObject *object)
{
    return !object->parentGroupLink().linkedObject() && !object->parentAssetLink().linkedObject();
}

bool onCanvas(const Document *document, const SceneObject *object, const CanvasFilter &filter)
{
    if (filter.all)
        return true;
    auto *container = qobject_cast<GeneralSceneDescription *>(document->containerOf(object));
    if (filter.sheet)
        return container == filter.sheet;
    // Mirrors canvasFilter: no container, or one without a paper setup, means model space.
    return !container || !container->paperSetupLink().linkedObject();
}

std::vector<SceneObject *> topLevel(Document *document, const CanvasFilter &filter)
{
    std::vector<SceneObject *> result;
    for (const auto &object : document->objects()) {
        auto *scene = qobject_cast<SceneObject *>(object.get());
        // The null test skips document objects that are not scene objects.
        if (scene && isTopLevel(scene) && onCanvas(document, scene, filter))
            result.push_back(scene);
    }
    return result;
}

QPointF worldPosition(const SceneObject *object)
{
    const glm::dvec3 location = object->worldTransform().location;
    return {location.x, location.y};
}

} // namespace VRO::Scripting::inspect
