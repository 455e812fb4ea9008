/*
 * Brings a model's bytes into the asset store and places it in a document as scene objects. An
 * import first turns the bytes into GLB where they are in another format or need scaling, stores
 * them, and has BalsamCache convert the stored asset as proof that it can be shown. Only then does
 * it go on to placement, which also works alone for an asset already stored. Placement asks the
 * same cache, by asset id, for the part list and makes either one object or a group of parts.
 * Errors are returned before the document's transaction opens, so a failed import adds no objects.
 */
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/ConvertedModelBox.h"
#include "mesh/model/GlbCheck.h"
#include "mesh/model/MeshWorker.h"
#include "mesh/model/Model3DImporter.h"
#include "mesh/model/ModelBounds.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

bool isGltfFormat(const QString &format)
{
    return format == QLatin1String("glb") || format == QLatin1String("gltf");
}

QString missingTarget(const Document *document, const DocumentAssetStore *store)
{
    if (!document)
        return QStringLiteral("No document");
    if (!store)
        return QStringLiteral("No asset store");
    return {};
}

// An attribute that is absent or of another kind makes the cast null, and the value is silently
// not set; setVector behaves the same way.
void setText(SceneObject3D *object, const char *name, const QString &value)
{
    if (auto *a = dynamic_cast<AttributeString *>(object->attributeByName(QLatin1String(name))))
        a->setValue(value);
}

void setVector(SceneObject3D *object, const char *name, const glm::dvec3 &value)
{
    if (auto *a = dynamic_cast<AttributeVector *>(object->attributeByName(QLatin1String(name))))
        a->setValue(value);
}

// A part's label: its mesh file's base name without one trailing "_mesh".
QString partLabel(const QString &partKey)
{
    // completeBaseName cuts only the last suffix: "meshes/left.door_mesh.mesh" gives
    // "left.door_mesh" and then "left.door". A file named just "_mesh.mesh" ends with an empty
    // label.
    QString base = QFileInfo(partKey).completeBaseName();
    if (base.endsWith(QLatin1String("_mesh")))
        base.chop(5);
    return base;
}

// Why the stored model cannot be shown in the 3D view, or empty: it must
// convert into at least one mesh. One converting in the background already
// is taken as it will come.
QString conversionProblem(const QString &assetId, const QString &format, const QByteArray &bytes)
{
    BalsamCache &cache = BalsamCache::instance();
    const int status = cache.requestNow(assetId, format, [bytes] { return bytes; });
    // Pending counts as no problem, so the import goes on; if the model is still not ready at
    // placement, it becomes a single object without part keys.
    if (status == BalsamCache::Pending)
        return {};
    if (status != BalsamCache::Ready) {
        // A model the converter's limits stopped is not damaged: the user is
        // told which limit it met.
        if (const QString limit = MeshWorker::limitReason(cache.failure(assetId)); !limit.isEmpty())
            return limit;
        return QStringLiteral("it could not be read; it may be damaged, cut short or not a model of its kind");
    }
    // A conversion can succeed and still yield no parts, for instance from a file without meshes;
    // placing it would show nothing.
    if (cache.partKeys(assetId).isEmpty())
        return QStringLiteral("it holds no geometry");
    return {};
}

QString importFailure(const QString &name, const QString &format, const QString &why)
{
    // The reason goes in without a final full stop, as the sentence adds its own. One arg call
    // fills all three places at once, so a "%2" inside the name is not replaced.
    return QStringLiteral("Could not import %1 (%2): %3.")
        .arg(name.isEmpty() ? QStringLiteral("the model") : name, format.toUpper(), why);
}

} // namespace

Model3DImporter::Result Model3DImporter::importModel(Document *document, DocumentAssetStore *store,
                                                     const QByteArray &bytes, const QString &format,
                                                     const QPointF &point, const QString &name, double unitScale,
                                                     const QString &materialFolder)
{
    Result result;
    result.error = missingTarget(document, store);
    if (!result.error.isEmpty())
        return result;
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("Empty model data");
        return result;
    }
    QString f = format.toLower();
    if (f.isEmpty())
        f = QStringLiteral("glb");
    // Bytes called glTF that don't look like it pass this point and are left for the conversion
    // steps below to reject.
    if (isGltfFormat(f) && GlbCheck::looksLikeGltf(bytes)) {
        if (const QString why = GlbCheck::problem(bytes); !why.isEmpty()) {
            result.error = importFailure(name, f, why);
            return result;
        }
    }
    // Kept because f may become "glb" below, while the messages should name the format the user
    // brought.
    const QString sourceFormat = f;
    // Zero, negative and NaN scales fail the first comparison and count as no scaling.
    const bool needsScale = unitScale > 0 && unitScale != 1.0;
    QByteArray stored = bytes;
    double placementScale = 1.0;
    if (!isGltfFormat(f) || needsScale) {
        // A failed conversion is no error: the file is kept as it came. A
        // model one of the converter's limits stopped would only meet it
        // again, and the user is told which.
        QString why;
        // The scale is handed to the conversion, so placementScale stays 1.0 when it succeeds.
        // With an OBJ and a unitScale of 0.001, success places the GLB at 1.0; failure keeps the
        // OBJ and places it at 0.001. Applying both would shrink the model twice.
        const QByteArray converted =
            AssimpConverter::toGlb(bytes, f, needsScale ? unitScale : 1.0, &why, materialFolder);
        if (converted.isEmpty()) {
            if (const QString limit = MeshWorker::limitReason(why); !limit.isEmpty()) {
                result.error = importFailure(name, sourceFormat, limit);
                return result;
            }
        }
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
    // A file kept as it came still has to convert for the view.
    if (const QString why = conversionProblem(assetId, f, stored); !why.isEmpty()) {
        // Nothing has been placed for this import yet, so taking out the asset is all the undoing
        // needed.
        store->removeAsset(assetId);
        result.error = importFailure(name, sourceFormat, why);
        return result;
    }
    return placeStoredModel(document, store, assetId, f, point, name, placementScale);
}

Model3DImporter::Result Model3DImporter::placeStoredModel(Document *document, DocumentAssetStore *store,
                                                          const QString &assetId, const QString &format,
                                                          const QPointF &point, const QString &name, double unitScale)
{
    Result result;
    result.error = missingTarget(document, store);
    if (!result.error.isEmpty())
        return result;
    if (assetId.isEmpty()) {
        result.error = QStringLiteral("No model asset");
        return result;
    }
    QString f = format.toLower();
    if (f.isEmpty())
        f = QStringLiteral("glb");
    // A missing asset gives empty bytes: no box is computed, and the model is placed with its
    // origin on the point at height 0.
    const auto blob = store->asset<ImageAsset>(assetId);
    const QByteArray bytes = blob ? blob->data : QByteArray();
    BalsamCache &cache = BalsamCache::instance();
    QStringList parts;
    // Any answer but Ready leaves parts empty, which leads to the single-object case below.
    if (cache.requestNow(assetId, f, [bytes] { return bytes; }) == BalsamCache::Ready)
        parts = cache.partKeys(assetId);

    // The box's centre lands on the point in plan and its base on the floor,
    // so a model stands where it is put; model Y is up, so scene Y is model Z.
    glm::dvec3 location(point.x(), point.y(), 0.0);
    bool localBox = false;
    glm::dvec3 localMin(0.0), localMax(0.0);
    const ModelAabb box = bytes.isEmpty() ? ModelAabb() : ModelBounds::compute(bytes, f);
    if (box.valid) {
        // The location isn't affected by the object's own scale, so unitScale has to be part of
        // this factor. At scale 1, a box from 1 to 3 in model X and from -0.5 in model Y moves the
        // origin by -20000 in scene X and lifts it by 5000.
        const double w = (unitScale > 0 ? unitScale : 1.0) * 10000.0;
        const double cx = (double(box.min[0]) + box.max[0]) / 2;
        const double cz = (double(box.min[2]) + box.max[2]) / 2;
        location = {point.x() - cx * w, point.y() - cz * w, -double(box.min[1]) * w};
        // A box whose corners coincide still sets the location but is not stored on the object.
        localBox = box.min != box.max;
        // Indices 0, 2, 1 swap model Y and Z into scene order. unitScale is left out because the
        // object's scale applies it.
        localMin = 10000.0 * glm::dvec3(box.min[0], box.min[2], box.min[1]);
        localMax = 10000.0 * glm::dvec3(box.max[0], box.max[2], box.max[1]);
    }
    const bool scaled = unitScale > 0 && unitScale != 1.0;
    const glm::dvec3 scale(unitScale);

    // No return stands between here and the commit, so the transaction is closed on every path
    // that opens it.
    document->openTransaction(QStringLiteral("Import 3D Model"));
    auto newPart = [&](const QString &partKey) {
        auto *object = document->addObject<SceneObject3D>();
        object->setMeshAssetId(assetId);
        setText(object, "MeshFormat", f);
        if (!partKey.isEmpty())
            setText(object, "MeshPartKey", partKey);
        return object;
    };
    // A model with one part is treated as a whole: it gets no part key, and its box is that of the
    // full model.
    if (parts.size() < 2) {
        SceneObject3D *model = newPart(QString());
        model->setLocation(location);
        if (scaled)
            model->setScale(scale);
        if (localBox) {
            setVector(model, "MeshLocalMin", localMin);
            setVector(model, "MeshLocalMax", localMax);
        }
        // Without a name the object keeps the label it was created with.
        if (!name.isEmpty())
            model->setLabel(name);
        result.root = model;
        result.objects.append(model);
    } else {
        QList<SceneObject3D *> members;
        for (const QString &key : parts) {
            SceneObject3D *part = newPart(key);
            part->setLabel(partLabel(key));
            // Kept on the part: once reopened, its box is known before the
            // model is converted again.
            glm::dvec3 partMin(0.0), partMax(0.0);
            // When no box is found for the part, its box attributes keep their defaults.
            if (convertedModelBox(assetId, key, partMin, partMax)) {
                setVector(part, "MeshLocalMin", partMin);
                setVector(part, "MeshLocalMax", partMax);
            }
            members.append(part);
        }
        auto *group = document->addObject<SceneGroup>();
        // Location and scale go on the group alone; setting them on the parts as well would apply
        // them twice.
        group->setLocation(location);
        group->setLabel(name.isEmpty() ? QStringLiteral("3D Model") : name);
        if (scaled)
            group->setScale(scale);
        for (SceneObject3D *part : members) {
            // Membership is recorded in both directions, from part to group and from group to
            // part, so a change to one link needs the other.
            part->parentGroupLink().setLink(group);
            group->childrenLink().addLink(part);
        }
        result.root = group;
        // The group comes first, then the parts in the cache's key order.
        result.objects.append(group);
        for (SceneObject3D *part : members)
            result.objects.append(part);
    }
    document->commitTransaction();
    result.ok = true;
    result.assetId = assetId;
    return result;
}

QString Model3DImporter::storedModelFormat(const DocumentAssetStore *store, const QString &assetId)
{
    if (!store || assetId.isEmpty() || !store->hasAsset(assetId))
        return {};
    const QString mime = store->metadata(assetId).mimeType;
    if (mime == QLatin1String("model/gltf-binary"))
        return QStringLiteral("glb");
    if (mime == QLatin1String("model/gltf+json"))
        return QStringLiteral("gltf");
    // Other types, such as an OBJ kept as it came, give an empty format, and the caller has to
    // handle that.
    return {};
}

} // namespace VRO
