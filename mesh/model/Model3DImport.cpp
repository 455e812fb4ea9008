#include "mesh/model/AssimpConverter.h"
#include "mesh/model/Model3DImporter.h"
#include "mesh/model/ModelBounds.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

bool isGltfFormat(const QString &format)
{
    return format == QLatin1String("glb") || format == QLatin1String("gltf");
}

} // namespace

Model3DImporter::Result Model3DImporter::importModel(Document *document, DocumentAssetStore *store,
                                                     const QByteArray &bytes, const QString &format,
                                                     const QPointF &point, const QString &name, double unitScale)
{
    Result result;
    if (!document) {
        result.error = QStringLiteral("No document");
        return result;
    }
    if (!store) {
        result.error = QStringLiteral("No asset store");
        return result;
    }
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("Empty model data");
        return result;
    }
    QString f = format.toLower();
    if (f.isEmpty())
        f = QStringLiteral("glb");
    const bool needsScale = unitScale > 0 && unitScale != 1.0;
    QByteArray stored = bytes;
    double placementScale = 1.0;
    if (!isGltfFormat(f) || needsScale) {
        // A failed conversion is no error: the file is kept as it came.
        const QByteArray converted = AssimpConverter::toGlb(bytes, f, needsScale ? unitScale : 1.0);
        if (!converted.isEmpty()) {
            stored = converted;
            f = QStringLiteral("glb");
        } else if (needsScale) {
            placementScale = unitScale;
        }
    }
    const QString assetId = ingestModel(store, stored, f, name);
    if (assetId.isEmpty()) {
        const QString why = store->lastError();
        result.error = why.isEmpty() ? QStringLiteral("Model import failed") : why;
        return result;
    }

    // The box's centre lands on the point in plan, its middle at height 0;
    // model Y is up.
    glm::dvec3 location(point.x(), point.y(), 0.0);
    const ModelAabb box = ModelBounds::compute(stored, f);
    if (box.valid) {
        const double w = placementScale * 10000.0;
        const double cx = (double(box.min[0]) + box.max[0]) / 2;
        const double cy = (double(box.min[1]) + box.max[1]) / 2;
        const double cz = (double(box.min[2]) + box.max[2]) / 2;
        location = {point.x() - cx * w, point.y() - cz * w, -cy * w};
    }
    document->openTransaction(QStringLiteral("Import 3D Model"));
    auto *model = document->addObject<SceneObject3D>();
    model->setMeshAssetId(assetId);
    model->setLocation(location);
    if (placementScale > 0 && placementScale != 1.0)
        model->setScale({placementScale, placementScale, placementScale});
    if (!name.isEmpty())
        model->setLabel(name);
    document->commitTransaction();
    result.ok = true;
    result.assetId = assetId;
    result.root = model;
    result.objects.append(model);
    return result;
}

} // namespace VRO
