/*
 * Guesses the unit of a 3D model file and places such a model in a document. The guess comes from
 * the FBX header, from the measured size of a binary glTF, or from the format alone. An import
 * converts and scales the bytes where needed, stores them as an asset, and only then opens a
 * transaction that adds one object centred on the requested point. A failure before that leaves
 * the document unchanged.
 */
#include "exchange/model/AssimpConverter.h"
#include "exchange/model/Model3DImporter.h"
#include "exchange/model/ModelBounds.h"
#include "scene/data/Document.h"
#include "scene/data/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VRO {

namespace {

// Compares exactly, so callers lower-case the format first.
bool isGltfFormat(const QString &format)
{
    return format == QLatin1String("glb") || format == QLatin1String("gltf");
}

bool plausibleFactor(double value)
{
    // NaN fails both comparisons and is refused along with zero and negative values.
    return value >= 0.001 && value <= 100000.0;
}

// Centimetres per unit as an FBX header states it, or 0 when none is found.
double fbxUnitScaleFactor(const QByteArray &bytes)
{
    const qsizetype p = bytes.indexOf("UnitScaleFactor");
    if (p < 0)
        return 0;
    // The search covers at most 96 bytes after the 15-character name, and stopping 9 bytes short
    // of the end keeps the 8-byte read inside the data.
    const qsizetype end = std::min(p + 111, bytes.size() - 9);
    for (qsizetype i = p + 15; i < end; ++i) {
        // A 'D' may be the type mark of a binary double or just a letter in nearby text, so an
        // implausible value only moves the search on.
        if (bytes[i] != 'D')
            continue;
        unsigned char raw[8];
        std::memcpy(raw, bytes.constData() + i + 1, 8);
        quint64 bits = 0;
        // Assembles the little-endian bytes from the highest down, which gives the same value on
        // any host.
        for (int k = 7; k >= 0; --k)
            bits = (bits << 8) | raw[k];
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (plausibleFactor(value))
            return value;
    }
    // For the text form: in "double", "Number", "",2.54 the quoted fields do not match, and the
    // first number after a quote and comma, 2.54, is captured.
    static const QRegularExpression number(
        QStringLiteral("\"\\s*,\\s*(-?[0-9]+(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)"));
    const QString text = QString::fromLatin1(bytes.mid(p + 15, 160));
    const QRegularExpressionMatch match = number.match(text);
    if (match.hasMatch()) {
        bool ok = false;
        const double value = match.captured(1).toDouble(&ok);
        if (ok && plausibleFactor(value))
            return value;
    }
    return 0;
}

} // namespace

Model3DImporter::UnitGuess Model3DImporter::detectUnits(const QByteArray &bytes, const QString &format)
{
    const QString f = format.toLower();
    UnitGuess guess;
    if (f == QLatin1String("fbx")) {
        if (const double factor = fbxUnitScaleFactor(bytes); factor > 0) {
            // The header counts centimetres, so 2.54 becomes 0.0254 metres per unit.
            guess.metresPerUnit = factor * 0.01;
            guess.source = QStringLiteral("FBX header");
        } else {
            guess.source = QStringLiteral("assumed for FBX");
        }
        return guess;
    }
    if (isGltfFormat(f)) {
        guess.source = QStringLiteral("glTF spec");
        // Only binary glTF is measured; a JSON file keeps the spec's metre.
        const ModelAabb box = bytes.startsWith("glTF") ? ModelBounds::compute(bytes, QStringLiteral("glb")) : ModelAabb();
        if (box.valid) {
            double extent = 0;
            for (int k = 0; k < 3; ++k)
                extent = std::max(extent, double(box.max[k]) - double(box.min[k]));
            if (extent > 50) {
                // A largest side of 180 is read as centimetres, giving 1.8 m, and one of 6000 as
                // millimetres, giving 6 m. Exactly 50 is still taken as metres.
                guess.metresPerUnit = extent > 5000 ? 0.001 : 0.01;
                guess.source = QStringLiteral("estimated from model size");
            }
        }
        return guess;
    }
    if (f == QLatin1String("stl") || f == QLatin1String("3ds"))
        guess.metresPerUnit = 0.001;
    guess.source = QStringLiteral("assumed for %1").arg(f.toUpper());
    return guess;
}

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
    // Zero, negative and NaN scales count as no scaling.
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
            // Only a failed conversion puts the scale on the object; a successful one has it in
            // the mesh already, and using both would apply it twice.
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
    // Measures the stored bytes, not the original ones, so a scale applied in conversion is
    // included.
    const ModelAabb box = ModelBounds::compute(stored, f);
    if (box.valid) {
        const double w = placementScale * 10000.0;
        const double cx = (double(box.min[0]) + box.max[0]) / 2;
        const double cy = (double(box.min[1]) + box.max[1]) / 2;
        const double cz = (double(box.min[2]) + box.max[2]) / 2;
        // With w = 10000, a box from (0,0,0) to (2,1,4) and the point (50000, 20000), the centre
        // is (1, 0.5, 2) and the location (40000, 0, -5000). Model Z runs along document Y, hence
        // the swapped terms.
        location = {point.x() - cx * w, point.y() - cz * w, -cy * w};
    }
    // Adding the object and setting its properties share one transaction, so they form a single
    // step.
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
