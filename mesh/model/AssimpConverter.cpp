#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GltfCompliance.h"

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

// The JSON chunk of a GLB: 12-byte header, then chunk length, type "JSON".
void asciiOnlyJson(QByteArray &glb)
{
    if (glb.size() < 20)
        return;
    quint32 len = 0;
    std::memcpy(&len, glb.constData() + 12, 4);
    if (std::memcmp(glb.constData() + 16, "JSON", 4) != 0 || qsizetype(len) > glb.size() - 20)
        return;
    char *p = glb.data() + 20;
    for (quint32 i = 0; i < len; ++i)
        if (static_cast<unsigned char>(p[i]) > 0x7F)
            p[i] = '?';
}

} // namespace

QByteArray AssimpConverter::toGlb(const QByteArray &bytes, const QString &formatHint, double scale)
{
    // A damaged binary glTF makes the model library read past its buffer.
    if (!GltfCompliance::modelLibraryMayRead(bytes))
        return {};
    std::lock_guard<std::mutex> guard(lock());
    Assimp::Importer importer;
    const QByteArray hint = formatHint.toLower().toLatin1();
    const aiScene *scene = importer.ReadFileFromMemory(
        bytes.constData(), size_t(bytes.size()),
        aiProcess_JoinIdenticalVertices | aiProcess_Triangulate | aiProcess_GenSmoothNormals
            | aiProcess_PreTransformVertices,
        hint.constData());
    if (!scene || !scene->mRootNode || scene->mNumMeshes == 0)
        return {};
    aiVector3D lo(FLT_MAX, FLT_MAX, FLT_MAX);
    aiVector3D hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const bool rescale = scale > 0 && scale != 1.0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        aiMesh *mesh = scene->mMeshes[m];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            aiVector3D &p = mesh->mVertices[v];
            if (rescale)
                p *= ai_real(scale);
            lo.x = std::min(lo.x, p.x);
            lo.y = std::min(lo.y, p.y);
            lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x);
            hi.y = std::max(hi.y, p.y);
            hi.z = std::max(hi.z, p.z);
        }
    }
    Assimp::Exporter exporter;
    const aiExportDataBlob *blob = exporter.ExportToBlob(scene, "glb2");
    if (!blob || !blob->data || blob->size == 0)
        return {};
    QByteArray glb(static_cast<const char *>(blob->data), qsizetype(blob->size));
    asciiOnlyJson(glb);
    qDebug().noquote() << "[gdtf3ds] toGlb ext=" << formatHint << "meshes=" << scene->mNumMeshes << "bbox=" << lo.x
                       << lo.y << lo.z << "/" << hi.x << hi.y << hi.z;
    return glb;
}

} // namespace VRO
