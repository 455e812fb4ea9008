#pragma once

#include "devtools/selftest/HlrSelfCheck.h"

#include <QList>
#include <QString>

#include <glm/vec3.hpp>

#include <vector>

class QTextStream;

namespace VRO {

class Document;
class SceneObject3D;

namespace hlr {

struct MeshPart
{
    QString name;
    std::vector<glm::dvec3> triangles;
};

void addQuad(std::vector<glm::dvec3> &triangles, const glm::dvec3 &a, const glm::dvec3 &b, const glm::dvec3 &c,
             const glm::dvec3 &d);
SceneObject3D *placeAt(Document &document, const QString &name, const std::vector<glm::dvec3> &triangles,
                       const std::vector<glm::dvec3> &edges, const glm::dvec3 &position,
                       const glm::dvec3 &rotationRad, double creaseDeg);
QList<MeshPart> readMeshParts(const QString &folder, QTextStream &out);
void normalizeParts(QList<MeshPart> &parts, double targetExtent, QTextStream &out);
// The model space, "Layer 1" and the subjects of a scene, in one undo step;
// the number of subjects (0 for a name that is no scene).
int buildScene(Document &document, const QString &scene, const QString &meshesDir, QTextStream &out);

} // namespace hlr

// "--hlr-fixture": writes the hidden-line test scene ("grid", "crossing" or
// "assembly") to `output` and runs the classification self-check on it.
// 0 saved and passed, 1 failure, 64 an unknown scene.
int runHlrFixtureBuild(const QString &output, const QString &meshesDir, const QString &scene);
int runHlrFixtureBuild(const QString &output, const QString &meshesDir, const QString &scene, QTextStream &out,
                       const hlr::LineArtBuild &build);

} // namespace VRO
