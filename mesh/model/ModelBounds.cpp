#include "mesh/model/ModelBounds.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GltfCompliance.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>

namespace VRO {

ModelAabb ModelBounds::compute(const QByteArray &bytes, const QString &format)
{
    ModelAabb box;
    // A damaged binary glTF makes the model library read past its buffer.
    if (!GltfCompliance::modelLibraryMayRead(bytes))
        return box;
    std::lock_guard<std::mutex> guard(AssimpConverter::lock());
    Assimp::Importer importer;
    const QByteArray hint = (format.isEmpty() ? QStringLiteral("glb") : format.toLower()).toLatin1();
    const aiScene *scene = importer.ReadFileFromMemory(bytes.constData(), size_t(bytes.size()),
                                                       aiProcess_PreTransformVertices, hint.constData());
    if (!scene)
        return box;
    bool any = false;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh *mesh = scene->mMeshes[m];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D &p = mesh->mVertices[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                continue;
            const float c[3] = {float(p.x), float(p.y), float(p.z)};
            for (int k = 0; k < 3; ++k) {
                box.min[k] = any ? std::min(box.min[k], c[k]) : c[k];
                box.max[k] = any ? std::max(box.max[k], c[k]) : c[k];
            }
            any = true;
        }
    }
    box.valid = any;
    return box;
}

} // namespace VRO
