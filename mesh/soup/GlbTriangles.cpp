#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GltfCompliance.h"
#include "mesh/soup/GlbTriangles.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace VRO {

namespace {

// The file system as the importer sees it: empty. A GLB whose buffers or
// images name outside files must not read them.
class NoFiles : public Assimp::IOSystem
{
public:
    bool Exists(const char *) const override { return false; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream *Open(const char *, const char *) override { return nullptr; }
    void Close(Assimp::IOStream *stream) override { delete stream; }
};

} // namespace

std::vector<glm::dvec3> glbTriangleSoup(const QByteArray &bytes)
{
    std::vector<glm::dvec3> soup;
    // Only a GLB of version 2 reaches the importer, so no other format can
    // be read through this door.
    if (!GltfCompliance::isGlb2(bytes))
        return soup;
    std::lock_guard<std::mutex> guard(AssimpConverter::lock());
    Assimp::Importer importer;
    importer.SetIOHandler(new NoFiles); // owned by the importer
    // Only geometry is wanted; nothing may be fetched from outside the bytes.
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS,
                                aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS | aiComponent_COLORS |
                                    aiComponent_TEXCOORDS | aiComponent_BONEWEIGHTS | aiComponent_ANIMATIONS |
                                    aiComponent_TEXTURES | aiComponent_LIGHTS | aiComponent_CAMERAS |
                                    aiComponent_MATERIALS);
    const aiScene *scene = importer.ReadFileFromMemory(
        bytes.constData(), std::size_t(bytes.size()),
        aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_RemoveComponent, "glb");
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        return soup;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh *mesh = scene->mMeshes[m];
        if (!mesh || !mesh->mVertices)
            continue;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace &face = mesh->mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            bool inside = true;
            for (unsigned k = 0; k < 3; ++k)
                inside = inside && face.mIndices[k] < mesh->mNumVertices;
            if (!inside)
                continue;
            for (unsigned k = 0; k < 3; ++k) {
                const aiVector3D &v = mesh->mVertices[face.mIndices[k]];
                soup.emplace_back(double(v.x), double(v.y), double(v.z));
            }
        }
    }
    return soup;
}

} // namespace VRO
