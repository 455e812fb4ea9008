#pragma once

#include <QString>

#include <glm/vec3.hpp>

namespace VRO {

// The box of a model's converted meshes, of one part or (partKey empty) of
// all of them, in scene units and axes: the converter writes metres with y
// up. False until the model was converted in this process.
bool convertedModelBox(const QString &assetId, const QString &partKey, glm::dvec3 &min, glm::dvec3 &max);

} // namespace VRO
