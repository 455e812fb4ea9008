#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GltfCompliance.h"
#include "mesh/model/GlbChunks.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QDebug>

#include <cfloat>
#include <cstring>

namespace VRO {

std::mutex &AssimpConverter::lock()
{
    static std::mutex m;
    return m;
}

namespace {

// The JSON chunk of a GLB in ASCII only: names in other encodings become "?",
// no length changes.
void asciiOnlyJson(QByteArray &glb)
{
    if (glb.size() < 12 || gltf::readLe32(glb.constData()) != gltf::kMagic)
        return;
    std::int64_t at = -1, length = 0;
    gltf::walkChunks(glb, [&](quint32 type, const char *data, std::int64_t n) {
        if (type != gltf::kChunkJson)
            return true;
        at = data - glb.constData();
        length = n;
        return false;
    });
    if (at < 0)
        return;
    char *p = glb.data() + at;
    for (std::int64_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            p[i] = '?';
}

} // namespace

QByteArray AssimpConverter::toGlb(const QByteArray &bytes, const QString &formatHint, double scale)
{
    // A damaged binary glTF makes the model library read past its buffer.
    if (bytes.isEmpty() || !GltfCompliance::modelLibraryMayRead(bytes))
        return {};
    std::lock_guard<std::mutex> guard(lock());
    Assimp::Importer importer;
    const QByteArray hint = formatHint.toLower().toLatin1();
    const aiScene *scene = importer.ReadFileFromMemory(
        bytes.constData(), size_t(bytes.size()),
        aiProcess_JoinIdenticalVertices | aiProcess_Triangulate | aiProcess_GenSmoothNormals
            | aiProcess_PreTransformVertices,
        hint.constData());
    // A scene the reader could not finish is no model to store.
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode || scene->mNumMeshes == 0)
        return {};
    aiVector3D lo(FLT_MAX, FLT_MAX, FLT_MAX);
    aiVector3D hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh *mesh = scene->mMeshes[m];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D &p = mesh->mVertices[v];
            lo = aiVector3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = aiVector3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    qDebug().noquote().nospace() << "[gdtf3ds] toGlb ext=" << formatHint << " numMeshes=" << scene->mNumMeshes
                                 << " authored AABB lo=" << lo.x << "," << lo.y << "," << lo.z << " hi=" << hi.x
                                 << "," << hi.y << "," << hi.z << " (no recenter)";
    if (scale > 0 && scale != 1.0)
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            aiMesh *mesh = scene->mMeshes[m];
            for (unsigned v = 0; v < mesh->mNumVertices; ++v)
                mesh->mVertices[v] *= ai_real(scale);
        }
    Assimp::Exporter exporter;
    const aiExportDataBlob *blob = exporter.ExportToBlob(scene, "glb2");
    if (!blob || !blob->data || blob->size == 0)
        return {};
    QByteArray glb(static_cast<const char *>(blob->data), qsizetype(blob->size));
    asciiOnlyJson(glb);
    return glb;
}

} // namespace VRO
