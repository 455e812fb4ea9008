/*
 * Exports a rectangle with an image fill as an IMAGE record plus an image file on disk. The asset
 * is looked up by the fill's texture id and written to the image folder, and only then is the
 * record built around the resulting path. The context is shared between calls and remembers which
 * assets have been written and which file names are taken, so one context has to serve all the
 * images that go into the same folder.
 */
#include "exchange/dwg/DxfImageRecords.h"

#include "exchange/dwg/DxfEntityRecords.h"

#include "platform/files/OutputFile.h"
#include "scene/data/drawing/RectangleObject.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace VRO::dxfexport {
namespace {

// The asset's name as a file name of the image folder: no separator survives,
// and the extension always follows, so it cannot leave the folder.
QString safeBaseName(const QString &name)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9 _.-]"));
    // "Plan/A:1" becomes "Plan_A_1"; a name that is empty or only spaces becomes "image".
    const QString base = QString(name).replace(unsafe, QStringLiteral("_")).trimmed();
    return base.isEmpty() ? QStringLiteral("image") : base;
}

std::optional<QString> writeImageFile(const QString &id, const ImageAsset &asset, ImageExportContext &context)
{
    // Rectangles that share an asset share one file: later calls get the first path back without
    // writing again.
    if (const auto it = context.writtenPaths.constFind(id); it != context.writtenPaths.cend())
        return *it;
    const QString extension = asset.mimeType.endsWith(QLatin1String("jpeg")) ? QStringLiteral("jpg")
                              : asset.mimeType.endsWith(QLatin1String("webp")) ? QStringLiteral("webp")
                                                                                : QStringLiteral("png");
    const QString base = safeBaseName(asset.name);
    QString fileName = base + QLatin1Char('.') + extension;
    // Names are compared in lower case because some file systems do not tell case apart. After
    // "Logo.png", an asset named "logo" is written as "logo_2.png" instead of replacing it.
    for (int counter = 2; context.usedNames.contains(fileName.toLower()); ++counter)
        fileName = QStringLiteral("%1_%2.%3").arg(base).arg(counter).arg(extension);
    if (!QDir().mkpath(context.folderPath))
        return std::nullopt;
    // Written whole or not at all: a full disk only showed when the file was
    // closed, and a pipe or device under the name would have taken the bytes
    // (or held the export) in place of a file.
    const bool written = files::writeOutputFile(context.folderPath + QLatin1Char('/') + fileName, [&](QIODevice &out) {
        return out.write(asset.data) == asset.data.size();
    });
    if (!written)
        return std::nullopt;
    // Name and path are recorded only after a successful write, so a failed asset takes up no name
    // and is tried again at its next use.
    context.usedNames.insert(fileName.toLower());
    // The record gets the path under the folder's name, not the full path the bytes were written
    // to.
    const QString path = context.folderName + QLatin1Char('/') + fileName;
    context.writtenPaths.insert(id, path);
    return path;
}

} // namespace

std::optional<QJsonObject> serializeImage(const RectangleObject &rectangle, double s, const QString &layer,
                                          ImageExportContext &context)
{
    if (!context.store)
        return std::nullopt;
    const QString id = rectangle.appearance().fillTextureId.value();
    const std::shared_ptr<ImageAsset> asset = context.store->asset<ImageAsset>(id);
    // A width or height below 1 must stop here, as both are divisors in the pixel vectors below.
    if (!asset || asset->data.isEmpty() || asset->width < 1 || asset->height < 1)
        return std::nullopt;
    const std::optional<QString> path = writeImageFile(id, *asset, context);
    if (!path)
        return std::nullopt;

    const glm::dvec3 a = rectangle.corner1(), b = rectangle.corner2();
    const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    // The corner with the largest local Y is the origin, since mirroring makes it the lowest in
    // the drawing when the rectangle is not rotated. p1 lies along the width from it and p2 along
    // the height.
    const QPointF p0 = localToDrawing(rectangle, {minX, maxY, 0}, s);
    const QPointF p1 = localToDrawing(rectangle, {maxX, maxY, 0}, s);
    const QPointF p2 = localToDrawing(rectangle, {minX, minY, 0}, s);
    // The u and v vectors span one pixel each: an unrotated rectangle 200 units wide at scale 1,
    // with s = 10 and an image 100 pixels wide, gives ux = 20 / 100 = 0.2. Any rotation is carried
    // by the vectors themselves.
    const double w = asset->width, h = asset->height;
    return QJsonObject{{"type", "IMAGE"},
                       {"layer", layer},
                       {"path", *path},
                       {"px0", p0.x()},
                       {"py0", p0.y()},
                       {"ux", (p1.x() - p0.x()) / w},
                       {"uy", (p1.y() - p0.y()) / w},
                       {"vx", (p2.x() - p0.x()) / h},
                       {"vy", (p2.y() - p0.y()) / h},
                       {"sw", asset->width},
                       {"sh", asset->height}};
}

} // namespace VRO::dxfexport
