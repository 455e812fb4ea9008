/*
 * Hands model bytes to the asset store under a MIME type chosen from the format name, compared
 * without regard to case, and returns the store's answer.
 */
#include "mesh/model/Model3DImporter.h"

#include "storage/DocumentAssetStore.h"

namespace VRO {

QString Model3DImporter::ingestModel(DocumentAssetStore *store, const QByteArray &bytes, const QString &format,
                                     const QString &name)
{
    if (!store || bytes.isEmpty())
        return {};
    const QString f = format.toLower();
    // A format outside the four below, such as fbx, keeps this generic type and is still stored.
    QString mime = QStringLiteral("application/octet-stream");
    if (f == QLatin1String("glb"))
        mime = QStringLiteral("model/gltf-binary");
    else if (f == QLatin1String("gltf"))
        mime = QStringLiteral("model/gltf+json");
    else if (f == QLatin1String("obj"))
        mime = QStringLiteral("model/obj");
    else if (f == QLatin1String("stl"))
        mime = QStringLiteral("model/stl");
    return store->importRawData(bytes, mime, name.isEmpty() ? QStringLiteral("3D Model") : name);
}

} // namespace VRO
