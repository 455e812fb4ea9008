/*
 * Turns the objects of a space into JSON records and hands them to a separate worker program
 * together with the output path. exportToDxf checks its input, collects the shapes that data tags
 * suppress, sends the remaining objects through exportObject and adds the tag leaders last. The
 * records pass through ExportState::append, which keeps the counts and drops numbers JSON cannot
 * hold. The payload travels in a temporary file that is removed once the worker has ended or
 * failed to start. Problems with single objects become warnings; a failed write or worker sets the
 * error and leaves `ok` unset.
 */
#include "exchange/dwg/DwgExporter.h"

#include "exchange/dwg/DxfDataTagRecords.h"
#include "exchange/dwg/DxfEntityRecords.h"
#include "exchange/dwg/DxfImageRecords.h"

#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/rig/Actor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUuid>

#include <cmath>
#include <unordered_set>

namespace VRO {
namespace {

using namespace dxfexport;

// A record with a number that JSON cannot carry is left out (and counted).
bool allFinite(const QJsonValue &v)
{
    // QJsonDocument writes NaN and infinity as null, so the worker would find null where it
    // expects a coordinate.
    if (v.isDouble())
        return std::isfinite(v.toDouble());
    // Arrays and objects are searched to their full depth, because one bad coordinate deep in a
    // point list spoils the whole record.
    if (v.isArray()) {
        for (const QJsonValue &item : v.toArray())
            if (!allFinite(item))
                return false;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allFinite(it.value()))
                return false;
    }
    // Strings, booleans, null and empty containers hold no number and pass.
    return true;
}

// What one export gathers while it walks the space. `result` is borrowed and has to be set before
// the first append() or exportObject(), since both count into it.
struct ExportState
{
    QJsonArray entities;
    // Layer name to visibility, for layers whose object type is known.
    QHash<QString, bool> layers;
    QHash<QString, int> skippedTypes;
    int textureWithoutImage = 0;
    ImageExportContext images;
    DxfExportResult *result = nullptr;

    // `written` counts records, not objects: a circle with a solid fill and an outline adds 2.
    void append(const QJsonObject &record)
    {
        if (!allFinite(record)) {
            ++result->nonFinite;
            return;
        }
        entities.append(record);
        ++result->written;
    }
};

// Writes one object as zero or more records, the fill before the image and the image before the
// outline. The branch is picked by typeName() and the object is then cast without a check, so a
// type name has to stand for exactly the class it is cast to here.
void exportObject(SceneObject2D &object, double s, ExportState &state)
{
    const QString type = object.typeName();
    const QString layer = resolveLayer(object);

    // The type's visibility is recorded only when its own path gives the layer the object resolved
    // to; otherwise it would be put on a layer that belongs to something else. Visibility 0.5
    // counts as shown, 0.4 as hidden.
    if (const auto *objectType = qobject_cast<const ObjectType *>(object.objectTypeLink().linkedObject()))
        if (dxfLayerName(objectType->displayPath()) == layer)
            state.layers.insert(layer, objectType->effectiveVisibility() >= 0.5);

    const Appearance2D &look = object.appearance();
    const bool closed = look.isClosed.value();
    // An opacity of 0.001 or less counts as no fill.
    const bool visibleFill = look.fillOpacity.value() > 0.001;
    const int fillType = look.fillType.value();
    // A gradient takes the same path as a solid fill.
    const bool solidFill = closed && visibleFill && (fillType == Appearance2D::Solid || fillType == Appearance2D::Gradient);
    const bool textureFill = closed && visibleFill && fillType == Appearance2D::Texture;
    const bool curve = type == QLatin1String("CircleObject") || type == QLatin1String("ArcObject")
                       || type == QLatin1String("EllipseObject") || type == QLatin1String("SplineObject");
    // Curves are filled from a loop of points around their footprint, and fewer than three points
    // enclose no area. Rectangles and polylines are not in this group: they fill from their own
    // corners below, and would otherwise be filled twice.
    if (curve && solidFill) {
        Loop loop = footprintLoop(object);
        if (loop.size() >= 3)
            state.append(serializeFill(object, {std::move(loop)}, s, layer));
    }
    const bool isRectangle = type == QLatin1String("RectangleObject");
    // Only rectangles carry their picture along; the other shapes with a texture are counted for a
    // warning, except texts.
    const bool exportImage = textureFill && isRectangle;
    if (textureFill && !isRectangle && type != QLatin1String("TextObject"))
        ++state.textureWithoutImage;
    // With stroke width 0 and no fill the outline is still written, or the shape would leave
    // nothing in the drawing. With stroke width 0 and a solid fill, the fill stands alone.
    const bool exportOutline = look.strokeWidth.value() > 0 || (!solidFill && !textureFill);

    if (type == QLatin1String("LineObject")) {
        state.append(serializeLine(object, s, layer));
    } else if (type == QLatin1String("CircleObject")) {
        if (exportOutline)
            state.append(serializeCircle(object, static_cast<CircleObject &>(object).radius(), s, layer));
    } else if (type == QLatin1String("ArcObject")) {
        if (exportOutline)
            state.append(serializeArc(static_cast<ArcObject &>(object), s, layer));
    } else if (type == QLatin1String("EllipseObject")) {
        if (exportOutline)
            state.append(serializeEllipse(static_cast<EllipseObject &>(object), s, layer));
    } else if (type == QLatin1String("SplineObject")) {
        if (exportOutline)
            state.append(serializeSplineOutline(object, s, layer));
    } else if (type == QLatin1String("PointObject")) {
        state.append(serializePoint(object, s, layer));
    } else if (type == QLatin1String("TextObject")) {
        // One text can give several records, and each is checked and counted by itself.
        for (const QJsonObject &record : serializeText(static_cast<TextObject &>(object), s, layer))
            state.append(record);
    } else if (isRectangle) {
        auto &rectangle = static_cast<RectangleObject &>(object);
        if (solidFill)
            state.append(serializeFill(object, {rectangleLoop(rectangle)}, s, layer));
        if (exportImage) {
            // A picture that could not be written is counted, and the rectangle still goes on to
            // its outline.
            if (const std::optional<QJsonObject> image = serializeImage(rectangle, s, layer, state.images))
                state.append(*image);
            else
                ++state.images.failedCount;
        }
        if (exportOutline)
            state.append(serializeRectangle(rectangle, s, layer));
    } else if (type == QLatin1String("PolylineObject")) {
        auto &polyline = static_cast<PolylineObject &>(object);
        if (solidFill)
            state.append(serializeFill(object, {Loop(polyline.points().begin(), polyline.points().end())}, s, layer));
        if (exportOutline)
            state.append(serializePolyline(polyline, s, layer));
    } else if (type == QLatin1String("HatchObject")) {
        state.append(serializeHatch(static_cast<HatchObject &>(object), s, layer));
    } else {
        // Counted twice on purpose: by type for the warnings, and in total for the result. An
        // unsupported type does not fail the export.
        ++state.skippedTypes[type];
        ++state.result->skipped;
    }
}

} // namespace

DwgExporter::DwgExporter(QObject *parent)
    : QObject(parent)
{
}

// Blocks the calling thread until the worker has ended or a time limit has passed. The warnings
// are filled in before the worker starts, so a result with an error can carry them too.
DxfExportResult DwgExporter::exportToDxf(GeneralSceneDescription *space, const QString &outputPath, double unitScale,
                                         const QString &workerProgram, const DocumentAssetStore *assets)
{
    DxfExportResult result;
    const QFileInfo outputInfo(outputPath);
    // For "plan.v2.dxf" this is "plan.v2_images", in the same folder as the drawing; only the last
    // suffix is cut.
    const QString imageFolderName = outputInfo.completeBaseName() + QStringLiteral("_images");
    const QString imageFolder = outputInfo.absolutePath() + QLatin1Char('/') + imageFolderName;

    if (!space) {
        result.error = QStringLiteral("exportToDxf: null GeneralSceneDescription");
        return result;
    }
    // NaN is refused as well: no division by it gives a drawing.
    if (!(unitScale > 0) || !std::isfinite(unitScale)) {
        result.error = QStringLiteral("exportToDxf: unitScale must be > 0");
        return result;
    }

    ExportState state;
    state.result = &result;
    state.images.store = assets;
    state.images.folderPath = imageFolder;
    state.images.folderName = imageFolderName;
    const std::vector<DocumentObject *> members = space->objectsLink().linkedObjects();
    // Collected in a pass of its own, because a tag may stand after the shape it suppresses in the
    // member list.
    std::unordered_set<UniqueId> suppressed;
    for (DocumentObject *member : members)
        if (const auto *tag = qobject_cast<const DataTagInstance *>(member))
            collectSuppressedTagShapes(*tag, suppressed);
    // What is passed over here is not counted as skipped and gives no warning; that is kept for
    // types exportObject does not know.
    for (DocumentObject *member : members) {
        auto *object = qobject_cast<SceneObject2D *>(member);
        // Members of a block definition (an asset) are drawn by its
        // instances, not loose in the space.
        if (!object || qobject_cast<SceneGroup *>(member) || suppressed.count(member->id())
            || qobject_cast<Actor *>(member) || object->parentAssetLink().linkedObject())
            continue;
        exportObject(*object, unitScale, state);
    }
    // Leaders follow all the shapes, and only for attached tags that have a target and an active
    // leader.
    for (DocumentObject *member : members) {
        const auto *tag = qobject_cast<const DataTagInstance *>(member);
        if (tag && tag->leaderActive() && tag->target() && !tag->isDetached())
            for (const QJsonObject &record : dataTagLeaderEntities(*tag, unitScale))
                state.append(record);
    }

    for (auto it = state.skippedTypes.cbegin(); it != state.skippedTypes.cend(); ++it)
        result.warnings << QStringLiteral("Skipped %1 %2 (export not yet supported)").arg(it.value()).arg(it.key());
    if (state.images.failedCount > 0)
        result.warnings << QStringLiteral("%1 image(s) could not be written (missing image data)")
                               .arg(state.images.failedCount);
    if (state.textureWithoutImage > 0)
        result.warnings << QStringLiteral("%1 texture fill(s) on non-rectangular shapes exported without their image")
                               .arg(state.textureWithoutImage);
    if (!state.images.writtenPaths.isEmpty())
        result.warnings << QStringLiteral("%1 image file(s) written to %2 (keep this folder beside the DXF)")
                               .arg(state.images.writtenPaths.size())
                               .arg(imageFolderName);
    if (result.nonFinite > 0)
        result.warnings << QStringLiteral("%1 record(s) left out (a number that is not finite)").arg(result.nonFinite);

    QJsonObject root{{"entities", state.entities}};
    // The key is left out altogether when no layer's visibility was recorded.
    if (!state.layers.isEmpty()) {
        QJsonArray layers;
        for (auto it = state.layers.cbegin(); it != state.layers.cend(); ++it)
            layers.append(QJsonObject{{"name", it.key()}, {"visible", it.value()}});
        root.insert("layers", layers);
    }
    const QByteArray payload = QJsonDocument(root).toJson(QJsonDocument::Compact);

    // The random part of the name keeps two exports running at once from sharing a file.
    const QString tempPath = QDir::tempPath() + QStringLiteral("/plotcast_")
                             + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json");
    {
        QFile temp(tempPath);
        // A short write (a full disk) would hand the worker a cut document.
        const bool written = temp.open(QIODevice::WriteOnly | QIODevice::Truncate)
                             && temp.write(payload) == payload.size() && temp.flush();
        // Closed before the error is tested, so a failure in the last write is seen, and before
        // the worker opens the file.
        temp.close();
        if (!written || temp.error() != QFileDevice::NoError) {
            temp.remove();
            result.error = QStringLiteral("Failed to write export temp file: ") + tempPath;
            return result;
        }
    }
    qDebug().noquote() << "[DwgExporter] JSON payload:" << payload.size() << "bytes," << result.written << "entities,"
                       << result.skipped << "skipped";

    // The worker gets its arguments as a list: no shell sees the paths.
    QProcess worker;
    // Kept apart because the failure text below puts standard output before standard error.
    worker.setProcessChannelMode(QProcess::SeparateChannels);
    worker.start(workerProgram, {tempPath, outputPath});
    // False when the program cannot be started and also when the start limit runs out.
    if (!worker.waitForStarted(m_startLimitMs)) {
        QFile::remove(tempPath);
        result.error = QStringLiteral("Export worker failed to start: ") + worker.errorString();
        return result;
    }
    if (!worker.waitForFinished(m_runLimitMs)) {
        worker.kill();
        // Gives the killed worker up to five seconds to end, so that it no longer holds the
        // temporary file when that is removed.
        worker.waitForFinished(5000);
        QFile::remove(tempPath);
        result.error = QStringLiteral("Export worker timed out (%1 s).").arg(m_runLimitMs / 1000.0);
        return result;
    }
    // Reading empties the channel, so the text is kept for the failure branch below.
    const QByteArray err = worker.readAllStandardError();
    if (!err.isEmpty())
        qDebug().noquote() << "[DwgExporter] Worker stderr:" << QString::fromLocal8Bit(err).trimmed();
    // Removed before the exit code is looked at, so success and failure both leave no file behind.
    QFile::remove(tempPath);
    if (worker.exitCode() != 0) {
        // plotcast says why on standard error; what a worker printed on
        // standard output comes first.
        QString detail = QString::fromLocal8Bit(worker.readAllStandardOutput()).trimmed();
        const QString errText = QString::fromLocal8Bit(err).trimmed();
        if (!errText.isEmpty())
            detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + errText;
        result.error = QStringLiteral("Export worker exited with code %1").arg(worker.exitCode());
        if (!detail.isEmpty())
            result.error += QStringLiteral(": ") + detail;
        return result;
    }
    // Set only here, after the worker has returned 0; the earlier returns leave it unset.
    result.ok = true;
    return result;
}

} // namespace VRO
